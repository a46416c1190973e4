#include "foundation/CipherSettings.h"
#include "foundation/ProtectedString.h"
#include "foundation/Scramble.h"

#include <gtest/gtest.h>

TEST(ShiftScramble, ShiftsByPositionInsideEachClass)
{
    struct Case {
        std::string plain;
        std::string shifted;
    };
    const Case cases[] = {
        {"abc", "bdf"},
        {"Z", "A"},
        {"009", "122"}, // digits wrap inside 48..57
        {"/", " "},     // punctuation wraps inside 32..47
        // "&" and "#" belong to the punctuation class and move like the rest of it.
        {"&", "'"},
        {"#", "$"},
        {"&&&", "'()"}, // 38+1, 38+2, 38+3
        // Never moved: colon, at sign, brackets, braces, the escape marker, control and high bytes.
        {":@[]{}\x1E\t\xE4\xFF", ":@[]{}\x1E\t\xE4\xFF"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftScramble(c.plain), c.shifted) << c.plain;
        EXPECT_EQ(shiftUnscramble(c.shifted), c.plain) << c.plain;
    }
}

TEST(ShiftScramble, PositionsWhereTheShiftIsZeroOrOne)
{
    // Position 8: punctuation and digits stay (8 and 7 = 0), letters move by 8.
    EXPECT_EQ(shiftScramble("xxxxxxx-"), shiftScramble("xxxxxxx") + "-");
    EXPECT_EQ(shiftScramble("xxxxxxx5").back(), '5');
    EXPECT_EQ(shiftScramble("xxxxxxxa").back(), 'i');
    // Position 16 leaves letters unchanged; position 9 adds 1 to punctuation and digits and 9 to letters.
    EXPECT_EQ(shiftScramble(std::string(15, ' ') + "q").back(), 'q');
    const std::pair<char, char> atNine[] = {{'0', '1'}, {' ', '!'}, {'a', 'j'}, {'A', 'J'}};
    for (auto [plain, shifted] : atNine)
        EXPECT_EQ(shiftScramble(std::string(8, '.') + plain).back(), shifted) << plain;
}

TEST(ShiftScramble, EveryByteAtEveryPositionRoundTrips)
{
    for (int value = 0; value < 256; ++value) {
        const std::string plain(32, static_cast<char>(value));
        const std::string shifted = shiftScramble(plain);
        ASSERT_EQ(shifted.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            // A byte stays inside its class, so only printable ASCII moves and it stays printable.
            const auto s = static_cast<unsigned char>(shifted[i]);
            if (value < 32 || value > 122)
                EXPECT_EQ(s, value);
            else
                EXPECT_TRUE(s >= 32 && s <= 122);
        }
        EXPECT_EQ(shiftUnscramble(shifted), plain) << value;
        std::string inPlace = shifted;
        shiftUnscrambleInPlace(inPlace);
        EXPECT_EQ(inPlace, plain) << value;
    }
}

TEST(HexText, EncodesAndDecodes)
{
    EXPECT_EQ(hexEncodeStr(std::string("\x00\x4A\xFF", 3)), "004AFF");
    EXPECT_EQ(hexEncodeStr(""), "");
    EXPECT_EQ(hexDecodeStr("4a"), "\x4A");
    EXPECT_EQ(hexDecodeStr("004AFF"), std::string("\x00\x4A\xFF", 3));
    for (const char* bad : {"", "4", "4A0", "4G", "x1", "4A 0"})
        EXPECT_EQ(hexDecodeStr(bad), "") << bad;
    EXPECT_EQ(hexDecodeStr(nullptr, 2), "");
    EXPECT_EQ(hexDecodeStr("4A4B", 2), "\x4A"); // only count characters are read
}

TEST(CheckByte, AppendsAndVerifies)
{
    EXPECT_EQ(appendChecksum("abc"), "abc14");
    EXPECT_EQ(appendChecksum(""), "");

    struct Case {
        std::string text;
        bool ok;
        std::string after;
    };
    const Case cases[] = {
        {"abc14", true, "abc"},    {"abc15", false, "abc"}, // cut before the comparison
        {"abcXY", false, "abcXY"}, {"", true, ""},
        {"1", false, "1"},         {"4E", true, ""}, // the check byte of nothing: 27 xor 0x55
        {"4e", true, ""},                            // read in either case
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(verifyAndStripChecksum(text), c.ok) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
    }
}

TEST(ProtectedString, LayoutAndRoundTrip)
{
    // Head: 7 xor 35E10962, then the hex bytes, then the check byte over all preceding characters.
    const std::string made = protectString(7, "AB", false);
    EXPECT_EQ(made, appendChecksum("35E109654142"));
    EXPECT_EQ(protectString(7, "", false), "");

    const std::string texts[] = {"x", std::string("\x00\x01\x02\x03", 4), "login;data with blanks & more"};
    for (const auto& text : texts) {
        for (bool scramble : {false, true}) {
            std::string s = protectString(4711, text, scramble);
            EXPECT_TRUE(unprotectString(4711, s, scramble));
            EXPECT_EQ(s, text);
        }
    }
}

TEST(ProtectedString, RefusesWrongNumberDamageAndShortText)
{
    std::string forEight = protectString(8, "secret", false);
    std::string copy = forEight;
    EXPECT_FALSE(unprotectString(7, copy, false));
    copy = forEight;
    EXPECT_TRUE(unprotectString(0, copy, false)); // 0 accepts any head
    EXPECT_EQ(copy, "secret");

    std::string damaged = forEight;
    damaged[10] = damaged[10] == '0' ? '1' : '0';
    EXPECT_FALSE(unprotectString(8, damaged, false));

    std::string shortText = "123456789";
    EXPECT_FALSE(unprotectString(0, shortText, false));
    std::string empty;
    EXPECT_TRUE(unprotectString(8, empty, false));

    // A head alone (no data) reads as an empty text.
    std::string headOnly = appendChecksum("35E1096A");
    EXPECT_TRUE(unprotectString(8, headOnly, false));
    EXPECT_EQ(headOnly, "");

    // An odd number of data digits fails after the checks pass.
    std::string odd = appendChecksum("35E1096A414");
    EXPECT_FALSE(unprotectString(8, odd, false));

    // Scrambled strings must be read as scrambled.
    std::string scrambled = protectString(8, "secret", true);
    EXPECT_FALSE(unprotectString(8, scrambled, false));
}

TEST(ProtectedString, MaskIsASettingWithTheOldDefault)
{
    EXPECT_EQ(protectedStringMask(), 0x35E10962u);
    struct Restore {
        ~Restore() { setProtectedStringMask(kDefaultProtectedStringMask); }
    } restore;
    setProtectedStringMask(0x01020304u);
    const std::string made = protectString(1, "A", false);
    EXPECT_EQ(made.substr(0, 8), "01020305");
    std::string back = made;
    EXPECT_TRUE(unprotectString(1, back, false));
    setProtectedStringMask(kDefaultProtectedStringMask);
    back = made;
    EXPECT_FALSE(unprotectString(1, back, false));
}
