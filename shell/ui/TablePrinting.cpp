#include "shell/ui/TablePrinting.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/MainCommands.h"

namespace
{

TTablePrinter& tablePrinter()
{
    static TTablePrinter printer;
    return printer;
}

TGridPrinter& gridPrinter()
{
    static TGridPrinter printer;
    return printer;
}

} // namespace

void setTablePrinter(TTablePrinter printer)
{
    tablePrinter() = std::move(printer);
}

void PrintOrExportTable(void* table, TContentForm* form)
{
    if (tablePrinter())
        tablePrinter()(table, form);
    else
        (void)showInfo(notAvailableText());
}

void setGridPrinter(TGridPrinter printer)
{
    gridPrinter() = std::move(printer);
}

void PrintOrExportGridList(const TStringGrid* grid, TContentForm* form)
{
    if (!grid)
        return;
    if (gridPrinter())
        gridPrinter()(grid, form);
    else
        (void)showInfo(notAvailableText());
}
