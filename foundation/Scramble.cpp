#include "foundation/Scramble.h"

#include <cstdint>

namespace {

struct ShiftClass {
    int low;
    int size;
    int mask;
};

// The class of a byte, or nullptr for a byte that never moves.
const ShiftClass* classOf(unsigned char b)
{
    static constexpr ShiftClass punctuation{32, 16, 7};
    static constexpr ShiftClass digits{48, 10, 7};
    static constexpr ShiftClass upper{65, 26, 15};
    static constexpr ShiftClass lower{97, 26, 15};
    if (b >= 32 && b <= 47)
        return &punctuation;
    if (b >= 48 && b <= 57)
        return &digits;
    if (b >= 65 && b <= 90)
        return &upper;
    if (b >= 97 && b <= 122)
        return &lower;
    return nullptr;
}

unsigned char shiftByte(unsigned char b, std::size_t position, bool forward)
{
    const ShiftClass* c = classOf(b);
    if (!c)
        return b;
    const int shift = static_cast<int>(position & static_cast<std::size_t>(c->mask));
    int v = b;
    if (forward) {
        v += shift;
        if (v >= c->low + c->size)
            v -= c->size;
    } else {
        v -= shift;
        if (v < c->low)
            v += c->size;
    }
    return static_cast<unsigned char>(v);
}

void shiftAll(std::string& text, bool forward)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(shiftByte(static_cast<unsigned char>(text[i]), i + 1, forward));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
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
        const int hi = hexValue(chars[i]);
        const int lo = hexValue(chars[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        result[static_cast<std::size_t>(i / 2)] = static_cast<char>(hi * 16 + lo);
    }
    return result;
}

std::string hexDecodeStr(std::string_view chars)
{
    if (chars.size() > static_cast<std::size_t>(INT32_MAX))
        return {};
    return hexDecodeStr(chars.data(), static_cast<int>(chars.size()));
}

std::string appendChecksum(std::string_view text)
{
    if (text.empty())
        return {};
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
    const int hi = hexValue(text[text.size() - 2]);
    const int lo = hexValue(text[text.size() - 1]);
    if (hi < 0 || lo < 0)
        return false;
    text.resize(text.size() - 2);
    return checkByte(text) == (static_cast<unsigned>(hi * 16 + lo) ^ 0x55u);
}
