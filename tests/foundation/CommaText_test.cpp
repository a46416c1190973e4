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
        {"", ""}, {"abc", "abc"}, {"a b", "\"a b\""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"tab\there", "\"tab\there\""}, {"\xC3\xA4", "\xC3\xA4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commaTextQuote(c.plain), c.quoted) << c.plain;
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
    EXPECT_EQ(commaTextUnquote("a,\"b c\""), "a\r\nb c\r\n");
    EXPECT_EQ(commaTextUnquote("\"x,y\""), "x,y");
    EXPECT_EQ(commaTextUnquote(""), "");
    EXPECT_EQ(splitCommaText("a,"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(splitCommaText("a,,b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(splitCommaText("\"unclosed"), (std::vector<std::string>{"unclosed"}));
}

namespace {

// The name=value part of a string list, as setOrDeleteValue needs it.
struct NameValueList {
    std::vector<std::string> lines;
    int indexOfName(std::string_view name) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].substr(0, lines[i].find('=')) == name)
                return static_cast<int>(i);
        return -1;
    }
    void setValue(std::string_view name, std::string_view value)
    {
        const std::string line = std::string(name) + "=" + std::string(value);
        if (const int i = indexOfName(name); i >= 0)
            lines[static_cast<std::size_t>(i)] = line;
        else
            lines.push_back(line);
    }
    void erase(int index) { lines.erase(lines.begin() + index); }
};

} // namespace

TEST(CommaText, SetOrDeleteValue)
{
    NameValueList list;
    setOrDeleteValue(list, "a", "1");
    setOrDeleteValue(list, "b", "2");
    setOrDeleteValue(list, "a", "3");
    EXPECT_EQ(list.lines, (std::vector<std::string>{"a=3", "b=2"}));
    setOrDeleteValue(list, "a", "");
    setOrDeleteValue(list, "missing", "");
    EXPECT_EQ(list.lines, (std::vector<std::string>{"b=2"}));
}
