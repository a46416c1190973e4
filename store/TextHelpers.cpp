/*
 * Small text conversions around record fields: id lists, remarks, bracket suffixes, typed dates
 * and names. The remark routines go through MainDB and field "r", which holds its lines as comma
 * text; without a database they answer empty or write nothing. The other routines work on their
 * arguments, and several hand unreadable input back unchanged.
 */
#include "store/TextHelpers.h"

#include "foundation/DateClock.h"
#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "store/RecordFieldText.h"

#include <chrono>

// Cuts at the last " [", so "Key [a] [b]" becomes "Key [a]" and the answer is "b". Without that
// opening or a final "]" the text stays untouched.
std::string SplitBracketSuffix(std::string& text)
{
    if (text.empty() || text.back() != ']')
        return {};
    const std::size_t open = text.rfind(" [");
    if (open == std::string::npos)
        return {};
    std::string suffix = text.substr(open + 2, text.size() - open - 3);
    std::string rest = text.substr(0, open);
    while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= ' ')
        rest.pop_back();
    text = std::move(rest);
    return suffix;
}

void ParseIdList(std::string_view text, TItemList& list)
{
    list.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        // Id 0 marks a piece that gives no id, so it is skipped and never enters the list.
        if (const std::int32_t id = IdFromText(text.substr(start, end - start)))
            (void)list.add(id);
        start = end + 1;
    }
}

std::int32_t IdFromText(std::string_view text)
{
    return recordtext::idOf(text);
}

std::string RemarkLinesText(std::int32_t record)
{
    if (!MainDB)
        return {};
    TStringList lines;
    lines.setCommaText(MainDB->getField(record, "r"));
    int count = lines.count();
    // Only blank lines at the end are dropped; blank ones between remarks keep their place.
    while (count > 0 && !hasVisibleChar(lines[count - 1]))
        --count;
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += '\n';
        out += lines[i];
    }
    return out;
}

std::string RemarksOneLine(std::int32_t record)
{
    if (!MainDB)
        return {};
    TStringList lines;
    lines.setCommaText(MainDB->getField(record, "r"));
    std::string out;
    for (int i = 0; i < lines.count(); ++i) {
        const std::string line = trimStr(lines[i]);
        if (line.empty())
            continue;
        if (!out.empty())
            out += ' ';
        out += line;
    }
    return out;
}

void AddRemarkLine(std::int32_t record, std::string_view line)
{
    if (!MainDB || line.empty())
        return;
    TStringList lines;
    // Must be set before the search below, so that a line differing only in letter case is still
    // added.
    lines.setCaseSensitive(true);
    const std::string stored = MainDB->getField(record, "r");
    if (!stored.empty())
        lines.setCommaText(stored);
    if (lines.indexOf(line) >= 0)
        return;
    lines.add(std::string(line));
    MainDB->setField(record, "r", lines.commaText());
}

std::string BrTextToLines(std::string_view text, bool dropTrailingBlankLines)
{
    if (text.empty())
        return {};
    // Used only for searching: the positions found here cut the original text, so both must keep
    // the same length.
    const std::string upper = upperCaseQuick(std::string(text));
    TStringList lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = upper.find("<BR>", start);
        lines.add(std::string(text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos)
            break;
        start = at + 4;
    }
    if (dropTrailingBlankLines)
        while (lines.count() > 0 && !hasVisibleChar(lines[lines.count() - 1]))
            lines.erase(lines.count() - 1);
    return lines.count() > 0 ? lines.commaText() : std::string();
}

void ReplaceAllText(std::string& text, std::string_view find, std::string_view replacement)
{
    // A replacement that contains the search text is refused and leaves the text unchanged.
    if (find.empty() || replacement.find(find) != std::string_view::npos)
        return;
    // The search resumes behind the inserted text, so a match formed across the seam stays:
    // removing "ab" from "aabb" leaves "ab".
    for (std::size_t pos = text.find(find); pos != std::string::npos; pos = text.find(find, pos + replacement.size()))
        text.replace(pos, find.size(), replacement);
}

std::string NormalizeDateTimeText(std::string_view text)
{
    const std::size_t blank = text.find(' ');
    const TPackedDate date = textToPackedDate(text.substr(0, blank), true);
    // A day the month does not have ("31.02.") stays as typed: shown in a calendar it would be another day.
    if (date == 0 || packedDay(date) > daysInMonthOfPacked(date))
        return std::string(text);
    std::string result = gPackedDateToText ? gPackedDateToText(date) : packedDateToIsoText(date);
    if (blank == std::string_view::npos)
        return result;
    // Reads at most 20 characters after the first blank; a date followed only by blanks counts as
    // having no time.
    const std::string timePart = trimStr(std::string(text.substr(blank + 1, 20)));
    if (timePart.empty())
        return result;
    int hour = 0;
    int minute = 0;
    // An unreadable time returns the whole input as typed, not the converted date alone.
    if (!textToHourMinute(timePart, hour, minute))
        return std::string(text);
    return result + " " + twoDigitText(hour) + ":" + twoDigitText(minute);
}

std::u16string SanitizedName(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c <= 32)
            continue;
        const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        // Characters from 128 on are kept: "Tür-Nr 5" becomes "Tür.Nr5", its blanks having been
        // dropped above.
        out += c < 128 && !alnum ? u'.' : c;
    }
    return out;
}

std::int32_t SecondsOfDayUtc()
{
    using namespace std::chrono;
    const auto now = dateClock().now();
    // Rounding down to the day start keeps the result between 0 and 86399; 01:02:03 gives 3723.
    const auto sinceMidnight = now - floor<days>(now);
    return static_cast<std::int32_t>(duration_cast<seconds>(sinceMidnight).count());
}
