/*
 * Builds the text keys that put record lines in list order when compared. LoadViewSort first fills
 * two per-kind tables from the user's setting, then SelectSortCompare points ListSortKeyBuilder at
 * one of two builders. A builder completes the caller's request from MainDB and joins a prefix or
 * position, the sort text and the id into a key for the line and, where there is one, for its
 * mother. The tables and the pointer are shared globals, so keys made before and after a change of
 * settings do not belong in one ordering.
 */
#include "store/ListSorting.h"

#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "store/RecordFieldText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::array<bool, 256> NaturalSortKinds{};
std::array<std::int32_t, 256> KindSortMode{};
TSortKeyBuilder ListSortKeyBuilder = &SortKeyDefault;

namespace
{

// U+00FF: puts a key after every key of ordinary letters.
constexpr std::string_view kLast = "\xC3\xBF";

// " \x01" and the id in upper-case hexadecimal: a key of every list line ends in it.
void appendIdSuffix(std::string& key, std::int32_t id)
{
    // Eight digits are enough for 32 bits; a negative id is written as its unsigned value. They
    // are collected lowest first and appended in reverse: 26 gives "A", then "1", and ends up as
    // "1A". The do loop makes id 0 come out as "0".
    char digits[8];
    int count = 0;
    auto value = static_cast<std::uint32_t>(id);
    do {
        digits[count++] = "0123456789ABCDEF"[value & 15U];
        value >>= 4;
    } while (value != 0);
    key += " \x01";
    while (count > 0)
        key += digits[--count];
}

std::string idSuffix(std::int32_t id)
{
    std::string suffix;
    appendIdSuffix(suffix, id);
    return suffix;
}

// Appends the text as the kind sorts it (numbers padded when the kind sorts naturally).
void appendSortText(std::string& key, int kind, std::string_view text)
{
    if (kind >= 0 && kind < 256 && NaturalSortKinds[static_cast<std::size_t>(kind)])
        key += padNumbersForSort(text);
    else
        key += text;
}

bool db()
{
    return MainDB != nullptr;
}

// Fills what the caller left empty from the records.
void completeRequest(std::int32_t id, std::uint8_t& kind, std::string& listText, bool withMother,
                     std::int32_t& motherId, std::string& motherListText)
{
    if (!db())
        return;
    if (kind == 0)
        kind = MainDB->getClass(id);
    if (listText.empty())
        listText = MainDB->getListText(id, false);
    // The mother id has to be settled before her text can be fetched. The parameters are
    // references, so what is filled in here also reaches the builder's caller.
    if (withMother && motherId == 0)
        motherId = MainDB->motherOf(id);
    if (motherId != 0 && motherListText.empty())
        motherListText = MainDB->getListText(motherId, false);
}

std::string positionOf(std::int32_t id)
{
    return id > 0 && db() ? padNumbersForSort(MainDB->peekField(id, "pos")) : std::string();
}

bool sortsLast(std::int32_t key)
{
    // MainDB is used unchecked here, so a caller has to test db() first, as SortKeyDefault does.
    const std::int32_t kt = recordtext::int32Or0(MainDB->peekField(key, "kt"));
    return kt == 0 || kt == 1 || kt == 8 || kt == 9;
}

} // namespace

void ResetViewSort()
{
    NaturalSortKinds.fill(false);
    KindSortMode.fill(0);
}

void ApplyViewSortText(std::string_view text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\t', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        const std::size_t eq = entry.find('=');
        // Skips an entry without "=", with no kind or more than two characters before it, or with
        // nothing after it. An accepted "1F=02" sets kind 31 to plain sorting in mode 2.
        if (eq == std::string_view::npos || eq == 0 || eq > 2 || eq + 1 >= entry.size())
            continue;
        int kind = 0;
        bool valid = true;
        for (char c : entry.substr(0, eq)) {
            const int digit = hexDigitValue(c);
            if (digit < 0)
                valid = false;
            kind = kind * 16 + digit;
        }
        if (!valid || kind < 1 || kind > 255)
            continue;
        const std::string_view flags = entry.substr(eq + 1);
        NaturalSortKinds[static_cast<std::size_t>(kind)] = flags[0] == '1';
        // A missing second flag or a "0" leaves the mode as it was, so returning to mode 0 depends
        // on ResetViewSort having run before.
        if (flags.size() >= 2 && flags[1] > '0' && flags[1] <= '9')
            KindSortMode[static_cast<std::size_t>(kind)] = flags[1] - '0';
    }
}

void LoadViewSort()
{
    // The reset comes before the early return, so that a previous user's sorting does not outlast
    // a logout or a closed database.
    ResetViewSort();
    // Only the user's own setting counts: the settings record holds no view sorting.
    if (!db() || storeSession().LoggedInUserId == 0)
        return;
    ApplyViewSortText(MainDB->getIniValue(storeSession().LoggedInUserId, "ViewSort"));
}

std::string SortKeyFor(int kind, std::string_view text)
{
    // A kind outside 0..255 has no table entry, and its text is kept unchanged.
    if (kind >= 0 && kind < 256 && NaturalSortKinds[static_cast<std::size_t>(kind)])
        return padNumbersForSort(text);
    return std::string(text);
}

void ApplySortKey(int kind, std::string& text)
{
    text = SortKeyFor(kind, text);
}

void SelectSortCompare(int kind)
{
    // Testing the kind first also keeps the index inside the table. LoadViewSort does not touch
    // the pointer, so a newly loaded mode 1 needs another call of this function.
    const bool byPosition = (kind == 3 || kind == 6) && KindSortMode[static_cast<std::size_t>(kind)] == 1;
    ListSortKeyBuilder = byPosition ? &SortKeyByPosition : &SortKeyDefault;
}

void SortKeyDefault(std::string& key, std::int32_t id, std::uint8_t& kind, std::string& listText, bool withMother,
                    std::int32_t& motherId, std::string& motherListText, std::string& motherKey)
{
    completeRequest(id, kind, listText, withMother, motherId, motherListText);
    std::string prefix;
    if (KindSortMode[kind] == 2 && db())
        prefix = SortKeyFor(kind, MainDB->peekField(id, "k603")) + " ";
    // The mark follows the mode 2 number, so in that mode the number still decides before it.
    if (kind == 4 && db() && sortsLast(id))
        prefix += kLast;
    // Built in place: a fill makes a key per line.
    key.clear();
    // The id suffix takes at most 10 characters. Padded numbers can exceed the estimate; the
    // string then simply grows.
    key.reserve(prefix.size() + listText.size() + 12);
    key += prefix;
    appendSortText(key, kind, listText);
    appendIdSuffix(key, id);
    motherKey.clear();
    if (motherId != 0 || !motherListText.empty()) {
        // The mother's key takes over this line's prefix; none is read from her own record.
        motherKey += prefix;
        appendSortText(motherKey, kind, motherListText);
        appendIdSuffix(motherKey, motherId);
    }
}

void SortKeyByPosition(std::string& key, std::int32_t id, std::uint8_t& kind, std::string& listText, bool withMother,
                       std::int32_t& motherId, std::string& motherListText, std::string& motherKey)
{
    completeRequest(id, kind, listText, withMother, motherId, motherListText);
    std::int32_t door = 0;
    std::int32_t cylinder = 0;
    if (kind == 3) {
        door = id;
        cylinder = db() ? MainDB->firstLink(id, 6) : 0;
    } else if (kind == 6) {
        cylinder = id;
    }
    const auto textOf = [&](std::int32_t record, int recordKind) {
        if (record == 0)
            return std::string();
        // The caller's text is used for the line itself. Another record can only be the door's
        // cylinder, which is found only with a database, so MainDB is set here.
        const std::string text = record == id ? listText : MainDB->getListText(record, false);
        return SortKeyFor(recordKind, text);
    };
    const std::string doorPos = positionOf(door);
    std::string cylPos = positionOf(cylinder);
    // A door at position 5 whose cylinder has none gets the padded position twice,
    // "00000050000005".
    if (cylPos.empty())
        cylPos = doorPos;
    const std::string doorText = textOf(door, 3);
    const std::string cylText = textOf(cylinder, 6);

    std::string position = kind == 6 ? cylPos + doorPos : doorPos + cylPos;
    if (position.empty())
        position = kLast;
    std::string texts;
    if (kind == 6)
        texts = cylText + doorText;
    else if (kind == 3)
        texts = doorText + cylText;
    else
        texts = SortKeyFor(kind, listText);
    key = position + texts + idSuffix(id);

    motherKey.clear();
    if (motherId != 0 || !motherListText.empty()) {
        std::string motherPos = positionOf(motherId);
        // The mother's position is doubled in the same way, and her text follows the rule of kind
        // 6 whatever the line's kind.
        motherPos = motherPos.empty() ? std::string(kLast) : motherPos + motherPos;
        motherKey = motherPos + SortKeyFor(6, motherListText) + idSuffix(motherId);
    }
}
