#pragma once
// The program's door to spreadsheet files: the first sheet of a workbook (.xlsx, .ods, .xls, .csv) read into a
// string grid, a table or tab-separated lines, and a grid or a table written into a new workbook of one sheet.
//
// Cells are written as values, never as formulas. A text becomes a number only when the sheet shows that number
// back as the same text ("12", "-3", "2.5"; not "0012", "007", "1.50", "+1" or a number of more than 15 digits),
// a text naming a day from 1900-03-01 on as "dd.mm.yyyy", "yyyy-mm-dd" or in the program's display order with "/"
// or "-" becomes a date shown in that form, and every other text stays text ("=1+1" included). So key numbers with
// leading zeros survive, and every written cell reads back unchanged.
#include "foundation/SpreadsheetRead.h"
#include "foundation/StringList.h"
#include "foundation/WaitPanelUnit.h"
#include "tables/GridExport.h"

#include <memory>
#include <string>
#include <string_view>

class TGridCells;
class TTable;

// Workbook formats as the spreadsheet layer numbers them.
constexpr int kSheetFormatExcel97 = 2; // read only; writing it gives Office Open XML
constexpr int kSheetFormatOoxml = 4;
constexpr int kSheetFormatOds = 5;
constexpr int kSheetFormatCsv = 6;
constexpr int kSheetFormatByName = 10;

// One open spreadsheet file: its first sheet, kept in memory.
class TReadExcel
{
public:
    // False, leaving no sheet open, when the name is not a valid absolute file name or the file cannot be read as
    // a workbook; the reader stays usable for the next file.
    bool OpenFile(const std::string& fileName);
    // How the line breaks of a cell come into the grid: as CleanCellText with a blank leaves them, or kept, each
    // one LF (CleanCellTextKeepingLines), for a reader who decides per column what a line break is.
    enum class TLineBreaks { Blank, Kept };
    // The sheet into the grid from column firstCol and row firstRow on: the grid grows to hold it, its cells from
    // that corner on are emptied first, every text is cleaned (CleanCellText with a blank, or with the line breaks
    // kept) and, with pad, put as one blank plus the text without trailing blanks. False without sheet or grid.
    bool CopyToGrid(TGridCells* grid, int firstCol, int firstRow, bool pad,
                    TLineBreaks lineBreaks = TLineBreaks::Blank) const;
    // One new row of the table's row class per sheet row, one text cell per sheet column, empty cells included.
    bool CopyToTable(TTable* table) const;
    // One line per sheet row, each cell text of every used column followed by a TAB; the list is not cleared.
    void ReadSheetIntoStrings(TStringList* list) const;
    // Writes the text into the open sheet; false without sheet or outside the largest sheet.
    bool SetCellText(int col, int row, std::string_view text);

    // The last used column and row (0-based); -1 for an empty sheet or when nothing is open.
    int lastCol() const;
    int lastRow() const;
    std::string cellText(int col, int row) const;

    std::unique_ptr<TSheetRows> Workbook; // made on the first open and kept
    TSheetRows* Sheet = nullptr;          // the first sheet after a successful open, else nil
    std::string FileName;
    int MaxCol = 0; // the largest column and row written by SetCellText while TrackUsedRange is on
    int MaxRow = 0;
    bool TrackUsedRange = false;           // every open switches it off
    TSheetFault Fault = TSheetFault::None; // why the last open failed
};

// True when the three characters after the extension's dot are "XLS" or "ODS" in any case.
bool IsSpreadsheetFileName(std::string_view fileName);
// "CSV" or "TXT" 6, "XLS" 4, "ODS" 5 (the three characters after the dot, any case), else 10.
int FormatByExtension(std::string_view fileName);

// The grid's cells from firstCol and firstRow on, each trimmed of characters below 33, into a new one-sheet
// workbook; cells left empty by trimming are not written. Format 10 follows the file name, Office Open XML when
// that tells nothing. The file is written whole or not at all: on failure a former file stays as it was. A CSV
// file takes any width; a workbook wider than kWorkbookMaxColumns is refused (TooWide), nothing written. progress
// moves through the whole work: the rows read, the file's text made, a workbook compressed, the file written.
TGridExportResult ExportGridCellsToSpreadsheet(const TGridCells* grid, int firstCol, int firstRow,
                                               const std::string& fileName, int format,
                                               const TWorkProgress& progress = {});
// The same for a table: rows from firstRow on, each up to its own cell count, the cells' texts untrimmed; hidden
// columns are written too.
bool ExportTableToSpreadsheet(const TTable* table, int firstCol, int firstRow, const std::string& fileName, int format,
                              const TWorkProgress& progress = {});
// Writes rows of cell texts as a one-sheet workbook in the format (4, 5 or 6; 2 writes 4). False, writing
// nothing, when the rows exceed the largest sheet of a workbook (CSV has none) or the file cannot be written.
bool saveSheetRows(const TSheetRows& rows, const std::string& fileName, int format);

// The open-dialog filter of spreadsheet files with the caller's extra files.
std::string SpreadsheetFileFilter(std::string_view caption, std::string_view extraCaption, std::string_view extraMask);
// TAB and characters from 32 up stay, so do CR LF and LF CR pairs; a lone CR or LF becomes the replacement, any
// other control character a blank.
void CleanCellText(std::string& text, char replacement);
// As CleanCellText, but every line break (CR LF, a lone CR or a lone LF) becomes one LF.
void CleanCellTextKeepingLines(std::string& text);
// The cell text as one line: each LF a blank.
std::string CellTextOnOneLine(std::string_view text);
// The spreadsheet name of a column counted from 1: "A" ... "Z", "AA" ... "ZZ", "AAA" ...; empty below 1.
std::string ColumnLetters(int column);

// How a text is written into a sheet cell (see the head of this file).
enum class TSheetValueKind { Text, Number, Date };
// The kind of the text; for a date, serial receives its day number counted from 1899-12-30 and dateForm the
// number of its form (0 "dd.mm.yyyy").
TSheetValueKind sheetValueKind(std::string_view text, long* serial = nullptr, int* dateForm = nullptr);
