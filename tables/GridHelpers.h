#pragma once
// The string-grid routines every list view uses the same way: clearing, finding the row of a record, selecting,
// sorting by a column on a heading click, copying, inserting rows and columns, tilting a table and splitting
// cells that list several numbers.
#include "tables/GridCells.h"

#include <string>
#include <string_view>
#include <vector>

// Empties every data cell; leaves one empty data row whose first object is none.
void ClearGrid(TGridCells& grid);
TGridObject GridSelectedObject(const TGridCells& grid);
// The first row from row 0 on whose first cell holds the object; -1 when none.
int GridRowOfObject(const TGridCells& grid, TGridObject object);
void GridClearSelection(TGridCells& grid);
bool GridSelectRow(TGridCells& grid, int row);
// A mouse press on a row: with a one-row selection a data row becomes the current row.
void GridRowPressSelect(TGridCells& grid, int row);
bool GridSelectionIsOneRow(const TGridCells& grid);

// Sorts the data rows by the texts of the column (numbers inside the texts by value, case ignored, empty cells
// last). With toggle, a column that is already ascending is sorted descending.
void GridSortByColumn(TGridCells& grid, int column, bool toggle);
// The key a cell sorts by.
std::string gridSortKey(std::string_view text);

void CopyGrid(const TGridCells& grid, TGridCells& copy);
void InsertGridRows(TGridCells& grid, int atRow, int count, bool fromFixedCols);
void InsertGridColumns(TGridCells& grid, int atCol, int count, bool fromFixedRows);
void AddGridRows(TGridCells& grid, int n);
void AddGridColumns(TGridCells& grid, int n);
void AddGridColumn(TGridCells& grid);
// Transposes the data area around the cell (used to turn a table that was read the wrong way round).
void TiltGrid(TGridCells& grid, int col, int row);

// "5-8" gives 5, 6, 7, 8; any other text (also "8-5", "a-3", "-3") is appended unchanged.
void ExpandNumberRange(std::string_view text, std::vector<std::string>& list);
// Cells such as "ES 1,3-4": one row per number, the other cells copied.
void SplitGridColumnCells(TGridCells& grid, int col);

// Rows that a copy of the grid for printing takes: the heading rows always, data rows inside the selection when
// onlySelected (all when the selection lies in the heading rows).
std::vector<int> gridRowsToCopy(const TGridCells& grid, int fromRow, bool onlySelected);
