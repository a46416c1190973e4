// Two workstations on one data file, as two database objects under two identities: a holder list is changed only
// as it stands in the file, never from a copy read before the other workstation's change.
#include "CoreModelTestSupport.h"

#include "store/HolderLists.h"
#include "store/MiniDBGuards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class SharedHolderListTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        key = named(4, "Haupteingang");
        first = named(5, "Meier");
        second = named(5, "Schulz");
        third = named(5, "Wagner");
        db.flushCacheAndSaveDB();
        setWorkstationNames("bert", "pc2");
        InstallKindFormatters(other);
        ASSERT_TRUE(other.openDB(dir.path().string(), "Daten", "Clavora"));
        ASSERT_EQ(other.getName(third), "Wagner");
        setWorkstationNames("anna", "pc1");
    }
    void TearDown() override
    {
        other.closeDB();
        CoreModelTest::TearDown();
    }

    std::string issueAt(TMiniDB& workstation, std::int32_t holder)
    {
        MainDB = &workstation;
        std::string guid;
        EXPECT_TRUE(ChangeHolding(guid, key, false, {kHolderPerson, holder}, 1, 0, 0, "", "", "", "", "", 0, ""));
        return guid;
    }
    // The holders of the key as the file holds them now, seen from a third, freshly opened workstation.
    std::vector<std::int64_t> holdersInFile()
    {
        TMiniDB reader;
        EXPECT_TRUE(reader.openDB(dir.path().string(), "Daten", "Clavora"));
        MainDB = &reader;
        std::vector<std::int64_t> ids;
        auto list = LoadHoldersOf(key, 0, true);
        for (const auto& h : *list)
            ids.push_back(h->holderId);
        MainDB = &db;
        reader.closeDB();
        return ids;
    }

    TMiniDB other;
    std::int32_t key = 0, first = 0, second = 0, third = 0;
};

TEST_F(SharedHolderListTest, ChangeOnAnOutdatedWorkstationKeepsTheOthersHoldings)
{
    const std::string a = issueAt(db, first);
    const std::string b = issueAt(other, second); // other has not seen the first issue yet
    EXPECT_EQ(holdersInFile(), (std::vector<std::int64_t>{first, second}));

    // Ending a holding the outdated workstation has never seen works on the current list as well.
    const std::string c = issueAt(db, first);
    MainDB = &other;
    std::string out;
    ASSERT_TRUE(ChangeHolding(out, key, true, {kHolderPerson, first}, -1, 0, 0, "", "", "", "", "", 0, c));
    EXPECT_EQ(holdersInFile(), (std::vector<std::int64_t>{first, second}));
    (void)db.reloadDB();
    EXPECT_TRUE(db.isLinked(key, 5, first));
    EXPECT_TRUE(db.isLinked(key, 5, second));
    MainDB = &db;
    EXPECT_NE(LoadHoldersOf(key, 0, true)->findByGuid(a), nullptr);
    EXPECT_NE(LoadHoldersOf(key, 0, true)->findByGuid(b), nullptr);
}

TEST_F(SharedHolderListTest, ListReadBeforeAnotherChangeIsNotWritten)
{
    (void)issueAt(db, first);
    (void)other.reloadDB();
    MainDB = &other;
    TOwnersInfoList early;
    ASSERT_TRUE(early.loadOf(key));
    ASSERT_EQ(early.count(), 1);

    (void)issueAt(db, third); // meanwhile at the first workstation

    MainDB = &other;
    early.at(0)->remark = "geändert";
    {
        // The handover engine saves a list under its own access: the refusal waits until that is given back.
        TWriteAccess outer(other);
        ASSERT_TRUE(outer.held());
        EXPECT_FALSE(early.save());
        EXPECT_TRUE(ui.errorBoxes().empty());
    }
    EXPECT_EQ(ui.errorBoxes(), std::vector<std::string>{
                                   "Die Besitzerliste kann nicht gespeichert werden: Sie wurde inzwischen geändert."});
    EXPECT_EQ(holdersInFile(), (std::vector<std::int64_t>{first, third}));

    MainDB = &other;
    TOwnersInfoList current;
    ASSERT_TRUE(current.loadOf(key));
    current.at(0)->remark = "geändert";
    EXPECT_TRUE(current.save());
    EXPECT_EQ(holdersInFile(), (std::vector<std::int64_t>{first, third}));
    MainDB = &db;
    (void)db.reloadDB();
    EXPECT_EQ(LoadHoldersOf(key, first, true)->at(0)->remark, "geändert");
}

} // namespace
