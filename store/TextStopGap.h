#pragma once
// TEMPORARY: small private versions of shared foundation routines that are being written elsewhere (text
// conversion, character references, the stored-value scramble). Removed as soon as the shared ones are available.
#include <string>
#include <string_view>

namespace storegap {

std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);
// Characters below 32, above 127 and the extra ones become "&#n;"; with marker a leading 0x1E when any did.
std::string encodeNumCharRefs(std::u16string_view s, std::string_view extra, bool withMarker);
// True when the text starts with 0x1E or holds a valid reference; out = the decoded text (marker dropped).
bool decodeNumCharRefs(std::string_view s, std::u16string& out);
std::string shiftScramble(std::string_view text);
std::string shiftUnscramble(std::string_view text);
std::string cp1252ToUtf8(std::string_view bytes);
std::string utf8ToCp1252(std::string_view text);

} // namespace storegap
