#pragma once
// Walking a window with Tab and turning the mouse wheel over a widget, as a user does.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace keyboardwalk
{

// What a Tab must pass by: an arrow button, or a spin box that shows its arrows and no value of its own. The
// scroll arrows of Qt's own tab bars are Qt's.
inline bool isStepperArrow(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QToolButton*>(widget))
        return button->arrowType() != Qt::NoArrow && !qobject_cast<const QTabBar*>(button->parentWidget());
    const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget);
    return spin && spin->text().isEmpty();
}

// The widget's name, or that of its nearest named parent (an editable combo's line edit counts as the combo).
inline std::string nameOf(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget())
        if (!at->objectName().isEmpty())
            return at->objectName().toStdString() + (at == widget ? "" : "(inside)");
    return widget ? widget->metaObject()->className() : "(none)";
}

// Presses Tab as a user does, from the field on, until the focus is back at it or stays where it is (a field that
// takes the Tab as text, a grid that moves its cell): the widgets met, in order. Fails where the focus lands on a
// stepper's arrow. The focus is the window's own (the offscreen platform leaves the activation with the main window).
inline std::vector<QWidget*> tabWalk(QWidget* from, Qt::Key key = Qt::Key_Tab)
{
    QWidget* window = from->window();
    from->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(window->focusWidget(), from) << nameOf(from) << " takes no focus";
    std::vector<QWidget*> met;
    QWidget* at = from;
    for (int step = 0; step < 400; ++step) {
        QTest::keyClick(at, key);
        QWidget* next = window->focusWidget();
        if (!next || next == from || next == at)
            break;
        EXPECT_FALSE(isStepperArrow(next)) << "Tab from " << nameOf(at) << " lands on the arrow " << nameOf(next);
        met.push_back(next);
        at = next;
    }
    return met;
}

// The names of the widgets met inside the container, in the order met.
inline std::vector<std::string> metIn(const std::vector<QWidget*>& met, const QWidget* container)
{
    std::vector<std::string> names;
    for (const QWidget* widget : met)
        if (container->isAncestorOf(widget))
            names.push_back(nameOf(widget));
    return names;
}

// One notch after another of the mouse wheel over the middle of the widget (up for positive notches), as the
// desktop delivers it: to the widget under the pointer, handed on to its parents while none takes it.
inline void turnWheel(QWidget* over, int notches)
{
    const QPoint middle(over->width() / 2, over->height() / 2);
    QWidget* under = over->childAt(middle);
    if (!under)
        under = over;
    const QPointF local = under->mapFrom(over, middle);
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As QTest delivers its keys: sendEvent() would take the event for the program's own.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        (void)qApp->notify(under, &wheel);
    }
}

} // namespace keyboardwalk
