/*
 * Checks the text form of GUIDs in both directions: freshly created ones must be well-formed,
 * distinct and survive the round trip through guidToStr and strToGuid. The zero GUID doubles as
 * the answer to unreadable text, so it prints as an empty string.
 */
#include "foundation/GuidText.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

TEST(GuidText, NewGuidsAreVersion4InBracedUpperCase)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        TGUID guid;
        ASSERT_TRUE(createGuid(guid));
        const std::string text = guidToStr(guid);
        ASSERT_EQ(text.size(), 38u);
        EXPECT_EQ(text.front(), '{');
        EXPECT_EQ(text.back(), '}');
        // After the opening brace, 8 digits, a dash, 4 digits and a dash, index 15 is the version
        // digit; index 20 starts the fourth group, whose first digit carries the variant.
        EXPECT_EQ(text[15], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[20]), std::string::npos) << text;
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        EXPECT_EQ(strToGuid(text), guid);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(GuidText, TextForm)
{
    TGUID guid;
    guid.D1 = 0x0123ABCD;
    guid.D2 = 0x0045;
    guid.D3 = 0x4F00;
    guid.D4 = {0x8A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF};
    EXPECT_EQ(guidToStr(guid), "{0123ABCD-0045-4F00-8A01-0203040506FF}");
    EXPECT_EQ(strToGuid("{0123abcd-0045-4f00-8a01-0203040506ff}"), guid);
    EXPECT_EQ(guidToStr(TGUID{}), "");
}

TEST(GuidText, GarbageGivesTheZeroGuid)
{
    for (const char* text : {"", "garbage", "0123ABCD-0045-4F00-8A01-0203040506FF",
                             "{0123ABCD-0045-4F00-8A01-0203040506FF", "{0123ABCD-0045-4F00-8A01-0203040506FG}",
                             "{0123ABCD+0045-4F00-8A01-0203040506FF}", "{0123ABCD-0045-4F00-8A01-0203040506FF} "})
        EXPECT_TRUE(strToGuid(text).isNull()) << text;
}

} // namespace
