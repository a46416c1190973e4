/*
 * Exercises the text helpers that join, split and search separator lists, and the CSV reader that
 * understands quotes. The cutting functions consume their input: a call moves the first piece into
 * one string and leaves the remainder in the other, so a caller can loop until the remainder is
 * empty. List results are copied into vectors, so that one expectation compares a whole list and
 * prints both sides on failure.
 */
#include "foundation/CsvFields.h"
#include "foundation/SemicolonList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<std::string> semicolonLines(const TStringList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.count(); ++i)
        lines.push_back(list.strings(i));
    return lines;
}

void setLines(TStringList& list, const std::vector<std::string>& lines)
{
    list.clear();
    for (const auto& line : lines)
        list.add(line);
}

} // namespace

TEST(SemicolonList, Membership)
{
    // An item matches as a whole and by case, so "b" is not found in "a;bc". The empty item counts
    // as present when two separators adjoin.
    EXPECT_TRUE(isInSemicolonList("b", "a;b;c"));
    EXPECT_TRUE(isInSemicolonList("a", "a"));
    EXPECT_FALSE(isInSemicolonList("B", "a;b;c"));
    EXPECT_FALSE(isInSemicolonList("b", "a;bc"));
    EXPECT_TRUE(isInSemicolonList("", "a;;b"));
}

TEST(SemicolonList, AppendAddAndRemove)
{
    struct Append {
        const char* list;
        const char* text;
        const char* result;
    };
    // Of the appended text just the first non-empty item is taken: ";;x;y" adds "x" and "b;c" adds
    // "b". A separator is put in between unless the list already ends with one.
    const Append appends[] = {
        {"", ";;x;y", "x"}, {"a;", "b", "a;b"}, {"a", "b;c", "a;b"}, {"a", ";;", "a"}, {"", "", ""},
    };
    for (const auto& c : appends) {
        std::string list = c.list;
        appendToSemicolonList(list, c.text);
        EXPECT_EQ(list, c.result) << c.list << " + " << c.text;
    }

    std::string list = "a";
    // The result tells whether the list grew. An item already there and an empty one both give
    // false and leave the list alone.
    EXPECT_TRUE(addToSemicolonListOnce(list, "b"));
    EXPECT_FALSE(addToSemicolonListOnce(list, "a"));
    EXPECT_FALSE(addToSemicolonListOnce(list, ""));
    EXPECT_EQ(list, "a;b");

    struct Remove {
        const char* list;
        const char* item;
        const char* result;
    };
    // Removal takes out each equal item but not parts of longer ones, so "ab;b;ba" keeps "ab" and
    // "ba". Separators at the ends disappear even when nothing matches: ";a;b;" without "c"
    // becomes "a;b".
    const Remove removes[] = {
        {"a;b;a", "a", "b"}, {"a;b", "b;", "a"},  {"a;a;a", "a", ""},    {"ab;b;ba", "b", "ab;ba"},
        {"a;b", "", "a;b"},  {"a;b", ";", "a;b"}, {";a;b;", "c", "a;b"},
    };
    for (const auto& c : removes) {
        std::string l = c.list;
        removeFromSemicolonList(l, c.item);
        EXPECT_EQ(l, c.result) << c.list << " - " << c.item;
    }
}

TEST(SemicolonList, ToAndFromStrings)
{
    TStringList lines;
    lines.add("old");
    int changes = 0;
    // Set after "old" was added, so the counter sees the conversions alone.
    lines.onChange = [&](TStringList&) { ++changes; };
    // A separator at the end closes the last item and starts no empty one: "a;;b;" gives three
    // lines, and joining them gives "a;;b".
    semicolonListToStrings("a;;b;", lines);
    EXPECT_EQ(semicolonLines(lines), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(changes, 1); // one update bracket
    EXPECT_EQ(stringsToSemicolonList(lines), "a;;b");
    semicolonListToStrings("", lines);
    EXPECT_EQ(lines.count(), 0);
    EXPECT_EQ(stringsToSemicolonList(lines), "");
}

TEST(SemicolonList, CuttingAtCharacters)
{
    std::string item, rest = "a;b";
    nextSemicolonItem(item, rest);
    EXPECT_EQ(item, "a");
    EXPECT_EQ(rest, "b");
    // Without a separator left, the whole remainder becomes the item and the remainder turns
    // empty, which ends a caller's loop.
    nextSemicolonItem(item, rest);
    EXPECT_EQ(item, "b");
    EXPECT_EQ(rest, "");

    std::string head, tail = "file.tar.gz";
    cutAtDot(head, tail);
    EXPECT_EQ(head, "file");
    EXPECT_EQ(tail, "tar.gz");
    tail = "k=v=w";
    cutAtChar(head, tail, '=');
    EXPECT_EQ(head, "k");
    EXPECT_EQ(tail, "v=w");
    std::u16string wHead, wTail = u"\u00E4|b";
    cutAtCharW(wHead, wTail, u'|');
    EXPECT_EQ(wHead, u"\u00E4");
    EXPECT_EQ(wTail, u"b");

    // Indexes count from 0. An index outside the list gives the same "" as an empty item, so the
    // result cannot tell the two apart.
    EXPECT_EQ(getNthItem(0, ',', "x,y"), "x");
    EXPECT_EQ(getNthItem(1, ',', "x,y"), "y");
    EXPECT_EQ(getNthItem(2, ',', "x,y"), "");
    EXPECT_EQ(getNthItem(1, ',', "x,,z"), "");
    EXPECT_EQ(getNthItem(-1, ',', "x,y"), "");
}

TEST(CsvFields, QuotedAndPlainFields)
{
    struct Case {
        const char* line;
        char sep;
        std::vector<std::string> fields;
    };
    // Either kind of quote may enclose a field; inside it separators are content and a doubled
    // quote stands for one. A quote left open runs to the end of the line. "a;b;" yields two
    // fields, while the leading separator of ";x" does yield an empty first one.
    const Case cases[] = {
        {"\"a;b\";c", ';', {"a;b", "c"}},  {"a;b;", ';', {"a", "b"}},
        {"'it''s';x", ';', {"it's", "x"}}, {"\"say \"\"hi\"\"\"", ';', {"say \"hi\""}},
        {"\"open;end", ';', {"open;end"}}, {";x", ';', {"", "x"}},
        {"a\tb c", '\t', {"a", "b c"}},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        std::vector<std::string> fields;
        std::string field;
        // Each call has to shorten the line, or this loop would not end.
        while (!line.empty()) {
            nextCsvField(field, line, c.sep);
            fields.push_back(field);
        }
        EXPECT_EQ(fields, c.fields) << c.line;
    }
    std::string field = "x", line;
    // An empty line must still clear the field, or the caller would see the former "x".
    nextCsvField(field, line, ';');
    EXPECT_EQ(field, "");

    // Reading stops at the closing quote, which drops "rest". Text that does not start with the
    // quote comes back unchanged, and the quote character '\0' turns unquoting off.
    EXPECT_EQ(dequoteField("\"a\"\"b\"rest", '"'), "a\"b");
    EXPECT_EQ(dequoteField("plain", '"'), "plain");
    EXPECT_EQ(dequoteField("\"q\"", '\0'), "\"q\"");
}

TEST(CsvFields, LinesBecomeTabLines)
{
    TStringList semicolons;
    // No line holds a TAB, so the semicolon separates. Quotes are resolved on the way: the
    // semicolon inside "x;y" survives as content.
    setLines(semicolons, {"a;b;", "\"x;y\";z", ""});
    csvLinesToTabLines(semicolons);
    EXPECT_EQ(semicolonLines(semicolons), (std::vector<std::string>{"a\tb", "x;y\tz", ""}));

    // One TAB anywhere makes TAB the separator of every line.
    TStringList tabs;
    setLines(tabs, {"a;b", "c\td"});
    csvLinesToTabLines(tabs);
    EXPECT_EQ(semicolonLines(tabs), (std::vector<std::string>{"a;b", "c\td"}));
}
