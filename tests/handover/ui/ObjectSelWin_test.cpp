// The object selection window on the offscreen platform: the id column's padding, OK only after a data row was
// clicked, the header row ignoring double clicks, "Alle auswählen", the doors of one floor and the buildings, and
// the service the other feature folders reach it through.
#include "handover/ui/ObjectSelWin.h"

#include "store/CoreModelTestSupport.h"

#include "tables/ui/StringGrid.h"
#include "store/CoreGlobals.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace
{

// Tests install a runner that plays the user: it receives the filled window, works its grid and
// buttons, and returns the result code. SelectObjectFromList, ChooseDoorOnFloor and the service
// turn that code and the selected row into the answer, which is the chosen id, 0 for none or -1
// for "Alle auswählen". Row 0 is the header throughout, so the first entry sits in row 1.
class ObjectSelWinTest : public CoreModelTest
{
protected:
    void TearDown() override
    {
        // The runner lives outside the fixture, and most lambdas given to it capture a test's
        // locals by reference. It has to go before the next test, or those references would
        // dangle.
        setObjectSelRunner({});
        CoreModelTest::TearDown();
    }
    // Creates a record of kind 3 and links it to a building of kind 2. The room texts may stay
    // empty, which gives a door with an empty second column.
    std::int32_t door(const std::string& name, std::int32_t building, const std::string& floor,
                      const std::string& roomNumber = {}, const std::string& room = {})
    {
        const std::int32_t id = named(3, name);
        db.link(id, building, 3, 2);
        db.setField(id, "flr", floor);
        db.setField(id, "romn", roomNumber);
        db.setField(id, "rom", room);
        return id;
    }
    // Starts at row 0, so the header text is the first element of the result.
    static std::vector<std::string> column(TObjectSelWin& window, int col)
    {
        std::vector<std::string> out;
        for (int row = 0; row < window.Grid->cells().rowCount(); ++row)
            out.push_back(window.Grid->cells().cell(col, row));
        return out;
    }
    // Sends a real mouse click, so the window must be shown first for the row to have a place on
    // the screen.
    static void clickRow(TObjectSelWin& window, int row)
    {
        window.show();
        // visualRect answers in viewport coordinates, so the click goes to the viewport and not to
        // the grid itself.
        const QRect rect = window.Grid->visualRect(window.Grid->model()->index(row, 0));
        QTest::mouseClick(window.Grid->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

TEST_F(ObjectSelWinTest, AnEmptyListAnswersNoneWithoutAWindow)
{
    bool shown = false;
    // The runner would answer OK, so both checks count: the result is 0 and the runner was not
    // entered, even with the "all" choice allowed.
    setObjectSelRunner([&](TObjectSelWin&) {
        shown = true;
        return TObjectSelWin::kResultOk;
    });
    EXPECT_EQ(SelectObjectFromList({}, true), 0);
    EXPECT_FALSE(shown);
}

TEST_F(ObjectSelWinTest, IdsArePaddedByTwoBlanksPerMissingDigitAndOkWaitsForADataRow)
{
    std::vector<std::string> ids;
    std::vector<std::string> names;
    setObjectSelRunner([&](TObjectSelWin& window) {
        ids = column(window, 0);
        names = column(window, 1);
        EXPECT_FALSE(window.OkBtn->isEnabled());
        EXPECT_FALSE(window.AllBtn->isEnabled());
        window.show();
        // Showing the window may already have made a row current, so the id is remembered and
        // compared instead of being expected as 0.
        const std::int32_t before = window.selectedId();
        clickRow(window, 0);
        EXPECT_EQ(window.selectedId(), before) << "the header row is no choice";
        EXPECT_EQ(window.OkBtn->isEnabled(), before != 0) << "OK follows the current row";
        window.GridDblClick(0);
        EXPECT_TRUE(window.isVisible()) << "a double click on the header does nothing";
        // Row 3 is the third entry, 123, because the header takes row 0.
        clickRow(window, 3);
        EXPECT_TRUE(window.OkBtn->isEnabled());
        EXPECT_TRUE(window.OkBtn->isDefault());
        window.OkBtn->click();
        return window.result();
    });
    EXPECT_EQ(
        SelectObjectFromList({{"Sieben  ", 7}, {"Zweiundvierzig", 42}, {"Hundert", 123}, {"Tausend", 1234}}, false),
        123);
    // The padding fills up to three digits: 7 lacks two and gets four blanks, 42 lacks one and
    // gets two, while 123 and 1234 get none.
    EXPECT_EQ(ids, (std::vector<std::string>{" ID", "    7", "  42", "123", "1234"}));
    // Names get one leading blank, and the trailing blanks of "Sieben  " are cut.
    EXPECT_EQ(names, (std::vector<std::string>{" Name", " Sieben", " Zweiundvierzig", " Hundert", " Tausend"}));
}

TEST_F(ObjectSelWinTest, DoubleClickChoosesAndAllOrCancelAnswerTheirValues)
{
    const std::vector<TObjectSelEntry> entries = {{"A", 5}, {"B", 6}};
    setObjectSelRunner([](TObjectSelWin& window) {
        // Row 2 is entry B. The double click sets the window's result itself, with no click on OK.
        window.GridDblClick(2);
        return window.result();
    });
    EXPECT_EQ(SelectObjectFromList(entries, false), 6);
    setObjectSelRunner([](TObjectSelWin& window) {
        EXPECT_TRUE(window.AllBtn->isEnabled());
        window.AllBtn->click();
        return window.result();
    });
    EXPECT_EQ(SelectObjectFromList(entries, true), -1);
    setObjectSelRunner([](TObjectSelWin& window) {
        // A row is made current first, so the answer 0 shows that Cancel outweighs a selection.
        window.Grid->cells().setRow(1);
        window.ESCBtn->click();
        return window.result();
    });
    EXPECT_EQ(SelectObjectFromList(entries, true), 0);
}

TEST_F(ObjectSelWinTest, DoorsOfAFloorMatchTheFloorTextExactlyWithRoomNumberFirst)
{
    const std::int32_t house = named(2, "Haus");
    const std::int32_t other = named(2, "Anderes");
    const std::int32_t office = door("b-Büro", house, "EG", "101", "Büro");
    const std::int32_t store = door("A-Lager", house, "EG");
    // These three doors must stay out: "eg" differs from "EG" in case, "Dach" is on another floor,
    // and "Fremd" is in another building.
    door("Keller", house, "eg", "1", "Keller");
    door("Dach", house, "OG");
    door("Fremd", other, "EG");

    std::vector<std::string> doors;
    std::vector<std::string> rooms;
    setObjectSelRunner([&](TObjectSelWin& window) {
        doors = column(window, 0);
        rooms = column(window, 1);
        EXPECT_FALSE(window.AllBtn->isEnabled());
        // The list is sorted by name, so the door created first, b-Büro, is in row 2 behind
        // A-Lager.
        window.Grid->cells().setRow(2);
        window.GridClick();
        window.OkBtn->click();
        return window.result();
    });
    EXPECT_EQ(objectSelectionService().ChooseDoorOnFloor(house, "EG"), office);
    EXPECT_EQ(doors, (std::vector<std::string>{" T\xC3\xBCr", " A-Lager", " b-B\xC3\xBCro"}));
    // Number and room name are joined by a blank. A door with neither gets an empty cell, without
    // the leading blank.
    EXPECT_EQ(rooms, (std::vector<std::string>{" Raum", "", " 101 B\xC3\xBCro"}));
    (void)store;

    // No door on that floor: the window still opens, without a data row, and answers none.
    bool shown = false;
    // Even an OK result answers 0 here, since no data row backs it.
    setObjectSelRunner([&](TObjectSelWin& window) {
        shown = true;
        EXPECT_EQ(window.selectedId(), 0);
        window.OkBtn->click();
        return TObjectSelWin::kResultOk;
    });
    EXPECT_EQ(ChooseDoorOnFloor(house, "UG"), 0);
    EXPECT_TRUE(shown);
}

// Door names wider than the column's starting width are shown whole: "Tür 101" and "Tür 102" were both cut to
// "Tür 1...".
TEST_F(ObjectSelWinTest, TheDoorColumnShowsWholeNames)
{
    const std::int32_t house = named(2, "Haus");
    door("Tür 101 Haupteingang Nord", house, "EG", "101", "Foyer");
    door("Tür 102 Haupteingang Süd", house, "EG");
    int width = 0;
    int needed = 0;
    setObjectSelRunner([&](TObjectSelWin& window) {
        width = window.Grid->columnWidth(0);
        // The measured text includes the leading blank the cell carries, and 6 pixels are added to
        // the bare text width.
        needed =
            QFontMetrics(window.Grid->font()).horizontalAdvance(QString::fromUtf8(" Tür 101 Haupteingang Nord")) + 6;
        window.ESCBtn->click();
        return window.result();
    });
    (void)ChooseDoorOnFloor(house, "EG");
    // Guards the next check: with a font so narrow that the name fits into 70 pixels, the width
    // comparison would prove little.
    EXPECT_GT(needed, 70);
    EXPECT_GE(width, needed);
}

// Shown as the history search shows it: every name whole (they were cut to "Empl..."), and the row the grid makes
// current, or the one reached with the keys, can be taken with OK at once.
TEST_F(ObjectSelWinTest, AShownWindowShowsWholeNamesAndItsCurrentRowCanBeTaken)
{
    const std::vector<TObjectSelEntry> entries = {
        {"Employee 5 of the locksmith's workshop", 5}, {"Employee 50", 50}, {"Employee 51", 51}};
    int nameWidth = 0;
    int needed = 0;
    bool okAtOnce = false;
    setObjectSelRunner([&](TObjectSelWin& window) {
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window. The events are then processed so that focus and
        // column widths are settled before they are read.
        QApplication::setActiveWindow(&window);
        window.Grid->setFocus();
        QApplication::processEvents();
        nameWidth = window.Grid->columnWidth(1);
        needed = QFontMetrics(window.Grid->font())
                     .horizontalAdvance(QString::fromUtf8(" Employee 5 of the locksmith's workshop"));
        // Read before the first key press, so it tells what the user finds on opening.
        okAtOnce = window.selectedId() != 0 && window.OkBtn->isEnabled();
        // One step down leads from entry 5 in row 1 to entry 50 in row 2, which is the id expected
        // below.
        QTest::keyClick(window.Grid, Qt::Key_Down);
        EXPECT_TRUE(window.OkBtn->isEnabled());
        window.OkBtn->click();
        return window.result();
    });
    EXPECT_EQ(SelectObjectFromList(entries, false), 50);
    EXPECT_GT(needed, 200);
    EXPECT_GE(nameWidth, needed);
    EXPECT_TRUE(okAtOnce) << "the first row is shown as current: OK takes it";
}

TEST_F(ObjectSelWinTest, ChooseBuildingListsActiveBuildingsByNameWithoutAll)
{
    const std::int32_t b = named(2, "beta");
    const std::int32_t a = named(2, "Alpha");
    const std::int32_t gone = named(2, "Abriss");
    // "Abriss" would sort to the top, so a deleted building left in the list would shift the rows
    // and fail both checks.
    ASSERT_TRUE(db.deleteRecord(gone));
    std::vector<std::string> names;
    setObjectSelRunner([&](TObjectSelWin& window) {
        names = column(window, 1);
        EXPECT_FALSE(window.AllBtn->isEnabled());
        window.Grid->cells().setRow(2);
        // No button is pressed: the returned code together with the current row decides the
        // answer. Row 2 is "beta", although it was created first.
        return TObjectSelWin::kResultOk;
    });
    EXPECT_EQ(objectSelectionService().ChooseBuilding(), b);
    EXPECT_EQ(names, (std::vector<std::string>{" Name", " Alpha", " beta"}));
    (void)a;
}

} // namespace
