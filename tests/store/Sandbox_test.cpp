// Sandbox copies of the open client: made, filled under the write access of the open file, and dropped safely.
#include "CoreModelTestSupport.h"
#include "InstallationScope.h"

#include "foundation/MandantUnit.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/PgmSet.h"
#include "store/HistoryUnit.h"
#include "store/LogFilesLock.h"
#include "store/SandboxUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

TMandantInfoRec client(std::string shortName, std::string dataPath, bool sandbox)
{
    TMandantInfoRec e;
    e.shortName = std::move(shortName);
    e.title = "Werk";
    e.dataPath = std::move(dataPath);
    e.sandbox = sandbox;
    return e;
}

class SandboxTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        installation.enter();
        CoreModelTest::SetUp();
        resetClientRegister();
        gBaseDataFolder = dir.path().string() + "/";
        gClientRegister = {client("", "", false), client("", "", false)};
        gCurrentClientEntry = &gClientRegister[1];
        setSandboxHistoryBackup({});
        // The client's own data file in its data folder, as a login opens it.
        savedDataPath = gPgmSet.dataPath;
        gPgmSet.dataPath = base();
        openClientFile("Data.cvd");
    }
    void TearDown() override
    {
        gPgmSet.dataPath = savedDataPath;
        setSandboxHistoryBackup({});
        resetClientRegister();
        CoreModelTest::TearDown();
        installation.leave();
    }
    std::string base() const { return gBaseDataFolder; }
    void openClientFile(const std::string& name) { ASSERT_TRUE(db.openFile(base() + name, "Clavora")); }
    std::string stamped() const { return base() + "Sandbox 2024-03-05 14.07.09/"; }
    static std::vector<std::string> registered()
    {
        TMandantInfosArray entries;
        (void)readRegisterFile(false, entries);
        std::vector<std::string> out;
        for (std::size_t i = 1; i < entries.size(); ++i)
            out.push_back(entries[i].title + "|" + entries[i].dataPath + (entries[i].sandbox ? "|1" : ""));
        return out;
    }

    InstallationScope installation;
    std::string savedDataPath;
};

TEST_F(SandboxTest, StartCopiesDataFileAndYearLogsAndRegistersTheCopy)
{
    const std::int32_t key = named(4, "Haupttür");
    const std::int32_t user = named(1, "Anna");
    db.setField(user, "pw", "Klartext"); // a password as older files keep it
    db.flushCacheAndSaveDB();
    for (const char* name : {"Log2023.cvl", "Log2024.cvl", "Log-Nord 2024.cvl", "Log2024.cvl.bak", "Log24.cvl"})
        testsupport::writeFileBytes(base() + name, std::string("lines of ") + name);

    ASSERT_TRUE(StartSandbox());
    const std::string folder = stamped();
    std::vector<std::string> copied;
    for (const auto& entry : fs::directory_iterator(folder))
        copied.push_back(entry.path().filename().string());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"Data.cvd", "Log2023.cvl", "Log2024.cvl"}));
    TMiniDB copy;
    ASSERT_TRUE(copy.openFile(folder + "Data.cvd", "Clavora"));
    EXPECT_EQ(copy.getField(key, "n"), "Haupttür");
    EXPECT_EQ(copy.getField(user, "pw"), ""); // no clear password in the copy
    EXPECT_FALSE(copy.getField(user, "pw2").empty());
    EXPECT_EQ(testsupport::readFileBytes(folder + "Log2024.cvl"), "lines of Log2024.cvl");
    EXPECT_EQ(registered(), (std::vector<std::string>{"Werk SANDKASTEN|" + folder + "|1"}));

    // Within the same second the folder exists already: nothing more is made or registered.
    EXPECT_FALSE(StartSandbox());
    EXPECT_EQ(registered().size(), 1u);
}

// As in the program: the history unit runs and follows the opened client; its lines still in the buffer reach the
// copy. Once the unit has ended, the year files are copied as they lie.
TEST_F(SandboxTest, StartAfterAClientWasOpenedTakesTheYearFilesThroughTheHistoryUnit)
{
    setLogFileErrorReport([](const std::string&) {});
    installLogFilesAccessLock();
    HistoryUnitStartup();
    OpenHistoryLog(base());
    ASSERT_TRUE(AddHistoryLineOfNoChange("2024", "a=New,d=buffered", false));
    const bool started = StartSandbox();
    HistoryUnitShutdown();
    uninstallLogFilesAccessLock();
    setLogFileErrorReport(nullptr);
    ASSERT_TRUE(started);
    EXPECT_NE(testsupport::readFileBytes(stamped() + "Log2024.cvl").find("a=New,d=buffered"), std::string::npos);

    clock.set(clock.now() + std::chrono::seconds(1));
    testsupport::writeFileBytes(base() + "Log2023.cvl", "as it lies");
    ASSERT_TRUE(StartSandbox());
    EXPECT_EQ(testsupport::readFileBytes(base() + "Sandbox 2024-03-05 14.07.10/Log2023.cvl"), "as it lies");
}

// The history unit hands its backup to the sandbox while it runs; once it has ended, the sandbox copies the year
// files itself instead of asking the closed unit, which refused and made every later sandbox start fail.
TEST_F(SandboxTest, AfterTheHistoryUnitEndedTheYearFilesAreCopiedDirectly)
{
    testsupport::writeFileBytes(base() + "Log2024.cvl", "lines");
    HistoryUnitStartup();
    HistoryUnitShutdown();

    ASSERT_TRUE(StartSandbox());
    EXPECT_EQ(testsupport::readFileBytes(stamped() + "Log2024.cvl"), "lines");
}

// The year logs of the file open are copied, those of the other clients and files of its folder are not: a client with
// a short name, and a file opened by its name beside the folder's own "Data.cvd", which keeps its logs under its own.
TEST_F(SandboxTest, YearLogsOfAClientWithShortNameOrOfAFileOpenedByItsName)
{
    const struct {
        const char* shortName;
        const char* file;
        const char* copied;
    } cases[] = {
        {"Nord", "Data-Nord.cvd", "Log-Nord 2024.cvl"},
        {"", "Schluessel.cvd", "Log-Schluessel.cvd 2024.cvl"},
    };
    const char* logs[] = {"Log2024.cvl", "Log-Nord 2024.cvl", "Log-Schluessel.cvd 2024.cvl"};
    for (const char* name : logs)
        testsupport::writeFileBytes(base() + name, name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        gClientRegister[1].shortName = c.shortName;
        openClientFile(c.file);
        const std::string folder = base() + "copy-" + c.file + "/";
        ASSERT_TRUE(FillSandboxFolder(folder));
        for (const char* name : logs)
            EXPECT_EQ(fs::exists(folder + name), std::string_view(name) == c.copied) << name;
    }
}

TEST_F(SandboxTest, HistoryBackupRunsUnderTheWriteAccessAndItsFailureFails)
{
    std::string target;
    bool heldDuringBackup = false;
    setSandboxHistoryBackup([&](const std::string& folder) {
        target = folder;
        heldDuringBackup = db.hasWriteAccess();
        return false;
    });
    EXPECT_FALSE(FillSandboxFolder(base() + "a/b/"));
    EXPECT_EQ(target, base() + "a/b/");
    EXPECT_TRUE(heldDuringBackup);
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_TRUE(fs::exists(base() + "a/b/Data.cvd"));

    EXPECT_FALSE(FillSandboxFolder(""));
    MainDB = nullptr;
    EXPECT_FALSE(FillSandboxFolder(base() + "c/"));
    EXPECT_FALSE(fs::exists(base() + "c"));
}

// The lock taken is that of the file open now, not that of the first database the run opened.
TEST_F(SandboxTest, UsesTheWriteAccessOfTheOpenDataFile)
{
    testsupport::TempDir second;
    TMiniDB open;
    ASSERT_TRUE(open.openDB(second.path().string(), "Data", "Clavora"));
    MainDB = &open;
    ASSERT_NE(open.writeAccess(), db.writeAccess());

    {
        TAccessProtection otherWorkstation(open.writeAccess()->lockFilePath());
        std::int32_t held = 0;
        ASSERT_TRUE(otherWorkstation.Start(nullptr, held));
        EXPECT_FALSE(FillSandboxFolder(base() + "refused/"));
        EXPECT_TRUE(fs::is_directory(base() + "refused/"));
        EXPECT_TRUE(fs::is_empty(base() + "refused/"));
        otherWorkstation.Finish(held);
    }
    {
        TAccessProtection otherWorkstation(db.writeAccess()->lockFilePath());
        std::int32_t held = 0;
        ASSERT_TRUE(otherWorkstation.Start(nullptr, held));
        EXPECT_TRUE(FillSandboxFolder(base() + "granted/"));
        EXPECT_TRUE(fs::exists(base() + "granted/Data.cvd"));
        otherWorkstation.Finish(held);
    }
    open.closeDB();
}

TEST_F(SandboxTest, DropDeletesOnlyARealSandboxFolderOfThisClient)
{
    testsupport::TempDir elsewhere;
    fs::create_directories(elsewhere.path() / "victim");
    testsupport::writeFileBytes((elsewhere.path() / "victim" / "Data.cvd").string(), "keep");

    struct Case {
        const char* name;
        std::string folder; // relative to the base data folder
        bool sandboxFlag;
        const char* linkTo; // a symbolic link to this folder of the base folder ("": to a folder elsewhere)
        bool sharedWithOtherClient;
        bool dropped;
    };
    const Case cases[] = {
        {"sandbox", "Sandbox 2024-03-05 14.07.09", true, nullptr, false, true},
        {"no flag", "Sandbox 2024-03-05 14.07.10", false, nullptr, false, false},
        {"name without Sandbox", "Kopie 2024-03-05 14.07.09", true, nullptr, false, false},
        {"other name pattern", "Sandbox alt", true, nullptr, false, false},
        {"not a direct child", "sub/Sandbox 2024-03-05 14.07.09", true, nullptr, false, false},
        {"link out of the base folder", "Sandbox 2024-03-05 14.07.11", true, "", false, false},
        {"link to another sandbox", "Sandbox 2024-03-05 14.07.13", true, "Sandbox 2024-03-05 14.07.10", false, false},
        {"another client's folder", "Sandbox 2024-03-05 14.07.12", true, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::path(base()) / c.folder;
        fs::create_directories(folder.parent_path());
        if (c.linkTo) {
            fs::create_directory_symlink(*c.linkTo ? fs::path(base()) / c.linkTo : elsewhere.path() / "victim", folder);
        } else {
            fs::create_directories(folder);
            testsupport::writeFileBytes((folder / "Data.cvd").string(), "copy");
        }
        const TMandantInfoRec sandbox = client("", folder.string() + "/", c.sandboxFlag);
        ASSERT_TRUE(addRegisterEntry(sandbox, false));
        gClientRegister = {client("", "", false), sandbox};
        if (c.sharedWithOtherClient)
            gClientRegister.push_back(client("B", folder.string(), false));
        gCurrentClientEntry = &gClientRegister[1];

        EXPECT_EQ(DropSandbox(), c.dropped);
        EXPECT_EQ(fs::exists(fs::symlink_status(folder)), !c.dropped);
        const std::string entry = "Werk|" + folder.string() + "/" + (c.sandboxFlag ? "|1" : "");
        const std::vector<std::string> left = registered();
        EXPECT_EQ(std::find(left.begin(), left.end(), entry) != left.end(), !c.dropped);
        EXPECT_EQ(testsupport::readFileBytes((elsewhere.path() / "victim" / "Data.cvd").string()), "keep");
    }
    EXPECT_EQ(testsupport::readFileBytes(base() + "Sandbox 2024-03-05 14.07.10/Data.cvd"), "copy");
    EXPECT_TRUE(IsDroppableSandboxFolder(base() + "Sandbox 2024-03-05 14.07.10/"));
    EXPECT_FALSE(IsDroppableSandboxFolder(base() + "Sandbox 2024-03-05 14.07.10/../Sandbox alt"));
    EXPECT_FALSE(IsDroppableSandboxFolder(base()));
}

} // namespace
