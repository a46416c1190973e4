/*
 * Checks hover handling by sending synthetic mouse moves to widgets and reading the results back
 * from the object that mouseEvents() returns. Controls are first registered there, with enter and
 * leave handlers or with a hint text; a move to one of them then drives the handlers or the hint
 * panel. The tests go through the same accessor, while each builds its own form and controls. The
 * link label functions are called directly, without any mouse event.
 */
#include "foundation/ui/MouseOverUnit.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Takes a position local to the widget and derives the global one from it. sendEvent delivers
// synchronously, so the effects can be checked right after the call, without running an event
// loop.
void moveMouse(QWidget* w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Counts the moves that reach the label's own handler, to show that watching a control does not
// swallow its events.
class CountingLabel : public QLabel
{
public:
    using QLabel::QLabel;
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        ++moves;
        QLabel::mouseMoveEvent(e);
    }
};

} // namespace

TEST(MouseOver, LeaveBeforeEnterAndOwnMovesKept)
{
    QWidget form;
    form.resize(400, 300);
    auto* a = new CountingLabel(QStringLiteral("a"), &form);
    auto* b = new QLabel(QStringLiteral("b"), &form);
    a->setGeometry(10, 10, 100, 20);
    b->setGeometry(10, 50, 100, 20);
    std::vector<std::string> calls;
    // The handlers hold calls by reference and share one list, so the order across both controls
    // can be compared.
    auto handlers = [&](const char* name) {
        return std::make_pair(
            TControlHandler([&calls, name](QWidget*) { calls.push_back(std::string("enter ") + name); }),
            TControlHandler([&calls, name](QWidget*) { calls.push_back(std::string("leave ") + name); }));
    };
    auto [enterA, leaveA] = handlers("a");
    auto [enterB, leaveB] = handlers("b");
    mouseEvents().setEnterLeaveHandlers(a, enterA, leaveA);
    mouseEvents().setEnterLeaveHandlers(b, enterB, leaveB);

    moveMouse(a, {5, 5});
    moveMouse(a, {6, 5}); // within one control: neither handler
    moveMouse(b, {5, 5});
    EXPECT_EQ(calls, (std::vector<std::string>{"enter a", "leave a", "enter b"}));
    EXPECT_EQ(a->moves, 2);
    EXPECT_EQ(mouseEvents().registerControl(a), mouseEvents().findEntry(a)); // registered once
}

TEST(MouseOver, HintPanelFollowsTheMouseAndStaysInTheForm)
{
    QWidget form;
    form.resize(300, 200);
    auto* target = new QLabel(QStringLiteral("x"), &form);
    target->setGeometry(0, 0, 300, 100);
    auto* other = new QLabel(QStringLiteral("y"), &form);
    other->setGeometry(0, 120, 300, 50);
    // Registered without a hint, so that a move onto it is noticed and takes the panel down.
    mouseEvents().registerControl(other);
    mouseEvents().setHintText(target, "Erste Zeile\nzweite, deutlich längere Zeile");

    moveMouse(target, {10, 30});
    QFrame* panel = mouseEvents().hoverPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &form);
    EXPECT_TRUE(panel->isVisibleTo(&form));
    // The panel keeps the mouse's x and sits 20 pixels below it: y 30 gives 50, and 40 gives 60
    // further down.
    EXPECT_EQ(panel->pos(), QPoint(10, 50));
    const QLabel* text = mouseEvents().hoverTextControl();
    EXPECT_EQ(text->height(), 2 * QFontMetrics(panel->font()).height());
    EXPECT_EQ(panel->width(), 3 + text->width() + 2);

    moveMouse(target, {295, 40}); // near the right edge: kept inside the form
    EXPECT_EQ(panel->pos(), QPoint(300 - panel->width(), 60));

    moveMouse(other, {5, 5});
    // The form is never shown, so isVisible() would be false in any case; isVisibleTo() asks about
    // the panel's own state.
    EXPECT_FALSE(panel->isVisibleTo(&form));
    EXPECT_EQ(mouseEvents().hoverControl(), nullptr);

    mouseEvents().setHintText(target, "");
    moveMouse(target, {10, 30});
    EXPECT_FALSE(panel->isVisibleTo(&form));
}

TEST(MouseOver, ChangedHintShowsOnNextMove)
{
    QWidget form;
    form.resize(300, 200);
    auto* target = new QLabel(QStringLiteral("x"), &form);
    target->setGeometry(0, 0, 300, 100);
    mouseEvents().setHintText(target, "alt");
    moveMouse(target, {1, 1});
    mouseEvents().setHintText(target, "neu");
    // Setting a hint forgets the current control, so the next move counts as entering again and
    // brings up the new text.
    EXPECT_EQ(mouseEvents().currentControl(), nullptr);
    moveMouse(target, {2, 2});
    EXPECT_EQ(mouseEvents().hoverTextControl()->text(), QStringLiteral("neu"));
    EXPECT_TRUE(mouseEvents().hoverPanel()->isVisibleTo(&form));
}

TEST(MouseOver, LinkLabelsLightUp)
{
    QLabel label(QStringLiteral("www"));
    QWidget other;
    linkLabelEnter(&label);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(label.font().underline());
    linkLabelLeave(&label);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_FALSE(label.font().underline());
    linkLabelEnter(&other); // not a label: left alone
    EXPECT_FALSE(other.font().underline());
}
