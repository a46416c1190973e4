#pragma once
// Printing records as a list: the records a list view chose, in print order, become a table of the chosen columns,
// which goes out as a spreadsheet, an HTML list PDF or a Word document. Also the output of any ready table.
#include "foundation/ListUnit.h"
#include "foundation/WaitPanelUnit.h"

#include <cstdint>

class TItemList;
class TPrintOrder;
class TTable;
class TTableCols;

// One record to print.
class TDsInfo : public TObject
{
public:
    explicit TDsInfo(std::int32_t id) : Id(id) {}
    std::int32_t Id;
};

// The records to print in their order; owns its entries.
class TDsInfoList : public TObjectOwnerList
{
public:
    TDsInfo* info(int index) const { return itemAs<TDsInfo>(index); }
    // Appends one entry per non-zero record id of the selection, in selection order; false without list or
    // selection.
    static bool AddSelected(TDsInfoList* list, const TItemList* selection);

    std::uint8_t ItemKind = 0; // set by the view
};

// A heading row of the visible columns' captions, then one row per record with the visible columns' values; every
// cell takes its column's right alignment. A remark column holds the remark's lines, each but the last ending in a
// line break: a spreadsheet's cell keeps them, a printed cell shows them on lines of their own. Nil without list or
// columns; the caller frees the table. progress hears of each record's row.
TTable* TableFromDsInfoList(const TDsInfoList* list, const TTableCols* cols, const TWorkProgress& progress = {});

// The table as a spreadsheet when the order names an ExportFile (no template runs then); otherwise the table is
// the sampler's list for the order's template only while it runs (the caller keeps it), and with open the
// produced file is opened (ResultState 3). False without table or order, or when the output failed. Writing a
// spreadsheet moves the bar of the output's wait panel.
bool OutputTable(TTable* table, TPrintOrder* order, bool open);

// The list's table through OutputTable; false without order or when no table can be built.
bool OutputDsInfoList(const TDsInfoList* list, const TTableCols* cols, TPrintOrder* order, bool open);
