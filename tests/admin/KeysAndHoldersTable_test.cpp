// The table of the keys-and-holders view: one row per holding, the key order with its bold first rows, the person
// order with its column exchanges, the filters by locking system, department and lost or defect holdings, typed
// cells, and the export read back.
#include "PlanFixture.h"

#include "admin/KeysAndHoldersTableUnit.h"
#include "tables/ExcelUnit.h"
#include "tables/TableUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/StoreSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace
{

using namespace plantest;
using namespace keysandholders;

// Keys, persons and their holdings are written to the store, BuildKeysAndHoldersTable makes one
// row for each listed holding below a heading row, and the tests read the cells back. The rows of
// a key follow the order of the hold() calls. Tag1 of a row is the id of the key, Tag2 that of the
// holder. MarkKeyGroups works on the key order; SortTableByHolders exchanges columns as well as
// rows, so a column number means something else after it.
class KeysAndHoldersTableTest : public PlanFixture
{
protected:
    static constexpr std::int32_t kSys = 3;
    std::int32_t person(const std::string& name, const std::string& dept = {})
    {
        const std::int32_t id = named(kKindPerson, name);
        if (!dept.empty())
            db.setField(id, "Abt", dept);
        return id;
    }
    // Loads the holdings of the key, appends one and writes the whole list back as text, so
    // repeated calls add up and keep their order.
    void hold(std::int32_t k, std::int32_t type, std::int32_t holder, const std::string& date,
              const std::string& marking = {}, const std::string& quantity = "1")
    {
        auto list = LoadHoldersOf(k, 0, true);
        auto h = std::make_unique<TOwnerInfo>();
        h->item = k;
        h->holderType = type;
        h->holderId = holder;
        h->quantity = quantity;
        h->date = date;
        h->copyId = marking;
        (void)list->add(std::move(h));
        db.setField(k, "own", list->toText());
    }
    // The department filter is switched on by a text that is not empty, so a filter for persons
    // without a department cannot be asked for through this helper.
    std::unique_ptr<TTable> table(std::int32_t system = kAllKeySystems, bool defect = true,
                                  const std::string& dept = {})
    {
        auto t = std::make_unique<TTable>();
        BuildKeysAndHoldersTable(*t, system, defect, !dept.empty(), dept);
        return t;
    }
    static std::vector<std::string> col(const std::unique_ptr<TTable>& t, int c) { return col(*t, c); }
    // Starts at row 1 to leave out the heading. GetCellText also returns the text of cells marked
    // HideText, so a column reads in full after the groups are marked.
    static std::vector<std::string> col(const TTable& t, int c)
    {
        std::vector<std::string> out;
        for (int r = 1; r < t.count(); ++r)
            out.push_back(t.row(r)->GetCellText(c));
        return out;
    }
};

TEST_F(KeysAndHoldersTableTest, AKeyHeldByThreePersonsInKeyOrderAndInPersonOrder)
{
    const std::int32_t k = key("K1", 0, "2", "5");
    db.setField(k, "cnt", "2");
    const std::int32_t zoe = person("Zoe", "IT");
    const std::int32_t anna = person("Anna", "HR");
    // The same name and department as the person before, so the id alone can tell the two apart
    // when sorting.
    const std::int32_t anna2 = person("Anna", "HR");
    // The holdings are entered as Zoe, second Anna, first Anna: the key order has to keep this,
    // the person order has to turn it round.
    hold(k, kHolderPerson, zoe, "2024-01-01", "007");
    hold(k, kHolderPerson, anna2, "2024-01-02", "42");
    // As numbers 007 and -0 would read 7 and 0, so both markings must stay text, while 42 reads
    // the same either way.
    hold(k, kHolderPerson, anna, "2024-01-03", "-0");
    const std::int32_t other = key("K2", 0, "2");
    hold(other, kHolderPerson, anna, "2024-02-01");

    const std::unique_ptr<TTable> owned = table();
    TTable& t = *owned;
    ASSERT_EQ(t.count(), 5);
    EXPECT_EQ(t.row(0)->Kind, kRowHeading);
    EXPECT_EQ(t.row(0)->GetCellText(0), "Schl\xC3\xBCssel");
    EXPECT_EQ(col(t, 0), (std::vector<std::string>{"K1", "K1", "K1", "K2"}));
    EXPECT_EQ(t.row(1)->cell(1)->Kind, kCellText) << "007 stays text";
    EXPECT_EQ(t.row(2)->cell(1)->Kind, kCellInt32) << "42 becomes an integer";
    EXPECT_EQ(t.row(2)->cell(1)->Value, 42);
    EXPECT_EQ(t.row(3)->cell(1)->Kind, kCellText) << "-0 stays text";
    EXPECT_EQ(t.row(1)->GetCellText(4), "2");
    EXPECT_EQ(t.row(1)->GetCellText(5), "5");
    EXPECT_EQ(t.row(1)->cell(6)->Kind, kCellDate);
    EXPECT_EQ(t.row(1)->GetCellText(7), "Ausgabe");
    EXPECT_EQ(t.row(1)->Tag1, k);
    EXPECT_EQ(t.row(1)->Tag2, zoe);

    MarkKeyGroups(t);
    // K1 fills the rows 1 to 3 and K2 row 4, so the groups begin in the rows 1 and 4. The repeated
    // key texts are hidden below each first row.
    const bool bold[] = {true, false, false, true};
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(t.row(r)->cell(0)->Bold, bold[r - 1]) << r;
        EXPECT_EQ(t.row(r)->cell(0)->HideText, !bold[r - 1]) << r;
        EXPECT_EQ(t.row(r)->cell(2)->HideText, !bold[r - 1]) << r;
        EXPECT_FALSE(t.row(r)->cell(1)->HideText) << "the marking always shows";
    }

    // The table sorted here is already marked by keys, so the sort has to replace those marks with
    // marks for the groups of persons.
    SortTableByHolders(t);
    EXPECT_EQ(t.row(0)->GetCellText(0), "Besitzer");
    EXPECT_EQ(t.row(0)->GetCellText(4), "Schl\xC3\xBCssel");
    EXPECT_EQ(t.row(0)->GetCellText(3), "Ausgabedatum");
    // The literal is split because the a of "anlage" is a hex digit and would be read as part of
    // the escape before it.
    EXPECT_EQ(t.row(0)->GetCellText(11), "Schlie\xC3\x9f"
                                         "anlage");
    // Anna (lower id) with both her keys, then the other Anna, then Zoe.
    EXPECT_EQ(col(t, 0), (std::vector<std::string>{"Anna", "Anna", "Anna", "Zoe"}));
    std::vector<std::int64_t> holders;
    for (int r = 1; r < t.count(); ++r)
        holders.push_back(t.row(r)->Tag2);
    EXPECT_EQ(holders, (std::vector<std::int64_t>{anna, anna, anna2, zoe}));
    // Row 2 is the second key of the first Anna and hides her columns. Row 3 is the other Anna: it
    // shows the name again although the text is equal, because groups go by the person and not by
    // the name.
    const bool first[] = {true, false, true, true};
    for (int r = 1; r <= 4; ++r)
        for (int c : {0, 1, 2})
            EXPECT_EQ(t.row(r)->cell(c)->HideText, !first[r - 1]) << r << "/" << c;
}

// A long list is kept as its holdings: the table makes a row when it is read and keeps only the rows read last,
// yet reads, sorts, marks, prints and exports exactly as a table holding a row of cells per holding.
TEST_F(KeysAndHoldersTableTest, ALongListHoldsTheRowsReadAndReadsAsAHeldTable)
{
    std::vector<std::int32_t> persons;
    // The names are hard to sort: two differ by case alone, one begins with an umlaut, and Raum 9
    // and Raum 10 change places depending on whether digits are compared as text or as a number.
    for (const char* name : {"Zoe", "anna", "\xC3\x84rger", "Raum 10", "Raum 9", "Anna", "Bert"})
        persons.push_back(person(name, "IT"));
    const std::int32_t k0 = key("K 0", kSys, "2", "9");
    db.link(k0, door("Tor"), kKindKey, kKindDoor);
    int holdings = 0;
    // Key i gets 1 + i % 4 holdings, so 60 keys make 15 * (1 + 2 + 3 + 4) = 150. Within a key the
    // second marking ends in a letter and stays text, the third date has 8 characters and leaves
    // its cell empty, and the fourth holding is retired and has no holder.
    for (int i = 0; i < 60; ++i) {
        const std::int32_t k = i == 0 ? k0 : key("K " + std::to_string(i), i % 2 ? kSys : 0, "2");
        for (int j = 0; j < 1 + i % 4; ++j, ++holdings)
            hold(k, j == 3 ? kHolderRetired : kHolderPerson, j == 3 ? 0 : persons[(i + j) % persons.size()],
                 j == 2 ? "2024-1-5" : "2024-02-1" + std::to_string(j), std::to_string(i * j) + (j == 1 ? "a" : ""),
                 std::to_string(j + 1));
    }
    // With fewer rows than this, reading them in turn might not push out enough rows to test that
    // they are made again.
    ASSERT_GT(static_cast<std::size_t>(holdings), 2 * TTable::kLaidOutRowsHeld);

    // A failed ASSERT returns from this lambda but not from the test, so one differing table does
    // not stop the checks that follow the call.
    const auto sameCells = [](const TTable& got, const TTable& want, const std::string& what) {
        ASSERT_EQ(got.count(), want.count()) << what;
        for (int r = 0; r < want.count(); ++r) {
            const TTableRow& w = *want.row(r);
            const TTableRow& g = *got.row(r);
            ASSERT_EQ(g.count(), w.count()) << what << " row " << r;
            EXPECT_EQ(std::tie(g.Kind, g.Tag1, g.Tag2), std::tie(w.Kind, w.Tag1, w.Tag2)) << what << " row " << r;
            for (int c = 0; c < w.count(); ++c) {
                const TTableCell& a = *g.cell(c);
                const TTableCell& b = *w.cell(c);
                EXPECT_EQ(std::tie(a.Text, a.Kind, a.Value, a.Bold, a.HideText, a.RightAlign),
                          std::tie(b.Text, b.Kind, b.Value, b.Bold, b.HideText, b.RightAlign))
                    << what << " " << c << "/" << r;
            }
        }
        // Compares whether a column has a layout entry, not what the entry says.
        for (int c = 0; c < kColumnCount; ++c)
            EXPECT_EQ(got.ColAt(c) != nullptr, want.ColAt(c) != nullptr) << what << " column " << c;
    };
    // The steps run in the order listed. The third entry sorts a table that already carries key
    // marks, which a lazy table has to replay when it makes a row.
    const std::pair<const char*, std::vector<void (*)(TTable&)>> orders[] = {
        {"keys", {&MarkKeyGroups}},
        {"persons", {&SortTableByHolders}},
        {"keys, then persons", {&MarkKeyGroups, &SortTableByHolders}},
    };
    for (const auto& [what, steps] : orders) {
        const std::unique_ptr<TTable> lazy = table();
        const std::unique_ptr<TTable> held = table();
        held->RemoveEmptyRows(); // a change: every row is held from now on
        for (void (*step)(TTable&) : steps) {
            step(*lazy);
            step(*held);
        }
        ASSERT_EQ(lazy->count(), holdings + 1) << what;
        // This has to come before sameCells, since reading rows raises the number of held cells.
        // One row has kColumnCount cells.
        EXPECT_LE(lazy->heldCellCount(), kColumnCount) << what << ": the heading alone before a row is read";
        sameCells(*lazy, *held, what);
        // Read backwards too: rows made again read the same.
        for (int r = lazy->count() - 1; r >= 0; --r)
            ASSERT_EQ(lazy->row(r)->GetCellText(4), held->row(r)->GetCellText(4)) << what << " row " << r;
        // All rows have been read twice by now, yet just the heading and at most kLaidOutRowsHeld
        // rows may remain.
        EXPECT_LE(lazy->heldCellCount(), (1 + TTable::kLaidOutRowsHeld) * kColumnCount) << what;
        EXPECT_EQ(lazy->MaxRowLength(), held->MaxRowLength()) << what;
        // Compares addresses, so the heading must be the same row object for both calls.
        EXPECT_EQ(lazy->FindHeaderRow(), lazy->row(0)) << what;

        EXPECT_EQ(TableToHtmlPage(lazy.get(), "K&H"), TableToHtmlPage(held.get(), "K&H")) << what;
        for (const char* name : {"lazy.xlsx", "held.xlsx", "lazy.csv", "held.csv"}) {
            // The first letter of the file name picks the table: l takes the lazy one, h the held
            // one.
            const TTable* t = name[0] == 'l' ? lazy.get() : held.get();
            ASSERT_TRUE(ExportTableToSpreadsheet(t, 0, 0, dir.path().string() + "/" + name, kSheetFormatByName));
        }
        EXPECT_EQ(testsupport::readFileBytes(dir.path().string() + "/lazy.csv"),
                  testsupport::readFileBytes(dir.path().string() + "/held.csv"))
            << what;
        // Equal bytes also ask that the workbook carries nothing that differs from one export to
        // the next.
        EXPECT_EQ(testsupport::readFileBytes(dir.path().string() + "/lazy.xlsx"),
                  testsupport::readFileBytes(dir.path().string() + "/held.xlsx"))
            << what;

        // A change to the rows holds them all and keeps what they read.
        const std::string last = lazy->row(lazy->count() - 1)->GetCellText(0);
        // SetText takes the column before the row, so this changes column 0 of row 1.
        lazy->SetText(0, 1, "neu");
        // The last row was not the one changed, but a single change makes the table hold all its
        // rows.
        EXPECT_FALSE(lazy->laidOut(lazy->count() - 1)) << what;
        EXPECT_EQ(lazy->row(1)->GetCellText(0), "neu") << what;
        EXPECT_EQ(lazy->row(lazy->count() - 1)->GetCellText(0), last) << what;
    }
}

TEST_F(KeysAndHoldersTableTest, FiltersBySystemDepartmentAndLostOrDefect)
{
    // One key in a locking system and one without, and two departments, so each filter below has
    // rows to keep and rows to drop.
    const std::int32_t s1 = key("S1", kSys, "2");
    const std::int32_t none = key("Ohne", 0, "2");
    const std::int32_t hr = person("H", "HR");
    const std::int32_t it = person("I", "IT");
    hold(s1, kHolderPerson, hr, "2024-01-01");
    hold(s1, kHolderLost, it, "2024-01-02");
    hold(s1, kHolderRetired, it, "2024-01-03");
    hold(none, kHolderPerson, it, "2024-01-04");
    hold(none, kHolderStock, 0, "2024-01-05");

    // Five holdings give four rows, as the one in stock is not listed.
    EXPECT_EQ(col(table(), 0), (std::vector<std::string>{"S1", "S1", "S1", "Ohne"}));
    EXPECT_EQ(col(table(kSys), 0), (std::vector<std::string>{"S1", "S1", "S1"}));
    // 0 asks for the keys without a locking system and is not the same as kAllKeySystems.
    EXPECT_EQ(col(table(0), 0), (std::vector<std::string>{"Ohne"}));
    // The defect holding names the IT person as its holder and still passes the HR filter, so the
    // department is not applied to it.
    EXPECT_EQ(col(table(kAllKeySystems, true, "HR"), 7), (std::vector<std::string>{"Ausgabe", "Defekt"}))
        << "the lost key of another department goes, the defect one stays";
    // Without the lost and defect holdings, the two given to persons are left of the four.
    EXPECT_EQ(col(table(kAllKeySystems, false), 7), (std::vector<std::string>{"Ausgabe", "Ausgabe"}));
    EXPECT_EQ(col(table(kSys), 7), (std::vector<std::string>{"Ausgabe", "Verlust", "Defekt"}));
}

// A key on a key ring is no holding of a person: its row would lead "Person aufrufen" to the ring.
TEST_F(KeysAndHoldersTableTest, OnlyHoldingsOfPersonsAreListed)
{
    const std::int32_t k = key("K", 0, "3");
    const std::int32_t ring = named(kKindKeyRing, "Bund");
    const std::int32_t p = person("P");
    hold(k, kHolderPerson, p, "2024-01-01");
    hold(k, kHolderKeyRing, ring, "2024-01-02");
    const std::unique_ptr<TTable> t = table();
    ASSERT_EQ(t->count(), 2);
    EXPECT_EQ(t->row(1)->Tag2, p);
}

// Both persons hold the same key, so what hides a row is the building of the holder, not the key.
TEST_F(KeysAndHoldersTableTest, HoldersOfHiddenBuildingsStayOut)
{
    const std::int32_t hidden = named(kKindBuilding, "Geheim");
    const std::int32_t k = key("K", 0, "2");
    db.link(k, door("Tor"), kKindKey, kKindDoor);
    const std::int32_t inside = person("Innen");
    db.link(inside, hidden, kKindPerson, kKindBuilding);
    hold(k, kHolderPerson, person("Aussen"), "2024-01-01");
    hold(k, kHolderPerson, inside, "2024-01-02");
    TItemList hiddenList;
    (void)hiddenList.add(hidden);
    storeSession().HiddenBuildingsOfUser = &hiddenList;
    const std::unique_ptr<TTable> owned = table();
    // hiddenList is local, so the session must not keep pointing to it after the test, and the
    // second table needs the filter off. The rows of the first table are read after this reset, so
    // its choice of holdings has to be fixed when it is built.
    storeSession().HiddenBuildingsOfUser = nullptr;
    EXPECT_EQ(col(*owned, 9), (std::vector<std::string>{"Aussen"}));
    EXPECT_EQ(col(table(), 9), (std::vector<std::string>{"Aussen", "Innen"}));
}

// The date has 8 characters instead of 10. The holding keeps its row, and the date cell alone is
// empty.
TEST_F(KeysAndHoldersTableTest, ADateOfAnotherLengthLeavesTheCellEmpty)
{
    const std::int32_t k = key("K", 0, "2");
    hold(k, kHolderPerson, person("P"), "2024-1-5");
    const std::unique_ptr<TTable> owned = table();
    TTable& t = *owned;
    ASSERT_EQ(t.count(), 2);
    EXPECT_EQ(t.row(1)->GetCellText(6), "");
}

TEST_F(KeysAndHoldersTableTest, PlainIntegers)
{
    // A text passes if a 32-bit integer gives it back unchanged. 2147483647 and -2147483648 are
    // the limits and pass, 2147483648 is one too many. 007, 00, -0 and +4 would come back as 7, 0,
    // 0 and 4.
    const std::pair<const char*, bool> cases[] = {
        {"0", true},    {"42", true},  {"-7", true},          {"2147483647", true}, {"-2147483648", true},
        {"007", false}, {"-0", false}, {"2147483648", false}, {"-", false},         {"", false},
        {"4 2", false}, {"+4", false}, {"12a", false},        {"00", false},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(IsPlainInteger(text), plain) << text;
}

// Leading blanks in the name and leading zeros in the marking are what a spreadsheet easily loses,
// so both are sent through each format.
TEST_F(KeysAndHoldersTableTest, TheExportReadsBackWithTheSameTexts)
{
    const std::int32_t k = key("K 1", 0, "2", "3");
    hold(k, kHolderPerson, person("  Meier"), "2024-01-01", "007");
    const std::unique_ptr<TTable> owned = table();
    TTable& t = *owned;
    MarkKeyGroups(t);
    for (const char* name : {"out.xlsx", "out.csv"}) {
        const std::string file = dir.path().string() + "/" + name;
        ASSERT_TRUE(ExportTableToSpreadsheet(&t, 0, 0, file, kSheetFormatByName)) << name;
        TReadExcel reader;
        ASSERT_TRUE(reader.OpenFile(file)) << name;
        // Row 0 is included, so the heading has to come back as well. The reader takes the column
        // before the row.
        for (int r = 0; r < t.count(); ++r)
            for (int c = 0; c < kColumnCount; ++c)
                EXPECT_EQ(reader.cellText(c, r), t.row(r)->GetCellText(c)) << name << " " << c << "/" << r;
    }
    // A read-only file of that name is replaced: every save of the program clears the read-only mark first.
    const std::string readOnly = dir.path().string() + "/old.csv";
    testsupport::writeFileBytes(readOnly, "alt");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    EXPECT_TRUE(ExportTableToSpreadsheet(&t, 0, 0, readOnly, kSheetFormatByName));
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
    // Equal to the earlier export, so nothing of the old content is left.
    EXPECT_EQ(testsupport::readFileBytes(readOnly), testsupport::readFileBytes(dir.path().string() + "/out.csv"));
    // A folder that cannot be written: refused, nothing left in it. A file in place of the folder refuses every
    // user; a folder without write permission all but the superuser.
    EXPECT_FALSE(ExportTableToSpreadsheet(&t, 0, 0, readOnly + "/x.csv", kSheetFormatByName));
    if (::geteuid() == 0)
        return;
    const std::string blocked = dir.path().string() + "/blocked";
    std::filesystem::create_directory(blocked);
    // Reading and searching stay allowed so that exists() below can look into the folder; creating
    // a file in it is not.
    std::filesystem::permissions(blocked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(ExportTableToSpreadsheet(&t, 0, 0, blocked + "/x.csv", kSheetFormatByName));
    EXPECT_FALSE(std::filesystem::exists(blocked + "/x.csv"));
    std::filesystem::permissions(blocked, std::filesystem::perms::owner_all);
}

} // namespace
