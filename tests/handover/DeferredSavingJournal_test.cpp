// Callers that switch immediate saving off around a loop outside any bracket (the department rename, the purge of
// deleted records) save once at the end: their change-log lines wait for that save and its journal, so that no line
// reaches the change log before the data file holds its change. A save refused because another workstation holds
// the write access leaves no line behind for a change the file does not hold.
#include "HistoryJournalTestSupport.h"

#include "shell/DataFileActions.h"
#include "store/AccessProtectUnit.h"
#include "store/ItemKinds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

namespace
{

using namespace journaltest;

enum class Loop { DepartmentRename, Purge };

struct LoopCase {
    const char* name;
    Loop loop;
};

void PrintTo(const LoopCase& l, std::ostream* out)
{
    *out << l.name;
}

const LoopCase kLoops[] = {
    {"DepartmentRename", Loop::DepartmentRename},
    {"Purge", Loop::Purge},
};

class DeferredSavingTest : public HistoryJournalTest
{
protected:
    void SetUp() override
    {
        HistoryJournalTest::SetUp();
        setMainDatabase(&db);
    }
    void TearDown() override
    {
        setMainDatabase(nullptr);
        HistoryJournalTest::TearDown();
    }
    // Two persons of department "A" (the second deleted for the purge), saved and logged before the loop runs.
    void prepare(Loop loop)
    {
        db.setField(P, "Abt", "A");
        db.setField(P2, "Abt", "A");
        db.flushCacheAndSaveDB();
        if (loop == Loop::Purge) {
            ASSERT_TRUE(db.deleteRecordLocked(P2));
            db.flushCacheAndSaveDB();
        }
    }
    bool runLoop(Loop loop)
    {
        if (loop == Loop::DepartmentRename)
            return RenameDepartment("A", "B");
        return db.purgeDeleted(true) == 1;
    }
    bool changed(Loop loop)
    {
        if (loop == Loop::DepartmentRename)
            return db.getField(P, "Abt") == "B" && db.getField(P2, "Abt") == "B";
        return db.kindOfId(P2) == kKindPurged;
    }
};

const KillCase kSteps[] = {
    {"BeforeTheDataFile", TSaveStep::DataFileBefore, 1, false},
    {"AfterTheDataFile", TSaveStep::DataFileWritten, 1, true},
    {"AfterTheChangeLog", TSaveStep::ChangeLogWritten, 1, true},
    {"AfterTheJournal", TSaveStep::JournalRemoved, 1, true},
};

class DeferredSavingKillTest : public DeferredSavingTest,
                               public ::testing::WithParamInterface<std::tuple<LoopCase, KillCase>>
{
};

TEST_P(DeferredSavingKillTest, TheNextOpeningLeavesDataFileAndChangeLogAgreeing)
{
    const auto& [l, c] = GetParam();
    prepare(l.loop);
    killedAt(
        c, [] {}, [](TSaveStep) {}, [&] { return runLoop(l.loop); });

    reopenAsNextRun();
    EXPECT_EQ(changed(l.loop), c.saved);
    EXPECT_FALSE(fs::exists(journal()));
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Steps, DeferredSavingKillTest,
                         ::testing::Combine(::testing::ValuesIn(kLoops), ::testing::ValuesIn(kSteps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class DeferredSavingRefusedTest : public DeferredSavingTest, public ::testing::WithParamInterface<LoopCase>
{
};

// The journal cannot be written: the loop's change is refused whole, and none of its lines reaches the change log.
TEST_P(DeferredSavingRefusedTest, ARefusedSaveLogsNothingOfTheLoop)
{
    const LoopCase& l = GetParam();
    prepare(l.loop);
    fs::create_directory(journal());
    (void)runLoop(l.loop);
    EXPECT_FALSE(changed(l.loop)) << "memory holds the file as it is";

    fs::remove(journal());
    db.setField(K3, "total", "7");
    db.flushCacheAndSaveDB();
    reopenAsNextRun();
    EXPECT_FALSE(changed(l.loop));
    EXPECT_EQ(db.getField(K3, "total"), "7");
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Loops, DeferredSavingRefusedTest, ::testing::ValuesIn(kLoops),
                         [](const auto& info) { return std::string(info.param.name); });

// Another workstation holds the write access for as long as the save waits: the save is refused, and neither its
// change nor its change-log line follows once the access is free again (memory is read anew before the next change).
TEST_F(DeferredSavingTest, ASaveRefusedForTheWriteAccessLeavesNoLineOfItsChange)
{
    db.setField(K3, "total", "6");
    db.flushCacheAndSaveDB();
    {
        TAccessProtection other(dataFile() + ".wpf");
        std::int32_t otherTicket = 0;
        ASSERT_TRUE(other.Start(nullptr, otherTicket));
        db.setField(K2, "total", "2");
        db.flushCacheAndSaveDB();
        other.Finish(otherTicket);
    }
    EXPECT_EQ(db.failedSaves(), 1) << "refused once, told once";
    db.flushCacheAndSaveDB();
    EXPECT_EQ(reopened()->getField(K2, "total"), "1");

    db.setField(K3, "total", "7");
    db.flushCacheAndSaveDB();
    EXPECT_EQ(db.getField(K2, "total"), "1") << "the next change reads the file first";
    reopenAsNextRun();
    EXPECT_EQ(db.getField(K2, "total"), "1");
    EXPECT_EQ(db.getField(K3, "total"), "7");
    expectChangeLogAgrees();
}

} // namespace
