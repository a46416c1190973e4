#pragma once
// Old binary workbooks (.xls) are read in the helper program "clavora-xls" (beside the program file), never in the
// program: the library that reads them trusts the file and reads memory it does not own on a crafted one. The helper
// runs with a time and memory limit (foundation/HelperProcess.h) and hands back the first sheet's rows, which the
// program checks against the sheet limits as they arrive; a helper that crashes, runs too long or out of memory is
// a refusal of the file.
//
// The helper takes the workbook's file name as its one argument and writes the rows to standard output: for each row
// the byte 'R', its cell count, then each cell's byte count and its UTF-8 text (the counts 32-bit, least significant
// byte first), a row ending at its last cell with text; after the last row with a cell the byte 'E'. It ends with
// exit code 0, or one of those below without an 'E'.
#include "foundation/HelperProcess.h"
#include "foundation/SheetBudget.h"
#include "foundation/SpreadsheetRead.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kXlsHelperName = "clavora-xls";

// The helper's exit codes besides 0 (and kHelperOutOfMemory).
inline constexpr int kXlsHelperDamaged = 1; // no workbook the library reads, or one protected by a password
inline constexpr int kXlsHelperUsage = 2;
inline constexpr int kXlsHelperTooLarge = 4; // the first sheet's dimensions exceed kMaxSheetCells

// The helper in use: the one set below, else the program's own (helperProgramPath).
std::string xlsReaderProgram();
// Sets the helper's full path; empty restores the program's own.
void setXlsReaderProgram(std::string path);
THelperLimits xlsReaderLimits();
void setXlsReaderLimits(const THelperLimits& limits);

// The first sheet of the workbook through the helper: TSheetFault::None with the rows, else the reason (rows then
// hold what arrived; the caller drops them). Each cause of a refusal is written to the status log with the file.
TSheetFault readXlsInHelper(const std::string& fileName, TSheetRows& rows);

// The answer's bytes (the helper's side).
inline constexpr char kXlsAnswerRow = 'R';
inline constexpr char kXlsAnswerEnd = 'E';
void appendXlsAnswerRow(std::string& answer, const TSheetRow& row);

// The answer read as it arrives, its rows within the sheet limits (the program's side).
class TXlsAnswerReader
{
public:
    explicit TXlsAnswerReader(TSheetRows& rows) : m_rows(rows) {}
    // The next bytes; false once they break the format (Damaged) or the sheet's limits (TooLarge), and from then on.
    bool take(std::string_view bytes);
    // Whether the end mark came.
    bool complete() const { return m_state == TState::Ended; }
    TSheetFault fault() const { return m_fault; }

private:
    enum class TState { Kind, CellCount, CellLength, CellText, Ended };
    bool refuse(TSheetFault fault);
    // After a cell, or a row without cells: the next cell or the next row.
    void nextCell();

    TSheetRows& m_rows;
    TSheetBudget m_budget;
    TState m_state = TState::Kind;
    TSheetFault m_fault = TSheetFault::None;
    unsigned char m_word[4] = {};
    int m_wordBytes = 0;
    std::uint32_t m_cellsLeft = 0;
    std::uint32_t m_textLeft = 0;
};

// "yyyy-mm-dd" and what follows it as "dd.mm.yyyy" and the rest; other texts unchanged: the dates the library gives
// in the form the other workbook formats show.
std::string germanDateOrder(std::string_view iso);
