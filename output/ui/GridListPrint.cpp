/*
 * Turns a list table into a PDF through the print dialog; a view's grid is first copied into a
 * temporary table and then takes the same road. One print order carries the choices through the
 * run: the dialog edits it, the PDF is made from it, and the steps after output read it. The table
 * is written as an HTML page, MakePdf turns that page into the document, and the after-output
 * actions and the after-PDF window follow only if that succeeded. The service object hands both
 * entries to callers of ITablePrinting, without their results.
 */
#include "output/ui/GridListPrint.h"

#include "foundation/ErrorUnit.h"
#include "store/TypesUnit.h"
#include "output/OutputDispatch.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "output/ui/PrintSelectUnit.h"
#include "shell/ListTitles.h"
#include "shell/ShellWait.h"
#include "shell/ui/TablePrinting.h"
#include "tables/ui/GridTablesUi.h"
#include "shell/ui/WindowFrameUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace
{

// GridToTable appends rows through AddRow; the table grows by index.
struct TTableAppender {
    TTable& table;
    TTableRow* AddRow() { return table.GetRow(table.count()); }
};

} // namespace

bool PrintOrExportTableList(TTable* table, TContentForm*, const std::string& viewName)
{
    if (!table)
        return false;
    // The dialog may replace the order; whatever it holds at the end is freed here.
    struct TOrderHolder {
        TPrintOrder* order = new TPrintOrder;
        ~TOrderHolder() { delete order; }
    } holder;
    holder.order->TransferMode = tmList;
    holder.order->DocumentName = viewName.empty() ? table->Title : DatedListTitle(viewName);
    TPrintSelectFrame* frame = ExecutePrintSelect(printOwnerForm(), holder.order, false);
    if (!frame)
        return false;
    // The guarded pointer becomes null if the window is destroyed during the modal run, so the
    // checks and the delete below never touch a dead object.
    const QPointer<TWindowFrame> host(frame->hostFrame());
    frame->ClearWhatChoices();
    frame->PdfRadio->setChecked(true);
    frame->ExcelRadio->setEnabled(false);
    frame->LandscapeCheck->setChecked(true);
    frame->TemplateEdBtn->setEnabled(false);
    if (!table->Cols)
        table->Cols = std::make_unique<TTableCols>();
    // The captions are set before the frame receives the columns, so the field choice can show the
    // heading's texts.
    if (const TTableRow* heading = table->FindHeaderRow())
        heading->CopyTextsToCaptions(table->Cols.get());
    frame->SetFieldColumns(table->Cols.get());
    // No record choice leads to the fields: they are offered from the start.
    frame->FieldsBox->show();
    frame->FillTemplateCombo(0);
    if (host)
        host->setKeepBackdrop(true);
    frame->PrepareShow();
    // Without a host window the dialog counts as closed, and the function ends below with false.
    const int result = host ? host->ShowModal() : kModalClose;
    if (host) {
        host->RemoveBackdrop();
        delete host.data();
    }
    if (result != kModalOk || !holder.order)
        return false;
    (void)ShowOutputWait(!holder.order->ExportFile.empty());
    TStatusResult status;
    std::string html;
    {
        // The progress object lives for this block only, so it is gone before the PDF step starts.
        const TListWritingProgress writing(holder.order);
        html = TableToHtmlPage(table, table->Title);
    }
    MakePdf(status, std::move(html), holder.order);
    // The wait window is hidden before the status is looked at, so it goes away after a failure
    // too.
    HidePleaseWait();
    if (status.code != Status::Ok)
        return false;
    AfterOutputActions(holder.order);
    ShowAfterPdf(holder.order);
    return true;
}

bool PrintOrExportGridAsList(const TStringGrid* grid, TContentForm* form, const std::string& viewName)
{
    // A local table is enough, because the dialog and the output both run to their end inside the
    // call below.
    TTable table;
    TTableAppender appender{table};
    if (!GridToTable(grid, &appender, 0, 0, false))
        return false;
    if (TTableRow* heading = table.row(0))
        heading->Kind = kRowHeading;
    return PrintOrExportTableList(&table, form, viewName);
}

namespace
{

class TOutputTablePrinting : public ITablePrinting
{
public:
    void PrintOrExportTable(void* table, TContentForm* form, const std::string& viewName) override
    {
        (void)PrintOrExportTableList(static_cast<TTable*>(table), form, viewName);
    }
    void PrintOrExportGridList(const TStringGrid* grid, TContentForm* form, const std::string& viewName) override
    {
        (void)PrintOrExportGridAsList(grid, form, viewName);
    }
};

} // namespace

ITablePrinting& tablePrintingService()
{
    static TOutputTablePrinting service;
    return service;
}
