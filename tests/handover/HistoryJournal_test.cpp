// A handover's history and change-log lines survive a crash at any step of its save and a failed append: the next
// opening or handover of any workstation completes them, each once, so that the data file, the change log and the
// history agree.
#include "HistoryJournalTestSupport.h"

#include "support/FileSizeLimit.h"
#include "foundation/FileFaultText.h"
#include "store/SaveOutcome.h"
#include "support/LanguageTables.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace journaltest;

class HistoryJournalKillTest : public HistoryJournalTest, public ::testing::WithParamInterface<KillCase>
{
};

TEST_P(HistoryJournalKillTest, TheNextOpeningLeavesDataFileChangeLogAndHistoryAgreeing)
{
    const KillCase& c = GetParam();
    killedAt(
        c, [] {}, [](TSaveStep) {}, [this] { return issueToBoth(); });
    if (c.step != TSaveStep::JournalRemoved) {
        EXPECT_TRUE(fs::exists(journal())) << "written before the data file, removed last";
    }

    reopenAsNextRun();
    EXPECT_EQ(db.getField(K, "cnt"), c.saved ? "1" : "3");
    EXPECT_EQ(issueLines(), c.saved ? 2 : 0) << "each line once, and only for a saved handover";
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(errors().empty());
    expectChangeLogAgrees();

    // A later handover finds nothing left to settle and writes its own lines once.
    ASSERT_TRUE(issueOne());
    EXPECT_EQ(issueLines(), c.saved ? 3 : 1);
    EXPECT_FALSE(fs::exists(journal()));
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Steps, HistoryJournalKillTest,
                         ::testing::Values(KillCase{"BeforeTheDataFile", TSaveStep::DataFileBefore, 1, false},
                                           KillCase{"AfterTheDataFile", TSaveStep::DataFileWritten, 1, true},
                                           KillCase{"AfterTheChangeLog", TSaveStep::ChangeLogWritten, 1, true},
                                           KillCase{"AfterTheHistoryLines", TSaveStep::HistoryLineWritten, 1, true},
                                           KillCase{"AfterTheJournal", TSaveStep::JournalRemoved, 1, true}),
                         caseName);

// Lines whose append failed are carried into the next handover's journal: a kill at any step of that handover's
// save loses none of them, and the next opening writes each once, the next handover's own lines only when it was
// saved.
class HistoryJournalCarryTest : public HistoryJournalTest, public ::testing::WithParamInterface<KillCase>
{
};

TEST_P(HistoryJournalCarryTest, CarriedLinesSurviveAKillAtEveryStepOfTheNextSave)
{
    const KillCase& c = GetParam();
    killedAt(
        c,
        [this] {
            fs::remove(logFile(2025));
            fs::create_directory(logFile(2025)); // no file can be appended there
            if (!issueToBoth() || !fs::exists(journal()))
                ::_exit(1);
        },
        [this](TSaveStep step) {
            if (step == TSaveStep::DataFileBefore)
                fs::remove(logFile(2025)); // writable again, once the carried lines are in the new journal
        },
        [this] { return issueOne(); });

    if (fs::is_directory(logFile(2025)))
        fs::remove(logFile(2025));
    reopenAsNextRun();
    EXPECT_EQ(db.getField(K, "cnt"), c.saved ? "0" : "1");
    EXPECT_EQ(issueLines(), c.saved ? 3 : 2) << "the carried lines once, the new one only when saved";
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(errors().empty());
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Steps, HistoryJournalCarryTest,
                         ::testing::Values(KillCase{"BeforeTheDataFile", TSaveStep::DataFileBefore, 1, false},
                                           KillCase{"AfterTheDataFile", TSaveStep::DataFileWritten, 1, true},
                                           KillCase{"WhileSettlingBeforeTheSave", TSaveStep::ChangeLogWritten, 1,
                                                    false},
                                           KillCase{"AfterTheCarriedChangeLog", TSaveStep::ChangeLogWritten, 2, true},
                                           KillCase{"AfterTheChangeLog", TSaveStep::ChangeLogWritten, 3, true},
                                           KillCase{"AfterTheCarriedLines", TSaveStep::HistoryLineWritten, 1, true},
                                           KillCase{"AfterTheHistoryLines", TSaveStep::HistoryLineWritten, 2, true},
                                           KillCase{"AfterTheJournal", TSaveStep::JournalRemoved, 1, true}),
                         caseName);

// A journal that cannot be written refuses the handover before the data file is touched, with a message that says
// so: nothing would be left to add a line from that the log then refused.
TEST_F(HistoryJournalTest, AJournalThatCannotBeWrittenRefusesTheHandover)
{
    TLngEnvironment language;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(language));
    TLngEnvironment* const savedLanguage = std::exchange(gLngEnv, &language);
    const TLngId savedUserLanguage = std::exchange(gUserLangId, lngEnglish);
    const auto before = recordsIn(dataFile());
    fs::create_directory(journal()); // no journal can be put there
    EXPECT_FALSE(issueToBoth());
    gLngEnv = savedLanguage;
    gUserLangId = savedUserLanguage;
    EXPECT_EQ(recordsIn(dataFile()), before);
    EXPECT_EQ(db.getField(K, "cnt"), "3");
    EXPECT_EQ(issueLines(), 0);
    EXPECT_EQ(errors(), std::vector<std::string>{"The handover was not saved: the file that keeps its history and "
                                                 "change-log lines until they are written cannot be written:\r" +
                                                 journal()});
    expectChangeLogAgrees();

    fs::remove(journal());
    ASSERT_TRUE(issueToBoth());
    EXPECT_EQ(issueLines(), 2);
    expectChangeLogAgrees();
}

// A second name made for the data file while it is open: every handover is refused (never taken for saved) with no
// line of it in the history or the change log, the first as the second; once the other name is gone, it is saved.
TEST_F(HistoryJournalTest, AHandoverWhileTheFileHasASecondNameIsRefusedEveryTime)
{
    const auto before = recordsIn(dataFile());
    const std::string second = folder() + "Zweit.cvd";
    fs::create_hard_link(dataFile(), second);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(issueToBoth());
        EXPECT_EQ(recordsIn(dataFile()), before);
        EXPECT_EQ(db.getField(K, "cnt"), "3");
        EXPECT_EQ(issueLines(), 0);
        EXPECT_EQ(errors().size(), static_cast<std::size_t>(attempt)) << "told each time";
        EXPECT_FALSE(fs::exists(journal()));
    }
    expectChangeLogAgrees();

    fs::remove(second);
    ASSERT_TRUE(issueToBoth());
    EXPECT_EQ(issueLines(), 2);
    expectChangeLogAgrees();
}

// Station A's append fails; the journal alone holds the lines, so nothing of them is pending work of A's run. Station
// B's next handover completes them; A's later handover and the end of its run (which writes whatever the history
// log still holds) write none of them again.
TEST_F(HistoryJournalTest, ALineFailedAtOneStationIsWrittenOnceByWhicheverSettlesFirst)
{
    db.setField(K, "cnt", "5");
    db.flushCacheAndSaveDB();
    fs::remove(logFile(2025));
    fs::create_directory(logFile(2025));
    ASSERT_TRUE(issueToBoth());
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 1u);
    EXPECT_TRUE(fs::exists(journal()));
    EXPECT_FALSE(HistoryLinesBuffered()) << "the journal is the one copy of the due lines";
    fs::remove(logFile(2025));

    handovertest::Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    EXPECT_EQ(bert.send("issue " + std::to_string(K) + " " + std::to_string(P2)), "issue 1");
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_EQ(issueLines(), 3);

    ASSERT_TRUE(issueOne());
    EXPECT_FALSE(HistoryLinesBuffered());
    FlushHistoryLogs();
    EXPECT_EQ(bert.send("quit"), "bye");
    EXPECT_EQ(issueLines(), 4);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "1");
}

// A year log that takes no line: the handover is saved, the user is told, and the next opening adds the lines once.
TEST_F(HistoryJournalTest, AFailedAppendIsReportedAndCompletedByTheNextOpening)
{
    fs::remove(logFile(2025));
    fs::create_directory(logFile(2025)); // no file can be appended there
    ASSERT_TRUE(issueToBoth());
    EXPECT_EQ(reopened()->getField(K, "cnt"), "1");
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 1u);
    EXPECT_TRUE(fs::exists(journal()));

    fs::remove(logFile(2025));
    reopenAsNextRun();
    EXPECT_EQ(issueLines(), 2);
    EXPECT_FALSE(fs::exists(journal()));
    reopenAsNextRun();
    EXPECT_EQ(issueLines(), 2);
}

// An opening of a later run that still finds the year log closed keeps the lines and tells the user, with the write
// access it settles under given back: the box held every other workstation out until it was answered.
TEST_F(HistoryJournalTest, AnOpeningThatStillCannotAddTheLinesTellsWithTheAccessGivenBack)
{
    fs::remove(logFile(2025));
    fs::create_directory(logFile(2025));
    ASSERT_TRUE(issueToBoth());
    const std::size_t warned = ui.boxes(TMsgDlgType::Warning).size();

    forgetToldHistoryGroupsForTesting();
    reopenClient();
    EXPECT_FALSE(completeHistoryJournal(db));
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), warned + 1);
    EXPECT_TRUE(fs::exists(journal()));

    fs::remove(logFile(2025));
    reopenAsNextRun();
    EXPECT_EQ(issueLines(), 2);
    EXPECT_FALSE(fs::exists(journal()));
}

// While the year log takes no line, a later handover's change-log lines are written at once: the change log never
// waits for the history lines carried before them, at a handover nor at an opening.
TEST_F(HistoryJournalTest, TheChangeLogDoesNotWaitForTheHistory)
{
    fs::remove(logFile(2025));
    fs::create_directory(logFile(2025));
    ASSERT_TRUE(issueToBoth());
    ASSERT_TRUE(issueOne());
    expectChangeLogAgrees();

    // Killed after the next data file: the opening, the year log still closed, writes that handover's change lines.
    killedAt(
        KillCase{"AfterTheDataFile", TSaveStep::DataFileWritten, 1, true}, [] {}, [](TSaveStep) {},
        [this] {
            auto one = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P2});
            return ExecuteTransferOrder(one.get());
        });
    reopenClient();
    EXPECT_FALSE(completeHistoryJournal(db));
    expectChangeLogAgrees();

    fs::remove(logFile(2025));
    reopenAsNextRun();
    EXPECT_EQ(issueLines(), 4);
    EXPECT_FALSE(fs::exists(journal()));
    expectChangeLogAgrees();
}

// A change-log line an earlier save could not write is taken into the next handover's journal; that handover's
// failed save keeps it due, and the next opening writes it.
TEST_F(HistoryJournalTest, AFailedHandoverKeepsTheChangeLogLinesOfAnEarlierSave)
{
    db.setField(K3, "r", std::string(20000, 'x')); // a data file larger than the journal
    db.releaseCurrent();
    std::string monthLog;
    m_changeLog->buildFileName(monthLog, timebackMonthKey(nowUtc()));
    fs::rename(monthLog, monthLog + ".keep");
    fs::create_directory(monthLog);
    db.setField(K2, "r", "earlier");
    db.releaseCurrent(); // saved, its change-log line left in the buffer
    fs::remove(monthLog);
    fs::rename(monthLog + ".keep", monthLog);

    {
        const testsupport::FileSizeLimit limit(static_cast<rlim_t>(fs::file_size(dataFile()) + 16));
        EXPECT_FALSE(issueOne()) << "the data file cannot grow";
    }
    EXPECT_EQ(reopened()->getField(K2, "r"), "earlier");
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3");
    reopenAsNextRun();
    EXPECT_EQ(issueLines(), 0);
    EXPECT_FALSE(fs::exists(journal()));
    expectChangeLogAgrees();
}

// The shipped language file in English while the messages are made; end() puts the test's language back.
class TEnglishMessages
{
public:
    TEnglishMessages()
    {
        loaded = testsupport::loadShippedLanguageFile(m_language);
        m_savedLanguage = std::exchange(gLngEnv, &m_language);
        m_savedUserLanguage = std::exchange(gUserLangId, lngEnglish);
    }
    ~TEnglishMessages() { end(); }
    TEnglishMessages(const TEnglishMessages&) = delete;
    TEnglishMessages& operator=(const TEnglishMessages&) = delete;
    void end()
    {
        if (gLngEnv != &m_language)
            return;
        gLngEnv = m_savedLanguage;
        gUserLangId = m_savedUserLanguage;
    }
    bool loaded = false;

private:
    TLngEnvironment m_language;
    TLngEnvironment* m_savedLanguage = nullptr;
    TLngId m_savedUserLanguage = lngGerman;
};

// Whatever the history log or the change log does, the messages name what is due: the handover's own lines at the
// handover (their count when there are several), the lines an earlier change left at the opening of a later run. An
// opening of the same run tells nothing it told already.
struct TDueWarningCase {
    const char* name;
    bool twoLines;
    bool changeLog;            // the change log takes no line, else the year log
    const char* atTheHandover; // the file's name follows
};

class HistoryJournalWarningTest : public HistoryJournalTest, public ::testing::WithParamInterface<TDueWarningCase>
{
};

TEST_P(HistoryJournalWarningTest, TheWarningNamesTheLinesStillDue)
{
    const TDueWarningCase& c = GetParam();
    std::string failing = logFile(2025);
    if (c.changeLog)
        m_changeLog->buildFileName(failing, timebackMonthKey(nowUtc()));
    const bool several = c.twoLines || c.changeLog;
    TEnglishMessages english;
    ASSERT_TRUE(english.loaded);
    // The log is named with why its lines could not be written: a folder stands at its name.
    const std::string named = failing + " (" + FileFaultText(EISDIR) + ")";
    const std::string atTheHandover =
        c.atTheHandover + named + "\r" +
        (several ? "The handover is saved; the lines are added when the client is opened next or at the next "
                   "change."
                 : "The handover is saved; the line is added when the client is opened next or at the next "
                   "change.");
    const std::string atTheOpening =
        std::string(c.changeLog ? "Change-log" : "History") +
        " lines still due from an earlier change could not be written:\r" + named +
        "\rThey stay kept and are added when the client is opened next or at the next change.";
    fs::remove(failing);
    fs::create_directories(failing);
    ASSERT_TRUE(c.twoLines ? issueToBoth() : issueOne());
    reopenClient();
    EXPECT_FALSE(completeHistoryJournal(db));
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning), std::vector<std::string>{atTheHandover}) << "the same run";
    forgetToldHistoryGroupsForTesting();
    reopenClient();
    EXPECT_FALSE(completeHistoryJournal(db));
    english.end();
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning), (std::vector<std::string>{atTheHandover, atTheOpening}));

    // As the boxes say, the next change adds them, whatever it is: here a record edited on its page.
    fs::remove(failing);
    db.setField(K3, "r", "edited");
    db.releaseCurrent();
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_EQ(issueLines(), c.twoLines ? 2 : 1);
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HistoryJournalWarningTest,
    ::testing::Values(
        TDueWarningCase{"One", false, false, "The history line of this handover could not be written:\r"},
        TDueWarningCase{"Two", true, false, "The 2 history lines of this handover could not be written:\r"},
        // One issue writes back two records.
        TDueWarningCase{"ChangeLog", false, true, "The 2 change-log lines of this handover could not be written:\r"}),
    [](const ::testing::TestParamInfo<TDueWarningCase>& info) { return info.param.name; });

// A save that is no handover (a record edited on its page) tells of its kept lines as a change: the box named a
// handover nobody made.
TEST_F(HistoryJournalTest, TheWarningOfAPlainSaveNamesTheChange)
{
    std::string monthLog;
    m_changeLog->buildFileName(monthLog, timebackMonthKey(nowUtc()));
    TEnglishMessages english;
    ASSERT_TRUE(english.loaded);
    fs::remove(monthLog);
    fs::create_directories(monthLog);
    db.setField(K3, "r", "edited");
    db.releaseCurrent();
    // The log is named with why its line could not be written: a folder stands at its name.
    const std::string cause = " (" + FileFaultText(EISDIR) + ")";
    english.end();
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning),
              std::vector<std::string>{"The change-log line of this change could not be written:\r" + monthLog + cause +
                                       "\rThe change is saved; the line is added when the client is opened next or "
                                       "at the next change."});
    EXPECT_EQ(reopened()->getField(K3, "r"), "edited");
}

// A line of no change (a login's) that its year log refuses inside a user action is told with the action's own kept
// lines of that log, from the one place that tells them: one box, where there were two.
TEST_F(HistoryJournalTest, ALineOfNoChangeRefusedInsideAnActionIsToldOnceWithItsKeptLines)
{
    fs::remove(logFile(2025));
    fs::create_directory(logFile(2025));
    {
        const TActionSaves action(db, TSaveAction::Change, false);
        EXPECT_FALSE(AddHistoryLineOfNoChange("2025", "a=Login", true));
        EXPECT_TRUE(issueOne());
        EXPECT_TRUE(ui.boxes(TMsgDlgType::Warning).empty()) << "told at the action's end";
    }
    const std::vector<std::string> told = ui.boxes(TMsgDlgType::Warning);
    ASSERT_EQ(told.size(), 1u) << told.front();
    EXPECT_NE(told[0].find(logFile(2025)), std::string::npos) << told[0];
    EXPECT_TRUE(errors().empty());

    // Outside an action it is told at once, as before.
    EXPECT_FALSE(AddHistoryLineOfNoChange("2025", "a=Login", true));
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 2u);
}

} // namespace
