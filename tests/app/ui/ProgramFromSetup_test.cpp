// A program started straight from the setup that MakeSetup built of a build folder: its helper programs come
// unpacked beside its system files into its own temporary folder, so that it reads old workbooks, draws metafile
// pictures and finds the HTML converter's helper as an installed program does. And the whole way a user takes from a
// build to a running installed program: MakeSetup in the build folder as CMake lays it out, the setup started, File >
// "Programm installieren ..." into a fresh folder with every box ticked, and the installed program started.
#include "foundation/FileCtrl2.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "shell/Install.h"
#include "shell/InstallSetup.h"
#include "shell/MakeSetup.h"
#include "support/MetafileSamples.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tables/FileRefusals.h"
#include "tests/app/progs/ReadAnswers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// The build folder as MakeSetup expects it: the program (the station, which runs the program's own start-up), its
// helpers as built, the system and language files and the user guides.
void fillBuildFolder(const std::string& build)
{
    auto put = [&build](const std::string& name, const std::string& bytes) {
        fs::create_directories(fs::path(build + name).parent_path());
        testsupport::writeFileBytes(build + name, bytes);
    };
    auto copy = [&build](const std::string& from, const std::string& name) {
        fs::copy_file(from, build + name);
        fs::permissions(build + name, fs::perms::owner_all);
    };
    fs::create_directories(build);
    copy(std::string(TEST_PROGS_DIR) + "/app_station", "Clavora");
    copy(testsupport::xlsHelper(), kXlsHelper);
    copy(testsupport::metafileHelper(), kMetafileHelper);
    copy(testsupport::wkHtmlToXHelper(), kHtmlToPdfHelper);
    put("ReadMe.txt", "read me");
    put("System/Languages/Clavora.lng",
        testsupport::readFileBytes(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng"));
    put("System/Languages/de/Help/a.htm", "de");
    put("System/Languages/en/Help/a.htm", "en");
    put(kGuideFileDE, "%PDF de");
    put(kGuideFileEN, "%PDF en");
}

std::vector<std::string> instanceFolders(const fs::path& temp)
{
    std::vector<std::string> folders;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(temp, error))
        if (entry.path().filename().string().find("InstanceTemp") != std::string::npos)
            folders.push_back(entry.path().string());
    return folders;
}

TEST(ProgramFromSetup, UnpacksItsHelpersBesideItsSystemFilesAndReadsWithThem)
{
    testsupport::TempDir dir;
    const std::string build = dir.file("build") + "/";
    fillBuildFolder(build);
    const testsupport::ScopedEnv home("HOME", dir.file("home"));
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir.file("home/config"));
    const testsupport::ScopedEnv temp("TMPDIR", dir.file("tmp"));
    fs::create_directories(dir.file("tmp"));
    fs::create_directories(dir.file("data"));
    {
        const TPgmSet saved = gPgmSet;
        gPgmSet.programFile = build + "Clavora";
        gPgmSet.programFileFolder = build;
        TScriptedDialogHost boxes;
        const TScopedDialogHost scoped(&boxes);
        std::string reason;
        const bool built = makeSetup(&reason);
        gPgmSet = saved;
        ASSERT_TRUE(built) << reason;
    }
    const std::string setup = dir.file("home/Desktop/" + setupProgramName());

    std::vector<std::string> boxes;
    testsupport::LineChild program(setup, {"datapath=" + dir.file("data")});
    ASSERT_TRUE(program.ready());
    auto ask = [&](const std::string& command) {
        std::string line = program.send(command);
        for (; line.starts_with("message "); line = program.readLine())
            boxes.push_back(line);
        return line;
    };

    // The helpers lie in "Program/" of the program's own temporary folder, executable by its user alone.
    std::istringstream helpers(ask("helpers"));
    std::string word;
    ASSERT_TRUE(std::getline(helpers, word, '|'));
    EXPECT_EQ(word, "helpers ");
    for (const char* name : {kXlsHelper, kMetafileHelper, kHtmlToPdfHelper}) {
        std::string path;
        ASSERT_TRUE(std::getline(helpers, path, '|')) << name;
        EXPECT_EQ(path.rfind(dir.file("tmp/"), 0), 0u) << path;
        EXPECT_NE(path.find(" InstanceTemp {"), std::string::npos) << path;
        EXPECT_TRUE(path.ends_with("/Program/" + std::string(name))) << path;
        EXPECT_EQ(::access(path.c_str(), X_OK), 0) << path;
        std::error_code error;
        EXPECT_EQ(fs::status(path, error).permissions(), fs::perms::owner_all) << path;
    }

    // Good workbooks read cell for cell as in an installation; the hostile ones are refused as damaged, not as a
    // reader the installation lacks.
    for (const char* good :
         {"foundation/xls/types.xls", "output/sheets/sheet.xls", "foundation/register/register.xls"}) {
        const std::string expected = readSheetAnswer(testsupport::fixturePath(good));
        EXPECT_TRUE(expected.starts_with("sheet ")) << expected;
        EXPECT_EQ(ask("sheet " + testsupport::fixturePath(good)), expected) << good;
    }
    for (const char* hostile : {"hostile1.xls", "hostile2.xls", "hostile3.xls", "hostile4.xls"})
        EXPECT_EQ(ask("sheet " + testsupport::fixturePath(std::string("foundation/xls/") + hostile)),
                  "refused " + SheetFaultText(TSheetFault::Damaged))
            << hostile;
    for (const auto& [name, bytes] :
         {std::pair{"plan.emf", metafile_samples::Emf()}, {"plan.wmf", metafile_samples::Wmf()}}) {
        testsupport::writeFileBytes(dir.file(name), bytes.toStdString());
        const std::string expected = loadPictureAnswer(dir.file(name));
        EXPECT_TRUE(expected.starts_with("picture ")) << expected;
        EXPECT_EQ(ask(std::string("picture ") + dir.file(name)), expected) << name;
    }

    EXPECT_EQ(ask("quit"), "bye");
    program.finish();
    EXPECT_EQ(boxes, std::vector<std::string>{});
    // The unpacked files go with the program's temporary folder.
    EXPECT_EQ(instanceFolders(dir.file("tmp")), std::vector<std::string>{});
}

// The build folder as CMake lays it out: the program folder of the build with everything the build places there,
// the program itself played by the station under the build's name for it.
void copyProgramFolder(const std::string& build)
{
    const fs::path program(testsupport::programFile());
    const fs::path folder = program.parent_path();
    fs::create_directories(build);
    for (const char* name : {"ReadMe.txt", kGuideFileDE, kGuideFileEN, kXlsHelper, kMetafileHelper, kHtmlToPdfHelper})
        fs::copy_file(folder / name, build + name);
    fs::copy(folder / "System", build + "System", fs::copy_options::recursive);
    fs::copy_file(std::string(TEST_PROGS_DIR) + "/app_station", build + program.filename().string());
}

// The program a launcher starts: the first word of its "Exec=" line, unquoted.
std::string launcherProgram(const std::string& launcher)
{
    std::ifstream in(launcher);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("Exec=\"") && line.find('"', 6) != std::string::npos)
            return line.substr(6, line.find('"', 6) - 6);
    return {};
}

void handOver(const fs::path& path, unsigned uid, unsigned gid)
{
    EXPECT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
    if (!fs::is_directory(fs::symlink_status(path)))
        return;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        EXPECT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    }
}

// Run as root, or as a normal user: when the tests run as root, the setup then runs under an account without rights
// beyond its own folders.
class InstallFromSetup : public testing::TestWithParam<bool>
{
};

TEST_P(InstallFromSetup, TheSetupBuiltFromTheBuildFolderInstallsAProgramThatStarts)
{
    const bool asRoot = GetParam();
    const bool suiteIsRoot = ::geteuid() == 0;
    if (asRoot && !suiteIsRoot)
        GTEST_SKIP() << "the installation as root needs the tests to run as root";
    const bool dropRights = !asRoot && suiteIsRoot;
    unsigned uid = ::geteuid();
    unsigned gid = ::getegid();
    if (dropRights) {
        const passwd* nobody = ::getpwnam("nobody");
        uid = nobody ? nobody->pw_uid : 65534;
        gid = nobody ? nobody->pw_gid : 65534;
    }

    testsupport::TempDir dir;
    if (dropRights && !testsupport::othersCanReach(dir.path()))
        GTEST_SKIP() << "the temporary folder " << dir.path() << " lies in a folder closed to other users";
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const std::string build = dir.file("build") + "/";
    copyProgramFolder(build);
    const std::string home = dir.file("home");
    for (const char* folder : {"home", "tmp", "data", "runtime", "common", "starts", "opt"})
        fs::create_directories(dir.file(folder));
    fs::permissions(dir.file("runtime"), fs::perms::owner_all);
    const testsupport::ScopedEnv homeEnv("HOME", home);
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", home + "/config");
    const testsupport::ScopedEnv data("XDG_DATA_HOME", home + "/data");
    const testsupport::ScopedEnv cache("XDG_CACHE_HOME", home + "/cache");
    const testsupport::ScopedEnv state("XDG_STATE_HOME", home + "/state");
    const testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.file("runtime"));
    const testsupport::ScopedEnv temp("TMPDIR", dir.file("tmp"));
    const std::string starts = dir.file("starts/started.txt");
    const testsupport::ScopedEnv record("CLAVORA_STATION_STARTS", starts);

    // MakeSetup in the build folder, as "clavora MakeSetup" runs it there.
    {
        const TPgmSet saved = gPgmSet;
        gPgmSet.programFile = (fs::path(build) / fs::path(testsupport::programFile()).filename()).string();
        gPgmSet.programFileFolder = build;
        TScriptedDialogHost boxes;
        const TScopedDialogHost scoped(&boxes);
        std::string reason;
        const bool built = makeSetup(&reason);
        gPgmSet = saved;
        ASSERT_TRUE(built) << reason;
    }
    const std::string setup = home + "/Desktop/" + setupProgramName();
    if (dropRights)
        for (const char* folder : {"home", "tmp", "data", "runtime", "common", "starts", "opt"})
            handOver(dir.file(folder), uid, gid);

    const std::vector<std::string> switches = {setup, "datapath=" + dir.file("data"),
                                               "commonroots=" + dir.file("common")};
    std::vector<std::string> arguments;
    if (dropRights)
        arguments = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups", "--"};
    arguments.insert(arguments.end(), switches.begin() + (dropRights ? 0 : 1), switches.end());
    testsupport::LineChild program(dropRights ? "/usr/bin/setpriv" : setup, arguments);
    ASSERT_TRUE(program.ready());
    const std::string target = dir.file("opt/Olvar/Clavora") + "/";
    ASSERT_EQ(program.send("install " + target), "install");
    // Every line until the input ends: the setup's and the started program's, which shares the setup's output.
    std::vector<std::string> boxes;
    for (std::string line = program.readLine(); !line.empty(); line = program.readLine())
        if (line != "left")
            boxes.push_back(line);
    program.finish();
    EXPECT_EQ(boxes, std::vector<std::string>{});

    const std::string installed = target + kProgramFileName;
    struct stat file = {};
    ASSERT_EQ(::stat(installed.c_str(), &file), 0) << installed;
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_NE(file.st_mode & S_IXUSR, 0u);
    EXPECT_EQ(file.st_uid, uid);
    const std::string launcherName = installationLauncherName("Clavora", target);
    for (const std::string& launcher : {home + "/Desktop/" + launcherName, home + "/data/applications/" + launcherName})
        EXPECT_EQ(launcherProgram(launcher), installed) << launcher;
    const std::string manifests = (asRoot ? dir.file("common/etc") : home + "/data") + "/Olvar/Clavora/installations";
    std::vector<std::string> icons;
    for (const auto& entry : fs::directory_iterator(manifests)) {
        std::istringstream lines(testsupport::readFileBytes(entry.path().string()));
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("DisplayIcon="))
                icons.push_back(line.substr(12));
            if (line.starts_with("UninstallString=")) {
                EXPECT_EQ(line, "UninstallString=" + installed + " action=uninstall");
            }
        }
    }
    EXPECT_EQ(icons, std::vector<std::string>{installed});
    // The started program is the installed file, started in its folder by the user who installed it.
    EXPECT_EQ(testsupport::readFileBytes(starts),
              installed + "|" + target.substr(0, target.size() - 1) + "|" + std::to_string(uid) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Users, InstallFromSetup, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "AsRoot" : "AsANormalUser";
});

} // namespace
