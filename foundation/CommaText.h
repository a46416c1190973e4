#pragma once
// Comma text: items separated by commas or blanks, an item holding a comma, blank, quote or control character
// written in double quotes with inner quotes doubled. Texts are UTF-8.
#include <string>
#include <string_view>
#include <vector>

// s as one item, quoted when needed; empty for an empty s.
std::string commaTextQuote(std::string_view s);
// The items, each trimmed, empty ones dropped, joined with single blanks.
std::string commaTextToWords(std::string_view s);
// One item gives that item unquoted; several give the items as lines, each followed by CR LF.
std::string commaTextUnquote(std::string_view s);

// The items of a comma text.
std::vector<std::string> splitCommaText(std::string_view s);
