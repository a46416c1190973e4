/*
 * Turns clicks, keys and wheel turns into one signal, stepped, and leaves changing the value to
 * whoever is connected. Clicks on the arrows emit it directly, while keys and the wheel go through
 * step, which first checks that a click would be possible. With a buddy set, its events arrive
 * through eventFilter; without one, the stepper's own handlers take them. Both ways share keyStep
 * and wheelStep, and the unfinished wheel turn in m_wheelRest is dropped when the focus leaves.
 */
#include "foundation/ui/UpDown.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>

#include <cstdlib>

namespace
{

// One notch of a common mouse wheel.
constexpr int kWheelNotch = 120;
// Room for the frame the stepper shows while it has the focus.
constexpr int kFocusMargin = 2;

QToolButton* arrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow, QSize size)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setFixedSize(size);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    return button;
}

} // namespace

TUpDown::TUpDown(QWidget* parent, Qt::Orientation orientation, QSize arrowSize)
    : QWidget(parent), m_orientation(orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    auto* layout = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(kFocusMargin, kFocusMargin, kFocusMargin, kFocusMargin);
    layout->setSpacing(0);
    UpBtn = arrowButton(this, "UpBtn", vertical ? Qt::UpArrow : Qt::RightArrow, arrowSize);
    DownBtn = arrowButton(this, "DownBtn", vertical ? Qt::DownArrow : Qt::LeftArrow, arrowSize);
    // The layout fills from the top or the left, so a horizontal stepper adds DownBtn first to put
    // the left arrow before the right one.
    layout->addWidget(vertical ? UpBtn : DownBtn);
    layout->addWidget(vertical ? DownBtn : UpBtn);
    connect(UpBtn, &QToolButton::clicked, this, [this] { emit stepped(true); });
    connect(DownBtn, &QToolButton::clicked, this, [this] { emit stepped(false); });
    // The arrows are public and can be enabled or disabled from outside; the filter lets the tab
    // stop follow.
    for (QToolButton* arrow : {UpBtn, DownBtn})
        arrow->installEventFilter(this);
    updateTabStop();
}

void TUpDown::setBuddy(QWidget* field)
{
    // The former field must lose the filter, as a widget stays watched until it is removed.
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = field;
    if (field)
        field->installEventFilter(this);
    // A field's stepper has no frame to show: the arrows sit as close to the field as they did.
    const int margin = field ? 0 : kFocusMargin;
    layout()->setContentsMargins(margin, margin, margin, margin);
    updateTabStop();
}

void TUpDown::updateTabStop()
{
    const bool ownStop = !m_buddy && (UpBtn->isEnabled() || DownBtn->isEnabled());
    setFocusPolicy(ownStop ? Qt::TabFocus : Qt::NoFocus);
}

int TUpDown::keyStep(const QKeyEvent& key, bool ownKeys) const
{
    // Arrow keys on the numeric pad carry KeypadModifier, so that one is let through; with Ctrl,
    // Shift or Alt the key keeps its other meaning.
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return 0;
    // Left and Right step only for the stepper's own keys; in a field they are left to the field.
    const bool horizontal = ownKeys && m_orientation == Qt::Horizontal;
    switch (key.key()) {
    case Qt::Key_PageUp:
        return 1;
    case Qt::Key_PageDown:
        return -1;
    case Qt::Key_Up:
        return horizontal ? 0 : 1;
    case Qt::Key_Down:
        return horizontal ? 0 : -1;
    case Qt::Key_Right:
        return horizontal ? 1 : 0;
    case Qt::Key_Left:
        return horizontal ? -1 : 0;
    default:
        return 0;
    }
}

bool TUpDown::step(bool up)
{
    const QToolButton* arrow = up ? UpBtn : DownBtn;
    if (!isEnabled() || !arrow->isEnabled() || !isVisibleTo(parentWidget()))
        return false;
    emit stepped(up);
    return true;
}

void TUpDown::wheelStep(const QWheelEvent& wheel)
{
    const QPoint angle = wheel.angleDelta();
    // The larger axis counts, the vertical one on a tie. Three turns of 50 add up to 150: one step
    // up, and 30 stays for the next turn.
    m_wheelRest += std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : angle.x();
    while (std::abs(m_wheelRest) >= kWheelNotch) {
        const bool up = m_wheelRest > 0;
        // Taken off before the step: a slot that moves the focus resets the rest to 0, and
        // subtracting afterwards would leave a whole notch the other way.
        m_wheelRest += up ? -kWheelNotch : kWheelNotch;
        // A refused step drops the remaining notches, so they do not come out later when the arrow
        // is enabled again.
        if (!step(up))
            m_wheelRest = 0;
    }
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == UpBtn || watched == DownBtn) && event->type() == QEvent::EnabledChange)
        updateTabStop();
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        // A key that could not step goes on to the field, which handles it as usual.
        if (const int direction = keyStep(*static_cast<const QKeyEvent*>(event), false); direction != 0)
            if (step(direction > 0))
                return true;
    }
    if (watched == m_buddy && event->type() == QEvent::Wheel && m_buddy->hasFocus() && isEnabled() &&
        isVisibleTo(parentWidget())) {
        wheelStep(*static_cast<const QWheelEvent*>(event));
        event->accept();
        return true;
    }
    if (watched == m_buddy && event->type() == QEvent::FocusOut)
        m_wheelRest = 0;
    return QWidget::eventFilter(watched, event);
}

void TUpDown::keyPressEvent(QKeyEvent* event)
{
    // Unlike in the filter, a stepping key is accepted even when its arrow is disabled, so it does
    // not travel on to the parent.
    if (const int direction = keyStep(*event, true); direction != 0 && !m_buddy) {
        (void)step(direction > 0);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TUpDown::wheelEvent(QWheelEvent* event)
{
    // Over the arrows of a focused field the wheel steps as over the field.
    if (m_buddy ? m_buddy->hasFocus() && isEnabled() : hasFocus()) {
        wheelStep(*event);
        event->accept();
        return;
    }
    event->ignore();
}

void TUpDown::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    // One pixel less in width and height, or the right and bottom lines would fall outside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TUpDown::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TUpDown::focusOutEvent(QFocusEvent* event)
{
    m_wheelRest = 0;
    QWidget::focusOutEvent(event);
    update();
}
