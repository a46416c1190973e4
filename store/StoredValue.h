#pragma once
// Stored field values: every field but the plain ones ("i", "c", "v", link lists "l<n>", "co", "utc", "ui") is kept
// as ASCII with character references for code units below 32, above 127 and "&" (then led by the marker 0x1E), and
// shifted by the keyless scramble.
#include <string>
#include <string_view>

// The stored form of a value given as UTF-16 / UTF-8.
std::string encodeStoredValue(std::u16string_view value);
std::string encodeStoredValue(std::string_view utf8Value);
// The value of a stored form, as UTF-16 / UTF-8. References whose number is invalid or above 65535 stay as written.
std::u16string decodeStoredValueW(std::string_view stored);
std::string decodeStoredValue(std::string_view stored);
// True for the keys whose values are stored plain (compared without ASCII case).
bool isPlainFieldKey(std::string_view key);
