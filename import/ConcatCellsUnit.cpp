/*
 * Joins two neighbouring columns of the import grid row by row, writing the result into the left
 * one and leaving the right one as it was.
 */
#include "import/ConcatCellsUnit.h"

#include "foundation/TextChars.h"
#include "import/ImportUnit.h"

#include <algorithm>

namespace
{

constexpr int kLastJoinedRow = 32000;

} // namespace

std::string concatCellTexts(std::string_view first, std::string_view second, TConcatMode mode)
{
    const std::string a(trimBlanks(first));
    const std::string b(trimBlanks(second));
    std::string joined;
    switch (mode) {
    case TConcatMode::Blank:
        joined = a + " " + b;
        break;
    case TConcatMode::Comma:
        joined = a + ", " + b;
        break;
    case TConcatMode::Bracket:
        joined = a + " [" + b + "]";
        break;
    }
    // The outer trim matters when the first cell is empty: Blank mode then gives "Anna" and not "
    // Anna".
    return std::string(trimBlanks(std::string_view(joined)));
}

void ConcatImportColumns(TImportModel& model, int col, TConcatMode mode)
{
    TGridCells& grid = model.grid();
    // The last column has no right neighbour, so it is refused as well.
    if (col < 0 || col + 1 >= grid.colCount())
        return;
    // Rows after 32000 keep their cells unjoined.
    const int last = std::min(grid.rowCount() - 1, kLastJoinedRow);
    for (int row = model.firstDataRow(); row <= last; ++row) {
        const std::string_view second = trimBlanks(std::string_view(grid.cell(col + 1, row)));
        if (second.empty())
            continue;
        grid.setCell(col, row, concatCellTexts(grid.cell(col, row), second, mode));
    }
    model.showColumnHeadings();
    model.changed();
}
