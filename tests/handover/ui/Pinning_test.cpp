// The pinning display and the pinning editor on the offscreen platform: display rows and height, typing into the
// grid (capitals, refused characters, sums, layers opening), the key cuts computed on opening and "Aktualisieren"
// only, and the texts OK and Cancel return.
#include "handover/ui/PinningFormUnit.h"
#include "handover/ui/PinningFrameUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/StringList.h"
#include "store/CoreModelTestSupport.h"
#include "store/PinningTree.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Both halves of this file work on one pin text: a leading field, the sums and the rows, separated
// by tabs, with each row ended by a semicolon and holding one character per chamber. The first row
// holds the rotor pins. TPinningFrame displays such a text, while TPinningForm opens it as a grid
// of cells, recomputes the sums and key cuts, and writes it back through ResultText.
class PinningFrameTest : public testing::Test
{
protected:
    // Joins caption and value with a bar, from the top row down, so one comparison covers texts
    // and order.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < frame.RowCount(); ++i)
            rows.push_back(frame.CaptionLabel(i)->text().toStdString() + "|" +
                           frame.ValueLabel(i)->text().toStdString());
        return rows;
    }

    // Declared before the frame, so German is in force when the frame is built and until after it
    // is destroyed.
    LanguageScope language{lngGerman};
    TPinningFrame frame{nullptr};
};

TEST_F(PinningFrameTest, EmptyPinTextShowsOneDashRow)
{
    int told = 0;
    frame.OnHeightChanged = [&told] { ++told; };
    EXPECT_EQ(shown(), (std::vector<std::string>{"-|"}));
    frame.ShowPinning("");
    EXPECT_EQ(shown(), (std::vector<std::string>{"-|"}));
    EXPECT_EQ(frame.height(), 32);
    // The callback was set after construction, so this one call comes from ShowPinning, although
    // the dash row was already there.
    EXPECT_EQ(told, 1);
}

TEST_F(PinningFrameTest, RowsFromTheSumDownToTheRotorPinsAndTheHeightFollows)
{
    int told = 0;
    frame.OnHeightChanged = [&told, this] {
        ++told;
        EXPECT_EQ(frame.height(), 16 * frame.RowCount() + 16) << "told after the height changed";
    };
    // The frame shows the sum field as it is given and does not add up the rows: the columns here
    // make 853, and 753 is displayed. Rows are listed in reverse, so the rotor pins "421" come
    // last.
    frame.ShowPinning("KS 7\t753\t421;332;1;");
    EXPECT_EQ(shown(),
              (std::vector<std::string>{"Summe|753", "Aufbaustifte|1", "Aufbaustifte|332", "Rotorstifte|421"}));
    EXPECT_EQ(frame.LeadingField(), "KS 7");
    // Four rows of 16 pixels plus 16 make 80; the single dash row below gives 32.
    EXPECT_EQ(frame.height(), 80);
    for (int i = 0; i < frame.RowCount(); ++i) {
        EXPECT_EQ(frame.CaptionLabel(i)->pos(), QPoint(4, 16 * i + 4));
        EXPECT_EQ(frame.ValueLabel(i)->pos(), QPoint(100, 16 * i + 4));
    }

    // Without a sum the display falls back to the dash row, even though a row of rotor pins is
    // present.
    frame.ShowPinning("KS 7\t\t421;");
    EXPECT_EQ(shown(), (std::vector<std::string>{"-|"}));
    EXPECT_EQ(frame.height(), 32);
    EXPECT_EQ(told, 2);
}

TEST_F(PinningFrameTest, CaptionsAreTranslated)
{
    // Overrides the fixture's German until the end of the test. The frame was built under German,
    // so the captions must be taken from the language in force when ShowPinning runs.
    LanguageScope english(lngEnglish, true);
    frame.ShowPinning("\t4\t4;3;");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Sum|4", "Build-up pins|3", "Rotor pins|4"}));
}

// After a pinning was saved the cylinder page drew "Summe / Aufbaustifte / Rotorstifte" over its "Anzahl" row: the
// frame only resized itself, and the page's layout kept the old room. The layout now gives the rows their room, and
// a caption longer than its column (English "Build-up pins") keeps clear of the values.
TEST(PinningFrameInAPage, TheRowsBelowMoveDownAndCaptionsKeepClearOfTheValues)
{
    LanguageScope english(lngEnglish, true);
    QWidget page;
    auto* layout = new QGridLayout(&page);
    auto* frame = new TPinningFrame(&page);
    frame->OnHeightChanged = [&page] { page.updateGeometry(); };
    auto* below = new QLabel(QStringLiteral("Quantity"), &page);
    layout->addWidget(new QLabel(QStringLiteral("Pinning:"), &page), 0, 0, Qt::AlignTop);
    layout->addWidget(frame, 0, 1);
    layout->addWidget(below, 1, 1);
    // The empty third row takes the spare height. Otherwise the layout would share it among the
    // rows above, and the gap could hide an overlap.
    layout->setRowStretch(2, 1);
    page.resize(400, 400);
    page.show();
    frame->ShowPinning("KS 7\t753\t421;332;1;");
    // Delivers the pending layout requests; activating the layout afterwards makes sure the
    // positions read below are current.
    QApplication::processEvents();
    layout->activate();
    EXPECT_EQ(frame->height(), 80);
    EXPECT_GE(below->y(), frame->y() + frame->height()) << "the row below lies under the pinning";
    for (int i = 0; i < frame->RowCount(); ++i) {
        const QLabel* caption = frame->CaptionLabel(i);
        EXPECT_LE(caption->x() + caption->width(), frame->ValueLabel(i)->x()) << caption->text().toStdString();
        EXPECT_LE(frame->ValueLabel(i)->x() + frame->ValueLabel(i)->width(), frame->width());
    }
}

// The helpers send real key events to the cells, so typing passes through the same checks, focus
// moves and recalculation as a user's input.
class PinningFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without an active window Qt reports no focus widget, and the focus checks could not
        // work.
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
    }
    // The characters go to the cell looked up here, even if a filled cell has passed the focus on
    // meanwhile.
    void type(int row, int chamber, const char* text)
    {
        QLineEdit* cell = form.Cell(row, chamber);
        cell->setFocus();
        QTest::keyClicks(cell, text);
    }
    void clear(int row, int chamber)
    {
        QLineEdit* cell = form.Cell(row, chamber);
        cell->setFocus();
        cell->selectAll();
        QTest::keyClick(cell, Qt::Key_Delete);
    }
    // Gives one character per chamber, with a dot for an empty label, so the position in the
    // string is the chamber number.
    std::string sums() const
    {
        std::string s;
        for (int c = 0; c < kPinChambers; ++c)
            s += form.SumLabel(c)->text().isEmpty() ? std::string(".") : form.SumLabel(c)->text().toStdString();
        return s;
    }
    // Reads the model behind the list, so entries scrolled out of view are included.
    std::vector<std::string> cuts() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < form.Cuts()->rowCount(); ++i)
            lines.push_back(form.Cuts()->index(i).data().toString().toStdString());
        return lines;
    }

    LanguageScope language{lngGerman};
    TPinningForm form;
};

TEST_F(PinningFormTest, AllNineRowsLieInsideTheGridPanel)
{
    const QRect panel = form.PinPanel->rect();
    for (int row = 0; row < kPinRows; ++row)
        for (int chamber = 0; chamber < kPinChambers; ++chamber) {
            const QRect cell = form.Cell(row, chamber)->geometry();
            EXPECT_TRUE(panel.contains(cell)) << "row " << row << " chamber " << chamber;
            // Cells are 16 pixels apart across and 24 down: the last one, row 8 and chamber 6,
            // starts at (194, 228).
            EXPECT_EQ(cell.topLeft(), QPoint(98 + 16 * chamber, 36 + 24 * row));
        }
    EXPECT_FALSE(form.PinPanel->geometry().intersects(form.CutsPanel->geometry()));
    EXPECT_TRUE(form.rect().contains(form.CutsPanel->geometry()));
    // The button's place is relative to the pin panel, so it is moved by the panel's position
    // before being compared with the panel's place in the form.
    EXPECT_TRUE(form.PinPanel->geometry().contains(form.SaveBtn->geometry().translated(form.PinPanel->pos())));
}

TEST_F(PinningFormTest, EmptyPinTextOpensAnEmptyGridWithOnlyTheRotorRow)
{
    form.Open(12, "");
    EXPECT_EQ(form.Grid(), TPinGrid());
    EXPECT_EQ(form.CylinderId(), 12);
    EXPECT_TRUE(cuts().empty());
    for (int chamber = 0; chamber < kPinChambers; ++chamber) {
        EXPECT_FALSE(form.Cell(0, chamber)->isHidden());
        EXPECT_TRUE(form.Cell(1, chamber)->isHidden());
    }
    EXPECT_EQ(sums(), ".......");
    // The two separators are written even when the three fields are empty, which sets this text
    // apart from the empty string EditPinning returns on Cancel.
    EXPECT_EQ(form.ResultText(), "\t\t");
}

TEST_F(PinningFormTest, TypingCapitalisesRefusesAndMovesRight)
{
    form.Open(1, "");
    type(0, 0, "a");
    EXPECT_EQ(form.Cell(0, 0)->text(), "A");
    EXPECT_EQ(QApplication::focusWidget(), form.Cell(0, 1)) << "a filled cell passes the focus right";
    type(0, 1, "+");
    EXPECT_EQ(form.Cell(0, 1)->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), form.Cell(0, 1));
    // insert passes the two-byte UTF-8 letter to the cell as one character, which the plain text
    // sent by type cannot do.
    form.Cell(0, 1)->insert(QString::fromUtf8("\xc3\xa4"));
    EXPECT_EQ(form.Cell(0, 1)->text(), "") << "a non-ASCII letter is refused";
    type(0, 6, "7");
    EXPECT_EQ(form.Cell(0, 6)->text(), "7");
    EXPECT_EQ(QApplication::focusWidget(), form.Cell(0, 6)) << "no chamber to the right";
}

TEST_F(PinningFormTest, SumsAndLayersFollowTheTyping)
{
    form.Open(1, "");
    type(0, 0, "4");
    EXPECT_FALSE(form.Cell(1, 0)->isHidden()) << "the layer opens below the filled cell";
    EXPECT_TRUE(form.Cell(2, 0)->isHidden());
    EXPECT_TRUE(form.Cell(1, 1)->isHidden());
    // Layers must be filled from the top down, since a cell is hidden until the one above it holds
    // something.
    type(1, 0, "3");
    type(2, 0, "3");
    // A sum of ten is written as its last digit, 0. The fourth layer makes 11, which no longer
    // fits one character and gives "?".
    EXPECT_EQ(sums(), "0......") << "4 + 3 + 3 = 10";
    type(3, 0, "1");
    EXPECT_EQ(sums(), "?......");

    type(0, 1, "X");
    EXPECT_EQ(sums(), "?......") << "no digit: no sum";
    type(0, 2, "2");
    type(1, 2, "-");
    type(2, 2, "5");
    // Chamber 2 adds 2 and 5 to 7. Chamber 1 stays empty because of the letter, while chamber 0
    // keeps its "?".
    EXPECT_EQ(sums(), "?.7....") << "the \"-\" is skipped";

    // Clearing the rotor pin of chamber 1 hides its empty cell below.
    EXPECT_FALSE(form.Cell(1, 1)->isHidden());
    clear(0, 1);
    EXPECT_TRUE(form.Cell(1, 1)->isHidden());
    // Clearing chamber 2's rotor pin keeps the filled cell below visible.
    clear(0, 2);
    // The cell below holds "-". Hiding it would leave a character in the grid that the user could
    // not see or remove.
    EXPECT_FALSE(form.Cell(1, 2)->isHidden());
}

TEST_F(PinningFormTest, KeyCutsComputedOnOpeningAndRefreshOnly)
{
    form.Open(1, "L\t23\t123;11;");
    // A cut may end at each layer, so depths add up: chamber 1 gives 1 or 2, chamber 2 gives 2 or
    // 3 and chamber 3 gives 3, which makes four combinations.
    EXPECT_EQ(cuts(), (std::vector<std::string>{"123", "133", "223", "233"}));

    type(2, 0, "5");
    EXPECT_TRUE(cuts().empty()) << "a keystroke leaves the cuts stale, uncomputed";
    type(2, 1, "1");
    EXPECT_TRUE(cuts().empty());

    form.RefreshBtn->click();
    TStringList expected;
    // The expected list comes from the same tree function, fed with the grid as typed, so this
    // checks that the button hands over the current rows.
    FillPinningTree(form.Grid().rowsText(), false, expected);
    std::vector<std::string> lines;
    for (int i = 0; i < expected.count(); ++i)
        lines.push_back(expected[i]);
    EXPECT_EQ(cuts(), lines);
    // 3 times 3 times 1 combinations.
    EXPECT_EQ(lines.size(), 9u) << "three layers in chambers 1 and 2, one in chamber 3";
}

TEST_F(PinningFormTest, AFullGridIsListedInOneGo)
{
    std::string rows;
    for (int row = 0; row < 4; ++row)
        rows += "1111111;";
    form.Open(1, "\t\t" + rows);
    // Four layers in seven chambers give 4 to the power of 7, or 16384 cuts. They must be in the
    // model right after opening, not loaded while scrolling.
    EXPECT_EQ(form.Cuts()->rowCount(), 4 * 4 * 4 * 4 * 4 * 4 * 4);
    EXPECT_EQ(cuts().front(), "1111111");
}

TEST_F(PinningFormTest, EditPinningOkOnAnUnchangedGridRecomputesTheSums)
{
    form.hide();
    // EditPinning blocks until the editor is closed, so the click is queued beforehand and fires
    // in its event loop.
    QTimer::singleShot(0, [] { pinningForm()->SaveBtn->click(); });
    // The leading field is kept, "stale" is replaced by 1+1, 2+1 and 3, giving 233, and the fourth
    // field is dropped.
    EXPECT_EQ(EditPinning(5, "KS 7\tstale\t123;11;\tmore"), "KS 7\t233\t123;11;");
    ASSERT_NE(pinningForm(), nullptr);
    EXPECT_EQ(pinningForm()->CylinderId(), 5);
}

TEST_F(PinningFormTest, EditPinningCancelReturnsNothingAndNothingSurvives)
{
    form.hide();
    QTimer::singleShot(0, [] {
        // The changed cell must reach neither the returned text nor the next opening, which the
        // second call checks.
        pinningForm()->Cell(0, 0)->setText("9");
        pinningForm()->EscBtn->click();
    });
    EXPECT_EQ(EditPinning(5, "\t1\t1;"), "");
    QTimer::singleShot(0, [] {
        EXPECT_EQ(pinningForm()->Cell(0, 0)->text(), "1") << "reloaded from the pin text";
        pinningForm()->SaveBtn->click();
    });
    EXPECT_EQ(EditPinning(5, "\t1\t1;"), "\t1\t1;");
}

TEST_F(PinningFormTest, RowsZeroToTwoSavedAndLoadedAgain)
{
    form.Open(3, "");
    type(0, 0, "4");
    type(0, 1, "2");
    type(1, 0, "3");
    type(1, 1, "1");
    type(2, 0, "1");
    const std::string saved = form.ResultText();
    // Chamber 0 adds 4, 3 and 1 to 8, chamber 1 adds 2 and 1 to 3. Empty chambers at the end of a
    // row are not written.
    EXPECT_EQ(saved, "\t83\t42;31;1;");

    // A second form has no state from the typing, so what it shows comes from the saved text
    // alone.
    TPinningForm again;
    again.Open(3, saved);
    EXPECT_EQ(again.Grid(), form.Grid());
    EXPECT_EQ(again.Cell(2, 0)->text(), "1");
    EXPECT_FALSE(again.Cell(2, 0)->isHidden());
    EXPECT_FALSE(again.Cell(3, 0)->isHidden()) << "the layer below the filled row is open";
    EXPECT_TRUE(again.Cell(3, 1)->isHidden());
}

// Tab walks the editor as it is shown: every open cell row by row from the rotor pins down, then OK, Cancel,
// "Aktualisieren" and the key cuts, and round again; Shift+Tab walks back. The editor opens in the first cell.
TEST_F(PinningFormTest, TabWalksTheOpenCellsRowByRowThenTheButtons)
{
    TPinningForm editor;
    // Two rotor pins open two cells in row 1, and the 3 below the first opens one in row 2.
    // Together with the seven rotor cells that makes ten stops.
    editor.Open(4, "\t\t42;3;");
    editor.show();
    editor.activateWindow();
    QApplication::setActiveWindow(&editor);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), editor.Cell(0, 0));

    std::vector<std::string> expected;
    for (int chamber = 0; chamber < kPinChambers; ++chamber)
        expected.push_back("Cell0_" + std::to_string(chamber));
    for (const char* open : {"Cell1_0", "Cell1_1", "Cell2_0"})
        expected.push_back(open);
    for (const char* rest : {"SaveBtn", "EscBtn", "RefreshBtn", "CutsMemo", "Cell0_0"})
        expected.push_back(rest);
    // The expected list begins and ends with the first cell, so 14 key presses for 15 names close
    // the round.
    const auto walk = [&](Qt::KeyboardModifiers modifiers) {
        editor.Cell(0, 0)->setFocus();
        std::vector<std::string> seen{"Cell0_0"};
        for (std::size_t i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            seen.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                       : std::string("(none)"));
        }
        return seen;
    };
    EXPECT_EQ(walk(Qt::NoModifier), expected);
    // Because the round starts and ends in the same cell, the reversed list is the path backwards.
    std::vector<std::string> back(expected.rbegin(), expected.rend());
    EXPECT_EQ(walk(Qt::ShiftModifier), back);
}

} // namespace
