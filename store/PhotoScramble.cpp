/*
 * Scrambles and unscrambles photo bytes with two short repeating keys built from letter texts. The
 * keys are shared by the whole program behind a mutex: setPhotoKeyTexts() replaces both together,
 * and each scramble works on its own copy. Photos must be read with the key texts they were
 * written with.
 */
#include "store/PhotoScramble.h"

#include <array>
#include <mutex>

namespace
{

constexpr std::string_view kDefaultTextA = "KIELLKAHJDBNLJCFDAGKAHJJNMGOLNHBILIMHGEN";
constexpr std::string_view kDefaultTextB = "BMAKMLDNOKBDFB";

struct Keys {
    std::array<unsigned char, kPhotoKeyALength> a{};
    std::array<unsigned char, kPhotoKeyBLength> b{};
};

bool validText(std::string_view text, std::size_t bytes)
{
    if (text.size() != bytes * 2)
        return false;
    for (char c : text)
        if (c < 'A' || c > 'P')
            return false;
    return true;
}

// Expects text of 2 * N letters from "A" to "P", which validText() has to confirm for texts from
// outside. Example: "CB" gives 2 | (1 << 4) = 18.
template <std::size_t N> void makeKey(std::string_view text, std::array<unsigned char, N>& key)
{
    for (std::size_t i = 0; i < N; ++i)
        key[i] = static_cast<unsigned char>((text[2 * i] - 'A') | ((text[2 * i + 1] - 'A') << 4));
}

Keys makeKeys(std::string_view textA, std::string_view textB)
{
    Keys keys;
    makeKey(textA, keys.a);
    makeKey(textB, keys.b);
    return keys;
}

std::mutex gMutex;
Keys gKeys = makeKeys(kDefaultTextA, kDefaultTextB);

// Returns a copy, so the mutex is not held during the XOR and a key change cannot take effect in
// the middle of a photo.
Keys currentKeys()
{
    std::lock_guard guard(gMutex);
    return gKeys;
}

} // namespace

std::string defaultPhotoKeyTextA()
{
    return std::string(kDefaultTextA);
}

std::string defaultPhotoKeyTextB()
{
    return std::string(kDefaultTextB);
}

bool setPhotoKeyTexts(std::string_view textA, std::string_view textB)
{
    if (!validText(textA, kPhotoKeyALength) || !validText(textB, kPhotoKeyBLength))
        return false;
    // Built before the lock is taken, so other threads wait only for the assignment.
    const Keys keys = makeKeys(textA, textB);
    std::lock_guard guard(gMutex);
    gKeys = keys;
    return true;
}

void resetPhotoKeys()
{
    const bool ok = setPhotoKeyTexts(kDefaultTextA, kDefaultTextB);
    (void)ok;
}

void ScramblePhotoBytes(char* bytes, std::int32_t count, std::int32_t seed)
{
    if (!bytes || count <= 0)
        return;
    const Keys keys = currentKeys();
    // 0-based positions; a negative seed counts like its distance from 0 so that it never reads outside a key.
    const std::int64_t s = seed < 0 ? -std::int64_t{seed} : seed;
    // Example: seed 25 starts at 5 in key A and 4 in key B; the next byte uses 6 and 3, and after
    // 0 key B goes on at 6.
    std::size_t i = static_cast<std::size_t>(s % kPhotoKeyALength);
    std::size_t j = static_cast<std::size_t>(s % kPhotoKeyBLength);
    for (std::int32_t n = 0; n < count; ++n) {
        bytes[n] = static_cast<char>(static_cast<unsigned char>(bytes[n]) ^ keys.a[i] ^ keys.b[j]);
        i = (i + 1) % kPhotoKeyALength;
        j = (j == 0) ? kPhotoKeyBLength - 1 : j - 1;
    }
}

void ScramblePhotoBytes(std::string& bytes, std::int32_t seed)
{
    // A longer string would not fit the 32-bit count and is left unchanged.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return;
    ScramblePhotoBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()), seed);
}

bool isPlainJfif(std::string_view bytes)
{
    // The size test must come first: substr() throws when the text is shorter than 6 bytes.
    return bytes.size() >= 10 && bytes.substr(6, 4) == "JFIF";
}
