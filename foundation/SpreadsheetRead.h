#pragma once
// Reading the first sheet of a workbook as texts: the client register reads its lines here, and the document
// output's spreadsheet reader builds on readFirstSheet. Office Open XML (.xlsx), OpenDocument (.ods) and the old
// binary Excel format (.xls, BIFF) are told by the file's content, not by its name; CSV is read from files whose
// name ends in .csv or .txt. Nothing here writes a workbook. The old binary format is read in a helper program with
// a time and memory limit (foundation/XlsReader.h), never in the program's process.
#include "foundation/StringList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A sheet as rows of cell texts; a row ends at its last cell read, so rows differ in length.
using TSheetRow = std::vector<std::string>;
using TSheetRows = std::vector<TSheetRow>;

// A sheet whose used rectangle (rows times columns up to the last cell with text) is larger than this is refused:
// a sheet claiming cells far out would otherwise become millions of empty grid cells.
constexpr std::uint64_t kMaxSheetCells = 5'000'000;
// What the cells of one sheet may hold, counting every cell's text and its string, empty cells within the used
// area and repeated rows and cells (a small file can claim gigabytes): a sheet beyond it is refused.
constexpr std::uint64_t kMaxSheetTextBytes = 256ull << 20;
// The largest unpacked size of one part of a zip-based workbook.
constexpr std::uint64_t kMaxWorkbookPartSize = 64u << 20;

// Why a file gave no sheet.
enum class TSheetFault {
    None,
    Missing,       // no such file
    Folder,        // the name is a folder's
    Unreadable,    // no permission, or reading failed
    NotATable,     // neither a workbook nor a file named .csv or .txt
    Damaged,       // a workbook whose parts or cells cannot be read (also a password-protected one)
    TooLarge,      // beyond the cell, text or part limits above, or the memory left
    BadEncoding,   // a CSV file holding zero bytes (UTF-16 is not read)
    Inflated,      // a workbook part unpacks beyond the part limit: a zip bomb, not a damaged file
    TimedOut,      // the reader of old binary workbooks ran past its time limit and was stopped
    ReaderMissing, // the helper program that reads old binary workbooks is missing or cannot be run
    Stopped,       // the user stopped the read at its wait panel
};

// The first sheet's cell texts as the sheet shows them (numbers in the general format, dates through their date
// format). False, with rows empty, when the file is missing, damaged, too large or no workbook; fault then says
// which.
bool readFirstSheet(const std::string& fileName, TSheetRows& rows, TSheetFault* fault = nullptr);

// CSV bytes as rows: UTF-8 (with or without byte-order mark) when valid, else the ANSI code page; the separator is
// the one of ";", TAB and "," found most often outside quotes in the first line (";" on a tie); fields in double
// quotes may hold separators, line ends and doubled quotes; a line end is CR LF, LF or CR.
TSheetRows readCsvText(std::string_view bytes);

// True when the first three characters of the extension after its dot are "XLS" or "ODS" in any case (so ".xlsx"
// and ".odsx" count too).
bool isSpreadsheetFileName(std::string_view fileName);

// Appends one line per row of the first sheet, from the first row on (empty rows give empty lines), each cell's
// text followed by a TAB. False, with nothing appended, when either argument is missing, the file does not exist
// or cannot be read as a workbook.
bool ReadSpreadsheetIntoStrings(const std::string& fileName, TStringList* lines);
