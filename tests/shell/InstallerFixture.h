/*
 * Gives each test a temporary folder that stands in for the whole machine and runs the installer
 * against it. Before a test, the global program settings and environment are saved, the folder
 * roots and the launcher are redirected, and a bundle is written whose sections become the current
 * program file sections. A test then passes an order through install(), which encodes it as
 * command line parameters, and looks at the resulting files, manifests and recorded launches.
 * Afterwards the running program is stopped first, then the hooks, folders and saved values are
 * put back, because they are process-wide and would reach the next test.
 */
#pragma once
// The installer's test fixture: a setup bundle in a temporary folder, HOME and the XDG and machine folders pointed
// there, the program's start recorded, and a real program run from the installed program file when a test asks.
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
#include "support/LanguageTables.h"
#include "support/TestSupport.h"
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

namespace installertest
{

namespace fs = std::filesystem;

// Each file gives two consecutive records, '3' with the name and then '4' with the bytes, so a
// pair must never be split or swapped. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value.
inline std::string fileGroupOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    TCommandStr commands;
    commands.reset(1);
    for (const auto& [name, bytes] : files) {
        EXPECT_TRUE(commands.addRec(1, '3', 0, name));
        EXPECT_TRUE(commands.addRec(1, '4', 0, bytes));
    }
    return commands.text();
}
// A failed read is reported with the path, but the test goes on with whatever text was loaded.
inline std::string readInstalledFile(const std::string& path)
{
    std::string bytes;
    EXPECT_EQ(loadFileToString(bytes, path), Status::Ok) << path;
    return bytes;
}

// One start request as the installer issued it; nothing is run for it.
struct TLaunch {
    std::string program;
    std::vector<std::string> arguments;
};

class Installer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before writeBundle(), which overwrites three paths in gPgmSet.
        m_saved = gPgmSet;
        // The values are copied into strings before the first setenv, since the pointers from
        // getenv may not survive a change of the environment.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            m_env.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
        setenv("HOME", (m_dir.path() / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir.path() / "home/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir.path() / "home/data").c_str(), 1);
        setCommonFolderRoots((m_dir.path() / "etc").string(), (m_dir.path() / "var").string());
        // The machine's folder of programs and menu (the tests run as root too) are the test's own.
        setSystemInstallFolders(m_dir.file("opt"), m_dir.file("usr/applications"));
        setDebugMessageSink([](const std::string&) {});
        // Answering true makes the installer see a successful start. The lambda holds this
        // fixture's address, so TearDown has to remove it before the fixture is destroyed.
        setProgramLauncher([this](const std::string& program, const std::vector<std::string>& arguments) {
            m_launches.push_back({program, arguments});
            return true;
        });
        InstallSetupUnitInit();
        writeBundle(true);
        // The closing slash is needed: runInstalledProgram() appends the file name directly.
        m_target = m_dir.path().string() + "/target/";
    }
    void TearDown() override
    {
        stopProgram();
        setProgramLauncher(nullptr);
        setInvokingUserLookup(nullptr);
        setInstallWriteFaultForTesting(nullptr);
        setSystemInstallFolders({}, {});
        setDebugMessageSink(nullptr);
        setCommonFolderRoots({}, {});
        resetProgramFileSections();
        gPgmSet = m_saved;
        for (const auto& [name, value] : m_env)
            setenv(name.c_str(), value.c_str(), 1);
    }

    // Builds the whole bundle anew on each call, so a test can call it again for a different one.
    // With complete false, the English help and both guides are left out; withHelper adds three
    // helper programs, and extraSystemFile adds one system file with the content "new".
    void writeBundle(bool complete, bool withHelper = false, const std::string& extraSystemFile = {})
    {
        // Sections are appended here in memory and reach the disk in one write at the end.
        TGrowingMem buffer;
        ASSERT_TRUE(AddSection(kSectionMarkerName, "", false, &buffer));
        ASSERT_TRUE(AddSection(kSectionPgmVersion, "2024-04b", false, &buffer));
        std::vector<std::pair<std::string, std::string>> programs = {{"ReadMe.txt", "read me"},
                                                                     {kProgramFileName, "program"}};
        if (withHelper)
            for (const char* helper : {kHtmlToPdfHelper, kMetafileHelper, kXlsHelper})
                programs.emplace_back(helper, "helper");
        ASSERT_TRUE(AddSection(kSectionPgmFiles, fileGroupOf(programs), true, &buffer));
        std::vector<std::pair<std::string, std::string>> system = {
            {"System/Fields.csv", "fields"},
            {"System/Languages/Clavora.lng", testsupport::smallestProgramLanguageFile()},
            {"System/Languages/DemoTour.lng", "tour"}};
        if (!extraSystemFile.empty())
            system.emplace_back(extraSystemFile, "new");
        ASSERT_TRUE(AddSection(kSectionMiscSysFiles, fileGroupOf(system), true, &buffer));
        ASSERT_TRUE(AddSection(kSectionLngDE, fileGroupOf({{"System/Languages/de/Help/a.htm", "de"}}), true, &buffer));
        if (complete) {
            ASSERT_TRUE(
                AddSection(kSectionLngEN, fileGroupOf({{"System/Languages/en/Help/a.htm", "en"}}), true, &buffer));
            ASSERT_TRUE(AddSection(kSectionGuideDE, "%PDF de", true, &buffer));
            ASSERT_TRUE(AddSection(kSectionGuideEN, "%PDF en", true, &buffer));
        }
        // The setup program and its bundle are separate files; bundleFileFor() derives the second
        // path from the first. Both must exist before the sections are reset to read from the
        // bundle.
        const std::string setup = m_dir.file("Clavora_v2024-04b");
        ASSERT_EQ(saveStringToFile(setup, "program"), Status::Ok);
        ASSERT_EQ(saveStringToFile(bundleFileFor(setup), buffer.content()), Status::Ok);
        resetProgramFileSections(bundleFileFor(setup));
        gPgmSet.programFile = setup;
        gPgmSet.programFileFolder = m_dir.path().string() + "/";
        gPgmSet.programFolder = gPgmSet.programFileFolder;
    }

    // Takes the order by value, so filling in the default target does not alter the caller's copy.
    // The order's text is base64 encoded to travel as the value of a single parameter.
    TPgmParams orderParams(TInstallOrderRec order)
    {
        if (order.DestPath8.empty())
            order.DestPath8 = m_target;
        return TPgmParams({"action=install.cs", "install.cs=" + encodeBase64(InstallOrderToCommandStr(order))});
    }

    // The defaults are applied before the order is run, and the caller keeps the options for
    // checking afterwards.
    bool install(const TInstallOrderRec& order, TInstallOptions& options)
    {
        InstallDefaults(options);
        return InstallFromCommandLine(orderParams(order), options);
    }

    // The folder depends on whether the tests run as root. If it cannot be opened, the list is
    // empty instead of an exception being thrown; the order of entries is unspecified.
    std::vector<std::string> manifests() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(uninstallManifestFolder(::geteuid() == 0), error))
            names.push_back(entry.path().string());
        return names;
    }

    // Runs a real program from the installation's program file (a copy of sleep), as a started program runs it: the
    // kernel then lets nobody open that file for writing.
    void runInstalledProgram()
    {
        const std::string program = m_target + kProgramFileName;
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms::owner_all);
        // The child does nothing but exec. If that fails it leaves by _exit, so it runs no
        // destructors or test output of the parent's copy.
        m_running = ::fork();
        ASSERT_GE(m_running, 0);
        if (m_running == 0) {
            ::execl(program.c_str(), program.c_str(), "300", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Fork returns before the child has executed the new program, so this polls 500 times at
        // 10 ms, about five seconds at most.
        for (int i = 0; i < 500 && RunningProgramProcesses(program).empty(); ++i)
            ::usleep(10000);
        ASSERT_EQ(RunningProgramProcesses(program), std::vector<int>{m_running});
        // Proves the condition the test relies on: the open must fail with ETXTBSY, which applies
        // to root as well. A successful open yields 0 and fails the check.
        const int fd = ::open(program.c_str(), O_WRONLY);
        EXPECT_EQ(fd < 0 ? errno : 0, ETXTBSY);
        if (fd >= 0)
            ::close(fd);
    }
    // May be called by a test and again by TearDown; the second call finds 0 and returns. A failed
    // fork leaves -1, which must not reach kill, where it would address many processes.
    void stopProgram()
    {
        if (m_running <= 0)
            return;
        ::kill(m_running, SIGKILL);
        ::waitpid(m_running, nullptr, 0);
        m_running = 0;
    }
    // Every path below the folder.
    static std::vector<std::string> tree(const std::string& folder)
    {
        // Holds folders as well as files, sorted because directory order is unspecified and two
        // snapshots could not be compared otherwise.
        std::vector<std::string> paths;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // The launchers' names of the installation in m_target.
    std::string programLauncher() const { return installationLauncherName("Clavora", m_target); }
    std::string uninstallLauncher() const { return uninstallLauncherName("Clavora", m_target); }

    testsupport::TempDir m_dir;
    TPgmSet m_saved;
    std::vector<std::pair<std::string, std::string>> m_env;
    std::vector<TLaunch> m_launches;
    std::string m_target;
    // Process id of the child, or 0 while none is running.
    pid_t m_running = 0;
};

} // namespace installertest
