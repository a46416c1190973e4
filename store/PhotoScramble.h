#pragma once
// The keyed XOR with which key-holder photos are stored. The two keys are made from two texts of capital letters
// (each pair of letters one byte: the first letter the low four bits, the second the high four bits, "A" = 0). The
// texts are settings: the settings layer may replace them at start-up; until then the defaults hold, so stores
// written before stay readable.
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kPhotoKeyALength = 20; // bytes
constexpr std::size_t kPhotoKeyBLength = 7;

std::string defaultPhotoKeyTextA(); // 40 letters
std::string defaultPhotoKeyTextB(); // 14 letters
// Sets both key texts. False (keys unchanged) unless the texts have 40 and 14 letters from "A" to "P".
[[nodiscard]] bool setPhotoKeyTexts(std::string_view textA, std::string_view textB);
// Back to the defaults.
void resetPhotoKeys();

// XORs each byte with key A at position seed mod 20 (moving forward, wrapping) and key B at position seed mod 7
// (moving backward, wrapping). Its own inverse. The seed is the person's record id.
void ScramblePhotoBytes(char* bytes, std::int32_t count, std::int32_t seed);
void ScramblePhotoBytes(std::string& bytes, std::int32_t seed);

// True when the bytes are a plain JPEG (positions 7 to 10, counted from 1, read "JFIF"); such photos are stored
// unscrambled by older versions and are taken as they are.
bool isPlainJfif(std::string_view bytes);
