#pragma once
// The unattended import ("autoImport") and the handover rows of the table import, built into the program's import
// service.
#include "import/ui/ImportViewSlots.h"

// Plugs the handover rows into the passes, fills the slot RunAutoImport and opens the table-import window for
// handovers (kind 15); call it after the window filled its slots.
void InstallAutoImport(TImportViewSlots& windows);

// The unattended import of the file named by the "autoImport" switch (shellSession().AutoImportFileName), quiet;
// true when it succeeded.
bool RunAutoImportOfSession();
