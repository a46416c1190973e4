// The cabinet rows frame on the offscreen platform: rows shown per cabinet, the free row of the edit mode, the
// refusal of typing in view mode, and saving what the controls hold.
#include "handover/ui/CabInFrame.h"

#include "handover/CabinetRowsTestSupport.h"
#include "shell/UnitCV100Win.h"
#include "store/ItemKinds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The fixture holds a frame without a parent and one key record; a test links cabinets to that
// key, loads the rows and compares what the controls show. The frame is a member, so it exists
// before SetUp and outlives TearDown, and its rows have to be dropped by hand while the base
// fixture is still set up.
class CabInFrameTest : public KeyPlaceDbTest
{
protected:
    void SetUp() override
    {
        KeyPlaceDbTest::SetUp();
        // One row needs a height of 26 and a further row adds 28, so the three rows loaded in a
        // later test make 26 + 2 * 28 = 82.
        frame.resize(329, 26);
        // Counts the callbacks, which lets a test see that loading three rows reports once and
        // that an unchanged single row reports nothing.
        frame.OnRowsChanged = [this] { ++rowsChanged; };
        frame.show();
        key = named(kKindKey, "K");
    }
    void TearDown() override
    {
        // This comes before the base TearDown because the frame itself is destroyed only after it.
        frame.ClearRows(false);
        KeyPlaceDbTest::TearDown();
    }

    // Per row: the cabinet's name as the box shows it, then count, total and hook.
    std::vector<std::string> shown()
    {
        std::vector<std::string> rows;
        QComboBox* combo = nullptr;
        QLineEdit *count = nullptr, *total = nullptr, *hook = nullptr;
        // GetRowControls answers false for an index past the last row, which ends the loop. The
        // pointers are out parameters, set anew on each pass.
        for (int i = 0; frame.GetRowControls(i, combo, count, total, hook); ++i)
            rows.push_back(combo->currentText().toStdString() + "|" + count->text().toStdString() + "|" +
                           total->text().toStdString() + "|" + hook->text().toStdString());
        return rows;
    }
    QLineEdit* countOfRow(int index)
    {
        QComboBox* combo = nullptr;
        QLineEdit *count = nullptr, *total = nullptr, *hook = nullptr;
        // Answers null for a row that does not exist; the callers dereference the result at once,
        // so they must pass an index below RowCount().
        return frame.GetRowControls(index, combo, count, total, hook) ? count : nullptr;
    }

    TCabInFrame frame{nullptr};
    int rowsChanged = 0;
    std::int32_t key = 0;
};

TEST_F(CabInFrameTest, KeyWithoutCabinetShowsOneEmptyRowAndEditModeAddsNone)
{
    (void)named(kKindCabinet, "Aula");
    // LoadRows answers the height needed beyond the first row: 0 here, 2 * 28 for three rows.
    EXPECT_EQ(frame.LoadRows(key), 0);
    // "-" is the entry for no cabinet; the three empty texts after it are count, total and hook.
    EXPECT_EQ(shown(), (std::vector<std::string>{"-|||"}));
    frame.EnterEditMode();
    // The empty row already serves as the free row, so edit mode adds no second one and the
    // callback stays silent.
    EXPECT_EQ(frame.RowCount(), 1);
    EXPECT_EQ(rowsChanged, 0);
    EXPECT_TRUE(frame.CabinetCombo->isEnabled());
    EXPECT_FALSE(frame.CntEd->isReadOnly());
    EXPECT_EQ(frame.CabinetCombo->count(), 2) << "\"-\" and the one cabinet";
}

TEST_F(CabInFrameTest, RowsSortedByCabinetNameAndEditModeAddsOneFreeRow)
{
    // Created and linked in orders that both differ from the alphabetical one, so the expected
    // order can only come from sorting.
    const std::int32_t chemie = named(kKindCabinet, "Chemie");
    const std::int32_t aula = named(kKindCabinet, "Aula");
    const std::int32_t buero = named(kKindCabinet, "Buero");
    linkCabinet(key, chemie, "1", "2", "C7");
    linkCabinet(key, aula, "3", "5", "12");
    linkCabinet(key, buero, "", "", "");

    EXPECT_EQ(frame.LoadRows(key), 2 * 28);
    EXPECT_EQ(rowsChanged, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Aula|3|5|12", "Buero|||", "Chemie|1|2|C7"}));
    EXPECT_EQ(frame.CurrentCabinet(), 0) << "several cabinets and no current row";
    EXPECT_EQ(frame.height(), 26 + 2 * 28);

    frame.EnterEditMode();
    EXPECT_EQ(frame.RowCount(), 4);
    EXPECT_EQ(shown().back(), "-|||");
    EXPECT_EQ(rowsChanged, 2);
    for (int i = 0; i < frame.RowCount(); ++i)
        EXPECT_FALSE(countOfRow(i)->isReadOnly()) << "row " << i;
    frame.EnterEditMode();
    EXPECT_EQ(frame.RowCount(), 4) << "the free row is there already";

    // The control that gets the focus makes its row current.
    QFocusEvent focusIn(QEvent::FocusIn);
    // sendEvent delivers the event at once, so the row becomes current without the window having
    // to be active on the offscreen platform.
    QApplication::sendEvent(countOfRow(1), &focusIn);
    EXPECT_EQ(frame.CurrentRow(), 1);
    EXPECT_EQ(frame.CurrentCabinet(), buero);
    // Calls the handler directly with a control of row 2, which is Chemie in the sorted order.
    frame.EdEnter(countOfRow(2));
    EXPECT_EQ(frame.CurrentCabinet(), chemie);

    frame.EnterViewMode();
    // Row 3 is the free row; leaving edit mode keeps it but locks its fields.
    EXPECT_TRUE(countOfRow(3)->isReadOnly());
    // With true, one empty row remains, and key, current row and height return to their starting
    // values.
    frame.ClearRows(true);
    EXPECT_EQ(frame.RowCount(), 1);
    EXPECT_EQ(frame.Key(), 0);
    EXPECT_EQ(frame.CurrentRow(), -1);
    EXPECT_EQ(frame.height(), 26);
}

TEST_F(CabInFrameTest, TypingInViewModeIsRefusedWithTheMessage)
{
    TScriptedDialogHost dialogs;
    // Takes the dialogs for the length of the test, so a refusal is recorded in the scripted host
    // and can be counted afterwards.
    TScopedDialogHost host(&dialogs);
    int beeps = 0;
    // The lambda refers to a local variable, so the callback has to be emptied again before the
    // test returns.
    shellContext().beep = [&beeps] { ++beeps; };
    linkCabinet(key, named(kKindCabinet, "Aula"), "3", "5", "");
    (void)frame.LoadRows(key);

    // CntEd and PosEd belong to the first row. A letter and a digit are refused alike, giving two
    // messages and two beeps.
    QTest::keyClick(frame.CntEd, Qt::Key_A);
    QTest::keyClick(frame.PosEd, Qt::Key_5);
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.last().text, ShellText(1));
    EXPECT_NE(dialogs.last().text.find("nicht im Bearbeitungsmodus"), std::string::npos) << dialogs.last().text;
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(frame.CntEd->text(), "3");

    frame.EnterEditMode();
    // Row 1 is the free row behind Aula. The digit now arrives in the field, and the message count
    // stays at 2.
    QTest::keyClick(countOfRow(1), Qt::Key_7);
    EXPECT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(countOfRow(1)->text(), "7");
    shellContext().beep = nullptr;
}

TEST_F(CabInFrameTest, MoreLinesAndSaveWriteWhatTheRowsHold)
{
    const std::int32_t aula = named(kKindCabinet, "Aula");
    const std::int32_t buero = named(kKindCabinet, "Buero");
    // The hook number stands in the key's own field while the link has none; the loaded row shows
    // the 7 all the same, and saving moves it to the link.
    db.setField(key, "cabpos", "7");
    linkCabinet(key, aula, "3", "5", "");
    (void)frame.LoadRows(key);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Aula|3|5|7"}));

    // The popup handler sets the state of the menu entry, so it is called directly without opening
    // a menu.
    frame.PopupMenu1Popup();
    EXPECT_FALSE(frame.MoreLines1->isEnabled()) << "only in edit mode";
    frame.EnterEditMode(); // adds the free row 1
    frame.MoreLines1Click();
    // Aula, the free row from edit mode and the added line make three.
    EXPECT_EQ(frame.RowCount(), 3);
    EXPECT_FALSE(countOfRow(2)->isReadOnly());

    QComboBox* combo = nullptr;
    QLineEdit *count = nullptr, *total = nullptr, *hook = nullptr;
    // Row 2 is filled and row 1 left empty, which shows that an empty row between two filled ones
    // is skipped by SelectedCabinets and by saving.
    ASSERT_TRUE(frame.GetRowControls(2, combo, count, total, hook));
    combo->setCurrentIndex(combo->findData(buero));
    count->setText("1");
    hook->setText("B2");
    EXPECT_EQ(RecordTest::ids(frame.SelectedCabinets().get()), (std::vector<std::int32_t>{aula, buero}));

    std::string error;
    EXPECT_TRUE(frame.SaveRows(error, true));
    combo->setCurrentIndex(combo->findData(aula));
    // Aula now stands in rows 0 and 2; a cabinet may appear only once per key, so saving is
    // refused and the text lands in error.
    EXPECT_FALSE(frame.SaveRows(error, true));
    EXPECT_EQ(error, CabInFrameText(kCabTextCabinetTwice));
    combo->setCurrentIndex(combo->findData(buero));
    ASSERT_TRUE(frame.SaveRows(error, false)) << error;

    // Reads back through reopened() and not through the frame, whose controls would show the
    // values even if nothing had been written.
    auto other = reopened();
    EXPECT_EQ(other->getLinkAttr(key, aula, "po"), "7");
    EXPECT_EQ(other->getLinkAttr(key, buero, "ct"), "1");
    EXPECT_EQ(other->getLinkAttr(key, buero, "po"), "B2");
    EXPECT_EQ(other->getField(key, "cabpos"), "");
}

TEST_F(CabInFrameTest, PresetCabinetOnlyWhenNoRowHasOne)
{
    const std::int32_t aula = named(kKindCabinet, "Aula");
    const std::int32_t buero = named(kKindCabinet, "Buero");
    frame.ClearRows(false);
    // A row with cabinet 0 is one without a cabinet, which the first preset may fill.
    frame.AddRow(0, 0);
    frame.PresetCabinet(buero);
    EXPECT_EQ(RecordTest::ids(frame.SelectedCabinets().get()), (std::vector<std::int32_t>{buero}));
    // The row holds Buero by now, so the second preset must leave it alone.
    frame.PresetCabinet(aula);
    EXPECT_EQ(RecordTest::ids(frame.SelectedCabinets().get()), (std::vector<std::int32_t>{buero}));
}

} // namespace
