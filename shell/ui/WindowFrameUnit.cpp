#include "shell/ui/WindowFrameUnit.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/InputOwner.h"
#include "foundation/ui/LngCaptions.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "foundation/ui/WindowActivation.h"
#include "shell/FrameGeometry.h"
#include "shell/ui/ContentFormUnit.h"
#include "shell/ui/FocusHelpers.h"
#include "shell/ui/PictureWidgets.h"
#include "shell/ui/WindowBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>

#include <algorithm>
#include <vector>

namespace
{

constexpr int kBarHeight = 34;
constexpr int kFootHeight = 56;
constexpr int kPanelBevel = 2;
constexpr const char* kCancelButtonProperty = "clavoraCancelButton";

bool gTerminating = false;
std::vector<QEventLoop*> gRunningLoops;

// The modal loop runs as the one pass of a counted pump, so the pump depth stays above 0 while a frame is up
// and commands that refuse to start inside a pump refuse then too. The real pump is put back before the loop
// runs, so pumps nested inside the loop behave as always.
QEventLoop* gLoopToRun = nullptr;
TMessagePumpFn gPumpToRestore = nullptr;

void runLoopAsPump()
{
    QEventLoop* loop = gLoopToRun;
    gLoopToRun = nullptr;
    setMessagePump(gPumpToRestore);
    if (loop)
        loop->exec();
}

void execCounted(QEventLoop& loop)
{
    gPumpToRestore = messagePump();
    gLoopToRun = &loop;
    setMessagePump(&runLoopAsPump);
    ProcessMessagesCounted();
    if (messagePump() == &runLoopAsPump) // the pump did not run: put the real one back all the same
        setMessagePump(gPumpToRestore);
}

void watchApplicationQuit()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { setApplicationTerminating(true); });
}

QPushButton* makeButton(QWidget* parent, const QString& caption, int left, int top, int width, int height)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, top, width, height);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

void setApplicationTerminating(bool on)
{
    gTerminating = on;
    if (on)
        for (QEventLoop* loop : gRunningLoops)
            loop->quit();
}

bool applicationTerminating()
{
    return gTerminating || QCoreApplication::closingDown();
}

TWindowFrame::TWindowFrame(QWidget* owner) : TContentFrame(owner, QSize(506, 329))
{
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);

    m_fullPanel = new QFrame(this);
    m_fullPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_fullPanel->setLineWidth(kPanelBevel);
    m_fullPanel->setGeometry(rect());
    m_fullPanel->installEventFilter(this);

    m_windowBar = new TWindowBar(this, m_fullPanel);
    m_windowBar->setGeometry(kPanelBevel, kPanelBevel, width() - 2 * kPanelBevel, kBarHeight);
    m_windowCloseBtn = makeButton(m_windowBar, QStringLiteral("X"), 0, 4, 31, 25);
    m_fullscreenBtn = makeButton(m_windowBar, QStringLiteral("\u25A1"), 0, 4, 31, 25);
    m_fullscreenBtn->hide();

    m_footPanel = new QFrame(m_fullPanel);
    m_footPanel->setGeometry(kPanelBevel, height() - kPanelBevel - kFootHeight, width() - 2 * kPanelBevel, kFootHeight);
    m_okBtn = makeButton(m_footPanel, QString(), 20, 13, 117, 30);
    setBitBtnKind(m_okBtn, 1);
    lngSetBitBtnCaption(m_okBtn);
    m_okBtn->setDefault(true);
    m_cancelBtn = makeButton(m_footPanel, QString(), 152, 13, 117, 30);
    setBitBtnKind(m_cancelBtn, 2);
    lngSetBitBtnCaption(m_cancelBtn);
    m_cancelBtn->setProperty(kCancelButtonProperty, true);

    // A click on an empty part of the dialog gives it the keys, so that Return and Escape reach it.
    setFocusPolicy(Qt::ClickFocus);

    connect(m_okBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(m_windowCloseBtn, &QPushButton::clicked, this, [this] { WindowCloseBtnClick(); });
    connect(m_fullscreenBtn, &QPushButton::clicked, this, [this] { FullscreenBtnClick(); });

    WindowBarResize();
    lngRegisterForm(this, lngGerman);
}

TWindowFrame::~TWindowFrame()
{
    m_closing = true;
    withdrawFromFront();
    if (m_aliveMarker) {
        *m_aliveMarker = kLoopFrameDestroyed;
        m_aliveMarker = nullptr;
        if (m_loop)
            m_loop->quit();
        m_loop = nullptr;
    }
    beginDestruction();
}

QLabel* TWindowFrame::windowBar() const
{
    return m_windowBar;
}

void TWindowFrame::withdrawFromFront()
{
    if (m_inputFront)
        m_inputFront->withdraw();
    m_inputFront = nullptr;
}

QWidget* TWindowFrame::keysHome()
{
    // The control that had the keys last, or the first stop; given them now.
    QWidget* target = focusWidget();
    if (!target || !isAncestorOf(target) || !target->isVisible() || !target->isEnabled()) {
        const QList<QWidget*> stops = tabStops();
        target = stops.isEmpty() ? this : stops.front();
    }
    if (QApplication::focusWidget() != target)
        target->setFocus(Qt::OtherFocusReason);
    return target;
}

void TWindowFrame::markLoop(int value)
{
    // The form goes: the frame is no longer asked for the keys.
    withdrawFromFront();
    if (!m_aliveMarker)
        return;
    *m_aliveMarker = value;
    m_aliveMarker = nullptr;
    if (m_loop)
        m_loop->quit();
    m_loop = nullptr;
}

bool TWindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fullPanel && event->type() == QEvent::Resize)
        layoutPanel();
    return TContentFrame::eventFilter(watched, event);
}

void TWindowFrame::resizeEvent(QResizeEvent* event)
{
    TContentFrame::resizeEvent(event);
    if (m_fullPanelAligned && m_fullPanel)
        m_fullPanel->setGeometry(rect());
}

int TWindowFrame::barHeightShown() const
{
    return m_windowBar->isHidden() ? 0 : m_windowBar->height();
}

int TWindowFrame::footHeightShown() const
{
    return m_footPanel->isHidden() ? 0 : m_footPanel->height();
}

void TWindowFrame::layoutPanel()
{
    const int w = m_fullPanel->width() - 2 * kPanelBevel;
    const int h = m_fullPanel->height() - 2 * kPanelBevel;
    m_windowBar->setGeometry(kPanelBevel, kPanelBevel, w, m_windowBar->height());
    m_footPanel->setGeometry(kPanelBevel, kPanelBevel + h - m_footPanel->height(), w, m_footPanel->height());
    if (QWidget* client = m_clientAligned.data()) {
        const int top = kPanelBevel + barHeightShown();
        client->setGeometry(kPanelBevel, top, w, std::max(0, h - barHeightShown() - footHeightShown()));
    }
}

void TWindowFrame::SetContent(TContentFrame* content, bool fit)
{
    if (!content)
        return;
    content->m_hostFrame = this;
    m_content = content;
    content->setParent(m_fullPanel);
    content->move(kPanelBevel, kPanelBevel + barHeightShown());
    content->show();
    if (fit)
        FitToContent();
}

void TWindowFrame::FitToContent()
{
    TContentFrame* content = m_content.data();
    if (!content || m_clientAligned.data() == content)
        return;
    SizeForContent(content->width(), content->height());
    m_clientAligned = content;
    layoutPanel();
}

void TWindowFrame::SizeForContent(int width, int height)
{
    const QSize size = windowFrameSizeFor(width, height, barHeightShown(), footHeightShown());
    if (!m_fullPanelAligned)
        m_fullPanel->resize(size);
    const bool changed = size != this->size();
    resize(size);
    if (changed)
        CentreInParent();
}

void TWindowFrame::SetCaption(const std::string& text, TLngId language)
{
    if (TFormTranslator* translator = lngFindFormTranslator(this))
        translator->setCaption(m_windowBar, "  " + text, language, true);
}

QFrame* TWindowFrame::AddPanel()
{
    auto* panel = new QFrame(m_fullPanel);
    panel->move(kPanelBevel, m_windowBar->y() + m_windowBar->height() + 4);
    panel->show();
    return panel;
}

QPlainTextEdit* TWindowFrame::AddMemo()
{
    auto* memo = new QPlainTextEdit(m_fullPanel);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_clientAligned = memo;
    layoutPanel();
    memo->show();
    return memo;
}

void TWindowFrame::EnsureLogo()
{
    if (!m_footLogo && m_footPanel)
        m_footLogo = CreateLogoImage(m_footPanel, 100, 0xE8F9FC, 0xBADAE2);
}

int TWindowFrame::ShowModal(QWidget* focusControl)
{
    watchApplicationQuit();
    if (applicationTerminating() || m_closing) {
        m_modalResult = kModalClose;
        return kModalClose;
    }
    // The dialog waits for the user: no wait panel of the work that asks stands over or beside it meanwhile.
    const TWaitPanelsAside panelsAside;
    int marker = kLoopRunning;
    m_aliveMarker = &marker;
    m_modalResult = 0;
    if (TContentForm* form = ParentContentForm())
        form->AddModalFrame(this);
    // The control that had the focus before: the form names it when its backdrop hid it already.
    if (!m_returnFocus) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->window() == window() && focus != this && !isAncestorOf(focus))
            m_returnFocus = focus;
    }
    show();
    raise();
    // The dialog runs in its form: the form takes the activation from a window of its own that stepped aside for it
    // (never from a modal window in front), or the keys would stay with that hidden window.
    if (QWidget* form = window(); form && form != this)
        ReactivateWindow(form);
    if (focusControl && ParentContentForm()) {
        focusControl->setFocus();
    } else if (QWidget* focus = QApplication::focusWidget(); !focus || (focus != this && !isAncestorOf(focus))) {
        // Keys go to the dialog from the start, not to the controls behind it.
        const QList<QWidget*> stops = tabStops();
        if (!stops.isEmpty())
            stops.front()->setFocus(Qt::OtherFocusReason);
    }

    QEventLoop loop;
    m_loop = &loop;
    gRunningLoops.push_back(&loop);
    {
        // While it waits for its user the frame stands in front of its window: the input aimed beside it there is
        // held back, and the keys go to it.
        TInputFront front(TFrontKind::Frame, this, {[this] { return keysHome(); }, {}, {}});
        m_inputFront = &front;
        if (m_modalResult == 0 && marker == kLoopRunning)
            execCounted(loop);
        if (marker == kLoopRunning)
            m_inputFront = nullptr;
    }
    gRunningLoops.erase(std::remove(gRunningLoops.begin(), gRunningLoops.end(), &loop), gRunningLoops.end());

    // The frame or its form was destroyed meanwhile: nothing of it may be touched.
    if (marker != kLoopRunning)
        return kModalClose;
    m_loop = nullptr;
    if (m_modalResult == 0) // the application is ending
        m_modalResult = kModalClose;
    const int result = m_modalResult;
    m_aliveMarker = nullptr;
    if (TContentForm* form = ParentContentForm())
        form->RemoveModalFrame(this);
    QPointer<TWindowFrame> self(this);
    if (OnClose)
        OnClose(this);
    if (self) {
        FrameClosed();
        giveFocusBack();
    }
    return result;
}

void TWindowFrame::giveFocusBack()
{
    QWidget* form = window();
    QWidget* target = m_returnFocus.data();
    m_returnFocus = nullptr;
    if (!form || form == this || !form->isVisible() || applicationTerminating())
        return;
    // A window of its own that the dialog opened (a message box, a file dialog) may have taken the activation along
    // when it closed: without it the form's shortcuts stay dead until a click.
    ReactivateWindow(form);
    TContentForm* contentForm = ParentContentForm();
    TWindowFrame* below = contentForm ? contentForm->TopModalFrame() : nullptr;
    if (below == this || (below && !below->isVisible()))
        below = nullptr;
    // A dialog still open below this one keeps the keys: a control behind it, or the window itself (the focus a
    // wait panel left there), would take them, and the dialog's Escape and Return did nothing until a click.
    if (target && target->window() == form && target != this && !isAncestorOf(target) && target->isVisible() &&
        target->isEnabled() && (!below || below->isAncestorOf(target))) {
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The control is gone: the dialog still open below this one, or else the window itself takes the keys, so
    // that its shortcuts work without a click first.
    if (below) {
        const QList<QWidget*> stops = below->tabStops();
        if (!stops.isEmpty()) {
            stops.front()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == this || isAncestorOf(focus) || !focus->isVisible())
        form->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> TWindowFrame::tabStops() const
{
    QList<QWidget*> content;
    QList<QWidget*> foot;
    QList<QWidget*> bar;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisibleTo(this) ||
            !w->isEnabledTo(this))
            continue;
        if (m_footPanel->isAncestorOf(w))
            foot.append(w);
        else if (m_windowBar->isAncestorOf(w))
            bar.append(w);
        else
            content.append(w);
    }
    return content + foot + bar;
}

bool TWindowFrame::focusNextPrevChild(bool next)
{
    // The frame shares the form's focus chain with the controls behind it: Tab must go round the frame alone.
    QWidget* focus = QApplication::focusWidget();
    if (!isVisible() || !isEnabled() || !focus || (focus != this && !isAncestorOf(focus)))
        return TContentFrame::focusNextPrevChild(next);
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty())
        return false;
    // The stop that has the focus, or the innermost one the focused control belongs to.
    qsizetype at = stops.indexOf(focus);
    for (qsizetype i = 0; at < 0 && i < stops.size(); ++i)
        if (stops[i]->isAncestorOf(focus))
            at = i;
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* target = stops[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A body that scrolls shows the control, also when Tab comes into it from the buttons below.
    for (QWidget* parent = target->parentWidget(); parent && parent != this; parent = parent->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(parent))
            area->ensureWidgetVisible(target);
    return true;
}

void TWindowFrame::CloseWithResult(int result)
{
    if (isHidden())
        return;
    if (OnCloseQuery) {
        bool allow = true;
        OnCloseQuery(this, result, allow);
        if (!allow)
            return;
    }
    SetModalResult(result);
}

void TWindowFrame::SetModalResult(int result)
{
    m_modalResult = result;
    hide();
    if (m_aliveMarker) {
        if (m_loop)
            m_loop->quit();
        return;
    }
    QPointer<TWindowFrame> self(this);
    if (OnClose)
        OnClose(this);
    if (self)
        FrameClosed();
}

void TWindowFrame::FrameClosed()
{
    const int level = m_keepBackdrop ? 0 : m_backdropLevel;
    bool told = false;
    TContentForm* ownerForm = TContentForm::formOf(m_owner.data());
    if (ownerForm) {
        ownerForm->ForgetFrame(this, m_closing, level);
        told = true;
    }
    TContentForm* parentForm = TContentForm::formOf(parentWidget());
    if (parentForm && parentForm != ownerForm) {
        parentForm->ForgetFrame(this, m_closing, level);
        told = true;
    }
    if (told && level != 0)
        m_backdropLevel = 0;
}

void TWindowFrame::RemoveBackdrop()
{
    if (m_backdropLevel == 0)
        return;
    TContentForm* ownerForm = TContentForm::formOf(m_owner.data());
    if (ownerForm)
        ownerForm->FreeBackdrop(m_backdropLevel);
    TContentForm* parentForm = TContentForm::formOf(parentWidget());
    if (m_backdropLevel != 0 && parentForm && parentForm != ownerForm)
        parentForm->FreeBackdrop(m_backdropLevel);
}

void TWindowFrame::EnterFullScreen()
{
    if (m_placement == PlacementFill)
        return;
    m_savedPlacement = m_placement;
    m_savedBounds = geometry();
    FillParent();
    m_placement = PlacementFill;
}

void TWindowFrame::LeaveFullScreen()
{
    if (m_placement != PlacementFill)
        return;
    // Right and bottom as a window rectangle measures them (exclusive).
    if (m_savedBounds.x() + m_savedBounds.width() <= 0 || m_savedBounds.y() + m_savedBounds.height() <= 0)
        return;
    setGeometry(m_savedBounds);
    KeepControlInParent(this, true);
    m_placement = m_savedPlacement;
    if (m_placement == PlacementCentre)
        Centre();
}

void TWindowFrame::SetSizeWithinParent(int width, int height)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QSize size = sizeWithinParent(width, height, parent->width(), parent->height());
    setGeometry(0, 0, size.width(), size.height());
}

QPushButton* TWindowFrame::escapeButton() const
{
    if (isHidden() || !isEnabled())
        return nullptr;
    const auto usable = [](const QPushButton* button) { return button && button->isVisible() && button->isEnabled(); };
    // Cancel where it is shown, also in a frame not shown yet; not in a hidden foot.
    if (m_cancelBtn && m_cancelBtn->property(kCancelButtonProperty).toBool() && m_cancelBtn->isVisibleTo(this) &&
        m_cancelBtn->isEnabled())
        return m_cancelBtn;
    // A question without its foot (the document's "keep or delete") still closes by Escape, as by its close button.
    if (modalLoopRunning() && usable(m_windowCloseBtn))
        return m_windowCloseBtn;
    return nullptr;
}

void TWindowFrame::HandleEscapeKey(int& key)
{
    if (key != Qt::Key_Escape)
        return;
    QPushButton* button = escapeButton();
    if (!button)
        return;
    if (button == m_cancelBtn)
        CancelBtnClick();
    else
        WindowCloseBtnClick();
    key = 0;
}

bool TWindowFrame::event(QEvent* event)
{
    // Asked before the window's shortcuts run, from the focused control up through its parents: the dialog in front
    // of another takes Escape itself.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const TContentForm* form = ParentContentForm();
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && form &&
            form->TopModalFrame() == this && form->modalFrames().size() > 1 && escapeButton()) {
            event->accept();
            return true;
        }
    }
    return TContentFrame::event(event);
}

bool TWindowFrame::pressDefaultButton()
{
    if (isHidden() || !isEnabled())
        return false;
    // A push button the focus is on takes Return itself, as in a dialog; else OK is the default button.
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (focused && isAncestorOf(focused) && focused->isVisible() && focused->isEnabled()) {
        focused->click();
        return true;
    }
    if (!m_okBtn || !m_okBtn->isVisible() || !m_okBtn->isEnabled())
        return false;
    OkBtnClick();
    return true;
}

void TWindowFrame::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && pressDefaultButton()) {
        event->accept();
        return;
    }
    int key = event->key();
    HandleEscapeKey(key);
    if (key == 0)
        event->accept();
    else
        TContentFrame::keyPressEvent(event);
}

void TWindowFrame::hideEvent(QHideEvent* event)
{
    TContentFrame::hideEvent(event);
    QWidget* focus = QApplication::focusWidget();
    if (m_aliveMarker && focus && isAncestorOf(focus))
        m_focusWhenHidden = focus;
}

void TWindowFrame::showEvent(QShowEvent* event)
{
    TContentFrame::showEvent(event);
    QWidget* remembered = m_focusWhenHidden.data();
    m_focusWhenHidden = nullptr;
    // A running dialog shown again after one opened from it ended takes the keys back: the inner one gave them to
    // the window behind, where Return and Escape did nothing.
    if (!m_aliveMarker || event->spontaneous())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    if (remembered && isAncestorOf(remembered) && remembered->isVisibleTo(this) && remembered->isEnabled()) {
        remembered->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QList<QWidget*> stops = tabStops();
    if (!stops.isEmpty())
        stops.front()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void TWindowFrame::FullscreenBtnClick()
{
    if (m_placement == PlacementFill)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

void TWindowFrame::WindowBarDblClick()
{
    if (m_fullscreenBtn->isHidden() || !m_fullscreenBtn->isEnabled())
        return;
    m_dragStartX = kUnlimitedSize;
    QPointer<TWindowFrame> self(this);
    ProcessMessagesCounted();
    if (self)
        FullscreenBtnClick();
}

void TWindowFrame::WindowBarMouseDown(int x, int y)
{
    m_dragStartX = x;
    m_dragStartY = y;
}

void TWindowFrame::WindowBarMouseMove(int x, int y, bool leftHeld)
{
    if (m_dragStartX == kUnlimitedSize || !leftHeld)
        return;
    if (x != m_dragStartX || y != m_dragStartY)
        move(x + this->x() - m_dragStartX, y + this->y() - m_dragStartY);
}

void TWindowFrame::WindowBarMouseUp()
{
    if (m_dragStartX == kUnlimitedSize)
        return;
    m_dragStartX = kUnlimitedSize;
    KeepControlInParent(this, true);
}

void TWindowFrame::WindowBarResize()
{
    if (!m_windowCloseBtn || !m_fullscreenBtn)
        return;
    const int w = m_windowBar->width();
    m_windowCloseBtn->move(w - 40, m_windowCloseBtn->y());
    m_fullscreenBtn->move(w - 76, m_fullscreenBtn->y());
}

TWindowFrame* ShowInWindowFrame(TContentFrame* content, QWidget* form, int mode, bool withBackdrop)
{
    TContentForm* contentForm = qobject_cast<TContentForm*>(form);
    if (!content || !contentForm)
        return nullptr;
    TWindowFrame* frame = contentForm->NewWindowFrame(withBackdrop);
    if (!frame)
        return nullptr;
    frame->SetContent(content, mode == 2);
    if (mode == 3)
        frame->EnterFullScreen();
    return frame;
}

bool SetHostWindowFrameEnabled(TContentFrame* content, bool enabled)
{
    TWindowFrame* host = content ? content->hostFrame() : nullptr;
    if (!host || host->isEnabled() == enabled)
        return false;
    host->setEnabled(enabled);
    return true;
}

bool KeepControlInParent(QWidget* control, bool apply)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return false;
    QPoint pos = control->pos();
    const bool moved = keepInsideClient({0, 0, parent->width(), parent->height()}, pos, control->width());
    if (moved && apply)
        control->move(pos);
    return moved;
}
