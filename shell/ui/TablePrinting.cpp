/*
 * Forwards print and export requests to the installed ITablePrinting service, looked up anew on
 * each call, and shows a notice while there is none.
 */
#include "shell/ui/TablePrinting.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/MainCommands.h"
#include "shell/Services.h"

void PrintOrExportTable(void* table, TContentForm* form, const std::string& viewName)
{
    if (ITablePrinting* printing = service<ITablePrinting>())
        printing->PrintOrExportTable(table, form, viewName);
    else
        (void)showInfo(notAvailableText());
}

void PrintOrExportGridList(const TStringGrid* grid, TContentForm* form, const std::string& viewName)
{
    // Without a grid nothing happens, not even the notice.
    if (!grid)
        return;
    if (ITablePrinting* printing = service<ITablePrinting>())
        printing->PrintOrExportGridList(grid, form, viewName);
    else
        (void)showInfo(notAvailableText());
}
