#pragma once
// Registers the search window, the link to another database and linking a file to the current page's record
// (the file dialog of the linking included).
void InstallFindAndLinkedFiles();
