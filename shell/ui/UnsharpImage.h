#pragma once
// The backdrop of a content form: a faded snapshot of its client area shown in place of the real controls while
// dialogs run. It disables the enabled top-level menu items and hides the visible controls, and gives back
// exactly those when it goes.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;

class TUnsharpImage : public QWidget
{
    Q_OBJECT
public:
    // Draws a level from a counter that runs for the whole program (1, 2, 3 ...).
    explicit TUnsharpImage(QWidget* owner);
    ~TUnsharpImage() override;

    bool active() const { return m_active; }
    int level() const { return m_level; }
    const QImage& picture() const { return m_picture; }

    void TakeSnapshot();
    // Hidden while the client area is 10 pixels or more larger than the picture in either direction.
    void CheckCoverage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    bool m_active = false;
    int m_level = 0;
    QImage m_picture;
    QList<QPointer<QAction>> m_disabledMenuItems;
    QList<QPointer<QWidget>> m_hiddenControls;
};
