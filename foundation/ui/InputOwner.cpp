#include "foundation/ui/InputOwner.h"

#include "foundation/ui/WaitPanelUnit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace
{

struct TMember {
    std::uint64_t serial = 0;
    TFrontKind kind = TFrontKind::Box;
    QPointer<QWidget> input;
    bool hadInput = false;
    // The window a frame holds back.
    QPointer<QWidget> window;
    // The modal window and the popup in front when it came stand behind it.
    QPointer<QWidget> modalAtPush;
    QPointer<QWidget> popupAtPush;
    TFrontAnswers answers;
    bool withdrawn = false;

    // A member whose widget went is not asked; a wait without a panel still holds back.
    bool live() const { return !withdrawn && (kind == TFrontKind::Wait || !hadInput || input); }
};

std::vector<TMember>& members()
{
    static std::vector<TMember> stack;
    return stack;
}

std::uint64_t g_lastSerial = 0;

// A modal window in front that did not stand itself (a file dialog, a dialog of a library) and came after the top: a
// box in front. Answers it as a member above the top.
const TMember* unlistedBoxInFront(const TMember& top, QWidget*& modal)
{
    static TMember box;
    modal = QApplication::activeModalWidget();
    if (!modal || modal == top.modalAtPush)
        return nullptr;
    for (const TMember& member : members())
        if (member.live() && member.input == modal)
            return nullptr;
    return &box;
}

const TMember* topMember()
{
    for (auto it = members().rbegin(); it != members().rend(); ++it)
        if (it->live())
            return &*it;
    return nullptr;
}

// Where only boxes stand, the toolkit's own modality holds the windows behind them.
bool beyondTheToolkit()
{
    return std::any_of(members().begin(), members().end(),
                       [](const TMember& member) { return member.live() && member.kind != TFrontKind::Box; });
}

// The window an input lands in: for a popup with an opener (a menu, a combo box's list), the opener's.
const QWidget* landingWindow(const QWidget* widget)
{
    const QWidget* window = widget->window();
    for (int depth = 0; window && window->windowType() == Qt::Popup && window->parentWidget() && depth < 16; ++depth)
        window = window->parentWidget()->window();
    return window;
}

// A wait panel's live Cancel is the work's own way to stop: no frame or wait holds it back.
bool inLiveWaitPanel(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget())
        if (const auto* panel = qobject_cast<const TWaitPanel*>(at)) {
            const QPushButton* cancel = panel->cancelButton();
            return cancel && panel->isVisible() && cancel->isEnabled();
        }
    return false;
}

bool holdsBack(const TMember& member, const QWidget* widget)
{
    switch (member.kind) {
    case TFrontKind::Box:
        return true;
    case TFrontKind::Wait:
        return !inLiveWaitPanel(widget);
    case TFrontKind::Frame:
        return member.input && member.input->isVisible() && member.window && landingWindow(widget) == member.window &&
               !inLiveWaitPanel(widget);
    }
    return true;
}

// Where the widget stands in the stack: the index of the innermost member holding it (walking up from the widget,
// never down into a window), members().size() for something in front of the top (a modal window or a popup without
// an opener that came since), or -1 for nothing standing.
std::ptrdiff_t placeOf(const QWidget* widget, const TMember& top, const QWidget* modal)
{
    const std::vector<TMember>& stack = members();
    const auto count = static_cast<std::ptrdiff_t>(stack.size());
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        for (std::ptrdiff_t i = count - 1; i >= 0; --i)
            if (stack[static_cast<std::size_t>(i)].live() && stack[static_cast<std::size_t>(i)].input == at)
                return i;
        if (modal && at == modal)
            return count;
        if (at->isWindow() && at->windowType() == Qt::Popup && !at->parentWidget())
            return at == top.popupAtPush ? -1 : count;
    }
    return -1;
}

// The innermost member above the widget's place that holds it back (of the kind, when given), or null.
const TMember* holderOf(const QWidget* widget, const TFrontKind* kind = nullptr)
{
    const TMember* top = topMember();
    if (!top || !widget)
        return nullptr;
    QWidget* modal = nullptr;
    const TMember* unlisted = unlistedBoxInFront(*top, modal);
    const std::ptrdiff_t place = placeOf(widget, *top, unlisted ? modal : nullptr);
    const std::vector<TMember>& stack = members();
    if (unlisted && place < static_cast<std::ptrdiff_t>(stack.size()) && (!kind || *kind == TFrontKind::Box))
        return unlisted;
    for (auto i = static_cast<std::ptrdiff_t>(stack.size()) - 1; i > place; --i) {
        const TMember& member = stack[static_cast<std::size_t>(i)];
        if (member.live() && (!kind || *kind == member.kind) && holdsBack(member, widget))
            return &member;
    }
    return nullptr;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

QWidget* widgetOf(const QWindow* window)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

// The control a click on the window goes to. Decided where the window system hands the click over: by the time the
// control gets it, the click has given it the keys already.
QWidget* clickedControl(QWindow* window, QEvent* event)
{
    QPoint at;
    if (event->type() == QEvent::Wheel)
        at = static_cast<QWheelEvent*>(event)->position().toPoint();
    else if (event->type() == QEvent::ContextMenu)
        at = static_cast<QContextMenuEvent*>(event)->pos();
    else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
             event->type() == QEvent::MouseButtonDblClick)
        at = static_cast<QMouseEvent*>(event)->position().toPoint();
    else
        return nullptr;
    QWidget* top = widgetOf(window);
    if (!top)
        return nullptr;
    QWidget* control = top->childAt(at);
    return control ? control : top;
}

// The widget an action's or a shortcut object's key stands for: the action's widget (for a menu's, the bar or control
// it drops from), the shortcut's parent; else the control that has the focus.
QWidget* shortcutHome(QObject* target, int depth = 0)
{
    QWidget* widget = nullptr;
    if (auto* action = qobject_cast<QAction*>(target)) {
        for (QObject* object : action->associatedObjects())
            if (auto* associated = qobject_cast<QWidget*>(object); associated && depth < 8) {
                auto* menu = qobject_cast<QMenu*>(associated);
                widget = menu ? shortcutHome(menu->menuAction(), depth + 1) : associated;
                if (widget)
                    break;
            }
    } else if (auto* shortcut = qobject_cast<QShortcut*>(target)) {
        widget = qobject_cast<QWidget*>(shortcut->parent());
    }
    return widget || depth > 0 ? widget : QApplication::focusWidget();
}

class TInputOwnerFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!beyondTheToolkit())
            return false;
        const QEvent::Type type = event->type();
        // The close request of a top-level window reaches the window before its widget.
        if (type == QEvent::Close && watched->isWindowType()) {
            QWidget* window = widgetOf(static_cast<QWindow*>(watched));
            const TFrontKind wait = TFrontKind::Wait;
            const TMember* holder = window ? holderOf(window, &wait) : nullptr;
            if (!holder || !holder->answers.closeBehind)
                return false;
            event->ignore();
            // Copied: the answer may end the member's scope.
            const std::function<void(QWidget*)> closeBehind = holder->answers.closeBehind;
            closeBehind(window);
            return true;
        }
        if (!isUserInput(type))
            return false;
        QWidget* target = nullptr;
        if (watched->isWindowType())
            target = clickedControl(static_cast<QWindow*>(watched), event); // keys: judged at the widget
        else if (watched->isWidgetType())
            target = static_cast<QWidget*>(watched);
        else if (type == QEvent::Shortcut)
            target = shortcutHome(watched);
        if (!target)
            return false;
        const TMember* holder = holderOf(target);
        if (!holder)
            return false;
        // A frame's own shortcuts may answer a key aimed beside it; their Shortcut is judged by its home.
        if (type == QEvent::ShortcutOverride && holder->kind == TFrontKind::Frame)
            return false;
        event->accept();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (holder->kind == TFrontKind::Frame && holder->answers.keys && !m_redirecting)
                redirect(*key, holder->answers.keys);
            else if (holder->kind == TFrontKind::Wait && type == QEvent::KeyPress && key->key() == Qt::Key_Escape &&
                     holder->answers.escape)
                std::function<void()>(holder->answers.escape)();
        }
        return true;
    }

private:
    // The keys meant the frame: they go to it, never nowhere (the menu bar that Alt alone gave them, a control behind
    // that a click gave them).
    void redirect(const QKeyEvent& key, const std::function<QWidget*()>& keys)
    {
        QWidget* home = std::function<QWidget*()>(keys)();
        if (!home)
            return;
        QKeyEvent again(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                        key.nativeModifiers(), key.text(), key.isAutoRepeat(), static_cast<quint16>(key.count()));
        m_redirecting = true;
        QCoreApplication::sendEvent(home, &again);
        m_redirecting = false;
    }

    bool m_redirecting = false;
};

// First in line at every member's coming, as a filter installed for the member would be: no other filter acts on
// input held back.
void putFilterFirst()
{
    static TInputOwnerFilter filter;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(&filter);
}

} // namespace

TInputFront::TInputFront(TFrontKind kind, QWidget* input, TFrontAnswers answers) : m_serial(++g_lastSerial)
{
    TMember member;
    member.serial = m_serial;
    member.kind = kind;
    member.input = input;
    member.hadInput = input != nullptr;
    member.window = input ? input->window() : nullptr;
    member.modalAtPush = QApplication::activeModalWidget();
    // The popups open when a wait's panel came were closed: any open now came after it.
    if (kind != TFrontKind::Wait)
        member.popupAtPush = QApplication::activePopupWidget();
    member.answers = std::move(answers);
    members().push_back(std::move(member));
    putFilterFirst();
}

TInputFront::~TInputFront()
{
    std::vector<TMember>& stack = members();
    stack.erase(
        std::remove_if(stack.begin(), stack.end(), [this](const TMember& member) { return member.serial == m_serial; }),
        stack.end());
}

void TInputFront::withdraw()
{
    for (TMember& member : members())
        if (member.serial == m_serial) {
            member.withdrawn = true;
            member.input = nullptr;
            member.window = nullptr;
            member.answers = {};
        }
}

TFrontMark inputFrontNow()
{
    const TMember* top = topMember();
    return {top ? top->serial : 0, QApplication::activeModalWidget()};
}

bool nothingInFrontSince(const TFrontMark& mark)
{
    for (const TMember& member : members())
        if (member.live() && member.serial > mark.serial)
            return false;
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == mark.modal)
        return true;
    // A box that stood at the mark, behind what was in front then.
    return std::any_of(members().begin(), members().end(), [modal, &mark](const TMember& member) {
        return member.live() && member.input == modal && member.serial <= mark.serial;
    });
}
