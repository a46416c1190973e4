#include "store/StoredValue.h"

#include "foundation/CharRefs.h"
#include "foundation/Scramble.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "platform/CodePage.h"

#include <cctype>

namespace
{

std::string scrambled(std::u16string_view value)
{
    std::string encoded;
    encodeNumCharRefs(value, "&", {}, encoded, true);
    return shiftScramble(encoded);
}

} // namespace

std::string encodeStoredValue(std::u16string_view value)
{
    return scrambled(value);
}

std::string encodeStoredValue(std::string_view utf8Value)
{
    return encodeStoredValue(utf8ToUtf16(utf8Value));
}

namespace
{

bool isAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The shift counts byte positions of the text as the file holds it (one byte per character of the code page),
// while lines in memory are UTF-8: a raw non-ASCII character must count as one position.
std::string unscrambleAsStored(std::string_view stored)
{
    if (isAscii(stored))
        return shiftUnscramble(stored);
    return codePageToUtf8(shiftUnscramble(utf8ToCodePage(stored, 0)), 0);
}

} // namespace

std::u16string decodeStoredValueW(std::string_view stored)
{
    std::string plain = unscrambleAsStored(stored);
    std::u16string decoded;
    if (decodeNumCharRefs(plain, decoded))
        return decoded;
    // Lines are held as UTF-8 once read, so bytes from 0x80 on are already converted from the file's code page.
    return utf8ToUtf16(plain);
}

std::string decodeStoredValue(std::string_view stored)
{
    std::string plain = unscrambleAsStored(stored);
    std::u16string decoded;
    if (decodeNumCharRefs(plain, decoded))
        return utf16ToUtf8(decoded);
    return plain;
}

bool isPlainFieldKey(std::string_view key)
{
    if (equalsIgnoringAsciiCase(key, "i") || equalsIgnoringAsciiCase(key, "c") || equalsIgnoringAsciiCase(key, "v") ||
        equalsIgnoringAsciiCase(key, "co") || equalsIgnoringAsciiCase(key, "utc") || equalsIgnoringAsciiCase(key, "ui"))
        return true;
    if (key.size() >= 2 && (key[0] == 'l' || key[0] == 'L')) {
        for (std::size_t i = 1; i < key.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(key[i])))
                return false;
        return true;
    }
    return false;
}
