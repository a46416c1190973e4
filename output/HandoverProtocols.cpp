#include "output/HandoverProtocols.h"

#include "output/AfterPDFUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/FileNames.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/WaitPanelUnit.h"
#include "output/ItemTableOfAPerson.h"
#include "output/OutputDispatch.h"
#include "output/CvDatasetInfoUnit.h"
#include "output/PrintSettingsUnit.h"
#include "output/WordDocOLEUnit.h"
#include "shell/DesktopServices.h"
#include "shell/DoneTransfers.h"
#include "shell/PersonsListing.h"
#include "shell/Services.h"
#include "shell/ShellWait.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/DoubleLocks.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/StoreSession.h"
#include "store/MiniDBUnit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace
{

TLngUnitTexts& germanTexts()
{
    static TLngUnitTexts t("PrintSelectHandoverProtocolUnit", {{1, "Ordner auswählen"}, {2, "Abbrechen"}});
    return t;
}

TLngUnitTexts& englishTexts()
{
    static TLngUnitTexts t("PrintSelectHandoverProtocolUnit.en",
                           {{1, "Excel/Word will be ignored"}, {2, "The signature pad will be ignored"}}, lngEnglish);
    return t;
}

TFolderChooser& folderChooser()
{
    static TFolderChooser chooser;
    return chooser;
}

bool protocolTerminating()
{
    return shellContext().terminating && shellContext().terminating();
}

std::string protocolIsoToday()
{
    const TPackedDate today = todayPacked();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", packedYear(today), packedMonth(today), packedDay(today));
    return text;
}

bool isFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// Hides the shell's wait panel however the run ends.
struct TWaitScope {
    bool shown = false;
    ~TWaitScope()
    {
        if (shown)
            HidePleaseWait();
    }
};

// Lets the batch fill every protocol from the holder's own holdings, as AllHeldItems does, and restores the order.
struct TBatchOrderScope {
    TPrintOrder* order;
    bool allHeldItems;
    bool resultIsTemporary;
    std::string resultFile;
    explicit TBatchOrderScope(TPrintOrder* o)
        : order(o), allHeldItems(o->AllHeldItems), resultIsTemporary(o->ResultIsTemporary), resultFile(o->ResultFile)
    {
        order->AllHeldItems = true;
        order->ResultIsTemporary = false;
    }
    ~TBatchOrderScope()
    {
        order->AllHeldItems = allHeldItems;
        order->ResultIsTemporary = resultIsTemporary;
        order->ResultFile = resultFile;
    }
    TBatchOrderScope(const TBatchOrderScope&) = delete;
    TBatchOrderScope& operator=(const TBatchOrderScope&) = delete;
};

} // namespace

Status ProtocolOutput(std::int64_t holder, TPrintOrder*& order)
{
    if (!order) {
        DebugShowMessage("Err #58");
        return Status::Error2;
    }
    if (order->WhatIndex == kProtocolOfHolder) {
        (void)ProtocolOfPerson(holder, order, true, true);
        return Status::Ok;
    }
    if (order->WhatIndex == kProtocolBatch) {
        BatchProtocols(order);
        return Status::Finished;
    }
    return Status::Error;
}

std::vector<std::int32_t> listedHolders()
{
    const IPersonsListing* listing = service<IPersonsListing>();
    return listing ? listing->ListedIds() : std::vector<std::int32_t>{};
}

bool listRingContents()
{
    const IPersonsListing* listing = service<IPersonsListing>();
    return listing && listing->ListRingContents();
}

namespace
{

// The overview's handover date: the day of the handovers it was made for, else (what a holder holds now) today; in
// the receipts' form.
std::string overviewDate(const TPrintOrder& order)
{
    TPackedDate date = 0;
    if (const auto* done = dynamic_cast<const TDoneTransfersList*>(order.DoneTransfers);
        done && !done->HeldNow && done->count() > 0) {
        const TDoneTransfer* first = done->entry(0);
        date = first->ReturnDate != 0 ? first->ReturnDate : first->Date;
    }
    return isoDateToDisplayText(packedDateToIsoText(date != 0 ? date : todayPacked()));
}

// The listed holdings a kept protocol of the holder's holdings is filed with: every one not yet on a filed receipt,
// not only the handovers it was made for (the basket's overview of all held keys lists more), so that a later
// lending overview does not offer them again. A holding on a receipt of its own keeps that one.
std::vector<const TOwnerInfo*> holdingsToFile(const TItemTableOfAPerson& table)
{
    std::vector<const TOwnerInfo*> holdings;
    for (int r = 0; r < table.count(); ++r)
        if (const TOwnerInfo* holding = table.HoldingOfRow(r); holding && holding->receiptGuid.empty())
            holdings.push_back(holding);
    return holdings;
}

std::unique_ptr<TDoneTransfersList> filingOfListedHoldings(std::int64_t holder, const TItemTableOfAPerson& table)
{
    auto filing = std::make_unique<TDoneTransfersList>();
    filing->Holder = holder;
    filing->HeldNow = true;
    for (const TOwnerInfo* holding : holdingsToFile(table))
        (void)filing->AddHolding(*holding);
    return filing;
}

// The holders whose protocol under the order lists at least one holding.
std::vector<std::int32_t> holdersWithHoldings(const std::vector<std::int32_t>& holders, const TPrintOrder& order)
{
    std::vector<std::int32_t> holding;
    const bool rings = listRingContents();
    for (std::int32_t holder : holders) {
        if (KeysAndKeyRings(holder)->count() == 0)
            continue; // the quick answer for most persons of a large client
        const std::unique_ptr<TItemTableOfAPerson> table = ProtocolTableOfOrder(holder, order, rings);
        bool any = false;
        for (int r = 0; table && r < table->count() && !any; ++r)
            any = table->HoldingOfRow(r) != nullptr;
        if (any)
            holding.push_back(holder);
    }
    return holding;
}

} // namespace

bool ProtocolOfPerson(std::int64_t holder, TPrintOrder*& order, bool showWait, bool afterActions, bool fileCopy)
{
    if (!order)
        return false;
    std::unique_ptr<TItemTableOfAPerson> table = ProtocolTableOfOrder(holder, *order, listRingContents());
    if (!table)
        return false;
    // Only a document the user may keep is filed, and only one that lists the holder's holdings is filed with them.
    const bool filedWithHoldings =
        (afterActions || fileCopy) && order->RunMode != kRunEditorPreview && ProtocolListsHoldings(holder, *order);
    if (filedWithHoldings) {
        const std::vector<const TOwnerInfo*> holdings = holdingsToFile(*table);
        if (std::any_of(holdings.begin(), holdings.end(), [](const TOwnerInfo* h) { return h->guid.empty(); })) {
            (void)CollectTransfersOfHolder(holder, false); // gives each holding its GUID, which filing needs
            table = ProtocolTableOfOrder(holder, *order, listRingContents());
            if (!table)
                return false;
        }
    }
    TWaitScope wait;
    if (showWait) {
        (void)ShowOutputWait(!order->ExportFile.empty());
        wait.shown = true;
    }
    TValuesSampler* sampler = TPrintOrder::GetValuesSampler(order);
    // Every protocol is a document of its own: a batch reuses one order, and each of its documents draws and commits
    // its own receipt number and time.
    sampler->DocumentNumber = 0;
    order->DocumentTime = 0;
    order->DocumentGuid = TGUID{};
    sampler->RecordOfKind[kKindPerson] = static_cast<std::int32_t>(holder);
    sampler->RecordOfKind[kKindUser] = storeSession().LoggedInUserId;
    sampler->Values.setValue("handover.date", overviewDate(*order));
    order->DocumentName = DefaultDocumentName(order);
    if (filedWithHoldings)
        order->SetDoneTransfers(filingOfListedHoldings(holder, *table).release(), true);
    const bool made = OutputTable(table.get(), order, false);
    if (made && afterActions)
        AfterOutputActions(order);
    if (made && fileCopy && order->RunMode != kRunEditorPreview)
        (void)FileCopyOfResult(order);
    if (wait.shown) {
        HidePleaseWait();
        wait.shown = false;
    }
    if (!made && !order->Stopped)
        ShowPrintErrorMsg();
    return made;
}

void BatchProtocols(TPrintOrder*& order)
{
    if (!order)
        return;
    const std::vector<std::int32_t> holders = listedHolders();
    if (holders.empty())
        return;
    if (order->OutputKind != kOutputPdf) {
        order->OutputKind = kOutputPdf;
        order->ExportFile.clear();
        DebugShowMessage(englishTexts().text(1));
    }
    if (order->SignPad) {
        order->SignPad = false;
        DebugShowMessage(englishTexts().text(2));
    }
    const TBatchOrderScope batch(order);
    // A holder without a listed holding gets no receipt over an empty table, and is not counted in the question.
    const std::vector<std::int32_t> holding = holdersWithHoldings(holders, *order);
    if (holding.empty()) {
        (void)showInfo(lngGermanOrEnglish("Keine der aufgelisteten Personen hält Schlüssel.",
                                          "None of the listed persons holds keys.")
                           .Text);
        return;
    }
    if (askOkCancel(lngNumberedText1(223, std::to_string(holding.size()))) != mrOk)
        return;
    const std::string folder = folderChooser() ? folderChooser()(germanTexts().text(1)) : std::string();
    if (!isFolder(folder))
        return;
    std::string prefix = folder;
    if (prefix.back() != '/')
        prefix += '/';
    prefix += protocolIsoToday() + " ";

    IWaitPanel* panel = ShowPrintingWait();
    TWaitScope wait{true};
    if (panel) {
        panel->setProgressMax(static_cast<int>(holding.size()));
        panel->addCancelButton(germanTexts().text(2));
    }
    SetKeepWordRunning(true);
    {
        // The bar counts the batch's documents: no step of one (the writing of its list) takes it over.
        const TStandingPanelBarsKept countKept(true);
        // The folder's files count as used: a second batch of the same day adds files, it never overwrites.
        std::set<std::string> used;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(prefix.substr(0, prefix.rfind('/') + 1), ec), end; !ec && it != end;
             it.increment(ec))
            used.insert(it->path().string());
        int done = 0;
        for (std::int32_t holder : holding) {
            const std::string name = ProtocolFileName(holder, prefix);
            if (!name.empty()) {
                order->ResultFile = UniqueFileName(name, used);
                // Filed as a single protocol kept is, besides the copy in the chosen folder.
                (void)ProtocolOfPerson(holder, order, false, false, true);
            }
            if (panel)
                panel->setProgressPos(++done);
            ProcessMessagesCounted();
            if ((panel && panel->cancelled()) || protocolTerminating() || !order || order->Stopped)
                break;
        }
    }
    SetKeepWordRunning(false);
    (void)ExploreFolder(folder);
}

std::string ProtocolFileName(std::int64_t holder, const std::string& prefix)
{
    if (holder <= 0 || prefix.empty() || !MainDB)
        return {};
    const auto id = static_cast<std::int32_t>(holder);
    std::string number = MainDB->getField(id, "Nr");
    (void)replaceInvalidFileNameChars(number, U'_', 0);
    if (number.empty())
        number = "-";
    std::string name = MainDB->getDisplayName(id);
    (void)replaceInvalidFileNameChars(name, U'_', 0);
    std::string part = number + " " + name;
    const std::size_t first = part.find_first_not_of(' ');
    const std::size_t last = part.find_last_not_of(' ');
    part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
    return withFileExtension(prefix + part, ".pdf");
}

std::string UniqueFileName(const std::string& fileName, std::set<std::string>& used)
{
    if (used.insert(fileName).second)
        return fileName;
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? fileName.substr(0, dot) : fileName;
    const std::string extension = hasExtension ? fileName.substr(dot) : std::string();
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
        if (used.insert(candidate).second)
            return candidate;
    }
}

void setProtocolFolderChooser(TFolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}
