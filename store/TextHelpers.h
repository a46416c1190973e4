#pragma once
// Small text helpers of the core model: bracket suffixes of imported names, id lists, remark lines, dates typed by
// users, file-name-safe names.
#include <cstdint>
#include <string>
#include <string_view>

class TItemList;

// "Tür 12 [Nord]" gives "Nord" and leaves "Tür 12"; empty (text unchanged) without a final "]" after " [".
std::string SplitBracketSuffix(std::string& text);
// Every positive integer among the ";"-separated items, in order; the list is cleared first.
void ParseIdList(std::string_view text, TItemList& list);
std::int32_t IdFromText(std::string_view text);

// The remark lines ("r"), trimmed, non-empty ones joined by single blanks.
std::string RemarksOneLine(std::int32_t record);
// The remark lines ("r") as they are stored, joined by LF; trailing lines without a visible character left out.
std::string RemarkLinesText(std::int32_t record);
// Appends a line to the remark unless an equal line is there; an empty line is ignored.
void AddRemarkLine(std::int32_t record, std::string_view line);
// The text split at every "<BR>" (any case) as the comma text of its lines; trailing lines without a visible
// character dropped when asked.
std::string BrTextToLines(std::string_view text, bool dropTrailingBlankLines);
// Nothing when find is empty or the replacement contains it.
void ReplaceAllText(std::string& text, std::string_view find, std::string_view replacement);
// "<date>[ <h:mm>]" made uniform: the date in the display format, and " hh:mm" when a valid time was given. A
// text whose date or time does not parse comes back unchanged.
std::string NormalizeDateTimeText(std::string_view text);
// Drops characters up to 32, replaces other ASCII characters that are neither digit nor letter by ".".
std::u16string SanitizedName(std::u16string_view text);
std::int32_t SecondsOfDayUtc();
