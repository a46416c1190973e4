#include "foundation/ui/FieldRules.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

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

// Tab or Shift+Tab without Ctrl or Alt: the keys that go from control to control.
bool isTabKey(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// A grid whose cells take no typing is no place for Tab to walk through: Tab goes on to the next control and
// Shift+Tab back, the arrows move inside it. Decided at the key: a grid's edit triggers are often set after it was
// made. A grid that starts taking typing later turns Tab on again itself.
void leaveReadOnlyGridByTab(QAbstractItemView* view)
{
    if (view->editTriggers() == QAbstractItemView::NoEditTriggers && view->tabKeyNavigation())
        view->setTabKeyNavigation(false);
}

// A grid or a list shows that it has the keys by its frame: with no row chosen it shows no cell focus of its own.
// Views in popups (a calendar, a combo's open list) show their focus themselves.
bool showsFocusFrame(const QWidget* widget)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    return view && (qobject_cast<const QTableView*>(view) || qobject_cast<const QListView*>(view)) &&
           view->hasFocus() && view->frameWidth() > 0 && view->window()->windowType() != Qt::Popup;
}

void drawFocusFrame(QAbstractItemView* grid)
{
    QPainter painter(grid);
    const int width = std::max(1, std::min(grid->frameWidth(), 2));
    painter.setPen(QPen(grid->palette().color(QPalette::Highlight), width));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = width / 2.0;
    painter.drawRect(QRectF(grid->rect()).adjusted(inset, inset, -inset, -inset));
}

// A list the keys reached with no row chosen has its cursor on the first row already (the toolkit puts it there on
// the focus), so its first Down went on to the second row and its first Up, or Home, chose nothing: either chooses
// the row the cursor stands on (End too when it stands on the last).
bool chooseCursorRow(QListView* list, const QKeyEvent& key)
{
    const bool arrow = key.key() == Qt::Key_Down || key.key() == Qt::Key_Up;
    const bool edge = key.key() == Qt::Key_Home || key.key() == Qt::Key_End;
    if ((!arrow && !edge) || key.modifiers() != Qt::NoModifier ||
        list->selectionMode() == QAbstractItemView::NoSelection || list->window()->windowType() == Qt::Popup)
        return false;
    QItemSelectionModel* selection = list->selectionModel();
    const QModelIndex cursor = list->currentIndex();
    if (!selection || !cursor.isValid() || selection->hasSelection() || list->isRowHidden(cursor.row()))
        return false;
    if (edge) {
        // Home and End choose their row themselves unless the cursor stands on it already.
        const int rows = list->model()->rowCount(cursor.parent());
        const int step = key.key() == Qt::Key_Home ? -1 : 1;
        for (int row = cursor.row() + step; row >= 0 && row < rows; row += step)
            if (!list->isRowHidden(row))
                return false;
    }
    selection->setCurrentIndex(cursor, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(cursor);
    return true;
}

// An option of the same group as the one an arrow left: the arrows move the choice with the focus. The toolkit moves
// only the focus when the option left was not the chosen one, and Tab enters a group at its first option, chosen or
// not: from there the arrows never changed the print dialog's file type.
bool sameGroup(const QRadioButton* option, const QWidget* left)
{
    const auto* from = qobject_cast<const QRadioButton*>(left);
    return from && from != option && from->parentWidget() == option->parentWidget() && from->autoExclusive() &&
           option->autoExclusive() && !from->group() && !option->group();
}

bool isArrowKey(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down || key.key() == Qt::Key_Left ||
            key.key() == Qt::Key_Right) &&
           !(key.modifiers() & ~Qt::KeypadModifier);
}

// The shown and enabled tab step places from `from` (with wrap, round the bar), -1 when there is none.
int shownTabFrom(const QTabBar* bar, int from, int step, bool wrap)
{
    const int count = bar->count();
    for (int index = from + step, passed = 0; passed < count; index += step, ++passed) {
        if (index < 0 || index >= count) {
            if (!wrap)
                return -1;
            index = (index + count) % count;
        }
        if (bar->isTabVisible(index) && bar->isTabEnabled(index))
            return index == from ? -1 : index;
    }
    return -1;
}

// Moves a tab bar on to the next shown tab in the direction: a hidden tab is no page to go to (the toolkit's own
// steps pass only disabled ones by).
bool stepTabs(QTabBar* bar, int step, bool wrap)
{
    const int index = shownTabFrom(bar, bar->currentIndex(), step, wrap);
    if (index >= 0)
        bar->setCurrentIndex(index);
    return index >= 0;
}

// The arrows on a tab bar, Left and Right as Qt reads them.
bool tabBarKey(QTabBar* bar, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Left && key.key() != Qt::Key_Right)
        return false;
    const bool back = (key.key() == Qt::Key_Left) != bar->isRightToLeft();
    (void)stepTabs(bar, back ? -1 : 1, false);
    return true;
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgUp and Ctrl+PgDn over a tab widget's pages, round them.
bool tabWidgetKey(QTabWidget* tabs, const QKeyEvent& key)
{
    const bool tab = key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
    const bool page = key.key() == Qt::Key_PageUp || key.key() == Qt::Key_PageDown;
    if (!(key.modifiers() & Qt::ControlModifier) || !(tab || page) || tabs->count() < 2)
        return false;
    const bool back =
        key.key() == Qt::Key_Backtab || key.key() == Qt::Key_PageUp || (tab && (key.modifiers() & Qt::ShiftModifier));
    (void)stepTabs(tabs->tabBar(), back ? -1 : 1, !key.isAutoRepeat());
    if (!QApplication::focusWidget())
        tabs->tabBar()->setFocus();
    return true;
}

// A turn of the wheel over a tab bar, a notch a page.
bool tabBarWheel(QTabBar* bar, const QWheelEvent& wheel)
{
    if (!bar->style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, bar))
        return false;
    const QPoint angle = wheel.angleDelta();
    const int delta = std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : angle.x();
    // The parts of a notch of a fine wheel add up.
    const int rest = bar->property("clavoraWheelRest").toInt() + delta;
    const int notches = rest / QWheelEvent::DefaultDeltasPerStep;
    bar->setProperty("clavoraWheelRest", rest - notches * QWheelEvent::DefaultDeltasPerStep);
    if (notches != 0)
        (void)stepTabs(bar, notches > 0 ? -1 : 1, false);
    return true;
}

// The tab widget the widget stands on a page of, within its window.
bool onTabPage(const QWidget* widget)
{
    for (const QWidget* at = widget->parentWidget(); at && !at->isWindow(); at = at->parentWidget())
        if (qobject_cast<const QTabWidget*>(at))
            return true;
    return false;
}

// Ctrl+Tab types a Tab into a multi-line field where it switches no page: the one way to indent a template's source.
bool typeTabIntoMemo(QWidget* widget, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Tab || key.modifiers() != Qt::ControlModifier || onTabPage(widget))
        return false;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget); plain && !plain->isReadOnly()) {
        plain->insertPlainText(QStringLiteral("\t"));
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(widget); rich && !rich->isReadOnly()) {
        rich->insertPlainText(QStringLiteral("\t"));
        return true;
    }
    return false;
}

class TFieldRules : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Polish:
            applyRules(widget);
            break;
        case QEvent::Wheel:
            if (const QWidget* field = valueFieldOf(widget); field && !field->hasFocus()) {
                // Not taken: the application hands a turn of the wheel on to the parents, which scroll.
                event->ignore();
                return true;
            }
            if (auto* bar = qobject_cast<QTabBar*>(widget);
                bar && tabBarWheel(bar, *static_cast<QWheelEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            const auto& key = *static_cast<QKeyEvent*>(event);
            m_arrowFrom = qobject_cast<QRadioButton*>(widget) && isArrowKey(key) ? widget : nullptr;
            if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && isTabKey(key))
                leaveReadOnlyGridByTab(view);
            if (auto* list = qobject_cast<QListView*>(widget); list && chooseCursorRow(list, key)) {
                event->accept();
                return true;
            }
            auto* bar = qobject_cast<QTabBar*>(widget);
            auto* tabs = qobject_cast<QTabWidget*>(widget);
            if ((bar && tabBarKey(bar, key)) || (tabs && tabWidgetKey(tabs, key)) || typeTabIntoMemo(widget, key)) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            if (auto* option = qobject_cast<QRadioButton*>(widget);
                option && sameGroup(option, m_arrowFrom) && !option->isChecked() && option->isEnabled())
                option->click();
            break;
        case QEvent::KeyRelease:
            m_arrowFrom = nullptr;
            break;
        case QEvent::Paint:
            // The grid paints itself first; the frame goes over its own.
            if (widget != m_painting && showsFocusFrame(widget)) {
                const QPointer<QWidget> was = m_painting;
                m_painting = widget;
                QCoreApplication::sendEvent(widget, event);
                m_painting = was;
                drawFocusFrame(static_cast<QAbstractItemView*>(widget));
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_painting;
    QPointer<QWidget> m_arrowFrom; // the option an arrow key is leaving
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
