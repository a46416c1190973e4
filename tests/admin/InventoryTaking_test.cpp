// Inventory taking: the sheet written for counting, the checks of the sheet read back (each refusal names its row
// and writes nothing), and the counts applied with their history lines under the whole-database lock.
#include "AdminFixture.h"

#include "admin/InventoryTakingUnit.h"
#include "foundation/DateUnit.h"
#include "foundation/FileNames.h"
#include "foundation/LngUnit.h"
#include "shell/DesktopServices.h"
#include "tables/FileRefusals.h"
#include "tables/ExcelUnit.h"
#include "shell/KeySystemList.h"
#include "tables/TableUnit.h"
#include "store/CoreWords.h"
#include "store/KeySystems.h"

#include <filesystem>
#include <initializer_list>

namespace
{

using namespace admintest;

// Four keys cover the cases: K has stock 5 and quantity 8, L has stock but no quantity, Free has
// neither a key system nor a stock, and Gone is deleted.
class InventoryTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        // Systems 1 and 2 get their names here. They are saved before they are loaded, because the
        // load would otherwise bring back names without them.
        CoreWords[kKeySystemWordBase + 1] = "Haupt";
        CoreWords[kKeySystemWordBase + 2] = "Neben";
        ASSERT_TRUE(SaveKeySystemNames());
        LoadKeySystemNames();
        (void)BuildKeySystemLists();
        K = inSystem(4, "K1", 1);
        db.setField(K, "cnt", "5");
        db.setField(K, "total", "8");
        L = inSystem(4, "L", 1);
        db.setField(L, "cnt", "5");
        Free = named(4, "Ohne");
        Gone = inSystem(4, "Weg", 2);
        ASSERT_TRUE(db.deleteRecord(Gone));
        // Flushed so that tests comparing the file's bytes start from a file that already holds
        // these keys.
        db.flushCacheAndSaveDB();
        // These two outlive a test. They are reset here and in TearDown, so that a callback
        // holding references to one test's local variables can't be called in the next.
        inventoryDialogs() = {};
        LastInventorySheet().clear();
    }
    void TearDown() override
    {
        inventoryDialogs() = {};
        LastInventorySheet().clear();
        AdminFixture::TearDown();
    }

    // A table as read from a sheet: the heading and the rows given (columns A to D).
    static std::unique_ptr<TTable> sheet(std::initializer_list<std::initializer_list<const char*>> rows)
    {
        auto table = std::make_unique<TTable>();
        table->GetRow(0)->SetCellText(0, "Schließanlage");
        for (const auto& cells : rows) {
            // Asking for the row at count() appends one. An empty list still makes a row, so the
            // numbering keeps its gaps: table row 1 is sheet row 2, below the heading.
            TTableRow* row = table->GetRow(table->count());
            int col = 0;
            for (const char* cell : cells)
                row->SetCellText(col++, cell);
        }
        return table;
    }
    // Writes the rows as a sheet file and imports it, answering the question with Yes.
    void importRows(std::initializer_list<std::initializer_list<const char*>> rows, const std::string& name = "c.xlsx")
    {
        const std::string file = folder() + name;
        // The extension picks the format, so "c.csv" takes the CSV path. A failed ASSERT leaves
        // only this helper; the calling test goes on.
        ASSERT_TRUE(ExportTableToSpreadsheet(sheet(rows).get(), 0, 0, file, FormatByExtension(file)));
        inventoryDialogs().openSheet = [file](const std::string&) { return file; };
        // Set before the import, because the question comes up and is answered inside
        // ImportInventorySheet.
        dialogs.answer(mrYes);
        ImportInventorySheet();
    }
    // Compares the whole data file, so a write to some other record would show as well.
    std::string fileBytes() const { return testsupport::readFileBytes(dataFile()); }

    std::int32_t K = 0, L = 0, Free = 0, Gone = 0;
};

TEST_F(InventoryTest, TheSheetListsEveryActiveKeyWithSystemNameAndStoredStock)
{
    const std::unique_ptr<TTable> table = BuildInventoryTable();
    // The heading and three keys; the deleted key "Weg" gets no row.
    ASSERT_EQ(table->count(), 4);
    EXPECT_EQ(table->row(0)->GetCellText(0), CoreText(1));
    EXPECT_EQ(table->row(0)->GetCellText(1), "Schlüssel");
    EXPECT_NE(table->row(0)->GetCellText(2).find(gPackedDateToText(todayPacked())), std::string::npos);
    EXPECT_FALSE(table->row(0)->GetCellText(3).empty());
    // A key without a stored stock shows an empty cell, not 0.
    const std::vector<std::vector<std::string>> expected = {
        {"Haupt", "K1", "5"}, {"Haupt", "L", "5"}, {"", "Ohne", ""}};
    for (int r = 1; r < table->count(); ++r) {
        EXPECT_EQ(table->row(r)->count(), 3) << "no cell D";
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(table->row(r)->GetCellText(c), expected[r - 1][c]) << r << "/" << c;
    }
}

TEST_F(InventoryTest, TheProposedFileNameHoldsNoPathSeparatorWhateverTheDateFormat)
{
    const std::string saved = localeShortDateFormat();
    setLocaleShortDateFormat("MM/dd/yyyy");
    const std::string name = InventorySheetFileName();
    // Put back before the checks, so that a failure can't leave the changed date format to later
    // tests.
    setLocaleShortDateFormat(saved);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    // rfind with position 0 tests only the start of the name.
    EXPECT_EQ(name.rfind("Schlüssel-Inventur ", 0), 0u) << name;
    EXPECT_NE(name.find("2025"), std::string::npos) << name;
    EXPECT_EQ(name.substr(name.size() - 5), ".xlsx");
}

// The file name and the sheet's heading name the day in one form, whatever the system's short date form is.
TEST_F(InventoryTest, TheFileNameAndTheHeadingNameTheDayAlike)
{
    const std::string saved = localeShortDateFormat();
    // The odd format applies only while the name is built. The expected day is formed after the
    // old format is back, so the two agree only if the name doesn't depend on that setting.
    setLocaleShortDateFormat("yy-M-d");
    const std::string name = InventorySheetFileName();
    setLocaleShortDateFormat(saved);
    std::string day;
    textToFileName(day, gPackedDateToText(todayPacked()), 0);
    EXPECT_EQ(name, "Schlüssel-Inventur " + day + ".xlsx");
    EXPECT_NE(BuildInventoryTable()->row(0)->GetCellText(2).find(gPackedDateToText(todayPacked())), std::string::npos);
}

TEST_F(InventoryTest, ExportWritesTheSheetRemembersItAndOpensIt)
{
    std::string proposed;
    const std::string file = folder() + "inv.xlsx";
    inventoryDialogs().saveSheet = [&](const std::string& p) {
        proposed = p;
        return file;
    };
    std::vector<std::string> opened;
    const TDesktopServices saved = desktopServices();
    desktopServices().openAddress = [&](const std::string& f) {
        opened.push_back(f);
        return true;
    };
    const bool written = ExportInventorySheet();
    // Restored before the ASSERT, which would leave the test at once and keep a callback that
    // refers to the local list.
    desktopServices() = saved;
    ASSERT_TRUE(written);
    EXPECT_EQ(proposed, InventorySheetFileName());
    EXPECT_EQ(LastInventorySheet(), file);
    EXPECT_EQ(opened, std::vector<std::string>{file});
    EXPECT_EQ(boxes(TMsgDlgType::Information),
              std::vector<std::string>{"Die Inventur-Vorlage wurde gespeichert:\r" + file})
        << "the user is told where the sheet is";
    TReadExcel reader;
    ASSERT_TRUE(reader.OpenFile(file));
    // The reader takes the column first and then the row, both from 0: (1, 1) is cell B2 with the
    // name and (2, 1) is C2 with the stock.
    EXPECT_EQ(reader.cellText(1, 1), "K1");
    EXPECT_EQ(reader.cellText(2, 1), "5");
}

TEST_F(InventoryTest, CancelledSaveWritesNothing)
{
    // An empty file name stands for a cancelled dialog.
    inventoryDialogs().saveSheet = [](const std::string&) { return std::string(); };
    EXPECT_FALSE(ExportInventorySheet());
    EXPECT_TRUE(LastInventorySheet().empty());
}

struct RowErrorCase {
    const char* name;
    // An initializer_list only refers to its elements, so copying a case doesn't copy the rows.
    // They live as long as kRowErrors, which is why the cases stand at namespace scope.
    std::initializer_list<std::initializer_list<const char*>> rows;
    // The row as the user counts it in the sheet: the heading is 1, the first key row 2.
    int row;
    int text;
    const char* value; // the "%1" of the detail
};

class InventoryRowErrorTest : public InventoryTest, public ::testing::WithParamInterface<RowErrorCase>
{
};

TEST_P(InventoryRowErrorTest, TheFirstBadRowIsNamedAndNothingIsRead)
{
    const RowErrorCase& c = GetParam();
    TInvLinesList lines;
    // Calls the reader directly, without a file or a question, so the single error box comes from
    // the check of the rows.
    EXPECT_FALSE(lines.ReadTable(sheet(c.rows).get()));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors().back(),
              lngNumberedText1(256, std::to_string(c.row)) + ".\r" + lngNumberedTextRec1(c.text, c.value).Text);
}

// A count has to be plain digits without sign, point, exponent or leading zero. In CountWithoutKey
// the empty row 3 still counts, so the bad row is 4, and the detail repeats that number. A key
// that exists in another system is refused like an unknown one, and the detail names the key, not
// the system.
const RowErrorCase kRowErrors[] = {
    {"LeadingZero", {{"Haupt", "K1", "", "007"}}, 2, 257, "007"},
    {"Plus", {{"Haupt", "K1", "", "+5"}}, 2, 257, "+5"},
    {"Decimal", {{"Haupt", "K1", "", "5.0"}}, 2, 257, "5.0"},
    {"Negative", {{"Haupt", "K1", "", "-1"}}, 2, 257, "-1"},
    {"Exponent", {{"Haupt", "K1", "", "1e3"}}, 2, 257, "1e3"},
    {"CountWithoutKey", {{"Haupt", "K1", "", "1"}, {}, {"Haupt", "", "", "2"}}, 4, 228, "4"},
    {"UnknownSystem", {{"Dritte", "K1", "", "1"}}, 2, 258, "Dritte"},
    {"KeyInAnotherSystem", {{"Neben", "K1", "", "1"}}, 2, 263, "K1"},
    {"SystemLessKeyNeedsEmptyA", {{"Haupt", "Ohne", "", "1"}}, 2, 263, "Ohne"},
    {"DeletedKey", {{"Neben", "Weg", "", "1"}}, 2, 263, "Weg"},
};
// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, InventoryRowErrorTest, ::testing::ValuesIn(kRowErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InventoryTest, RowsAreCountedTrimmedAndMatchedByNormalisedName)
{
    TInvLinesList lines;
    // Four rows below the heading: K1 counted as 0, one empty, L without a count, and "ohne"
    // counted as 3. The 99 in column C differs from K1's stock of 5 and is still accepted.
    ASSERT_TRUE(lines.ReadTable(
        sheet({{" haupt ", " k1 ", "99", " 0 "}, {}, {"Haupt", "L", "5", ""}, {"", "ohne", "", "3\r\n"}}).get()));
    EXPECT_EQ(lines.LineCount, 2);
    EXPECT_EQ(lines.EmptyRows, 1);
    EXPECT_EQ(lines.UncountedRows, 1);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.line(0)->KeyId, K);
    EXPECT_EQ(lines.line(0)->KeySystem, 1);
    // A typed 0 is a count; only an empty cell D leaves a row uncounted.
    EXPECT_EQ(lines.line(0)->Count, 0);
    EXPECT_EQ(lines.line(0)->Row, 2);
    EXPECT_EQ(lines.line(1)->KeyId, Free);
    // Lines keep their sheet row, so the empty row 3 and the uncounted row 4 leave a gap between 2
    // and 5.
    EXPECT_EQ(lines.line(1)->Row, 5);
    EXPECT_TRUE(errors().empty());
}

TEST_F(InventoryTest, HeadingOnlyOrNoCountedRowIsNothingToApply)
{
    for (const auto& rows : {std::initializer_list<std::initializer_list<const char*>>{},
                             std::initializer_list<std::initializer_list<const char*>>{{"Haupt", "K1", "5", ""}}}) {
        TInvLinesList lines;
        EXPECT_FALSE(lines.ReadTable(sheet(rows).get()));
    }
    // Both sheets end in the same message, one box for each call.
    EXPECT_EQ(errors(), std::vector<std::string>(2, lngNumberedTextRec(264).Text));
}

TEST_F(InventoryTest, TwoKeysOfOneNameGetEveryRowOnTheFirst)
{
    // Same name and same system as K but created later. Both rows still go to K, and the twin gets
    // no line.
    const std::int32_t twin = inSystem(4, "K1", 1);
    TInvLinesList lines;
    ASSERT_TRUE(lines.ReadTable(sheet({{"Haupt", "K1", "", "1"}, {"Haupt", "K1", "", "2"}}).get()));
    ASSERT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.line(0)->KeyId, K);
    EXPECT_EQ(lines.line(1)->KeyId, K);
    EXPECT_NE(twin, K);
}

TEST_F(InventoryTest, ApplyMovesStockAndQuantityAndWritesOneLinePerChangedKey)
{
    const std::size_t before = historyLines().size();
    // K1 goes from 5 to 3, a difference of -2, so its quantity goes from 8 to 6. L goes from 5 to
    // 7 but has no quantity to move.
    importRows({{"Haupt", "K1", "5", "3"}, {"Haupt", "L", "5", "7"}, {"", "Ohne", "", "0"}});
    ASSERT_TRUE(errors().empty()) << errors().front();
    const TDialogRequest& question = dialogs.requests().front();
    EXPECT_NE(question.text.find(lngNumberedText1(261, "3")), std::string::npos) << question.text;
    // Read through a newly opened database, so the checks see what reached the file and not what
    // db holds in memory.
    auto other = reopened();
    EXPECT_EQ(other->getField(K, "cnt"), "3");
    EXPECT_EQ(other->getField(K, "total"), "6");
    EXPECT_EQ(other->getField(L, "cnt"), "7");
    EXPECT_EQ(other->getField(L, "total"), "") << "a key without quantity keeps none";
    EXPECT_EQ(other->getField(Free, "cnt"), "") << "counted at its stock (empty is 0): unchanged";
    const auto lines = historyLines();
    // Three rows were applied but only two keys changed, so "Ohne" gets no history line. The
    // closing message still counts all 3 rows.
    ASSERT_EQ(lines.size(), before + 2);
    const auto first = itemsOf(lines[before]);
    EXPECT_EQ(first.at("a"), "Inv");
    EXPECT_EQ(first.at("stock"), "3 / 6");
    // The item reads stock, slash, quantity; with no quantity the second part stays empty.
    EXPECT_EQ(itemsOf(lines[before + 1]).at("stock"), "7 / ");
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(dialogs.last().text, "Die gezählten Bestände aus 3 Zeilen wurden übernommen.");
}

TEST_F(InventoryTest, AKeyInTwoRowsEndsAtTheLastCountWithTheNetDifference)
{
    importRows({{"Haupt", "K1", "", "3"}, {"Haupt", "K1", "", "9"}});
    auto other = reopened();
    EXPECT_EQ(other->getField(K, "cnt"), "9");
    // The last count wins: stock 5 becomes 9, a net difference of +4, and the quantity moves from
    // 8 to 12.
    EXPECT_EQ(other->getField(K, "total"), "12");
}

TEST_F(InventoryTest, UncountedRowsAreNamedInTheQuestionAndCancelChangesNothing)
{
    const std::string file = folder() + "c.csv";
    // Written by hand because importRows would answer Yes, and this test needs Cancel.
    ASSERT_TRUE(ExportTableToSpreadsheet(sheet({{"Haupt", "K1", "", "3"}, {"Haupt", "L", "", ""}}).get(), 0, 0, file,
                                         kSheetFormatCsv));
    inventoryDialogs().openSheet = [file](const std::string&) { return file; };
    const std::string bytes = fileBytes();
    dialogs.answer(mrCancel);
    ImportInventorySheet();
    // The question is the only box; after Cancel there is no closing message.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(dialogs.last().text.find(lngNumberedText1(262, "1")), std::string::npos) << dialogs.last().text;
    EXPECT_EQ(fileBytes(), bytes);
}

TEST_F(InventoryTest, ACsvSheetReadsBack)
{
    importRows({{"Haupt", "K1", "", "4"}}, "c.csv");
    EXPECT_EQ(reopened()->getField(K, "cnt"), "4");
}

TEST_F(InventoryTest, ADamagedOrMissingFileIsNamedAndNothingChanges)
{
    const std::string file = folder() + "kaputt.xlsx";
    // Begins with the signature of a zip archive, the container of an xlsx file, but what follows
    // is no archive. The file is therefore refused for its content, not for its extension.
    testsupport::writeFileBytes(file, "PK\x03\x04 not a workbook");
    inventoryDialogs().openSheet = [file](const std::string&) { return file; };
    const std::string bytes = fileBytes();
    ImportInventorySheet();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors().back(),
              lngNumberedTextRec(113).Text + "\r" + file + "\r" + FileReasonText(TFileReason::Damaged));
    EXPECT_EQ(fileBytes(), bytes);
}

TEST_F(InventoryTest, ASheetWithItsColumnsMovedIsRefused)
{
    // Counts typed into column C leave D empty: nothing to apply. Names swapped with the systems name no system.
    for (const auto& rows : {std::initializer_list<std::initializer_list<const char*>>{{"Haupt", "K1", "3"}},
                             std::initializer_list<std::initializer_list<const char*>>{{"K1", "Haupt", "", "3"}}})
        importRows(rows);
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_EQ(errors()[0], lngNumberedTextRec(264).Text);
    // Searched for within the message, because the text naming the row stands before this detail.
    EXPECT_NE(errors()[1].find(lngNumberedTextRec1(258, "K1").Text), std::string::npos) << errors()[1];
    EXPECT_EQ(reopened()->getField(K, "cnt"), "5");
    for (const TDialogRequest& r : dialogs.requests())
        EXPECT_NE(r.kind, TMsgDlgType::Confirmation) << "never asked: " << r.text;
}

TEST_F(InventoryTest, WithoutTheKeysRightNothingIsAsked)
{
    // Taking away the right to edit keys has to stop the import before the file dialog, so the
    // callback must never run.
    gUserAuth->Levels[UserCanEditKeys] = UaNo;
    bool asked = false;
    inventoryDialogs().openSheet = [&](const std::string&) {
        asked = true;
        return std::string();
    };
    ImportInventorySheet();
    EXPECT_FALSE(asked);
}

TEST_F(InventoryTest, AnotherWorkstationsRecordLockRefusesAndChangesNothing)
{
    Station bert(dataFile(), "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    // The lock is on L while the sheet counts only K1. The import is refused all the same, since
    // it needs the whole database and not just the keys in the sheet.
    ASSERT_EQ(bert.send("lock " + std::to_string(L)), "lock 1");
    // Ends bert's write access but not his record lock, so what the import meets is the lock
    // alone.
    ASSERT_EQ(bert.send("end"), "end");
    // Taken after bert's commands, so that anything they wrote to the file isn't mistaken for a
    // change by the import.
    const std::string bytes = fileBytes();
    importRows({{"Haupt", "K1", "", "3"}});
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().back().find("bert"), std::string::npos) << errors().back();
    EXPECT_EQ(fileBytes(), bytes);
    // The refusal must leave the value in memory alone as well as the file, and the write access
    // must be given back.
    EXPECT_EQ(db.getField(K, "cnt"), "5");
    EXPECT_FALSE(db.hasWriteAccess());
    EXPECT_EQ(bert.send("quit"), "bye");
}

} // namespace
