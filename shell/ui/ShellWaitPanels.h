#pragma once
// The wait panels of the shell in widgets: the global one over the main window (with the tab strip disabled while
// it shows) and separate ones over a single control.
#include "foundation/WaitPanelUnit.h"

#include <memory>

class QTabWidget;
class QWidget;

// Lets ShowWaitText lay its panel over the main window and switch the tab strip off and on, makes a
// write-access wait with a wait-panel parent show ShowPleaseWaitOn over that control, and makes openWaitPanel show
// a panel over the active window. Null undoes all three.
void installShellWaitPanels(QWidget* mainWindow, QTabWidget* pageControl);

// A wait panel with "Bitte warten" over the control, apart from the global one; it goes when the result is
// destroyed. Null without a control.
std::unique_ptr<IWaitPanel> ShowPleaseWaitOn(QWidget* control);
