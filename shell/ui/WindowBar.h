#pragma once
// The title bar of a window frame: a blue caption line that hands its mouse events to the frame (drag, double
// click for full screen) and keeps its buttons at the right edge.
#include <QLabel>

class TWindowFrame;

class TWindowBar : public QLabel
{
    Q_OBJECT
public:
    TWindowBar(TWindowFrame* frame, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TWindowFrame* m_frame;
};
