/*
 * Checks TWStringList, a list of UTF-16 lines with an object pointer beside each. The methods
 * ending in W take and give UTF-16, while Add, Get, IndexOf and the text methods work on bytes,
 * with UTF-8 for single lines, so both views of the same line are compared. Loading a text picks
 * the decoding by its mark and replaces the old lines. Indexes out of range are ignored or give an
 * empty result, and the capacity follows fixed growth steps that the tests pin down.
 */
#include "foundation/WideSLUnit.h"

#include "foundation/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Reads through GetCount and getW, so a wrong count shows up as well as a wrong line.
std::vector<std::u16string> wideLines(const TWStringList& list)
{
    std::vector<std::u16string> result;
    for (int i = 0; i < list.GetCount(); ++i)
        result.push_back(list.getW(i));
    return result;
}

// Bytes of UTF-16LE text after the given mark.
std::string utf16le(std::string_view mark, std::u16string_view text)
{
    std::string bytes(mark);
    for (char16_t unit : text) {
        // Low byte first: U+03A9 is stored as A9 03.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

using WideLines = std::vector<std::u16string>;

TEST(WideStringList, KeepsCharactersOutsideTheCodePage)
{
    TWStringList list;
    const std::u16string text = u"Schl\u00fcssel \u03a9 \U0001F511";
    list.addW(text);
    EXPECT_EQ(list.getW(0), text);
    EXPECT_EQ(list.Get(0), "Schl\xC3\xBCssel \xCE\xA9 \xF0\x9F\x94\x91");
    list.Add("\xCE\xA9");
    EXPECT_EQ(list.getW(1), u"\u03a9");
    // Reading outside the list, past the end or at -1, gives an empty line.
    EXPECT_EQ(list.Get(2), "");
    EXPECT_EQ(list.getW(-1), u"");
}

TEST(WideStringList, SetTextByMark)
{
    struct Case {
        const char* name;
        std::string bytes;
        WideLines expected;
    };
    // A line end after the last line adds no further line. LF CR is one end in UTF-16LE text but
    // two in text without a mark, where it leaves an empty line between d and e. The UTF-32LE mark
    // begins like the UTF-16LE one, yet such text loads nothing.
    const Case cases[] = {
        {"utf16le pairs and doubles", utf16le("\xFF\xFE", u"a\r\nb\n\n"), {u"a", u"b", u""}},
        {"utf16le lf cr is one end", utf16le("\xFF\xFE", u"a\n\rb\r\rc"), {u"a", u"b", u"", u"c"}},
        {"utf16le keeps wide text", utf16le("\xFF\xFE", u"\u03a9\r\n\U0001F511"), {u"\u03a9", u"\U0001F511"}},
        {"utf16le odd byte dropped", utf16le("\xFF\xFE", u"ab") + "x", {u"ab"}},
        {"utf16be loads nothing", "\xFE\xFF" + std::string("\0a", 2), {}},
        {"utf32le is not utf16le", std::string("\xFF\xFE\x00\x00", 4) + std::string("a\0\0\0", 4), {}},
        {"utf8 mark",
         "\xEF\xBB\xBF"
         "a\r\n\xCE\xA9\n\nb",
         {u"a", u"\u03a9", u"", u"b"}},
        {"utf8 mark only", "\xEF\xBB\xBF", {}},
        {"no mark", "a\r\nb\rc\nd\n\re\r\n", {u"a", u"b", u"c", u"d", u"", u"e"}},
        {"no mark is utf8", "\xC3\xBC", {u"\u00fc"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        TWStringList list;
        // The old line must be gone afterwards, also when the new text loads nothing.
        list.addW(u"old");
        list.SetTextStr(c.bytes);
        EXPECT_EQ(wideLines(list), c.expected) << c.name;
    }
}

TEST(WideStringList, IndexOfFollowsCaseSetting)
{
    TWStringList list;
    list.addW(u"Alpha");
    list.addW(u"\u00dcBER");
    EXPECT_EQ(list.indexOfW(u"alpha"), 0);
    EXPECT_EQ(list.indexOfW(u"\u00fcber"), 1);
    // The literal is split because b and e would be read as hex digits of the escape.
    EXPECT_EQ(list.IndexOf("\xC3\xBC"
                           "ber"),
              1);
    EXPECT_EQ(list.indexOfW(u"uber"), -1);
    list.setCaseSensitive(true);
    EXPECT_EQ(list.indexOfW(u"alpha"), -1);
    EXPECT_EQ(list.indexOfW(u"Alpha"), 0);
}

// The comparison is the locale's Unicode collation, not a comparison of code units: the two ways of writing an
// accented letter are the same line, in either case setting; a missing accent is not.
TEST(WideStringList, IndexOfComparesByUnicodeCollation)
{
    for (const bool caseSensitive : {false, true}) {
        TWStringList list;
        list.setCaseSensitive(caseSensitive);
        list.addW(u"Cafe\u0301"); // e and a combining acute accent
        list.addW(u"Stra\u00dfe");
        EXPECT_EQ(list.indexOfW(u"Caf\u00e9"), 0) << caseSensitive;
        EXPECT_EQ(list.indexOfW(u"Cafe"), -1) << caseSensitive;
        EXPECT_EQ(list.indexOfW(u"Stra\u00dfe"), 1) << caseSensitive;
        // With case sensitivity the probe differs only in case; without it, case is no difference,
        // so the probe lacks an s instead.
        EXPECT_EQ(list.indexOfW(caseSensitive ? u"CAF\u00c9" : u"Strase"), -1) << caseSensitive;
    }
}

TEST(WideStringList, ChangingOperationsIgnoreBadIndexes)
{
    // The objects are locals: the list may hold their addresses but must not free them.
    int a = 1, b = 2;
    TWStringList list;
    list.addObjectW(u"a", &a);
    list.addObjectW(u"b", &b);
    // With two lines, index 2 is the count and still valid for inserting. The count is then 3, so
    // 4 is out of range.
    list.insertW(2, u"c"); // at count: appends
    list.insertW(4, u"x"); // past count: ignored
    list.insertW(-1, u"x");
    list.insertW(0, u"z", &b);
    EXPECT_EQ(wideLines(list), (WideLines{u"z", u"a", u"b", u"c"}));
    EXPECT_EQ(list.GetObject(0), &b);
    EXPECT_EQ(list.GetObject(9), nullptr);
    list.PutObject(9, &a);
    // The list has four lines, so 4 is the first index that these calls must ignore.
    list.Delete(4);
    list.Exchange(0, 4);
    list.Move(0, 4);
    list.Move(-1, 0);
    EXPECT_EQ(wideLines(list), (WideLines{u"z", u"a", u"b", u"c"}));

    // The target index counts after the line is taken out: z leaves a, b, c and goes in at 2. Its
    // object moves with it.
    list.Move(0, 2);
    EXPECT_EQ(wideLines(list), (WideLines{u"a", u"b", u"z", u"c"}));
    EXPECT_EQ(list.GetObject(2), &b);
    list.Exchange(0, 3);
    EXPECT_EQ(wideLines(list), (WideLines{u"c", u"b", u"z", u"a"}));
    EXPECT_EQ(list.GetObject(3), &a);
    list.Delete(1);
    EXPECT_EQ(wideLines(list), (WideLines{u"c", u"z", u"a"}));
    // Each line is followed by CR LF, the last one too.
    EXPECT_EQ(list.GetTextStr(), "c\r\nz\r\na\r\n");
}

TEST(WideStringList, CapacityGrowth)
{
    TWStringList list;
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i) {
        list.addW(u"x");
        // Only changes are recorded, so seen holds the growth steps and not one entry per line.
        if (seen.empty() || seen.back() != list.GetCapacity())
            seen.push_back(list.GetCapacity());
    }
    // The steps are 4 up to a capacity of 8, then 16, and above 64 a quarter of the capacity
    // rounded down: 76 + 19 = 95, 95 + 23 = 118.
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    list.SetCapacity(50); // below the count
    EXPECT_EQ(list.GetCapacity(), 118);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(WideStringList, AddStringsCopiesLinesWithObjects)
{
    int tag = 7;
    TWStringList source;
    source.addObjectW(u"\U0001F511", &tag);
    source.addW(u"b");
    TWStringList target;
    target.addW(u"a");
    target.AddStrings(source);
    EXPECT_EQ(wideLines(target), (WideLines{u"a", u"\U0001F511", u"b"}));
    EXPECT_EQ(target.GetObject(1), &tag);
    // Three lines fit into the four places made by the first addW, so nothing grows.
    EXPECT_EQ(target.GetCapacity(), 4);

    TWStringList big;
    for (int i = 0; i < 10; ++i)
        big.addW(u"x");
    target.AddStrings(big);
    // 3 + 10 = 13, where growing line by line would have gone from 4 over 8 and 12 to 28.
    EXPECT_EQ(target.GetCapacity(), 13); // raised once to the sum

    // The count has to be taken before the first line is added, as a loop up to the live count
    // would never end.
    target.AddStrings(target); // doubling itself ends
    EXPECT_EQ(target.GetCount(), 26);

    // The lines of a TStringList are taken as UTF-8 and widened, and their objects come along.
    TStringList narrow;
    narrow.addObject("\xCE\xA9", &tag);
    target.AddStrings(narrow);
    EXPECT_EQ(target.getW(26), u"\u03a9");
    EXPECT_EQ(target.GetObject(26), &tag);
}

} // namespace
