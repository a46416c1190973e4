/*
 * Keeps the command line as a list of raw argument texts and splits them anew for each lookup.
 * Queries and edits both go through findParam, whose 1-based position tells the edits which entry
 * to overwrite or erase. Callers of PgmParams share one instance, so an edit by one is seen by the
 * later queries of all.
 */
#include "foundation/PgmParams.h"

#include "foundation/TextChars.h"
#include "platform/ProcessInfo.h"

#include <charconv>

namespace
{

// A name asked for travels as a short string in the program's interfaces: longer names are cut there.
constexpr std::size_t kMaxNameLength = 255;

bool isSwitchPrefix(char c)
{
    return c == '-' || c == '/' || c == '\\';
}

std::string_view dropPrefix(std::string_view text)
{
    if (!text.empty() && isSwitchPrefix(text.front()))
        text.remove_prefix(1);
    return text;
}

// Both views point into the entry that was split, so they hold only while that string is
// unchanged.
struct Switch {
    std::string_view name;
    std::string_view value;
};

Switch splitEntry(std::string_view entry)
{
    entry = dropPrefix(entry);
    // Only the first separator splits: "-path=C:x" gives the name "path" and the value "C:x".
    const std::size_t separator = entry.find_first_of(":=");
    if (separator == std::string_view::npos)
        return {entry, {}};
    return {entry.substr(0, separator), entry.substr(separator + 1)};
}

// Whole-number conversion as the program reads numbers from texts: optional leading blanks, an optional sign
// and decimal digits, nothing after them, within 32 bits.
bool toInt32(std::string_view text, std::int32_t& number)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    std::uint64_t magnitude = 0;
    const char* end = text.data() + text.size();
    // Read into 64 bits so that the 32-bit limits can be checked afterwards; a number too long
    // even for that comes back as an error code.
    auto [ptr, ec] = std::from_chars(text.data(), end, magnitude);
    if (ec != std::errc() || ptr != end || magnitude > (negative ? 2147483648ULL : 2147483647ULL))
        return false;
    number = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                      : static_cast<std::int32_t>(magnitude);
    return true;
}

// Adds no prefix of its own and joins with "=", so "-log:a" given the value "b" under the name
// "log" becomes "log=b".
std::string makeEntry(std::string_view name, std::string_view value)
{
    std::string entry(name);
    if (!value.empty()) {
        entry += '=';
        entry += value;
    }
    return entry;
}

} // namespace

TPgmParams TPgmParams::Create()
{
    return TPgmParams(processArguments());
}

int TPgmParams::findParam(std::string_view name, std::string* value) const
{
    if (value)
        value->clear();
    if (name.size() > kMaxNameLength)
        name = name.substr(0, kMaxNameLength);
    // The name asked for loses its prefix too, so "-log" and "log" find the same entry. A name
    // holding ":" or "=" matches nothing, since entry names end before the separator.
    const std::string wanted = asciiUpperCopy(dropPrefix(name));
    if (wanted.empty())
        return 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].empty())
            continue;
        const Switch entry = splitEntry(m_entries[i]);
        if (asciiUpperCopy(entry.name) == wanted) {
            if (value)
                value->assign(entry.value);
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

std::string TPgmParams::getParamValue(std::string_view name) const
{
    std::string value;
    (void)findParam(name, &value);
    return value;
}

bool TPgmParams::ParamExistsSimpleOrIs1(std::string_view name) const
{
    return ParamStatus(name) == 1;
}

std::uint8_t TPgmParams::ParamStatus(std::string_view name) const
{
    std::string value;
    if (findParam(name, &value) == 0)
        return 255;
    // "-x=" counts as having no value, just like "-x".
    if (value.empty())
        return 1;
    std::int32_t number = 0;
    if (!toInt32(value, number))
        return 254;
    // Compared as a number, so "01" and "+1" also count as 1.
    if (number == 0 || number == 1)
        return static_cast<std::uint8_t>(number);
    return 254;
}

// If the name occurs again further on, that entry now becomes the first and the switch still
// exists.
void TPgmParams::deleteParam(std::string_view name)
{
    if (const int position = findParam(name); position > 0)
        m_entries.erase(m_entries.begin() + (position - 1));
}

void TPgmParams::RenameParam(std::string_view oldName, std::string_view newName)
{
    std::string value;
    if (const int position = findParam(oldName, &value); position > 0)
        m_entries[static_cast<std::size_t>(position - 1)] = makeEntry(newName, value);
}

void TPgmParams::ParamReplaceValue(std::string_view name, std::string_view value, bool deleteWhenEmpty)
{
    if (deleteWhenEmpty && value.empty()) {
        deleteParam(name);
        return;
    }
    if (const int position = findParam(name); position > 0)
        m_entries[static_cast<std::size_t>(position - 1)] = makeEntry(name, value);
    else
        m_entries.push_back(makeEntry(name, value));
}

void TPgmParams::ParamCopyAs(std::string_view sourceName, std::string_view targetName, bool deleteWhenEmpty)
{
    // A missing source reads as empty: the target is then removed or, without deleteWhenEmpty,
    // written as a bare name, which ParamStatus reports as 1.
    ParamReplaceValue(targetName, getParamValue(sourceName), deleteWhenEmpty);
}

TPgmParams& PgmParams()
{
    static TPgmParams params = TPgmParams::Create();
    return params;
}
