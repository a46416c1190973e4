#include "handover/ui/HandoverSetup.h"

#include "foundation/MsgDlgUnit.h"
#include "shell/PagePrints.h"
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
#include "handover/ui/PinningFormUnit.h"
#include "handover/ui/PinningFrameUnit.h"
#include "shell/DeadlineCheck.h"
#include "shell/MainCommands.h"
#include "shell/ReceiptPrinting.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "store/HolderLists.h"
#include "shell/ui/PageFrames.h"

namespace
{

class THandoverWindows : public IHandoverWindows
{
public:
    TRecordJump ShowKeyBoxForm(const TKeyBoxPreset& preset) override
    {
        if (preset.category != 0)
            PrepareKeyBoxForm(preset.category, preset.keySystem, preset.keyGroup, preset.lockCode, preset.lengthText);
        const TKeyBoxJump jump = ::ShowKeyBoxForm();
        return {.record = jump.record, .holder = jump.holder};
    }
    bool ShowFristEdForm(int page) override
    {
        const IPageView* view = PageFrame(page);
        return view && ::ShowFristEdForm(view->selectedHolding());
    }
    // The main menu's "Zylinder ausmustern ..." and the cylinders page run the page's retire command.
    void RetireCylinder() override { RetireCurrentCylinder(); }
    std::string EditPinning(std::int32_t cylinder, const std::string& pinText) override
    {
        return ::EditPinning(cylinder, pinText);
    }
    std::int32_t ShowBarcodeForm(std::int32_t record) override { return ::ShowBarcodeForm(record); }
    // The demo tour's first step and the "DemoData" switch fill an empty client with demo records.
    void CreateDemoData() override { ::CreateDemoData(); }
    void RefreshNewOwnerCombo() override
    {
        if (auto* page = dynamic_cast<TFrameTransfer*>(PageFrame(pgTransfer)))
            page->RefreshNewOwnerCombo();
    }
};

} // namespace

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
}

IHandoverWindows& handoverWindowsService()
{
    static THandoverWindows windows;
    return windows;
}

void HandoverNoDueDeadlines()
{
    HideDeadlinesInfoPanel();
}
