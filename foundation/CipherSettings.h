#pragma once
// Process-wide values that used to be built into the program: the mask of protected strings and the two values
// the log cipher is keyed with. The settings layer may replace them at start-up; until then (and in every
// installation that sets nothing) they keep their defaults, so existing files stay readable.
#include <cstdint>

constexpr std::uint32_t kDefaultProtectedStringMask = 0x35E10962u;

struct TLogCipherKey {
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
};

std::uint32_t protectedStringMask();
void setProtectedStringMask(std::uint32_t mask);

// The default values the log files are enciphered with.
TLogCipherKey defaultLogCipherKey();
TLogCipherKey logCipherKey();
void setLogCipherKey(TLogCipherKey key);
