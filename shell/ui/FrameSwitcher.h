#pragma once
// Shows one page frame at a time in the main window's content rectangle.
#include <QPointer>
#include <QRect>
#include <QWidget>

class TFrameSwitcher
{
public:
    QWidget* host() const { return m_host.data(); }
    // The control that parents the page frames; the main window sets itself when it is made.
    void setHost(QWidget* host) { m_host = host; }
    QRect bounds() const { return m_bounds; }
    QWidget* current() const { return m_current.data(); }
    bool frameVisible() const { return m_frameVisible; }

    // Hides the frame shown so far; the new one goes onto the host with the stored bounds and visibility.
    void ShowFrame(QWidget* frame);
    void SetBounds(int left, int top, int width, int height);
    void SetVisible(bool visible);

private:
    QPointer<QWidget> m_host;
    QRect m_bounds;
    QPointer<QWidget> m_current;
    bool m_frameVisible = true;
};

// The one switcher of the program run, made on first use.
TFrameSwitcher& frameSwitcher();
