/*
 * Runs the print dialog for a holder's overview of issued or returned keys, with a second option
 * for the batch of listed holders. Run checks the holder and the print right, replaces the order
 * kept from the last call, and derives the overview's direction from the done-transfers list.
 * After OK the order's output function calls ProtocolOutput, and a finished document goes to
 * ShowAfterPdf. A single receiver lives for the whole program run, so the order's template
 * survives as the next proposal.
 */
#include "output/ui/PrintSelectHandoverProtocolUnit.h"

#include "foundation/LngUnit.h"
#include "foundation/PgmSet.h"
#include "shell/DoneTransfers.h"
#include "tables/FieldCatalogue.h"
#include "output/HandoverProtocols.h"
#include "output/OutputDispatch.h"
#include "output/PrintSettingsUnit.h"
#include "output/ReceiptOutput.h"
#include "output/ui/PrintSelectUnit.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <QGroupBox>
#include <QPointer>

namespace
{

// The document by the name the basket gives it: a return makes the overview of the returned keys, not of the loans.
std::string ProtocolChoiceText(bool returnOverview, const std::string& holderName)
{
    if (!returnOverview)
        return lngNumberedText1(224, holderName);
    // The German sentence is translated with its placeholder still in it; the name goes in
    // afterwards, so it is not part of the text looked up.
    std::string text = TranslateFromGerman("Rücknahmeübersicht von %1").Text;
    (void)lngReplacePlaceholder(text, "%1", holderName);
    return text;
}

// The batch of all listed holders, offered only for loans: on a return it stays greyed, named as a return's.
std::string BatchChoiceText(bool returnOverview)
{
    return returnOverview ? TranslateFromGerman("Rücknahmeübersichten aller aufgelisteten Personen in einen Ordner "
                                                "drucken")
                                .Text
                          : lngNumberedText(225);
}

} // namespace

TSelWin_HandoverProtocol::~TSelWin_HandoverProtocol()
{
    delete Order;
}

TSelWin_HandoverProtocol& TSelWin_HandoverProtocol::Instance()
{
    static TSelWin_HandoverProtocol instance;
    return instance;
}

void TSelWin_HandoverProtocol::Run(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done, bool allHeldItems)
{
    const auto holderId = static_cast<std::int32_t>(holder);
    // Checked before the old order is deleted, so a refused call leaves the last template choice
    // intact.
    if (!MainDB || holderId <= 0 || MainDB->getClass(holderId) != kKindPerson)
        return;
    if (RightDenied(gUserAuth, UserCanPrint))
        return;
    Holder = holder;
    // Must be read before the order is deleted. On the first call it is 0, which makes the dialog
    // select the first template.
    const std::int32_t previousTemplate = Order ? Order->Template.id : 0;
    delete Order;
    Order = new TPrintOrder;
    Order->RecordKind = kKindKey;
    // Without a list the issue overview is made.
    const bool returnOverview = done && (done->Kind == tmReturn || done->Kind == tmReturnOverview);
    Order->TransferMode = returnOverview ? tmReturnOverview : tmIssueOverview;
    Order->AllHeldItems = allHeldItems;
    // The function reads Holder when it is called, not now. Capturing this is sound because the
    // receiver owns the order and outlives it.
    Order->OnOutput = [this](TPrintOrder*& order) { return ProtocolOutput(Holder, order); };
    if (done)
        Order->SetDoneTransfers(done.release(), true);

    QWidget* form = printOwnerForm();
    TPrintSelectFrame* frame = ExecutePrintSelect(form, Order, true);
    if (!frame)
        return;
    const QPointer<TWindowFrame> host(frame->hostFrame());
    frame->ClearWhatChoices();
    frame->AddWhatChoice(ProtocolChoiceText(returnOverview, MainDB->getDisplayName(holderId)), kProtocolOfHolder, true,
                         false, true);
    // Greyed on a return, and also when no holders are listed, since the batch would have nothing
    // to print.
    frame->AddWhatChoice(BatchChoiceText(returnOverview), kProtocolBatch, !returnOverview && !listedHolders().empty(),
                         false, false);
    frame->FieldsBox->hide();
    frame->FillTemplateCombo(previousTemplate);
    frame->PrepareShow();
    const int result = host ? host->ShowModal() : kModalClose;

    // Order is passed around by reference and may have been changed while the dialog was open,
    // hence the second test.
    if (result == kModalOk && Order) {
        PrintFieldsHook(Order->Template);
        std::string missing;
        if (MissingWordTemplate(*Order, missing)) {
            ShowMissingTemplate(missing);
        } else {
            const Status status = Order->OnOutput ? Order->OnOutput(Order) : Status::Error2;
            // Only Status::Error brings the message, and not if the run was stopped. Error2, which
            // also stands for an order without an output function, ends quietly.
            if (status == Status::Ok)
                ShowAfterPdf(Order);
            else if (status == Status::Error && !Order->Stopped)
                DebugShowMessage("Err #54b");
        }
    }
    // Only the window is removed; the order stays for the next call, which reads its template id.
    if (host) {
        host->RemoveBackdrop();
        delete host.data();
    }
}

void PrintHandoverProtocols(std::int64_t holder, std::unique_ptr<TDoneTransfersList> done, bool allHeldItems)
{
    if (holder <= 0)
        return;
    TSelWin_HandoverProtocol::Instance().Run(holder, std::move(done), allHeldItems);
}
