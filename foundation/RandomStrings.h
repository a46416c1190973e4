#pragma once
// Random bytes from the kernel's cryptographic source, and random letter-and-digit strings (the random part
// stored with every user password) that never contain an unwanted word.
#include <cstdint>
#include <string>
#include <string_view>

// False for no buffer, n <= 0 or when the source fails.
[[nodiscard]] bool cryptRandomBytes(void* buffer, std::int64_t n);
// Empty when the bytes cannot be had.
std::string randomBytesStr(std::int64_t n);
// n characters of "0-9A-Za-z" (byte mod 62); empty when the random bytes cannot be had.
std::string randomAlnumString(std::int64_t n);
// Like randomAlnumString with a length between m - m/4 and m + m/4, where m is n raised to at least 8.
std::string randomAlnumStringVar(std::int64_t n);
// Looks for the unwanted words in the lower-cased text with every "0" read as "o" and every "1" as "l".
bool containsRejectedWord(std::string_view text);
// randomAlnumStringVar drawn again until it holds no unwanted word.
std::string cleanRandomString(std::int64_t n);

// The program's ordinary (non-cryptographic) random generator, seeded from the clock on first use.
void randomizeOnce();
// 0..range-1; 0 for range <= 0.
std::int64_t pseudoRandom(std::int64_t range);
