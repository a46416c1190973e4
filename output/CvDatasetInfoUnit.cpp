/*
 * Turns a selection of record ids into a table of text cells and sends a table out, either
 * straight into a spreadsheet or through the order's template. AddSelected fills the list,
 * TableFromDsInfoList reads the visible columns' values for its records, and both public output
 * functions end in outputTable, which picks the road by the order's ExportFile. The progress
 * callback is passed down all the way, so that reading and writing can share one bar.
 */
#include "output/CvDatasetInfoUnit.h"

#include "foundation/ItemListUnit.h"
#include "output/DefaultColumns.h"
#include "tables/ExcelUnit.h"
#include "output/OutputDispatch.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellWait.h"
#include "store/TextHelpers.h"
#include "tables/FieldCatalogue.h"

#include <memory>
#include <string>

namespace
{

void addCell(TTableRow* row, const std::string& text, bool rightAligned)
{
    TTableCell* cell = row->AddCell();
    cell->Text = text;
    cell->RightAlign = rightAligned;
}

// The sampler lets go of the caller's table however the run ends.
class TBorrowedList
{
public:
    TBorrowedList(TPrintOrder* order, TTable* table) : m_order(order) { TPrintOrder::SetList(m_order, table, false); }
    ~TBorrowedList() { TPrintOrder::SetList(m_order, nullptr, false); }
    TBorrowedList(const TBorrowedList&) = delete;
    TBorrowedList& operator=(const TBorrowedList&) = delete;

private:
    TPrintOrder* m_order;
};

// The column's value of the record; a remark keeps the lines it was typed on.
std::string valueOfRecord(const TTableCol* col, std::int32_t record)
{
    if (col->Field && col->Field->DBField == "(r)")
        return RemarkLinesText(record);
    return ColumnValueOfRecord(col, record);
}

// The table as OutputTable writes it, its spreadsheet reporting to progress.
bool outputTable(TTable* table, TPrintOrder* order, bool open, const TWorkProgress& progress)
{
    if (!table || !order)
        return false;
    // An ExportFile decides alone: no template runs, the sampler never sees the table, and open
    // has no effect.
    if (!order->ExportFile.empty())
        return ExportTableToSpreadsheet(table, 0, 0, order->ExportFile, kSheetFormatByName, progress);
    // Must stay in scope until RunTemplate returns, as the template reads its rows through the
    // sampler's list.
    const TBorrowedList borrowed(order, table);
    const bool made = RunTemplate(order);
    // The answer tells whether the document was made; a failure to open it afterwards does not
    // change that.
    if (made && open) {
        order->ResultState = kResultOpened;
        (void)OpenUrl(order->ResultFile);
    }
    return made;
}

} // namespace

bool TDsInfoList::AddSelected(TDsInfoList* list, const TItemList* selection)
{
    if (!list || !selection)
        return false;
    list->setCapacity(list->count() + selection->count());
    for (int i = 0; i < selection->count(); ++i) {
        const TItemValue id = selection->get(i);
        // Zero ids are skipped: a selection of 12, 0, 7 adds entries for 12 and 7.
        if (id == 0)
            continue;
        auto info = std::make_unique<TDsInfo>(static_cast<std::int32_t>(id));
        // The list owns the entry once add gives an index; on a negative answer the unique_ptr
        // still holds it and frees it.
        if (list->add(info.get()) >= 0)
            (void)info.release();
    }
    return true;
}

TTable* TableFromDsInfoList(const TDsInfoList* list, const TTableCols* cols, const TWorkProgress& progress)
{
    if (!list || !cols)
        return nullptr;
    auto table = std::make_unique<TTable>();
    TTableRow* heading = table->GetRow(0);
    heading->Kind = kRowHeading;
    for (int c = 0; c < cols->count(); ++c)
        if (const TTableCol* col = cols->col(c); col && !col->Hidden)
            addCell(heading, col->Caption, col->RightAligned);
    for (int i = 0; i < list->count(); ++i) {
        // Reported before the row is built, so four records give 0 to 3 of 4 and never 4 of 4.
        if (progress)
            progress(i, list->count());
        const TDsInfo* info = list->info(i);
        // The index one past the last row gives a new row: record 0 lands in row 1, below the
        // heading.
        TTableRow* row = table->GetRow(table->count());
        // The same column test as for the heading keeps cells under their captions; a missing
        // entry still gets its empty cells.
        for (int c = 0; c < cols->count(); ++c)
            if (const TTableCol* col = cols->col(c); col && !col->Hidden)
                addCell(row, info ? valueOfRecord(col, info->Id) : std::string(), col->RightAligned);
    }
    return table.release();
}

bool OutputTable(TTable* table, TPrintOrder* order, bool open)
{
    const bool exporting = order && !order->ExportFile.empty();
    return outputTable(table, order, open, exporting ? panelProgress(OutputWaitPanel()) : TWorkProgress());
}

bool OutputDsInfoList(const TDsInfoList* list, const TTableCols* cols, TPrintOrder* order, bool open)
{
    if (!order)
        return false;
    // Exported, a quarter of the work is reading the records' values, the rest writing them.
    const bool exporting = !order->ExportFile.empty();
    const TWorkProgress report = exporting ? panelProgress(OutputWaitPanel()) : TWorkProgress();
    // The table belongs to this function and is freed on return, after outputTable has let go of
    // it.
    const std::unique_ptr<TTable> table(TableFromDsInfoList(list, cols, partOfProgress(report, 0, 25)));
    if (!table)
        return false;
    return outputTable(table.get(), order, open, partOfProgress(report, 25, 100));
}
