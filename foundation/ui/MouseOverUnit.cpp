/*
 * Tracks which registered control the mouse is over, using only the mouse moves seen by one event
 * filter. A move over another control than the last one hides the hint panel, runs the old
 * control's leave handler, then the new one's enter handler, and shows its hint text if it has
 * one. Further moves over the same control only drag the panel along. One panel serves all windows
 * and is moved into the window where it is needed. Since leaving is noticed by a move over another
 * registered control, the surroundings of a control need registering too, as registerRecursive
 * does.
 */
#include "foundation/ui/MouseOverUnit.h"

#include "foundation/ui/WinColor.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace
{

// Colours in the Windows order, blue in the high byte: 16711680 is 0xFF0000 and means blue, not
// red.
constexpr std::uint32_t kHoverColour = 14745599; // pale yellow
constexpr std::uint32_t kLinkHotColour = 16711680;
constexpr std::uint32_t kLinkColour = 8388608;

void setLabelLook(QWidget* control, std::uint32_t colour, bool underline)
{
    // Handlers receive any widget; one that is not a label is left as it is. Palette and font are
    // copied and put back, so that only text colour and underline change.
    auto* label = qobject_cast<QLabel*>(control);
    if (!label)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, winColorToQColor(colour));
    label->setPalette(p);
    QFont f = label->font();
    f.setUnderline(underline);
    label->setFont(f);
}

} // namespace

TMouseEventsControls& mouseEvents()
{
    static TMouseEventsControls tracker;
    return tracker;
}

TMouseEventsControls::Entry* TMouseEventsControls::findEntry(const QWidget* control)
{
    // Entries outlive their controls and then hold null, so a search for null would find the entry
    // of a destroyed control.
    if (!control)
        return nullptr;
    for (auto& e : m_entries)
        if (e->control == control)
            return e.get();
    return nullptr;
}

TMouseEventsControls::Entry* TMouseEventsControls::registerControl(QWidget* control)
{
    if (!control)
        return nullptr;
    if (Entry* e = findEntry(control))
        return e;
    auto e = std::make_unique<Entry>();
    e->control = control;
    // Without tracking, Qt reports moves only while a mouse button is held down.
    control->setMouseTracking(true);
    control->installEventFilter(this);
    // Entries are held by pointer, so an Entry* stays valid while the list grows; mouseMoved keeps
    // one across handlers that may register more controls.
    m_entries.push_back(std::move(e));
    return m_entries.back().get();
}

void TMouseEventsControls::registerRecursive(QWidget* control)
{
    if (!control)
        return;
    registerControl(control);
    // findChildren already goes down through all levels. Widgets created after this call are not
    // covered.
    for (QWidget* child : control->findChildren<QWidget*>())
        if (!child->isWindow())
            registerControl(child);
}

void TMouseEventsControls::setEnterLeaveHandlers(QWidget* control, TControlHandler onEnter, TControlHandler onLeave)
{
    // Replaces both handlers at once, so an empty one switches that side off; the hint text stays.
    if (Entry* e = registerControl(control)) {
        e->onEnter = std::move(onEnter);
        e->onLeave = std::move(onLeave);
    }
}

// Because the control is forgotten, the next move over it counts as entering: its enter handler
// runs again without a leave in between and must bear that.
void TMouseEventsControls::setHintText(QWidget* control, const std::string& text)
{
    Entry* e = registerControl(control);
    if (!e)
        return;
    hideHoverPanel();
    e->hintText = text;
    // Forget the control, so that the next mouse move over it shows the new text.
    if (m_currentControl == control)
        m_currentControl = nullptr;
}

void TMouseEventsControls::setHintTexts(QWidget* a, QWidget* b, const std::string& text)
{
    setHintText(a, text);
    setHintText(b, text);
}

void TMouseEventsControls::clearHintTexts(QWidget* a, QWidget* b)
{
    setHintTexts(a, b, {});
}

void TMouseEventsControls::hideHoverPanel()
{
    // With no hover control, mouseMoved stops dragging the panel; the panel itself is kept for the
    // next hint.
    m_hoverControl = nullptr;
    if (m_hoverPanel)
        m_hoverPanel->hide();
}

bool TMouseEventsControls::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && watched->isWidgetType())
        mouseMoved(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)->position().toPoint());
    return false; // the control handles its own move as before
}

void TMouseEventsControls::mouseMoved(QWidget* control, QPoint pos)
{
    Entry* entry = findEntry(control);
    if (control == m_hoverControl && m_hoverPanel && entry)
        showHoverPanel(control, pos, entry->hintText);
    if (control == m_currentControl)
        return;
    if (QWidget* old = m_currentControl.data())
        if (Entry* oldEntry = findEntry(old)) {
            hideHoverPanel();
            if (oldEntry->onLeave)
                oldEntry->onLeave(old);
        }
    // Set before the enter handler runs, so that a move arriving while the handler is busy does
    // not count as a new entry.
    m_currentControl = control;
    if (entry) {
        if (entry->onEnter)
            entry->onEnter(control);
        if (!entry->hintText.empty())
            showHoverPanel(control, pos, entry->hintText);
    }
}

void TMouseEventsControls::showHoverPanel(QWidget* control, QPoint pos, const std::string& text)
{
    // The panel is a child of the control's window, so a control that is itself the window gets
    // none.
    QWidget* form = control->window();
    if (!form || form == control)
        return;
    m_hoverControl = control;
    // Made at the first hint, and again after a window was destroyed with the panel in it: the
    // QPointer is null then.
    if (!m_hoverPanel) {
        m_hoverPanel = new QFrame();
        m_hoverPanel->setObjectName(QStringLiteral("hoverPanel"));
        m_hoverPanel->setAutoFillBackground(true);
        QPalette p = m_hoverPanel->palette();
        p.setColor(QPalette::Window, winColorToQColor(kHoverColour));
        m_hoverPanel->setPalette(p);
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(9);
        m_hoverPanel->setFont(f);
        m_hoverText = new QLabel(m_hoverPanel);
        m_hoverText->setObjectName(QStringLiteral("hoverText"));
        m_hoverText->move(3, 1);
        m_hoverText->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // setParent hides the widget, so the show() at the end is needed after each change of window.
    if (m_hoverPanel->parentWidget() != form)
        m_hoverPanel->setParent(form);

    // Sized before it is placed, so that the right edge check uses this text's width.
    const QString qtext = QString::fromStdString(text);
    const QFontMetrics fm(m_hoverPanel->font());
    const QStringList lines = qtext.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    m_hoverText->setText(qtext);
    // With two lines, the widest 80, and a font height of 15, the text is 84 by 30; placed at (3,
    // 1) it makes a panel of 89 by 33.
    m_hoverText->resize(widest + 4, static_cast<int>(lines.size()) * fm.height());
    m_hoverPanel->resize(m_hoverText->x() + m_hoverText->width() + 2, m_hoverText->y() + m_hoverText->height() + 2);

    const QPoint inForm = control->mapTo(form, pos);
    // In a window 300 wide, a panel of 89 with the mouse at 280 is moved left to 211. A panel
    // wider than the window would get a negative position and starts at 0 instead, so that the
    // beginning of the text is seen.
    int left = std::min(inForm.x(), form->width() - m_hoverPanel->width());
    left = std::max(left, 0);
    m_hoverPanel->move(left, inForm.y() + 20);
    m_hoverPanel->raise();
    m_hoverPanel->show();
}

void linkLabelEnter(QWidget* control)
{
    setLabelLook(control, kLinkHotColour, true);
}

// Sets the fixed link colour, not the one the label had before; a label meant to look like a link
// from the start needs this call once at set-up.
void linkLabelLeave(QWidget* control)
{
    setLabelLook(control, kLinkColour, false);
}
