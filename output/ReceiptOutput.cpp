/*
 * Prepares a print order for a key receipt and runs its output. FillReceiptOrder sets the record
 * kind, transfer mode and placeholder values and hooks Output in as the order's routine. Output
 * accepts only an order whose chosen option is the receipt, then names the document, runs the
 * template and carries out the follow-up actions. The remaining functions supply the language
 * texts and detect and report a missing Word template file.
 */
#include "output/ReceiptOutput.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "output/OutputDispatch.h"
#include "output/PrintSettingsUnit.h"
#include "shell/ShellWait.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/HolderLists.h"
#include "store/MiniDBUnit.h"

#include <filesystem>

namespace
{

TLngUnitTexts& texts()
{
    static TLngUnitTexts t("PrintSelectEinzelquittungUnit", {{10, "Schlüsselquittung"},
                                                             {15, "Quittung zur Ausgabe an"},
                                                             {16, "Quittung zur Rücknahme von"},
                                                             {17, "Quittung zum Verlust von"},
                                                             {20, "Druckvorlage nicht gefunden:"}});
    return t;
}

// Hides the shell's wait panel however the run ends.
struct TWaitPanelScope {
    TWaitPanelScope() { (void)ShowPrintingWait(); }
    ~TWaitPanelScope() { HidePleaseWait(); }
    TWaitPanelScope(const TWaitPanelScope&) = delete;
    TWaitPanelScope& operator=(const TWaitPanelScope&) = delete;
};

} // namespace

std::string ReceiptText(int n)
{
    return texts().text(n);
}

TPrintWhat_forEinzelquittung& TPrintWhat_forEinzelquittung::Instance()
{
    static TPrintWhat_forEinzelquittung instance;
    return instance;
}

Status TPrintWhat_forEinzelquittung::Output(TPrintOrder*& order)
{
    if (!order) {
        DebugShowMessage("Err #57");
        return Status::Error2;
    }
    if (order->WhatIndex != kReceiptWhatIndex)
        return Status::Error;
    // Created after the refusals, so a rejected order shows no panel; it covers the template run
    // and the follow-up actions, and its destructor hides the panel on the failure return as well.
    const TWaitPanelScope wait;
    order->DocumentName = DefaultDocumentName(order);
    if (!RunTemplate(order))
        return Status::Error;
    AfterOutputActions(order);
    return Status::Ok;
}

void FillReceiptOrder(TPrintOrder& order, const TOwnerInfo& holding)
{
    const auto key = static_cast<std::int32_t>(holding.item);
    order.RecordKind = MainDB ? MainDB->getClass(key) : 0;
    std::int32_t kind = holding.action;
    // An action of 0 means the holding names none; the transfer mode is then derived from the
    // holder type.
    if (kind == 0)
        kind = ActionOfCopyState(holding.holderType);
    order.TransferMode = static_cast<TransferModeType>(kind);
    TValuesSampler* sampler = TPrintOrder::GetValuesSampler(&order);
    sampler->ItemId = key;
    TOwnerInfo::fillPlaceholders(&holding, false, sampler->Values, sampler->RecordOfKind);
    // The routine captures nothing and goes through the process-wide instance, so it does not
    // depend on the holding still existing when the output runs.
    order.OnOutput = [](TPrintOrder*& o) { return TPrintWhat_forEinzelquittung::Instance().Output(o); };
}

bool MissingWordTemplate(const TPrintOrder& order, std::string& fileName)
{
    fileName.clear();
    // The solution code was set when the template was selected, so the disk is asked again below:
    // a file that has appeared since is not reported.
    if (order.Template.SolutionCode != kSolutionWordFileMissing || order.Template.WordFile.empty())
        return false;
    std::error_code error;
    // A check that fails with an error gives false too, so such a file is reported as missing.
    if (std::filesystem::exists(order.Template.WordFile, error))
        return false;
    fileName = order.Template.WordFile;
    return true;
}

void ShowMissingTemplate(const std::string& fileName)
{
    (void)showError(ReceiptText(20) + "\r" + fileName);
}
