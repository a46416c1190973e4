// Returns and revoked damages made straight from a holding, singly or for all holdings of a key or a holder.
#include "handover/TransferExecution.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LogLineCodec.h"
#include "foundation/TextChars.h"
#include "handover/TransferTexts.h"
#include "shell/UnitCV100Win.h"
#include "store/DoubleLocks.h"
#include "store/HolderLists.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"

#include <charconv>

namespace
{

// The holding's quantity as a positive whole number; 0 for an empty text, 0, a negative number or a word.
std::int32_t positiveQuantity(std::string_view text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "12" gives 12, while "12x" stops before the end and gives
    // 0, as does a value too large for 32 bits.
    return ec == std::errc() && p == end && value > 0 ? value : 0;
}

// An order ending the whole holding; null when the holding cannot be ended.
std::unique_ptr<TTransferOrder> orderForHolding(const TOwnerInfo* holding, std::int32_t kind, std::string_view remark)
{
    if (!holding || holding->item == 0)
        return nullptr;
    const std::int32_t quantity = positiveQuantity(holding->quantity);
    if (quantity == 0)
        return nullptr;
    auto order = std::make_unique<TTransferOrder>();
    order->Kind = kind;
    order->Key = holding->item;
    // Both quantities are the holding's full count, so the order covers all of it.
    order->Quantity = order->MaxQuantity = quantity;
    order->Marking = holding->copyId;
    order->PrevDateText = holding->date;
    order->PrevDocNo = holding->documentNumber;
    order->PrevHoldingGuid = holding->guid;
    order->Cabinet = holding->cabinetId;
    order->Dest = {kEndpointStock, holding->cabinetId};
    order->Source = {holding->holderType, holding->holderId};
    // A holding stored without a holder type gets one from its holder's id: kind 14 makes it a key
    // ring, anything else a person. Without an open database it is also taken as a person.
    if (order->Source.Status == kHolderNotSet) {
        const TMiniDB* db = transfer::openDatabase();
        const bool keyRing = db && db->kindOfId(static_cast<std::int32_t>(holding->holderId)) == 14;
        order->Source.Status = keyRing ? kEndpointKeyRing : kEndpointPerson;
    }
    order->Sign = 1;
    order->Deadline = 0;
    order->Clerk = storeSession().LoggedInUserId;
    order->Remark = std::string(remark);
    return order;
}

void dateNow(TTransferOrder& order)
{
    order.Date = todayPacked();
    nowStampNbsp(order.DateTimeText);
}

} // namespace

bool ExecuteReturnOfHolding(const TOwnerInfo* holding, std::string_view remark, TPackedDate date)
{
    auto order = orderForHolding(holding, tmReturn, remark);
    if (!order)
        return false;
    // Date 0 stands for now and records the time as well; a given date leaves a text with the day
    // alone.
    if (date == 0) {
        dateNow(*order);
    } else {
        order->Date = date;
        order->DateTimeText = packedDateToIsoText(date);
    }
    return ExecuteTransferOrder(order.get());
}

bool ExecuteNotDamaged(const TOwnerInfo* holding, std::string_view remark)
{
    auto order = orderForHolding(holding, tmNotDamaged, remark);
    if (!order)
        return false;
    dateNow(*order);
    return ExecuteTransferOrder(order.get());
}

namespace
{

bool returnAllOfItem(std::int64_t item, std::int64_t holderFilter, std::string_view remark, TPackedDate date,
                     const TWorkProgress& progress)
{
    auto holdings = LoadHoldersOf(item, holderFilter, true);
    bool all = true;
    std::int64_t done = 0;
    for (const auto& holding : *holdings) {
        // The return stands left of && so that it still runs after an earlier one failed; one
        // failure makes the result false but does not stop the loop.
        all = ExecuteReturnOfHolding(holding.get(), remark, date) && all;
        if (progress)
            progress(++done, holdings->count());
    }
    return all;
}

// Runs the returns under one fresh write access, one update bracket and one history bracket: the file is saved and
// the history lines are appended once.
template <typename Returns> bool inOneBracket(Returns returns)
{
    // The access comes first because the commit and the update bracket work on its database. If it
    // is refused, no return is tried and the result is false.
    transfer::TFreshWriteAccess access;
    TMiniDB* db = access.db();
    if (!db)
        return false;
    TTransferCommit commit(*db);
    TUpdateBracket update(*db);
    transfer::THistoryBracket history;
    const bool all = returns();
    // Closed by hand, since the destructor would only end the update after settle() has run.
    update.end();
    // settle() stands first so that it also runs when a return failed; the other way round, &&
    // would skip it and the returns that did succeed would go unsettled.
    return commit.settle() && all;
}

} // namespace

bool ReturnAllHoldingsOfItem(std::int64_t item, std::int64_t holderFilter, std::string_view remark, TPackedDate date,
                             const TWorkProgress& progress)
{
    // No key means nothing to return, which counts as success and takes no write access.
    if (item == 0)
        return true;
    return inOneBracket([&] { return returnAllOfItem(item, holderFilter, remark, date, progress); });
}

bool ReturnAllHoldingsOfHolder(std::int64_t holder, std::string_view remark, TPackedDate date)
{
    return inOneBracket([&] {
        bool all = true;
        const auto items = KeysAndKeyRings(static_cast<std::int32_t>(holder));
        // Each call enters inOneBracket again inside the bracket opened here, so the outer one
        // must stay open until the last key is done. A key that fails leaves the remaining ones to
        // be tried.
        for (TItemValue item : *items)
            all = ReturnAllHoldingsOfItem(item, holder, remark, date) && all;
        return all;
    });
}

TPackedDate DateOfDateText(std::string_view text)
{
    const std::size_t blank = text.find(' ');
    // Cuts off a time: "31.12.2024 14:30" leaves "31.12.2024". A text starting with a blank is
    // passed on whole.
    if (blank != std::string_view::npos && blank > 0)
        text = text.substr(0, blank);
    return ExistingDateOfText(text);
}

bool ParseDateTimeText(std::string_view text, TPackedDate& date, std::string& dateTimeText)
{
    // Cleared first, so dateTimeText stays empty on each failure and for a text without a time.
    dateTimeText.clear();
    std::string_view datePart = text;
    std::string_view timePart;
    const std::size_t blank = text.find(' ');
    if (blank != std::string_view::npos && blank > 0) {
        datePart = text.substr(0, blank);
        timePart = trimBlanks(text.substr(blank + 1));
    }
    date = ExistingDateOfText(datePart);
    if (date == 0)
        return false;
    // A day alone is valid: the result is true with date set and dateTimeText empty, so callers
    // must not take the empty text for a failure.
    if (timePart.empty())
        return true;
    int hour = 0;
    int minute = 0;
    // By now date is already set, so callers must go by the result and not by date.
    if (!textToHourMinute(timePart, hour, minute))
        return false;
    // The bytes C2 A0 are a no-break space in UTF-8, so a search for an ordinary blank does not
    // find the gap between day and time.
    dateTimeText = packedDateToIsoText(date) + "\xC2\xA0" + twoDigitText(hour) + ":" + twoDigitText(minute);
    return true;
}
