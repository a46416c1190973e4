#pragma once
// Joining a column of the import table with the column after it (a surname and a first-name column into one name
// column, or a name and a second name in square brackets).
#include <string>
#include <string_view>

class TImportModel;

enum class TConcatMode { Blank = 1, Comma = 2, Bracket = 3 };

// The joined text of two cells, trimmed: "first second", "first, second" or "first [second]".
std::string concatCellTexts(std::string_view first, std::string_view second, TConcatMode mode);
// Joins column col (0 = "A") with col + 1 in every data row (the heading line stays when the file has one); a row
// whose second cell is empty stays. The headings are shown again afterwards.
void ConcatImportColumns(TImportModel& model, int col, TConcatMode mode);
// The column letters offered: "A" to "Y".
constexpr int kConcatColumnCount = 25;
