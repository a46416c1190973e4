/*
 * Turns byte strings into shifted, hex and checksummed text and back. The shift tables are built
 * at compile time from the byte classes, and one loop applies them in either direction, so
 * scrambling and unscrambling differ just in the table they pick. The hex and checksum halves
 * share the digit string for writing and hexDigitValue for reading. There is no mutable state, so
 * the functions may be called in any order.
 */
#include "foundation/Scramble.h"

#include "foundation/TextChars.h"

#include <cstdint>

namespace
{

// A run of size byte values starting at low. The mask bounds the shift and must stay below size: 7
// for the runs of 16 and 10, 15 for the letters. A single wrap then brings a shifted byte back
// into its run.
struct ShiftClass {
    int low;
    int size;
    int mask;
};

// The class of a byte; size 0 for a byte that never moves.
constexpr ShiftClass classOf(int b)
{
    if (b >= 32 && b <= 47)
        return {32, 16, 7};
    if (b >= 48 && b <= 57)
        return {48, 10, 7};
    if (b >= 65 && b <= 90)
        return {65, 26, 15};
    if (b >= 97 && b <= 122)
        return {97, 26, 15};
    return {0, 0, 0};
}

// The shift depends on the position only through (position and 15), so every byte maps through one of 16 tables.
struct ShiftTables {
    unsigned char forward[16][256];
    unsigned char backward[16][256];
};

// Example with p = 5 and '7' (55): up is 60, past the digits' end at 58, so it wraps to 50, '2'.
// Backward, '2' gives 45, below 48, and wraps to 55, '7' again.
constexpr ShiftTables makeTables()
{
    ShiftTables t{};
    for (int p = 0; p < 16; ++p) {
        for (int b = 0; b < 256; ++b) {
            // Identity comes first, so bytes outside the classes keep their value when the loop
            // skips them.
            t.forward[p][b] = static_cast<unsigned char>(b);
            t.backward[p][b] = static_cast<unsigned char>(b);
            const ShiftClass c = classOf(b);
            if (c.size == 0)
                continue;
            const int shift = p & c.mask;
            int up = b + shift;
            if (up >= c.low + c.size)
                up -= c.size;
            int down = b - shift;
            if (down < c.low)
                down += c.size;
            t.forward[p][b] = static_cast<unsigned char>(up);
            t.backward[p][b] = static_cast<unsigned char>(down);
        }
    }
    return t;
}

constexpr ShiftTables kTables = makeTables();

void shiftAll(std::string& text, bool forward)
{
    const auto& table = forward ? kTables.forward : kTables.backward;
    // Positions count from 1, so the first byte uses table 1 and the sixteenth table 0. The cast
    // to unsigned char keeps bytes above 127 from becoming negative indexes.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(table[(i + 1) & 15u][static_cast<unsigned char>(text[i])]);
}

unsigned checkByte(std::string_view text)
{
    unsigned sum = 27;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    return sum & 0xFFu;
}

constexpr char kHex[] = "0123456789ABCDEF";

} // namespace

std::string shiftScramble(std::string_view text)
{
    std::string result(text);
    shiftAll(result, true);
    return result;
}

std::string shiftUnscramble(std::string_view text)
{
    std::string result(text);
    shiftAll(result, false);
    return result;
}

void shiftUnscrambleInPlace(std::string& text)
{
    shiftAll(text, false);
}

std::string hexEncodeStr(std::string_view bytes)
{
    std::string result;
    result.resize(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        result[2 * i] = kHex[b >> 4];
        result[2 * i + 1] = kHex[b & 15u];
    }
    return result;
}

std::string hexDecodeStr(const char* chars, int count)
{
    if (!chars || count < 2 || count % 2 != 0)
        return {};
    std::string result(static_cast<std::size_t>(count / 2), '\0');
    for (int i = 0; i < count; i += 2) {
        const int hi = hexDigitValue(chars[i]);
        const int lo = hexDigitValue(chars[i + 1]);
        // One bad pair discards the pairs already decoded, so a caller never gets a partial
        // result.
        if (hi < 0 || lo < 0)
            return {};
        result[static_cast<std::size_t>(i / 2)] = static_cast<char>(hi * 16 + lo);
    }
    return result;
}

std::string hexDecodeStr(std::string_view chars)
{
    // The size must fit the int count of the other overload before it is narrowed.
    if (chars.size() > static_cast<std::size_t>(INT32_MAX))
        return {};
    return hexDecodeStr(chars.data(), static_cast<int>(chars.size()));
}

std::string appendChecksum(std::string_view text)
{
    if (text.empty())
        return {};
    // For "A" the sum is 27 + 65 = 92 (0x5C); xor 0x55 gives 0x09, so the result is "A09".
    const unsigned c = checkByte(text) ^ 0x55u;
    std::string result(text);
    result += kHex[c >> 4];
    result += kHex[c & 15u];
    return result;
}

bool verifyAndStripChecksum(std::string& text)
{
    if (text.empty())
        return true;
    if (text.size() == 1)
        return false;
    const int hi = hexDigitValue(text[text.size() - 2]);
    const int lo = hexDigitValue(text[text.size() - 1]);
    if (hi < 0 || lo < 0)
        return false;
    // The digits must go before the sum is taken, because it covers the text alone.
    text.resize(text.size() - 2);
    return checkByte(text) == (static_cast<unsigned>(hi * 16 + lo) ^ 0x55u);
}
