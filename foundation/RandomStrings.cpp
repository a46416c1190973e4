/*
 * Makes random bytes, letter-and-digit strings and ordinary random numbers. The characters come
 * from cryptRandomBytes, while the varying length in randomAlnumStringVar comes from the
 * clock-seeded generator behind pseudoRandom. cleanRandomString draws whole strings again until
 * containsRejectedWord finds nothing. The generator and its seeded flag are state shared by the
 * whole process.
 */
#include "foundation/RandomStrings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <new>
#include <random>
#include <stdexcept>
#include <sys/random.h>

namespace
{

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Looked for as substrings; none holds a 0 or a 1, which are read as o and l before the search.
constexpr std::array<std::string_view, 56> kRejectedWords = {
    "fuck",  "shit",  "cunt",  "dick",   "cock",  "piss",   "slut", "whore",  "bitch", "bastard", "arsch",  "fick",
    "fotze", "hure",  "wichs", "idiot",  "depp",  "sau",    "nazi", "hitler", "sex",   "porn",    "penis",  "vagina",
    "anal",  "nackt", "titt",  "kill",   "mord",  "murder", "dead", "death",  "tot",   "tod",     "leiche", "sterb",
    "gun",   "waffe", "bomb",  "terror", "rape",  "blut",   "gott", "god",    "jesus", "allah",   "buddha", "bibel",
    "bible", "koran", "quran", "torah",  "satan", "teufel", "666",  "88",
};

std::mt19937_64& generator()
{
    static std::mt19937_64 engine;
    return engine;
}

bool& seeded()
{
    static bool flag = false;
    return flag;
}

} // namespace

bool cryptRandomBytes(void* buffer, std::int64_t n)
{
    if (!buffer || n <= 0)
        return false;
    auto* p = static_cast<unsigned char*>(buffer);
    auto remaining = static_cast<std::size_t>(n);
    while (remaining > 0) {
        // getrandom may deliver fewer bytes than asked for, so the loop moves on by what came and
        // asks for the rest.
        const ssize_t got = getrandom(p, remaining, 0);
        if (got < 0) {
            // A signal interrupted the call before bytes came; this is no failure of the source.
            if (errno == EINTR)
                continue;
            return false;
        }
        p += got;
        remaining -= static_cast<std::size_t>(got);
    }
    return true;
}

std::string randomBytesStr(std::int64_t n)
{
    if (n <= 0)
        return {};
    std::string bytes;
    // A huge n can fail to allocate or exceed the string's maximum size; both end as an empty
    // result instead of an exception.
    try {
        bytes.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::length_error&) {
        return {};
    }
    if (!cryptRandomBytes(bytes.data(), n))
        return {};
    return bytes;
}

std::string randomAlnumString(std::int64_t n)
{
    std::string text = randomBytesStr(n);
    // A byte of 200 gives 200 mod 62 = 14, the letter E.
    for (char& c : text)
        c = kAlphabet[static_cast<unsigned char>(c) % kAlphabet.size()];
    return text;
}

std::string randomAlnumStringVar(std::int64_t n)
{
    n = std::max<std::int64_t>(n, 8);
    // For n = 10 the quarter is 2 and pseudoRandom(5) adds 0 to 4 to the base of 8: 8 to 12
    // characters.
    const std::int64_t quarter = n / 4;
    return randomAlnumString(n - quarter + pseudoRandom(2 * quarter + 1));
}

bool containsRejectedWord(std::string_view text)
{
    std::string folded(text);
    // Folding makes a look-alike such as "G0D" match "god"; the other digits stay, as entries like
    // "88" need them.
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '0')
            c = 'o';
        else if (c == '1')
            c = 'l';
    }
    for (std::string_view word : kRejectedWords)
        if (folded.find(word) != std::string::npos)
            return true;
    return false;
}

std::string cleanRandomString(std::int64_t n)
{
    std::string text;
    do {
        // When the random source fails the text is empty, holds no word and so ends the loop.
        text = randomAlnumStringVar(n);
    } while (containsRejectedWord(text));
    return text;
}

void randomizeOnce()
{
    if (seeded())
        return;
    generator().seed(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    seeded() = true;
}

std::int64_t pseudoRandom(std::int64_t range)
{
    if (range <= 0)
        return 0;
    randomizeOnce();
    return std::uniform_int_distribution<std::int64_t>(0, range - 1)(generator());
}
