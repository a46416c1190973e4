#pragma once
// The comma text of record lines and lock-file lines: items joined by ",", an item quoted (inner quotes doubled)
// when it holds a character 0x00..0x20, a double quote or a comma.
#include <string>
#include <string_view>
#include <vector>

// Splits a comma text. Characters 0x00..0x20 around items are skipped; a quoted item runs to its closing quote;
// an unquoted item ends at a comma or at a character 0x00..0x20, which then separates items as well; a comma at
// the very end adds an empty item.
std::vector<std::string> parseCommaText(std::string_view text);
// Joins items into a comma text.
std::string makeCommaText(const std::vector<std::string>& items);
// One item as it appears in a comma text (quoted when needed).
std::string commaTextItem(std::string_view item);

// The value of the first "key=value" item whose key equals key (ASCII case folded); nothing for a key that is
// empty or longer than 30 characters.
const std::string* findItem(const std::vector<std::string>& items, std::string_view key);
std::string itemValue(const std::vector<std::string>& items, std::string_view key);
// A whole decimal number (optional sign); false for anything else or a value outside 32 bits.
bool parseDecimal(std::string_view text, long long& value);
