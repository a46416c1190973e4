#pragma once
// The program's one in-memory table of typed cells. List views, the basket, receipts and the keys-and-holders view
// fill one; output turns it into an HTML page or fragment, a Word table or a spreadsheet. Heading rows, columns
// bound to catalogue fields (hidden or right-aligned), rows carrying an attached object and two record tags, and a
// sort that folds German umlauts. Indexes are 0-based; getters that grow append empty items up to the index.
#include "foundation/DateClock.h"
#include "foundation/ListUnit.h"
#include "tables/RecentRows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TField;
class TGrowingString;
class TItemList;
class TTable;
class TTableCols;
class TTableRow;

// Row kinds (TTableRow::Kind).
constexpr std::int32_t kRowBody = 0;
constexpr std::int32_t kRowHeading = 1;
constexpr std::int32_t kRowFooter = 2;
constexpr std::int32_t kRowHtmlBlock = 4;

// Cell kinds (TTableCell::Kind).
constexpr std::int32_t kCellText = 0;
constexpr std::int32_t kCellInt32 = 1;
constexpr std::int32_t kCellInt64 = 2;
constexpr std::int32_t kCellDate = 3;

// The class new rows of a table are made of: a maker of a TTableRow or of a descendant (the basket's rows).
using TTableRowClass = TTableRow* (*)(TTable* table);
template <class Row> TTableRow* makeTableRow(TTable* table)
{
    return new Row(table);
}

class TTableCell : public TObject
{
public:
    explicit TTableCell(TTableRow* row) : Row(row) {}

    // Kind 0 the stored text, 1 and 2 the integer in decimal, 3 the date in the user's display order; else empty.
    std::string GetText() const;
    // Dates as "yyyy-mm-dd", every other kind as its text with digit runs padded, so that numbers sort by value.
    std::string GetSortText() const;
    // The cell's flag, an integer kind, or the right-aligned flag of the column at the cell's index in its row.
    bool IsRightAligned() const;

    TDateTime dateValue() const;
    void setDateValue(TDateTime value);

    TTableRow* Row; // observes the owning row
    std::string Text;
    bool RightAlign = false;
    bool HideText = false; // a grid showing the table leaves the text undrawn
    bool Bold = false;
    std::int32_t Kind = kCellText;
    // The integer (kind 1 sign-extended) or the bits of the date-time (kind 3).
    std::int64_t Value = 0;
};

class TTableRow : public TObjectOwnerList
{
public:
    explicit TTableRow(TTable* table) : Table(table) {}

    // Attaches an object that the row owns from now on; a previous one is freed.
    void SetData(TObject* object);
    TTableCell* cell(int index) const { return itemAs<TTableCell>(index); }
    // Grows with empty text cells; nil for a negative index.
    TTableCell* GetCell(int index);
    TTableCell* AddCell();
    // Empty and creates nothing when the index is out of range.
    std::string GetCellText(int index) const;
    void SetCellText(int index, std::string_view text);
    void SetCellInt(int index, std::int32_t value);
    void SetCellDate(int index, TDateTime value);
    void SwapCells(int a, int b);
    // Every text cell whose text equals oldText, ignoring case, gets newText.
    void ReplaceText(std::string_view oldText, std::string_view newText);
    // Every non-empty cell text becomes the caption of the column of its index.
    void CopyTextsToCaptions(TTableCols* cols) const;

    std::int32_t Kind = kRowBody;
    // A body row that starts a group of rows kept together on a page (up to the next such row or other kind).
    bool StartsGroup = false;
    TTable* Table;           // the table the row was made for; observes
    TObject* Data = nullptr; // owned through SetData
    std::u16string SortKey;
    std::int64_t Tag1 = 0;
    std::int64_t Tag2 = 0;
};

class TTableCol : public TObject
{
public:
    TField* Field = nullptr; // belongs to the catalogue
    std::string Name;        // trimmed and lower-cased; for columns without a catalogue field
    std::string Caption;
    bool RightAligned = false;
    bool Hidden = false;
};

class TTableCols : public TObjectOwnerList
{
public:
    TTableCol* col(int index) const { return itemAs<TTableCol>(index); }
    // Grows with empty columns; nil for a negative index.
    TTableCol* GetCol(int index);
    // As TTableRow::SwapCells, but nothing happens when neither column exists yet.
    void SwapCols(int a, int b);
    bool IsVisible(int index) const;
    int VisibleCount() const;
    // Nil for a nil field: a column without a field is bound to none.
    TTableCol* FindByField(const TField* field) const;
    // Compares the trimmed, lower-cased name; nil for an empty name.
    TTableCol* FindByName(std::string_view name) const;
    TTableCol* GetOrAddField(TField* field);
    TTableCol* GetOrAddName(std::string_view name);
};

// The form column names are kept in: characters below 33 trimmed at both ends, A-Z lowered.
std::string tableColName(std::string_view name);

class TTable : public TObjectOwnerList
{
public:
    // Without a row class, rows are plain TTableRow.
    explicit TTable(TTableRowClass rowClass = nullptr);
    ~TTable() override;

    // The rows, the laid-out ones included; a laid-out row's pointer lasts while fewer than kLaidOutRowsHeld other
    // laid-out rows are read.
    int count() const { return m_layout ? m_layoutRows : TObjectOwnerList::count(); }
    TTableRow* row(int index) const
    {
        return m_layout && index >= TObjectOwnerList::count() ? laidOutRow(index) : itemAs<TTableRow>(index);
    }
    // Removes and frees all rows; the columns stay.
    void Clear(bool alsoTitle);
    void clear() override;

    // Fills an empty row of the table's row class for the table row index from the lister's own entries.
    using TRowLayout = std::function<void(int index, TTableRow& out)>;
    // A long list kept as entries of its own (the keys-and-holders view) makes its rows when they are read (shown,
    // measured, printed, exported) instead of holding a row of cells per entry: the rows after the held ones up to
    // rowCount are made by layout, each with at most cellCount cells, and only the kLaidOutRowsHeld read last are
    // kept. Any change to the rows (growing, sorting, deleting, swapping columns) first makes every row a held one;
    // changes made to a laid-out row itself do not last. The base list (item, begin, end) holds only the held rows.
    void setRowLayout(int rowCount, int cellCount, TRowLayout layout);
    const TRowLayout& rowLayout() const { return m_layout; }
    // Whether the row is made on demand.
    bool laidOut(int index) const { return m_layout && index >= TObjectOwnerList::count() && index < m_layoutRows; }
    static constexpr std::size_t kLaidOutRowsHeld = 64;
    // How many cells the table holds now: those of the held rows and of the laid-out rows kept.
    std::size_t heldCellCount() const;
    // Grows with new rows of the row class; nil for a negative index.
    TTableRow* GetRow(int index);
    // Never grows; nil out of range.
    TTableCell* GetCell(int col, int row) const;
    void SetText(int col, int row, std::string_view text);
    // Appends the other table's rows in order (they belong to this table from now on) and empties the other one,
    // keeping its title.
    void TakeRows(TTable* other);
    void RemoveEmptyRows();
    // Frees the rows at the listed indexes, walking the list from its end (callers pass ascending indexes).
    void DeleteRows(const TItemList* indexes);
    int HeaderRowCount() const;
    int FooterRowCount() const;
    int BodyRowCount() const;
    TTableRow* FindHeaderRow() const;
    int MaxRowLength() const;
    TTableCol* ColAt(int index) const;
    // Swaps cells a and b in every row (rows grow as needed) and, with alsoCols, columns a and b.
    void SwapColumns(int a, int b, bool alsoCols);

    // Sort keys of the rows after the heading rows: the sort text of the column's cell, the tags as tie-breakers,
    // umlauts folded, upper-cased.
    void MakeSortKeys(int col, bool withTag1, bool withTag2);
    // Ascending by SortKey, code unit by code unit; the heading rows stay on top, equal keys keep their order.
    void SortRows();
    // Sorts the rows between the heading and the footer rows, which stay in place; equal keys keep their order.
    void BubbleSortRows();
    // Storage sharing of equal texts; texts stay as they are (std::string does not share buffers).
    void ShareEqualTexts() {}

    // The table elements of all rows; the number of rows walked.
    int WriteHtmlTables(std::string_view tableAttributes, TGrowingString& out) const;
    // A whole page: head with title and style, body with the tables.
    void WriteHtmlPage(std::string_view title, TGrowingString& out, int fontSizePt) const;

    TTableRowClass RowClass;
    std::string Title;
    std::unique_ptr<TTableCols> Cols;
    std::int32_t FixedCols = 0; // for a grid showing the table; the table never reads them
    std::int32_t FixedRows = 0;

private:
    TTableRow* laidOutRow(int index) const;
    // Turns every laid-out row into a held one and ends the layout.
    void holdAllRows();
    void endLayout();

    TRowLayout m_layout;
    int m_layoutRows = 0;
    int m_layoutCells = 0;
    mutable TRecentRows<std::unique_ptr<TTableRow>, kLaidOutRowsHeld> m_made;
};

// The key MakeSortKeys gives the row when sorting by the column.
std::u16string TableRowSortKey(const TTableRow& row, int col, bool withTag1, bool withTag2);

// The whole page at 12 pt; empty for a nil table.
std::string TableToHtmlPage(const TTable* table, std::string_view title);
// Only the table elements, with the caller's attributes; empty for a nil table.
std::string TableToHtml(const TTable* table, std::string_view tableAttributes);
// The double quote, "&", "<" and ">" as entities, byte by byte; apostrophes stay.
std::string HtmlEscapeTitle(std::string_view title);
// The five XML entities and NUL, LF and CR as character references; bytes that are no UTF-8 become U+FFFD.
std::string htmlEscapeCellText(std::string_view text);
// A cell's text as a print writes it: a date and the time after it ("18.12.2026 06:54", "2026-12-18  06:54:10")
// joined by one blank that does not break (U+00A0), so that the two stay one figure on one line.
std::string DateAndTimeJoined(std::string_view text);
