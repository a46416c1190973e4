// The apply of the handover page's pending order.
#include "handover/HandoverApply.h"

#include "foundation/DateClock.h"
#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "handover/DoneTransferOrders.h"
#include "shell/DoneTransfers.h"
#include "handover/HandoverSession.h"
#include "handover/HoldingDates.h"
#include "handover/TransferExecution.h"
#include "handover/TransferTexts.h"
#include "shell/ReceiptPrinting.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreTexts.h"
#include "store/DoubleLocks.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/SaveSteps.h"
#include "store/StockUnit.h"
#include "store/StoreSession.h"

#include <cmath>
#include <optional>

namespace
{

// Numbered texts of the language files.
constexpr int kTextChooseNewOwner = 5;
constexpr int kTextBackdated = 33;
constexpr int kTextNoCabinet = 34;
constexpr int kTextMarkingOutQuestion = 245;
// Core text: the stock would go below zero.

// The modal result of the "Übergehen" button.
constexpr int kIgnoreResult = mrYes;

std::string numbered1(int n, std::string_view param)
{
    std::string text = lngNumberedText1(n, param);
    lngReplacePlaceholder(text, "#13#", "\r");
    return text;
}

bool isNow(std::string_view text)
{
    return equalsIgnoringAsciiCase(text, "jetzt");
}

// "yyyy-mm-dd" + U+00A0 + "hh:nn:ss" of the local time now.
std::string nowStampText(TPackedDate& date)
{
    const TDateTime now = nowLocal();
    date = dateTimeToPacked(now);
    auto seconds = static_cast<long long>(std::llround((now - std::floor(now)) * 86400.0));
    if (seconds >= 86400)
        seconds = 86399;
    return packedDateToIsoText(date) + "\xC2\xA0" + twoDigitText(static_cast<int>(seconds / 3600)) + ":" +
           twoDigitText(static_cast<int>(seconds / 60 % 60)) + ":" + twoDigitText(static_cast<int>(seconds % 60));
}

std::int32_t quantityOfText(std::string_view text)
{
    const std::int64_t n = transfer::numberOrZero(trimBlanks(text));
    return n < 0 || n > 0x7fffffff ? 0 : static_cast<std::int32_t>(n);
}

void cabinetOfEndpoint(TMiniDB& db, const TTransferEndpoint& endpoint, std::int64_t& cabinet)
{
    if (endpoint.isStockOrCabinet() && endpoint.Id != 0 &&
        db.getClass(static_cast<std::int32_t>(endpoint.Id)) == kKindCabinet)
        cabinet = endpoint.Id;
}

// An error box with OK and "Übergehen" (Ignore); true only for Ignore.
bool ignoredError(const std::string& text)
{
    IDialogHost* host = dialogHost();
    if (!host)
        return false;
    TDialogRequest request;
    request.kind = TMsgDlgType::Error;
    request.caption = "Error";
    request.text = text;
    request.buttons = {{mrOk, {}, 0}, {kIgnoreResult, lngGermanOrEnglish("Übergehen", "Ignore").Text, 0}};
    translateDialogButtons(request);
    return host->execute(request).modalResult == kIgnoreResult;
}

// A return, loss or find dated before the day the holding it ends began asks first, as a deadline before the date
// does; only Yes goes on.
bool endedHoldingDateAccepted(const TTransferOrder& order, std::int64_t key, TPackedDate date)
{
    if (!DatedBeforeEndedHolding(order, date))
        return true;
    return askErrorYesCancel(DatedBeforeHoldingQuestion(EndedHoldingLine(order, key))) == mrYes;
}

void showReceiptsNotAvailable()
{
    (void)showInfo(lngGermanOrEnglish("Quittungen und Übersichten sind noch nicht verfügbar.",
                                      "Receipts and overviews are not available yet.")
                       .Text);
}

// The holding a receipt describes: the first key, the holder, kind, cabinet, quantity, dates, remark, document
// number and marking of the order.
std::unique_ptr<TOwnerInfo> receiptHolding(const TTransferOrder& order, std::int64_t firstKey, std::int64_t holder,
                                           std::int32_t holderType)
{
    auto holding = std::make_unique<TOwnerInfo>();
    holding->item = firstKey;
    holding->holderId = holder;
    holding->holderType = holderType;
    holding->action = order.Kind;
    holding->cabinetId = order.Cabinet;
    holding->quantity = std::to_string(order.Quantity);
    holding->date = packedDateToIsoText(order.Date);
    if (order.Deadline > 0)
        holding->deadline = packedDateToIsoText(order.Deadline);
    holding->remark = order.Remark;
    holding->documentNumber = order.DocNo;
    holding->copyId = order.Marking;
    holding->guid = order.NewHoldingGuid;
    return holding;
}

// The share of the bar (hundredths) the keys' execution takes before their save.
constexpr int kKeysShare = 20;

// Under the caller's write access: the order for every key of the panel in one update bracket, after the
// "ReceiptType" setting. False when a key stopped the loop; saved tells whether the file got it.
bool executeForEachKey(TMiniDB& db, TTransferOrder& order, const THandoverInputs& inputs,
                       const THandoverPageHooks& hooks, TDoneTransfersList& done, bool& saved)
{
    bool allDone = true;
    // A key issued to everyone takes seconds to carry out and save: the bar of the panel the clerk waits under moves
    // with the keys and then follows the save.
    IWaitPanel* panel = hooks.Waiting ? hooks.Waiting() : nullptr;
    const TWorkProgress keysDone = partOfProgress(panelProgress(panel), 0, kKeysShare);
    TTransferCommit commit(db);
    TUpdateBracket bracket(db);
    transfer::THistoryBracket historyBracket;
    (void)db.setIniValue(storeSession().LoggedInUserId, "ReceiptType", std::to_string(ReceiptTypeOf(inputs)));
    if (inputs.Keys.size() > 1)
        order.NewHoldingGuid.clear();
    std::size_t carried = 0;
    for (std::int64_t key : inputs.Keys) {
        order.Key = key;
        if (hooks.BeforeKey)
            hooks.BeforeKey(key);
        if (!ExecuteTransferOrder(&order)) {
            allDone = false;
            break;
        }
        (void)AddFromOrder(done, order);
        if (inputs.Keys.size() > 1)
            order.NewHoldingGuid.clear();
        if (keysDone)
            keysDone(static_cast<std::int64_t>(++carried), static_cast<std::int64_t>(inputs.Keys.size()));
    }
    {
        const TPanelFollowsSave saving(panel, TPanelFollowsSave::Now, kKeysShare);
        bracket.end();
    }
    saved = commit.settle();
    return allDone;
}

} // namespace

int ReceiptTypeOf(const THandoverInputs& inputs)
{
    return (inputs.ReceiptChecked ? 1 : 0) + (inputs.OverviewChecked ? 2 : 0) + (inputs.SignatureChecked ? 4 : 0);
}

bool PrepareHandover(TTransferOrder& order, const THandoverInputs& inputs)
{
    if (CheckUnsavedChanges()) // unsaved changes are pending; it said so
        return false;
    if (inputs.Keys.empty() || order.Kind == tmNone)
        return false;
    const std::int64_t firstKey = order.Key != 0 ? order.Key : inputs.Keys.front();

    const std::string marking(trimBlanks(inputs.MarkingText));
    const std::string remark(trimBlanks(inputs.RemarkText));
    if (!CheckNameChars(marking, "Kennung") || !CheckNameChars(remark, "Bemerkung"))
        return false;

    ReloadDatabase();
    TMiniDB* db = transfer::openDatabase();
    if (!db)
        return false;

    TTransferEndpoint source{inputs.Source.Status, inputs.Source.Id};
    TTransferEndpoint dest{inputs.Dest.Status, inputs.Dest.Id};
    std::int64_t cabinet = order.Cabinet;
    cabinetOfEndpoint(*db, source, cabinet);
    cabinetOfEndpoint(*db, dest, cabinet);

    // The cabinet right comes before anything is read from the date field.
    if (cabinet != 0 && db->getClass(static_cast<std::int32_t>(cabinet)) == kKindCabinet &&
        (order.Kind == tmIssue || order.Kind == tmReturn)) {
        const TUserAuthIndex area = order.Kind == tmIssue ? UserCanKeyIssue : UserCanKeyReturn;
        if (!gUserAuth || !gUserAuth->RightForItem(area, static_cast<std::int32_t>(cabinet))) {
            (void)showError(transfer::numberedWithBreaks(transfer::kTextNoCabinetRight));
            return false;
        }
    }
    if (cabinet == 0 && (order.Kind == tmIssue || order.Kind == tmReturn) &&
        db->hasLinks(static_cast<std::int32_t>(firstKey), kKindCabinet)) {
        if (!ignoredError(transfer::numberedWithBreaks(kTextNoCabinet)))
            return false;
    }
    if (dest.Status == kEndpointPerson) {
        if (dest.Id == 0) {
            (void)showError(transfer::numberedWithBreaks(kTextChooseNewOwner));
            return false;
        }
        if (!db->isActive(static_cast<std::int32_t>(dest.Id))) {
            (void)showErrorNumbered(transfer::kTextPersonDeleted);
            return false;
        }
    }
    if (order.Kind == tmIssue && dest.Id != 0) {
        TItemList keys;
        for (std::int64_t key : inputs.Keys)
            (void)keys.add(static_cast<TItemValue>(key));
        std::int32_t lock = FindDoubleLockFor(keys, static_cast<std::int32_t>(dest.Id));
        if (lock == 0)
            lock = DoubleLockOfItem(static_cast<std::int32_t>(dest.Id), &keys);
        if (lock != 0) {
            ShowLinkedRecordsMsg(lock);
            return false;
        }
    }
    if (order.Kind == tmIssue && !marking.empty() && HasHoldingWithCopyId(firstKey, marking) &&
        askYesCancel(transfer::numberedWithBreaks(transfer::kTextMarkingOut) + "\r" +
                     transfer::numberedWithBreaks(kTextMarkingOutQuestion)) != mrYes)
        return false;

    TPackedDate date = 0;
    std::string dateTimeText;
    const std::string_view dateText = trimBlanks(inputs.DateText);
    if (isNow(dateText))
        dateTimeText = nowStampText(date);
    else
        (void)ParseDateTimeText(dateText, date, dateTimeText); // a bad date is refused just below
    const std::string_view deadlineText = trimBlanks(inputs.DeadlineText);
    const TPackedDate deadline = deadlineText.empty() ? 0 : ExistingDateOfText(deadlineText);

    if (date == 0 || inputs.DateInvalid || inputs.DeadlineInvalid || (!deadlineText.empty() && deadline == 0)) {
        (void)showErrorNumbered(transfer::kTextDateInvalid);
        return false;
    }
    if (!endedHoldingDateAccepted(order, firstKey, date))
        return false;
    if (deadline > 0 && deadline < date &&
        askErrorYesCancel(transfer::numberedWithBreaks(transfer::kTextDeadlineBeforeDate)) != mrYes)
        return false;
    // The count read under the locks (when it differs from the one the panel showed) is named, and that another
    // workstation changed it.
    const auto negativeStockAccepted = [shown = inputs.ShownStock](std::int64_t key,
                                                                   std::optional<std::int64_t> stock) {
        const std::string preface = stock && shown && *stock != *shown
                                        ? numbered1(transfer::kTextStockChangedElsewhere, std::to_string(*stock))
                                        : std::string();
        return StockBelowZeroAccepted(static_cast<std::int32_t>(key), -1, preface);
    };
    if (inputs.NewStockNegative && !negativeStockAccepted(firstKey, std::nullopt))
        return false;

    order.Key = firstKey;
    order.Source = source;
    order.Dest = dest;
    order.Cabinet = cabinet;
    order.Marking = marking;
    order.Remark = remark;
    order.Date = date;
    order.DateTimeText = dateTimeText;
    order.Deadline = deadline;
    order.Quantity = quantityOfText(inputs.QuantityText);
    // The count shown may be stale: the execution asks again on the count it changes, unless the user already
    // accepted a stock below zero.
    order.AskShortOfStock =
        inputs.NewStockNegative ? nullptr : std::function<bool(std::int64_t, std::int64_t)>(negativeStockAccepted);
    return true;
}

THandoverApplyResult ApplyHandover(TTransferOrder& order, const THandoverInputs& inputs,
                                   const THandoverPageHooks& hooks)
{
    if (inputs.Keys.empty() || order.Kind == tmNone)
        return THandoverApplyResult::Nothing;
    // The checks work on a copy, so that a refusal leaves the pending order as it was.
    std::unique_ptr<TTransferOrder> prepared = order.clone();
    if (!PrepareHandover(*prepared, inputs))
        return THandoverApplyResult::Refused;
    if (hooks.RememberChoices)
        hooks.RememberChoices();

    TMiniDB* db = transfer::openDatabase();
    if (!db)
        return THandoverApplyResult::Refused;
    const std::int64_t firstKey = prepared->Key;
    // The panel shows the count the question is about before it is asked.
    if (prepared->AskShortOfStock && hooks.ShowStock)
        prepared->AskShortOfStock = [ask = prepared->AskShortOfStock, show = hooks.ShowStock](std::int64_t key,
                                                                                              std::int64_t stock) {
            show(key, stock);
            return ask(key, stock);
        };
    auto done = std::make_unique<TDoneTransfersList>();
    bool allDone = true;
    bool saved = true;
    for (;;) {
        // The same order for each key, to find a count that cannot give what it takes.
        std::vector<std::unique_ptr<TTransferOrder>> perKey;
        std::vector<TTransferOrder*> keyOrders;
        for (std::int64_t key : inputs.Keys) {
            perKey.push_back(prepared->clone());
            perKey.back()->Key = key;
            keyOrders.push_back(perKey.back().get());
        }
        TShortStock open;
        {
            const transfer::TMessagesAfterAccess messages;
            TWriteAccess access(*db);
            if (!access.held()) {
                ShowFileAccessBlockedMsg();
                return THandoverApplyResult::AccessBlocked;
            }
            // The counts below are the file's as it is now.
            (void)db->reloadDB();
            open = UnsettledShortStock(*db, keyOrders);
            if (!open.order) {
                // Nothing can change the counts until the access ends: the executions ask nothing more.
                prepared->AskShortOfStock = nullptr;
                allDone = executeForEachKey(*db, *prepared, inputs, hooks, *done, saved);
            }
        }
        // The views show what the reload read once the access is given back: their refresh pumps messages, and a
        // user action run meanwhile must not find the access held.
        RefreshIfReloaded();
        if (!open.order)
            break;
        // Asked with the access given back, so that the other workstations can go on meanwhile; a Yes takes it
        // again and checks the count again.
        if (!AskShortStock(open, {prepared.get()}))
            return THandoverApplyResult::Declined;
    }
    prepared->Key = firstKey;
    // The file never got the handover (the save said so): the order stays pending to be tried again.
    if (!saved)
        return THandoverApplyResult::NotSaved;

    if (hooks.ResetPanel)
        hooks.ResetPanel();
    if (hooks.AfterApplied)
        hooks.AfterApplied(inputs.Keys.size() == 1 ? firstKey : 0);

    if (prepared->Kind == tmReturn && done->count() > 0)
        CopyDoneTransfers(handoverSession().memorisedReturns(), *done);

    const bool toDest = prepared->Kind == tmIssue;
    const TTransferEndpoint holder = toDest ? prepared->Dest : prepared->Source;
    const bool overview = inputs.OverviewChecked && holder.Status == kEndpointPerson;
    if (done->count() > 0 && (inputs.ReceiptChecked || overview)) {
        if (IReceiptPrinting* printing = service<IReceiptPrinting>()) {
            if (inputs.ReceiptChecked)
                (void)printing->PrintSingleReceipt(receiptHolding(*prepared, firstKey, holder.Id, holder.Status),
                                                   std::move(done));
            // Once the receipt took the list, the protocol lists every key the holder holds now.
            const bool allHeldItems = !done;
            if (overview)
                printing->PrintHandoverProtocols(holder.Id, std::move(done), allHeldItems);
        } else {
            showReceiptsNotAvailable();
        }
    }

    order.Kind = tmNone;
    TItemList keys;
    for (std::int64_t key : inputs.Keys)
        (void)keys.add(static_cast<TItemValue>(key));
    WarnBelowMinimumStock(&keys);
    THandoverSession& session = handoverSession();
    if (session.BackdateNoticeFlag == 1) {
        (void)showWarning(transfer::numberedWithBreaks(kTextBackdated));
        session.BackdateNoticeFlag = 2;
    }
    (void)CheckDatabaseMode5();
    return allDone ? THandoverApplyResult::Applied : THandoverApplyResult::Stopped;
}
