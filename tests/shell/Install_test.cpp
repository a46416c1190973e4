// Installing from the setup bundle and uninstalling again: the order on the command line, the installer run into a
// temporary target, its failures, the target checks, the uninstall and the start from a setup.
#include "foundation/CacheUnit.h"
#include "foundation/CommandStrUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/InstanceTemp.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MetafileConverter.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProcessStart.h"
#include "foundation/XlsReader.h"
#include "platform/Folders.h"
#include "platform/ProcessLauncher.h"
#include "shell/FileSections.h"
#include "shell/Install.h"
#include "shell/InstallSetup.h"
#include "shell/MainProgram.h"
#include "shell/StartModeEntries.h"
#include "support/TestSupport.h"
#include "tests/shell/InstallerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

using namespace installertest;

// Runs the installer and the uninstall for real inside a temporary folder and reads back what they
// leave on disk. An order travels as a command string in base64; the fixture's install() carries
// it out from a bundle, and the tests then compare files, launchers, the manifest and install.log.
// Uninstall works from that log and from gPgmSet.programFolder, so the tests set this global
// before they call it. Message sink, copy hook, process launcher and helper paths are process-wide
// too, which is why tests that replace them put them back or do so in a child process.
TEST(InstallOrder, RoundTripsThroughCommandStringAndBase64)
{
    TInstallOrderRec order;
    order.DesktopLink = true;
    order.UninstallEntry = true;
    order.StartAfterInstall = true;
    order.DestPath8 = "/opt/Schlüssel Ø/";
    const std::string base64 = encodeBase64(InstallOrderToCommandStr(order));
    // The size is part of what VerifyInstallOrder compares, so it has to be right in the record
    // before the next call.
    EXPECT_EQ(order.SizeOfRec, kInstallOrderSize);
    EXPECT_TRUE(VerifyInstallOrder(base64, order, false));
    std::string bytes;
    ASSERT_TRUE(decodeBase64(base64, bytes));
    TInstallOrderRec decoded;
    ASSERT_TRUE(CommandStrToInstallOrder(bytes, decoded));
    EXPECT_EQ(decoded.DestPath8, order.DestPath8);
    EXPECT_TRUE(decoded.DesktopLink && decoded.UninstallEntry && decoded.StartAfterInstall);
    // The flags left unset must come back unset: a record read with its fields shifted would show
    // here.
    EXPECT_FALSE(decoded.StartMenuLink || decoded.AllUsers);
}

// Where the message sink of the next test writes to, as its lambda captures nothing. It points to
// a vector local to that test, so the sink has to be taken out before the test returns.
std::vector<std::string>* g_plainMessages = nullptr;

TEST(InstallOrder, VerifyNamesTheFailingStep)
{
    std::vector<std::string> messages;
    g_plainMessages = &messages;
    setDebugMessageSink([](const std::string& text) { g_plainMessages->push_back(text); });
    TInstallOrderRec order;
    order.DestPath8 = "/opt/a/";
    const std::string good = encodeBase64(InstallOrderToCommandStr(order));
    // Both copies differ from the encoded order in one field, so each call below gets exactly one
    // step further than the one before: base64, command string, size, path.
    TInstallOrderRec otherPath = order;
    otherPath.DestPath8 = "/opt/b/";
    TInstallOrderRec otherSize = order;
    otherSize.SizeOfRec = 5;
    EXPECT_FALSE(VerifyInstallOrder("!!not base64", order, true));
    EXPECT_FALSE(VerifyInstallOrder(encodeBase64("no command string"), order, true));
    EXPECT_FALSE(VerifyInstallOrder(good, otherSize, true));
    EXPECT_FALSE(VerifyInstallOrder(good, otherPath, true));
    // Taken out before the ASSERT, which would leave the test at once and keep the sink writing
    // into a vector that is gone.
    setDebugMessageSink(nullptr);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Err DecodeStringBase64()\r!!not base64");
    EXPECT_EQ(messages[1], "Err CommandStrToInstallOrder()");
    EXPECT_EQ(messages[2], "Err OrderRec.SizeOfRec");
    // The path of the order passed in comes first, then the one decoded from the text.
    EXPECT_EQ(messages[3], "Err OrderRec.DestPath8\r/opt/b/\r/opt/a/");
}

// Follows one install with every option but AllUsers through all its traces. The parts depend on
// each other: the manifest's file name is the key in the log, and the log's list is what an
// uninstall later removes.
TEST_F(Installer, AFullInstallWritesFilesLaunchersManifestAndLog)
{
    // Leftovers put into the target beforehand; the install has to clear away both the file and
    // the whole folder. They also make the target exist already, which decides what the log lists
    // at its end.
    fs::create_directories(m_target + "Help/old");
    ASSERT_EQ(saveStringToFile(m_target + "uninstall.exe", "x"), Status::Ok);
    ASSERT_EQ(saveStringToFile(m_target + "Help/old/page.htm", "x"), Status::Ok);
    TInstallOrderRec order;
    order.DesktopLink = order.StartMenuLink = order.UninstallEntry = order.StartAfterInstall = true;
    TInstallOptions options;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    EXPECT_TRUE(options.Succeeded);

    EXPECT_EQ(readInstalledFile(m_target + kProgramFileName), "program");
    EXPECT_EQ(readInstalledFile(m_target + "System/Fields.csv"), "fields");
    EXPECT_EQ(readInstalledFile(m_target + "System/Languages/en/Help/a.htm"), "en");
    EXPECT_EQ(readInstalledFile(m_target + "UserGuide.pdf"), "%PDF en");
    EXPECT_EQ(readInstalledFile(m_target + "Clavora.ini"), "");
    EXPECT_FALSE(fs::exists(m_target + "uninstall.exe"));
    EXPECT_FALSE(fs::exists(m_target + "Help"));
    // Version and GUID differ between builds and runs, so only their form is compared; the other
    // lines must match to the byte, including their CR LF ends.
    EXPECT_TRUE(std::regex_match(readInstalledFile(m_target + "System/FolderId.ini"),
                                 std::regex("Folder\\.Id=Olvar\\.Clavora\\.System\r\nApp\\.Id=Olvar\\.Clavora\r\n"
                                            "App\\.Version=.+\r\nFolder\\.GUID=\\{[0-9A-F-]{36}\\}\r\n")));

    const std::string desktopLink = m_dir.path().string() + "/home/Desktop/" + programLauncher();
    const std::string menuLink = m_dir.path().string() + "/home/data/applications/" + programLauncher();
    EXPECT_NE(readInstalledFile(desktopLink).find("Exec=\"" + m_target + kProgramFileName + "\""), std::string::npos);
    // The launchers show the program's icon where the installation put it.
    for (const std::string& link : {desktopLink, menuLink})
        EXPECT_NE(readInstalledFile(link).find("\nIcon=" + m_target + kProgramIconFile + "\n"), std::string::npos)
            << link;

    // Checked with ASSERT, because the next lines take the first element.
    const auto found = manifests();
    ASSERT_EQ(found.size(), 1u);
    const std::string manifest = readInstalledFile(found[0]);
    for (const char* key :
         {"DisplayName=Clavora\n", "UninstallString=", "DisplayIcon=", "Publisher=Olvar GmbH\n",
          "URLInfoAbout=", "DisplayVersion=", "EstimatedSize=43008\n", "InstallDate=", "NoModify=1\n", "NoRepair=1\n"})
        EXPECT_NE(manifest.find(key), std::string::npos) << key;
    EXPECT_NE(manifest.find("DisplayIcon=" + m_target + kProgramFileName + "\n"), std::string::npos);
    // The manifest's file name without its ending is the UninstallKey expected in the log below,
    // which ties the two together.
    const std::string key = fs::path(found[0]).stem().string();

    const std::string log = readInstalledFile(m_target + "System/install.log");
    // The log starts with the UTF-8 byte order mark and an empty line. The files follow in the
    // order they were written, with the launchers last, so the comparison up to the first "Dir="
    // checks the order too.
    std::string expected = "\xEF\xBB\xBF\r\nLogFileType=Olvar.Clavora\tinstaller logfile\t3.0\r\nPgmPath=" + m_target +
                           "\r\nPgmVersion=" + options.Version + "\r\nUninstallKey=" + key + "\r\n";
    for (const char* file :
         {"ReadMe.txt", kProgramFileName, "System/Fields.csv", "System/Languages/Clavora.lng",
          "System/Languages/DemoTour.lng", "System/Languages/de/Help/a.htm", "System/Languages/en/Help/a.htm",
          "Anleitung_CLAVORA.pdf", "UserGuide.pdf", "System/wkHtmlToX64.dll", "System/FolderId.ini", "Clavora.ini"})
        expected += "File=" + m_target + file + "\r\n";
    const std::string uninstallLink = m_dir.path().string() + "/home/data/applications/" + uninstallLauncher();
    expected += "File=" + desktopLink + "\r\nFile=" + menuLink + "\r\nFile=" + uninstallLink + "\r\n";
    const auto firstDir = log.find("Dir=");
    EXPECT_EQ(log.substr(0, firstDir), expected);
    std::vector<std::string> dirs;
    // Walks the "Dir=" lines up to the end of the log: 4 characters of key are skipped, the value
    // ends at CR LF, and the next line starts 2 characters later. This relies on nothing but
    // "Dir=" lines following the first one. Folders made outside the target, such as the menu's,
    // are listed as well and are left out here.
    for (std::size_t at = firstDir; at < log.size();) {
        const auto end = log.find("\r\n", at);
        const std::string dir = log.substr(at + 4, end - at - 4);
        if (dir.rfind(m_target.substr(0, m_target.size() - 1), 0) == 0)
            dirs.push_back(dir);
        at = end + 2;
    }
    // Children stand before their parents, the order in which folders can be removed once they are
    // empty.
    std::vector<std::string> expectedDirs;
    for (const char* dir : {"System/Languages/en/Help", "System/Languages/en", "System/Languages/de/Help",
                            "System/Languages/de", "System/Languages", "System"})
        expectedDirs.push_back(m_target + dir);
    // The target existed before (it held an old "Help" folder), so it is not listed.
    EXPECT_EQ(dirs, expectedDirs);

    ASSERT_EQ(m_launches.size(), 1u);
    EXPECT_EQ(m_launches[0].program, m_target + kProgramFileName);
    ASSERT_EQ(m_launches[0].arguments.size(), 2u);
    EXPECT_EQ(m_launches[0].arguments[0], "multistart");
    // Only the start of the argument is compared, as the message behind it is text.
    EXPECT_EQ(m_launches[0].arguments[1].rfind("ShowMsg=", 0), 0u);
    EXPECT_TRUE(options.ProgramStarted);
}

// The helper programs come with the program files; all are installed executable beside the program.
TEST_F(Installer, TheHelperProgramsAreInstalledExecutableBesideTheProgram)
{
    // The second argument puts the helper programs into the bundle.
    writeBundle(true, true);
    TInstallOptions options;
    ASSERT_TRUE(install({}, options)) << options.ErrorText;
    const std::string log = readInstalledFile(m_target + "System/install.log");
    for (const std::string& program : {m_target + kProgramFileName, m_target + kHtmlToPdfHelper,
                                       m_target + kMetafileHelper, m_target + kXlsHelper}) {
        ASSERT_TRUE(fs::exists(program)) << program;
        // For root, too, X_OK asks for at least one execute bit, so the check means something
        // under either user.
        EXPECT_EQ(::access(program.c_str(), X_OK), 0) << program;
        EXPECT_NE(log.find("File=" + program + "\r\n"), std::string::npos) << program;
    }
    // The helpers are packed with the program files but must keep their own bytes, not those of
    // the program.
    EXPECT_EQ(readInstalledFile(m_target + kXlsHelper), "helper");
}

// Elevated through pkexec the run is root's: the per-user launchers still go to the user who asked, into their
// desktop folder as their "user-dirs.dirs" names it, and the uninstall finds them there.
TEST_F(Installer, UnderPkexecPerUserLaunchersGoToTheInvokingUsersHome)
{
    const std::string alice = m_dir.path().string() + "/alice";
    fs::create_directories(alice + "/.config");
    // "$HOME" in this file stands for the home of the user it belongs to, so the desktop must come
    // out as alice's "Schreibtisch", whatever HOME is in the running process.
    ASSERT_EQ(saveStringToFile(alice + "/.config/user-dirs.dirs", "# dirs\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"),
              Status::Ok);
    // The invoking user gets the ids of the test process itself, so the test needs no second
    // account and no root rights.
    setInvokingUserLookup([&] { return std::optional<TInvokingUser>(TInvokingUser{alice, ::getuid(), ::getgid()}); });
    TInstallOrderRec order;
    order.DesktopLink = order.StartMenuLink = true;
    TInstallOptions options;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    for (const std::string& link :
         {alice + "/Schreibtisch/" + programLauncher(), alice + "/.local/share/applications/" + programLauncher()})
        EXPECT_NE(readInstalledFile(link).find("Exec=\"" + m_target + kProgramFileName + "\""), std::string::npos)
            << link;
    // These are the folders of the process's own environment, which stand for root's here and must
    // stay free of launchers.
    EXPECT_FALSE(fs::exists(m_dir.path() / "home/Desktop" / programLauncher()));
    EXPECT_FALSE(fs::exists(m_dir.path() / "home/data/applications" / programLauncher()));

    gPgmSet.programFolder = m_target;
    EXPECT_EQ(Uninstall(options), static_cast<int>(Status::Ok));
    EXPECT_FALSE(fs::exists(alice + "/Schreibtisch/" + programLauncher()));
    EXPECT_FALSE(fs::exists(alice + "/.local/share/applications/" + programLauncher()));

    // Icons "for all users": there is no desktop of all users, so the desktop icon is the asking user's, not root's.
    order.StartMenuLink = false;
    order.AllUsers = true;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    EXPECT_TRUE(fs::exists(alice + "/Schreibtisch/" + programLauncher()));
    EXPECT_FALSE(fs::exists(m_dir.path() / "home/Desktop" / programLauncher()));
}

// The words of a launcher's "Exec=" line as the freedesktop.org desktop entry standard reads them: the value's string
// escapes ("\\" for a backslash) first, then blanks part the words outside double quotes, a backslash inside quotes
// takes the next character as it is, and "%%" is one "%".
std::vector<std::string> execWords(const std::string& launcher)
{
    const auto at = launcher.find("\nExec=");
    if (at == std::string::npos)
        return {};
    // Six characters of "\nExec=" are skipped and the value runs to the next line feed. In
    // "A\nExec=x\n" the match is at 1, the value starts at 7 and the line feed is at 8, so the
    // length is 8 - 1 - 6 = 1.
    const std::string raw = launcher.substr(at + 6, launcher.find('\n', at + 1) - at - 6);
    std::string line;
    // First pass, for the string escapes: of two backslashes one is taken, the i++ passing the
    // first and the loop the second. Two backslashes before "$HOME" thus become one, which the
    // second pass then removes inside the quotes. A single backslash is copied unchanged.
    for (std::size_t i = 0; i < raw.size(); ++i)
        line += raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\' ? raw[i++] : raw[i];
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Kept apart from word being empty, so that a pair of quotes with nothing between them counts
    // as an empty word, while several blanks in a row add none.
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Tested before the quote itself: otherwise an escaped quote inside a quoted word would
        // end the quoting.
        if (quoted && line[i] == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') {
            // Takes one of the two signs and steps over the other: "100%%" gives "100%".
            word += line[i++];
        } else if (line[i] == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (line[i] == ' ' && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += line[i];
            inWord = true;
        }
    }
    // The last word has no blank behind it that would have stored it.
    if (inWord)
        words.push_back(word);
    return words;
}

// Nothing on a desktop reads the manifest: the uninstall is found through a launcher in the menu, whose command is
// the manifest's uninstall line, and it goes with the uninstall, as the program's own launchers do also where the
// folder's name holds characters the launcher escapes. Without the uninstall entry there is none.
TEST_F(Installer, AnInstallWithTheUninstallEntryWritesAnUninstallLauncherAndTheUninstallRemovesIt)
{
    // Blanks need the quotes, "$" a backslash and "%" its double, so this one name exercises each
    // kind of escaping that execWords undoes.
    m_target = m_dir.path().string() + "/Programme mit $HOME und 100%/";
    TInstallOrderRec order;
    order.StartMenuLink = order.UninstallEntry = true;
    TInstallOptions options;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    const std::string menu = m_dir.path().string() + "/home/data/applications/";
    const std::string launcher = readInstalledFile(menu + uninstallLauncher());
    for (const std::string& line :
         {std::string("[Desktop Entry]\nType=Application\nName=Uninstall Clavora\n"),
          std::string("\nName[de]=Clavora deinstallieren\n"), "\nIcon=" + m_target + kProgramIconFile + "\n"})
        EXPECT_NE(launcher.find(line), std::string::npos) << line << "\n" << launcher;

    const auto found = manifests();
    ASSERT_EQ(found.size(), 1u);
    const std::string manifest = readInstalledFile(found[0]);
    const auto at = manifest.find("UninstallString=");
    ASSERT_NE(at, std::string::npos);
    // 16 is the length of "UninstallString="; the value ends with its line.
    const std::string uninstall = manifest.substr(at + 16, manifest.find('\n', at) - at - 16);
    EXPECT_EQ(SplitCmdLineArgs(uninstall), (std::vector<std::string>{m_target + kProgramFileName, "action=uninstall"}));
    // The two lines are escaped by different rules and so cannot be compared as text. Each is
    // split by its own reader, and the words must be equal: the program's path and
    // "action=uninstall".
    EXPECT_EQ(execWords(launcher), SplitCmdLineArgs(uninstall));

    gPgmSet.programFolder = m_target;
    EXPECT_EQ(Uninstall(options), static_cast<int>(Status::Ok));
    EXPECT_FALSE(fs::exists(menu + uninstallLauncher()));
    EXPECT_FALSE(fs::exists(menu + programLauncher()));
    EXPECT_TRUE(manifests().empty());

    // The uninstall above emptied the menu, so a launcher found after this second install can only
    // come from it.
    order.UninstallEntry = false;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    EXPECT_TRUE(fs::exists(menu + programLauncher()));
    EXPECT_FALSE(fs::exists(menu + uninstallLauncher()));
}

// A launcher of the same name that another installation has written since is not this installation's to remove.
TEST_F(Installer, UninstallKeepsALauncherThatStartsAnotherInstallation)
{
    TInstallOrderRec order;
    order.DesktopLink = order.StartMenuLink = true;
    TInstallOptions options;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    const std::string desktopLink = m_dir.path().string() + "/home/Desktop/" + programLauncher();
    const std::string menuLink = m_dir.path().string() + "/home/data/applications/" + programLauncher();
    const std::string other = "[Desktop Entry]\nType=Application\nName=Clavora\nExec=\"/opt/other/Clavora\"\n";
    // Takes the place of the installed launcher under the same path, which the install log still
    // lists. The name therefore does not decide; the "Exec=" line does, and it now starts a
    // program in another folder.
    ASSERT_EQ(saveStringToFile(desktopLink, other), Status::Ok);

    gPgmSet.programFolder = m_target;
    // The kept launcher is named on standard error, while the result remains Ok: leaving it is no
    // failure of the uninstall.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Uninstall(options), static_cast<int>(Status::Ok));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(desktopLink), std::string::npos);
    EXPECT_EQ(readInstalledFile(desktopLink), other);
    EXPECT_FALSE(fs::exists(menuLink)) << "the installation's own launcher goes";
}

// The order is empty, so no launcher, no manifest and no start of the program may follow.
TEST_F(Installer, WithoutTheUninstallOptionThereIsNoManifestAndAnExistingSettingsFileStays)
{
    fs::create_directories(m_target);
    ASSERT_EQ(saveStringToFile(m_target + "Clavora.ini", "Lng=de"), Status::Ok);
    TInstallOptions options;
    ASSERT_TRUE(install({}, options)) << options.ErrorText;
    EXPECT_TRUE(manifests().empty());
    const std::string log = readInstalledFile(m_target + "System/install.log");
    EXPECT_EQ(log.find("UninstallKey"), std::string::npos);
    // A settings file that was there before must not be in the log: what the log lists is removed
    // by an uninstall, and the user's settings would go with it.
    EXPECT_EQ(log.find("Clavora.ini"), std::string::npos);
    EXPECT_EQ(readInstalledFile(m_target + "Clavora.ini"), "Lng=de");
    EXPECT_TRUE(m_launches.empty());
}

// The label is both the test's name and the key by which the test picks what to break, so it must
// be a valid name and match one of the comparisons there. A label without a match would run an
// intact order, and the test would fail.
struct FailureCase {
    const char* label;
    const char* errorText;
};

class InstallerFailure : public Installer, public ::testing::WithParamInterface<FailureCase>
{
};

// Starts from a valid order and breaks one thing per case, so the text on standard error can be
// traced to a single cause. For "CopyFails" the hook succeeds as long as nothing is to be written
// and fails on the writing call; the run thus gets past the check of the bundle and stops at the
// copy.
TEST_P(InstallerFailure, EndsNonZeroWithTheTextOnStandardError)
{
    const std::string label = GetParam().label;
    TPgmParams params = orderParams({});
    if (label == "NoOrder")
        params = TPgmParams({"action=install.cs"});
    else if (label == "BadBase64")
        params = TPgmParams({"action=install.cs", "install.cs=%%%"});
    else if (label == "NoCommandString")
        params = TPgmParams({"action=install.cs", "install.cs=" + encodeBase64("plain bytes")});
    else if (label == "NoHook")
        setInstallCopyHook(nullptr);
    else if (label == "BundleIncomplete")
        writeBundle(false);
    else if (label == "CopyFails")
        setInstallCopyHook([](TInstall&, bool, bool write) { return !write; });
    else if (label == "ManifestUnwritable") {
        TInstallOrderRec order;
        order.UninstallEntry = true;
        params = orderParams(order);
        fs::create_directories(m_dir.path() / "home");
        // A file stands where folders would have to be made. That fails for root as well, whereas
        // taking away write rights would not stop root.
        ASSERT_EQ(saveStringToFile(m_dir.file("home/blocked"), "a file, not a folder"), Status::Ok);
        // As root the manifest goes to the machine's folder, which falls back to the user's config folder.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            setenv(name, m_dir.file("home/blocked").c_str(), 1);
        setCommonFolderRoots(m_dir.file("home/blocked"), m_dir.file("home/blocked"));
    }
    testing::internal::CaptureStderr();
    EXPECT_NE(RunPostInstall(params), kExitOk);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(GetParam().errorText), std::string::npos);
    // Two of the cases have replaced the copy hook, which would otherwise stay replaced for the
    // tests that follow.
    InstallSetupUnitInit();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerFailure,
    ::testing::Values(FailureCase{"NoOrder", "Parameter missing"}, FailureCase{"BadBase64", "Decode error #1"},
                      FailureCase{"NoCommandString", "Decode error #2"}, FailureCase{"NoHook", "Error #46"},
                      FailureCase{"BundleIncomplete", "Error #290 b"}, FailureCase{"CopyFails", "Error #49"},
                      FailureCase{"ManifestUnwritable", "Error #50"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Installer, PrepareRefusesUnsafeAndUnwritableTargets)
{
    fs::create_directories(m_dir.path() / "real");
    // A path through a link can end up somewhere other than it says, so the target below "link" is
    // refused although "real" is an ordinary folder.
    fs::create_symlink(m_dir.path() / "real", m_dir.path() / "link");
    std::vector<std::string> refused = {"relative/",
                                        "/",
                                        "/usr/",
                                        "/usr/local/clavora/",
                                        "/usr/lib/x/",
                                        "/bin/clavora/",
                                        "/sbin/x/",
                                        "/lib/clavora/",
                                        "/var/lib/clavora/",
                                        "/etc/",
                                        "/etc/clavora/",
                                        "/proc/x/",
                                        m_target + "../x/",
                                        "/root/",
                                        "/home/someone/",
                                        m_dir.path().string() + "/link/sub/",
                                        m_dir.path().string() + "/home/"};
    for (const std::string& target : refused) {
        // Made anew for each target: an error text left from the one before would hide a refusal
        // that gives no reason.
        TInstallOptions options;
        InstallDefaults(options);
        TInstallOrderRec order;
        order.DestPath8 = target;
        TInstall install(&options, &order);
        EXPECT_NE(install.Prepare(false), static_cast<int>(Status::Ok)) << target;
        EXPECT_FALSE(options.ErrorText.empty()) << target;
    }
    // An empty text means that the target is accepted.
    EXPECT_EQ(CheckInstallTarget("/opt/clavora/"), "");
    EXPECT_EQ(CheckInstallTarget("/usrdata/clavora/"), "") << "a folder that only starts with the same letters";

    // Root may write whatever the mode bits say, so a folder without write access can only be
    // tested as another user. The mode is given back at the end so that the folder can be cleared
    // away.
    if (::geteuid() != 0) {
        fs::create_directories(m_target);
        ::chmod(m_target.c_str(), 0555);
        TInstallOptions options;
        InstallDefaults(options);
        TInstallOrderRec order;
        order.DestPath8 = m_target;
        TInstall install(&options, &order);
        // Called with true here and with false above: the folder's path is acceptable in itself,
        // and it is the missing write access that has to be noticed.
        EXPECT_NE(install.Prepare(true), static_cast<int>(Status::Ok));
        EXPECT_NE(options.ErrorText.find(m_target), std::string::npos);
        ::chmod(m_target.c_str(), 0755);
    }
}

TEST_F(Installer, UninstallRemovesWhatTheInstallMadeAndKeepsData)
{
    TInstallOrderRec order;
    order.UninstallEntry = order.DesktopLink = true;
    TInstallOptions options;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    // Data written into the installation since, and a log line naming a file outside it.
    ASSERT_EQ(saveStringToFile(m_target + "System/Languages/de/Kunde.CVD", "data"), Status::Ok);
    const std::string outside = m_dir.file("outside.txt");
    ASSERT_EQ(saveStringToFile(outside, "keep"), Status::Ok);
    std::string log = readInstalledFile(m_target + "System/install.log");
    // Three lines an uninstall must not follow: a data file inside the installation, a file
    // outside it, and a path that starts with the target but leaves it through "..". A plain
    // comparison of the beginning would let the last one pass.
    log += "File=" + m_target + "System/Languages/de/Kunde.CVD\r\nFile=" + outside + "\r\nFile=" + m_target +
           "../outside.txt\r\n";
    ASSERT_EQ(saveStringToFile(m_target + "System/install.log", log), Status::Ok);
    // Three more manifests of this folder and one of another folder.
    const std::string folder = uninstallManifestFolder(::geteuid() == 0);
    for (const char* stamp : {"2020-01-01 10.00.00", "2020-01-02 10.00.00", "2020-01-03 10.00.00"})
        ASSERT_EQ(
            saveStringToFile(folder + "Clavora " + stamp + ".ini", "DisplayIcon=" + m_target + kProgramFileName + "\n"),
            Status::Ok);
    // It has the same form of name as the others and differs in its DisplayIcon, so the match must
    // be made by the path inside the manifest and not by the file name.
    const std::string other = folder + "Clavora 2019-01-01 10.00.00.ini";
    ASSERT_EQ(saveStringToFile(other, "DisplayIcon=/opt/other/Clavora\n"), Status::Ok);

    gPgmSet.programFolder = m_target;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Uninstall(options), static_cast<int>(Status::Ok));
    // The path outside is reported and passed over, and the uninstall still ends with Ok.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(outside), std::string::npos);

    EXPECT_EQ(readInstalledFile(outside), "keep");
    EXPECT_EQ(readInstalledFile(m_target + "System/Languages/de/Kunde.CVD"), "data");
    for (const char* gone : {kProgramFileName, "ReadMe.txt", "Clavora.ini", "System/Fields.csv", "System/install.log",
                             "System/FolderId.ini", "System/Languages/en", "System/Languages/de/Help"})
        EXPECT_FALSE(fs::exists(m_target + gone)) << gone;
    // It still holds Kunde.CVD, and a folder goes only when it is empty; its sibling "en" has
    // nothing left and is gone.
    EXPECT_TRUE(fs::exists(m_target + "System/Languages/de"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "home/Desktop" / programLauncher()));
    const auto left = manifests();
    ASSERT_EQ(left.size(), 2u); // of four for this folder three go; the other folder's stays
    EXPECT_TRUE(fs::exists(other));
}

// The start "action=uninstall" of an installed program: the question answered Yes removes what the install
// made, except data; answered otherwise, nothing changes.
class UninstallStart : public Installer, public testing::WithParamInterface<bool>
{
protected:
    // Every path below the folders with its bytes (folders with none).
    static std::map<std::string, std::string> snapshot(const std::vector<std::string>& folders)
    {
        // A map sorts by path, so two snapshots compare equal whatever order the file system lists
        // its entries in. The folders must exist, as the iterator throws on one that is missing.
        std::map<std::string, std::string> tree;
        for (const std::string& folder : folders)
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                tree[entry.path().string()] = entry.is_regular_file() ? readInstalledFile(entry.path().string()) : "";
        return tree;
    }
};

TEST_P(UninstallStart, RemovesTheInstallationOnlyWhenTheUserAgrees)
{
    const bool yes = GetParam();
    TInstallOrderRec order;
    order.UninstallEntry = true;
    TInstallOptions options;
    ASSERT_TRUE(install(order, options)) << options.ErrorText;
    ASSERT_EQ(saveStringToFile(m_target + "System/Languages/de/Kunde.Cvd", "data"), Status::Ok);
    fs::create_directories(m_target + "Data");
    std::string log = readInstalledFile(m_target + "System/install.log");
    // These files are put into the log as if the install had made them, with endings in mixed
    // case. They can therefore survive only because their endings mark them as data. Kunde.Cvd
    // above is not listed and covers data the log does not know.
    for (const char* data : {"Data/Werk.CVD", "Data/Werk.cvl", "Data/Werk.FILG", "Data/Werk.bdb"}) {
        ASSERT_EQ(saveStringToFile(m_target + data, "data"), Status::Ok);
        log += "File=" + m_target + data + "\r\n";
    }
    log += "Dir=" + m_target + "Data\r\n";
    ASSERT_EQ(saveStringToFile(m_target + "System/install.log", log), Status::Ok);
    const std::string manifestFolder = uninstallManifestFolder(::geteuid() == 0);
    ASSERT_EQ(manifests().size(), 1u);
    // Taken after the log has been changed, immediately before the start, so that any difference
    // after Cancel comes from the run itself.
    const auto before = snapshot({m_target, manifestFolder});

    gPgmSet.programFolder = m_target;
    TScriptedDialogHost dialogs;
    TScopedDialogHost scoped(&dialogs);
    dialogs.answer(yes ? mrYes : mrCancel);
    TStartModeEntries entries;
    entries.uninstall = &RunUninstall;
    // The hooks stand in for the loader window and report the language file as present, so the
    // start goes straight on to the uninstall entry set above.
    TMainProgramHooks hooks;
    hooks.closeLoaderWindow = [] {};
    hooks.ensureLanguageFile = [] { return true; };
    EXPECT_EQ(RunMainProgram(TPgmParams({"action=uninstall"}), hooks, entries), kExitOk);
    // Yes brings the question and the closing message, Cancel the question alone. ASSERT guards
    // the access to the first request.
    ASSERT_EQ(dialogs.requests().size(), yes ? 2u : 1u);
    EXPECT_EQ(dialogs.requests()[0].kind, TMsgDlgType::Confirmation);

    if (!yes) {
        // Compares contents as well as names: a file rewritten after Cancel would be noticed, not
        // just a removed one.
        EXPECT_EQ(snapshot({m_target, manifestFolder}), before);
        return;
    }
    // The end is told: the program is gone, the data stay.
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Information);
    EXPECT_EQ(dialogs.last().text, "Clavora has been uninstalled. Your data files are kept.");
    for (const char* data :
         {"Data/Werk.CVD", "Data/Werk.cvl", "Data/Werk.FILG", "Data/Werk.bdb", "System/Languages/de/Kunde.Cvd"})
        EXPECT_EQ(readInstalledFile(m_target + data), "data") << data;
    for (const char* gone : {kProgramFileName, "ReadMe.txt", "Clavora.ini", "System/Fields.csv", "System/install.log",
                             "System/FolderId.ini", "System/Languages/en", "System/Languages/de/Help"})
        EXPECT_FALSE(fs::exists(m_target + gone)) << gone;
    EXPECT_TRUE(manifests().empty());
}

INSTANTIATE_TEST_SUITE_P(Answered, UninstallStart, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Yes" : "Cancel"; });

// Plays pkexec for the uninstall: records the request, answers with the scripted exit code.
class RecordingPkexec final : public ProcessLauncher
{
public:
    // Returning true says that the process could be started; how it ended is a separate matter and
    // goes through exitCode, which a caller may leave null.
    bool start(const ProcessRequest& request) override
    {
        requests.push_back(request);
        if (request.exitCode)
            *request.exitCode = exitCode;
        return true;
    }
    // An empty path means not found. With installed set to false this plays a system without
    // pkexec, and other programs are not found in either case.
    std::string findExecutable(std::string_view name) override
    {
        return name == "pkexec" && installed ? "/usr/bin/pkexec" : "";
    }
    std::vector<ProcessRequest> requests;
    bool installed = true;
    int exitCode = 0;
};

struct ElevatedUninstallCase {
    const char* name;
    bool pkexecInstalled;
    int exitCode;
    const char* told; // the start of the last box
};

class ElevatedUninstall : public Installer, public testing::WithParamInterface<ElevatedUninstallCase>
{
};

// An installation the user cannot change (made as root in /opt) is removed by the run with administrator rights,
// after the user's run asked the question; where that cannot be, the box says why. The user's run is a child
// process that gives up root's rights (or, not run as root, a folder without write access).
TEST_P(ElevatedUninstall, AnInstallationTheUserCannotChangeIsRemovedWithAdministratorRights)
{
    TInstallOptions options;
    ASSERT_TRUE(install({}, options)) << options.ErrorText;
    const bool root = ::geteuid() == 0;
    if (root && !testsupport::othersCanReach(m_dir.path()))
        GTEST_SKIP() << "the temporary folder " << m_dir.path() << " lies in a folder closed to other users";
    // The child may run as another user and has to read the installation, so reading is opened to
    // all while writing stays with the owner. The execute bits of the files go too, which does no
    // harm because RecordingPkexec starts nothing.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    ::chmod(m_dir.path().c_str(), 0755);
    // Without root the child remains the same user, who owns the folder, so the write access must
    // be taken from the owner too.
    if (!root)
        ::chmod(m_target.c_str(), 0555);
    // The child is a separate process: expectations failing there would not reach this one. It
    // therefore sends what happened as text through the pipe, and all checks are made by the
    // parent.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        // The group has to change first, because after setuid the process no longer has the right
        // to do it. If either call fails, the child ends with 3 and the check of its exit status
        // fails, instead of the test running on with root's rights.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        RecordingPkexec pkexec;
        pkexec.installed = GetParam().pkexecInstalled;
        pkexec.exitCode = GetParam().exitCode;
        setProcessLauncher(&pkexec);
        TScriptedDialogHost dialogs;
        TScopedDialogHost scoped(&dialogs);
        dialogs.answer(mrYes);
        // Sets the child's copy of the globals; the parent's remain as they were, so nothing needs
        // to be put back.
        gPgmSet.programFolder = m_target;
        gPgmSet.programFile = m_target + kProgramFileName;
        const int code = RunUninstall();
        // The report has the exit code on its first line, then one line per pkexec request with
        // "|" between the words, then one line per box. The child leaves through _exit, which runs
        // no destructors, so the fixture's folder is not cleared away under the parent.
        std::string report = std::to_string(code) + "\n";
        for (const ProcessRequest& request : pkexec.requests) {
            report += request.program;
            for (const std::string& argument : request.arguments)
                report += "|" + argument;
            report += "\n";
        }
        for (const TDialogRequest& box : dialogs.requests())
            report += "box " + std::to_string(static_cast<int>(box.kind)) + ": " + box.text + "\n";
        (void)!::write(channel[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    // Ends when read returns 0, which takes every write end to be closed: the parent has closed
    // its own above, and the child's goes with its exit. Reading comes before waitpid, so a child
    // blocked on a full pipe cannot hold up both processes.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(m_target.c_str(), 0755);
    // Stands after the folder's mode has been given back, as a failing ASSERT leaves the test at
    // once and the folder must still be removable.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;

    const std::string asked =
        "box " + std::to_string(static_cast<int>(TMsgDlgType::Confirmation)) + ": Uninstall Clavora now?\n";
    EXPECT_NE(report.find(asked), std::string::npos) << report;
    // The box is looked for with its kind: Information when the elevated run ended with 0,
    // otherwise Error. The text is compared only as far as the case gives it.
    EXPECT_NE(report.find("box " +
                          std::to_string(static_cast<int>(GetParam().exitCode == 0 ? TMsgDlgType::Information
                                                                                   : TMsgDlgType::Error)) +
                          ": " + GetParam().told),
              std::string::npos)
        << report;
    // "uninstall.confirmed" passes on the answer already given, so the run with administrator
    // rights has no need to ask again.
    const std::string elevated =
        "/usr/bin/pkexec|" + m_target + kProgramFileName + "|multistart|action=uninstall|uninstall.confirmed\n";
    // Must be there for "Granted" and "Refused", and must be absent for "NoPkexec", where there is
    // nothing to start.
    EXPECT_EQ(report.find(elevated) != std::string::npos, GetParam().pkexecInstalled) << report;
    EXPECT_EQ(report.rfind(GetParam().exitCode == 0 ? "0\n" : "1\n", 0), 0u) << report;
    // This run removed nothing itself.
    EXPECT_TRUE(fs::exists(m_target + kProgramFileName));
}

// The exit code of "NoPkexec" is not returned by any process, as none is started; it only has to
// differ from 0 so that the test expects the error box and the code 1.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ElevatedUninstall,
    testing::Values(ElevatedUninstallCase{"Granted", true, 0, "Clavora has been uninstalled."},
                    ElevatedUninstallCase{"NoPkexec", false, 0 - 2,
                                          "Clavora could not be uninstalled.\rThe folder of the program cannot be "
                                          "changed without administrator rights, and they cannot be requested"},
                    ElevatedUninstallCase{"Refused", true, 126,
                                          "Clavora could not be uninstalled.\rThe request for administrator rights "
                                          "was refused or cancelled."}),
    [](const testing::TestParamInfo<ElevatedUninstallCase>& info) { return std::string(info.param.name); });

// pkexec gives the runs with administrator rights no display: those alone start the toolkit without one.
TEST(InstallStart, OnlyTheRunsWithAdministratorRightsGoWithoutADisplay)
{
    EXPECT_TRUE(RunsWithAdministratorRights(TPgmParams({"multistart", "action=install.cs", "install.cs=AA=="})));
    EXPECT_TRUE(RunsWithAdministratorRights(TPgmParams({"multistart", "action=uninstall", "uninstall.confirmed"})));
    // The action alone is the user's own run, which has to show the question, and the confirmation
    // alone names no action; it takes both together to count as an elevated uninstall.
    EXPECT_FALSE(RunsWithAdministratorRights(TPgmParams({"action=uninstall"})));
    EXPECT_FALSE(RunsWithAdministratorRights(TPgmParams({"uninstall.confirmed"})));
    EXPECT_FALSE(RunsWithAdministratorRights(TPgmParams({"lng=de"})));
}

TEST_F(Installer, UninstallWithoutLogDoesNothing)
{
    fs::create_directories(m_target);
    gPgmSet.programFolder = m_target;
    TInstallOptions options;
    // Without install.log nothing in the folder is known to come from an install, so it is left
    // alone. RunUninstall nevertheless ends with kExitOk.
    EXPECT_EQ(Uninstall(options), static_cast<int>(Status::FileNotFound));
    EXPECT_EQ(RunUninstall(), kExitOk);
    EXPECT_TRUE(fs::exists(m_target));
}

// Of the program files only the helpers are unpacked, executable by the user alone, and the program looks for them
// there; a bundle without them leaves them missing there, never looked for beside the setup file.
TEST_F(Installer, ASetupWithoutInstallationRunsFromItsTemporaryProgramFolder)
{
    // Both paths are process-wide and are changed by the extraction. They are saved here, emptied
    // so that the values checked below must come from the extraction, and put back at the end.
    const std::string xlsReader = xlsReaderProgram();
    const std::string converter = metafileConverterProgram();
    setXlsReaderProgram("");
    setMetafileConverterProgram("");
    for (const bool withHelpers : {true, false}) {
        writeBundle(true, withHelpers);
        ASSERT_TRUE(ExtractProgramFilesToTemp());
        const std::string program = getInstanceTempFolder(false) + "Program/";
        EXPECT_EQ(gPgmSet.programFolder, program);
        EXPECT_EQ(readInstalledFile(program + "System/Languages/Clavora.lng"),
                  testsupport::smallestProgramLanguageFile());
        EXPECT_EQ(readInstalledFile(program + "System/Languages/DemoTour.lng"), "tour");
        EXPECT_EQ(readInstalledFile(program + "System/Fields.csv"), "fields");
        EXPECT_TRUE(fs::exists(program + "System/Languages/de/Help/a.htm"));
        // The program itself, its read-me file and the library are in the bundle but not needed
        // for a run from the temporary folder, so they must not be unpacked.
        EXPECT_FALSE(fs::exists(program + kProgramFileName));
        EXPECT_FALSE(fs::exists(program + "ReadMe.txt"));
        EXPECT_FALSE(fs::exists(program + "System/wkHtmlToX64.dll"));
        for (const char* helper : {kHtmlToPdfHelper, kMetafileHelper, kXlsHelper}) {
            std::error_code error;
            // With an error code passed, status does not throw for a missing file but gives
            // perms::unknown. One comparison thus covers both rounds: mode 0700 with helpers, no
            // file without them.
            EXPECT_EQ(fs::status(program + helper, error).permissions(),
                      withHelpers ? fs::perms::owner_all : fs::perms::unknown)
                << helper;
            if (withHelpers) {
                EXPECT_EQ(readInstalledFile(program + helper), "helper");
            }
        }
        EXPECT_EQ(xlsReaderProgram(), program + kXlsHelper);
        EXPECT_EQ(metafileConverterProgram(), program + kMetafileHelper);
        // Without this the second round would still find the helpers unpacked by the first. The
        // settings are put back as well, because the extraction has pointed programFolder to the
        // folder just removed.
        fs::remove_all(program);
        gPgmSet = m_saved;
    }
    setXlsReaderProgram(xlsReader);
    setMetafileConverterProgram(converter);
}

TEST_F(Installer, AnInstalledProgramWithoutLibraryAndBundleHasNoHtmlToPdfLibrary)
{
    resetProgramFileSections(m_dir.file("none.bundle"));
    // Both folders are the same when the program has not been unpacked to a temporary folder. With
    // a bundle that does not exist, there is no source left to take the library from.
    gPgmSet.programFolder = gPgmSet.programFileFolder;
    std::string path;
    EXPECT_FALSE(EnsureHtmlToPdfLibrary(path));
}

} // namespace
