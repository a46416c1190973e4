// The due holdings of the whole client: what the deadlines view and the overdue check list.
#include "store/HolderLists.h"

#include "foundation/StringCuts.h"
#include "store/HolderListsInternal.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

namespace
{

// A date text that is set but no valid date counts as 0, which lies before every limit.
bool onOrBefore(std::string_view isoText, TPackedDate limit)
{
    return !isoText.empty() && holders::isoTextToPacked(isoText) <= limit;
}

// What the check needs of a holding: its holder and its deadline.
struct TDueFacts {
    std::int32_t holderType = kHolderNotSet;
    std::int64_t holderId = 0;
    std::string_view deadline;
};

bool isDue(TMiniDB& db, const TDueFacts& holding, TPackedDate limit, const std::string& department)
{
    const auto holder = static_cast<std::int32_t>(holding.holderId);
    if (holder > 0 && db.kindOfId(holder) == kKindPerson) {
        if (!department.empty() && upperCaseQuick(db.peekField(holder, "Abt")) != department)
            return false;
        // From a person's leaving date on, everything the person still holds is due, whatever its own deadline.
        if (holding.holderType != kHolderLost && onOrBefore(db.peekField(holder, "Out"), limit))
            return true;
    }
    return onOrBefore(holding.deadline, limit);
}

// Holder and deadline cut from a holding's entry as TOwnerInfo::parse reads them; false for an entry it refuses.
bool readDueFacts(std::string_view entry, TDueFacts& facts)
{
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos || equals < 2)
        return false;
    facts.holderType = static_cast<unsigned char>(entry[0]) - 65;
    facts.holderId = holders::idOrZero(entry.substr(1, equals - 1));
    // The deadline is the third field.
    std::string_view rest = entry.substr(equals + 1);
    for (int field = 0; field < 2 && !rest.empty(); ++field) {
        const std::size_t bar = rest.find('|');
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    facts.deadline = rest.substr(0, rest.find('|'));
    return true;
}

// The item's due holdings in the list's order. Every holding of every key is looked at, and few are due: each
// entry is judged from its text, and only the due ones are made holdings. Inside a save, or with an entry the list
// refuses (which its reading reports), the list is read whole.
void addDueHoldingsOf(TMiniDB& db, std::int64_t item, TPackedDate limit, const std::string& department,
                      TOwnersInfoList& due)
{
    const auto takeDue = [&](TOwnersInfoList& holdings) {
        for (int i = 0; i < holdings.count();) {
            TOwnerInfo* holding = holdings.at(i);
            if (isDue(db, {holding->holderType, holding->holderId, holding->deadline}, limit, department))
                due.add(holdings.extract(holding));
            else
                ++i;
        }
    };
    TOwnersInfoList holdings;
    if (db.updateNesting() > 0) {
        if (holdings.loadOf(item))
            takeDue(holdings);
        return;
    }
    const std::string own = db.peekField(static_cast<std::int32_t>(item), "own");
    std::string dueText;
    for (std::size_t start = 0; start <= own.size();) {
        const std::size_t semicolon = own.find(';', start);
        const std::string_view entry =
            std::string_view(own).substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        start = semicolon == std::string::npos ? own.size() + 1 : semicolon + 1;
        if (entry.empty())
            continue;
        TDueFacts facts;
        if (!readDueFacts(entry, facts)) {
            if (holdings.loadOf(item))
                takeDue(holdings);
            return;
        }
        if (isDue(db, facts, limit, department))
            dueText.append(entry).push_back(';');
    }
    if (dueText.empty())
        return;
    // Read as the whole list is: in the order of their dates.
    (void)holdings.parse(dueText, item, 0, true);
    while (!holdings.empty())
        due.add(holdings.extract(holdings.at(0)));
}

} // namespace

std::unique_ptr<TOwnersInfoList> ListDueHoldings(int daysAhead, TPackedDate untilDate, std::string_view department)
{
    auto due = std::make_unique<TOwnersInfoList>();
    TMiniDB* db = holders::openDatabase();
    if (!db)
        return due;
    TPackedDate limit = untilDate;
    if (limit < 1) {
        limit = todayPacked();
        for (int day = 0; day < daysAhead; ++day)
            limit = nextDayPacked(limit);
        for (int day = 0; day > daysAhead; --day)
            limit = previousDayPacked(limit);
    }
    const std::string wantedDepartment = upperCaseQuick(std::string(department));

    for (std::uint8_t kind : {kKindKey, kKindKeyRing}) {
        TItemList ids;
        (void)db->listActiveIdsOfClass(kind, ids);
        for (TItemValue id : ids)
            addDueHoldingsOf(*db, id, limit, wantedDepartment, *due);
    }
    return due;
}
