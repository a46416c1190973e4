/*
 * Lists of strings go into one comma-separated line and come back from it. The reader's rules for
 * blanks, quotes and empty items come first, then the writer's quoting, checked both against
 * literal lines and by reading the result back. The last test takes values out of such a list by
 * the name before the equals sign and turns decimal text into numbers.
 */
#include "store/CommaText.h"

#include <gtest/gtest.h>

namespace {

using Items = std::vector<std::string>;

TEST(CommaText, Parse)
{
    struct Case {
        std::string text;
        Items items;
    };
    const Case cases[] = {
        {"", {}},
        {"i=1,c=4", {"i=1", "c=4"}},
        {"  i=1 ,\tc=4  ", {"i=1", "c=4"}},
        {"\"n=a,b \"\"q\"\"\",c=1", {"n=a,b \"q\"", "c=1"}},
        {"a b,c", {"a", "b", "c"}},          // a blank separates unquoted items
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"\"open", {"open"}},                // a missing closing quote takes the rest
        {"\"ab\"cd", {"ab", "cd"}},
        {std::string("a\0b", 3), {"a", "b"}}, // control characters separate as well
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCommaText(c.text), c.items) << c.text;
}

TEST(CommaText, MakeQuotesOnlyWhatNeedsItAndRoundTrips)
{
    EXPECT_EQ(makeCommaText({"i=1", "c=4"}), "i=1,c=4");
    EXPECT_EQ(makeCommaText({"n=a,b", "r=say \"hi\""}), "\"n=a,b\",\"r=say \"\"hi\"\"\"");
    EXPECT_EQ(makeCommaText({""}), "\"\"");
    EXPECT_EQ(makeCommaText({}), "");
    // Unquoted, the tab, the line end and the control character \x1E would each split their item
    // in two.
    const Items samples[] = {
        {"n=a,b", "r=\"", "x= lead", "y=tab\there", "z=line\r\nend", "e="},
        {"", "a"},
        {"\x1E&#38;"},
    };
    for (const auto& items : samples)
        EXPECT_EQ(parseCommaText(makeCommaText(items)), items);
}

TEST(CommaText, ItemLookupFoldsAsciiCaseAndTakesTheFirst)
{
    Items items{"i=7", "N=first", "n=second", "nn=x", "v"};
    EXPECT_EQ(itemValue(items, "n"), "first");
    EXPECT_EQ(itemValue(items, "NN"), "x");
    EXPECT_EQ(itemValue(items, "v"), "");
    EXPECT_EQ(findItem(items, "v"), nullptr);
    EXPECT_EQ(findItem(items, std::string(31, 'n')), nullptr);
    long long v = 0;
    EXPECT_TRUE(parseDecimal("42", v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(parseDecimal("-1", v));
    EXPECT_FALSE(parseDecimal("abc", v));
    EXPECT_FALSE(parseDecimal("", v));
    EXPECT_FALSE(parseDecimal("1 ", v));
    // A long long would hold this number, but it lies above the 32-bit maximum 2147483647 and is
    // refused.
    EXPECT_FALSE(parseDecimal("9999999999", v));
}

} // namespace
