// A program started straight from the setup that MakeSetup built of a build folder: its helper programs come
// unpacked beside its system files into its own temporary folder, so that it reads old workbooks, draws metafile
// pictures and finds the HTML converter's helper as an installed program does.
#include "foundation/FileCtrl2.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "shell/InstallSetup.h"
#include "shell/MakeSetup.h"
#include "support/MetafileSamples.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tables/FileRefusals.h"
#include "tests/app/progs/ReadAnswers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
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

} // namespace
