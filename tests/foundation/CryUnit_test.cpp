/*
 * Checks the SHA-1 functions against published digests and the random-text functions against the
 * sizes, ranges and characters they promise. The SHA-1 tests compare hashing a whole string with
 * feeding a context in pieces. Random results cannot be compared with fixed values, so those tests
 * draw repeatedly and check limits that must hold for each draw.
 */
#include "foundation/CryUnit.h"

#include <gtest/gtest.h>

#include <set>

TEST(Sha1, StandardVectors)
{
    struct Case {
        std::string input;
        const char* hex;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sha1DigestToHex(sha1OfStr(c.input)), c.hex) << c.input.size();
}

TEST(Sha1, ContextInPiecesMatchesWhole)
{
    const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    TSha1Context ctx;
    // The 56 characters go in as eight pieces of 7. At this length padding and bit count no longer
    // fit the first 64-byte block, so final() has to process a second one.
    for (std::size_t i = 0; i < text.size(); i += 7)
        ctx.update(text.data() + i, std::min<std::size_t>(7, text.size() - i));
    EXPECT_EQ(ctx.final(), sha1OfStr(text));
    // init() makes the context usable again after final(); the digest of "abc" would differ if
    // earlier text were left in it.
    ctx.init();
    ctx.update("abc", 3);
    EXPECT_EQ(sha1DigestToHex(ctx.final()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(RandomStrings, BytesAndAlphabet)
{
    unsigned char buf[4];
    EXPECT_FALSE(cryptRandomBytes(nullptr, 4));
    EXPECT_FALSE(cryptRandomBytes(buf, 0));
    EXPECT_TRUE(cryptRandomBytes(buf, 4));

    const std::string a = randomBytesStr(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, randomBytesStr(32));
    EXPECT_EQ(randomBytesStr(0), "");

    const std::string text = randomAlnumString(500);
    ASSERT_EQ(text.size(), 500u);
    for (char c : text)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
}

TEST(RandomStrings, VariableLengthStaysInItsRange)
{
    struct Case {
        std::int64_t n;
        std::size_t low, high;
    };
    // The range is a quarter of n either way: 30 / 4 is 7, giving 23 to 37, and 8 gives 6 to 10.
    // Smaller n share the range of 8.
    const Case cases[] = {{3, 6, 10}, {8, 6, 10}, {30, 23, 37}, {1, 6, 10}};
    for (const auto& c : cases) {
        std::set<std::size_t> lengths;
        for (int i = 0; i < 300; ++i) {
            const std::size_t length = randomAlnumStringVar(c.n).size();
            EXPECT_GE(length, c.low) << c.n;
            EXPECT_LE(length, c.high) << c.n;
            lengths.insert(length);
        }
        EXPECT_GT(lengths.size(), 1u) << c.n; // the length does vary
    }
}

TEST(RandomStrings, RejectedWords)
{
    struct Case {
        const char* text;
        bool rejected;
    };
    const Case cases[] = {
        {"abcXYZ", false}, {"xxKILLxx", true}, {"xxB1UTxx", true}, // 1 read as l
        {"G0D", true},     {"Q7s666", true},   {"0000", false},    {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(containsRejectedWord(c.text), c.rejected) << c.text;

    for (int i = 0; i < 200; ++i) {
        // 23 is the lower limit for n = 30 in the length test above, so avoiding words does not
        // shorten the text.
        const std::string s = cleanRandomString(30);
        EXPECT_FALSE(containsRejectedWord(s));
        EXPECT_GE(s.size(), 23u);
    }
}

TEST(RandomStrings, PseudoRandomRange)
{
    EXPECT_EQ(pseudoRandom(0), 0);
    EXPECT_EQ(pseudoRandom(-5), 0);
    for (int i = 0; i < 100; ++i) {
        const auto v = pseudoRandom(3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3);
    }
}
