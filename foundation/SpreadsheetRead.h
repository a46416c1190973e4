#pragma once
// Reading the first sheet of a workbook as lines of text: what the client register needs of spreadsheets.
// Office Open XML (.xlsx), OpenDocument (.ods) and the old binary Excel format (.xls, BIFF) are read; the format is
// told by the file's content, not by its name. Nothing here writes a workbook.
#include "foundation/StringList.h"

#include <string>
#include <string_view>

// True when the first three characters of the extension after its dot are "XLS" or "ODS" in any case (so ".xlsx"
// and ".odsx" count too).
bool isSpreadsheetFileName(std::string_view fileName);

// Appends one line per row of the first sheet, from the first row on (empty rows give empty lines), each cell's
// text followed by a TAB. False, with nothing appended, when either argument is missing, the file does not exist
// or cannot be read as a workbook.
bool ReadSpreadsheetIntoStrings(const std::string& fileName, TStringList* lines);
