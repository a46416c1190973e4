#pragma once
// The keyless, position-dependent shift with which stored field values and logged record names are written, and
// the hex form and one-byte check sum of byte strings. Pure functions: bad input gives an empty or unchanged
// result, never an error.
#include <string>
#include <string_view>

// Shifts punctuation (32..47) and digits by (position and 7), letters by (position and 15), each inside its own
// class; every other byte, among them control bytes and the escape marker 0x1E, passes unchanged. Positions
// count from 1. The whole range 32..47 moves, "&" and "#" included: stored database files depend on it.
std::string shiftScramble(std::string_view text);
std::string shiftUnscramble(std::string_view text);
void shiftUnscrambleInPlace(std::string& text);

// Every byte as two upper-case hex digits.
std::string hexEncodeStr(std::string_view bytes);
// Decodes count characters (either case). Empty for a missing pointer, count < 2, an odd count or a non-hex pair.
std::string hexDecodeStr(const char* chars, int count);
std::string hexDecodeStr(std::string_view chars);

// The text followed by ((27 + sum of its bytes) mod 256) xor 0x55 as two upper-case hex digits; empty for empty.
std::string appendChecksum(std::string_view text);
// Checks and removes a check byte written by appendChecksum. An empty text passes unchanged; when the last two
// characters are not hex digits the text stays whole; otherwise they are cut off even when the check fails.
[[nodiscard]] bool verifyAndStripChecksum(std::string& text);
