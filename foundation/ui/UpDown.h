#pragma once
// The arrows beside a field that step its value (a date, a count) or move an entry of a list. The arrows themselves
// never take the focus: a click steps (held down, it goes on stepping), and keys typed after a Tab land in a field
// instead of pressing an arrow. The keyboard steps through the field beside them, or through the stepper itself
// where no field is beside them:
// - with a field (setBuddy): Up and PageUp step up, Down and PageDown step down while the field has the focus, and
//   so does the wheel over the focused field; the stepper stays out of the tab order, the field is the stop;
// - without one: the stepper is one stop of the tab order (framed while it has the focus) and takes those keys
//   itself, Left and Right in place of Up and Down when it lies horizontally, and the wheel while it has the focus.
// Without the focus, a wheel steps nothing: it scrolls what lies under the stepper or its field.
#include <QPointer>
#include <QSize>
#include <QWidget>

class QKeyEvent;
class QToolButton;
class QWheelEvent;

class TUpDown : public QWidget
{
    Q_OBJECT
public:
    // Vertical: the up arrow above the down arrow; horizontal: the left arrow (down) before the right arrow (up).
    explicit TUpDown(QWidget* parent, Qt::Orientation orientation = Qt::Vertical, QSize arrowSize = QSize(17, 11));

    // The field whose keys and wheel step it (none: the stepper's own). The keys step only while the arrows are
    // enabled and shown, as a click could.
    void setBuddy(QWidget* field);
    QWidget* buddy() const { return m_buddy; }

    QToolButton* UpBtn = nullptr;
    QToolButton* DownBtn = nullptr;

signals:
    void stepped(bool up);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The direction a key steps (up: 1, down: -1), 0 for a key that does not step.
    int keyStep(const QKeyEvent& key, bool ownKeys) const;
    // Steps by whole notches of the wheel, keeping a part of one (fine-grained wheels) for the next turn.
    void wheelStep(const QWheelEvent& wheel);
    // Steps as a click on the arrow would: not while the stepper or that arrow is disabled or hidden.
    bool step(bool up);
    // The tab stop is the stepper's own while no field steps it and an arrow can step.
    void updateTabStop();

    Qt::Orientation m_orientation;
    QPointer<QWidget> m_buddy;
    int m_wheelRest = 0;
};
