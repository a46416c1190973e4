#pragma once
// Cutting, trimming, case mapping and searching of byte strings and UTF-16 strings without surprises at the
// edges: positions are 1-based, out-of-range counts give the defined empty or whole result, nothing throws.
// Routines that take their string by value hand the same buffer back when nothing changes, so a caller that
// moves a large string in pays for no copy.
#include <cstdint>
#include <string>
#include <string_view>

std::string leftStr4(std::string s);
std::string copyLeft(std::string s, std::int64_t n);
std::u16string copyLeftW(std::u16string s, std::int64_t n);
// s from character n on; whole for n <= 1, empty for n > length.
std::string copyFrom(std::string s, std::int64_t n);
// s without its first n characters.
std::string cutLeft(std::string s, std::int64_t n);
std::u16string cutLeftW(std::u16string s, std::int64_t n);
void cutLeftInPlace(std::string& s, std::int64_t n);
std::string cutFirstChar(std::string s);
std::u16string cutFirstCharW(std::u16string s);

// A blank is any character below 33.
std::string trimStr(std::string s);
void trimInPlace(std::string& s);
std::u16string trimRightW(std::u16string s);
bool hasVisibleChar(std::string_view s);
// " " + s without trailing blanks; empty when s is all blanks.
std::string blankPlusTrimRight(std::string_view s);
std::string surroundWithBlanks(std::string_view s);

// Pure ASCII maps only the letters; text with a byte of 128 or more is case-mapped as UTF-8 as a whole
// (falling back to the ASCII letters when it is not valid UTF-8).
std::string upperCaseQuick(std::string s);
std::string lowerCaseQuick(std::string s);
void upperCaseInPlace(std::string& s);
void lowerCaseInPlace(std::string& s);

// False for an empty prefix.
bool isPrefixOf(std::string_view prefix, std::string_view s);
// The last 1-based position not after from holding the character; 0 when none.
std::int64_t lastPosChar(char c, std::string_view s, std::int64_t from);
std::int64_t lastPosCharW(char16_t c, std::u16string_view s, std::int64_t from);
// The last 1-based position p <= from where part occurs; 0 when none or part is empty or longer than s.
std::int64_t lastPosStr(std::string_view part, std::string_view s, std::int64_t from);

// Digit runs shorter than 7 get leading zeros up to 7, so that room 5 sorts before room 12.
std::string padNumbersForSort(std::string_view s);

// False, string unchanged, for a negative n or when memory runs out.
[[nodiscard]] bool trySetLength(std::string& s, std::int64_t n);
[[nodiscard]] bool trySetLengthUtf8(std::string& s, std::int64_t n);
// Overwrites every byte the string holds (its spare room too) with zeros, then empties it.
void wipeString(std::string& s);

// A text to be shown in a window: every line longer than most bytes keeps its beginning and its end, cut in the
// middle at a character's edge with " … " (a path of a megabyte in a settings file would keep a box's layout busy
// for minutes). Line ends are "\n", "\r" or both.
std::string withLongLinesCut(std::string_view text, std::size_t most = 1000);
