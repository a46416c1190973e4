#pragma once
// The document output's part of the program's start-up: the window offered after a document was produced and the
// protocols' folder chooser. app/Subsystems.cpp calls it once.
class IGridSpreadsheetWriter;

void InstallOutputViews();
// The workbook writer behind the grid export (app/ installs it).
IGridSpreadsheetWriter& gridSpreadsheetWriterService();
