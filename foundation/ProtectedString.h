#pragma once
// Protected strings: a short text (rights, login data) bound to a caller-chosen 32-bit number, written as hex
// digits: 8 digits of (number xor mask), the text's bytes as hex, a check byte; optionally shift-scrambled as a
// whole. The mask comes from protectedStringMask() (default 35E10962).
#include <cstdint>
#include <string>
#include <string_view>

// Empty for an empty text.
std::string protectString(std::uint32_t number, std::string_view text, bool scramble);
// Reads a protected string in place; on success text holds the protected bytes. An empty text is accepted as it
// is. A number of 0 accepts the head of any number. On failure the text is unusable.
[[nodiscard]] bool unprotectString(std::uint32_t number, std::string& text, bool scrambled);

// The name of the program setting that may replace the built-in mask: a 32-bit number in hex ("35E10962").
constexpr std::string_view kProtectedStringMaskSetting = "ProtectedStringMask";
// Takes the mask from the setting kProtectedStringMaskSetting when it holds a hex number of at most 8 digits;
// otherwise the built-in default stays. False (and a status-log entry) for a value that is set but malformed.
bool applyProtectedStringMaskSetting();
