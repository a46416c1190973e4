// The user's area definitions of the locking-plan import and their ".pis" files.
#include "import/ImportPlanDefUnit.h"

#include "LockingPlanFixture.h"
#include "foundation/PgmSet.h"
#include "tables/GridCells.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using testsupport::readFileBytes;
using testsupport::TempDir;
using testsupport::writeFileBytes;

// Takes its arguments in the order of the fields of a "C" line in a ".pis" file: kind, index,
// title text, data column, data row, title column, title row. A pair of -1 stands for a cell that
// is not defined.
TIndiDefRec rec(std::uint8_t kind, std::int32_t index, std::string title, int dataCol, int dataRow, int titleCol,
                int titleRow)
{
    return {kind, index, std::move(title), dataCol, dataRow, titleCol, titleRow};
}

// Uses EXPECT rather than ASSERT, so one run shows each field that differs and the calling test
// goes on.
void expectSame(const TIndiDefRec& a, const TIndiDefRec& b)
{
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.Index, b.Index);
    EXPECT_EQ(a.TitleText, b.TitleText);
    EXPECT_EQ(a.DataCol, b.DataCol);
    EXPECT_EQ(a.DataRow, b.DataRow);
    EXPECT_EQ(a.TitleCol, b.TitleCol);
    EXPECT_EQ(a.TitleRow, b.TitleRow);
}

// The loaded list has to hold what the file says, down to its order and the file names it keeps,
// because saving builds the copy from the list alone.
TEST(PisFile, FixtureLoadsAndSavesByteForByte)
{
    TempDir dir;
    TIndiDefList defs;
    ASSERT_TRUE(defs.LoadFromFile(lockingplanfixture::defsPis()));
    ASSERT_EQ(defs.count(), 7);
    // Items 3 and 6 stand for the two kinds, a column (1) and a group row (2). Both have a data
    // cell but no title cell, hence the -1 pair, which must not turn into 0 on reading.
    expectSame(defs.item(3), rec(1, 10, "", 4, 4, -1, -1));
    expectSame(defs.item(6), rec(2, 2, "", 6, 2, -1, -1));
    ASSERT_TRUE(defs.SaveToFile(dir.file("copy.pis")));
    EXPECT_EQ(readFileBytes(dir.file("copy.pis")), readFileBytes(lockingplanfixture::defsPis()));
}

TEST(PisFile, TitlesWithUmlautsAndAmpersandsReadBackUnchanged)
{
    TempDir dir;
    TIndiDefList defs;
    defs.LastDefFile = "/daten/plaene.pis";
    defs.LastTableFile = "/daten/plan.xlsx";
    defs.append(rec(1, 2, "Tür", 2, 4, 2, 3));
    defs.append(rec(1, 3, "&#65;", -1, -1, 3, 3));
    defs.append(rec(2, 0, "A & B&C", 6, 1, 5, 1));
    ASSERT_TRUE(defs.SaveToFile(dir.file("a.pis")));
    const std::string bytes = readFileBytes(dir.file("a.pis"));
    // A letter outside ASCII is written as a numeric reference, so "ü" becomes "&#252;". An
    // ampersand is escaped only where "#" follows it: "&#65;" becomes "&#38;#65;", since left as
    // it is it would read back as "A". The ampersands in "A & B&C" cannot be mistaken for a
    // reference and stay plain.
    EXPECT_EQ(bytes, "\x01\r\nA\tLPIS\r\nP\t/daten/plaene.pis\r\nE\t/daten/plan.xlsx\r\n"
                     "C\t1\t2\tT&#252;r\t2\t4\t2\t3\r\n"
                     "C\t1\t3\t&#38;#65;\t-1\t-1\t3\t3\r\n"
                     "C\t2\t0\tA & B&C\t6\t1\t5\t1\r\n");

    TIndiDefList back;
    ASSERT_TRUE(back.LoadFromFile(dir.file("a.pis")));
    ASSERT_EQ(back.count(), 3);
    for (int i = 0; i < 3; ++i)
        expectSame(back.item(i), defs.item(i));
    // The list was read from a.pis, yet the name kept is that of the "P" line. Loading does not
    // put the path of the file just read in its place, which is also why the second save gives the
    // same bytes.
    EXPECT_EQ(back.LastDefFile, "/daten/plaene.pis");
    EXPECT_EQ(back.LastTableFile, "/daten/plan.xlsx");
    ASSERT_TRUE(back.SaveToFile(dir.file("b.pis")));
    EXPECT_EQ(readFileBytes(dir.file("b.pis")), bytes);
}

TEST(PisFile, LenientAndStrictReading)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* bytes;
        bool loads;
        int count;
    };
    // The first line with \x01 and the CR before LF may be missing, but the type line must be
    // there and say LPIS. A tag counts only as a whole, so "CC" is not taken for a "C" record.
    const Case cases[] = {
        {"no first line", "A\tLPIS\r\nC\t1\t2\t\t2\t4\t-1\t-1\r\n", true, 1},
        {"LF line ends", "\x01\nA\tLPIS\nC\t1\t2\t\t2\t4\t-1\t-1\n", true, 1},
        {"other type", "\x01\r\nA\tXPIS\r\nC\t1\t2\t\t2\t4\t-1\t-1\r\n", false, 0},
        {"no type line", "C\t1\t2\t\t2\t4\t-1\t-1\r\n", false, 0},
        {"unknown tags ignored", "A\tLPIS\r\nX\tfoo\r\nCC\t1\r\nC\t2\t1\t\t7\t2\t-1\t-1\r\n", true, 1},
    };
    for (const Case& c : cases) {
        writeFileBytes(dir.file("f.pis"), c.bytes);
        TIndiDefList defs;
        // The record put in beforehand shows that loading replaces the list instead of adding to
        // it: a good file leaves 1 record, not 2. A file that can be read but has the wrong type
        // leaves 0.
        defs.append(rec(1, 0, "alt", 1, 1, 1, 1));
        EXPECT_EQ(defs.LoadFromFile(dir.file("f.pis")), c.loads) << c.name;
        EXPECT_EQ(defs.count(), c.count) << c.name;
    }

    // Fields missing at the end of a line read as 0, not as -1. Code that asks whether a cell is
    // defined must therefore test for a value above zero.
    writeFileBytes(dir.file("short.pis"), "A\tLPIS\r\nC\t2\t3\r\n");
    TIndiDefList shortLine;
    ASSERT_TRUE(shortLine.LoadFromFile(dir.file("short.pis")));
    ASSERT_EQ(shortLine.count(), 1);
    expectSame(shortLine.item(0), rec(2, 3, "", 0, 0, 0, 0));
}

// Unlike a file of the wrong type, which empties the list, a file that cannot be opened must not
// cost the user the definitions already made.
TEST(PisFile, UnreadableFileLeavesTheListAsItWas)
{
    TempDir dir;
    TIndiDefList defs;
    defs.append(rec(1, 0, "Pos", 1, 4, 1, 3));
    EXPECT_FALSE(defs.LoadFromFile(dir.file("missing.pis")));
    ASSERT_EQ(defs.count(), 1);
    EXPECT_EQ(defs.item(0).TitleText, "Pos");
}

// The old name is set before saving, so the missing "P" line comes from SaveDefsAs and not from an
// empty LastDefFile. Afterwards the list carries the new name.
TEST(PisFile, SavingUnderANewNameWritesNoPLine)
{
    TempDir dir;
    TIndiDefList defs;
    defs.LastDefFile = dir.file("old.pis");
    defs.append(rec(1, 0, "", 1, 4, -1, -1));
    ASSERT_TRUE(SaveDefsAs(defs, dir.file("new.pis")));
    EXPECT_EQ(readFileBytes(dir.file("new.pis")).find("\r\nP\t"), std::string::npos);
    EXPECT_EQ(defs.LastDefFile, dir.file("new.pis"));
}

TEST(PisFile, SettingsFileOfTheDataFolder)
{
    TempDir dir;
    // gPgmSet is shared by the whole program, so the folder is put back at the end for the tests
    // that follow.
    const std::string previous = gPgmSet.dataPath;
    gPgmSet.dataPath = dir.path().string() + "/";
    TIndiDefList defs;
    LoadPlanSettings(defs); // none there yet
    EXPECT_EQ(defs.count(), 0);
    defs.append(rec(2, 1, "Typ", -1, -1, 5, 2));
    ASSERT_TRUE(SavePlanSettings(defs));
    TIndiDefList again;
    LoadPlanSettings(again);
    ASSERT_EQ(again.count(), 1);
    EXPECT_EQ(again.item(0).TitleText, "Typ");
    EXPECT_TRUE(std::filesystem::exists(dir.file("PlanImportSettings.pis")));
    // Without a data folder there is no place for the settings file, and saving must report that
    // as false.
    gPgmSet.dataPath.clear();
    EXPECT_FALSE(SavePlanSettings(defs));
    gPgmSet.dataPath = previous;
}

class CellDefinitions : public ::testing::Test
{
protected:
    CellDefinitions()
    {
        // The leading blank is deliberate: the title text stored in a record is the trimmed one,
        // "Tür" and not " Tür".
        grid.setCell(2, 3, " Tür");
        grid.setCell(3, 3, " Raum");
    }
    TGridCells grid{6, 8, 1, 1};
    TIndiDefList defs;
};

// Cell (4, 3) holds no text. DefineNothing has already taken away the data definition made there,
// and DefineTitle finds no title to store, so it adds no record that would have neither title nor
// data.
TEST_F(CellDefinitions, TitleOnAnEmptyCellOnlyRemovesTheCellsOldDefinitions)
{
    defs.DefineData(kDefKindColumn, pcDoor, 4, 3);
    defs.DefineNothing(4, 3);
    defs.DefineTitle(kDefKindColumn, pcDoor, grid, 4, 3);
    EXPECT_EQ(defs.count(), 0);
    EXPECT_EQ(defs.KindAt(4, 3), 0);
}

// Kind and index together identify a record. The title at (2, 3) and the data cell at (2, 4)
// therefore share one record, and the second DefineData moves the data cell to row 5 without
// touching the title. The old cell (2, 4) must then answer 0.
TEST_F(CellDefinitions, DataCellDefinedTwiceMovesAndKeepsTheTitle)
{
    defs.DefineTitle(kDefKindColumn, pcDoor, grid, 2, 3);
    defs.DefineData(kDefKindColumn, pcDoor, 2, 4);
    defs.DefineData(kDefKindColumn, pcDoor, 2, 5);
    ASSERT_EQ(defs.count(), 1);
    expectSame(defs.item(0), rec(1, pcDoor, "Tür", 2, 5, 2, 3));
    EXPECT_EQ(defs.DataRowOf(kDefKindColumn, pcDoor), 5);
    EXPECT_EQ(defs.TitleTextOf(kDefKindColumn, pcDoor), "Tür");
    EXPECT_EQ(defs.KindAt(2, 4), 0);
    EXPECT_EQ(defs.KindAt(2, 5), kDefKindColumn);
}

// Clearing removes both roles of the cell. With title and data both at (3, 3) nothing of the group
// record is left, so the record itself goes; the door record, whose title is at (2, 3), is not
// affected.
TEST_F(CellDefinitions, ClearingACellThatIsTitleAndDataRemovesTheRecord)
{
    defs.DefineTitle(kDefKindGroupRow, pgGroup, grid, 3, 3);
    defs.DefineData(kDefKindGroupRow, pgGroup, 3, 3);
    defs.DefineTitle(kDefKindColumn, pcDoor, grid, 2, 3);
    ASSERT_EQ(defs.count(), 2);
    defs.DefineNothing(3, 3);
    ASSERT_EQ(defs.count(), 1);
    EXPECT_EQ(defs.item(0).Index, pcDoor);
}

TEST_F(CellDefinitions, SummariesUseOnlyValuesAboveZero)
{
    defs.append(rec(1, 0, "", 0, 0, 0, 0)); // a "C" line with kind and index only
    defs.append(rec(1, 1, "", 3, 6, 3, 5));
    defs.append(rec(1, 2, "", 2, 4, -1, -1));
    defs.append(rec(2, 0, "", 8, 1, 5, 1));
    defs.append(rec(2, 1, "", 7, 2, 4, 2));
    // Data rows of the columns are 0, 6 and 4, and the smallest above zero is 4; a plain minimum
    // would give 0. Title rows are 0, 5 and -1, which gives 5. For the group rows the data columns
    // 8 and 7 give 7, and the title columns 5 and 4 give 5.
    EXPECT_EQ(defs.FirstDataRowOfDefs(), 4);
    EXPECT_EQ(defs.LastTitleRowOfDefs(), 5);
    EXPECT_EQ(defs.FirstGroupDataColOfDefs(), 7);
    EXPECT_EQ(defs.LastGroupTitleColOfDefs(), 5);
    // A stored 0 is reported as -1, so callers have one value for "no column" whether the field
    // was missing or set to -1.
    EXPECT_EQ(defs.DataColumnOf(1, 0), -1);
    EXPECT_EQ(defs.DataColumnOf(1, 1), 3);
    // The hint follows the role of the cell: (3, 6) is the data cell of a column, (5, 1) the title
    // cell of a group row.
    EXPECT_EQ(defs.HintAt(3, 6), PlanDefText(2) + "\n");
    EXPECT_EQ(defs.HintAt(5, 1), PlanDefText(3) + "\n");
}

} // namespace
