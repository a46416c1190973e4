#include "foundation/ui/FieldRules.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

namespace
{

// A field whose value a turn of the wheel changes: a combo box, a spin box or a slider (a scroll bar only scrolls).
bool turnChangesValue(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget));
}

// The field a wheel event for this widget would change: the widget or the field it is part of (an editable combo's
// line edit), within its window (a combo's open list is a window of its own and scrolls as a list).
QWidget* valueFieldOf(QWidget* widget)
{
    for (QWidget* at = widget; at; at = at->parentWidget()) {
        if (turnChangesValue(at))
            return at;
        if (at->isWindow())
            break;
    }
    return nullptr;
}

void applyRules(QWidget* widget)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setTabChangesFocus(true);
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        rich->setTabChangesFocus(true);
    // Qt hands such a field the focus as the wheel turns over it, before the field sees the turn.
    if (turnChangesValue(widget) && widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

class TFieldRules : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish) {
            applyRules(widget);
        } else if (event->type() == QEvent::Wheel) {
            if (const QWidget* field = valueFieldOf(widget); field && !field->hasFocus()) {
                // Not taken: the application hands a turn of the wheel on to the parents, which scroll.
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

TFieldRules& fieldRules()
{
    static TFieldRules rules;
    return rules;
}

} // namespace

void installFieldRules()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    app->removeEventFilter(&fieldRules());
    app->installEventFilter(&fieldRules());
    // The widgets made before the rules came.
    for (QWidget* widget : QApplication::allWidgets())
        applyRules(widget);
}

void removeFieldRules()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(&fieldRules());
}
