/*
 * Passes print jobs to the installed receipt-printing service and reports how they ended.
 * PrintRecordList builds a job with two record choices and a callback that supplies title and
 * records once the user has picked; RunPrintJob hands it on. PrintHoldingReceipt takes a shorter
 * way and gives the service a copy of one holding.
 */
#include "frames/PrintService.h"

#include "foundation/DateUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/DoneTransfers.h"
#include "shell/ListTitles.h"
#include "shell/MainCommands.h"
#include "shell/Services.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"

#include <memory>
#include <utility>

TPrintResult RunPrintJob(const TPrintJob& job)
{
    if (IReceiptPrinting* printing = serviceOrNotice<IReceiptPrinting>())
        return printing->PrintList(job);
    return {};
}

bool PrintHoldingReceipt(std::int32_t, const TOwnerInfo& holding)
{
    IReceiptPrinting* printing = serviceOrNotice<IReceiptPrinting>();
    if (!printing)
        return false;
    auto copy = holding.Clone();
    // The receipt kept is recorded with the holding, so that the pages find it.
    auto done = DoneTransferOfHolding(*copy);
    // The transfer above is built from the copy while this function still owns it; after the move
    // the pointer is empty.
    return printing->PrintSingleReceipt(std::move(copy), std::move(done));
}

bool PrintRecordList(TMiniDB* base, const TRecordListPrint& print, std::string& lastTemplate)
{
    if (RightDenied(gUserAuth, UserCanPrint))
        return false;
    if (!base || !base->isOpen()) {
        (void)showError(CoreText(152));
        return false;
    }
    TPrintJob job;
    job.recordKind = print.recordKind;
    job.documentKind = 10;
    job.choices = {{print.shownCaption, 0, print.current != 0, false}, {print.listCaption, 1, true, true}};
    job.preselectSpreadsheet = print.preselectSpreadsheet;
    job.listName = ItemKindWord(print.recordKind, true).Text;
    job.lastTemplate = lastTemplate;
    // Holds print and lastTemplate by reference, so the job must not be run after this function
    // has returned.
    job.content = [&print, &lastTemplate](const TPrintPick& pick) -> std::optional<TPrintContent> {
        // Kept as soon as content is asked for, so the choice survives even when no records follow
        // or the output fails.
        lastTemplate = pick.templateName;
        TPrintContent content;
        const bool single = pick.choiceTag == 0;
        content.title = DatedListTitle(ItemKindWord(print.recordKind, !single).Text);
        content.placeholderTitle = print.placeholderTitle;
        content.record = print.current;
        if (single) {
            if (print.current != 0)
                content.records.push_back(print.current);
        } else {
            content.records = print.listed;
        }
        // Choice 0 with no current record, or choice 1 with an empty list, yields no content
        // instead of an empty document.
        if (content.records.empty())
            return std::nullopt;
        return content;
    };
    const TPrintResult result = RunPrintJob(job);
    // Only a failed output is reported; the other outcomes short of Done just return false.
    if (result.outcome == TPrintOutcome::Failed)
        (void)showError(print.failureText);
    return result.outcome == TPrintOutcome::Done;
}
