#pragma once
// What the data store needs of the user interface and of time: message boxes, the wait panel, message pumping
// and waiting. The widget layer installs its own implementation; tests install a recording one that never sleeps.
#include <string>

class QWidget;

class IStoreUi {
public:
    virtual ~IStoreUi() = default;
    // The plain message box (technical faults).
    virtual void showPlainMessage(const std::string& text) = 0;
    // The modal error box centred on the main window.
    virtual void showErrorBox(const std::string& text) = 0;
    // The "please wait" panel over a control; hideWaitPanel removes the one shown last.
    virtual void showWaitPanel(QWidget* parent) = 0;
    virtual void hideWaitPanel() = 0;
    // Lets pending user actions run while a lock is awaited.
    virtual void pumpMessages() = 0;
    virtual void waitMs(int milliseconds) = 0;
};

// Messages go to standard error, waiting really sleeps, no panel, no pumping.
class TConsoleStoreUi : public IStoreUi {
public:
    void showPlainMessage(const std::string& text) override;
    void showErrorBox(const std::string& text) override;
    void showWaitPanel(QWidget*) override {}
    void hideWaitPanel() override {}
    void pumpMessages() override {}
    void waitMs(int milliseconds) override;
};

// The installed seam; never null. nullptr restores the console implementation. The caller keeps ownership.
IStoreUi& storeUi();
void setStoreUi(IStoreUi* ui);
