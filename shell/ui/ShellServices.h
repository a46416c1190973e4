#pragma once
// Connects the shell's seams to the units that fill them in the running program: the history log, stock counts,
// documents, the users page's history lines and the key-system lists, the wait panels and the main window's hooks.
// Tests fill the seams themselves; only the program's start calls these.
class TClavoraForm;

// Before the main window exists.
void InstallShellServices();
// Once the main window is made.
void InstallFormServices(TClavoraForm& form);
// When the main window goes: forgets what points into it.
void RemoveFormServices();
// The main window's own windows for the commands (sandbox, installation, contact, page shortcuts, demo tour); the
// page shortcuts act on the window InstallFormServices was given. app/ installs it.
class IShellWindows;
IShellWindows& shellWindowsService();
