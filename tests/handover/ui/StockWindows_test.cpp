// The stock overview, inventory and barcode windows on the offscreen platform, driven through their modal loops
// with scripted actions: what they show, what they write, and what they answer to their callers.
#include "handover/TransferFixture.h"

#include "handover/BarcodeUnit.h"
#include "handover/KeyBoxUnit.h"
#include "handover/ui/BarcodeForm.h"
#include "handover/ui/InventoryForm.h"
#include "handover/ui/KeyBoxForm.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ModalHelpers.h"
#include "tables/ui/StringGrid.h"
#include "store/ItemKinds.h"

#include <QApplication>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace handovertest;

// Runs the action once the next modal loop is running; a window the action left open (a failed assertion returns
// early) is cancelled, so that a failure never hangs the run.
void whileModal(std::function<void()> action)
{
    // A zero timer fires only when an event loop runs, so the action waits for the loop inside the
    // Show call that follows. Call whileModal before that Show call; whatever the action captures
    // by reference must live until the call returns.
    QTimer::singleShot(0, [action = std::move(action)] {
        action();
        // A window the action closed itself is no longer visible, so the result it chose stands.
        // Only a window still showing is ended here.
        if (QDialog* open = trackedModalForm(); open && open->isVisible())
            open->done(2);
    });
}

class StockWindowsTest : public TransferFixture
{
protected:
    // The overview window outlives a single ShowKeyBoxForm call and remembers its category, search
    // text and record, so it is freed after each test to keep these out of the next one. This
    // comes before the base teardown, while the fixture's own state still exists.
    void TearDown() override
    {
        FreeKeyBoxForm();
        TransferFixture::TearDown();
    }
    static std::string text(const QLabel* label) { return label->text().toStdString(); }
    static QColor base(const QWidget* w) { return w->palette().color(QPalette::Base); }
    // Returns the names in column 0 as they stand in the cells, with their leading blank, which is
    // why the expectations read " K". Row 0 is the header, and a row whose column 0 object is 0
    // stands for no record and is skipped.
    std::vector<std::string> gridNames(TKeyBoxForm* form)
    {
        std::vector<std::string> out;
        const TGridCells& cells = form->Grid->cells();
        for (int r = 1; r < cells.rowCount(); ++r)
            if (cells.object(0, r) != 0)
                out.push_back(cells.cell(0, r));
        return out;
    }
};

// ---- stock overview ----

TEST_F(StockWindowsTest, WithoutThePrintRightTheOverviewIsRefusedWithItsMessage)
{
    gUserAuth->Levels[UserCanPrint] = UaNo;
    bool opened = false;
    whileModal([&opened] {
        opened = true;
        keyBoxForm()->done(2);
    });
    EXPECT_EQ(ShowKeyBoxForm().record, 0);
    // If the refused call ran no event loop, the queued action is still pending. It is run here,
    // while the captured flag is alive, instead of firing in a later test.
    QApplication::processEvents();
    EXPECT_FALSE(opened && keyBoxForm()->isVisible());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors().back(), UserAuthText(66));
}

TEST_F(StockWindowsTest, OpensOnAvailableKeysSelectsTheOnlyRowAndColoursItsStock)
{
    whileModal([this] {
        TKeyBoxForm* form = keyBoxForm();
        EXPECT_EQ(form->category(), int(kbAvailableKeys));
        EXPECT_EQ(gridNames(form), (std::vector<std::string>{" K"}));
        EXPECT_EQ(form->currentRecord(), K) << "the only row is selected";
        EXPECT_TRUE(form->GotoKeyBtn->isEnabled());
        EXPECT_FALSE(form->GotoPersonBtn->isEnabled());
        // The figures are compared with their padding: the total is filled up with blanks on the
        // left, so a 5 has three blanks after "von", and one more blank ends the text.
        EXPECT_EQ(form->Grid->cells().cell(kKeyBoxStockColumn, 1), "3 von   5 ");
        // In this column the cell's object carries the background colour, whereas gridNames reads
        // the object of column 0 as the mark of a row with a record.
        EXPECT_EQ(form->Grid->cells().object(kKeyBoxStockColumn, 1), TGridObject(kStockPositiveColour));
        EXPECT_EQ(form->GotoKeyBtn->text().toStdString(), "Schlüssel aufrufen");
        EXPECT_EQ(text(form->SumLabel), "1 Eintrag gefunden. Summe aller Exemplare: 5, Summe verfügbarer Exemplare: 3");

        // Setting the text starts the search by itself. selectCategory does not, so a test that
        // only changes the category calls SeekChange afterwards.
        form->SeekEd->setText("nichts");
        EXPECT_TRUE(form->noResultsPanel->isVisible());
        EXPECT_EQ(text(form->noResultsPanel), "Keine entsprechenden Schlüssel gefunden");
        EXPECT_FALSE(form->GotoKeyBtn->isEnabled());
        EXPECT_EQ(base(form->SeekEd), QColor(255, 255, 0)) << "a search in use is yellow";
        // The search text is emptied first, so that the next empty result comes from the category
        // alone and not from the leftover "nichts".
        form->SeekEd->clear();
        form->selectCategory(kbAvailableCylinders);
        form->SeekChange();
        EXPECT_EQ(text(form->noResultsPanel), "Keine entsprechenden Zylinder gefunden");
        EXPECT_EQ(form->GotoKeyBtn->text().toStdString(), "Zylinder aufrufen");
        EXPECT_FALSE(form->withBunchesCheck->isEnabled());
        form->EscBtn->click();
    });
    EXPECT_EQ(ShowKeyBoxForm().record, 0);
}

TEST_F(StockWindowsTest, StockCellsArePaintedInTheirColourUnlessSelected)
{
    // This gives one record for each kind of stock: K keeps 3, K2 has 0 and K3 becomes -2.
    db.setField(K3, "cnt", "-2");
    db.flushCacheAndSaveDB();
    // The colours are taken inside the modal loop and compared after it. If the action stops early
    // at its assertion they stay invalid colours and the comparisons fail as well.
    QColor k, k2, k3;
    whileModal([&] {
        TKeyBoxForm* form = keyBoxForm();
        form->selectCategory(kbAllKeys);
        form->SeekChange();
        // The selection is moved to a fourth record, because a selected row is drawn in the
        // selection colour and would hide the stock colour of a sampled row.
        form->Grid->cells().setRow(form->rowOfRecord(R));
        ASSERT_EQ(form->currentRecord(), R);
        // The window is enlarged so that the sampled rows lie within the viewport, and the events
        // are processed so that the new layout is in place before the picture is taken.
        form->resize(1000, 900);
        QApplication::processEvents();
        const QImage shot = form->Grid->viewport()->grab().toImage();
        auto colourAt = [&](std::int32_t record) {
            // The Qt model takes the row first and then the column, the reverse of
            // cells.cell(column, row). Mixing the two up reads another cell without any error.
            const QRect cell = form->Grid->visualRect(form->Grid->model()->index(form->rowOfRecord(record), 4));
            // The pixel lies three to the right of the cell's left edge at mid height, which keeps
            // it off the border between the cells.
            return shot.pixelColor(cell.left() + 3, cell.center().y());
        };
        k = colourAt(K);
        k2 = colourAt(K2);
        k3 = colourAt(K3);
        form->EscBtn->click();
    });
    (void)ShowKeyBoxForm();
    EXPECT_EQ(k, QColor(0xE0, 0xFF, 0xE0)) << "light green above 0";
    EXPECT_EQ(k3, QColor(0xFF, 0xE0, 0xE0)) << "light red below 0";
    EXPECT_EQ(k2, QApplication::palette().color(QPalette::Base)) << "no colour at 0";
}

// At 24,000 and 110,000 sets the "available" cell was cut on its left: "000 von 30000" for 6,000 available and
// "0 von 110000" for 10,000, which reads as none. Every stock figure stands whole, after a new search as well.
TEST_F(StockWindowsTest, LargeStockFiguresStandWhole)
{
    db.setField(K, "cnt", "10000");
    db.setField(K, "total", "110000");
    db.setField(K2, "cnt", "6000");
    db.setField(K2, "total", "30000");
    db.flushCacheAndSaveDB();
    std::vector<std::string> cut;
    whileModal([&] {
        TKeyBoxForm* form = keyBoxForm();
        // The check collects the texts that do not fit instead of asserting, because it runs once
        // after each of the two fillings and the result is judged when the window is closed.
        const auto check = [&] {
            // Pending layout work has to be done before the cell widths are measured, or the
            // widths of the previous filling could be read.
            QApplication::processEvents();
            const QFontMetrics metrics(form->Grid->font());
            const TGridCells& cells = form->Grid->cells();
            for (int row = 1; row < cells.rowCount(); ++row) {
                const QString text = QString::fromStdString(cells.cell(kKeyBoxStockColumn, row));
                const QRect cell = form->Grid->visualRect(form->Grid->model()->index(row, kKeyBoxStockColumn));
                // The width the text needs in the grid's font is compared with the width of the
                // cell as laid out. A text exactly as wide as its cell counts as whole.
                if (metrics.horizontalAdvance(text) > cell.width())
                    cut.push_back(text.toStdString());
            }
        };
        form->selectCategory(kbAllKeys);
        form->SeekChange();
        check();
        form->SeekEd->setText("K");
        check();
        form->EscBtn->click();
    });
    (void)ShowKeyBoxForm();
    // The message is evaluated only when the expectation fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(cut.empty()) << cut.front();
}

TEST_F(StockWindowsTest, ReopeningKeepsTheChoicesAndReselectsTheLastRecord)
{
    whileModal([this] {
        TKeyBoxForm* form = keyBoxForm();
        form->selectCategory(kbAllKeys);
        form->SeekEd->setText("K");
        const int row = form->rowOfRecord(K2);
        // Row 0 is the header, so a record that is listed has a row above 0.
        ASSERT_GT(row, 0);
        form->Grid->cells().setRow(row);
        // Moving the row from code is not a click, so the click handler is called by hand, as it
        // would run when a user picks the row. The second opening expects this record to be
        // selected again.
        form->GridClick();
        form->EscBtn->click();
    });
    EXPECT_EQ(ShowKeyBoxForm().record, 0);

    TKeyBoxJump jump;
    whileModal([this] {
        TKeyBoxForm* form = keyBoxForm();
        EXPECT_EQ(form->category(), int(kbAllKeys));
        EXPECT_EQ(form->SeekEd->text().toStdString(), "K");
        EXPECT_EQ(form->currentRecord(), K2);
        // This button ends the modal loop with a jump to the selected record, whereas EscBtn makes
        // the same call return record 0.
        form->GotoKeyBtn->click();
    });
    jump = ShowKeyBoxForm();
    EXPECT_EQ(jump.record, K2);
    EXPECT_EQ(jump.holder, 0);
    EXPECT_FALSE(jump.keyHolding) << "a row without holder shows the record itself";
}

// The parameter picks the button: true presses the one for the holder, false the one for the key.
// Each value runs as a test of its own.
class StockJumpTest : public StockWindowsTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StockJumpTest, IssuedKeyLeadsToItsHoldingOrToTheHolder)
{
    const bool toHolder = GetParam();
    (void)issueTwoToP();
    whileModal([this, toHolder] {
        TKeyBoxForm* form = keyBoxForm();
        form->selectCategory(kbIssuedKeys);
        form->SeekChange();
        EXPECT_EQ(gridNames(form), (std::vector<std::string>{" K"}));
        EXPECT_EQ(form->Grid->cells().cell(5, 0), " " + TextHolders().Text) << "the holders column";
        EXPECT_TRUE(form->GotoPersonBtn->isEnabled());
        (toHolder ? form->GotoPersonBtn : form->GotoKeyBtn)->click();
    });
    // Both buttons report P as the holder and differ in the other two fields: the holder button
    // gives record P without keyHolding, the key button gives record K with keyHolding set. For a
    // row without holder the key button gives holder 0 and no keyHolding.
    const TKeyBoxJump jump = ShowKeyBoxForm();
    EXPECT_EQ(jump.record, toHolder ? P : K);
    EXPECT_EQ(jump.holder, P);
    EXPECT_EQ(jump.keyHolding, !toHolder);
    // One remaining row is the header. The window still exists after the call, so its grid can be
    // read here.
    EXPECT_EQ(keyBoxForm()->Grid->cells().rowCount(), 1) << "the grid is emptied before a jump";
}

INSTANTIATE_TEST_SUITE_P(Buttons, StockJumpTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Holder" : "Record"; });

// Opened for the first time (from the menu) the overview lists the keys of every locking system.
TEST_F(StockWindowsTest, TheFirstOpeningListsEveryLockingSystem)
{
    // K is moved into a locking system, so it would be missing from the list if the first opening
    // showed only the records without one.
    db.setKeySystem(K, 1);
    whileModal([this] {
        TKeyBoxForm* form = keyBoxForm();
        EXPECT_EQ(ComboSelectedObject(form->KSCombo, 0), kKeyBoxAllSystems);
        EXPECT_EQ(gridNames(form), (std::vector<std::string>{" K"}));
        form->EscBtn->click();
    });
    (void)ShowKeyBoxForm();
}

TEST_F(StockWindowsTest, ChoosingALockingSystemListsItsGroupsAndWithoutSystemNone)
{
    // K3 and G1 share system 1 and are linked with each other, while the group "Other" gets no
    // system. Choosing system 1 must therefore offer G1 alone and list K3 alone.
    db.setKeySystem(K3, 1);
    const std::int32_t g = named(kKindGroup, "G1");
    db.setKeySystem(g, 1);
    (void)named(kKindGroup, "Other");
    db.link(K3, g, 4, kKindGroup);
    // No modal loop is needed here: the choices are preset, and the handlers are then called
    // directly on the window, which is not shown.
    PrepareKeyBoxForm(4, 1, g, "", "");
    TKeyBoxForm* form = keyBoxForm();
    // The filling state stays set until the end of the test and is taken back there, so the lists
    // change through the explicit handler calls in between.
    form->setFilling(true);
    EXPECT_EQ(form->category(), int(kbAllKeys));
    EXPECT_EQ(form->KSCombo->itemText(0).toStdString(), "alle Anlagen");
    EXPECT_EQ(form->KSCombo->itemText(1).toStdString(), "ohne Anlage");
    // One entry remains even when no particular system is chosen, as the later count of 1 shows. A
    // count of 2 is thus that entry and G1, and "Other" is left out.
    ASSERT_EQ(form->GroupCombo->count(), 2);
    EXPECT_EQ(form->GroupCombo->currentText().toStdString(), "G1");
    form->SeekChange();
    EXPECT_EQ(gridNames(form), (std::vector<std::string>{" K3"}));
    EXPECT_EQ(base(form->GroupCombo), QColor(255, 255, 0));

    ComboSelectObject(form->KSCombo, kKeyBoxWithoutSystem, 0);
    form->KSComboChange();
    EXPECT_EQ(form->GroupCombo->count(), 1) << "no groups without a particular system";
    // K3 is missing because it belongs to system 1. The three records listed have no system.
    EXPECT_EQ(gridNames(form), (std::vector<std::string>{" K", " K2", " R"}));
    form->setFilling(false);
}

TEST_F(StockWindowsTest, TickingOneMultiLineBoxUnticksTheOther)
{
    TKeyBoxForm* form = keyBoxForm();
    // Both directions are tried: the second click must clear the first box, and the third must
    // clear the second box again. click() also works on a window that is not shown.
    form->CabsMultiLineCheck->click();
    form->HoldersMultiLineCheck->click();
    EXPECT_FALSE(form->CabsMultiLineCheck->isChecked());
    form->CabsMultiLineCheck->click();
    EXPECT_FALSE(form->HoldersMultiLineCheck->isChecked());
}

// ---- inventory ----

TEST_F(StockWindowsTest, InventoryCountOfFourIsSavedOnlyAfterEditing)
{
    whileModal([this] {
        TIventurForm* form = inventoryForm();
        EXPECT_EQ(form->CntEd->text().toStdString(), "3");
        EXPECT_EQ(text(form->TotalLabel), "5");
        EXPECT_FALSE(form->SaveBtn->isEnabled()) << "disabled until the count is edited";
        // The old text is selected so that the typed 4 replaces the 3 instead of being added to
        // it. Key events count as editing by the user, which a plain setText does not signal
        // through textEdited.
        form->CntEd->selectAll();
        QTest::keyClicks(form->CntEd, "4");
        EXPECT_TRUE(form->SaveBtn->isEnabled());
        form->RemEd->setText("gezählt");
        form->SaveBtn->click();
    });
    EXPECT_TRUE(ShowInventoryForm(K));
    EXPECT_EQ(reopened()->getField(K, "cnt"), "4");
    // The history line holds the new count before the total: 3 of 5 becomes "4 / 5", since only
    // the count was edited.
    EXPECT_EQ(lastHistoryItems().at("stock"), "4 / 5");
    EXPECT_EQ(lastHistoryItems().at("r"), "gezählt");
}

struct InventoryStayCase {
    const char* name;
    const char* typed;
    // True if the save answers with an error box and the field turns to the invalid colour, false
    // if it is refused without either.
    bool message;
};

class InventoryStaysOpenTest : public StockWindowsTest, public ::testing::WithParamInterface<InventoryStayCase>
{
};

TEST_P(InventoryStaysOpenTest, NothingIsWrittenAndTheDialogStays)
{
    const InventoryStayCase& c = GetParam();
    // The number of history lines is taken before the window opens and compared afterwards, so an
    // entry written by a refused save would show.
    const std::size_t lines = historyLines(2025).size();
    bool stayed = false;
    bool invalidColour = false;
    whileModal([&] {
        TIventurForm* form = inventoryForm();
        // The field refuses such keys as they are typed; a text that reaches it another way is refused by the save.
        form->CntEd->setText(QString::fromUtf8(c.typed));
        // The text was set from code, so the change handler is called by hand to bring the save
        // button and the colour up to date.
        form->CntEdChange();
        form->SaveBtn->click();
        // Visibility and colour are read right after the click on save, because the cancel click
        // below closes the window in any case.
        stayed = form->isVisible();
        invalidColour = form->CntEd->palette().color(QPalette::Base) == QColor(0xFF, 0xA0, 0xA0);
        form->CancelBtn->click();
    });
    EXPECT_FALSE(ShowInventoryForm(K));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(invalidColour, c.message);
    EXPECT_EQ(errors().size(), c.message ? 1u : 0u);
    EXPECT_EQ(reopened()->getField(K, "cnt"), "3");
    EXPECT_EQ(historyLines(2025).size(), lines);
}

// "-2" is a whole number but below zero and is refused silently. "3x" is no number at all and
// brings one error box and the coloured field.
const InventoryStayCase kStays[] = {
    {"Negative", "-2", false},
    {"NoWholeNumber", "3x", true},
};
INSTANTIATE_TEST_SUITE_P(Counts, InventoryStaysOpenTest, ::testing::ValuesIn(kStays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StockWindowsTest, InventoryWindowIsWideEnoughForItsWholeCaption)
{
    int shown = 0;
    int caption = 0;
    whileModal([&] {
        TIventurForm* form = inventoryForm();
        // The width is read while the window is open, when its final size has been set.
        shown = form->width();
        // The caption is measured in bold, since title bars often use a bold font and bold text is
        // usually the wider one.
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The title bar holds the caption beside the window's icon and its three buttons.
        caption = QFontMetrics(bold).horizontalAdvance(form->windowTitle()) + 100;
        form->CancelBtn->click();
    });
    EXPECT_FALSE(ShowInventoryForm(K));
    EXPECT_GE(shown, caption);
}

TEST_F(StockWindowsTest, InventoryCancelWritesNothing)
{
    const std::size_t lines = historyLines(2025).size();
    whileModal([] { inventoryForm()->CancelBtn->click(); });
    EXPECT_FALSE(ShowInventoryForm(K));
    EXPECT_EQ(historyLines(2025).size(), lines);
}

// ---- barcodes ----

class BarcodeWindowTest : public StockWindowsTest
{
protected:
    // The base setup comes first because it provides db and K. K then holds a code that other
    // records must not take, and the door holds one whose record is of a kind not edited in this
    // window.
    void SetUp() override
    {
        StockWindowsTest::SetUp();
        db.setField(K, "bc", "ABC1234");
        door = named(kKindDoor, "T");
        db.setField(door, "bc", "DOOR777");
        db.flushCacheAndSaveDB();
    }
    std::int32_t door = 0;
};

TEST_F(BarcodeWindowTest, ARecordWithACodeOpensReadOnlyAndEditingRefusesAnotherRecordsCode)
{
    // K2 gets a code of its own, so that the window opens read-only and EditBtn has to be pressed
    // before typing.
    db.setField(K2, "bc", "OWN7777");
    db.flushCacheAndSaveDB();
    whileModal([this] {
        TBarcodeForm* form = barcodeForm();
        EXPECT_EQ(form->ObjEd->text().toStdString(), "K2");
        EXPECT_TRUE(form->BarcodeEd->isReadOnly());
        EXPECT_EQ(form->focusWidget(), form->GotoBtn);
        form->EditBtn->click();
        EXPECT_FALSE(form->BarcodeEd->isReadOnly());
        form->BarcodeEd->setText("abc123");
        EXPECT_EQ(text(form->StatusLabel), "Geben Sie einen Barcode ein.") << "six characters are not looked up";
        // The seventh character starts the look-up, and "abc1234" finds the stored "ABC1234", so
        // case is ignored.
        form->BarcodeEd->setText("abc1234");
        EXPECT_EQ(text(form->StatusLabel), "Dieser Code wird bereits verwendet.");
        EXPECT_FALSE(form->SaveBtn->isEnabled());
        // A code not yet in use is what a given record may take, so the save is enabled. In a
        // look-up without a record the same status leaves it disabled.
        form->BarcodeEd->setText("NEW7777");
        EXPECT_EQ(text(form->StatusLabel), "Dieser Code ist noch nicht bekannt.");
        EXPECT_TRUE(form->SaveBtn->isEnabled());
        form->SaveBtn->click();
    });
    EXPECT_EQ(ShowBarcodeForm(K2), 0) << "saving closes without a result";
    EXPECT_EQ(reopened()->getField(K2, "bc"), "NEW7777");
}

TEST_F(BarcodeWindowTest, ARecordWithoutCodeOpensForTyping)
{
    whileModal([this] {
        TBarcodeForm* form = barcodeForm();
        EXPECT_FALSE(form->BarcodeEd->isReadOnly());
        EXPECT_EQ(form->focusWidget(), form->BarcodeEd);
        // The save is enabled from the start, with the field still empty.
        EXPECT_TRUE(form->SaveBtn->isEnabled());
        form->EscBtn->click();
    });
    EXPECT_EQ(ShowBarcodeForm(K3), 0);
}

TEST_F(BarcodeWindowTest, LookUpOfAnUnknownCodeDisablesEverythingAndAKnownOneLeadsToItsRecord)
{
    whileModal([this] {
        TBarcodeForm* form = barcodeForm();
        form->BarcodeEd->setText("ZZZ9999");
        EXPECT_EQ(text(form->StatusLabel), "Dieser Code ist noch nicht bekannt.");
        EXPECT_FALSE(form->GotoBtn->isEnabled());
        EXPECT_FALSE(form->EditBtn->isEnabled());
        EXPECT_FALSE(form->SaveBtn->isEnabled());
        form->BarcodeEd->setText("abc1234");
        EXPECT_EQ(form->ObjEd->text().toStdString(), "K");
        EXPECT_TRUE(form->GotoBtn->isEnabled());
        EXPECT_FALSE(form->SaveBtn->isEnabled()) << "shown, not editable";
        form->GotoBtn->click();
    });
    // Record 0 opens the window as a plain look-up, and the call then returns the record found.
    // Closing it with EscBtn returns 0.
    EXPECT_EQ(ShowBarcodeForm(0), K);
}

TEST_F(BarcodeWindowTest, LookUpEditingNeedsTheRightOfTheFoundRecordsKind)
{
    gUserAuth->Levels[UserCanEditKeys] = UaNo;
    whileModal([this] {
        TBarcodeForm* form = barcodeForm();
        form->BarcodeEd->setText("ABC1234");
        // The button is enabled although the right is missing: the right is asked on the click,
        // which then reports one error and leaves the field read-only.
        ASSERT_TRUE(form->EditBtn->isEnabled());
        form->EditBtn->click();
        EXPECT_TRUE(form->BarcodeEd->isReadOnly()) << "refused without the key right";
        EXPECT_FALSE(form->SaveBtn->isEnabled());
        EXPECT_EQ(errors().size(), 1u);
        form->EscBtn->click();
    });
    EXPECT_EQ(ShowBarcodeForm(0), 0);

    // The key right is still withdrawn in this second round. For a door the button itself is
    // disabled, so no click and no further message are needed.
    whileModal([] {
        TBarcodeForm* form = barcodeForm();
        form->BarcodeEd->setText("DOOR777");
        EXPECT_EQ(form->ObjEd->text().toStdString(), "T");
        EXPECT_FALSE(form->EditBtn->isEnabled()) << "a door's code is not edited here";
        EXPECT_TRUE(form->GotoBtn->isEnabled());
        form->EscBtn->click();
    });
    EXPECT_EQ(ShowBarcodeForm(0), 0);
}

} // namespace
