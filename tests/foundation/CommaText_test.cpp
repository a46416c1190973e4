/*
 * Checks comma text, where items are separated by commas or blanks and quoted if they contain such
 * characters, and the setting of values in a name=value list.
 */
#include "foundation/BasicsUnit.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CommaText, QuotesOnlyWhenNeeded)
{
    struct Case {
        const char* plain;
        const char* quoted;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a b", "\"a b\""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"tab\there", "\"tab\there\""},
        {"\xC3\xA4", "\xC3\xA4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commaTextQuote(c.plain), c.quoted) << c.plain;
        // Left out for the empty text, which the next test covers.
        if (*c.plain) {
            EXPECT_EQ(commaTextUnquote(c.quoted), c.plain) << c.plain;
        }
    }
}

TEST(CommaText, SplitsWordsAndLines)
{
    EXPECT_EQ(commaTextToWords("  one,  two ,,three   four"), "one two three four");
    EXPECT_EQ(commaTextToWords("\" padded \",x"), "padded x");
    EXPECT_EQ(commaTextToWords(""), "");
    // Several items become lines, each closed by CR LF, while a single item comes back without a
    // line end.
    EXPECT_EQ(commaTextUnquote("a,\"b c\""), "a\r\nb c\r\n");
    EXPECT_EQ(commaTextUnquote("\"x,y\""), "x,y");
    EXPECT_EQ(commaTextUnquote(""), "");
    // A comma at the end opens one more, empty item.
    EXPECT_EQ(splitCommaText("a,"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(splitCommaText("a,,b"), (std::vector<std::string>{"a", "", "b"}));
    // A missing closing quote is tolerated: the item runs to the end of the text.
    EXPECT_EQ(splitCommaText("\"unclosed"), (std::vector<std::string>{"unclosed"}));
}

TEST(CommaText, SetOrDeleteValue)
{
    TStringList list;
    setOrDeleteValue(list, "a", "1");
    setOrDeleteValue(list, "b", "2");
    setOrDeleteValue(list, "A", "3"); // names compare without case
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.value("a"), "3");
    EXPECT_EQ(list.value("b"), "2");
    // An empty value removes the entry, and for an unknown name nothing happens.
    setOrDeleteValue(list, "a", "");
    setOrDeleteValue(list, "missing", "");
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.strings(0), "b=2");
}
