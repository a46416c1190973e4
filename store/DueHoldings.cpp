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

bool isDue(TMiniDB& db, const TOwnerInfo& holding, TPackedDate limit, const std::string& department)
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
        for (TItemValue id : ids) {
            TOwnersInfoList holdings;
            if (!holdings.loadOf(id))
                continue;
            for (int i = 0; i < holdings.count();) {
                TOwnerInfo* holding = holdings.at(i);
                if (isDue(*db, *holding, limit, wantedDepartment))
                    due->add(holdings.extract(holding));
                else
                    ++i;
            }
        }
    }
    return due;
}
