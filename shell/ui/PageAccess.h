#pragma once
// The main window's page control and frame switcher as the rest of the shell reaches them. The main window binds
// its page control once; the shell's page callbacks then answer from it (tab index = page number).
class QTabWidget;
class TFrameSwitcher;

// Null before the main window bound one, and after it is gone.
QTabWidget* PageControl();
// Remembers the page control and fills the page callbacks that read or change its tabs (current page, tab
// visibility, tab caption) and the refresh of the pages' locking-system and building filters.
void BindPageControl(QTabWidget* tabs);

// The one frame switcher; showing a page hands it the page's frame.
TFrameSwitcher& FrameSwitcherInstance();
