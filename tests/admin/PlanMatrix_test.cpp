// The locking-plan matrix without widgets: rows from doors and cylinders, key columns, marks, the info columns and
// their switches, sorting, the searches, the restored selection and the stored "PlanView" letters.
#include "PlanFixture.h"

#include "store/ItemKinds.h"
#include "store/RecordParseCount.h"
#include "store/StoreSession.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace plantest;
using namespace plan;

// Builds locking-plan matrices from doors, cylinders, keys and links written to the fixture's test
// database, and compares their cells, marks, sort order and remembered ids with expected values. A
// test writes its records, sets planOptions(), then builds; after changing data or options it
// builds again, because its expectations are about a fresh build. Data rows start at grid row 3,
// and the key columns follow the info columns and one heading column. The derived fixture fills a
// larger plan with many single keys, on which the tests also count stored cells and parsed
// records.
class PlanMatrixTest : public PlanFixture
{
protected:
    // Returns a new matrix on every call, so no remembered key, door or cylinder passes from one
    // build to the next. Building 0 leaves the plan unrestricted by building.
    TPlanMatrix built(std::int32_t system, std::int32_t building = 0)
    {
        TPlanMatrix m;
        m.build(planOptions(), system, building);
        return m;
    }
    // The system under test. Records made with S + 1 belong to another plan and must stay out of
    // this one.
    static constexpr std::int32_t S = 7;
};

TEST_F(PlanMatrixTest, TheImportedPlanShowsItsRowsKeysAndMarks)
{
    const std::int32_t system = importedF3();
    TPlanMatrix m;
    m.build(planOptions(), system, 0);
    ASSERT_EQ(m.infoCount, 3);
    EXPECT_EQ(m.cells.cell(0, 2), " Pos");
    EXPECT_EQ(m.cells.cell(1, 2), " Zylinder");
    EXPECT_EQ(m.cells.cell(2, 2), " Schl\xC3\xBCssel");
    // With three info columns, column 3 holds the headings of the key rows: the quantity in row 0
    // and the name in row 1. The first key column is therefore 4, which is why gs1 is looked up
    // there below.
    EXPECT_EQ(m.cells.cell(3, 0), " Stk");
    EXPECT_EQ(m.cells.cell(3, 1), " Schl\xC3\xBCssel");
    EXPECT_EQ(column(m, 0), (std::vector<std::string>{" 1", " 2", " 3"}));
    EXPECT_EQ(column(m, 1), (std::vector<std::string>{" 101  30/30", " 102  30/35", " 103  30/30"}));
    EXPECT_EQ(column(m, 2), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(m.planRow(3)->DoorId, f3Doors[0]);
    EXPECT_TRUE(m.planRow(3)->FromDoor);
    EXPECT_EQ(keyNames(m), (std::vector<std::string>{" GS1", " GS2"}));
    EXPECT_EQ(m.cells.cell(4, 0), " 2");
    EXPECT_EQ(m.cells.cell(5, 0), " 1");
    EXPECT_EQ(m.keyOfColumn(4), gs1);
    // A marks string has one character per key column, in the order of keyNames(): here GS1, then
    // GS2. "-X" in row 4 means that GS2 locks the second cylinder and GS1 does not.
    EXPECT_EQ(marks(m, 3), "XX");
    EXPECT_EQ(marks(m, 4), "-X");
    EXPECT_EQ(marks(m, 5), "X-");
    EXPECT_EQ(PlanViewText(planOptions()), "ACI");
}

TEST_F(PlanMatrixTest, DoorsWithTwoCylindersBuildingsAndLooseCylinders)
{
    const std::int32_t house = named(kKindBuilding, "Haus");
    const std::int32_t d = door("Eingang", "", house);
    const std::int32_t c1 = cylinder("Z1", S, d);
    const std::int32_t c2 = cylinder("Z2", S, d);
    const std::int32_t loose = cylinder("Z3", S);
    // This door belongs to the system through its own field and has no cylinder of S. Its row must
    // come from the door alone, with cylinder id 0 and the door's "cyl" text in the cylinder
    // column.
    const std::int32_t other = door("Keller");
    db.setKeySystem(other, S);
    db.setField(other, "cyl", "Zylinder fehlt");
    // A cylinder of another system at the same door must not become the row's cylinder; the tuple
    // (0, other, true) below would fail if it did.
    cylinder("Fremd", S + 1, other);
    planOptions().shown[pcDoor] = true;

    TPlanMatrix m = built(S);
    std::vector<std::tuple<std::int32_t, std::int32_t, bool>> rows;
    // planRow() gives null behind the last data row, which ends the loop. The rows are then
    // searched without regard to order, since this test is not about sorting.
    for (int row = kFirstDataRow; m.planRow(row); ++row)
        rows.emplace_back(m.planRow(row)->CylinderId, m.planRow(row)->DoorId, m.planRow(row)->FromDoor);
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::make_tuple(c1, d, true)), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::make_tuple(c2, d, false)), rows.end())
        << "the second cylinder is a row of its own naming the same door";
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::make_tuple(loose, 0, false)), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::make_tuple(0, other, true)), rows.end());
    const std::vector<std::string> cylinders = column(m, m.column[pcCylinder]);
    EXPECT_NE(std::find(cylinders.begin(), cylinders.end(), " Zylinder fehlt"), cylinders.end());
    // Several buildings in view: the door with floor and building.
    const std::vector<std::string> doors = column(m, m.column[pcDoor]);
    EXPECT_NE(std::find(doors.begin(), doors.end(), " Eingang  (Haus)"), doors.end());

    // With a building chosen, one row remains: the door's own row with its first cylinder. The
    // second cylinder's row, the loose cylinder and the door without a building drop out, and the
    // door text loses its building suffix.
    TPlanMatrix inHouse = built(S, house);
    ASSERT_EQ(inHouse.dataRowCount(), 1);
    EXPECT_EQ(inHouse.planRow(3)->CylinderId, c1);
    EXPECT_EQ(inHouse.cells.cell(inHouse.column[pcDoor], 3), " Eingang");
}

TEST_F(PlanMatrixTest, MarksFollowKeyTypesAndLockingKinds)
{
    const std::int32_t d1 = door("T1", "1");
    const std::int32_t d2 = door("T2", "2");
    const std::int32_t cm = cylinder("CM", S, d1);
    const std::int32_t cz = cylinder("CZ", S, d2);
    db.setField(cm, "k605", "M");
    db.setField(cz, "k605", "Z");
    const std::int32_t ci = cylinder("CI", S, door("T3", "3"));
    db.setField(ci, "k605", "I");
    // This key gets no locks() call. Its X in all three rows comes from its type "5" alone.
    const std::int32_t general = key("GHS", S, "5");
    const std::int32_t coLocking = key("I1", S, "8");
    db.setField(coLocking, "k605", "I");
    const std::int32_t group = key("G", S, "2");
    locks(coLocking, cm);
    locks(group, cm);
    locks(group, cz);
    locks(coLocking, ci);
    locks(group, ci);
    // Needed for the column of I1: keys of type "8" count among the single keys and have no column
    // while this switch is off.
    planOptions().singleKeys = true;
    TPlanMatrix m = built(S);
    EXPECT_EQ(keyNames(m), (std::vector<std::string>{" G", " GHS", " I1"}));
    EXPECT_EQ(marks(m, 3), "XXM") << "M row: the co-locking key shows M, the others X";
    EXPECT_EQ(marks(m, 4), "ZX-") << "Z row: every key of the row shows Z; the general key X everywhere";
    EXPECT_EQ(marks(m, 5), "XXI") << "I row: the co-locking key shows I, the others X";
    (void)general;

    ASSERT_TRUE(m.findCoLocking());
    EXPECT_EQ(m.cells.row(), 5);
    EXPECT_EQ(m.rememberedKey, coLocking);
}

TEST_F(PlanMatrixTest, SingleKeysAndUnusedKeyColumns)
{
    const std::int32_t d = door("T", "1");
    const std::int32_t c = cylinder("C", S, d);
    const std::int32_t c2 = cylinder("C2", S, door("T2", "2"));
    // The third argument is the key type, the fourth the quantity. The types "1", "", "7", "8" and
    // "9" used here are treated as single keys, "3" and "4" as group keys.
    const std::int32_t es1 = key("ES1", S, "1", "4");
    const std::int32_t es2 = key("ES2", S, "");
    key("Gefahr", S, "7");
    key("Mit", S, "8");
    key("Neun", S, "9");
    const std::int32_t g = key("GS", S, "3");
    const std::int32_t unused = key("Leer", S, "4");
    locks(es1, c);
    locks(es2, c);
    locks(es1, c2);
    locks(g, c);

    TPlanMatrix m = built(S);
    EXPECT_EQ(keyNames(m), (std::vector<std::string>{" GS", " Leer"})) << "without single keys only group keys";
    // The info column names the first single key of the row and adds ", ..." when there are more:
    // row 3 is opened by ES1 and ES2, row 4 by ES1 alone.
    EXPECT_EQ(m.cells.cell(m.column[pcSingleKey], 3), " ES1, ...");
    EXPECT_EQ(m.cells.cell(m.column[pcSingleKey], 4), " ES1");

    planOptions().shown[pcSla] = true;
    m = built(S);
    EXPECT_EQ(m.cells.cell(m.column[pcSla], 3), "") << "two single keys leave the quantity empty";
    // Exactly one single key opens this row, so its quantity can be shown: the "4" given to ES1
    // above.
    EXPECT_EQ(m.cells.cell(m.column[pcSla], 4), " 4");

    planOptions().singleKeys = true;
    m = built(S);
    // Group keys come first and single keys after them, both sorted by name, so " Leer" stands
    // before " ES1".
    EXPECT_EQ(keyNames(m), (std::vector<std::string>{" GS", " Leer", " ES1", " ES2", " Gefahr", " Mit", " Neun"}));
    planOptions().unusedKeys = false;
    m = built(S);
    // Leer, Gefahr, Mit and Neun have no link to a cylinder and lose their columns; GS, ES1 and
    // ES2 each lock at least one.
    EXPECT_EQ(keyNames(m), (std::vector<std::string>{" GS", " ES1", " ES2"}));
    planOptions().unusedKeys = true;
    m = built(S);
    EXPECT_EQ(keyNames(m).size(), 7u) << "switching it on again rebuilds the columns";
    (void)unused;
}

TEST_F(PlanMatrixTest, MarksReachKeysThroughNestedAndCyclicGroupsAndFollowTheirChanges)
{
    // Rows: two door rows and a cylinder without a door; key columns A, B, C.
    const std::int32_t c1 = cylinder("C1", S, door("T1", "1"));
    const std::int32_t c2 = cylinder("C2", S, door("T2", "2"));
    const std::int32_t c3 = cylinder("C3", S, 0, "3");
    const std::int32_t top = named(kKindGroup, "oben");
    const std::int32_t middle = named(kKindGroup, "Mitte");
    const std::int32_t low = named(kKindGroup, "unten");
    const std::int32_t lone = named(kKindGroup, "allein");
    db.link(top, middle, kKindGroup, kKindGroup);
    db.link(middle, low, kKindGroup, kKindGroup);
    // Closes the ring top, middle, low, top. Collecting the keys of a group has to stop at groups
    // it has already visited, or the build would not end.
    db.link(low, top, kKindGroup, kKindGroup);
    db.link(key("A", S, "2"), top, kKindKey, kKindGroup);
    db.link(key("B", S, "2"), low, kKindKey, kKindGroup);
    db.link(key("C", S, "2"), lone, kKindKey, kKindGroup);
    db.link(c1, low, kKindCylinder, kKindGroup);
    db.link(c2, lone, kKindCylinder, kKindGroup);
    db.link(c3, middle, kKindCylinder, kKindGroup);
    // Builds anew at each call, so the group links changed between the calls take effect. The
    // result joins the marks of rows 3 to 5, for C1, C2 and C3.
    auto allMarks = [this] {
        const TPlanMatrix m = built(S);
        return marks(m, 3) + " " + marks(m, 4) + " " + marks(m, 5);
    };
    // A hangs on top and B on low, so any member of the ring reaches both: C1 through low and C3
    // through middle. C2 is in lone and reaches C alone.
    EXPECT_EQ(allMarks(), "XX- --X XX-") << "the three groups of the cycle share their keys";

    db.unlink(low, top, kKindGroup, kKindGroup);
    db.unlink(middle, low, kKindGroup, kKindGroup);
    // The link between top and middle is all that is left. C1 in low keeps B, and C3 in middle
    // still reaches A through top but no longer B.
    EXPECT_EQ(allMarks(), "-X- --X X--") << "the lower group parted from the others";

    // Writes the link on the side of lone only. C2 must reach A through middle and top, and C3
    // must reach C although middle does not name lone.
    db.addLinkOneWay(lone, middle, kKindGroup);
    EXPECT_EQ(allMarks(), "-X- X-X X-X") << "a group named by one side only is linked both ways";
}

// A plan as the KWD import leaves it, with master keys: a door, its cylinder and its single key per set, three
// master keys linked to every cylinder, the general master key and a single key without links. One set co-locks.
class SingleKeyPlanTest : public PlanMatrixTest
{
protected:
    // More than nine sets make the two orders differ: rows follow the padded position 1 to 24,
    // while the key columns sort as text.
    static constexpr int kSets = 24;
    void SetUp() override
    {
        PlanMatrixTest::SetUp();
        // Made first, the master keys stand first in the cylinders' key links.
        for (const char* name : {"HS a", "HS b", "HS c"})
            masters.push_back(key(name, S, "4"));
        // Set i lies at index i - 1 in singles and cylinders. The position n given to the door
        // keeps the rows in the order of creation, which expectRowsColumnsAndMarks() relies on.
        for (int i = 1; i <= kSets; ++i) {
            const std::string n = std::to_string(i);
            const std::int32_t c = cylinder("Z " + n, S, door("T " + n, n));
            singles.push_back(key("ES " + n, S, "1", "1"));
            locks(singles.back(), c);
            cylinders.push_back(c);
        }
        for (std::int32_t master : masters)
            for (std::int32_t c : cylinders)
                locks(master, c);
        // Set 5 co-locks, cylinder and single key alike. Its own key then shows I, while the
        // master keys keep X in that row because they carry no such kind.
        db.setField(cylinders[4], "k605", "I");
        db.setField(singles[4], "k605", "I");
        key("GHS", S, "5");
        key("ES leer", S, "1");
        planOptions().singleKeys = true;
        db.flushCacheAndSaveDB();
    }
    // Every data row's marks: the general master key and the master keys everywhere, each single key in its row.
    // The single keys' columns sort by their names as text ("ES 10" before "ES 2").
    void expectRowsColumnsAndMarks(const TPlanMatrix& m, bool withUnused)
    {
        std::vector<std::string> singleNames;
        for (int i = 1; i <= kSets; ++i)
            singleNames.push_back(" ES " + std::to_string(i));
        // The key without links has a column only while unused keys are shown. GHS has no links
        // either but keeps its column in both cases.
        if (withUnused)
            singleNames.push_back(" ES leer");
        std::sort(singleNames.begin(), singleNames.end());
        std::vector<std::string> names{" GHS", " HS a", " HS b", " HS c"};
        names.insert(names.end(), singleNames.begin(), singleNames.end());
        EXPECT_EQ(keyNames(m), names);
        // Fatal on purpose: the loop below dereferences planRow() for kSets rows.
        ASSERT_EQ(m.dataRowCount(), kSets);
        for (int i = 0; i < kSets; ++i) {
            const int row = kFirstDataRow + i;
            const std::string name = " ES " + std::to_string(i + 1);
            EXPECT_EQ(m.planRow(row)->CylinderId, cylinders[static_cast<std::size_t>(i)]);
            // The four leading marks belong to GHS and the three master keys. One character per
            // single key follows, so row 5 with unused keys shown expects "XXXX", 24 dashes and
            // one I, 29 characters for 29 columns.
            std::string expected = "XXXX";
            for (const std::string& single : singleNames)
                expected += single != name ? "-" : (i == 4 ? "I" : "X");
            EXPECT_EQ(marks(m, row), expected) << "row " << row;
            EXPECT_EQ(m.cells.cell(m.column[pcSingleKey], row), name);
        }
    }
    // The cells that read a text or an object through the grid.
    static std::size_t cellsInUse(const TGridCells& cells)
    {
        std::size_t used = 0;
        // The conditional covers the whole "or" expression, so a cell with both a text and an
        // object counts once.
        for (int row = 0; row < cells.rowCount(); ++row)
            for (int col = 0; col < cells.colCount(); ++col)
                used += !cells.cell(col, row).empty() || cells.object(col, row) != 0 ? 1 : 0;
        return used;
    }

    std::vector<std::int32_t> masters;
    std::vector<std::int32_t> singles;
    std::vector<std::int32_t> cylinders;
};

TEST_F(SingleKeyPlanTest, RowsColumnsAndMarksStayAndOnlyTheCellsInUseAreHeld)
{
    TPlanMatrix m = built(S);
    expectRowsColumnsAndMarks(m, true);
    // Headings, info cells and marks: 24 rows with 5 marks each, not the 24 x 30 cells of the key columns.
    EXPECT_EQ(m.cells.storedCellCount(), cellsInUse(m.cells));
    EXPECT_LT(m.cells.storedCellCount(), 300u);
    ASSERT_TRUE(m.findCoLocking());
    EXPECT_EQ(m.cells.row(), kFirstDataRow + 4);
    EXPECT_EQ(m.rememberedKey, singles[4]);

    // Removing columns from the finished matrix must give the same plan as the build with
    // unusedKeys off further down. The count is compared again because the removed columns may
    // leave no stored cells behind.
    m.removeUnusedKeyColumns();
    expectRowsColumnsAndMarks(m, false);
    EXPECT_EQ(m.cells.storedCellCount(), cellsInUse(m.cells));
    planOptions().unusedKeys = false;
    expectRowsColumnsAndMarks(built(S), false);
}

TEST_F(SingleKeyPlanTest, EachKeyIsReadOncePerBuildHoweverManyRowsItOpens)
{
    // The same plan with the master keys linked to no cylinder, then to all 24: the rows must not read the master
    // keys' records each (each read parses a record with a link to every cylinder).
    for (std::int32_t master : masters)
        for (std::int32_t c : cylinders)
            db.unlink(master, c, kKindKey, kKindCylinder);
    db.flushCacheAndSaveDB();
    auto parsesOfABuild = [this] {
        // The counter keeps running across builds, so the difference of two readings is taken
        // around a single build.
        const std::int64_t before = RecordParseCount();
        TPlanMatrix m = built(S);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // lambda has to return a count.
        EXPECT_EQ(m.dataRowCount(), kSets);
        return RecordParseCount() - before;
    };
    const std::int64_t unlinked = parsesOfABuild();
    for (std::int32_t master : masters)
        for (std::int32_t c : cylinders)
            locks(master, c);
    db.flushCacheAndSaveDB();
    const std::int64_t linked = parsesOfABuild();
    // The limit is 24. Three master keys read once per row would add 3 x 24 = 72 parses, while
    // reading them once per build stays far below it.
    EXPECT_LT(linked - unlinked, kSets) << "fewer extra reads than rows, not three a row";
}

TEST_F(SingleKeyPlanTest, AHiddenInfoColumnReadsNothing)
{
    // The texts of hidden columns are never made: each would read the row's door or cylinder again.
    auto parsesOfABuild = [this](bool everyColumn) {
        planOptions().shown.fill(everyColumn);
        // Set after fill(), so the cylinder column is asked for in both measurements and the
        // difference comes from the other columns.
        planOptions().shown[pcCylinder] = true;
        const std::int64_t before = RecordParseCount();
        TPlanMatrix m = built(S);
        EXPECT_EQ(m.dataRowCount(), kSets);
        EXPECT_EQ(m.infoCount, everyColumn ? kPlanColumnCount : 1);
        return RecordParseCount() - before;
    };
    const std::int64_t cylinderOnly = parsesOfABuild(false);
    const std::int64_t everyColumn = parsesOfABuild(true);
    EXPECT_GE(everyColumn - cylinderOnly, kSets) << "the shown columns' reads, at least one a row";
}

TEST_F(PlanMatrixTest, InfoColumnSwitchesKeepZylinderAndNeedSingleKeyForSla)
{
    cylinder("C", S, door("T"));
    // Switches off the cylinder column too, yet it must stay as column 0. The quantity column is
    // asked for without the single-key column it depends on, so its index is -1, meaning not
    // shown.
    planOptions().shown.fill(false);
    planOptions().shown[pcSla] = true;
    TPlanMatrix m = built(S);
    EXPECT_EQ(m.infoCount, 1);
    EXPECT_EQ(m.column[pcCylinder], 0);
    EXPECT_EQ(m.column[pcSla], -1);
    EXPECT_EQ(m.cells.cell(0, 2), " Zylinder");
    // One info column plus the heading column in front of the key columns.
    EXPECT_EQ(m.cells.fixedCols(), 2);
}

TEST_F(PlanMatrixTest, PositionSortPadsDigitsAndPutsRowsWithoutPositionLast)
{
    cylinder("Ohne", S, door("D0"));
    cylinder("Zehn", S, door("D10", "10"));
    cylinder("Neun", S, door("D9", "9"));
    TPlanMatrix m = built(S);
    // Compared as plain text, "10" would come before "9"; padded digits put 9 first. The door
    // without a position goes to the end although it was made first.
    EXPECT_EQ(column(m, m.column[pcCylinder]), (std::vector<std::string>{" Neun", " Zehn", " Ohne"}));

    planOptions().sort = TPlanSort::DoorName;
    m = built(S);
    EXPECT_EQ(column(m, m.column[pcCylinder]), (std::vector<std::string>{" Ohne", " Zehn", " Neun"}))
        << "door names sort as text without the natural sort";
}

TEST_F(PlanMatrixTest, SearchesAndTheSelectionAfterARebuild)
{
    const std::int32_t d1 = door("A", "1");
    const std::int32_t d2 = door("B", "2");
    const std::int32_t c1 = cylinder("C1", S, d1);
    const std::int32_t c2 = cylinder("C2", S, d2);
    const std::int32_t k1 = key("K1", S, "2");
    const std::int32_t k2 = key("K2", S, "2");
    const std::int32_t elsewhere = key("Fremd", S + 1, "2");
    const std::int32_t looseCylinder = cylinder("Fremd", S + 1);
    locks(k1, c1);
    locks(k2, c2);
    TPlanMatrix m = built(S);
    EXPECT_FALSE(m.findCoLocking());
    EXPECT_FALSE(m.findCentralCylinder());
    EXPECT_FALSE(m.selectKeyColumn(elsewhere));
    EXPECT_FALSE(m.selectCylinderRow(looseCylinder));
    db.setField(c2, "k605", "Z");
    // The matrix built before the field change has no Z mark to find, so the search needs a new
    // build.
    m = built(S);
    ASSERT_TRUE(m.findCentralCylinder());
    EXPECT_EQ(m.rememberedCylinder, c2);

    // Changes the column and keeps the row. The cylinder search has just moved to the row of c2,
    // so the remembered door is d2.
    ASSERT_TRUE(m.selectKeyColumn(k2));
    EXPECT_EQ(m.rememberedKey, k2);
    EXPECT_EQ(m.rememberedDoor, d2);
    // Takes over nothing but the three remembered ids, set before build() because build() restores
    // the selection from them. built() would not do here, as it starts with an empty matrix.
    TPlanMatrix again;
    again.rememberedKey = m.rememberedKey;
    again.rememberedDoor = m.rememberedDoor;
    again.rememberedCylinder = m.rememberedCylinder;
    again.build(planOptions(), S, 0);
    EXPECT_EQ(again.keyOfColumn(again.cells.col()), k2);
    EXPECT_EQ(again.planRow(again.cells.row())->DoorId, d2);
    (void)k1;
}

TEST_F(PlanMatrixTest, PlanViewLettersRoundTrip)
{
    struct Case {
        const char* stored;
        const char* saved;
        TPlanSort sort;
    };
    // The stored order of the column letters does not matter, since saving sorts them. K selects
    // the door-name sort and is written last; without K the sort is by position. A lower-case
    // letter selects nothing, so "a" leaves no column at all.
    const Case cases[] = {
        {"ACI", "ACI", TPlanSort::Position},
        {"BMK;rest", "BMK", TPlanSort::DoorName},
        {"LJIHGFEDCBAM", "ABCDEFGHIJLM", TPlanSort::Position},
        {"a", "", TPlanSort::Position},
    };
    for (const Case& c : cases) {
        TPlanOptions options;
        // Starts from a sort that none of the cases expects, so a sort left untouched by
        // ApplyPlanView() would show.
        options.sort = TPlanSort::RoomNr;
        ApplyPlanView(c.stored, options);
        EXPECT_EQ(options.sort, c.sort) << c.stored;
        EXPECT_EQ(PlanViewText(options), c.saved) << c.stored;
    }
    TPlanOptions options;
    ApplyPlanView("", options);
    EXPECT_EQ(PlanViewText(options), "ACI") << "an empty setting keeps the defaults";
    options.sort = TPlanSort::RoomNr;
    EXPECT_EQ(PlanViewText(options), "ACI") << "the room-number sort is not stored";
}

TEST_F(PlanMatrixTest, EmptySystemsAndHiddenBuildings)
{
    TPlanMatrix none = built(S);
    EXPECT_EQ(none.noResultsText, PlanText(kTextNoAssignments));
    EXPECT_EQ(none.dataRowCount(), 0);
    // With no system chosen there is no message, unlike a chosen system without doors or
    // cylinders.
    TPlanMatrix unset = built(0);
    EXPECT_TRUE(unset.noResultsText.empty());
    EXPECT_EQ(unset.keyColumnCount(), 1) << "an empty grid keeps one empty key column";

    const std::int32_t hidden = named(kKindBuilding, "Geheim");
    cylinder("Sichtbar", S, door("Offen"));
    cylinder("Versteckt", S, door("Tresor", "", hidden));
    TItemList hiddenList;
    (void)hiddenList.add(hidden);
    // The session keeps a pointer to this local list. It is set back to null right after the
    // build, before the list goes out of scope and before later tests build their plans.
    storeSession().HiddenBuildingsOfUser = &hiddenList;
    TPlanMatrix m = built(S);
    storeSession().HiddenBuildingsOfUser = nullptr;
    EXPECT_EQ(column(m, m.column[pcCylinder]), (std::vector<std::string>{" Sichtbar"}));
}

} // namespace
