// The locksmith database: opened from the settings record, kept inside the data folder, and counterpart values.
#include "CoreModelTestSupport.h"
#include "InstallationScope.h"

#include "foundation/PgmSet.h"
#include "store/LocksmithDB.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

class LocksmithTest : public CoreModelTest
{
protected:
    // The installation scope is entered before the base fixture is set up and left after it is
    // torn down, so it encloses the whole life of db. The data path ends in a slash because the
    // tests append file names to it directly.
    void SetUp() override
    {
        installation.enter();
        CoreModelTest::SetUp();
        gPgmSet.dataPath = dir.path().string() + "/";
    }
    void TearDown() override
    {
        // LocksmithDB is global, so a database left open here would still be open in the next
        // test, where opening returns true at once.
        CloseLocksmithDatabase();
        CoreModelTest::TearDown();
        installation.leave();
    }
    // Names the locksmith file in the settings record and saves it, without opening anything, so a
    // case can choose a path that must be refused.
    void useFile(const std::string& fileName)
    {
        const std::int32_t settings = db.getSettingsRecord(true);
        db.setField(settings, "LmDbUse", "1");
        db.setField(settings, "LmDbFn", fileName);
        db.flushCacheAndSaveDB();
    }
    // The assertions return from this helper only; a calling test goes on after a failure here.
    static void makeDatabase(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        TMiniDB made;
        ASSERT_TRUE(made.openFile(path, "ClavoraLocksmith"));
        (void)made.newRecord(12);
        made.closeDB();
        ASSERT_TRUE(fs::exists(path));
    }
    // Reads through a second TMiniDB, so the answer comes from the saved file and not from what db
    // holds in memory.
    std::string settingOnDisk(const std::string& name)
    {
        TMiniDB other;
        EXPECT_TRUE(other.openFile(db.fileName(), "Clavora"));
        return other.getField(other.getSettingsRecord(false), name);
    }
    std::string data() const { return gPgmSet.dataPath; }

    InstallationScope installation;
};

TEST_F(LocksmithTest, NotOpenedUnlessInUseOrCreated)
{
    EXPECT_FALSE(OpenLocksmithDatabase(false));
    EXPECT_EQ(LocksmithDB, nullptr);
    // A refused opening must not leave a settings record behind; 0 means there is none.
    EXPECT_EQ(db.findSettingsRecord(), 0);

    gPgmSet.dataPath.clear(); // create is honoured only with a known data path
    EXPECT_FALSE(OpenLocksmithDatabase(true));
    EXPECT_EQ(db.findSettingsRecord(), 0);
}

TEST_F(LocksmithTest, CreateWritesTheSettingsAndMakesTheFile)
{
    ASSERT_TRUE(OpenLocksmithDatabase(true));
    ASSERT_NE(LocksmithDB, nullptr);
    EXPECT_TRUE(LocksmithDB->isOpen());
    EXPECT_EQ(settingOnDisk("LmDbUse"), "1");
    EXPECT_EQ(settingOnDisk("LmDbFn"), "Locksmith.cvd");
    EXPECT_TRUE(OpenLocksmithDatabase(false)); // open already
    EXPECT_TRUE(fs::exists(data() + "Locksmith.cvd"));
    EXPECT_EQ(LocksmithDB->getHeaderValue("AppName"), "ClavoraLocksmith");

    CloseLocksmithDatabase();
    EXPECT_EQ(LocksmithDB, nullptr);
    // Works without create this time, because the settings written by the first opening now say
    // that the file is in use.
    EXPECT_TRUE(OpenLocksmithDatabase(false));
}

TEST_F(LocksmithTest, FileStaysInsideTheDataFolderUnlessTheAdministratorAllowsOtherwise)
{
    testsupport::TempDir elsewhere;
    const std::string outside = elsewhere.file("Shared.cvd");
    makeDatabase(outside);
    makeDatabase(data() + "sub/L.cvd");
    // A database beside the data folder, in the temporary folder's parent: removed with its lock files at the end.
    const std::string besideName = "Beside-" + dir.path().filename().string() + ".cvd";
    // A destructor does the cleaning, so it also happens when an assertion leaves the test early.
    // Matching on the start of the name takes in the lock files, whose names extend that of the
    // database.
    struct RemoveBeside {
        fs::path folder;
        std::string name;
        ~RemoveBeside()
        {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(folder, ec))
                if (entry.path().filename().string().rfind(name, 0) == 0)
                    fs::remove(entry.path(), ec);
        }
    } removeBeside{dir.path().parent_path(), besideName};
    makeDatabase(dir.path().parent_path().string() + "/" + besideName);
    // The link's own path lies inside the data folder and only its target lies outside, so
    // comparing path texts would not be enough to refuse it.
    fs::create_symlink(outside, data() + "link.cvd");

    struct Case {
        std::string fileName;
        bool adminAllowsAbsolute;
        bool opens;
    };
    // The permission covers absolute paths only. "sub/../../Beside-…" goes into sub, back to the
    // data folder and then to its parent, so it is refused even with the permission, while the
    // same outside path is refused without it and opened with it.
    const Case cases[] = {
        {"sub/L.cvd", false, true},
        {"sub\\L.cvd", false, true}, // written on Windows
        {"missing.cvd", false, false},
        {"../Beside-" + dir.path().filename().string() + ".cvd", false, false},
        {"sub/../../Beside-" + dir.path().filename().string() + ".cvd", true, false},
        {"link.cvd", false, false},
        {outside, false, false},
        {outside, true, true},
        {"C:\\Keys\\Locksmith.cvd", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName + (c.adminAllowsAbsolute ? " (allowed)" : ""));
        // Set on each pass, with empty text where nothing is allowed, so that a permission does
        // not carry over from the case before.
        installation.programSettings(c.adminAllowsAbsolute ? "LmDbAbsolutePath=1\r\n" : "");
        useFile(c.fileName);
        EXPECT_EQ(OpenLocksmithDatabase(false), c.opens);
        EXPECT_EQ(LocksmithDB != nullptr && LocksmithDB->isOpen(), c.opens);
        // Without this the next case would find a database open already and never test its own
        // path.
        CloseLocksmithDatabase();
    }
    EXPECT_EQ(LocksmithFilePath("sub/L.cvd"), data() + "sub/L.cvd");
    // The refused case must not have created the file it was looking for.
    EXPECT_FALSE(fs::exists(data() + "missing.cvd"));
}

TEST_F(LocksmithTest, CounterpartValues)
{
    const std::int32_t key = named(4, "K 1");
    EXPECT_FALSE(SetLocksmithValue(key, "kc", "A7"));
    EXPECT_EQ(LocksmithValue(key, "kc"), "");
    ASSERT_TRUE(OpenLocksmithDatabase(true));

    // Clearing a value that was never stored succeeds but makes no counterpart: the key gets no
    // "lmi" and the locksmith file no record of class 16.
    EXPECT_TRUE(SetLocksmithValue(key, "kc", ""));
    EXPECT_EQ(db.getField(key, "lmi"), "");
    EXPECT_EQ(LocksmithDB->countActive(16), 0);

    EXPECT_TRUE(SetLocksmithValue(key, "kc", "A7"));
    // The link runs both ways: "lmi" on the key holds the counterpart's id, and "id1" on the
    // counterpart holds the key's id.
    const std::int32_t counterpart = std::stoi(db.getField(key, "lmi"));
    EXPECT_EQ(LocksmithDB->getClass(counterpart), 16);
    EXPECT_EQ(LocksmithDB->getField(counterpart, "n"), "K 1");
    EXPECT_EQ(LocksmithDB->getField(counterpart, "id1"), std::to_string(key));
    EXPECT_EQ(LocksmithValue(key, "kc"), "A7");

    EXPECT_TRUE(SetLocksmithValue(key, "kc", "B8"));
    // Emptying the value keeps the counterpart, so "cp" goes into the same record and the count
    // stays at 1.
    EXPECT_TRUE(SetLocksmithValue(key, "kc", ""));
    EXPECT_TRUE(SetLocksmithValue(key, "cp", "1-2-3"));
    EXPECT_EQ(LocksmithDB->countActive(16), 1);
    EXPECT_EQ(LocksmithValue(key, "kc"), "");
    EXPECT_EQ(LocksmithValue(key, "cp"), "1-2-3");

    // Both files carry the change for the other workstations.
    TMiniDB main;
    ASSERT_TRUE(main.openFile(db.fileName(), "Clavora"));
    EXPECT_EQ(main.getField(key, "lmi"), std::to_string(counterpart));
    TMiniDB locksmith;
    ASSERT_TRUE(locksmith.openFile(data() + "Locksmith.cvd", "ClavoraLocksmith"));
    EXPECT_EQ(locksmith.getField(counterpart, "cp"), "1-2-3");
}

TEST_F(LocksmithTest, UnusableCounterpartIdsAreNoCounterpart)
{
    const std::int32_t key = named(4, "K 2");
    ASSERT_TRUE(OpenLocksmithDatabase(true));
    // Text that is no number, zero and a negative number each read as no counterpart, giving an
    // empty value and no error.
    for (const char* lmi : {"x", "0", "-3"}) {
        db.setField(key, "lmi", lmi);
        EXPECT_EQ(LocksmithValue(key, "kc"), "") << lmi;
    }
    // An id the locksmith file does not hold gets a new counterpart instead of losing the value.
    db.setField(key, "lmi", "999");
    EXPECT_TRUE(SetLocksmithValue(key, "kc", "C9"));
    EXPECT_NE(db.getField(key, "lmi"), "999");
    EXPECT_EQ(LocksmithValue(key, "kc"), "C9");
}

} // namespace
