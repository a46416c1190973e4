#pragma once
// The pause between attempts to take a lock file held by another workstation. Injectable so that tests (and the
// multi-process test programs) run the retry loops without sleeping.
#include <functional>
#include <memory>

class IWaitPanel;
class QWidget;

// Waits the given time (default: sleeps).
void storeWait(int milliseconds);
// Replaces the wait; an empty function restores sleeping.
void setStoreWait(std::function<void(int milliseconds)> wait);

// The wait panel of a write-access wait over the given control. The widget layer installs one that shows core text
// 45 "Bitte warten" on that very control; until then (and after an empty function) a panel with that text from
// openWaitPanel.
using TStoreWaitPanel = std::function<std::unique_ptr<IWaitPanel>(QWidget* control)>;
void setStoreWaitPanel(TStoreWaitPanel open);
std::unique_ptr<IWaitPanel> openStoreWaitPanel(QWidget* control);
