#pragma once
// The XML and KWD imports and the import-journal viewer in the program's import service: fills their slots and
// gives the imports their open dialog and journal window.
struct TImportViewSlots;

void InstallPlanImportWindows(TImportViewSlots& windows);
