#pragma once
// The shell's one global wait panel over the main window. While it shows, the tab strip is disabled so that the
// user cannot switch pages under running work; a second ShowWaitText replaces the panel, HidePleaseWait ends it.
#include "foundation/WaitPanelUnit.h"

#include <memory>
#include <string>

// The panel shown now; null when none.
extern std::unique_ptr<IWaitPanel> WaitPanel;

// Disables the tab strip, replaces the panel by one with the text, lets messages run once; answers the panel
// (owned here, valid until the next ShowWaitText or HidePleaseWait).
IWaitPanel* ShowWaitText(const std::string& text);
IWaitPanel* ShowPleaseWait();    // "Bitte warten"
IWaitPanel* ShowPrintingWait();  // "Ausdruck läuft ..."
IWaitPanel* ShowExportingWait(); // "Export läuft ..."
IWaitPanel* ShowOutputWait(bool exporting);
// The panel of ShowOutputWait while it shows, else null: the document it waits for may report its progress there.
// Other panels (a batch counting its own documents among them) keep their bars to themselves.
IWaitPanel* OutputWaitPanel();
// Frees the panel and enables the tab strip again.
void HidePleaseWait();
