#pragma once
// The basket's grid: a table grid over the basket table with range select and row editing; marking, quantity,
// deadline and remark are edited in place, the other columns are read only.
#include "handover/BasketTableUnit.h"
#include "tables/ui/TableGridUnit.h"

class TTransferOrderList;

class TBasketGrid : public TTableGrid
{
public:
    explicit TBasketGrid(QWidget* parent = nullptr);

    bool hasAnyItems() const;
    TBasketTable* getBasketTable() const;
    TBasketRow* getBasketTableRow(int row) const;
    // A quantity of a key or key-ring row must be a whole number of at least 0.
    void GridEditorDone(int col, int row, std::string& text, bool& accept) const;
    bool makeStatistics(TBasketStatisticsRec& marked, TBasketStatisticsRec& others) const;
    // True when at least one marked key or key-ring row got the cabinet.
    bool assignCabinets_markedRows(std::int64_t cabinet);
    // Orders of the marked rows; with none marked the list stays empty, failed row -1, Ok.
    Status fillTransferOrderList(TTransferOrderList* orders, int& failedRow) const;

    static bool isEditableColumn(int col);
};
