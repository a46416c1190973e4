/*
 * Draws random GUIDs and converts GUIDs to and from their braced text. The bytes are placed most
 * significant first, so the text shows them in the order drawn. Both conversions map the all-zero
 * GUID and the empty text to each other, so a stored "none" survives the round trip.
 */
#include "foundation/GuidText.h"

#include "foundation/TextChars.h"

#include <cerrno>
#include <cstdio>
#include <sys/random.h>

namespace
{

bool fillRandom(std::uint8_t* buffer, std::size_t count)
{
    while (count > 0) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until the buffer is full.
        const ssize_t got = ::getrandom(buffer, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        buffer += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// count hex digits at text[pos]; false when one is not a digit.
bool readHex(std::string_view text, std::size_t pos, int count, std::uint64_t& value)
{
    // The caller must make sure that pos + count lies within text. Each digit shifts the value by
    // four bits: "1A" gives 1, then 1 * 16 + 10 = 26.
    value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexDigitValue(text[pos + static_cast<std::size_t>(i)]);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return true;
}

} // namespace

bool createGuid(TGUID& guid)
{
    std::array<std::uint8_t, 16> bytes{};
    if (!fillRandom(bytes.data(), bytes.size())) {
        guid = {};
        return false;
    }
    guid.D1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
              static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    guid.D2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    // Version 4 in the third group's first digit, the RFC 4122 variant in the fourth group's first digit.
    guid.D3 = static_cast<std::uint16_t>(((bytes[6] & 0x0F) | 0x40) << 8 | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i)
        guid.D4[i] = bytes[8 + i];
    // Keeps six random bits under the fixed top bits 10, so the byte lies between 0x80 and 0xBF.
    guid.D4[0] = static_cast<std::uint8_t>((guid.D4[0] & 0x3F) | 0x80);
    return true;
}

std::string guidToStr(const TGUID& guid)
{
    if (guid.isNull())
        return {};
    // 38 characters and the terminating zero.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.D1, guid.D2, guid.D3,
                  guid.D4[0], guid.D4[1], guid.D4[2], guid.D4[3], guid.D4[4], guid.D4[5], guid.D4[6], guid.D4[7]);
    return text;
}

TGUID strToGuid(std::string_view text)
{
    // The length is tested first, which makes the fixed positions here and in readHex valid.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return {};
    TGUID guid;
    std::uint64_t value = 0;
    if (!readHex(text, 1, 8, value))
        return {};
    guid.D1 = static_cast<std::uint32_t>(value);
    if (!readHex(text, 10, 4, value))
        return {};
    guid.D2 = static_cast<std::uint16_t>(value);
    if (!readHex(text, 15, 4, value))
        return {};
    guid.D3 = static_cast<std::uint16_t>(value);
    // Positions of the digit pairs; the step from 22 to 25 passes over the hyphen at 24.
    static constexpr std::size_t kD4Pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!readHex(text, kD4Pos[i], 2, value))
            return {};
        guid.D4[i] = static_cast<std::uint8_t>(value);
    }
    return guid;
}
