/*
 * Runs the print dialog for a single receipt and makes the document from the user's choices. Run
 * builds the order from the holding, sets up the dialog with one option and waits for the answer;
 * on OK it checks the Word template, calls the order's output function and offers the result
 * through ShowAfterPdf. The dialog frame keeps the address of the Order member, so its window is
 * removed before the receiver goes. PrintSingleReceipt creates a receiver for each call.
 */
#include "output/ui/PrintSelectEinzelquittungUnit.h"

#include "foundation/PgmSet.h"
#include "shell/DoneTransfers.h"
#include "tables/FieldCatalogue.h"
#include "output/OutputDispatch.h"
#include "output/PrintSettingsUnit.h"
#include "output/ReceiptOutput.h"
#include "output/ui/PrintSelectUnit.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/CoreGlobals.h"
#include "store/HolderLists.h"
#include "store/MiniDBUnit.h"

#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>

TSelWin_Einzelquittung::~TSelWin_Einzelquittung()
{
    delete Order;
}

bool TSelWin_Einzelquittung::Run(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done)
{
    if (!holding || RightDenied(gUserAuth, UserCanPrint))
        return false;
    Holder = holding->holderId;
    // The question names the handover the receipt is about.
    const int question = holding->action == tmReturn ? 16 : holding->action == tmLost ? 17 : 15;
    delete Order;
    Order = new TPrintOrder;
    if (done)
        Order->SetDoneTransfers(done.release(), true);
    FillReceiptOrder(*Order, *holding);
    Holding = std::move(holding);

    QWidget* form = printOwnerForm();
    TPrintSelectFrame* frame = ExecutePrintSelect(form, Order, true);
    if (!frame)
        return false;
    const QPointer<TWindowFrame> host(frame->hostFrame());
    const auto holder = static_cast<std::int32_t>(Holder);
    // Without a database, a holder id above 0 or a stored name, the dialog offers only a greyed
    // option with a general text.
    const bool named = MainDB && holder > 0 && !MainDB->getField(holder, "n").empty();
    frame->ClearWhatChoices();
    if (named)
        frame->AddWhatChoice(ReceiptText(question) + " " + MainDB->getDisplayName(holder), kReceiptWhatIndex, true,
                             false, true);
    else
        frame->AddWhatChoice(ReceiptText(10), kReceiptWhatIndex, false, false, true);
    frame->PdfRadio->setChecked(true);
    // A receipt is offered as PDF or Word only; the PDF choice is set first so that Excel is not
    // left selected.
    frame->ExcelRadio->setEnabled(false);
    frame->FieldsBox->hide();
    // 0 matches no template id, so the first entry of the list is selected.
    frame->FillTemplateCombo(0);
    frame->PrepareShow();
    const int result = host ? host->ShowModal() : kModalClose;

    bool made = false;
    // The dialog and the output function reach Order through a reference and may change the
    // pointer, so it is tested again after the dialog.
    if (result == kModalOk && Order) {
        PrintFieldsHook(Order->Template);
        std::string missing;
        if (MissingWordTemplate(*Order, missing)) {
            ShowMissingTemplate(missing);
        } else {
            const Status status = Order->OnOutput ? Order->OnOutput(Order) : Status::Error2;
            // Success is noted before the after-document window opens, so the return value doesn't
            // depend on what the user does there. A run the user stopped ends without a message.
            if (status == Status::Ok) {
                made = true;
                ShowAfterPdf(Order);
            } else if (!Order->Stopped) {
                DebugShowMessage("Err #54");
            }
        }
    }
    // The window may have been destroyed during the modal loop; the guard is null then.
    if (host) {
        host->RemoveBackdrop();
        delete host.data();
    }
    return made;
}

bool PrintSingleReceipt(std::unique_ptr<TOwnerInfo> holding, std::unique_ptr<TDoneTransfersList> done)
{
    if (!holding)
        return false;
    TSelWin_Einzelquittung receiver;
    return receiver.Run(std::move(holding), std::move(done));
}
