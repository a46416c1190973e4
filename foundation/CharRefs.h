#pragma once
// Numeric character references: the bridge between Unicode text and the 8-bit ASCII of the program's files. A
// character is written as "&#" + its decimal UTF-16 code unit + ";" (a character outside the basic plane gives two
// references), optionally behind a leading marker byte 0x1E that flags a text holding references.
#include <string>
#include <string_view>

constexpr char kCharRefMarker = '\x1E';

// Encodes every unit below 32, above 127 or in extraSet, but none in exceptSet (both sets hold ASCII characters).
// True when at least one unit was encoded; only then does withMarker put 0x1E in front. Without any encoded unit
// out is the text as single bytes.
bool encodeNumCharRefs(std::u16string_view text, std::string_view extraSet, std::string_view exceptSet,
                       std::string& out, bool withMarker);
// The same for UTF-8 program text (taken as its UTF-16 units).
bool encodeNumCharRefs(std::string_view utf8, std::string_view extraSet, std::string_view exceptSet, std::string& out,
                       bool withMarker);
// Encoding with "&" as the extra set and no marker: the form of the record-lock file.
std::string asciiWithCharRefs(std::u16string_view text);
std::string asciiWithCharRefs(std::string_view utf8);

// Decodes "&#n;" and "&#xh;" (0..65535) and drops a leading marker. Only texts that start with the marker or hold
// an "&" are decoded; for any other text out is empty and the result false. True when a marker or a reference was
// met. Malformed references stay literal. Other bytes are UTF-8 program text (a byte that is not UTF-8 is taken in
// the ANSI code page).
bool decodeNumCharRefs(std::string_view text, std::u16string& out);
// The same on UTF-16 input, always scanning; true only when a marker or a reference was met.
bool decodeNumCharRefsW(std::u16string_view text, std::u16string& out);
// The decoded text when there was something to decode, else the text itself.
std::u16string decodeOrConvert(std::string_view text);
// decodeOrConvert as UTF-8.
std::string decodeOrConvertUtf8(std::string_view text);
