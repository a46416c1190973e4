#include "foundation/SLUnit.h"
#include "foundation/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> listLines(const TStringList& list)
{
    std::vector<std::string> out;
    for (const auto& item : list.items())
        out.push_back(item.text);
    return out;
}

} // namespace

// A record of a key held by everyone is a list of tens of thousands of lines, set aside and put back for every list
// text built beside it: a move that copied made the keys page after a cancelled change quadratic.
TEST(StringList, AMoveTakesTheLinesAlongInsteadOfCopyingThem)
{
    TQStringList record;
    for (int i = 0; i < 100; ++i)
        record.add("L=" + std::string(40, 'a') + std::to_string(i));
    const char* first = record[0].data();

    TQStringList aside(std::move(record));
    EXPECT_EQ(aside[0].data(), first);
    EXPECT_EQ(aside.count(), 100);

    TQStringList back;
    back = std::move(aside);
    EXPECT_EQ(back[0].data(), first);
    EXPECT_EQ(back.count(), 100);
    EXPECT_EQ(back[99], "L=" + std::string(40, 'a') + "99");
}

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
        EXPECT_EQ(listLines(back), c.items) << c.text;
    }
}

TEST(StringListCommaText, ReadingSkipsBlanksAndSplitsAtControls)
{
    TStringList list;
    list.setCommaText("  a=1 , \"b=2 3\"\tc=4 d,");
    EXPECT_EQ(listLines(list), (std::vector<std::string>{"a=1", "b=2 3", "c=4", "d", ""}));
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
    EXPECT_EQ(listLines(list), (std::vector<std::string>{"Apple", "fig", "pear"}));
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

namespace
{

// What a sorted list holds after lines are added one by one, each put behind the equal ones already there, or
// dropped when the list ignores duplicates and holds an equal one.
struct SortedModel {
    bool caseSensitive = false;
    bool ignoreDuplicates = false;
    std::vector<std::pair<std::string, std::intptr_t>> lines;

    int compare(const std::string& a, const std::string& b) const
    {
        TStringList rules;
        rules.setCaseSensitive(caseSensitive);
        return rules.compareStrings(a, b);
    }
    int add(const std::string& text, std::intptr_t object)
    {
        std::size_t at = 0;
        while (at < lines.size() && compare(lines[at].first, text) <= 0) {
            if (ignoreDuplicates && compare(lines[at].first, text) == 0)
                return -1;
            ++at;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), {text, object});
        return static_cast<int>(at);
    }
};

std::vector<std::pair<std::string, std::intptr_t>> linesAndObjects(const TStringList& list)
{
    std::vector<std::pair<std::string, std::intptr_t>> out;
    for (const auto& item : list.items())
        out.emplace_back(item.text, reinterpret_cast<std::intptr_t>(item.object));
    return out;
}

} // namespace

// Lines come in any order, with names equal in all but letter case and equal outright, and reads of every kind fall
// between them: each read, and each answer of add that is read, finds what adding the lines one by one gives.
TEST(StringList, SortedListsHoldWhatAddingOneByOneGives)
{
    struct Case {
        const char* name;
        bool caseSensitive;
        bool ignoreDuplicates;
        bool withObjects;
        int readEvery; // a read after about this many adds; 0: only at the end
    };
    const Case cases[] = {
        {"duplicates accepted", false, false, true, 7},
        {"duplicates ignored", false, true, true, 7},
        {"case-sensitive, ignored", true, true, false, 5},
        {"case-sensitive, accepted", true, false, true, 3},
        {"ignored, read only at the end", false, true, true, 0},
        {"accepted, no objects, read at the end", false, false, false, 0},
    };
    const std::vector<std::string> words = {"Weiß", "weiss", "Öztürk", "anna", "Anna", "ANNA",
                                            "b",    "B",     "",       "z",    "a1",   "A1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        const auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        TStringList list;
        list.setCaseSensitive(c.caseSensitive);
        list.setSorted(true);
        list.setDuplicates(c.ignoreDuplicates ? TStringList::Duplicates::Ignore : TStringList::Duplicates::Accept);
        SortedModel model{c.caseSensitive, c.ignoreDuplicates, {}};
        for (int step = 0; step < 600; ++step) {
            std::string text = words[static_cast<std::size_t>(below(static_cast<int>(words.size())))];
            if (below(3) == 0)
                text += std::to_string(below(40));
            const std::intptr_t object = c.withObjects ? step + 1 : 0;
            const int expected = model.add(text, object);
            if (below(4) == 0) {
                const int index = list.addObjectInt(text, object);
                ASSERT_EQ(index, expected) << step;
            } else {
                (void)list.addObjectInt(text, object);
            }
            if (c.readEvery == 0 || below(c.readEvery) != 0)
                continue;
            switch (below(5)) {
            case 0:
                ASSERT_EQ(list.count(), static_cast<int>(model.lines.size())) << step;
                break;
            case 1: {
                const int at = below(static_cast<int>(model.lines.size()));
                ASSERT_EQ(list.strings(at), model.lines[static_cast<std::size_t>(at)].first) << step;
                ASSERT_EQ(list.objectInt(at), model.lines[static_cast<std::size_t>(at)].second) << step;
                break;
            }
            case 2: {
                int index = -1;
                const bool found = list.find(text, index);
                ASSERT_TRUE(found) << step;
                ASSERT_EQ(model.compare(model.lines[static_cast<std::size_t>(index)].first, text), 0) << step;
                ASSERT_TRUE(index == 0 ||
                            model.compare(model.lines[static_cast<std::size_t>(index) - 1].first, text) < 0);
                break;
            }
            case 3:
                ASSERT_EQ(linesAndObjects(list), model.lines) << step;
                break;
            default: {
                const TStringList copy(list);
                ASSERT_EQ(linesAndObjects(copy), model.lines) << step;
                break;
            }
            }
        }
        EXPECT_EQ(linesAndObjects(list), model.lines);
        // Made unsorted, the list keeps that order and takes lines where it is told.
        list.setSorted(false);
        EXPECT_TRUE(list.insert(0, "first"));
        EXPECT_EQ(list.strings(0), "first");
        EXPECT_EQ(list.strings(1), model.lines.front().first);
    }
}

// A list of a hundred thousand persons is filled in no order of names: every line used to move all the lines behind
// its place, which made a list of all persons take seconds. Now each line moves a few times in all.
TEST(StringList, FillingASortedListMovesEachLineAFewTimes)
{
    for (const auto duplicates : {TStringList::Duplicates::Ignore, TStringList::Duplicates::Accept}) {
        constexpr int kLines = 20000;
        TStringList list;
        list.setSorted(true);
        list.setDuplicates(duplicates);
        const std::int64_t before = TStringList::linesMovedForInserts();
        for (int i = kLines; i > 0; --i)
            (void)list.addObjectInt("Person " + std::to_string(i % 5000), i);
        const int count = list.count();
        EXPECT_LE(TStringList::linesMovedForInserts() - before, 4 * kLines);
        EXPECT_EQ(count, duplicates == TStringList::Duplicates::Ignore ? 5000 : kLines);
        EXPECT_EQ(list.strings(0), "Person 0");
        // Of equal names the first that came is kept, or comes first.
        EXPECT_EQ(list.objectInt(0), 20000);
        if (duplicates == TStringList::Duplicates::Ignore) {
            EXPECT_EQ(list.strings(1), "Person 1");
            EXPECT_EQ(list.objectInt(1), 15001);
        } else {
            EXPECT_EQ(list.strings(1), "Person 0");
            EXPECT_EQ(list.objectInt(1), 15000);
        }
        EXPECT_EQ(list.strings(count - 1), "Person 999");
    }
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
    EXPECT_EQ(listLines(list), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(list.objectInt(0), 1001);
    EXPECT_EQ(list.indexOfObject(reinterpret_cast<void*>(1001)), 0);
    list.move(0, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(listLines(list), (std::vector<std::string>{"a", "b"}));
}

TEST(StringList, CustomSortByObject)
{
    TStringList list;
    list.addObjectInt("three", 3);
    list.addObjectInt("one", 1);
    list.addObjectInt("two", 2);
    list.customSort(
        [](const TStringList& l, int a, int b) { return static_cast<int>(l.objectInt(a) - l.objectInt(b)); });
    EXPECT_EQ(listLines(list), (std::vector<std::string>{"one", "two", "three"}));
}

// ---- edits inside long lines ----

namespace
{

// A line as the database holds a key issued to many: a list of ids, then a long field.
std::string longLine(int ids)
{
    std::string text = "i=7,c=4,l5=";
    for (int i = 0; i < ids; ++i)
        text += (i > 0 ? ";" : "") + std::to_string(100000 + i);
    return text + ",r=" + std::string(6000, 'x');
}

} // namespace

// Edits of long listLines (more of them than keep a gap at once) at drifting and random places, between reads of every
// kind and changes of the lines around them: each read finds the text that the same edits of plain strings leave.
TEST(StringListInLineEdits, EveryReadFindsWhatTheEditsLeft)
{
    struct Case {
        const char* name;
        int longLines;
        bool drifting; // near the last edit, as a list emptied in order is
        unsigned seed;
    };
    const Case cases[] = {
        {"one line, drifting", 1, true, 1},    {"one line, anywhere", 1, false, 2},
        {"three lines, drifting", 3, true, 3}, {"six lines, drifting", 6, true, 4},
        {"six lines, anywhere", 6, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(c.seed);
        const auto below = [&random](std::size_t n) {
            return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        TStringList list;
        std::vector<std::string> model;
        for (int i = 0; i < c.longLines; ++i) {
            model.push_back("short " + std::to_string(i));
            model.push_back(longLine(1500 + 100 * i));
        }
        for (const std::string& text : model)
            list.add(text);
        std::vector<std::size_t> cursor(model.size(), 11);
        for (int step = 0; step < 3000; ++step) {
            const std::size_t line = 2 * below(static_cast<std::size_t>(c.longLines)) + 1;
            std::string& text = model[line];
            std::size_t& at = cursor[line];
            at = c.drifting ? std::min(text.size(), at + below(9)) : below(text.size() + 1);
            const std::size_t what = below(10);
            if (what < 6) {
                const std::size_t count = 1 + below(8);
                list.eraseInString(static_cast<int>(line), at, count);
                text.erase(std::min(at, text.size()), count);
            } else {
                const std::string added = ";" + std::to_string(step);
                list.insertInString(static_cast<int>(line), at, added);
                text.insert(std::min(at, text.size()), added);
            }
            // Reads that go around a gap, at every step.
            ASSERT_EQ(list.lengthOf(static_cast<int>(line)), text.size()) << step;
            const std::size_t from = below(text.size() + 1), count = below(300);
            const auto [before, behind] = list.piecesOf(static_cast<int>(line), from, count);
            ASSERT_EQ(std::string(before) + std::string(behind), text.substr(from, count)) << step;
            ASSERT_EQ(list.pieceOf(static_cast<int>(line), from, count), text.substr(from, count)) << step;
            // Now and then a read of the whole, or a change of the lines around.
            switch (below(40)) {
            case 0:
                ASSERT_EQ(list[static_cast<int>(line)], text) << step;
                break;
            case 1:
                ASSERT_EQ(listLines(list), model) << step;
                break;
            case 2: {
                const TStringList copy(list);
                ASSERT_EQ(listLines(copy), model) << step;
                break;
            }
            case 3: {
                std::string joined;
                for (const std::string& each : model)
                    joined += each + "\r\n";
                ASSERT_EQ(list.text(), joined) << step;
                break;
            }
            case 4:
                ASSERT_EQ(list.indexOf(text), static_cast<int>(line)) << step;
                break;
            case 5: // two long lines change places
                if (model.size() >= 4) {
                    list.exchange(1, 3);
                    std::swap(model[1], model[3]);
                    std::swap(cursor[1], cursor[3]);
                }
                break;
            case 6: // a line comes before and goes again
                list.insert(0, "first");
                ASSERT_EQ(list.strings(static_cast<int>(line) + 1), text) << step;
                list.erase(0);
                break;
            case 7: // the line replaced whole
                text = longLine(1200);
                list.setString(static_cast<int>(line), text);
                at = 11;
                break;
            default:
                break;
            }
        }
        EXPECT_EQ(listLines(list), model);
    }
}

// Items taken one by one out of a long line's list (in the order of the list, from its end, every second, through
// the whole list) move the line about once in all, whatever its length, and leave the line as plain strings do.
TEST(StringListInLineEdits, ItemsTakenOutOneByOneMoveTheLineAboutOnce)
{
    enum class Order { Forwards, Backwards, EverySecond };
    for (const Order order : {Order::Forwards, Order::Backwards, Order::EverySecond}) {
        for (const int ids : {1000, 4000}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(order)) + " of " + std::to_string(ids));
            TStringList list;
            list.add("before");
            list.add(longLine(ids));
            list.add("after");
            std::string model = list[1];
            const std::size_t listBegin = model.find("l5=") + 3;
            const auto itemAt = [&](int n) { return listBegin + static_cast<std::size_t>(n) * 7; };
            const std::int64_t movedBefore = TStringList::bytesMovedInLines();
            for (int n = 0; n < ids / 2; ++n) {
                std::size_t pos = 0, count = 7; // "100123;" or, the last of the list, ";100123"
                if (order == Order::Forwards)
                    pos = itemAt(0);
                else if (order == Order::Backwards)
                    pos = itemAt(ids - n - 1) - 1;
                else
                    pos = itemAt(n); // the items kept close up behind the ones taken out
                list.eraseInString(1, pos, count);
                model.erase(pos, count);
            }
            const std::size_t length = list.lengthOf(1);
            EXPECT_EQ(list[1], model);
            EXPECT_LE(TStringList::bytesMovedInLines() - movedBefore, static_cast<std::int64_t>(2 * length));
            EXPECT_EQ(listLines(list), (std::vector<std::string>{"before", model, "after"}));
        }
    }
}
