#pragma once
// The document output's part of the program's start-up: the spreadsheet writer behind the shell's grid export and
// the window offered after a document was produced. app/Subsystems.cpp calls it once.
void InstallOutputViews();
// The linked-files window of a record; app/ installs it.
class ILinkedFilesWindow;
ILinkedFilesWindow& linkedFilesWindowService();
