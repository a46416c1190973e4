// The rules every field follows, on plain widgets: the steppers' keys and wheel, Tab out of a multi-line field, the
// wheel over a choice without focus, and a figure field that never cuts its figure.
#include "foundation/ui/FieldRules.h"
#include "foundation/ui/FigureField.h"
#include "foundation/ui/UpDown.h"
#include "support/KeyboardWalk.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

using keyboardwalk::turnWheel;

// A shown window of its own with the widgets side by side, in the order made.
class FieldsTest : public ::testing::Test
{
protected:
    // gtest makes a new fixture for each test, so each begins with an empty window and no widget
    // or focus is left over from the test before.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        layout = new QHBoxLayout(window.get());
    }
    // The window goes in as the last constructor argument, after the caller's own:
    // add<QTableWidget>(3, 2) becomes QTableWidget(3, 2, window). The window is thereby the parent
    // and deletes the widget; the pointer returned is only borrowed. Tab order follows the order
    // of creation, so the order of the add calls is part of what a test checks.
    template <class Widget, class... Args> Widget* add(Args&&... args)
    {
        auto* widget = new Widget(std::forward<Args>(args)..., window.get());
        layout->addWidget(widget);
        return widget;
    }
    // Called once the widgets are in place and before any focus or key, because focus is only
    // given within an active window. A failed ASSERT here leaves this method alone, not the test
    // that called it.
    void show()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The key goes to whichever widget holds the focus at this moment, not to a named one, so a
    // run of presses follows the focus as Tab moves it. Some widget must have the focus before the
    // first press.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    std::unique_ptr<QWidget> window;
    // Owned by the window it was made for, and gone with it.
    QHBoxLayout* layout = nullptr;
};

// A stepper with a buddy has no focus of its own: it lives on the field's keys and wheel. The test
// keeps one running total through keys, wheel, loss of focus and hidden arrows, so each expected
// number builds on the one before.
TEST_F(FieldsTest, AFieldsStepperStepsWithTheFieldsKeysAndWithItsWheelOnlyWhileItHasTheFocus)
{
    auto* field = add<QLineEdit>();
    auto* stepper = new TUpDown(window.get());
    layout->addWidget(stepper);
    stepper->setBuddy(field);
    auto* other = add<QLineEdit>();
    int value = 0;
    // The total of all steps, up as +1 and down as -1; a step too many or in the wrong direction
    // shows in every later check.
    QObject::connect(stepper, &TUpDown::stepped, [&value](bool up) { value += up ? 1 : -1; });
    show();
    EXPECT_EQ(stepper->focusPolicy(), Qt::NoFocus);
    field->setFocus(Qt::TabFocusReason);
    // Running totals, not single steps: 1, 2, 1, 0. Left and Right leave it at 0, since in a field
    // beside upright arrows they belong to the text cursor.
    for (const auto& [key, expected] :
         {std::pair{Qt::Key_Up, 1}, std::pair{Qt::Key_PageUp, 2}, std::pair{Qt::Key_Down, 1},
          std::pair{Qt::Key_PageDown, 0}, std::pair{Qt::Key_Left, 0}, std::pair{Qt::Key_Right, 0}}) {
        press(key);
        EXPECT_EQ(value, expected) << key;
    }
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(value, 0) << "a key with a modifier is the field's";
    turnWheel(field, 2);
    EXPECT_EQ(value, 2);
    // A fine wheel's parts of a notch add up to one step.
    for (int part = 0; part < 4; ++part) {
        // Built by hand because a quarter notch is needed: a full notch is 120 units of angle, so
        // four events of -30 make one step down, from 2 to 1. Stepping on each event would end at
        // -2, and dropping the small ones would leave 2.
        QWheelEvent wheel(QPointF(4, 4), field->mapToGlobal(QPointF(4, 4)), QPoint(), QPoint(0, -30), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
    }
    EXPECT_EQ(value, 1);
    turnWheel(stepper->UpBtn, 1);
    EXPECT_EQ(value, 2) << "over the focused field's arrows the wheel steps as over the field";
    turnWheel(stepper->DownBtn, -1);
    EXPECT_EQ(value, 1);
    // The stepper was made between the two fields, so this Tab would stop at it if it took the
    // focus.
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), other) << "Tab goes from the field to the next field";
    turnWheel(field, 3);
    EXPECT_EQ(value, 1) << "the wheel over a field without the focus steps nothing";
    turnWheel(stepper->UpBtn, 2);
    EXPECT_EQ(value, 1) << "nor over its arrows";
    // The turns over the field and its arrows must not draw the focus to them either; otherwise
    // the next turn would step.
    EXPECT_EQ(QApplication::focusWidget(), other);
    // The field has the focus again for this key, so only the hidden arrows can be what keeps the
    // total at 1.
    stepper->hide();
    field->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Up);
    EXPECT_EQ(value, 1) << "hidden arrows step nothing";
}

// Without a buddy the stepper itself takes the focus, and its direction decides which arrow keys
// step it. What is disabled narrows this: one arrow stops its own direction, both take the stepper
// out of the Tab order.
TEST_F(FieldsTest, AStepperWithoutAFieldIsATabStopOfItsOwnAndStepsWithItsKeys)
{
    auto* before = add<QLineEdit>();
    // Made without add, since this constructor takes the parent first and add passes it last.
    auto* stepper = new TUpDown(window.get(), Qt::Horizontal, QSize(20, 20));
    layout->addWidget(stepper);
    auto* after = add<QLineEdit>();
    int value = 0;
    QObject::connect(stepper, &TUpDown::stepped, [&value](bool up) { value += up ? 1 : -1; });
    show();
    before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), stepper);
    // Lying arrows turn the keys round: Right and Left step, Up and Down do nothing, and the page
    // keys step in either direction of layout. The totals run 1, 2, 1, 0, 0, 0.
    for (const auto& [key, expected] :
         {std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_PageUp, 2}, std::pair{Qt::Key_Left, 1},
          std::pair{Qt::Key_PageDown, 0}, std::pair{Qt::Key_Up, 0}, std::pair{Qt::Key_Down, 0}}) {
        press(key);
        EXPECT_EQ(value, expected) << key;
    }
    turnWheel(stepper, -2);
    EXPECT_EQ(value, -2);
    // The down arrow stays enabled, so the stepper keeps the focus and only the step up is
    // blocked.
    stepper->UpBtn->setEnabled(false);
    press(Qt::Key_Right);
    EXPECT_EQ(value, -2) << "a disabled arrow steps by no key either";
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    // A turn downwards, because that arrow is still enabled: only the missing focus can hold the
    // total at -2.
    turnWheel(stepper, -1);
    EXPECT_EQ(value, -2) << "without the focus the wheel steps nothing";
    // Both arrows disabled: nothing to step, and Tab passes by.
    stepper->DownBtn->setEnabled(false);
    before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    for (const QToolButton* arrow : {stepper->UpBtn, stepper->DownBtn}) {
        EXPECT_EQ(arrow->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(arrow->autoRepeat()) << "held down, an arrow goes on stepping";
    }
}

// Tab must leave both kinds of multi-line field without being typed, in both directions, while
// Enter still breaks the line.
TEST_F(FieldsTest, TabGoesOnFromAMultiLineFieldAndEnterStaysALineBreak)
{
    auto* first = add<QLineEdit>();
    auto* plain = add<QPlainTextEdit>();
    auto* rich = add<QTextEdit>();
    auto* last = add<QLineEdit>();
    show();
    first->setFocus(Qt::TabFocusReason);
    for (QWidget* next : std::initializer_list<QWidget*>{plain, rich, last}) {
        // Typing happens only in the second round, when the plain field has the focus: the line
        // edit of the first round and the QTextEdit of the third both fail this cast. So the rich
        // field must stay empty at the end, and a Tab typed into it would show there.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) {
            QTest::keyClicks(memo, "Nummer");
            press(Qt::Key_Return);
            QTest::keyClicks(memo, "Wert");
        }
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), rich);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), plain);
    EXPECT_EQ(plain->toPlainText(), "Nummer\nWert");
    EXPECT_EQ(rich->toPlainText(), "");
}

// Ctrl+Tab types a Tab where it switches no page (a template's indent); on a tab page it goes to the next page and
// types nothing.
TEST_F(FieldsTest, CtrlTabTypesATabIntoAMultiLineFieldOnNoTabPage)
{
    auto* loose = add<QPlainTextEdit>();
    auto* rich = add<QTextEdit>();
    auto* tabs = add<QTabWidget>();
    // Made without a parent: addTab hands the page to the tab widget, which owns it from then on.
    auto* paged = new QPlainTextEdit;
    tabs->addTab(paged, QStringLiteral("Eins"));
    tabs->addTab(new QWidget, QStringLiteral("Zwei"));
    show();
    for (QWidget* memo : std::initializer_list<QWidget*>{loose, rich}) {
        memo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(memo, "a");
        press(Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(memo, "b");
        EXPECT_EQ(QApplication::focusWidget(), memo);
    }
    EXPECT_EQ(loose->toPlainText(), "a\tb");
    EXPECT_EQ(rich->toPlainText(), "a\tb");
    paged->setFocus(Qt::TabFocusReason);
    // The first page is current, so the move is from 0 to 1; the empty text below proves that the
    // key did not also type.
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(paged->toPlainText(), "");
    // The text is still the one typed above, so a Tab let through would make it longer.
    loose->setReadOnly(true);
    loose->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(loose->toPlainText(), "a\tb") << "a field that only shows takes nothing";
}

// The arrows on the tabs, the wheel over them and Ctrl+Tab in a page go only to pages that have a tab shown: the
// hidden ones are passed by as the disabled ones are.
TEST_F(FieldsTest, ArrowsWheelAndCtrlTabGoOnlyToPagesWithATab)
{
    auto* tabs = add<QTabWidget>();
    auto* typing = new QLineEdit;
    tabs->addTab(typing, QStringLiteral("0"));
    for (const char* caption : {"1", "2", "3", "4", "5"})
        tabs->addTab(new QLineEdit, QString::fromLatin1(caption));
    // Hidden and disabled tabs keep their index. With 1 and 3 hidden and 4 disabled, the pages
    // left to reach are 0, 2 and 5, the only numbers in the lists below.
    tabs->setTabVisible(1, false);
    tabs->setTabVisible(3, false);
    tabs->setTabEnabled(4, false);
    show();
    QTabBar* bar = tabs->tabBar();
    bar->setFocus(Qt::TabFocusReason);
    std::vector<int> shown;
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}) {
        QTest::keyClick(bar, key);
        shown.push_back(tabs->currentIndex());
    }
    // The arrows stop at the ends: a third Right stays on 5, a third Left on 0.
    EXPECT_EQ(shown, (std::vector<int>{2, 5, 5, 2, 0, 0}));
    shown.clear();
    // Starts from page 0, where the arrows ended; a turn of -1 goes to the next page, +1 back.
    for (const int notches : {-1, -1, 1, 1}) {
        turnWheel(bar, notches);
        shown.push_back(tabs->currentIndex());
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 5, 2, 0}));
    shown.clear();
    // This field lies on page 0, which the wheel has just made current again; on a page not shown
    // it could not take the focus.
    typing->setFocus(Qt::TabFocusReason);
    using TPress = std::pair<Qt::Key, Qt::KeyboardModifiers>;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    for (const auto& [key, modifiers] : {TPress{Qt::Key_Tab, ctrl}, TPress{Qt::Key_Tab, ctrl},
                                         TPress{Qt::Key_Tab, ctrl}, TPress{Qt::Key_Backtab, ctrl | Qt::ShiftModifier},
                                         TPress{Qt::Key_PageUp, ctrl}, TPress{Qt::Key_PageDown, ctrl}}) {
        press(key, modifiers);
        shown.push_back(tabs->currentIndex());
    }
    // Unlike the arrows, Ctrl+Tab goes round: 2, 5, then 0 again, and Ctrl+Shift+Tab from 0 goes
    // back to 5. Ctrl+PageUp and Ctrl+PageDown then step to 2 and 5.
    EXPECT_EQ(shown, (std::vector<int>{2, 5, 0, 5, 2, 5}));
}

// A grid nothing is typed into is left by Tab and Shift+Tab, its arrows move inside it, and with the keys and no
// row chosen its frame shows that it has them.
TEST_F(FieldsTest, TabLeavesAGridThatTakesNoTyping)
{
    auto* before = add<QLineEdit>();
    auto* grid = add<QTableWidget>(3, 2);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* after = add<QLineEdit>();
    show();
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    // Draws the grid afresh at each call and reads the leftmost pixel at half height, which lies
    // on the frame, so the colour tells whether the frame is marked now.
    const auto edge = [grid] { return grid->grab().toImage().pixelColor(0, grid->height() / 2); };
    EXPECT_NE(edge(), highlight);
    before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    EXPECT_FALSE(grid->selectionModel()->hasSelection());
    EXPECT_EQ(edge(), highlight) << "the grid with the keys shows them with no row chosen";
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_NE(edge(), highlight);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // With no current cell the row is -1; counted as 0, it makes row 1 the one expected after
    // Down.
    const int row = std::max(0, grid->currentIndex().row());
    press(Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex().row(), row + 1) << "the arrows move inside";
    EXPECT_EQ(QApplication::focusWidget(), grid);
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
    // A grid that takes typing keeps Tab for its cells.
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // With this set, Tab moves the current cell, here from column 0 to column 1.
    grid->setTabKeyNavigation(true);
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentCell(0, 0);
    press(Qt::Key_Tab);
    // The key may open an editor, a child of the grid that then holds the focus, so either counts
    // as still in the grid.
    EXPECT_TRUE(QApplication::focusWidget() == grid || grid->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(grid->currentColumn(), 1);
}

// A list the keys reach with no row chosen shows that it has them by its frame, and its first Down or Up chooses the
// first row: the toolkit puts its cursor there unchosen, and Down went on to the second row, Up and Home chose
// nothing.
TEST_F(FieldsTest, AListReachedWithNoRowChosenShowsTheKeysAndItsFirstArrowChoosesTheFirstRow)
{
    auto* before = add<QLineEdit>();
    // One list for each key, because the first key changes the list's current row and choice; a
    // second key needs a list not yet touched.
    auto* down = add<QListWidget>();
    auto* up = add<QListWidget>();
    auto* home = add<QListWidget>();
    for (QListWidget* list : {down, up, home})
        list->addItems({"Abel", "Berg", "Koch"});
    show();
    for (const auto& [list, key] :
         {std::pair{down, Qt::Key_Down}, std::pair{up, Qt::Key_Up}, std::pair{home, Qt::Key_Home}}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        const QColor highlight = list->palette().color(QPalette::Highlight);
        const auto edge = [list] { return list->grab().toImage().pixelColor(0, list->height() / 2); };
        EXPECT_NE(edge(), highlight);
        list->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), list);
        // The case depends on this: the focus alone has chosen nothing, so the choice found after
        // the key is the key's doing.
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_EQ(edge(), highlight) << "the list with the keys shows them with no row chosen";
        press(key);
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems().front()->text(), "Abel");
        press(Qt::Key_Down);
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems().front()->text(), "Berg") << "from there on the arrows move";
        before->setFocus(Qt::TabFocusReason);
    }
}

// A wheel turned to scroll a form must not alter a value it happens to pass over. The test checks
// both halves: the choices stay as they are, and the turns arrive at the window below them.
TEST_F(FieldsTest, AWheelOverAChoiceWithoutFocusChangesNothingAndScrollsWhatLiesUnder)
{
    auto* typing = add<QLineEdit>();
    auto* combo = add<QComboBox>();
    combo->addItems({"-", "Alpha", "Beta"});
    auto* editable = add<QComboBox>();
    editable->setEditable(true);
    editable->addItems({"-", "Alpha", "Beta"});
    auto* spin = add<QSpinBox>();
    show();
    int under = 0;
    // Counts the wheel events that arrive at the window and returns false, so they are handled as
    // usual. Qt passes a wheel event on to the parent only when the child ignored it, so the count
    // shows that the choices let the turns go.
    class TTurnsUnder : public QObject
    {
    public:
        explicit TTurnsUnder(int& turns) : m_turns(turns) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            m_turns += event->type() == QEvent::Wheel ? 1 : 0;
            return false;
        }

    private:
        int& m_turns;
    } counter(under);
    // The counter is a local object and dies before the window, which belongs to the fixture; a
    // QObject's end takes its event filter away.
    window->installEventFilter(&counter);
    typing->setFocus(Qt::TabFocusReason);
    for (QWidget* choice : std::initializer_list<QWidget*>{combo, editable, spin}) {
        turnWheel(choice, -2);
        EXPECT_EQ(QApplication::focusWidget(), typing) << choice->metaObject()->className();
    }
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(editable->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 0);
    // Three choices turned two notches each.
    EXPECT_EQ(under, 6) << "each turn goes on to the window";
    // Chosen by the user, a choice takes the wheel.
    combo->setFocus(Qt::TabFocusReason);
    turnWheel(combo, -1);
    EXPECT_EQ(combo->currentIndex(), 1);
    spin->setFocus(Qt::TabFocusReason);
    turnWheel(spin, 2);
    EXPECT_EQ(spin->value(), 2);
}

// Two ways in, two rules: text set by the program is shown as it is, even when it is no figure,
// while typed text is checked at each key. In both cases the field grows so that nothing is cut.
TEST_F(FieldsTest, AFigureFieldShowsEveryFigureWholeAndTakesOnlyFiguresItCanStore)
{
    auto* figure = add<QLineEdit>();
    figure->setFixedWidth(figure->fontMetrics().horizontalAdvance(QStringLiteral("99999")) + 12);
    // Taken before the field's rules are applied, so it is the width to which the field must come
    // back.
    const int designWidth = figure->width();
    makeFigureField(figure, 5);
    show();
    // Six and seven digits are more than the five the width was made for, so the field must have
    // grown.
    for (const char* shown : {"110000", "1000000", "ca. 5"}) {
        figure->setText(shown);
        EXPECT_EQ(figure->text(), shown) << "the program's own text stands whole";
        EXPECT_GE(figure->width(), figureFieldWidth(figure, 0)) << shown;
    }
    figure->setText("7");
    EXPECT_EQ(figure->width(), designWidth) << "a short figure keeps the design's width";
    // What is typed stands whole where it is a figure the field can store, whatever its length; anything else is
    // refused at its keystroke with a word naming what the field takes.
    const std::string takes = "In dieses Feld passen ganze Zahlen von 0 bis 2147483647, nicht ";
    struct Typed {
        const char* keys;
        const char* shown;
        // The text as it would have stood with the refused key. After 214748364 an 8 would make
        // 2147483648, one above the largest 32-bit signed number, so the field keeps the nine
        // digits and the word names all ten.
        const char* refused; // the text the word names, null: nothing refused
    };
    for (const Typed& t : std::initializer_list<Typed>{{"110000", "110000", nullptr},
                                                       {"1000000000", "1000000000", nullptr},
                                                       {"2147483647", "2147483647", nullptr},
                                                       {"2147483648", "214748364", "2147483648"},
                                                       {"99999999999", "999999999", "9999999999"},
                                                       {"-5", "5", "-"},
                                                       {"1 000", "1000", "1 "},
                                                       {"1234x7", "12347", "1234x"}}) {
        SCOPED_TRACE(t.keys);
        // Puts away the word of the case before, so that one seen below belongs to this case.
        QToolTip::hideText();
        figure->setText("ca. 5");
        figure->setFocus(Qt::TabFocusReason);
        // Chooses the whole old text, so the first key accepted replaces it. In the case "-5" the
        // minus is refused and the 5 must still replace "ca. 5", so a refusal has to leave the
        // selection standing.
        QTest::keyClick(figure, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(figure, t.keys);
        EXPECT_EQ(figure->text().toStdString(), t.shown);
        EXPECT_GE(figure->width(), figureFieldWidth(figure, 0)) << "never cut in its width either";
        if (!t.refused)
            continue;
        EXPECT_TRUE(QToolTip::isVisible()) << "the refusal is said";
        EXPECT_EQ(QToolTip::text().toStdString(), takes + "\"" + t.refused + "\".");
    }
    // The tool tip belongs to the application and not to this window, so it would otherwise
    // outlast the test.
    QToolTip::hideText();
}

} // namespace
