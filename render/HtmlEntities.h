#pragma once
// Character references in HTML text: the named entities of HTML 4.01 plus "apos", and numeric references.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text with "&name;", "&#n;" and "&#xh;" replaced, for at most eight characters between "&" and ";" and a
// result from 1 to 0xFFFF. A surrogate reference is replaced only together with the reference of its other half.
// When an "&" has no ";" anywhere after it, the text comes back unchanged if nothing was replaced before, and
// otherwise the rest is kept as written. Text without a replacement is returned byte for byte.
std::string decodeEntities(std::string_view text);

// The code point of a named entity (case-sensitive); 0 for an unknown name.
std::int32_t entityCodePoint(std::string_view name);
// Every entry of the entity table in table order.
std::vector<std::pair<std::string, std::int32_t>> entityTableEntries();
