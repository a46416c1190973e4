/*
 * Turns a stored column text into an ordered list of checkable lines and back. Loading starts from
 * the offered fields and lets each stored entry pull its field forward; writing includes the
 * unchecked lines too, so their positions are stored along with the checks. The handover protocol
 * functions tie this to one database setting.
 */
#include "output/PrintFieldsChoice.h"

#include "foundation/Base32.h"
#include "foundation/TextChars.h"
#include "output/ItemTableOfAPerson.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <algorithm>

TPrintFieldLines LoadFieldLines(const std::vector<std::int32_t>& fields, std::string_view storedText,
                                std::string (*fieldText)(std::int32_t field))
{
    TPrintFieldLines lines;
    // Blanks alone count as no stored text, but a lone ";" counts as stored and so leaves every
    // line unchecked.
    const bool noStoredText = trimBlanks(storedText).empty();
    for (std::int32_t field : fields) {
        TPrintFieldLine line;
        line.Number = field & ~kProtocolFieldShown;
        line.Text = fieldText ? fieldText(line.Number) : std::to_string(line.Number);
        line.Checked = noStoredText && (field & kProtocolFieldShown) != 0;
        lines.push_back(std::move(line));
    }
    // Lines before this index are already placed, and the search starts behind them. With fields
    // 1, 2, 3 offered and entries for 3 and then 1 stored, the order becomes 3, 1, 2, and 2 stays
    // unchecked.
    std::size_t next = 0;
    std::size_t start = 0;
    while (start <= storedText.size()) {
        std::size_t end = storedText.find(';', start);
        if (end == std::string_view::npos)
            end = storedText.size();
        const std::string_view item = trimBlanks(storedText.substr(start, end - start));
        start = end + 1;
        if (item.empty())
            continue;
        const std::int32_t value = base32ToInt(item);
        const std::int32_t number = value & ~kProtocolFieldShown;
        const auto found = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(next), lines.end(),
                                        [number](const TPrintFieldLine& l) { return l.Number == number; });
        // Unknown numbers, and a number listed twice, change nothing.
        if (number == 0 || found == lines.end())
            continue;
        found->Checked = (value & kProtocolFieldShown) != 0;
        // Moves just the found line forward; the lines it passes keep their order among
        // themselves.
        std::rotate(lines.begin() + static_cast<std::ptrdiff_t>(next), found, found + 1);
        ++next;
    }
    return lines;
}

std::string FieldLinesText(const TPrintFieldLines& lines, std::vector<std::int32_t>* numbers, bool allLines)
{
    std::string text;
    if (numbers)
        numbers->clear();
    for (const TPrintFieldLine& line : lines) {
        if (!text.empty())
            text += ';';
        text += intToBase32(line.Checked ? line.Number | kProtocolFieldShown : line.Number);
        if (numbers && (allLines || line.Checked))
            numbers->push_back(line.Number);
    }
    return text;
}

TPrintFieldLines HandoverProtocolFieldLines()
{
    std::string stored;
    if (MainDB)
        if (const std::int32_t settings = MainDB->findSettingsRecord(); settings > 0)
            stored = MainDB->getField(settings, "PrtFieldsLendCtrl");
    // Without a database or settings record the text is still empty, so the shown bits of the
    // offered list decide the checks.
    return LoadFieldLines(ProtocolFieldList(), stored, &ProtocolFieldHeading);
}

bool SaveHandoverProtocolFields(std::string_view text)
{
    return MainDB && MainDB->setSettingValue("PrtFieldsLendCtrl", text);
}
