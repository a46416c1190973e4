/*
 * Carries out print jobs from the dialog to the finished output and offers this as a receipt
 * printing service. A job's choices and fields are put into the print dialog, the user's answers
 * come back as a pick, the job's own callback turns that pick into content, and the content is
 * output either as a ready table or as a list of records. One order object runs through all these
 * steps and holds what the dialog set. Single receipts and handover protocols are passed on to
 * functions of their own.
 */
#include "output/ui/OutputPrintService.h"

#include "foundation/ui/WindowActivation.h"
#include "shell/DoneTransfers.h"
#include "output/DefaultColumns.h"
#include "output/HandoverProtocols.h"
#include "tables/FieldCatalogue.h"
#include "output/OutputDispatch.h"
#include "output/CvDatasetInfoUnit.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "output/ui/PrintSelectEinzelquittungUnit.h"
#include "output/ui/PrintSelectHandoverProtocolUnit.h"
#include "output/ui/PrintSelectUnit.h"
#include "shell/ShellWait.h"
#include "shell/ui/TablePrinting.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/HolderLists.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The order of one print job, freed with the job.
struct TOrderHolder {
    // Passed on by reference, so a step may change the pointer; the destructor deletes whatever it
    // holds at the end, and null does no harm. Copying is forbidden because two holders would
    // delete the same order.
    TPrintOrder* order = new TPrintOrder;
    ~TOrderHolder() { delete order; }
    TOrderHolder() = default;
    TOrderHolder(const TOrderHolder&) = delete;
    TOrderHolder& operator=(const TOrderHolder&) = delete;
};

// An empty or no longer existing name leaves the combo's current selection as it is, since
// findText gives -1 for a missing text.
void selectTemplateByName(QComboBox* combo, const std::string& name)
{
    if (name.empty())
        return;
    const int index = combo->findText(QString::fromStdString(name));
    if (index >= 0)
        combo->setCurrentIndex(index);
}

std::unique_ptr<TTable> tableOfRows(const std::vector<std::vector<std::string>>& rows, const std::string& title)
{
    auto table = std::make_unique<TTable>();
    table->Title = title;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        TTableRow* row = table->GetRow(static_cast<int>(r));
        // The first row of the data holds the column captions, so callers must supply it even when
        // there are no data rows.
        if (r == 0)
            row->Kind = kRowHeading;
        for (const std::string& text : rows[r])
            row->AddCell()->Text = text;
    }
    return table;
}

// The dialog for the job; the which-records option with the fields flag shows the field list.
bool runDialog(const TPrintJob& job, TPrintOrder*& order, TTableCols* columns, TPrintPick& pick)
{
    TPrintSelectFrame* frame = ExecutePrintSelect(printOwnerForm(), order, false);
    if (!frame)
        return false;
    // The pointer turns null by itself if the window is destroyed, also while its modal loop runs;
    // without a window the result counts as closed.
    const QPointer<TWindowFrame> host(frame->hostFrame());
    frame->ClearWhatChoices();
    QRadioButton* checked = nullptr;
    // Several choices may be marked as checked, but the first of them is the one whose click is
    // run below.
    for (const TPrintChoice& choice : job.choices) {
        QRadioButton* button =
            frame->AddWhatChoice(choice.caption, choice.tag, choice.enabled, columns != nullptr, choice.checked);
        if (choice.checked && !checked)
            checked = button;
    }
    frame->SetFieldColumns(columns);
    // Runs the click handling by hand for the preselected choice, after the field columns have
    // been set.
    if (checked)
        frame->WhatChoiceClick(checked);
    frame->FillTemplateCombo(0);
    // The combo must be filled first, or the remembered name could not be found in it.
    selectTemplateByName(frame->TemplateCombo, job.lastTemplate);
    if (job.preselectSpreadsheet)
        frame->ExcelRadio->setChecked(true);
    frame->PrepareShow();
    const int result = host ? host->ShowModal() : kModalClose;
    if (host) {
        // The combo has to be read before the window is deleted. This happens on cancel too, so
        // the pick then holds a template name although false is returned.
        pick.templateName = frame->TemplateCombo->currentText().toStdString();
        host->RemoveBackdrop();
        delete host.data();
    }
    if (result != kModalOk || !order)
        return false;
    // These come from the order rather than the frame, because the window has already been deleted
    // here.
    pick.choiceTag = order->WhatIndex;
    pick.spreadsheet = order->OutputKind == kOutputSpreadsheet;
    return true;
}

// The rows without the cells of the columns the user did not tick.
std::vector<std::vector<std::string>> tickedColumns(const std::vector<std::vector<std::string>>& rows,
                                                    const std::vector<bool>& ticked)
{
    std::vector<std::vector<std::string>> kept;
    kept.reserve(rows.size());
    for (const std::vector<std::string>& row : rows) {
        std::vector<std::string>& cells = kept.emplace_back();
        // Cells beyond the end of the tick list are kept. With ticks yes, no, yes a row A, B, C, D
        // becomes A, C, D. The heading row goes through the same filter, so captions stay above
        // their cells.
        for (std::size_t c = 0; c < row.size(); ++c)
            if (c >= ticked.size() || ticked[c])
                cells.push_back(row[c]);
    }
    return kept;
}

// Table rows take precedence: the records are used only when there are none. The wait display is
// hidden on the one way out, after either kind of output, so an early return added between would
// leave it showing.
bool produce(const TPrintContent& content, const TPrintPick& pick, TPrintOrder*& order, TTableCols* columns,
             std::uint8_t recordKind)
{
    TValuesSampler* sampler = TPrintOrder::GetValuesSampler(order);
    sampler->Title = content.placeholderTitle.empty() ? content.title : content.placeholderTitle;
    sampler->ItemId = content.record;
    order->DocumentName = content.title;
    (void)ShowOutputWait(!order->ExportFile.empty());
    bool made = false;
    if (!content.tableRows.empty()) {
        // An empty tick list means that no fields were offered, so the rows go out whole.
        const std::unique_ptr<TTable> table = tableOfRows(
            pick.fieldsTicked.empty() ? content.tableRows : tickedColumns(content.tableRows, pick.fieldsTicked),
            content.title);
        made = OutputTable(table.get(), order, false);
    } else {
        TDsInfoList list;
        list.ItemKind = recordKind;
        for (std::int32_t id : content.records)
            list.add(new TDsInfo(id));
        made = OutputDsInfoList(&list, columns, order, false);
    }
    HidePleaseWait();
    return made;
}

} // namespace

// Null for other kinds means that there is no field list; the dialog's choices are then added
// without the fields flag.
TTableCols* DefaultColumnsOfKind(std::uint8_t recordKind)
{
    switch (recordKind) {
    case 3:
        return DefaultDoorColumns();
    case 4:
        return DefaultKeyColumns();
    case 5:
        return DefaultPersonColumns();
    case 6:
        return DefaultCylinderColumns();
    default:
        return nullptr;
    }
}

// The outcome is set ahead of each stage, so an early return already carries the right one:
// Cancelled until the dialog is confirmed, Failed until output succeeds, Stopped if the order says
// so, and Done at the end.
TPrintResult TOutputReceiptPrinting::PrintList(const TPrintJob& job)
{
    TPrintResult result;
    result.outcome = TPrintOutcome::Cancelled;
    TOrderHolder holder;
    holder.order->RecordKind = job.recordKind;
    holder.order->TransferMode = static_cast<TransferModeType>(job.documentKind);
    holder.order->ListName = job.listName;
    TTableCols tableColumns;
    for (const TPrintField& field : job.tableFields) {
        // The current count is the index behind the last column, so columns keep the order of the
        // job's fields, on which the ticks read back later depend.
        TTableCol* col = tableColumns.GetCol(tableColumns.count());
        col->Caption = field.caption;
        col->Hidden = !field.ticked;
    }
    // The job's own fields win over the default columns of the record kind. The pointer may refer
    // to the local tableColumns, which therefore has to live until the output is done.
    TTableCols* columns = !job.tableFields.empty() ? &tableColumns
                          : job.showFields         ? DefaultColumnsOfKind(job.recordKind)
                                                   : nullptr;
    if (!runDialog(job, holder.order, columns, result.pick))
        return result;
    // Reads the ticks back as the dialog left them. Without table fields the loop does nothing and
    // the list stays empty. It must run before the content callback, which receives the complete
    // pick.
    for (int i = 0; i < tableColumns.count(); ++i)
        result.pick.fieldsTicked.push_back(!tableColumns.col(i)->Hidden);
    PrintFieldsHook(holder.order->Template);
    result.outcome = TPrintOutcome::Failed;
    const std::optional<TPrintContent> content = job.content ? job.content(result.pick) : std::nullopt;
    if (!content || !produce(*content, result.pick, holder.order, columns, job.recordKind)) {
        if (holder.order && holder.order->Stopped)
            result.outcome = TPrintOutcome::Stopped;
        return result;
    }
    // The follow-up actions are left out when the output went to an export file, while the call
    // after them is made in both cases.
    if (holder.order->ExportFile.empty())
        AfterOutputActions(holder.order);
    ShowAfterPdf(holder.order);
    result.outcome = TPrintOutcome::Done;
    return result;
}

// The leading "::" picks the free function; without it the method would call itself. Ownership of
// both arguments moves on to that function.
bool TOutputReceiptPrinting::PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding,
                                                std::unique_ptr<TDoneTransfersList> done)
{
    return ::PrintSingleReceipt(std::move(holding), std::move(done));
}

void TOutputReceiptPrinting::PrintHandoverProtocols(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done,
                                                    bool allHeldItems)
{
    ::PrintHandoverProtocols(holder, std::move(done), allHeldItems);
}

void installOutputPrintServices()
{
    // The owner form is asked for at each call, not once at installation. giveBack needs its name
    // so that it lives until the folder dialog has closed. A cancelled dialog gives an empty
    // string.
    setProtocolFolderChooser([](const std::string& title) {
        const TActivationReturn giveBack(nullptr, printOwnerForm());
        return QFileDialog::getExistingDirectory(printOwnerForm(), QString::fromStdString(title)).toStdString();
    });
}

TOutputReceiptPrinting& receiptPrintingService()
{
    // Created at the first call and shared by all callers from then on, so the returned reference
    // stays valid until the program ends.
    static TOutputReceiptPrinting service;
    return service;
}
