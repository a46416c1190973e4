// The text of one holding: reading an entry of the "own" field and writing it back unchanged.
#include "store/HolderLists.h"

#include "foundation/GuidText.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/HolderListsInternal.h"
#include "store/MiniDBUnit.h"

#include <array>

namespace holders
{

TPackedDate isoTextToPacked(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return 0;
    // A character that is no digit yields -1, which the range checks below reject together with
    // zero values.
    auto digits = [&](std::size_t from, std::size_t n) -> int {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int year = digits(0, 4);
    const int month = digits(5, 2);
    const int day = digits(8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return 0;
    // The length of the month is taken from the packed date, so the day can only be checked after
    // packing: "2023-02-30" has 30 against 28 days and gives 0.
    const TPackedDate packed = packDate(year, month, day);
    return day <= daysInMonthOfPacked(packed) ? packed : 0;
}

TMiniDB* openDatabase()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

} // namespace holders

std::string HolderKeyOf(std::int32_t holderType, std::int64_t holderId)
{
    return std::string(1, static_cast<char>(65 + holderType)) + std::to_string(holderId);
}

std::string TOwnerInfo::toText(bool newGuid, bool keep)
{
    // An existing GUID is never replaced. When none can be created, the entry is still written,
    // with that field empty.
    if (newGuid && guid.empty()) {
        TGUID g;
        if (createGuid(g))
            guid = guidToStr(g);
    }
    if (holderKey.empty())
        holderKey = HolderKeyOf(holderType, holderId);
    // The order is the file format and must match the indexes parse reads. The null marks the
    // place of the cabinet id, the one field kept as a number.
    const std::array<const std::string*, 12> fields{&quantity,       &date,   &deadline,    &remark,
                                                    &documentNumber, &copyId, &protocolId,  &time,
                                                    nullptr,         &guid,   &receiptDate, &receiptGuid};
    std::string entry = holderKey + "=";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            entry += '|';
        entry += fields[i] ? *fields[i] : std::to_string(cabinetId);
    }
    if (!laterFields.empty())
        entry += "|" + laterFields;
    // Only empty fields at the end go. Cabinet 0 is written as "0" and stops the cut, so a holding
    // of quantity 1 with nothing else becomes "E12=1||||||||0".
    while (!entry.empty() && entry.back() == '|')
        entry.pop_back();
    if (keep)
        text = entry;
    return entry;
}

Status TOwnerInfo::parse(std::string_view entry, std::int64_t forItem, std::int64_t holderFilter, bool includeAll)
{
    const std::size_t equals = entry.find('=');
    // A letter and at least one character of the id must precede the "=": "E=1" is refused.
    if (equals == std::string_view::npos || equals < 2)
        return Status::DataError;
    // Reverses HolderKeyOf: "E" is 69, so the type is 4. The letter is not checked against the
    // known types.
    const std::int32_t type = static_cast<unsigned char>(entry[0]) - 65;
    // Both skips and the error above return before a member is written, so the object then keeps
    // its former content.
    if (!includeAll && (type == kHolderLost || type == kHolderRetired))
        return Status::NoError;
    // An unreadable id becomes 0: the entry is still read without a filter, and holderKey keeps
    // the original characters for the rewrite.
    const std::int64_t id = holders::idOrZero(entry.substr(1, equals - 1));
    if (holderFilter != 0 && id != holderFilter)
        return Status::NoError;

    holderType = type;
    holderId = id;
    holderKey.assign(entry.substr(0, equals));
    text.assign(entry);
    item = forItem;

    // Each field goes straight into its member: a key issued to everyone is read with as many holdings as persons.
    std::array<std::string_view, 12> fields;
    std::string_view rest = entry.substr(equals + 1);
    bool more = !rest.empty();
    // Fields the entry lacks stay empty views, and assigning them below clears whatever an earlier
    // parse left in the members. After the loop, more is true only if a bar followed the twelfth
    // field.
    for (std::size_t i = 0; i < fields.size() && more; ++i) {
        const std::size_t bar = rest.find('|');
        fields[i] = rest.substr(0, bar);
        more = bar != std::string_view::npos;
        rest = more ? rest.substr(bar + 1) : std::string_view();
    }
    // Fields a later version adds after the twelve are kept apart, so that a rewrite does not lose them.
    laterFields.assign(more ? rest : std::string_view());
    quantity.assign(fields[0]);
    date.assign(fields[1]);
    deadline.assign(fields[2]);
    remark.assign(fields[3]);
    documentNumber.assign(fields[4]);
    copyId.assign(fields[5]);
    protocolId.assign(fields[6]);
    time.assign(fields[7]);
    cabinetId = holders::idOrZero(fields[8]);
    guid.assign(fields[9]);
    receiptDate.assign(fields[10]);
    receiptGuid.assign(fields[11]);

    // Older entries carry a whole stamp ("2024-03-01 10:15:00") where the time belongs.
    const std::size_t colon = time.find(':');
    // Keeps the two characters before the first colon and all that follows: in the stamp above the
    // colon is at 13, so the cut at 11 leaves "10:15:00". A text without a colon holds no time and
    // is dropped.
    if (colon == std::string::npos)
        time.clear();
    else if (colon > 2)
        time = time.substr(colon - 2);
    // The entry does not store the action, so one set before must not survive into the holding
    // just read.
    action = 0;
    return Status::Ok;
}

std::unique_ptr<TOwnerInfo> TOwnerInfo::Clone() const
{
    auto copy = std::make_unique<TOwnerInfo>(*this);
    // The copy belongs to no list. UndoLastHoldingChange, which copies such a clone back over the
    // holding, therefore saves and restores the owner itself.
    copy->owner = nullptr;
    return copy;
}

std::int32_t TOwnerInfo::effectiveAction() const
{
    return action != 0 ? action : ActionOfCopyState(holderType);
}
