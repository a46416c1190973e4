#include "foundation/StringList.h"

#include <gtest/gtest.h>

namespace
{

std::vector<std::string> lines(const TStringList& list)
{
    std::vector<std::string> out;
    for (const auto& item : list.items())
        out.push_back(item.text);
    return out;
}

} // namespace

TEST(StringListCommaText, WritesAndReadsBack)
{
    struct Case {
        std::vector<std::string> items;
        std::string text;
    } cases[] = {
        {{"i=1", "c=5"}, "i=1,c=5"},
        {{"n=a,b", "r=say \"hi\""}, "\"n=a,b\",\"r=say \"\"hi\"\"\""},
        {{"x=", "", "y"}, "x=,,y"},
        {{""}, "\"\""},
        {{"tab\there", "ctl\x1E"
                       "ok"},
         "\"tab\there\",\"ctl\x1E"
         "ok\""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        TStringList list;
        for (const auto& item : c.items)
            list.add(item);
        EXPECT_EQ(list.commaText(), c.text);
        TStringList back;
        back.setCommaText(c.text);
        EXPECT_EQ(lines(back), c.items) << c.text;
    }
}

TEST(StringListCommaText, ReadingSkipsBlanksAndSplitsAtControls)
{
    TStringList list;
    list.setCommaText("  a=1 , \"b=2 3\"\tc=4 d,");
    EXPECT_EQ(lines(list), (std::vector<std::string>{"a=1", "b=2 3", "c=4", "d", ""}));
}

TEST(StringList, NamesAndValues)
{
    TStringList list;
    list.setText("A=1\r\nnoname\nb=x=y\rC=");
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.indexOfName("a"), 0);
    EXPECT_EQ(list.indexOfName("noname"), -1);
    EXPECT_EQ(list.value("B"), "x=y");
    EXPECT_EQ(list.name(2), "b");
    EXPECT_EQ(list.valueFromIndex(3), "");
    list.setValue("c", "new");
    EXPECT_EQ(list.strings(3), "c=new");
    list.setValue("b", "");
    EXPECT_EQ(list.indexOfName("b"), -1);
    list.setValue("d", "4");
    EXPECT_EQ(list.text(), "A=1\r\nnoname\r\nc=new\r\nd=4\r\n");

    list.setCaseSensitive(true);
    EXPECT_EQ(list.indexOfName("a"), -1);
    EXPECT_EQ(list.indexOf("NONAME"), -1);
}

TEST(StringList, SortedListsFindAndInsertInOrder)
{
    TStringList list;
    list.add("pear");
    list.add("Apple");
    list.add("fig");
    list.setSorted(true);
    EXPECT_EQ(lines(list), (std::vector<std::string>{"Apple", "fig", "pear"}));
    EXPECT_EQ(list.add("banana"), 1);
    EXPECT_FALSE(list.insert(0, "zzz")); // a sorted list decides the place itself
    int index = -1;
    EXPECT_TRUE(list.find("FIG", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.indexOf("PEAR"), 3);
    list.setDuplicates(TStringList::Duplicates::Ignore);
    EXPECT_EQ(list.add("apple"), -1);
    EXPECT_EQ(list.count(), 4);
}

TEST(StringList, OutOfRangeIsHarmlessAndUpdatesNotifyOnce)
{
    TStringList list;
    int changes = 0;
    list.onChange = [&](TStringList&) { ++changes; };
    EXPECT_EQ(list.strings(3), "");
    EXPECT_EQ(list.objects(-1), nullptr);
    list.erase(0);
    list.setString(5, "x");
    list.move(0, 1);
    EXPECT_EQ(changes, 0);

    list.beginUpdate();
    list.add("a");
    list.addObjectInt("b", 1001);
    list.beginUpdate();
    list.exchange(0, 1);
    list.endUpdate();
    EXPECT_EQ(changes, 0);
    list.endUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lines(list), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(list.objectInt(0), 1001);
    EXPECT_EQ(list.indexOfObject(reinterpret_cast<void*>(1001)), 0);
    list.move(0, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(lines(list), (std::vector<std::string>{"a", "b"}));
}

TEST(StringList, CustomSortByObject)
{
    TStringList list;
    list.addObjectInt("three", 3);
    list.addObjectInt("one", 1);
    list.addObjectInt("two", 2);
    list.customSort(
        [](const TStringList& l, int a, int b) { return static_cast<int>(l.objectInt(a) - l.objectInt(b)); });
    EXPECT_EQ(lines(list), (std::vector<std::string>{"one", "two", "three"}));
}
