#pragma once
// GUIDs and their 38-character text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case digits), as records,
// holdings and receipts store them. The all-zero GUID stands for "none" and is written as an empty text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TGUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::array<std::uint8_t, 8> D4{};

    bool isNull() const { return D1 == 0 && D2 == 0 && D3 == 0 && D4 == std::array<std::uint8_t, 8>{}; }
    bool operator==(const TGUID&) const = default;
};

// A new random (version 4) GUID from the kernel's random source; false when none could be drawn.
[[nodiscard]] bool createGuid(TGUID& guid);
// Empty for the all-zero GUID.
std::string guidToStr(const TGUID& guid);
// The GUID of a 38-character braced text (digits in either case); the all-zero GUID for anything else.
TGUID strToGuid(std::string_view text);
