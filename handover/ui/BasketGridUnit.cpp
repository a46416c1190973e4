/*
 * Ties the general table grid to the basket table. The constructor installs the callbacks that say
 * which cells open for editing, what a quantity cell takes and whether a finished edit is
 * accepted. The other methods carry work on the marked rows to the basket table: counting them,
 * assigning a cabinet and making transfer orders. Rows are reached through getBasketTableRow,
 * which answers null without a basket table, so its result is tested before use.
 */
#include "handover/ui/BasketGridUnit.h"

#include "foundation/IntegerListUnit.h"
#include "store/ItemKinds.h"
#include "tables/ui/FigureColumns.h"

#include <QString>

TBasketGrid::TBasketGrid(QWidget* parent) : TTableGrid(parent)
{
    setRangeSelect(true);
    setEditing(true);
    ColumnEditable = &TBasketGrid::isEditableColumn;
    OnEditorDone = [](TTableGrid* grid, int col, int row, std::string& text, bool& accept) {
        static_cast<TBasketGrid*>(grid)->GridEditorDone(col, row, text, accept);
    };
    // The quantity of a key or key ring is a figure: its cell takes one whole, or refuses the keystroke with the
    // word that names what it takes, and its column widens to it.
    FigureCell = [this](int col, int row) -> std::optional<TFigureLimit> {
        if (col != bcQuantity)
            return std::nullopt;
        const TBasketRow* r = getBasketTableRow(row);
        if (!r || (r->ItemKind != kKindKey && r->ItemKind != kKindKeyRing))
            return std::nullopt;
        // Emptied, the cell's editor stays open: Escape leaves the figure as it was.
        TFigureLimit figure;
        figure.TakesEmpty = false;
        return figure;
    };
    keepFiguresWhole(this, {bcQuantity});
}

bool TBasketGrid::isEditableColumn(int col)
{
    return col == bcMarking || col == bcQuantity || col == bcDeadline || col == bcRemark;
}

bool TBasketGrid::hasAnyItems() const
{
    const TBasketTable* basket = getBasketTable();
    return basket && !basket->isEmpty();
}

TBasketTable* TBasketGrid::getBasketTable() const
{
    return dynamic_cast<TBasketTable*>(table());
}

TBasketRow* TBasketGrid::getBasketTableRow(int row) const
{
    const TBasketTable* basket = getBasketTable();
    return basket ? basket->basketRow(row) : nullptr;
}

// Leaves accept as the caller set it unless there is a reason to refuse. For key and key-ring rows
// " 4 " and "0" pass, while "", "-1" and "2.5" are refused; the text itself is not changed, so
// blanks around the number stay in it.
void TBasketGrid::GridEditorDone(int col, int row, std::string& text, bool& accept) const
{
    if (!isEditableColumn(col)) {
        accept = false;
        return;
    }
    const TBasketRow* r = getBasketTableRow(row);
    if (col != bcQuantity || !r || (r->ItemKind != kKindKey && r->ItemKind != kKindKeyRing))
        return;
    bool ok = false;
    const qlonglong n = QString::fromStdString(text).trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        accept = false;
}

bool TBasketGrid::makeStatistics(TBasketStatisticsRec& marked, TBasketStatisticsRec& others) const
{
    const TBasketTable* basket = getBasketTable();
    if (!basket)
        return false;
    const std::unique_ptr<TIntegerList> rows = GetMarkedRows();
    basket->MakeStatistics(rows.get(), marked, others);
    return true;
}

// Marked rows of other kinds are passed over, so a mixed selection still gives its keys the
// cabinet. The repaint comes once after the loop, not for each row.
bool TBasketGrid::assignCabinets_markedRows(std::int64_t cabinet)
{
    const std::unique_ptr<TIntegerList> rows = GetMarkedRows();
    bool any = false;
    if (rows)
        for (std::int32_t i : *rows)
            if (TBasketRow* r = getBasketTableRow(i); r && (r->ItemKind == kKindKey || r->ItemKind == kKindKeyRing)) {
                r->SetCabinet(cabinet);
                any = true;
            }
    if (any)
        viewport()->update();
    return any;
}

Status TBasketGrid::fillTransferOrderList(TTransferOrderList* orders, int& failedRow) const
{
    // Set before the early returns, so the caller can read it on each path. A missing table is an
    // error only when there are marked rows, as those are tested first.
    failedRow = -1;
    const std::unique_ptr<TIntegerList> rows = GetMarkedRows();
    if (!rows)
        return Status::Ok;
    const TBasketTable* basket = getBasketTable();
    if (!basket)
        return Status::ParameterError;
    return basket->MakeTransferOrders(orders, rows.get(), failedRow);
}
