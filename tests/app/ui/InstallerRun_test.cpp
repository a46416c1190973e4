// The built program as the elevated installer run starts it: a copy of the program with its setup bundle, the
// order on the command line, no display. The outcome is on standard output and in the exit code, no box is shown.
#include "foundation/CacheUnit.h"
#include "support/TestPaths.h"
#include "foundation/CommandStrUnit.h"
#include "foundation/FileCtrl2.h"
#include "shell/FileSections.h"
#include "shell/Install.h"
#include "shell/InstallSetup.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

namespace fs = std::filesystem;

// Builds an installation source in a temporary directory, runs it as a separate process and judges
// the result from outside. Files are packed into command texts by groupOf, the texts become
// sections of one memory area, and the area is saved under the name that bundleFileFor derives
// from the copied program's path. Bundle and private folders must therefore exist before the
// process starts, and the target is read only after it has ended.
std::string groupOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    TCommandStr commands;
    commands.reset(1);
    // Each file takes two records in a row, its name under '3' and then its bytes under '4', so
    // two files give 3, 4, 3, 4.
    for (const auto& [name, bytes] : files) {
        EXPECT_TRUE(commands.addRec(1, '3', 0, name));
        EXPECT_TRUE(commands.addRec(1, '4', 0, bytes));
    }
    return commands.text();
}

TEST(InstallerRun, TheBuiltProgramInstallsIntoTheOrderedTargetWithoutADisplay)
{
    // With TEST_PROGS_DIR at /build/tests this looks for /build/app/clavora; a trailing slash
    // would make parent_path() drop only the slash.
    const fs::path built = fs::path(TEST_PROGS_DIR).parent_path() / "app" / "clavora";
    if (!fs::is_regular_file(built))
        GTEST_SKIP() << "the program is not built: " << built;
    testsupport::TempDir dir;
    const fs::path root = dir.path();
    const std::string setup = (root / "setup" / "Clavora_v2024-04b").string();
    fs::create_directories(root / "setup");
    fs::copy_file(built, setup);
    fs::permissions(setup, fs::perms::owner_all);

    std::string language;
    ASSERT_EQ(loadFileToString(language, std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng"),
              Status::Ok);
    TGrowingMem area;
    ASSERT_TRUE(AddSection(kSectionMarkerName, "", false, &area));
    ASSERT_TRUE(AddSection(kSectionPgmVersion, "2024-04b", false, &area));
    // The program's entry is just the word "program": the copied setup is what runs, and the
    // installed one is never started here.
    ASSERT_TRUE(
        AddSection(kSectionPgmFiles, groupOf({{"ReadMe.txt", "read me"}, {kProgramFileName, "program"}}), true, &area));
    ASSERT_TRUE(AddSection(kSectionMiscSysFiles, groupOf({{"System/Languages/Clavora.lng", language}}), true, &area));
    ASSERT_TRUE(AddSection(kSectionLngDE, groupOf({{"System/Languages/de/Help/a.htm", "de"}}), true, &area));
    ASSERT_TRUE(AddSection(kSectionLngEN, groupOf({{"System/Languages/en/Help/a.htm", "en"}}), true, &area));
    ASSERT_TRUE(AddSection(kSectionGuideDE, "%PDF de", true, &area));
    ASSERT_TRUE(AddSection(kSectionGuideEN, "%PDF en", true, &area));
    ASSERT_EQ(saveStringToFile(bundleFileFor(setup), std::string(area.content())), Status::Ok);

    // The slash at the end lets the checks below append relative names directly. The folder is not
    // created here, so it has to come from the run.
    const std::string target = (root / "target").string() + "/";
    TInstallOrderRec order;
    order.DestPath8 = target;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // As pkexec starts it: no display, and nothing that names the toolkit's platform.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    // Home, settings, runtime and temporary folders all point below the test's root, e.g.
    // XDG_CONFIG_HOME to root/home/config, which keeps the run away from the user's own.
    for (const auto& [name, folder] :
         std::vector<std::pair<const char*, const char*>>{{"HOME", "home"},
                                                          {"XDG_CONFIG_HOME", "home/config"},
                                                          {"XDG_DATA_HOME", "home/data"},
                                                          {"XDG_RUNTIME_DIR", "run"},
                                                          {"TMPDIR", "tmp"}}) {
        fs::create_directories(root / folder);
        fs::permissions(root / folder, fs::perms::owner_all);
        environment.insert(name, QString::fromStdString((root / folder).string()));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    // The arguments go to the program without a shell, so the +, / and = of Base64 need no
    // quoting.
    process.start(
        QString::fromStdString(setup),
        {"action=install.cs", QString::fromStdString("install.cs=" + encodeBase64(InstallOrderToCommandStr(order)))});
    // Allows two minutes instead of Qt's default 30 seconds; a program that could not be started
    // fails here too.
    ASSERT_TRUE(process.waitForFinished(120000)) << process.errorString().toStdString();
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    // The exit code means something only after a normal exit, so a crash is checked separately.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << err;
    EXPECT_NE(out.find("the program has been installed"), std::string::npos) << out << err;
    std::string bytes;
    EXPECT_EQ(loadFileToString(bytes, target + "ReadMe.txt"), Status::Ok);
    EXPECT_EQ(bytes, "read me");
    EXPECT_EQ(loadFileToString(bytes, target + "System/Languages/de/Help/a.htm"), Status::Ok);
    EXPECT_EQ(bytes, "de");
    // Neither file is in the bundle, so their presence shows that the run wrote records of its own
    // besides unpacking.
    EXPECT_TRUE(fs::is_regular_file(target + "System/install.log"));
    EXPECT_TRUE(fs::is_regular_file(target + "System/FolderId.ini"));
}

} // namespace
