#pragma once
// The change log's print: a table of the changes the grid shows, each field of a change in a row of its own, the
// first row of a change naming its date, user, type and record; each change a group of rows kept together on a page.
#include "tables/GridCells.h"

#include <functional>
#include <vector>

class TTable;

namespace changelog
{

// One data row of the grid: its number and its cells; false stops the visit.
using TPrintRowVisit = std::function<bool(int, const std::vector<TGridCells::TStoredCell>&)>;

// The print laid out from the data rows the source visits (in the grid's order) under the grid's headings.
void PrintTableOfRows(const TGridCells& cells, const std::function<void(const TPrintRowVisit&)>& forEachDataRow,
                      TTable& table);

} // namespace changelog
