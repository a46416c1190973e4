#pragma once
// A coloured panel laid over a window while long work runs: a message, an optional progress bar and an optional
// cancel button. Also the pair of routines that disable a window's controls during the work and enable exactly
// those again afterwards.
#include "foundation/WaitPanelUnit.h"

#include <QFrame>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QLabel;
class QProgressBar;
class QPushButton;

class TWaitPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TWaitPanel(QWidget* owner);
    ~TWaitPanel() override;

    void setText(const std::string& message);
    void addCancelButton(const std::string& caption); // once only
    void removeCancelButton();
    void setProgressMax(int n);
    void setProgressPos(int n);

    int nextLineTop() const { return m_nextLineTop; }
    QLabel* messageLabel() const { return m_label; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    int progressPos() const { return m_progressPos; }
    int progressMax() const { return m_progressMax; }
    bool cancelled() const { return m_cancelled; }
    // Height from the last element, then centred in the parent.
    void resizePanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeProgressBar();
    void placeCancelButton();
    void placeInParent();

    int m_nextLineTop = 30;
    // A window smaller than the panel grows to hold it while it stands, and gets its size back after.
    QPointer<QWidget> m_grownWindow;
    QSize m_sizeBefore;
    QSize m_maximumBefore;
    QLabel* m_label = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    int m_progressPos = 0;
    int m_progressMax = 0;
    bool m_cancelled = false;
};

// Creates the panel on the parent, sized and centred, and shows it; the caller deletes it when the work is done.
TWaitPanel* showWaitPanel(QWidget* parent, const std::string& message, const std::string& cancelCaption = {});

// While a box waits for the user no wait panel stands beside or under it (a box smaller than the panel, or placed
// off its centre, would leave the panel's teal in view as if the work still ran): the panels standing now are hidden,
// and those whose work still runs when the box closes come back.
class TWaitPanelsAside
{
public:
    TWaitPanelsAside();
    ~TWaitPanelsAside();
    TWaitPanelsAside(const TWaitPanelsAside&) = delete;
    TWaitPanelsAside& operator=(const TWaitPanelsAside&) = delete;

private:
    std::vector<QPointer<TWaitPanel>> m_hidden;
};

// The panel behind the logic's wait-panel interface; deletes the panel with it unless its window deleted it first.
std::unique_ptr<IWaitPanel> ownWaitPanel(TWaitPanel* panel);
// The panel behind one that ownWaitPanel made, or null.
TWaitPanel* waitPanelWidget(const IWaitPanel* panel);

// Makes openWaitPanel() show a TWaitPanel over the active window (or the given fallback window). A panel asked for
// without a message shows emptyText's answer, read when the panel opens so that it follows the language shown.
void installWaitPanelFactory(QWidget* fallbackParent = nullptr, std::function<std::string()> emptyText = {});

using TControlList = std::vector<QPointer<QWidget>>;
// Every enabled child is disabled and listed; plain container panels are entered instead of disabled.
void disableControlsRecursive(QWidget* parent, std::unique_ptr<TControlList>& list);
// Enables exactly the listed controls again; frees the list when asked.
void reEnableControls(QWidget* parent, std::unique_ptr<TControlList>& list, bool freeList);
