#include "handover/ui/HandoverSetup.h"

#include "frames/FrameCylsUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "frames/KeyHoldersUnit.h"
#include "frames/PagePrints.h"
#include "frames/ui/FrameCylsView.h"
#include "handover/DeadlinesList.h"
#include "handover/DemoData.h"
#include "shell/DoneTransfers.h"
#include "handover/HandoverApply.h"
#include "handover/TransferExecution.h"
#include "handover/ui/BarcodeForm.h"
#include "handover/ui/BasketWinUnit.h"
#include "handover/ui/DefectCylUnit.h"
#include "handover/ui/FrameHistoryView.h"
#include "handover/ui/FrameLimitsUnit.h"
#include "handover/ui/FrameTransferUnit.h"
#include "handover/ui/FristEdUnit.h"
#include "handover/ui/KeyBoxForm.h"
#include "handover/ui/KeyPageServices.h"
#include "handover/ui/PinningFormUnit.h"
#include "handover/ui/PinningFrameUnit.h"
#include "shell/DeadlineCheck.h"
#include "shell/MainCommands.h"
#include "shell/ReceiptPrinting.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "store/HolderLists.h"
#include "shell/ui/PageFrames.h"

void InstallHandoverViews()
{
    registerPageFrameMaker(pgTransfer, &MakeTransferPage);
    InstallHistoryPage();
    InstallDeadlinesPage();
    // The start mode "DeadlineCheck" counts with the deadlines page's count.
    InstallDeadlineCheck(&CountDueHoldings);
    // The main window's "Drucken ..." on the history and deadlines pages: their grids' print (they export through
    // the same print window).
    registerPagePrint(pgHistory, [](bool) {
        auto* page = dynamic_cast<TFrameHistory*>(PageFrame(pgHistory));
        if (page)
            page->HistoryPrintBtnClick();
        return page != nullptr;
    });
    registerPagePrint(pgLimits, [](bool) {
        auto* page = dynamic_cast<TFrameLimits*>(PageFrame(pgLimits));
        if (page)
            page->LimitsPrintBtnClick();
        return page != nullptr;
    });
    InstallHoldingPropertiesWindow();
    InstallKeyPageServices();
    // The basket window with its commands, the pages' basket callbacks and the keys page's double-lock window.
    InstallBasketWindow();
    // The main menu's "Zylinder ausmustern ..." runs the cylinders page's retire command.
    registerEntryPoint(entry::RetireCylinder, [](const TEntryArgs&) {
        RetireCurrentCylinder();
        return TEntryResult{true};
    });
    // Stock overview and barcode window.
    registerEntryPoint(entry::ShowKeyBoxForm, [](const TEntryArgs& args) {
        if (args.kind != 0)
            PrepareKeyBoxForm(args.kind, args.id, args.key, args.text, args.text2);
        const TKeyBoxJump jump = ShowKeyBoxForm();
        TEntryResult result;
        result.ok = jump.record != 0;
        result.id = jump.record;
        result.secondId = jump.holder;
        return result;
    });
    registerEntryPoint(entry::ShowBarcodeForm, [](const TEntryArgs& args) {
        TEntryResult result;
        result.id = ShowBarcodeForm(args.id);
        result.ok = result.id != 0;
        return result;
    });
    // The cylinders page shows the pinning through this folder's display and edits it with its editor.
    setPinningDisplayMaker([](QWidget* owner, std::function<void()> heightChanged) {
        auto* frame = new TPinningFrame(owner);
        frame->setObjectName(QStringLiteral("PinsFrame"));
        frame->OnHeightChanged = std::move(heightChanged);
        TPinningDisplay display;
        display.widget = frame;
        display.show = [frame](const std::string& pinText) { frame->ShowPinning(pinText); };
        return display;
    });
    cylinderServices().editPinning = [](std::int32_t cylinder, const std::string& pinText) {
        return EditPinning(cylinder, pinText);
    };
    // The keys page's holders grid: revoking a damage, the lending overview and the holding's details.
    keyHoldingServices().notDamaged = [](const TOwnerInfo& holding) { return ExecuteNotDamaged(&holding, ""); };
    keyHoldingServices().printLendControl = [](std::int64_t person) {
        if (IReceiptPrinting* printing = serviceOrNotice<IReceiptPrinting>())
            printing->PrintHandoverProtocols(person, CollectTransfersOfHolder(person, true), false);
    };
    keyHoldingServices().editDetails = [](const TOwnerInfo* holding) { return ShowFristEdForm(holding); };
    cylinderServices().showKeyBox = [](const TKeyBoxPreset& preset) {
        TEntryArgs args = entryArgs(pgCylinders, preset.category, preset.keyGroup, false, preset.keySystem);
        args.text = preset.lockCode;
        args.text2 = preset.lengthText;
        (void)callEntryPoint(entry::ShowKeyBoxForm, args);
    };
    // The demo tour's first step and the "DemoData" switch fill an empty client with demo records.
    registerEntryPoint(entry::CreateDemoData, [](const TEntryArgs&) {
        CreateDemoData();
        return TEntryResult{true};
    });
}
