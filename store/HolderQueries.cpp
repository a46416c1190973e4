// Questions the views, documents and stock counts ask about a record's holdings.
#include "store/HolderLists.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/DataFileUnit.h"
#include "store/HolderListsInternal.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"

namespace
{

// The name is looked up first, so filling the same values again, for another holding say,
// overwrites each line instead of adding a second one with the same name.
void putValue(TStringList& values, std::string_view name, std::string_view value)
{
    const std::string line = std::string(name) + "=" + std::string(value);
    const int index = values.indexOfName(name);
    if (index >= 0)
        values.setString(index, line);
    else
        values.add(line);
}

// Replaces every "%1", not just the first. The search resumes behind the inserted value, so a
// value that itself contains "%1" is not expanded again and the loop ends.
std::string replaceFirstParam(std::string text, std::string_view value)
{
    for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + value.size()))
        text.replace(at, 2, value);
    return text;
}

} // namespace

void TOwnerInfo::fillPlaceholders(const TOwnerInfo* holding, bool defaultDeadline, TStringList& values,
                                  TIdsByKind& idsByKind)
{
    // Cleared before the check below: without a holding or an open database the ids end up empty,
    // while values stays as the caller passed it.
    clearIdsByKind(idsByKind);
    TMiniDB* db = holders::openDatabase();
    if (!holding || !db)
        return;
    const auto item = static_cast<std::int32_t>(holding->item);
    const auto cabinet = static_cast<std::int32_t>(holding->cabinetId);
    // When two of these records have the same kind, the later one wins, in the order item, holder,
    // cabinet. Ids of 0 are skipped, so their kinds get no entry.
    for (std::int64_t id : {holding->item, holding->holderId, holding->cabinetId})
        if (id > 0)
            idsByKind[db->kindOfId(static_cast<std::int32_t>(id))] = id;

    const TPackedDate today = todayPacked();
    std::string deadline = isoDateToDisplayText(holding->deadline);
    // The default, a year after tomorrow, goes into the document only; the holding is const and
    // stays without a deadline.
    if (holding->deadline.empty() && defaultDeadline)
        deadline = isoDateToDisplayText(packedDateToIsoText(nextYearPacked(nextDayPacked(today))));
    const std::string hook = CabinetPosition(static_cast<std::int32_t>(item), static_cast<std::int32_t>(cabinet));

    putValue(values, "item.copyid", holding->copyId);
    putValue(values, "handover.date",
             isoDateToDisplayText(holding->date.empty() ? packedDateToIsoText(today) : holding->date));
    putValue(values, "handover.time", holding->time);
    putValue(values, "handover.returndeadline", deadline);
    putValue(values, "handover.user", UserNice());
    putValue(values, "handover.remark", holding->remark);
    putValue(values, "handover.documentnumber", holding->documentNumber);
    putValue(values, "handover.guid", holding->guid);
    // A holding without a quantity is shown as 1 here, whereas the counting functions below read
    // an empty quantity as 0.
    putValue(values, "handover.quantity", holding->quantity.empty() ? std::string("1") : holding->quantity);
    putValue(values, "handover.hook", hook);
    putValue(values, "item.hook", hook);
    // A holding fresh from parse has action 0, so the word then follows from its holder type.
    putValue(values, "handover.actionverb", KeyStateWord(holding->effectiveAction()));
}

std::string HolderDisplayText(THolderRef holderRef)
{
    const std::int32_t type = holderRef.holderType;
    // This check also guards the index into EndpointWords at the end of the function.
    if (type < 0 || type > kHolderKeyRing)
        return "Type Error";
    // Persons, key rings and lost holdings are named from their record; the other types (0 to 3
    // and 6) get a fixed word.
    if (type == kHolderPerson || type == kHolderKeyRing || type == kHolderLost) {
        TMiniDB* db = holders::openDatabase();
        const auto id = static_cast<std::int32_t>(holderRef.holderId);
        if (type != kHolderLost)
            return db && id > 0 ? db->formatItem(id, false, static_cast<char>(40)) : std::string();
        // A loss without a known last holder gives text 50 alone; with a name it gives text 51, a
        // blank and the name.
        const std::string name = db && id > 0 ? db->getDisplayName(id) : std::string();
        return name.empty() ? CoreText(50) : CoreText(51) + " " + name;
    }
    return EndpointWords[static_cast<std::size_t>(type)];
}

std::unique_ptr<TItemList> HolderIdsOfType(std::int64_t item, std::int32_t holderType)
{
    auto ids = std::make_unique<TItemList>();
    // Lost and retired holdings must be read as well, or asking for holder type 5 or 6 would
    // always give an empty list.
    auto list = LoadHoldersOf(item, 0, true);
    for (const auto& holding : *list)
        if (holding->holderType == holderType)
            (void)ids->add(holding->holderId);
    return ids;
}

bool HasHoldingWithCopyId(std::int64_t item, std::string_view copyId)
{
    // Both sides are put in upper case, so case does not matter. An empty copyId matches a holding
    // that has none.
    const std::string wanted = upperCaseQuick(std::string(copyId));
    auto list = LoadHoldersOf(item, 0, true);
    for (const auto& holding : *list)
        if (upperCaseQuick(holding->copyId) == wanted)
            return true;
    return false;
}

// Counts entries or adds up their quantities: two persons holding 2 and 3 pieces give 2 without
// sumQuantities and 5 with it. A quantity that is not a whole number adds 0.
std::int64_t CountHoldings(std::int64_t item, std::int32_t holderType, bool sumQuantities)
{
    std::int64_t total = 0;
    auto list = LoadHoldersOf(item, 0, true);
    for (const auto& holding : *list)
        if (holding->holderType == holderType)
            total += sumQuantities ? holders::numberOrZero(holding->quantity) : 1;
    return total;
}

std::int64_t CountIssuedQuantity(std::int64_t item)
{
    std::int64_t total = 0;
    // The range tested below includes lost (5) and retired (6), which a load without includeAll
    // would drop; those pieces would then count as in stock.
    auto list = LoadHoldersOf(item, 0, true);
    for (const auto& holding : *list)
        if (holding->holderType >= kHolderPerson && holding->holderType <= kHolderKeyRing)
            total += holders::numberOrZero(holding->quantity);
    return total;
}

// Adds to what strings already holds, so a caller can gather the copy ids of several items in one
// list.
void CollectCopyIds(std::int64_t item, TStringList& strings)
{
    auto list = LoadHoldersOf(item, 0, true);
    for (const auto& holding : *list)
        if (!holding->copyId.empty() && strings.indexOf(holding->copyId) < 0)
            strings.add(holding->copyId);
}

// Builds a suffix with its own leading blanks, empty when there is nothing to tell. With the plain
// phrase "%1", three holdings with the copy ids "7", none and "9" give " (3) (7, 9)". The filter
// compares ids only, whatever the holder type, and holderId 0 takes in all holders.
std::string HolderCopyIdsText(std::int64_t item, std::int64_t holderId)
{
    auto list = LoadHoldersOf(item, holderId, true);
    std::string text;
    if (list->count() > 1) {
        std::string phrase = gLngEnv ? gLngEnv->numberedText(13).Text : std::string();
        // Without a language text the bare number is shown.
        if (phrase.empty())
            phrase = "%1";
        text = " (" + replaceFirstParam(phrase, std::to_string(list->count())) + ")";
    }
    // Empty markings are left out, so the list never shows a dangling ", ".
    std::string copyIds;
    for (const auto& holding : *list) {
        if (holding->copyId.empty())
            continue;
        if (!copyIds.empty())
            copyIds += ", ";
        copyIds += holding->copyId;
    }
    if (!copyIds.empty())
        text += " (" + copyIds + ")";
    return text;
}
