#pragma once
// UTF-8 <-> UTF-16 conversion. Text inside the program is UTF-8; UTF-16 appears where the Windows design worked on
// code units (character references, UTF-16 files, the wide string list).
#include <string>
#include <string_view>

// Invalid UTF-8 sequences give U+FFFD, one per offending byte.
std::u16string utf8ToUtf16(std::string_view utf8);
// A lone surrogate gives U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);
// Appends the UTF-8 form of the units.
void appendUtf16AsUtf8(std::string& out, std::u16string_view utf16);

// True when every lead byte is followed by its continuation bytes (no overlong forms, no surrogates); ASCII is
// well-formed.
bool isWellFormedUtf8(std::string_view bytes);

// UTF-16LE bytes (an odd last byte ignored) as code units, and back.
std::u16string utf16LEBytesToUnits(std::string_view bytes);
std::string unitsToUtf16LEBytes(std::u16string_view units);
