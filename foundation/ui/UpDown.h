#pragma once
// The arrows beside a field that step its value (a date, a count) or move an entry of a list. They never take the
// focus: a click steps, Tab goes from the field to the next field, and keys typed after a Tab land in that field
// instead of pressing an arrow. The field's own Up and Down keys step it as the arrows do, so the keyboard keeps
// the stepping.
#include <QPointer>
#include <QSize>
#include <QWidget>

class QToolButton;

class TUpDown : public QWidget
{
    Q_OBJECT
public:
    // Vertical: the up arrow above the down arrow; horizontal: the left arrow (down) before the right arrow (up).
    explicit TUpDown(QWidget* parent, Qt::Orientation orientation = Qt::Vertical, QSize arrowSize = QSize(17, 11));

    // The field whose Up and Down keys step it (none: the arrows alone). The keys step only while the arrows are
    // enabled and shown, as a click could.
    void setBuddy(QWidget* field);
    QWidget* buddy() const { return m_buddy; }

    QToolButton* UpBtn = nullptr;
    QToolButton* DownBtn = nullptr;

signals:
    void stepped(bool up);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_buddy;
};
