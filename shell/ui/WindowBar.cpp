/*
 * Passes the caption's mouse and resize events to the frame, which holds the drag state and does
 * the moving.
 */
#include "shell/ui/WindowBar.h"

#include "shell/ui/WindowFrameUnit.h"

#include <QMouseEvent>

TWindowBar::TWindowBar(TWindowFrame* frame, QWidget* parent) : QLabel(parent), m_frame(frame)
{
    // A child label paints no background of its own by default; without this the blue would not
    // show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::blue);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TWindowBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    m_frame->WindowBarMouseDown(p.x(), p.y());
    event->accept();
}

void TWindowBar::mouseMoveEvent(QMouseEvent* event)
{
    // Relative to the bar, which moves along with the frame: pressed at x 50 and now at 53, the
    // frame shifts by 3 and the pointer is at 50 again.
    const QPoint p = event->position().toPoint();
    m_frame->WindowBarMouseMove(p.x(), p.y(), event->buttons().testFlag(Qt::LeftButton));
    event->accept();
}

void TWindowBar::mouseReleaseEvent(QMouseEvent* event)
{
    m_frame->WindowBarMouseUp();
    event->accept();
}

void TWindowBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press, so no new drag starts.
    m_frame->WindowBarDblClick();
    event->accept();
}

void TWindowBar::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    m_frame->WindowBarResize();
}
