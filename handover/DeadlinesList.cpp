// The deadlines page's content.
#include "handover/DeadlinesList.h"

#include "foundation/LngUnit.h"
#include "foundation/TextChars.h"
#include "handover/TransferTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"
#include "store/RecordNames.h"

#include <algorithm>

namespace
{

// The table is built at the first call and kept for the rest of the run, so no other file's static
// initialisation depends on it. Both text accessors read from this one instance.
TLngUnitTexts& deadlinesTexts()
{
    static TLngUnitTexts table("FrameLimits", {{1, "bis heute keine Fristüberschreitung gefunden"},
                                               {2, "bis in %1 Tagen keine Fristüberschreitung gefunden"},
                                               {3, "Rückgabefristen"},
                                               {4, "bis heute"},
                                               {5, "für die nächsten %1 Tage"},
                                               {6, "Datum eingeben ..."}});
    return table;
}

// The list shows persons with department and number, whatever layout the key-holders page chose; the page's
// layout comes back afterwards.
class TPersonDetailFormatter
{
public:
    // setFormatter answers the formatter it replaces, which is kept for the way back. The
    // destructor restores it on every way out of the scope, also when building a row throws.
    // Copying is ruled out because a second object would restore the layout a second time.
    explicit TPersonDetailFormatter(TMiniDB& db) : m_db(db), m_previous(db.setFormatter(kKindPerson, &PersonDetailName))
    {
    }
    ~TPersonDetailFormatter() { (void)m_db.setFormatter(kKindPerson, m_previous); }
    TPersonDetailFormatter(const TPersonDetailFormatter&) = delete;
    TPersonDetailFormatter& operator=(const TPersonDetailFormatter&) = delete;

private:
    TMiniDB& m_db;
    TListFormatter m_previous;
};

std::string deadlineDisplayDate(const std::string& iso)
{
    return iso.empty() ? std::string() : isoDateToDisplayText(iso);
}

} // namespace

std::string DeadlinesText(int n)
{
    return deadlinesTexts().text(n);
}

std::string DeadlinesText1(int n, std::string_view s)
{
    return deadlinesTexts().text1(n, s);
}

std::string TodayDeadlineText()
{
    return gPackedDateToText ? gPackedDateToText(todayPacked()) : packedDateToIsoText(todayPacked());
}

// A typed date (-1) and the bare "Datum eingeben ..." entry have no span to name and end in the
// default branch.
std::string DeadlinesNoResultText(int daysIndex)
{
    switch (daysIndex) {
    case kDeadlinesSevenDays:
        return DeadlinesText1(2, "7");
    case kDeadlinesThirtyDays:
        return DeadlinesText1(2, "30");
    case kDeadlinesToday:
        return DeadlinesText(1);
    default:
        return {};
    }
}

TDeadlinesResult ListDeadlines(const TDeadlineChoice& choice)
{
    TDeadlinesResult result;
    // Set before the database check, so callers can use Holdings without a null test.
    result.Holdings = std::make_unique<TOwnersInfoList>();
    TMiniDB* db = transfer::openDatabase();
    if (!db)
        return result;

    // A readable date in the text wins over the chosen entry: DaysIndex 1 with a valid date typed
    // gives index -1 and days 0. Text that yields 0 leaves the entry in charge, and an entry
    // outside 0 to 2 then becomes today.
    const TPackedDate typed = textToPackedDate(trimBlanks(choice.DaysText), true);
    int index = choice.DaysIndex;
    if (typed != 0) {
        result.TypedDateText = gPackedDateToText ? gPackedDateToText(typed) : packedDateToIsoText(typed);
        index = -1;
    } else if (index < kDeadlinesToday || index > kDeadlinesThirtyDays) {
        index = kDeadlinesToday;
    }
    result.DaysIndex = index;
    int days = 0;
    if (index == kDeadlinesSevenDays)
        days = 7;
    else if (index == kDeadlinesThirtyDays)
        days = 30;
    result.NoResultText = DeadlinesNoResultText(index);

    result.Holdings = ListDueHoldings(days, typed, trimBlanks(choice.Department));
    // The pointers are collected first because extract changes the list that is being walked. The
    // holdings themselves stay where they are, so the pointers remain valid while ownership moves
    // to owned.
    std::vector<TOwnerInfo*> order;
    for (const auto& holding : *result.Holdings)
        order.push_back(holding.get());
    std::vector<std::unique_ptr<TOwnerInfo>> owned;
    owned.reserve(order.size());
    for (TOwnerInfo* holding : order)
        owned.push_back(result.Holdings->extract(holding));
    // Stored "yyyy-mm-dd" deadlines sort as text; equal ones keep their order.
    std::stable_sort(owned.begin(), owned.end(),
                     [](const auto& a, const auto& b) { return a->deadline < b->deadline; });
    // Has to be alive while the row texts are made and goes out of scope only at the return.
    const TPersonDetailFormatter personDetail(*db);
    for (auto& holding : owned) {
        // The row copies its texts before the holding is moved back into the list. Adding row and
        // holding in the same pass keeps both in the sorted order.
        TDeadlineRow row;
        row.Key = db->getDisplayName(static_cast<std::int32_t>(holding->item));
        if (!holding->copyId.empty())
            row.Key += " (" + holding->copyId + ")";
        row.Quantity = holding->quantity;
        row.Holder = HolderDisplayText({holding->holderType, holding->holderId});
        row.Issued = deadlineDisplayDate(holding->date);
        row.Deadline = deadlineDisplayDate(holding->deadline);
        row.Remark = holding->remark;
        result.Rows.push_back(std::move(row));
        (void)result.Holdings->add(std::move(holding));
    }
    return result;
}

int CountDueHoldings()
{
    // Same query as the page's "bis heute" without a department: no days ahead, no typed date.
    if (!transfer::openDatabase())
        return 0;
    return ListDueHoldings(0, 0, {})->count();
}

bool CanGoToKeyOf(const TOwnerInfo* holding)
{
    return holding && holding->item != 0;
}

bool CanGoToHolderOf(const TOwnerInfo* holding)
{
    // An id alone is not enough, since holders of other types carry ids too that lead to no
    // person.
    return holding && holding->holderId != 0 &&
           (holding->holderType == kHolderPerson || holding->holderType == kHolderLost);
}
