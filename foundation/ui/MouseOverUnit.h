#pragma once
// Hover tracking: enter and leave handlers for registered controls, a small hint panel with a per-control text
// near the mouse, and link-like labels that light up while the mouse is over them. Qt's own tool tips are not
// used for this. One global tracker, mouseEvents().
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFrame;

using TControlHandler = std::function<void(QWidget*)>;

class TMouseEventsControls : public QObject
{
    Q_OBJECT
public:
    struct Entry {
        QPointer<QWidget> control;
        TControlHandler onEnter;
        TControlHandler onLeave;
        std::string hintText;
    };

    // The existing registration or a new one. The control keeps receiving its own mouse moves: the tracker
    // watches them through an event filter.
    Entry* registerControl(QWidget* control);
    // The control and every widget below it.
    void registerRecursive(QWidget* control);
    void setEnterLeaveHandlers(QWidget* control, TControlHandler onEnter, TControlHandler onLeave);
    void setHintText(QWidget* control, const std::string& text); // empty removes the text
    void setHintTexts(QWidget* a, QWidget* b, const std::string& text);
    void clearHintTexts(QWidget* a, QWidget* b);
    void hideHoverPanel();

    Entry* findEntry(const QWidget* control);
    QWidget* currentControl() const { return m_currentControl; }
    QWidget* hoverControl() const { return m_hoverControl; }
    QFrame* hoverPanel() const { return m_hoverPanel; }
    QLabel* hoverTextControl() const { return m_hoverText; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mouseMoved(QWidget* control, QPoint pos);
    void showHoverPanel(QWidget* control, QPoint pos, const std::string& text);

    std::vector<std::unique_ptr<Entry>> m_entries; // registrations are never removed
    QPointer<QWidget> m_currentControl;
    QPointer<QWidget> m_hoverControl;
    QPointer<QFrame> m_hoverPanel;
    QPointer<QLabel> m_hoverText;
};

TMouseEventsControls& mouseEvents();

// Ready-made handlers for labels: blue and underlined while the mouse is over them, navy otherwise.
void linkLabelEnter(QWidget* control);
void linkLabelLeave(QWidget* control);
