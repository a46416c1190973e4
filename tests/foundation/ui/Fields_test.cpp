// The rules every field follows, on plain widgets: the steppers' keys and wheel, Tab out of a multi-line field, the
// wheel over a choice without focus, and a figure field that never cuts its figure.
#include "foundation/ui/FieldRules.h"
#include "foundation/ui/FigureField.h"
#include "foundation/ui/UpDown.h"
#include "support/KeyboardWalk.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace
{

using keyboardwalk::turnWheel;

// A shown window of its own with the widgets side by side, in the order made.
class FieldsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        layout = new QHBoxLayout(window.get());
    }
    template <class Widget, class... Args> Widget* add(Args&&... args)
    {
        auto* widget = new Widget(std::forward<Args>(args)..., window.get());
        layout->addWidget(widget);
        return widget;
    }
    void show()
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    std::unique_ptr<QWidget> window;
    QHBoxLayout* layout = nullptr;
};

TEST_F(FieldsTest, AFieldsStepperStepsWithTheFieldsKeysAndWithItsWheelOnlyWhileItHasTheFocus)
{
    auto* field = add<QLineEdit>();
    auto* stepper = new TUpDown(window.get());
    layout->addWidget(stepper);
    stepper->setBuddy(field);
    auto* other = add<QLineEdit>();
    int value = 0;
    QObject::connect(stepper, &TUpDown::stepped, [&value](bool up) { value += up ? 1 : -1; });
    show();
    EXPECT_EQ(stepper->focusPolicy(), Qt::NoFocus);
    field->setFocus(Qt::TabFocusReason);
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
        QWheelEvent wheel(QPointF(4, 4), field->mapToGlobal(QPointF(4, 4)), QPoint(), QPoint(0, -30), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
    }
    EXPECT_EQ(value, 1);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), other) << "Tab goes from the field to the next field";
    turnWheel(field, 3);
    EXPECT_EQ(value, 1) << "the wheel over a field without the focus steps nothing";
    EXPECT_EQ(QApplication::focusWidget(), other);
    stepper->hide();
    field->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Up);
    EXPECT_EQ(value, 1) << "hidden arrows step nothing";
}

TEST_F(FieldsTest, AStepperWithoutAFieldIsATabStopOfItsOwnAndStepsWithItsKeys)
{
    auto* before = add<QLineEdit>();
    auto* stepper = new TUpDown(window.get(), Qt::Horizontal, QSize(20, 20));
    layout->addWidget(stepper);
    auto* after = add<QLineEdit>();
    int value = 0;
    QObject::connect(stepper, &TUpDown::stepped, [&value](bool up) { value += up ? 1 : -1; });
    show();
    before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), stepper);
    for (const auto& [key, expected] :
         {std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_PageUp, 2}, std::pair{Qt::Key_Left, 1},
          std::pair{Qt::Key_PageDown, 0}, std::pair{Qt::Key_Up, 0}, std::pair{Qt::Key_Down, 0}}) {
        press(key);
        EXPECT_EQ(value, expected) << key;
    }
    turnWheel(stepper, -2);
    EXPECT_EQ(value, -2);
    stepper->UpBtn->setEnabled(false);
    press(Qt::Key_Right);
    EXPECT_EQ(value, -2) << "a disabled arrow steps by no key either";
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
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

TEST_F(FieldsTest, TabGoesOnFromAMultiLineFieldAndEnterStaysALineBreak)
{
    auto* first = add<QLineEdit>();
    auto* plain = add<QPlainTextEdit>();
    auto* rich = add<QTextEdit>();
    auto* last = add<QLineEdit>();
    show();
    first->setFocus(Qt::TabFocusReason);
    for (QWidget* next : std::initializer_list<QWidget*>{plain, rich, last}) {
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
    window->installEventFilter(&counter);
    typing->setFocus(Qt::TabFocusReason);
    for (QWidget* choice : std::initializer_list<QWidget*>{combo, editable, spin}) {
        turnWheel(choice, -2);
        EXPECT_EQ(QApplication::focusWidget(), typing) << choice->metaObject()->className();
    }
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(editable->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 0);
    EXPECT_EQ(under, 6) << "each turn goes on to the window";
    // Chosen by the user, a choice takes the wheel.
    combo->setFocus(Qt::TabFocusReason);
    turnWheel(combo, -1);
    EXPECT_EQ(combo->currentIndex(), 1);
    spin->setFocus(Qt::TabFocusReason);
    turnWheel(spin, 2);
    EXPECT_EQ(spin->value(), 2);
}

TEST_F(FieldsTest, AFigureFieldShowsEveryFigureWholeAndHoldsTypingToItsLength)
{
    auto* figure = add<QLineEdit>();
    figure->setFixedWidth(figure->fontMetrics().horizontalAdvance(QStringLiteral("99999")) + 12);
    const int designWidth = figure->width();
    makeFigureField(figure, 5);
    show();
    for (const char* shown : {"110000", "1000000"}) {
        figure->setText(shown);
        EXPECT_EQ(figure->text(), shown);
        EXPECT_GE(figure->width(), figureFieldWidth(figure, 0)) << shown;
    }
    figure->setText("7");
    EXPECT_EQ(figure->width(), designWidth) << "a short figure keeps the design's width";
    figure->clear();
    figure->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(figure, "1234567");
    EXPECT_EQ(figure->text(), "12345") << "typing keeps to the field's five characters";
    figure->setText("110000");
    QTest::keyClick(figure, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(figure, "1200017");
    EXPECT_EQ(figure->text(), "120001") << "a figure shown may be typed over as long";
}

} // namespace
