// Handovers inside a bracket around them (the table import pass, the special delete's returns) keep their lines in the
// journal from before that bracket's save until they are appended after the data file and the change log: a kill at
// any save step, a year log that takes no line and a journal left by an earlier handover leave the data file, the
// change log and the history agreeing, as for a handover of its own. So does every other save that carries lines (a
// record's New and Delete, the bulk deletes, a field changed outside any bracket, a receipt, the inventory, the KWD
// and XML imports) and a login line kept beside the data file, and a bracket whose save is refused leaves nothing of
// itself in memory for a later save to write, nor says that it was done.
#include "handover/HistoryJournalTestSupport.h"

#include "handover/KeysPageTestSupport.h"

#include "admin/DemoRecords.h"
#include "admin/InventoryTakingUnit.h"
#include "admin/SpecialDeleteUnit.h"
#include "handover/InventoryCount.h"
#include "foundation/GuidText.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LogLineCodec.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "handover/BulkToolSupport.h"
#include "handover/DoneTransferOrders.h"
#include "handover/ImportTransferExecution.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportKwd2015Unit.h"
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "import/ImportXmlUnit.h"
#include "shell/BulkToolServices.h"
#include "shell/DoneTransfers.h"
#include "shell/Services.h"
#include "store/HistoryBracket.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/MiniDBGuards.h"
#include "support/TestSupport.h"
#include "tables/ExcelUnit.h"
#include "tables/FieldCatalogue.h"
#include "tables/TableUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include <unistd.h>

namespace
{

using namespace journaltest;

// How the handovers run inside a bracket around them.
enum class Way { PassBrackets, TableImport, TableImportWindow, SpecialDelete };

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
    // The same table imported in the window, which tells the user itself.
    {"TableImportWindow", Way::TableImportWindow, "Trans2", "1", "3", 3},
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
        if (way == Way::TableImport || way == Way::TableImportWindow)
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
            {
                THistoryBracket history;
                if (!issueToBoth())
                    return false;
            }
            return update.end().saved();
        }
        case Way::TableImport:
            return RunImportPass(*m_model, false, true);
        case Way::TableImportWindow:
            return RunImportPass(*m_model, false, false);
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
    std::vector<std::string> boxes(TMsgDlgType kind) const
    {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : m_dialogs.requests())
            if (r.kind == kind)
                texts.push_back(r.text);
        return texts;
    }
    std::vector<std::string> warnings() const { return boxes(TMsgDlgType::Warning); }
    std::vector<std::string> errorBoxes() const { return boxes(TMsgDlgType::Error); }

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

// A bracket whose save is refused (the journal cannot be written): memory goes back to the file, the user is told
// once, and the next handover saves only itself, with its line.
TEST_P(NestedJournalAppendTest, ARefusedSaveLeavesNothingForTheNextSave)
{
    const WayCase& w = GetParam();
    prepare(w.way);
    const int issuesBefore = transferLines("Trans2");
    fs::create_directory(journal());
    EXPECT_FALSE(runNested(w.way));
    EXPECT_EQ(db.getField(K, "cnt"), w.unsavedCount) << "memory holds the file as it is";
    EXPECT_EQ(reopened()->getField(K, "cnt"), w.unsavedCount);
    if (w.way == Way::TableImport) {
        EXPECT_EQ(m_model->passFailures.size(), 1u) << "the unattended import says it was not saved";
    } else {
        EXPECT_EQ(errorBoxes().size(), 1u);
    }

    fs::remove(journal());
    ASSERT_TRUE(issueOne());
    reopenAsNextRun();
    EXPECT_EQ(db.getField(K, "cnt"), std::to_string(std::stoi(w.unsavedCount) - 1));
    EXPECT_EQ(transferLines("Trans2"), issuesBefore + 1);
    expectChangeLogAgrees();
}

// ---- every save that carries lines ----

// Saves outside a handover, or tools around handovers, as their callers run them.
enum class Save {
    RecordNew,
    RecordDelete,
    FieldOutsideABracket,
    PersonsWithoutKeys,
    PersonsWithKeys,
    AllHandovers,
    Receipt,
    Inventory,
    KeyInventory,
    KwdImport,
    XmlImport,
    Login,
    // A handover of each kind, as the handover page commits it.
    Order,
    Issue,
    Return,
    Damage,
    Loss,
    Find,
    DamageRevoked,
    // The keys page renaming a key and changing its total in one save: a "Ren" and a "Total" line.
    KeyRenameAndTotal,
    // The same with a cylinder linked that another station holds locked: the save stops at the link, the station
    // gives the lock back, and the clerk saves again.
    KeyRenameAtALockedLink,
    // The demo records generator making three persons: a "New" line each, the change log written at its end.
    DemoRecords
};

const std::string kReceiptPdf = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

struct SaveCase {
    const char* name;
    Save save;
};

void PrintTo(const SaveCase& s, std::ostream* out)
{
    *out << s.name;
}

const SaveCase kSaves[] = {
    {"RecordNew", Save::RecordNew},
    {"RecordDelete", Save::RecordDelete},
    {"FieldOutsideABracket", Save::FieldOutsideABracket},
    {"PersonsWithoutKeys", Save::PersonsWithoutKeys},
    {"PersonsWithKeys", Save::PersonsWithKeys},
    {"AllHandovers", Save::AllHandovers},
    // A filed receipt: its "Pdf" line and the receipt written into the holding.
    {"Receipt", Save::Receipt},
    // K2 counted at 4 (stock 0): its stock and quantity, and an "Inv" line.
    {"Inventory", Save::Inventory},
    // The same count typed into the key's inventory window.
    {"KeyInventory", Save::KeyInventory},
    // The fixtures' locking plans: records and links, change-log lines only.
    {"KwdImport", Save::KwdImport},
    {"XmlImport", Save::XmlImport},
    // A line of no change: it reaches the journal only when its log fails.
    {"Login", Save::Login},
    {"Order", Save::Order},
    {"Issue", Save::Issue},
    {"Return", Save::Return},
    {"Damage", Save::Damage},
    {"Loss", Save::Loss},
    {"Find", Save::Find},
    {"DamageRevoked", Save::DamageRevoked},
    {"KeyRenameAndTotal", Save::KeyRenameAndTotal},
    {"KeyRenameAtALockedLink", Save::KeyRenameAtALockedLink},
    {"DemoRecords", Save::DemoRecords},
};

// The handover kind of a handover case; 0 for the other saves.
std::int32_t kindOf(Save save)
{
    switch (save) {
    case Save::Order:
        return tmOrder;
    case Save::Issue:
        return tmIssue;
    case Save::Return:
        return tmReturn;
    case Save::Damage:
        return tmDamaged;
    case Save::Loss:
        return tmLost;
    case Save::Find:
        return tmFound;
    case Save::DamageRevoked:
        return tmNotDamaged;
    default:
        return 0;
    }
}

class SaveJournalTest : public NestedJournalTest
{
protected:
    void prepareSave(Save save)
    {
        m_newId = db.lastId() + 1;
        if (save == Save::PersonsWithKeys || save == Save::AllHandovers) {
            ASSERT_TRUE(issueToBoth());
        }
        if (save == Save::Receipt) {
            auto one = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
            ASSERT_TRUE(ExecuteTransferOrder(one.get()));
            ASSERT_NE(AddFromOrder(m_done, *one), nullptr);
        }
        if (save == Save::Inventory) {
            TTable sheet;
            sheet.GetRow(0)->SetCellText(0, "Schließanlage");
            TTableRow* row = sheet.GetRow(1);
            row->SetCellText(1, "K2");
            row->SetCellText(3, "4");
            const std::string file = folder() + "count.csv";
            ASSERT_TRUE(ExportTableToSpreadsheet(&sheet, 0, 0, file, kSheetFormatCsv));
            inventoryDialogs().openSheet = [file](const std::string&) { return file; };
        }
        if (save == Save::KwdImport || save == Save::XmlImport) {
            // The import journal's folder lies in the test's folder.
            gBaseDataFolder = folder();
            LoadKeySystemNames();
        }
        if (save == Save::XmlImport) {
            (void)named(kKindBuilding, "Haus A"); // the plan's building
            db.flushCacheAndSaveDB();
        }
        if (const std::int32_t kind = kindOf(save)) {
            // The holding the handover ends, made by handovers saved before.
            if (kind == tmReturn || kind == tmLost || kind == tmFound) {
                auto issue = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
                ASSERT_TRUE(ExecuteTransferOrder(issue.get()));
                m_ended = issue->NewHoldingGuid;
            }
            if (kind == tmFound) {
                auto loss = ending(tmLost, K, m_ended, {kEndpointPerson, P}, {kEndpointLost, P});
                ASSERT_TRUE(ExecuteTransferOrder(loss.get()));
                m_ended = loss->NewHoldingGuid;
            }
            if (kind == tmNotDamaged) {
                auto damage = order(tmDamaged, K, {kEndpointStock, C}, {kEndpointRetired, 0});
                ASSERT_TRUE(ExecuteTransferOrder(damage.get()));
                m_ended = damage->NewHoldingGuid;
            }
            m_keyBefore = keyState();
        }
        if (save == Save::KeyRenameAndTotal || save == Save::KeyRenameAtALockedLink)
            m_keysPage = std::make_unique<TKeysPage>();
        if (save == Save::KeyRenameAtALockedLink) {
            const std::int32_t system = named(7, "Alpha");
            db.setField(system, "ks", "1");
            m_cylinder = named(kKindCylinder, "Zyl 1");
            db.setField(m_cylinder, "ks", "1");
            db.rebuildListTexts();
            db.flushCacheAndSaveDB();
            m_otherStation = std::make_unique<Station>(dataFile(), "bert", "pc2");
            ASSERT_EQ(m_otherStation->send("open"), "open 1");
            ASSERT_EQ(m_otherStation->send("lock " + std::to_string(m_cylinder)), "lock 1");
        }
        m_linesBefore.clear();
        for (const char* action :
             {"New", "Ren", "Total", "Trans1", "Trans2", "Trans3", "Trans4", "Trans5", "Trans6", "Trans7"})
            m_linesBefore[action] = transferLines(action);
    }
    // K's holdings and stock as the file holds them.
    std::string keyState()
    {
        return db.getField(K, "own") + "|" + db.getField(K, "cnt") + "/" + db.getField(K, "total");
    }
    // The handover of the case, filled as the handover page fills it.
    std::unique_ptr<TTransferOrder> handoverOf(std::int32_t kind)
    {
        switch (kind) {
        case tmOrder:
            return order(tmOrder, K, {kEndpointSupplier, 0}, {kEndpointStock, C}, 4);
        case tmIssue:
            return order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P});
        case tmReturn:
            return ending(tmReturn, K, m_ended, {kEndpointPerson, P}, {kEndpointStock, C});
        case tmDamaged:
            return order(tmDamaged, K, {kEndpointStock, C}, {kEndpointRetired, 0});
        case tmLost:
            return ending(tmLost, K, m_ended, {kEndpointPerson, P}, {kEndpointLost, P});
        case tmFound:
            return ending(tmFound, K, m_ended, {kEndpointLost, P}, {kEndpointStock, C});
        default:
            return ending(tmNotDamaged, K, m_ended, {kEndpointRetired, 0}, {kEndpointStock, C});
        }
    }
    int linesAdded(const std::string& action) { return transferLines(action) - m_linesBefore[action]; }
    void TearDown() override
    {
        m_keysPage.reset();
        if (m_otherStation)
            (void)m_otherStation->send("quit");
        m_otherStation.reset();
        inventoryDialogs() = {};
        gBaseDataFolder = m_baseDataFolder;
        NestedJournalTest::TearDown();
    }
    // As a record page saves: the record and its line inside one bracket.
    bool runSave(Save save)
    {
        switch (save) {
        case Save::RecordNew: {
            TWriteAccess access(db);
            TUpdateBracket update(db);
            const std::int32_t id = db.newRecord(kKindPerson);
            db.setField(id, "n", "N1");
            (void)HistoryLogNew(update, kKindPerson, id, "N1", "");
            return update.end().saved();
        }
        case Save::RecordDelete: {
            TWriteAccess access(db);
            TUpdateBracket update(db);
            const bool deleted = db.deleteRecord(P2);
            (void)HistoryLogDelete(update, kKindPerson, P2, "P2");
            return update.end().saved() && deleted;
        }
        case Save::FieldOutsideABracket:
            db.setField(K2, "total", "2");
            db.flushCacheAndSaveDB();
            return true;
        case Save::PersonsWithoutKeys:
            m_dialogs.answer(mrYes);
            return DeletePersonsWithoutKeys() >= 0;
        case Save::PersonsWithKeys:
            m_dialogs.answer(mrYes);
            return DeleteAllOfKind("Personen", kKindPerson, 0, 0, "", "", 0) >= 0;
        case Save::AllHandovers:
            m_dialogs.answer(mrYes);
            return DeleteAllHandovers(0, "") >= 0;
        case Save::Receipt:
            m_done.RecordReceipt("0042", packDate(2025, 2, 10), strToGuid(kReceiptPdf), tmIssue);
            return true;
        case Save::Inventory:
            m_dialogs.answer(mrYes); // its question
            ImportInventorySheet();
            return true;
        case Save::KeyInventory:
            return SaveInventoryCount(K2, "4", "gezählt") == TInventoryResult::Saved;
        case Save::KwdImport:
            return ImportKwdPlanFile(testsupport::copyFixture("import/plan.kwd", dir));
        case Save::XmlImport:
            return ImportXmlPlanFile(testsupport::copyFixture("import/plan.xml", dir));
        case Save::Login:
            HistoryLogLogin(kKindUser, U, "U");
            return true;
        case Save::Order:
        case Save::Issue:
        case Save::Return:
        case Save::Damage:
        case Save::Loss:
        case Save::Find:
        case Save::DamageRevoked: {
            auto handover = handoverOf(kindOf(save));
            return ExecuteTransferOrder(handover.get());
        }
        case Save::KeyRenameAndTotal:
            return m_keysPage->renameAndCount(K2, "K2 neu", "3") == TSaveResult::Saved;
        case Save::KeyRenameAtALockedLink: {
            const TSaveResult stopped = m_keysPage->renameCountAndLink(K2, "K2 neu", "3", "1", m_cylinder);
            (void)m_otherStation->send("unlock " + std::to_string(m_cylinder));
            return stopped == TSaveResult::LinksRefused && m_keysPage->page.SaveBtnClick() == TSaveResult::Saved;
        }
        case Save::DemoRecords: {
            TDemoRequest request;
            request.kind = kKindPerson;
            request.prefix = "Demo ";
            request.count = 3;
            return GenerateDemoRecords(request) == 3;
        }
        }
        return false;
    }
    // What a kill stops: the save. A login line reaches the journal only when its log takes no line: the kill then
    // stops the next opening that settles it.
    bool runKilled(Save save)
    {
        if (save != Save::Login)
            return runSave(save);
        closeYearLog();
        (void)runSave(save);
        openYearLog();
        reopenClient();
        return completeHistoryJournal(db);
    }
    // Every change is saved once (the plan imports' check passes keep nothing).
    static int saveOfTheChange(Save) { return 1; }
    static bool reaches(Save save, TSaveStep step)
    {
        if (save == Save::Login)
            return step == TSaveStep::HistoryLineWritten || step == TSaveStep::JournalRemoved;
        return step != TSaveStep::HistoryLineWritten || writesHistory(save);
    }
    bool holdsActive(std::uint8_t kind, const std::string& name)
    {
        TItemList ids;
        (void)db.listIdsOfClass(kind, ids);
        for (const TItemValue id : ids)
            if (db.isActive(static_cast<std::int32_t>(id)) && db.getField(static_cast<std::int32_t>(id), "n") == name)
                return true;
        return false;
    }
    int deletedPersons() { return int(!db.isActive(P)) + int(!db.isActive(P2)); }
    // Whether the data file holds the save's change, and the lines it must then have left.
    bool changed(Save save)
    {
        switch (save) {
        case Save::RecordNew:
            return db.lastId() >= m_newId && db.isActive(m_newId);
        case Save::RecordDelete:
        case Save::PersonsWithoutKeys:
        case Save::PersonsWithKeys:
            return deletedPersons() > 0;
        case Save::FieldOutsideABracket:
            return db.getField(K2, "total") == "2";
        case Save::AllHandovers:
            return db.getField(K, "cnt") != "1";
        case Save::Receipt: {
            const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(K, P, true);
            for (const auto& holding : *holdings)
                if (holding->receiptGuid == kReceiptPdf)
                    return true;
            return false;
        }
        case Save::Inventory:
        case Save::KeyInventory:
            return db.getField(K2, "cnt") == "4";
        case Save::KwdImport:
            return holdsActive(kKindCylinder, "Z1");
        case Save::XmlImport:
            return holdsActive(kKindCylinder, "Z10");
        case Save::Login:
            return true; // no change of the data file
        case Save::Order:
        case Save::Issue:
        case Save::Return:
        case Save::Damage:
        case Save::Loss:
        case Save::Find:
        case Save::DamageRevoked:
            return keyState() != m_keyBefore;
        case Save::KeyRenameAndTotal:
        case Save::KeyRenameAtALockedLink:
            return db.getField(K2, "n") == "K2 neu" && db.getField(K2, "total") == "3";
        case Save::DemoRecords:
            return holdsActive(kKindPerson, "Demo 1");
        }
        return false;
    }
    void expectLinesAgree(Save save)
    {
        const int returns = std::stoi(db.getField(K, "cnt")) - 1;
        switch (save) {
        case Save::RecordNew:
            EXPECT_EQ(transferLines("New"), changed(save) ? 1 : 0);
            break;
        case Save::RecordDelete:
        case Save::PersonsWithoutKeys:
            EXPECT_EQ(transferLines("Del"), deletedPersons());
            break;
        case Save::PersonsWithKeys:
            EXPECT_EQ(transferLines("Del"), deletedPersons());
            EXPECT_EQ(transferLines("Trans3"), returns);
            break;
        case Save::AllHandovers:
            EXPECT_EQ(transferLines("Trans3"), returns);
            break;
        case Save::Receipt:
            EXPECT_EQ(transferLines("Pdf"), changed(save) ? 1 : 0);
            break;
        case Save::Inventory:
        case Save::KeyInventory:
            EXPECT_EQ(transferLines("Inv"), changed(save) ? 1 : 0);
            break;
        case Save::Login:
            EXPECT_EQ(transferLines("Login"), 1);
            break;
        case Save::Order:
        case Save::Issue:
        case Save::Return:
        case Save::Damage:
        case Save::Loss:
        case Save::Find:
        case Save::DamageRevoked:
            EXPECT_EQ(linesAdded("Trans" + std::to_string(kindOf(save))), changed(save) ? 1 : 0);
            break;
        case Save::KeyRenameAndTotal:
        case Save::KeyRenameAtALockedLink:
            EXPECT_EQ(linesAdded("Ren"), changed(save) ? 1 : 0);
            EXPECT_EQ(linesAdded("Total"), changed(save) ? 1 : 0);
            break;
        case Save::DemoRecords:
            EXPECT_EQ(linesAdded("New"), changed(save) ? 3 : 0);
            break;
        case Save::FieldOutsideABracket:
        case Save::KwdImport:
        case Save::XmlImport:
            break;
        }
    }
    // The log a save's lines fail at: the year log, or the month's change log for a save that writes no history.
    std::string monthLog() const
    {
        std::string path;
        m_changeLog->buildFileName(path, timebackMonthKey(nowUtc()));
        return path;
    }
    void closeLogOf(Save save)
    {
        if (writesHistory(save)) {
            closeYearLog();
            return;
        }
        if (fs::exists(monthLog()))
            fs::rename(monthLog(), monthLog() + ".aside");
        fs::create_directories(monthLog());
    }
    void openLogOf(Save save)
    {
        if (writesHistory(save)) {
            openYearLog();
            return;
        }
        fs::remove(monthLog());
        if (fs::exists(monthLog() + ".aside"))
            fs::rename(monthLog() + ".aside", monthLog());
    }
    static bool writesHistory(Save save)
    {
        return save != Save::FieldOutsideABracket && save != Save::KwdImport && save != Save::XmlImport;
    }

    std::int32_t m_newId = 0;
    std::string m_ended;     // the holding a handover ends
    std::string m_keyBefore; // K as the file held it before the handover
    std::map<std::string, int> m_linesBefore;
    std::unique_ptr<TKeysPage> m_keysPage;
    std::int32_t m_cylinder = 0;
    std::unique_ptr<Station> m_otherStation; // holds the cylinder's lock at the first save
    TDoneTransfersList m_done;
    const std::string m_baseDataFolder = gBaseDataFolder;
};

const KillCase kSaveSteps[] = {
    {"BeforeTheDataFile", TSaveStep::DataFileBefore, 1, false},
    {"AfterTheDataFile", TSaveStep::DataFileWritten, 1, true},
    {"AfterTheChangeLog", TSaveStep::ChangeLogWritten, 1, true},
    {"AfterAHistoryLine", TSaveStep::HistoryLineWritten, 1, true},
    {"AfterTheJournal", TSaveStep::JournalRemoved, 1, true},
};

class SaveJournalKillTest : public SaveJournalTest, public ::testing::WithParamInterface<std::tuple<SaveCase, KillCase>>
{
};

TEST_P(SaveJournalKillTest, TheNextOpeningLeavesDataFileChangeLogAndHistoryAgreeing)
{
    const auto& [s, c] = GetParam();
    if (!reaches(s.save, c.step))
        GTEST_SKIP() << "the save has no such step";
    prepareSave(s.save);
    killedAt(
        c, [] {}, [](TSaveStep) {}, [&] { return runKilled(s.save); }, saveOfTheChange(s.save));

    reopenAsNextRun();
    EXPECT_EQ(changed(s.save), c.saved);
    expectLinesAgree(s.save);
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_TRUE(errorBoxes().empty());
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveJournalKillTest,
                         ::testing::Combine(::testing::ValuesIn(kSaves), ::testing::ValuesIn(kSaveSteps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class SaveJournalAppendTest : public SaveJournalTest, public ::testing::WithParamInterface<SaveCase>
{
};

// A log that takes no line (the year log, or the change log of a save without history): the change is saved, its
// lines are kept beside the data file (the user told once), and the next opening adds them once.
TEST_P(SaveJournalAppendTest, AFailedAppendIsKeptAndCompletedByTheNextOpening)
{
    const SaveCase& s = GetParam();
    prepareSave(s.save);
    closeLogOf(s.save);
    EXPECT_TRUE(runSave(s.save));
    EXPECT_TRUE(changed(s.save));
    // Told once for the user's action, also by the imports, whose check pass saves too.
    EXPECT_EQ(warnings().size(), 1u) << "told once";
    EXPECT_TRUE(fs::exists(journal()));
    if (writesHistory(s.save)) {
        expectChangeLogAgrees();
    }

    openLogOf(s.save);
    reopenAsNextRun();
    EXPECT_TRUE(changed(s.save));
    expectLinesAgree(s.save);
    EXPECT_FALSE(fs::exists(journal()));
    expectChangeLogAgrees();
}

// The journal cannot be written: nothing of the save reaches the file or stays in memory, and the next save writes
// only its own change.
TEST_P(SaveJournalAppendTest, ARefusedSaveLeavesNothingForTheNextSave)
{
    const SaveCase& s = GetParam();
    if (s.save == Save::Login)
        GTEST_SKIP() << "a line of no change needs no journal while its log takes it";
    prepareSave(s.save);
    // Unwritable from the save of the change on.
    int saved = 0;
    const auto block = [&] {
        if (saved++ == saveOfTheChange(s.save) - 1)
            fs::create_directory(journal());
    };
    block();
    setSaveStepHook([&](TSaveStep step) {
        if (step == TSaveStep::JournalRemoved)
            block();
    });
    const bool reported = runSave(s.save);
    setSaveStepHook(nullptr);
    if (s.save == Save::RecordNew || s.save == Save::RecordDelete || s.save == Save::KeyInventory ||
        kindOf(s.save) != 0 || s.save == Save::KeyRenameAndTotal || s.save == Save::KeyRenameAtALockedLink ||
        s.save == Save::DemoRecords) {
        EXPECT_FALSE(reported) << "the caller learns from the save that it was refused";
    }
    EXPECT_FALSE(changed(s.save)) << "memory holds the file as it is";
    // Told once, after the cylinder's lock held elsewhere where the save met it.
    EXPECT_EQ(errorBoxes().size(), s.save == Save::KeyRenameAtALockedLink ? 2u : 1u) << "told once";
    EXPECT_TRUE(boxes(TMsgDlgType::Information).empty()) << "nothing is said to be done";
    EXPECT_FALSE(fs::exists(folder() + "ImportJournal")) << "no import journal lists what the file does not hold";

    fs::remove(journal());
    db.setField(K3, "total", "7");
    db.flushCacheAndSaveDB();
    reopenAsNextRun();
    EXPECT_FALSE(changed(s.save));
    EXPECT_EQ(db.getField(K3, "total"), "7");
    expectLinesAgree(s.save);
    expectChangeLogAgrees();
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveJournalAppendTest, ::testing::ValuesIn(kSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a kill inside a log append ----

// The two logs a save's lines go to.
enum class Log { Year, Change };

struct TornCase {
    const char* name;
    Log log;
    TSaveStep before;   // the save stopped before this log's lines: at the step that comes before them
    std::size_t stopAt; // an append to it stopped after so many bytes: inside a record of the group's second line
};

void PrintTo(const TornCase& c, std::ostream* out)
{
    *out << c.name;
}

const TornCase kTorn[] = {
    {"YearLog", Log::Year, TSaveStep::ChangeLogWritten, 300},
    {"ChangeLog", Log::Change, TSaveStep::DataFileWritten, 100},
};

class TornLogTest : public SaveJournalTest, public ::testing::WithParamInterface<TornCase>
{
protected:
    std::string logOf(Log log) const { return log == Log::Year ? logFile(2025) : monthLog(); }
    // The first line the journal holds for the log, as the log stores it.
    std::string firstJournalLine(Log log) const
    {
        std::ifstream in(journal(), std::ios::binary);
        for (std::string text; std::getline(in, text);) {
            const std::size_t tab = text.find('\t');
            if (tab == std::string::npos || text.front() == '@' || (text.front() == '=') != (log == Log::Change))
                continue;
            std::string line;
            for (std::size_t i = tab + 1; i + 1 < text.size(); i += 2)
                line += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
            std::string stored;
            encodeLogLine(stored, line, log == Log::Year);
            return stored;
        }
        return {};
    }
    static bool endsInLineEnd(const std::string& path) { return testsupport::readFileBytes(path).ends_with("\r\n"); }
    // The special delete of both holders: every deletion and every return has its line, and the month replays to the
    // data file.
    void expectEveryLineOnce()
    {
        EXPECT_TRUE(changed(Save::PersonsWithKeys));
        EXPECT_EQ(transferLines("Trans3"), 2);
        EXPECT_EQ(transferLines("Del"), 2);
        EXPECT_FALSE(fs::exists(journal()));
        expectChangeLogAgrees();
    }
};

// The save stopped before the log's lines, and the log made to end in the first 60 bytes of the first of them: the
// next opening appends them all after the lines before the piece, none glued to it.
TEST_P(TornLogTest, ALogEndingInAPieceOfALineLosesNoLineAtTheNextOpening)
{
    const TornCase& c = GetParam();
    prepareSave(Save::PersonsWithKeys);
    killedAt(
        {c.name, c.before, 1, true}, [] {}, [](TSaveStep) {}, [&] { return runSave(Save::PersonsWithKeys); });
    const std::string line = firstJournalLine(c.log);
    ASSERT_GT(line.size(), 60u);
    std::ofstream(logOf(c.log), std::ios::binary | std::ios::app) << line.substr(0, 60);

    reopenAsNextRun();
    EXPECT_TRUE(endsInLineEnd(logOf(c.log)));
    expectEveryLineOnce();
}

// A kill inside the append of the group's lines to the log: the same, and the log no longer ends in the piece.
TEST_P(TornLogTest, AnAppendStoppedHalfwayLosesNoLineAtTheNextOpening)
{
    const TornCase& c = GetParam();
    prepareSave(Save::PersonsWithKeys);
    const std::string log = logOf(c.log);
    const std::size_t stopAt = c.stopAt;
    killedAt(
        {c.name, TSaveStep::JournalRemoved, 1000, true},
        [log, stopAt] {
            setLogAppendStopForTesting(
                [log, stopAt](const std::string& file) { return file == log ? stopAt : SIZE_MAX; },
                [] { ::_exit(kKilledExit); });
        },
        [](TSaveStep) {}, [&] { return runSave(Save::PersonsWithKeys); });
    EXPECT_FALSE(endsInLineEnd(log)) << "stopped inside a line";

    reopenAsNextRun();
    EXPECT_TRUE(endsInLineEnd(log));
    expectEveryLineOnce();
}

// A kill inside the append past its first line, and the first settle's append of the lines still missing fails
// before a byte lands (the disk full): the line the kill's append left whole is still known to stand in the log, and
// the settle after it does not write it again.
TEST_P(TornLogTest, ASettleThatWritesNothingAfterAStoppedAppendWritesNoLineTwiceLater)
{
    const TornCase& c = GetParam();
    prepareSave(Save::PersonsWithKeys);
    const std::string log = logOf(c.log);
    killedAt(
        {c.name, TSaveStep::JournalRemoved, 1000, true},
        [this, log, &c] {
            // The journal is written before the appends: the stop falls 20 bytes into the group's second line.
            setLogAppendStopForTesting(
                [this, log, &c](const std::string& file) {
                    return file == log ? firstJournalLine(c.log).size() + 2 + 20 : SIZE_MAX;
                },
                [] { ::_exit(kKilledExit); });
        },
        [](TSaveStep) {}, [&] { return runSave(Save::PersonsWithKeys); });
    setLogAppendFaultForTesting([log](const std::string& file, std::size_t& room) {
        room = 0;
        return file == log ? TLogAppendFault::DiskFull : TLogAppendFault::None;
    });
    reopenClient();
    EXPECT_FALSE(completeHistoryJournal(db));
    setLogAppendFaultForTesting({});
    ASSERT_TRUE(fs::exists(journal()));

    reopenAsNextRun();
    EXPECT_TRUE(endsInLineEnd(log));
    expectEveryLineOnce();
}

INSTANTIATE_TEST_SUITE_P(Logs, TornLogTest, ::testing::ValuesIn(kTorn),
                         [](const auto& info) { return std::string(info.param.name); });

// An import whose save is refused says so once: its check pass keeps nothing, and the import pass's save is the one
// refused.
TEST_F(SaveJournalTest, AnImportRefusedAtItsCheckPassIsToldOnce)
{
    for (const Save save : {Save::KwdImport, Save::XmlImport}) {
        SCOPED_TRACE(save == Save::KwdImport ? "KWD" : "XML");
        const std::size_t before = errorBoxes().size();
        prepareSave(save);
        fs::create_directory(journal());
        EXPECT_FALSE(runSave(save));
        fs::remove(journal());
        EXPECT_EQ(errorBoxes().size(), before + 1);
        EXPECT_FALSE(changed(save));
    }
    EXPECT_TRUE(boxes(TMsgDlgType::Information).empty());
    reopenAsNextRun();
    expectChangeLogAgrees();
}

// What the user is told names what the user did, once: the lines a bulk delete or an import could not write are the
// deletion's or the import's, and a refused save says in one sentence that the deletion or the import was not saved.
struct MessageCase {
    const char* name;
    Save save;
    bool refused; // the journal cannot be written; else the log of the save's lines takes none
    TLngId language;
    const char* says;
    const char* neverSays;
};

void PrintTo(const MessageCase& m, std::ostream* out)
{
    *out << m.name;
}

const MessageCase kMessages[] = {
    {"DeletionKeptEnglish", Save::PersonsWithKeys, false, lngEnglish, "history lines of this deletion", "handover"},
    {"DeletionKeptGerman", Save::PersonsWithKeys, false, lngGerman, "zu dieser Löschung", "Übergabe"},
    {"DeletionRefusedEnglish", Save::PersonsWithKeys, true, lngEnglish, "The deletion was not saved", "handover"},
    {"DeletionRefusedGerman", Save::PersonsWithKeys, true, lngGerman, "Die Löschung wurde nicht gespeichert",
     "Übergabe"},
    {"ReturnsRefusedGerman", Save::AllHandovers, true, lngGerman, "Die Löschung wurde nicht gespeichert",
     "Die Übergabe wurde nicht gespeichert"},
    {"ImportKeptEnglish", Save::KwdImport, false, lngEnglish, "change-log lines of this import", "this change"},
    {"ImportRefusedEnglish", Save::KwdImport, true, lngEnglish, "The import was not saved: the file that keeps",
     "The change was not saved"},
    {"ImportRefusedGerman", Save::XmlImport, true, lngGerman, "Der Import wurde nicht gespeichert: die Datei",
     "Die Änderung wurde nicht gespeichert"},
};

class SaveMessageTest : public SaveJournalTest, public ::testing::WithParamInterface<MessageCase>
{
};

TEST_P(SaveMessageTest, NamesTheUsersActionOnce)
{
    const MessageCase& m = GetParam();
    const LanguageScope texts(m.language, true);
    prepareSave(m.save);
    if (m.refused)
        fs::create_directory(journal());
    else
        closeLogOf(m.save);
    (void)runSave(m.save);
    std::vector<std::string> told = m.refused ? errorBoxes() : warnings();
    ASSERT_EQ(told.size(), 1u);
    // The box names the file by its path, whose folders may hold any word.
    const std::string temporary = dir.path().string();
    for (auto at = told.front().find(temporary); at != std::string::npos; at = told.front().find(temporary))
        told.front().replace(at, temporary.size(), "<folder>");
    EXPECT_NE(told.front().find(m.says), std::string::npos) << told.front();
    EXPECT_EQ(told.front().find(m.neverSays), std::string::npos) << told.front();
    const std::string notSaved = m.language == lngGerman ? "nicht gespeichert" : "not saved";
    const std::size_t first = told.front().find(notSaved);
    EXPECT_EQ(told.front().find(notSaved, first == std::string::npos ? 0 : first + 1), std::string::npos)
        << "one sentence: " << told.front();
    if (m.refused)
        fs::remove(journal());
    else
        openLogOf(m.save);
}

INSTANTIATE_TEST_SUITE_P(Messages, SaveMessageTest, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
