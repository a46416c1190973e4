#pragma once
// Grid columns that hold figures (stock counts, totals, quantities) which grow with the client: each stays at least as
// wide as the widest text it holds, so that a figure is never cut on its left and read as another ("000 von 30000"
// for 6,000 available). The grid widens such a column whenever its rows change and whenever a width set for the
// column (the window's design, a language change) is narrower; it never narrows one. A string grid's change announced
// for the whole grid reads the whole column: fill a long one inside its update bracket (TGridUpdate).
#include <Qt>

class QString;

#include <vector>

class QTableView;

// A model whose rows make their texts only when shown answers this role of a figure column's horizontal heading with
// the column's longest texts (a QStringList), so that measuring the column does not make the texts of every row.
inline constexpr int kFigureTextsRole = Qt::UserRole + 0x4649;

// The property of a view that draws its cells itself: the room (pixels) its cells keep beside their text.
inline constexpr const char* kCellTextPaddingProperty = "cellTextPadding";

// Keeps the given columns of the view wide enough from now on, for as long as the view lives; a later call names the
// columns anew.
void keepFiguresWhole(QTableView* view, std::vector<int> columns);
// The width a column of the view needs to show the text whole in its cells: the text in the view's font and the
// margins the view's cells keep on both sides.
int cellTextWidth(const QTableView* view, const QString& text);
// The width the column needs to show its widest text whole (a string grid's headings apart): the text in the view's
// font and the margins the view's cells keep on both sides; 0 for a column without text.
int figureColumnWidth(const QTableView* view, int column);
