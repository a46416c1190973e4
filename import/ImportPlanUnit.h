#pragma once
// The locking-plan sheet as the import reads it: the sheet in a string grid (sheet column c and row r at grid
// column c and row r), the class of every cell, and the areas found in it: the title row with the information
// columns, the group-key header rows, the first data row and the first group-key column, and the locking matrix.
// Free of widgets; the import window paints from CellRole and CellHint.
#include "import/ImportPlanDefUnit.h"
#include "tables/GridCells.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TLngEnvironment;

// Cell classes: 0 an empty cell, 1 a plain cross, 'I', 'M' and 'Z' the letters of co-locking columns, 255 a cell
// that cannot belong to the matrix.
constexpr std::uint8_t kCellEmpty = 0;
constexpr std::uint8_t kCellCross = 1;
constexpr std::uint8_t kCellNone = 255;
std::uint8_t ClassifyMatrixCell(std::string_view text);
inline bool IsMatrixMark(std::uint8_t code)
{
    return code >= 1 && code <= 254;
}

// Trimmed, vertical tabs as blanks, no two blanks in a row.
std::string CleanCell(std::string_view text);
// "E"/"ES" 1, "GS" 2, "GHS" 5, "I"/"Z" 8, "M" 9, else 0; only the text up to its first blank counts.
int KeyTypeOfText(std::string_view text);

// Text n of the import window's table.
std::string PlanUnitText(int n);

// The keyword file "LockingPlan.lng": loaded once, kept until FreePlanLanguage.
std::string DefaultPlanLanguageFile();
bool PlanLanguageLoaded();
// False (nothing kept) when the file cannot be read.
bool LoadPlanLanguage(const std::string& path);
void FreePlanLanguage();
// Numbered text n of the keyword file in the program's language, every "|" a line break, trimmed.
std::string LockingPlanText(int n);
// A German word in the program's language through the keyword file.
std::string PlanTranslate(std::string_view german);

// The terms of the detection variables in the user's language.
void SetUpPlanTerms(TPlanTerms& terms);

struct TMatrixRect {
    int Left = -1;
    int Top = -1;
    int Right = -1;
    int Bottom = -1;
};

// What a cell shows; a later role wins over an earlier one.
enum class TPlanCellRole { None, AutoTitle, Data, Matrix, ManualColumn, ManualGroup };

class TPlanSheet
{
public:
    // manual: the user's definitions (IndiDefs() in the program).
    explicit TPlanSheet(TIndiDefList* manual = nullptr);

    // The grid of a prepared window: no sheet, 40 rows.
    void Prepare();
    // Opens the sheet and copies it into the grid, then analyses it. False, with the grid kept, when the file cannot
    // be read: the refusal is shown, or given in refusal for the caller to show (after its wait panel).
    bool LoadSheetFile(const std::string& fileName, std::string* refusal = nullptr);
    // The sheet's rows as the grid's cells (for tests and the window's own loading).
    void SetSheetRows(const std::vector<std::vector<std::string>>& rows);

    void ResetDetection();
    void BuildMatrixCodes(); // ends with DetectMatrix
    void DetectMatrix();
    bool AnalyseSheet();
    // The whole analysis of a freshly loaded sheet: codes, matrix, areas, trailing empty rows cut off.
    void AnalyseLoadedSheet();

    int FindTitleRow() const;
    int FindGroupKeyTitleColumn() const;
    int LocateColumnInTitleRow(int variable, int titleRow, const std::string& keywords);
    int LocateRowInTitleColumn(int variable, int titleCol, const std::string& keywords);
    bool IsNumberingRow(int firstCol, int lastCol, int row) const;

    std::uint8_t code(int col, int row) const;
    int lastCol() const { return Grid.colCount() - 1; }
    int lastRow() const { return Grid.rowCount() - 1; }
    // The cleaned cell text of a data cell, a line break a blank; empty outside the grid.
    std::string cellText(int col, int row) const;
    // The cell's lines for a memo, each cleaned as cellText, joined by LF; empty lines at either end left out.
    std::string cellLines(int col, int row) const;

    TPlanCellRole CellRole(int col, int row) const;
    std::string CellHint(int col, int row) const;

    TIndiDefList& manual() { return m_manual ? *m_manual : IndiDefs(); }
    const TIndiDefList& manual() const { return m_manual ? *m_manual : IndiDefs(); }

    TGridCells Grid{2, 2, 1, 1};
    TPlanTerms Terms;
    int FirstDataRow = -1;
    int FirstGsCol = -1;
    bool Recognised = false;
    TIndiDefList AutoTitles;
    TMatrixRect MatrixRect;

private:
    std::vector<std::uint8_t> m_codes; // column-major, rows of the grid per column
    int m_codeRows = 0;
    TIndiDefList* m_manual = nullptr;
};
