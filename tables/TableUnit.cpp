/*
 * Keeps a table as rows of typed cells beside a list of column descriptions, matched to the cells
 * by index. A row is either held in the table's own list or made on demand by a layout function
 * and kept for a while in m_made. Methods that reorder, remove or take over rows call holdAllRows
 * first, which turns the laid-out rows into held ones. Non-const getters such as GetRow and GetCol
 * fill up to the index asked for, while const lookups add no rows, cells or columns.
 */
#include "tables/TableUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/StringCuts.h"

#include <algorithm>
#include <bit>
#include <string>

// Cells

std::string TTableCell::GetText() const
{
    switch (Kind) {
    case kCellText:
        return Text;
    case kCellInt32:
        return std::to_string(static_cast<std::int32_t>(Value));
    case kCellInt64:
        return std::to_string(Value);
    case kCellDate:
        return isoDateToDisplayText(packedDateToIsoText(dateTimeToPacked(dateValue())));
    default:
        return {};
    }
}

// ISO text puts the year first, so comparing dates as text gives their order in time; the display
// text would not.
std::string TTableCell::GetSortText() const
{
    if (Kind == kCellDate)
        return packedDateToIsoText(dateTimeToPacked(dateValue()));
    return padNumbersForSort(GetText());
}

bool TTableCell::IsRightAligned() const
{
    if (RightAlign || Kind == kCellInt32 || Kind == kCellInt64)
        return true;
    if (!Row || !Row->Table)
        return false;
    // A column setting counts only after the cell's own flag and kind; the cell has to look up its
    // own index to find its column.
    const TTableCol* col = Row->Table->ColAt(Row->indexOf(this));
    return col && col->RightAligned;
}

TDateTime TTableCell::dateValue() const
{
    // Value carries the bits of the date, not a number to calculate with; bit_cast compiles only
    // while both types have the same size.
    return std::bit_cast<TDateTime>(Value);
}

void TTableCell::setDateValue(TDateTime value)
{
    Value = std::bit_cast<std::int64_t>(value);
}

// Rows

void TTableRow::SetData(TObject* object)
{
    // Setting the same object again must stop here, or it would be deleted below while still in
    // use as Data.
    if (object == Data)
        return;
    TObject* old = Data;
    Data = object;
    if (object)
        own(object);
    if (old) {
        release(old);
        delete old;
    }
}

TTableCell* TTableRow::GetCell(int index)
{
    if (index < 0)
        return nullptr;
    // Asking for cell 4 of a row with two cells adds three, so the indexes have no gaps.
    while (count() <= index)
        if (add(new TTableCell(this)) < 0)
            return nullptr;
    return cell(index);
}

TTableCell* TTableRow::AddCell()
{
    return GetCell(count());
}

std::string TTableRow::GetCellText(int index) const
{
    const TTableCell* c = cell(index);
    return c ? c->GetText() : std::string();
}

void TTableRow::SetCellText(int index, std::string_view text)
{
    if (TTableCell* c = GetCell(index)) {
        // Kind alone decides which field is read: a former Value stays behind unused, as Text does
        // when a number or date is set.
        c->Kind = kCellText;
        c->Text = text;
    }
}

void TTableRow::SetCellInt(int index, std::int32_t value)
{
    if (TTableCell* c = GetCell(index)) {
        c->Kind = kCellInt32;
        c->Value = value;
    }
}

void TTableRow::SetCellDate(int index, TDateTime value)
{
    if (TTableCell* c = GetCell(index)) {
        c->Kind = kCellDate;
        c->setDateValue(value);
    }
}

void TTableRow::SwapCells(int a, int b)
{
    if (a < 0 || b < 0 || a == b)
        return;
    // Making the higher cell makes the lower one too. In a row of two cells, swapping 0 and 3
    // first extends it to four.
    GetCell(a > b ? a : b);
    exchange(a, b);
}

void TTableRow::ReplaceText(std::string_view oldText, std::string_view newText)
{
    const std::string wanted = upperCaseQuick(std::string(oldText));
    for (TObject* o : *this) {
        auto* c = static_cast<TTableCell*>(o);
        // The whole cell text must match, ignoring case; part of a text is not replaced. The kind
        // is tested because a number cell may still hold an old Text.
        if (c && c->Kind == kCellText && upperCaseQuick(c->Text) == wanted)
            c->Text = newText;
    }
}

void TTableRow::CopyTextsToCaptions(TTableCols* cols) const
{
    if (!cols)
        return;
    for (int i = 0; i < count(); ++i) {
        const TTableCell* c = cell(i);
        if (!c)
            continue;
        std::string text = c->GetText();
        // An empty cell leaves the caption as it is; a cell beyond the last column adds the
        // columns up to it.
        if (!text.empty())
            if (TTableCol* col = cols->GetCol(i))
                col->Caption = std::move(text);
    }
}

// Columns

std::string tableColName(std::string_view name)
{
    // FindByName compares names exactly, so a column's Name has to be stored in this trimmed
    // lower-case form to be found.
    std::string s = trimStr(std::string(name));
    lowerCaseInPlace(s);
    return s;
}

TTableCol* TTableCols::GetCol(int index)
{
    if (index < 0)
        return nullptr;
    while (count() <= index)
        if (add(new TTableCol) < 0)
            return nullptr;
    return col(index);
}

void TTableCols::SwapCols(int a, int b)
{
    // Two places past the end would only swap new columns, so none are made; with one inside, the
    // list grows to reach the other.
    if (a < 0 || b < 0 || a == b || (a >= count() && b >= count()))
        return;
    GetCol(a > b ? a : b);
    exchange(a, b);
}

bool TTableCols::IsVisible(int index) const
{
    const TTableCol* c = col(index);
    // A cell without a column description is visible, whereas VisibleCount counts existing columns
    // only.
    return !c || !c->Hidden;
}

int TTableCols::VisibleCount() const
{
    int n = 0;
    for (TObject* o : *this)
        if (o && !static_cast<TTableCol*>(o)->Hidden)
            ++n;
    return n;
}

TTableCol* TTableCols::FindByField(const TField* field) const
{
    // A null field would otherwise match the first column that has no field.
    if (!field)
        return nullptr;
    for (TObject* o : *this)
        if (o && static_cast<TTableCol*>(o)->Field == field)
            return static_cast<TTableCol*>(o);
    return nullptr;
}

TTableCol* TTableCols::FindByName(std::string_view name) const
{
    const std::string wanted = tableColName(name);
    if (wanted.empty())
        return nullptr;
    for (TObject* o : *this)
        if (o && static_cast<TTableCol*>(o)->Name == wanted)
            return static_cast<TTableCol*>(o);
    return nullptr;
}

TTableCol* TTableCols::GetOrAddField(TField* field)
{
    if (!field)
        return nullptr;
    if (TTableCol* found = FindByField(field))
        return found;
    auto* c = new TTableCol;
    c->Field = field;
    if (add(c) < 0) {
        delete c;
        return nullptr;
    }
    return c;
}

TTableCol* TTableCols::GetOrAddName(std::string_view name)
{
    std::string wanted = tableColName(name);
    if (wanted.empty())
        return nullptr;
    if (TTableCol* found = FindByName(wanted))
        return found;
    auto* c = new TTableCol;
    c->Name = std::move(wanted);
    if (add(c) < 0) {
        delete c;
        return nullptr;
    }
    return c;
}

// Tables

TTable::TTable(TTableRowClass rowClass)
    : RowClass(rowClass ? rowClass : &makeTableRow<TTableRow>), Cols(std::make_unique<TTableCols>())
{
}

TTable::~TTable() = default;

void TTable::Clear(bool alsoTitle)
{
    // The columns stay, with or without the title.
    clear();
    if (alsoTitle)
        Title.clear();
}

void TTable::clear()
{
    endLayout();
    TObjectOwnerList::clear();
}

// Ends the on-demand rows and destroys those in m_made, so pointers to them become invalid; held
// rows stay.
void TTable::endLayout()
{
    m_layout = nullptr;
    m_layoutRows = 0;
    m_layoutCells = 0;
    m_made.clear();
}

void TTable::setRowLayout(int rowCount, int cellCount, TRowLayout layout)
{
    endLayout();
    // Held rows keep the front places and the layout serves the rest: with one heading held and a
    // rowCount of 5001 it fills rows 1 to 5000.
    if (!layout || rowCount <= TObjectOwnerList::count())
        return;
    m_layout = std::move(layout);
    m_layoutRows = rowCount;
    m_layoutCells = std::max(0, cellCount);
}

TTableRow* TTable::laidOutRow(int index) const
{
    if (index < 0 || index >= m_layoutRows)
        return nullptr;
    if (std::unique_ptr<TTableRow>* kept = m_made.find(index))
        return kept->get();
    // The place may still hold the row read longest ago, which reset destroys. A returned pointer
    // therefore lasts only until its place is taken again, and the layout must not ask this table
    // for other laid-out rows while it fills this one.
    std::unique_ptr<TTableRow>& made = m_made.take(index);
    made.reset(RowClass(const_cast<TTable*>(this)));
    m_layout(index, *made);
    return made.get();
}

void TTable::holdAllRows()
{
    if (!m_layout)
        return;
    // Layout and row count are copied out before endLayout clears them. The rows are then built
    // anew by the layout, so changes made to a row in m_made are lost and pointers to it become
    // invalid.
    const TRowLayout layout = std::move(m_layout);
    const int rows = m_layoutRows;
    endLayout();
    setCapacity(rows);
    for (int i = TObjectOwnerList::count(); i < rows; ++i) {
        TTableRow* r = RowClass(this);
        layout(i, *r);
        if (add(r) < 0) {
            delete r;
            return;
        }
    }
}

// Counts the cells that exist now, in held rows and in m_made, without making further rows.
std::size_t TTable::heldCellCount() const
{
    std::size_t n = 0;
    for (TObject* o : *this)
        if (o)
            n += static_cast<std::size_t>(static_cast<TTableRow*>(o)->count());
    m_made.forEach([&n](const std::unique_ptr<TTableRow>& made) { n += static_cast<std::size_t>(made->count()); });
    return n;
}

TTableRow* TTable::GetRow(int index)
{
    if (index < 0)
        return nullptr;
    // A row given out for changing must last, so reaching past the held rows turns the whole
    // layout into held rows; an index among the held ones leaves it alone.
    if (index >= TObjectOwnerList::count())
        holdAllRows();
    while (count() <= index) {
        TTableRow* r = RowClass(this);
        if (add(r) < 0) {
            delete r;
            return nullptr;
        }
    }
    return row(index);
}

TTableCell* TTable::GetCell(int col, int rowIndex) const
{
    const TTableRow* r = row(rowIndex);
    return r && col >= 0 ? r->cell(col) : nullptr;
}

void TTable::SetText(int col, int rowIndex, std::string_view text)
{
    // Tested before GetRow, which would otherwise add rows for nothing.
    if (col < 0)
        return;
    if (TTableRow* r = GetRow(rowIndex))
        r->SetCellText(col, text);
}

void TTable::TakeRows(TTable* other)
{
    if (!other || other == this)
        return;
    holdAllRows();
    other->holdAllRows();
    setCapacity(count() + other->count());
    for (int i = 0; i < other->count(); ++i) {
        TTableRow* r = other->row(i);
        if (!r)
            continue;
        // The row now belongs here; its columns are this table's.
        r->Table = this;
        (void)add(r);
    }
    // Until here both lists contain the moved rows; other must let go of them without deleting
    // them.
    other->setCount(0);
}

void TTable::RemoveEmptyRows()
{
    holdAllRows();
    // Going backwards keeps the indexes still to be visited valid. Empty means without cells; a
    // row of blank cells stays.
    for (int i = count() - 1; i >= 0; --i) {
        const TTableRow* r = row(i);
        if (!r || r->count() == 0)
            deleteAndFree(i);
    }
}

void TTable::DeleteRows(const TItemList* indexes)
{
    if (!indexes)
        return;
    holdAllRows();
    // Taken from the last entry, so the indexes must be ascending: with 1, 3 row 3 goes first and
    // 1 still fits, but with 3, 1 the later 3 would hit the former row 4.
    for (int i = indexes->count() - 1; i >= 0; --i) {
        const TItemValue index = indexes->get(i);
        if (index >= 0 && index < count())
            deleteAndFree(static_cast<int>(index));
    }
}

// Counts the unbroken run of headings at the top; a null row or another kind ends it, and headings
// further down do not count, though FindHeaderRow finds them.
int TTable::HeaderRowCount() const
{
    int n = 0;
    while (n < count() && row(n) && row(n)->Kind == kRowHeading)
        ++n;
    return n;
}

int TTable::FooterRowCount() const
{
    int n = 0;
    for (int i = count() - 1; i >= 0 && row(i) && row(i)->Kind == kRowFooter; --i)
        ++n;
    return n;
}

int TTable::BodyRowCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        if (const TTableRow* r = row(i); r && r->Kind == kRowBody)
            ++n;
    return n;
}

TTableRow* TTable::FindHeaderRow() const
{
    for (int i = 0; i < count(); ++i)
        if (TTableRow* r = row(i); r && r->Kind == kRowHeading)
            return r;
    return nullptr;
}

int TTable::MaxRowLength() const
{
    // Laid-out rows are not made for this: the layout tells their width.
    int n = m_layout ? m_layoutCells : 0;
    // Held rows may be wider than the layout's, so they are still compared.
    for (TObject* o : *this)
        if (o && static_cast<TTableRow*>(o)->count() > n)
            n = static_cast<TTableRow*>(o)->count();
    return n;
}

TTableCol* TTable::ColAt(int index) const
{
    return Cols->col(index);
}

void TTable::SwapColumns(int a, int b, bool alsoCols)
{
    if (a < 0 || b < 0 || a == b)
        return;
    holdAllRows();
    for (TObject* o : *this)
        if (o)
            static_cast<TTableRow*>(o)->SwapCells(a, b);
    // Without alsoCols the captions, alignment and hidden flags stay at their index while the
    // cells move.
    if (alsoCols)
        Cols->SwapCols(a, b);
}
