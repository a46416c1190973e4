#pragma once
// How a table spreads the width it may take over its columns: shrink every column towards its minimum until the
// first row fits, then, with a CSS width the row falls short of, grow every column by an equal share of the rest
// (from its maximum when the maxima fit). When the columns' minima (their longest words) do not fit side by side,
// the widest minima are lowered until they do, down to the widest character of those columns, and the cells that
// end up narrower than a word break it inside.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBlockElement;
class TOutputAdapter;
class TWort;

struct TColumnLimits {
    std::int32_t minimum = 0; // largest cell minimum + extras
    std::int32_t maximum = 0; // largest cell outer width at its maximum
    // Largest minimum + extras of the cells with content below the first row (a list's heading): 0 when there is
    // none, -1 when the minimum holds for every row.
    std::int32_t restMinimum = -1;
};

struct TColumnWidths {
    std::vector<std::int32_t> widths; // outer widths of the cells per column
    std::int32_t tableWidth = 0;      // the first row's width
};

// firstRowCells: the first row's cell count (its cells are the first columns); target: the width the table aims
// at; cssWidth: the table's CSS width without extras, 0 without one. Without a column or a cell in the first row
// the table gets width 0.
TColumnWidths reflowColumnWidths(const std::vector<TColumnLimits>& columns, std::size_t firstRowCells,
                                 std::int32_t target, std::int32_t cssWidth);

// When the first row's minima do not fit the target side by side, lowers the widest of them to one common bound,
// the highest that lets them fit, never below a column's floor (how narrow it gets when its words break anywhere);
// when even the floors do not fit, those columns get their floors. Columns whose minima already fit are left alone.
// The rows below the first keep their words whole where that is enough: the columns whose first row is wider than
// the texts below it (a list's heading over short values, or over none) give way first, the widest of them to one
// common bound, down to those texts; only when that does not make the row fit are the widest minima lowered.
// floorOf is asked only for the columns above the bound, once each (measuring a column's characters costs). Answers
// whether a minimum was lowered.
bool lowerMinimaToFit(std::vector<TColumnLimits>& columns, const std::function<std::int32_t(std::size_t)>& floorOf,
                      std::size_t firstRowCells, std::int32_t target);

// The rows and cells of a table block, found among its flow items ("tr" blocks, their "td" and "th" blocks).
class TDomTable
{
public:
    struct Row {
        TBlockElement* row = nullptr;
        std::vector<TBlockElement*> cells;
    };

    TDomTable();
    ~TDomTable();
    TDomTable(const TDomTable&) = delete;
    TDomTable& operator=(const TDomTable&) = delete;

    void build(TBlockElement& table);
    // Spreads the offered width over the columns and assigns the widths to cells, rows and the table; the adapter
    // measures the characters of words that may have to break (without one, no word breaks).
    void reflow(TBlockElement& table, std::int32_t offeredWidth, TOutputAdapter* adapter);
    // Every cell of a row as high as the row's tallest cell; the table as high as its rows.
    void equaliseRowHeights(TBlockElement& table);

    const std::vector<Row>& rows() const { return m_rows; }

    // The pieces of the words its cells broke, which their wrapped lines show in place of the words.
    std::vector<std::unique_ptr<TWort>> wordPieces;

private:
    std::vector<Row> m_rows;
};
