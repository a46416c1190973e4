#pragma once
// Small text rules shared by the record, link and copy routines of the database: decimal numbers as stored in plain
// fields, the keys of link lists and link attributes, and ASCII case folding of keys.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMiniDB;

namespace recordtext
{

// A decimal number (optional sign, digits only) that fits in 32 bits.
bool parseInt32(std::string_view text, std::int32_t& value);
// The number, or 0 when the text is not one.
std::int32_t int32Or0(std::string_view text);
// A record id: a decimal number above 0; 0 for anything else.
std::int32_t idOf(std::string_view text);
// "l" + the link kind in decimal.
std::string linkKey(std::uint8_t kind);
// "o" + the partner id in decimal: the attributes of one link.
std::string attrKey(std::int32_t partner);
// The link kind of a key "l"/"L" + 1 to 3 digits of at most 255; -1 for any other key.
int linkKindOfKey(std::string_view key);
bool equalsNoCase(std::string_view a, std::string_view b);
// The key of an item "key=value" (the whole item when it has no "=").
std::string_view keyOfItem(std::string_view item);
// Where the first item "key=..." of a stored record line lies, as the line's items are parsed (key with its "=",
// matched ignoring ASCII case); false when it is quoted (the line must be parsed) or absent (begin and end at the
// line's end).
bool findPlainItem(std::string_view line, std::string_view key, std::size_t& begin, std::size_t& end);
// The value of the first item "key=..." of a stored record line (key with its "=", matched ignoring ASCII case),
// split and unquoted as parsing the line does; empty when there is none.
std::string storedItemValue(std::string_view line, std::string_view key);
// The index of the stored line of a record other than the current one when it is long enough to be read (and a
// plain field of it set) where it stands: a key issued to thousands is then not parsed whole for every handover. -1
// otherwise, and for a key that no parsed record could find. Such a line is read in pieces (TStringList::pieceOf),
// around the gap its removals may have left.
std::int32_t longLineToReadInPlace(const TMiniDB& db, std::int32_t id, std::string_view key);
// Whether a stored line of that length is long enough to be read and changed where it stands.
bool isLongLine(std::size_t length);
// Where an item of a stored record line lies; keyEnd behind the first "=" of its (unquoted) text, 0 when none.
struct ItemSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t keyEnd = 0;
};
// The items of a stored record line in order, as parsing the line splits them (a quoted item with its quotes).
std::vector<ItemSpan> itemSpansOfLine(std::string_view line);
// Counts characters of stored lines passed over to find an item in them (what tests watch).
void noteLineCharsScanned(std::size_t count);
// The current UTC time as "yyyy-mm-dd hh:nn:ss".
std::string utcStampNow();

} // namespace recordtext
