#pragma once
// The unattended import ("autoImport") and the handover rows of the table import, built into the program's import
// service.
#include "import/ui/ImportViewSlots.h"

// Plugs the handover rows into the passes and fills the slot RunAutoImport.
void InstallAutoImport(TImportViewSlots& slots);

// The unattended import of the file named by the "autoImport" switch (shellSession().AutoImportFileName), quiet;
// true when it succeeded.
bool RunAutoImportOfSession();
