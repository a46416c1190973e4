#include "store/StoredValue.h"

#include <gtest/gtest.h>

namespace
{

// The shift written out by hand for the stored bytes below: punctuation and digits move by (position and 7),
// letters by (position and 15), each within its class.
TEST(StoredValue, BytesFollowTheFormat)
{
    // "&" -> 0x1E "&#38;" -> shifted from position 1: 0x1E stays, "&" +2 -> "(", "#" +3 -> "&", "3" +4 -> "7",
    // "8" +5 -> "3" (wraps in 0..9), ";" stays.
    EXPECT_EQ(encodeStoredValue(std::string_view("&")), "\x1E(&73;");
    // Plain ASCII has no marker: "abc" -> "bdf".
    EXPECT_EQ(encodeStoredValue(std::string_view("abc")), "bdf");
    EXPECT_EQ(encodeStoredValue(std::string_view("")), "");
    // A character outside the basic plane becomes two references.
    std::string stored = encodeStoredValue(std::u16string(u"\U0001F511"));
    EXPECT_EQ(stored.front(), '\x1E');
    EXPECT_EQ(stored.size(), 1 + std::string("&#55357;&#56593;").size());
}

TEST(StoredValue, RoundTrips)
{
    const char* values[] = {
        "Hauptgeb\xC3\xA4ude",
        "A & B",
        "line1\r\nline2",
        "Stra\xC3\x9F"
        "e",
        "key \xF0\x9F\x94\x91 box",
        "say \"hi\", then go",
        "plain ASCII 0123 /-.",
        "",
        "&#38; literally",
        "tab\tand 0x1E \x1E marker",
    };
    for (const char* v : values) {
        std::string stored = encodeStoredValue(std::string_view(v));
        for (char c : stored)
            EXPECT_TRUE(static_cast<unsigned char>(c) < 128) << v;
        EXPECT_EQ(decodeStoredValue(stored), v);
    }
    EXPECT_EQ(decodeStoredValueW(encodeStoredValue(std::u16string(u"\u00DF\U0001F511"))), u"\u00DF\U0001F511");
}

TEST(StoredValue, DecodingOddStoredForms)
{
    // A raw non-ASCII letter (held as UTF-8 once read) is one position, as in the file, and never shifted.
    EXPECT_EQ(decodeStoredValue("N\xC3\xA4ud"), "M\xC3\xA4rz");
    // "\x1E&#70000;" shifted by hand: a reference above 65535 stays as written, the marker goes.
    EXPECT_EQ(decodeStoredValue("\x1E(&15670;"), "&#70000;");
    // "&x" without reference and without marker: no decoding, just the shift undone ("(" at 1 -> "'").
    EXPECT_EQ(decodeStoredValue("'z"), "&x");
    EXPECT_TRUE(isPlainFieldKey("i"));
    EXPECT_TRUE(isPlainFieldKey("L4"));
    EXPECT_TRUE(isPlainFieldKey("utc"));
    EXPECT_FALSE(isPlainFieldKey("l"));
    EXPECT_FALSE(isPlainFieldKey("lx"));
    EXPECT_FALSE(isPlainFieldKey("n"));
}

} // namespace
