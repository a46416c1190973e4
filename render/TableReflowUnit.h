#pragma once
// How a table spreads the width it may take over its columns: shrink every column towards its minimum until the
// first row fits, then, with a CSS width, grow every column from its maximum by an equal share of the rest.
#include <cstdint>
#include <vector>

class TBlockElement;

struct TColumnLimits {
    std::int32_t minimum = 0; // largest cell minimum + extras
    std::int32_t maximum = 0; // largest cell outer width at its maximum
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

// The rows and cells of a table block, found among its flow items ("tr" blocks, their "td" and "th" blocks).
class TDomTable
{
public:
    struct Row {
        TBlockElement* row = nullptr;
        std::vector<TBlockElement*> cells;
    };

    void build(TBlockElement& table);
    // Spreads the offered width over the columns and assigns the widths to cells, rows and the table.
    void reflow(TBlockElement& table, std::int32_t offeredWidth);
    // Every cell of a row as high as the row's tallest cell; the table as high as its rows.
    void equaliseRowHeights(TBlockElement& table);

    const std::vector<Row>& rows() const { return m_rows; }

private:
    std::vector<Row> m_rows;
};
