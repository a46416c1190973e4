// Updating an installation (while its program runs and after), its uninstall after updates and in the station's
// language, the failures of the copy, and the launchers of several installations.
#include "foundation/FileCtrl2.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "shell/DeadlineAutostart.h"
#include "shell/Install.h"
#include "shell/InstallSetup.h"
#include "support/LanguageTables.h"
#include "support/TestSupport.h"
#include "tests/shell/InstallerFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

using namespace installertest;

// Updated while it runs, the installation replaces the program file whole beside the running program, which goes on
// with its old file; the update is complete, every file new.
TEST_F(Installer, AnUpdateWhileTheProgramRunsNamesTheRunningProgramOrReplacesItWhole)
{
    TInstallOrderRec order;
    order.StartMenuLink = order.UninstallEntry = true;
    TInstallOptions options;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    ASSERT_EQ(saveStringToFile(m_target + "ReadMe.txt", "old read me"), Status::Ok);
    runInstalledProgram();
    const std::vector<std::string> files = tree(m_target);

    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    EXPECT_EQ(readInstalledFile(m_target + kProgramFileName), "program");
    EXPECT_EQ(readInstalledFile(m_target + "ReadMe.txt"), "read me");
    EXPECT_EQ(::kill(m_running, 0), 0) << "the running program goes on";
    std::error_code error;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(m_running) + "/exe", error).string(),
              m_target + kProgramFileName + " (deleted)");
    EXPECT_EQ(RunningProgramProcesses(m_target + kProgramFileName), std::vector<int>{m_running});
    // Nothing of the writing is left beside the files.
    EXPECT_EQ(tree(m_target), files);
}

// A copy that fails names the file and the system's cause in place of its step's number, and says whether rights
// were missing: only then may administrator rights help.
TEST_F(Installer, AFailedCopyNamesTheFileAndItsCauseAndWhetherRightsWereMissing)
{
    struct Case {
        int error;
        bool rights;
    };
    for (const Case c : {Case{EACCES, true}, Case{EPERM, true}, Case{ENOSPC, false}, Case{EROFS, false}}) {
        const std::string denied = m_target + "System/Fields.csv";
        setInstallWriteFaultForTesting([&](const std::string& path) { return path == denied ? c.error : 0; });
        TInstallOptions options;
        EXPECT_FALSE(install({}, options));
        EXPECT_EQ(options.ErrorText,
                  errorTextWithDetail(Status::CannotCreateFile, denied + " (" + std::strerror(c.error) + ")"));
        EXPECT_EQ(options.RightsMissing, c.rights) << c.error;
    }
    // A folder that cannot be made, before anything is copied.
    m_target = m_dir.file("fresh") + "/";
    setInstallWriteFaultForTesting([&](const std::string& path) { return path + "/" == m_target ? EACCES : 0; });
    TInstallOptions options;
    EXPECT_FALSE(install({}, options));
    EXPECT_EQ(options.ErrorText,
              errorTextWithDetail(Status::CannotCreateFolder,
                                  m_target.substr(0, m_target.size() - 1) + " (" + std::strerror(EACCES) + ")"));
    EXPECT_TRUE(options.RightsMissing);
}

// Installed three times into one folder (with launchers and the uninstall entry, the settings file kept from the
// first), the uninstall leaves nothing the installations made: no file, no folder, no manifest, no launcher.
TEST_F(Installer, AnUninstallAfterAnUpdateLeavesNothingTheInstallationsMade)
{
    const std::string home = m_dir.file("home");
    // The desktop and the data folder are there, the menu's folder not yet: the installation makes it.
    fs::create_directories(home + "/Desktop");
    fs::create_directories(home + "/data");
    const std::vector<std::string> homeBefore = tree(home);
    // Below a folder of programs that exists; the vendor's folder is made by the installation.
    fs::create_directories(m_dir.file("opt"));
    m_target = m_dir.file("opt") + "/Olvar/Clavora/";
    TInstallOrderRec order;
    order.DesktopLink = order.StartMenuLink = order.UninstallEntry = true;
    for (int run = 0; run < 3; ++run) {
        TInstallOptions options;
        ASSERT_TRUE(install(order, options)) << options.ErrorText;
        EXPECT_EQ(manifests().size(), 1u) << "an update keeps the installation's manifest";
    }
    // An update may bring folders of its own.
    writeBundle(true, false, "System/Templates/Word/a.docx");
    {
        TInstallOptions options;
        ASSERT_TRUE(install(order, options)) << options.ErrorText;
    }
    gPgmSet.programFolder = m_target;
    TInstallOptions options;
    InstallDefaults(options);
    EXPECT_EQ(Uninstall(options), static_cast<int>(Status::Ok));
    EXPECT_FALSE(fs::exists(m_target)) << testing::PrintToString(tree(m_target));
    EXPECT_FALSE(fs::exists(m_dir.file("opt/Olvar")));
    EXPECT_TRUE(fs::is_directory(m_dir.file("opt")));
    EXPECT_EQ(tree(home), homeBefore);
    EXPECT_FALSE(fs::exists(uninstallManifestFolder(::geteuid() == 0)));
}

// Two installations of one user keep their launchers apart; launchers of an installation whose folder was deleted
// go with the next install and with an uninstall, and an installation's launchers of the former name go when it is
// updated. Launchers that no installation made stay. The deadline check's autostart entries (written by the program)
// follow the same rule.
TEST_F(Installer, EveryInstallationHasItsOwnLaunchersAndThoseOfAGoneOneGo)
{
    const std::string desktop = m_dir.file("home/Desktop") + "/";
    const std::string menu = m_dir.file("home/data/applications") + "/";
    const std::string autostart = AutostartFolder();
    ASSERT_EQ(autostart, m_dir.file("home/config/autostart") + "/");
    const std::string check = "Clavora Fristenpr\xC3\xBC"
                              "fung";
    TInstallOrderRec order;
    order.DesktopLink = order.StartMenuLink = order.UninstallEntry = true;
    const std::string first = m_target;
    const std::string second = m_dir.file("second") + "/";
    TInstallOptions options;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    m_target = second;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    EXPECT_NE(installationLauncherName("Clavora", first), installationLauncherName("Clavora", second));
    for (const std::string& target : {first, second}) {
        for (const std::string& launcher : {desktop + installationLauncherName("Clavora", target),
                                            menu + installationLauncherName("Clavora", target)})
            EXPECT_NE(readInstalledFile(launcher).find("Exec=\"" + target + kProgramFileName + "\""),
                      std::string::npos);
        EXPECT_NE(readInstalledFile(menu + uninstallLauncherName("Clavora", target)).find(target + kProgramFileName),
                  std::string::npos);
        ASSERT_TRUE(CreateDeadlineCheckAutostart(autostart, check, target + kProgramFileName));
    }
    EXPECT_NE(deadlineCheckLauncherName(check, first + kProgramFileName),
              deadlineCheckLauncherName(check, second + kProgramFileName));
    for (const std::string& target : {first, second})
        EXPECT_NE(readInstalledFile(autostart + deadlineCheckLauncherName(check, target + kProgramFileName))
                      .find("Exec=\"" + target + kProgramFileName + "\" DeadlineCheck"),
                  std::string::npos);
    EXPECT_EQ(installationLauncherName("Clavora", first),
              installationLauncherName("Clavora", first.substr(0, first.size() - 1)));

    // The user deletes the second folder by hand; an own launcher and one of an older install of the first folder
    // under the former name lie beside.
    fs::remove_all(second);
    const std::string own = "[Desktop Entry]\nType=Application\nName=Clavora\nExec=/nowhere/clavora\n";
    ASSERT_EQ(saveStringToFile(menu + "Clavora mine.desktop", own), Status::Ok);
    const std::string ownCheck = "[Desktop Entry]\nType=Application\nName=Check\nExec=/nowhere/clavora DeadlineCheck\n";
    ASSERT_EQ(saveStringToFile(autostart + "check.desktop", ownCheck), Status::Ok);
    const std::string former = "[Desktop Entry]\nType=Application\nName=Clavora\nExec=\"" + first + kProgramFileName +
                               "\"\nIcon=" + first + kProgramIconFile + "\n";
    ASSERT_EQ(saveStringToFile(desktop + "Clavora.desktop", former), Status::Ok);
    m_target = first;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    for (const std::string& gone :
         {desktop + installationLauncherName("Clavora", second), menu + installationLauncherName("Clavora", second),
          menu + uninstallLauncherName("Clavora", second), desktop + "Clavora.desktop",
          autostart + deadlineCheckLauncherName(check, second + kProgramFileName)})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    EXPECT_EQ(readInstalledFile(menu + "Clavora mine.desktop"), own);
    EXPECT_TRUE(fs::exists(desktop + installationLauncherName("Clavora", first)));
    EXPECT_TRUE(fs::exists(autostart + deadlineCheckLauncherName(check, first + kProgramFileName)));

    // A folder deleted by hand after this install: the uninstall of another installation takes its launchers.
    m_target = second;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    ASSERT_TRUE(CreateDeadlineCheckAutostart(autostart, check, second + kProgramFileName));
    fs::remove_all(first);
    gPgmSet.programFolder = second;
    EXPECT_EQ(Uninstall(options), static_cast<int>(Status::Ok));
    std::vector<std::string> left;
    for (const std::string& folder : {desktop, menu})
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Clavora mine.desktop"});
    left.clear();
    for (const auto& entry : fs::directory_iterator(autostart))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"check.desktop"});
}

// Started with "lng=de", the uninstall asks and tells in German, and its question says while the program runs.
TEST_F(Installer, TheUninstallSpeaksTheStationsLanguageAndSaysWhileTheProgramRuns)
{
    TInstallOrderRec order;
    order.UninstallEntry = true;
    TInstallOptions options;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    runInstalledProgram();
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    env.switchLanguage(lngEnglish, lngEnglish);
    TLngEnvironment* const savedLanguage = gLngEnv;
    gLngEnv = &env;
    const TPgmParams savedParams = PgmParams();
    PgmParams() = TPgmParams({"action=uninstall", "lng=de"});
    gPgmSet.programFolder = m_target;
    TScriptedDialogHost dialogs;
    TScopedDialogHost scoped(&dialogs);
    dialogs.answer(mrCancel);
    EXPECT_EQ(RunUninstall(), kExitOk);
    EXPECT_TRUE(fs::exists(m_target + "System/install.log"));
    stopProgram();
    dialogs.answer(mrYes);
    EXPECT_EQ(RunUninstall(), kExitOk);
    PgmParams() = savedParams;
    gLngEnv = savedLanguage;
    ASSERT_EQ(dialogs.requests().size(), 3u);
    EXPECT_EQ(dialogs.requests()[0].text,
              "Clavora l\xC3\xA4uft gerade. Bitte beenden Sie es zuerst: sonst l\xC3\xA4uft es "
              "ohne seine Programmdateien weiter, bis es endet.\r\rClavora jetzt "
              "deinstallieren?");
    EXPECT_EQ(dialogs.requests()[1].text, "Clavora jetzt deinstallieren?");
    EXPECT_EQ(dialogs.requests()[2].text, "Clavora wurde deinstalliert. Ihre Datendateien bleiben erhalten.");
    EXPECT_FALSE(fs::exists(m_target));
}

} // namespace
