// Handovers inside a bracket around them (the table import pass, the special delete's returns) keep their lines in the
// journal from before that bracket's save until they are appended after the data file and the change log: a kill at
// any save step, a year log that takes no line and a journal left by an earlier handover leave the data file, the
// change log and the history agreeing, as for a handover of its own.
#include "handover/HistoryJournalTestSupport.h"

#include "admin/SpecialDeleteUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "handover/BulkToolSupport.h"
#include "handover/ImportTransferExecution.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "shell/BulkToolServices.h"
#include "shell/Services.h"
#include "store/HistoryBracket.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "tables/FieldCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace
{

using namespace journaltest;

// How the handovers run inside a bracket around them.
enum class Way { PassBrackets, TableImport, SpecialDelete };

struct WayCase {
    const char* name;
    Way way;
    const char* action;     // the history action of the bracket's handovers
    const char* savedCount; // K's count once the bracket is saved, and before
    const char* unsavedCount;
    int linesAfterAnEarlierFailure; // handover lines in the end when a failed handover came first
};

void PrintTo(const WayCase& w, std::ostream* out)
{
    *out << w.name;
}

const WayCase kWays[] = {
    // The import pass's brackets around the fixture's two-piece issue.
    {"PassBrackets", Way::PassBrackets, "Trans2", "1", "3", 3},
    // A table of two issue rows, imported unattended.
    {"TableImport", Way::TableImport, "Trans2", "1", "3", 3},
    // P and P2 hold one piece each (and P a third one after the earlier failure); deleting every person returns them.
    {"SpecialDelete", Way::SpecialDelete, "Trans3", "3", "1", 6},
};

class NestedJournalTest : public HistoryJournalTest
{
protected:
    void TearDown() override
    {
        m_model.reset();
        setImportRowKindStep(kKindHandover, {});
        HistoryJournalTest::TearDown();
    }

    // What the way needs before its bracket runs; the special delete's holdings are saved handovers of their own.
    void prepare(Way way)
    {
        if (way == Way::TableImport)
            loadTable();
        if (way == Way::SpecialDelete) {
            ASSERT_TRUE(issueToBoth());
        }
    }
    bool runNested(Way way)
    {
        switch (way) {
        case Way::PassBrackets: {
            TUpdateBracket update(db);
            THistoryBracket history;
            return issueToBoth();
        }
        case Way::TableImport:
            return RunImportPass(*m_model, false, true);
        case Way::SpecialDelete:
            m_dialogs.answer(mrYes); // its question
            return DeleteAllOfKind("Personen", kKindPerson, 0, 0, "", "", 0) >= 0;
        }
        return false;
    }
    // The year log with its lines set aside and a folder in its place: no line can be appended there.
    void closeYearLog()
    {
        if (fs::exists(logFile(2025)))
            fs::rename(logFile(2025), logFile(2025) + ".aside");
        fs::create_directory(logFile(2025));
    }
    void openYearLog()
    {
        fs::remove(logFile(2025));
        if (fs::exists(logFile(2025) + ".aside"))
            fs::rename(logFile(2025) + ".aside", logFile(2025));
    }
    std::vector<std::string> warnings() const
    {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : m_dialogs.requests())
            if (r.kind == TMsgDlgType::Warning)
                texts.push_back(r.text);
        return texts;
    }

    // A handover table issuing a piece of K to P and one to P2, read by a profile as the import window reads it.
    void loadTable()
    {
        const std::string catalogueFile = folder() + "Fields.csv";
        std::ofstream(catalogueFile, std::ios::binary)
            << "\xEF\xBB\xBF"
               "Class\tClassName\tRefClass\tField\tDB Field\tCheck\tDocVar\tStatus\tID\t\r\n"
               "4\tKey\t0\tBezeichnung\tn\t\t\t\t147\r\n"
               "5\tPerson\t0\tName\tn\t\t\t\t166\r\n"
               "15\tHandover\t4\tSchlüssel\t(LonelyRef)\tname:n\t\t\t191\r\n"
               "15\tHandover\t5\tPerson\t(LonelyRef)\tname:n\t\t\t195\r\n"
               "15\tHandover\t0\tAusgabe\ttransdate\t\t\tvirtual\t181\r\n"
               "15\tHandover\t0\tRückgabe\tbackdate\t\t\tvirtual\t182\r\n"
               "15\tHandover\t0\tArt\ttranstype\t\t\tvirtual\t184\r\n"
               "15\tHandover\t0\tAnzahl\ttranscnt\t\t\tvirtual\t188\r\n";
        ASSERT_TRUE(LoadFieldCatalogueFile(m_catalogue, catalogueFile, true));
        m_model = std::make_unique<TImportModel>(m_catalogue);
        m_model->prepare();
        InstallHandoverRows();
        std::ofstream(folder() + "handovers.csv", std::ios::binary)
            << "Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
               "K;P;20.02.2025;;Ausgabe;1\r\n"
               "K;P2;20.02.2025;;Ausgabe;1\r\n";
        const std::string profile = folder() + "handovers.ipo";
        std::ofstream(profile, std::ios::binary)
            << "DataFileName=handovers.csv\r\nContainsColumnHeader=1\r\nDateFormat=DD.MM.YYYY\r\n"
               "PrimaryContentClass=15\r\nKeySystemID=0\r\nBuildingID=0\r\nFields=191;195;181;182;184;188;\r\n";
        ASSERT_TRUE(m_model->loadProfile(profile, true, true));
    }

    TScriptedDialogHost m_dialogs;
    TScopedDialogHost m_host{&m_dialogs};
    TScopedService<IImportTransfers> m_imports{&importTransfersService()};
    TScopedService<IBulkToolServices> m_returns{&bulkToolServices()};
    TFields m_catalogue;
    std::unique_ptr<TImportModel> m_model;
};

const KillCase kSteps[] = {
    {"BeforeTheDataFile", TSaveStep::DataFileBefore, 1, false},
    {"AfterTheDataFile", TSaveStep::DataFileWritten, 1, true},
    {"AfterTheChangeLog", TSaveStep::ChangeLogWritten, 1, true},
    {"AfterTheHistoryLines", TSaveStep::HistoryLineWritten, 1, true},
    {"AfterTheJournal", TSaveStep::JournalRemoved, 1, true},
};

class NestedJournalKillTest : public NestedJournalTest,
                              public ::testing::WithParamInterface<std::tuple<WayCase, KillCase>>
{
};

TEST_P(NestedJournalKillTest, TheNextOpeningLeavesDataFileChangeLogAndHistoryAgreeing)
{
    const auto& [w, c] = GetParam();
    prepare(w.way);
    killedAt(
        c, [] {}, [](TSaveStep) {}, [&] { return runNested(w.way); });
    if (c.step != TSaveStep::JournalRemoved) {
        EXPECT_TRUE(fs::exists(journal())) << "written before the data file, removed last";
    }

    reopenAsNextRun();
    EXPECT_EQ(db.getField(K, "cnt"), c.saved ? w.savedCount : w.unsavedCount);
    EXPECT_EQ(transferLines(w.action), c.saved ? 2 : 0) << "each line once, and only for a saved change";
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(errors().empty());
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Steps, NestedJournalKillTest,
                         ::testing::Combine(::testing::ValuesIn(kWays), ::testing::ValuesIn(kSteps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class NestedJournalAppendTest : public NestedJournalTest, public ::testing::WithParamInterface<WayCase>
{
};

// A year log that takes no line: the bracket's change is saved, the user is told once, and the next opening adds the
// lines once.
TEST_P(NestedJournalAppendTest, AFailedAppendIsReportedAndCompletedByTheNextOpening)
{
    const WayCase& w = GetParam();
    prepare(w.way);
    closeYearLog();
    EXPECT_TRUE(runNested(w.way));
    EXPECT_EQ(reopened()->getField(K, "cnt"), w.savedCount);
    EXPECT_EQ(warnings().size(), 1u);
    EXPECT_TRUE(fs::exists(journal()));
    expectChangeLogAgrees();

    openYearLog();
    reopenAsNextRun();
    EXPECT_EQ(transferLines(w.action), 2);
    EXPECT_FALSE(fs::exists(journal()));
    reopenAsNextRun();
    EXPECT_EQ(transferLines(w.action), 2);
    expectChangeLogAgrees();
}

// A journal an earlier handover left (its line failed) is carried through the bracket's save: none of its lines is
// dropped, and the next opening writes them all once.
TEST_P(NestedJournalAppendTest, AJournalLeftByAnEarlierHandoverIsKept)
{
    const WayCase& w = GetParam();
    prepare(w.way);
    closeYearLog();
    ASSERT_TRUE(issueOne());
    EXPECT_TRUE(runNested(w.way));
    EXPECT_TRUE(fs::exists(journal()));

    openYearLog();
    reopenAsNextRun();
    EXPECT_EQ(transferLines("Trans2") + transferLines("Trans3"), w.linesAfterAnEarlierFailure);
    EXPECT_FALSE(fs::exists(journal()));
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Ways, NestedJournalAppendTest, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
