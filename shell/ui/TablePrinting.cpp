#include "shell/ui/TablePrinting.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/MainCommands.h"
#include "shell/Services.h"

void PrintOrExportTable(void* table, TContentForm* form)
{
    if (ITablePrinting* printing = service<ITablePrinting>())
        printing->PrintOrExportTable(table, form);
    else
        (void)showInfo(notAvailableText());
}

void PrintOrExportGridList(const TStringGrid* grid, TContentForm* form)
{
    if (!grid)
        return;
    if (ITablePrinting* printing = service<ITablePrinting>())
        printing->PrintOrExportGridList(grid, form);
    else
        (void)showInfo(notAvailableText());
}
