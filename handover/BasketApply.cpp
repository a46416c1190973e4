/*
 * Carries out the marked rows of the basket as one batch of issues or returns and prints the
 * receipts asked for. The click first passes a chain of checks and questions, each of which can
 * end it before any order is carried out. The marked rows then become transfer orders, which are
 * given their kind, destination and date, checked as a whole and executed. What was really done is
 * collected in a separate list, and that list, not the orders, decides which rows leave the
 * basket, which returns are remembered and what is printed. The order of the steps matters: the
 * later checks read what the earlier ones have filled in.
 */
#include "handover/BasketApply.h"

#include "foundation/DateUnit.h"
#include "foundation/IntegerListUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "shell/DoneTransfers.h"
#include "handover/FrameHistoryUnit.h"
#include "handover/HandoverSession.h"
#include "handover/HoldingDates.h"
#include "handover/TransferExecution.h"
#include "handover/TransferOrders.h"
#include "store/TypesUnit.h"
#include "handover/BasketTableUnit.h"
#include "shell/ReceiptPrinting.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "shell/ShellWait.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/SaveSteps.h"
#include "store/StoreSession.h"
#include "handover/TransferTexts.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace
{

// Numbered texts of the language files.
constexpr int kTextShortOfStock = 226;
constexpr int kTextContinueAnyway = 227;
constexpr int kTextRowNoOrder = 228;
constexpr int kTextChooseReceiver = 229;
constexpr int kTextNothingMarked = 231;
constexpr int kTextOtherKinds = 234;
constexpr int kTextUnmarkedRemain = 235;
constexpr int kTextOnlyMarked = 236;
constexpr int kTextOnlyTheMarkedRow = 273;
constexpr int kTextMarkAll = 237;
constexpr int kTextRingOnRing = 238;
constexpr int kTextNeedCabinet = 239;
constexpr int kTextHeldByPersons = 243;
constexpr int kTextOrderFailed = 244;
constexpr int kTextFirstOrderFailed = 390;
constexpr int kTextIssueAnyway = 247;
constexpr int kTextNotHeldByPersons = 249;
constexpr int kTextOneHolderForOverview = 255;
constexpr int kTextOneRowForReceipt = 272;

std::string withNumber(int n, long long value)
{
    // The texts write a line break as "#13#"; the dialogs get a carriage return in its place.
    std::string text = lngNumberedTextInt(n, value);
    lngReplacePlaceholder(text, "#13#", "\r");
    return text;
}

std::string withText(int n, std::string_view param)
{
    std::string text = lngNumberedText1(n, param);
    lngReplacePlaceholder(text, "#13#", "\r");
    return text;
}

// Each name is preceded by its line break, so the result can be appended directly to a message; an
// empty list adds nothing.
std::string namesOf(const TItemList& ids)
{
    std::string names;
    for (TItemValue id : ids)
        names += "\r" + MainDB->getDisplayName(static_cast<std::int32_t>(id));
    return names;
}

// "Ausführen" comes back on every way out of the click.
class TApplyButtonGuard
{
public:
    // Keeps only a reference to the hooks, so they must outlive the guard. A missing hook is
    // skipped.
    explicit TApplyButtonGuard(const TBasketApplyHooks& hooks) : m_hooks(hooks)
    {
        if (m_hooks.EnableApply)
            m_hooks.EnableApply(false);
    }
    ~TApplyButtonGuard()
    {
        if (m_hooks.EnableApply)
            m_hooks.EnableApply(true);
    }
    // A copy would enable the button again as soon as it was destroyed, while the batch is still
    // running.
    TApplyButtonGuard(const TApplyButtonGuard&) = delete;
    TApplyButtonGuard& operator=(const TApplyButtonGuard&) = delete;

private:
    const TBasketApplyHooks& m_hooks;
};

// The share of the bar (hundredths) the orders take before their save.
constexpr int kOrdersShare = 20;

// "Bitte warten" over the main window for as long as it lives.
class TPleaseWait
{
public:
    // The panel is shown on construction and hidden on destruction, so it also disappears when an
    // exception leaves the block.
    TPleaseWait() : m_panel(ShowPleaseWait()) {}
    ~TPleaseWait() { HidePleaseWait(); }
    TPleaseWait(const TPleaseWait&) = delete;
    TPleaseWait& operator=(const TPleaseWait&) = delete;
    IWaitPanel* panel() const { return m_panel; }

private:
    IWaitPanel* m_panel;
};

std::unique_ptr<TIntegerList> markedRows(const TBasketApplyHooks& hooks)
{
    return hooks.MarkedRows ? hooks.MarkedRows() : nullptr;
}

// The dates the handover page asks about, asked once for the batch with the rows they concern and the day each is
// compared with: a deadline before the day of an issue, a return dated before the day the holding it ends began.
// Only Yes goes on.
bool batchDatesAccepted(const TTransferOrderList& orders)
{
    // One pass fills both lists, so each question is asked at most once however many rows it
    // concerns.
    std::string deadlines, holdings;
    for (int i = 0; i < orders.count(); ++i) {
        const TTransferOrder* order = orders.order(i);
        if (!order)
            continue;
        // A deadline of 0 means none. One on the day of the issue itself passes; only an earlier
        // day is asked about.
        if (order->Kind == tmIssue && order->Deadline > 0 && order->Deadline < order->Date)
            deadlines += (deadlines.empty() ? "" : "\r") + KeyDayLine(order->Key, order->Date);
        if (DatedBeforeEndedHolding(*order, order->Date))
            holdings += (holdings.empty() ? "" : "\r") + EndedHoldingLine(*order);
    }
    if (!deadlines.empty() && askErrorYesCancel(WithLinesBeforeQuestion(
                                  transfer::numberedWithBreaks(transfer::kTextDeadlineBeforeDate), deadlines)) != mrYes)
        return false;
    // The second question is reached only if the first was not needed or was answered with Yes.
    return holdings.empty() || askErrorYesCancel(DatedBeforeHoldingQuestion(holdings)) == mrYes;
}

// The holding a single receipt of the basket describes.
std::unique_ptr<TOwnerInfo> receiptOf(const TDoneTransfersList& done)
{
    // Entry 0 is read without a test: the caller must make sure that the list is not empty.
    const TDoneTransfer* e = done.entry(0);
    auto h = std::make_unique<TOwnerInfo>();
    h->item = e->Key;
    h->holderId = done.Holder;
    h->action = done.Kind;
    h->cabinetId = e->Cabinet;
    h->quantity = std::to_string(e->Quantity);
    // A return date, where there is one, takes precedence over the date of the transfer; 0 stands
    // for none.
    h->date = packedDateToIsoText(e->ReturnDate != 0 ? e->ReturnDate : e->Date);
    h->deadline = e->Deadline != 0 ? packedDateToIsoText(e->Deadline) : std::string();
    h->remark = e->Remark;
    h->documentNumber = e->DocNo;
    h->copyId = e->Marking;
    return h;
}

} // namespace

// Refused means that no order was carried out. Stopped means that the execution did not finish,
// though earlier orders of the batch may have been done; their rows are then removed and their
// receipts printed as after a full success.
TBasketApplyResult ApplyBasket(TBasketTable& basket, const TBasketApplyInputs& inputs, const TBasketApplyHooks& hooks)
{
    if (basket.isEmpty())
        return TBasketApplyResult::Nothing;
    // The range test relies on the modes being declared with bmToPerson first and bmReturn last.
    if (inputs.Mode < bmToPerson || inputs.Mode > bmReturn || !MainDB)
        return TBasketApplyResult::Refused;
    if (!CheckLoggedInAndSaved() || ActiveInputPending() || (hooks.TransferPending && hooks.TransferPending()))
        return TBasketApplyResult::Refused;
    // Stands after the tests above, so a click refused by them leaves the button's state
    // untouched.
    const TApplyButtonGuard applyButton(hooks);
    // The window is kept on top: every box up to the documents, the engine's included, must stand in front of it.
    std::optional<TScopedDialogOwner> boxesOfTheWindow(std::in_place, hooks.Owner);
    // The rights, the receiver and the rows are to be judged by the current data, for instance
    // when another workstation has just deleted the receiver.
    ReloadDatabase();

    // The right of the mode's own transfer kind: taking keys back needs the return right.
    const std::int32_t kind = inputs.Mode == bmReturn ? tmReturn : tmIssue;
    if (!gUserAuth || gUserAuth->RightDenied(TUserAuth::RightForTransferKind(kind)))
        return TBasketApplyResult::Refused;

    const std::int64_t receiver = inputs.Receiver;
    // An issue needs an active receiver. A return may go without one and then goes to stock.
    if (inputs.Mode != bmReturn) {
        if (receiver == 0) {
            taskInfoNumbered(hooks.Owner, kTextChooseReceiver);
            return TBasketApplyResult::Refused;
        }
        if (!MainDB->isActive(static_cast<std::int32_t>(receiver))) {
            taskInfoNumbered(hooks.Owner, transfer::kTextPersonDeleted);
            return TBasketApplyResult::Refused;
        }
    }
    // Stock is kept only for a return without receiver. In the other cases the record's kind
    // decides between person and key ring, and a record of any other kind is refused.
    TTransferEndpoint dest{kEndpointStock, 0};
    if (inputs.Mode != bmReturn || receiver != 0) {
        const std::uint8_t receiverKind = MainDB->kindOfId(static_cast<std::int32_t>(receiver));
        if (receiverKind == kKindPerson)
            dest = {kEndpointPerson, receiver};
        else if (receiverKind == kKindKeyRing)
            dest = {kEndpointKeyRing, receiver};
        else
            return TBasketApplyResult::Refused;
    }
    const std::string dateText(trimBlanks(inputs.DateText));
    // Only the part before the first blank is read, so "03.05.2024 Fri" gives "03.05.2024".
    // Without a blank, find returns npos and substr takes the whole text. Trimming beforehand
    // keeps a leading blank from leaving an empty date.
    const TPackedDate date = ExistingDateOfText(std::string_view(dateText).substr(0, dateText.find(' ')));
    if (date == 0) {
        taskInfoNumbered(hooks.Owner, transfer::kTextDateInvalid);
        return TBasketApplyResult::Refused;
    }

    std::unique_ptr<TIntegerList> rows;
    TBasketStatisticsRec marked, others;
    // Marking all rows changes what every check below has to judge, so the loop then starts over
    // with a fresh reload, new marks and new statistics. It is left only by the break at its end
    // or by a refusal.
    for (;;) {
        ReloadDatabase();
        rows = markedRows(hooks);
        basket.MakeStatistics(rows.get(), marked, others);
        if (marked.RowCount == 0) {
            // Answer 1 is the first button, here "mark all"; in the question about unmarked rows
            // further down, the same offer is answer 2.
            if (taskDialog3(hooks.Owner, transfer::numberedWithBreaks(kTextNothingMarked),
                            transfer::numberedWithBreaks(kTextMarkAll), "", "", true) == 1 &&
                hooks.MarkAll) {
                hooks.MarkAll();
                continue;
            }
            return TBasketApplyResult::Refused;
        }
        // A key ring cannot be put on another ring, so a single marked one refuses the whole
        // batch.
        if (inputs.Mode == bmToKeyRing && marked.KeyRings > 0) {
            taskInfoNumbered(hooks.Owner, kTextRingOnRing);
            return TBasketApplyResult::Refused;
        }
        // An issue takes no row that a person holds, and a return takes nothing but such rows; the
        // two tests are each other's mirror image.
        if (inputs.Mode != bmReturn && marked.PersonHoldings > 0) {
            taskInfoNumbered(hooks.Owner, kTextHeldByPersons);
            return TBasketApplyResult::Refused;
        }
        if (inputs.Mode == bmReturn && marked.OtherRows > 0) {
            taskInfoNumbered(hooks.Owner, kTextNotHeldByPersons);
            return TBasketApplyResult::Refused;
        }
        if (marked.Others > 0) {
            taskInfoNumbered(hooks.Owner, kTextOtherKinds);
            return TBasketApplyResult::Refused;
        }
        if (inputs.PrintSingle && marked.RowCount > 1) {
            taskInfoNumbered(hooks.Owner, kTextOneRowForReceipt);
            return TBasketApplyResult::Refused;
        }
        // With keys or rings left unmarked the user chooses: 1 goes on with the marked rows only,
        // 2 marks all and checks again, anything else gives up.
        if (others.Keys + others.KeyRings > 0) {
            const int answer = taskDialog3(hooks.Owner, transfer::numberedWithBreaks(kTextUnmarkedRemain),
                                           marked.RowCount == 1 ? transfer::numberedWithBreaks(kTextOnlyTheMarkedRow)
                                                                : withNumber(kTextOnlyMarked, marked.RowCount),
                                           transfer::numberedWithBreaks(kTextMarkAll), "", true);
            if (answer == 2 && hooks.MarkAll) {
                hooks.MarkAll();
                continue;
            }
            if (answer != 1)
                return TBasketApplyResult::Refused;
        }
        break;
    }

    auto orders = std::make_unique<TTransferOrderList>();
    int failedRow = -1;
    // On failure failedRow names the row for the message, and the batch ends although other rows
    // might have given orders.
    const Status status = basket.MakeTransferOrders(orders.get(), rows.get(), failedRow);
    if (status != Status::Ok) {
        taskInfo(hooks.Owner, withNumber(kTextRowNoOrder, failedRow) + "\r" + errorText(status));
        return TBasketApplyResult::Refused;
    }
    std::int64_t commonHolder = 0;
    if (inputs.Mode == bmReturn) {
        // Stays 0 when the orders do not share one holder. Only the overview needs a single
        // holder; without it such a return goes on.
        commonHolder = CommonSourceOfOrders(*orders);
        if (commonHolder == 0 && inputs.PrintOverview) {
            taskInfoNumbered(hooks.Owner, kTextOneHolderForOverview);
            return TBasketApplyResult::Refused;
        }
    }
    // Must come before the checks below: the date questions, for one, read the kind and date of
    // every order.
    SetKindForOrders(*orders, kind, dest, date);
    if (auto cabinets = ListCabinetsWithoutRight(*orders, kind); cabinets && cabinets->count() > 0) {
        taskInfo(hooks.Owner, transfer::numberedWithBreaks(transfer::kTextNoCabinetRight) + namesOf(*cabinets));
        return TBasketApplyResult::Refused;
    }
    if (auto keys = ListKeysNeedingCabinet(*orders); keys && keys->count() > 0) {
        // The panel where the cabinet is chosen is opened before the message, so that it is there
        // once the box is closed.
        if (hooks.ShowCabinetPanel)
            hooks.ShowCabinetPanel();
        taskInfo(hooks.Owner, transfer::numberedWithBreaks(kTextNeedCabinet) + namesOf(*keys));
        return TBasketApplyResult::Refused;
    }
    if (!batchDatesAccepted(*orders))
        return TBasketApplyResult::Refused;
    if (inputs.Mode != bmReturn) {
        auto keys = ListKeysShortOfStock(*orders);
        // True first means only that stock is short; as a refusal returns just below, past that
        // question it means that the user accepted the shortage.
        const bool shortAccepted = keys && keys->count() > 0;
        if (shortAccepted && taskDialog3(hooks.Owner, transfer::numberedWithBreaks(kTextShortOfStock) + namesOf(*keys),
                                         transfer::numberedWithBreaks(kTextContinueAnyway), "", "", true) != 1)
            return TBasketApplyResult::Refused;
        // Another workstation may take the stock meanwhile: the execution asks again on the count it changes. The
        // count above sufficed, so a shortage found then is always another workstation's doing.
        for (int i = 0; !shortAccepted && i < orders->count(); ++i)
            orders->order(i)->AskShortOfStock = [owner = hooks.Owner](std::int64_t key, std::int64_t stock) {
                // The callback gets a single key, but namesOf takes a list. The owner was captured
                // by value, so the callback does not depend on the hooks.
                TItemList one;
                (void)one.add(static_cast<TItemValue>(key));
                return taskDialog3(owner,
                                   withText(transfer::kTextStockChangedElsewhere, std::to_string(stock)) + "\r" +
                                       transfer::numberedWithBreaks(kTextShortOfStock) + namesOf(one),
                                   transfer::numberedWithBreaks(kTextContinueAnyway), "", "", true) == 1;
            };
    }
    if (!CheckOrderTexts(*orders))
        return TBasketApplyResult::Refused;
    if (inputs.Mode != bmReturn) {
        // Markings that are already out are only a question and can be overruled; the lock
        // conflict after it cannot.
        if (const std::string out = ListMarkingsAlreadyOut(*orders);
            !out.empty() &&
            taskDialog3(hooks.Owner, transfer::numberedWithBreaks(transfer::kTextMarkingOut) + "\r" + out,
                        transfer::numberedWithBreaks(kTextIssueAnyway), "", "", true) != 1)
            return TBasketApplyResult::Refused;
        // A result other than 0 is the record that the message is about.
        if (const std::int32_t lock = FindDoubleLockConflict(*orders, receiver); lock != 0) {
            ShowLinkedRecordsMsg(lock);
            return TBasketApplyResult::Refused;
        }
    }

    auto done = std::make_unique<TDoneTransfersList>();
    done->Kind = kind;
    // For a return this is the person the keys come from, or 0 when the rows have several holders.
    done->Holder = inputs.Mode == bmReturn ? commonHolder : receiver;
    // The history page would show a line list that the batch is about to outdate.
    for (int i = 0; i < orders->count(); ++i)
        if (const TTransferOrder* order = orders->order(i)) {
            // The two calls cover the key, the logged-in user, and the destination and source of
            // the order.
            history::ClearHistoryIfShowing(static_cast<std::int32_t>(order->Key), storeSession().LoggedInUserId);
            history::ClearHistoryIfShowing(static_cast<std::int32_t>(order->Dest.Id),
                                           static_cast<std::int32_t>(order->Source.Id));
        }
    int failedIndex = -1;
    bool allDone = false;
    {
        // A key issued to everyone takes seconds to carry out and save: "Bitte warten" stands meanwhile, its bar
        // moving with the orders and then following their save.
        const TPleaseWait wait;
        // The orders move the bar only over its first 20 hundredths; the remainder is left for the
        // save that follows.
        const TWorkProgress bar = partOfProgress(panelProgress(wait.panel()), 0, kOrdersShare);
        // Declared after the wait panel, so it is destroyed first and never follows a save on a
        // panel that is already hidden.
        std::optional<TPanelFollowsSave> saving;
        allDone = ExecuteTransferOrderList(orders.get(), failedIndex, done.get(),
                                           [&](std::int64_t carried, std::int64_t all) {
                                               if (bar)
                                                   bar(carried, all);
                                               // Reporting the last order is the moment to switch
                                               // to the save. The test for an existing value keeps
                                               // a repeated last report from starting the following
                                               // again.
                                               if (carried == all && !saving)
                                                   saving.emplace(wait.panel(), TPanelFollowsSave::Now, kOrdersShare);
                                           });
    }
    // The first order's failure leaves no rows before it saved.
    if (!allDone && failedIndex >= 0 && failedIndex < orders->count())
        taskInfo(hooks.Owner, withNumber(failedIndex == 0 ? kTextFirstOrderFailed : kTextOrderFailed,
                                         orders->order(failedIndex)->RowIndex));
    // The failure message above still needs the row index of its order, so the list is released
    // only here.
    orders.reset();
    // With the deadlines page: a loan issued with its deadline already past is due at once.
    RefreshAllViews(true);
    // Also runs after a stopped batch: the rows that were done leave the basket, while the failed
    // one and those after it stay for another try.
    if (done->count() > 0) {
        TItemList keys;
        DoneTransferKeys(*done, keys);
        WarnBelowMinimumStock(&keys);
        TItemList doneRows;
        DoneTransferRowIndexes(*done, doneRows);
        TIntegerList rowList;
        for (TItemValue r : doneRows)
            rowList.add(static_cast<std::int32_t>(r));
        if (hooks.DeleteRows)
            hooks.DeleteRows(rowList);
        if (inputs.Mode == bmReturn) {
            TDoneTransfersList& memorised = handoverSession().memorisedReturns();
            // The remembered returns are replaced, not extended, and only when at least one return
            // was done. The copy is made here because the list itself may be handed to the
            // printing below.
            memorised.clear();
            CopyDoneTransfers(memorised, *done);
        }
    }
    if (done->count() > 0 && (inputs.PrintOverview || inputs.PrintSingle)) {
        if (hooks.OutputStarts)
            hooks.OutputStarts();
        boxesOfTheWindow.reset(); // the documents open in the main window
        // Without a printing service nothing is printed, but the result of the batch stays the
        // same.
        IReceiptPrinting* printing = service<IReceiptPrinting>();
        // Read beforehand, because the call below passes the holder and gives the list away in the
        // same argument list.
        const std::int64_t holder = done->Holder;
        // Only the overview of returns is its own document; a single receipt keeps the list's kind.
        if (printing && inputs.PrintOverview && MainDB->kindOfId(static_cast<std::int32_t>(holder)) == kKindPerson) {
            if (inputs.Mode == bmReturn)
                done->Kind = tmReturnOverview;
            printing->PrintHandoverProtocols(holder, std::move(done), inputs.OverviewForAll);
        }
        // The overview may already have taken the list, so the pointer is tested before its count.
        // When both outputs are asked for and the overview was printed, the single receipt is left
        // out.
        if (printing && inputs.PrintSingle && done && done->count() > 0) {
            // The holding is built in a statement of its own, since it reads the list that the
            // next call gives away.
            auto holding = receiptOf(*done);
            (void)printing->PrintSingleReceipt(std::move(holding), std::move(done));
        }
    }
    return allDone ? TBasketApplyResult::Applied : TBasketApplyResult::Stopped;
}
