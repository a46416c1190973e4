#pragma once
// The unattended import ("autoImport"): the table-import window runs the profile's import quietly.

// The unattended import of the file named by the "autoImport" switch (shellSession().AutoImportFileName), quiet;
// true when it succeeded.
bool RunAutoImportOfSession();
