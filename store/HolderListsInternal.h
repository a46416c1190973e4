#pragma once
// Small text helpers shared by the holder-list sources; not for other units.
#include "foundation/DateUnit.h"
#include "store/HolderLists.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TMiniDB;

namespace holders
{

// The whole text as a decimal number (optional "-"), else 0.
inline std::int64_t numberOrZero(std::string_view text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end ? value : 0;
}

// A record id: the number when it is 1 or more, else 0.
inline std::int64_t idOrZero(std::string_view text)
{
    std::int64_t value = numberOrZero(text);
    return value >= 1 ? value : 0;
}

// Texts in a holding never hold a separator: ";" becomes "," and "|" becomes "/".
inline std::string withoutSeparators(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == ';')
            c = ',';
        else if (c == '|')
            c = '/';
    }
    return out;
}

// U+00FF in UTF-8: a remark or copy id beginning with it replaces the stored one instead of being added.
constexpr std::string_view kReplaceMark = "\xC3\xBF";
// The no-break space between date and time of a handover stamp.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// A stored "yyyy-mm-dd" as a packed date; 0 when it is no valid date.
TPackedDate isoTextToPacked(std::string_view text);

// The database holder lists work on: MainDB when it is open, else null.
TMiniDB* openDatabase();

// The whole holder list of an item as the save under way left it. Inside an update bracket a list is read from its
// record once and kept; the handovers of the save change it here, readers get copies of it, and it is written into
// the record once, when the bracket ends (or when something reads the field or the record itself).
struct TKeptList {
    TOwnersInfoList list; // every holder, lost and retired holdings included; in date order but for `unsettled`
    Status parsed = Status::Ok;
    bool changed = false;
    bool unsorted = false;                 // replaced whole by a save: sorted again when next read
    const TOwnerInfo* unsettled = nullptr; // changed last: stays where the change left it until the next read
    std::uint64_t version = 1;             // raised by every change
    std::uint64_t used = 0;
    // The last change, so that a failed second step of a loss can take it back.
    enum class TUndo { None, Added, Removed, Changed } undo = TUndo::None;
    TOwnerInfo* undoHolding = nullptr;
    std::unique_ptr<TOwnerInfo> undoBefore;
    int undoIndex = -1;
};

// The kept list of the item, read now when it is not kept yet, in date order; null outside an update bracket or for
// no item.
TKeptList* keptListOf(TMiniDB& db, std::int64_t item);
// A reader's copy of the kept list, with the holder filter and the choice of lost and retired holdings of a load.
void copyKeptList(const TKeptList& kept, TOwnersInfoList& copy, std::int64_t holderFilter, bool includeAll);
// A change made to the kept list: every holding has its GUID and the list is written when the save comes.
void noteKeptChange(TKeptList& kept);
// TOwnersInfoList::save inside an update bracket: the list replaces the kept one, under the write access and the
// record's lock as a save takes them.
bool saveIntoKeptList(TMiniDB& db, TOwnersInfoList& list);

} // namespace holders
