// Object slots stay with their lines through every operation that reorders, adds or removes lines, whether the
// list had objects before the operation or gets its first one through it.
#include "foundation/StringList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using ObjectLines = std::vector<std::pair<std::string, std::intptr_t>>;

// Reads the lines once through items() and once by index. A mismatch between the two fails the
// running test here, before the caller compares the result with its expectation.
ObjectLines linesWithObjects(const TStringList& list)
{
    ObjectLines out;
    for (const TStringList::Item& item : list.items())
        out.emplace_back(item.text, reinterpret_cast<std::intptr_t>(item.object));
    // The index accessors must agree with the items.
    for (int i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list.strings(i), out[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(list.objectInt(i), out[static_cast<std::size_t>(i)].second);
    }
    return out;
}

// One operation and the lines it must leave, each with its object as an integer; 0 stands for a
// null object.
struct ObjectCase {
    const char* name;
    bool withObjects; // start from "c"=3, "a"=1, "b"=2 instead of the same lines without objects
    std::function<void(TStringList&)> apply;
    ObjectLines expected;
};

class StringListObjects : public testing::TestWithParam<ObjectCase>
{
};

// Each case starts from the same three unsorted lines, so an object left behind at its old index
// shows up next to the wrong text. Without objects, 0 is passed for each line, and the operation
// itself may then bring the list its first object.
TEST_P(StringListObjects, StayWithTheirLines)
{
    const ObjectCase& c = GetParam();
    TStringList list;
    for (const auto& [text, object] : ObjectLines{{"c", 3}, {"a", 1}, {"b", 2}})
        list.addObjectInt(text, c.withObjects ? object : 0);
    c.apply(list);
    EXPECT_EQ(linesWithObjects(list), c.expected);
}

// Cases with false start without objects: when the first one arrives, the lines around it must
// still read null. In AddStringsOfItself the source grows while it is read, so only the three
// lines it had at the start may be added.
const std::vector<ObjectCase> kObjectCases = {
    {"NoneSetReadNull", false, [](TStringList&) {}, {{"c", 0}, {"a", 0}, {"b", 0}}},
    {"FirstObjectBySet", false, [](TStringList& l) { l.setObjectInt(1, 7); }, {{"c", 0}, {"a", 7}, {"b", 0}}},
    {"NullSetKeepsNull", false, [](TStringList& l) { l.setObject(1, nullptr); }, {{"c", 0}, {"a", 0}, {"b", 0}}},
    {"FirstObjectByInsert",
     false,
     [](TStringList& l) { l.insert(1, "x", reinterpret_cast<void*>(9)); },
     {{"c", 0}, {"x", 9}, {"a", 0}, {"b", 0}}},
    {"FirstObjectByAppend",
     false,
     [](TStringList& l) { l.addObjectInt("x", 9); },
     {{"c", 0}, {"a", 0}, {"b", 0}, {"x", 9}}},
    {"InsertWithoutObject", true, [](TStringList& l) { l.insert(0, "x"); }, {{"x", 0}, {"c", 3}, {"a", 1}, {"b", 2}}},
    {"Erase", true, [](TStringList& l) { l.erase(1); }, {{"c", 3}, {"b", 2}}},
    {"Exchange", true, [](TStringList& l) { l.exchange(0, 2); }, {{"b", 2}, {"a", 1}, {"c", 3}}},
    {"MoveForward", true, [](TStringList& l) { l.move(0, 2); }, {{"a", 1}, {"b", 2}, {"c", 3}}},
    {"MoveBackward", true, [](TStringList& l) { l.move(2, 0); }, {{"b", 2}, {"c", 3}, {"a", 1}}},
    {"Sort", true, [](TStringList& l) { l.sort(); }, {{"a", 1}, {"b", 2}, {"c", 3}}},
    {"SortWithoutObjects", false, [](TStringList& l) { l.sort(); }, {{"a", 0}, {"b", 0}, {"c", 0}}},
    {"CustomSortDescending",
     true,
     [](TStringList& l) {
         // The comparison gets line indices and looks the objects up in the list. Taking a's
         // object from b's puts the larger first: 3, 2, 1.
         l.customSort(
             [](const TStringList& s, int a, int b) { return static_cast<int>(s.objectInt(b) - s.objectInt(a)); });
     },
     {{"c", 3}, {"b", 2}, {"a", 1}}},
    {"SortedAddTakesItsPlace",
     true,
     [](TStringList& l) {
         l.setSorted(true);
         // The list is in order by now, so "bb" goes between "b" and "c", and the 5 has to go in
         // at that index, not at the end.
         l.addObjectInt("bb", 5);
     },
     {{"a", 1}, {"b", 2}, {"bb", 5}, {"c", 3}}},
    {"AddStringsCarriesObjects",
     false,
     [](TStringList& l) {
         // The target has no objects yet and the 8 belongs to the second line added, so it must
         // land at index 4 with null for the four lines before it.
         TStringList other;
         other.add("y");
         other.addObjectInt("z", 8);
         l.addStrings(other);
     },
     {{"c", 0}, {"a", 0}, {"b", 0}, {"y", 0}, {"z", 8}}},
    {"AddStringsOfItself",
     true,
     [](TStringList& l) { l.addStrings(l); },
     {{"c", 3}, {"a", 1}, {"b", 2}, {"c", 3}, {"a", 1}, {"b", 2}}},
    {"CopyKeepsObjects", true, [](TStringList& l) { l = TStringList(l); }, {{"c", 3}, {"a", 1}, {"b", 2}}},
    {"CommaTextDropsObjects", true, [](TStringList& l) { l.setCommaText("p,q"); }, {{"p", 0}, {"q", 0}}},
    {"ClearThenAddStartsWithout",
     true,
     [](TStringList& l) {
         // Clearing must drop the objects along with the lines, or the new first line would take
         // over the 3 that belonged to "c".
         l.clear();
         l.add("n");
     },
     {{"n", 0}}},
    {"SetStringKeepsObject", true, [](TStringList& l) { l.setString(0, "z"); }, {{"z", 3}, {"a", 1}, {"b", 2}}},
    {"CapacityKeepsObjects", true, [](TStringList& l) { l.setCapacity(100); }, {{"c", 3}, {"a", 1}, {"b", 2}}},
    {"TrimKeepsObjects",
     true,
     [](TStringList& l) {
         l.setCapacity(100);
         // Leaves room for about one more line. The objects must survive both the growing and the
         // shrinking, and the line added afterwards starts with null.
         l.trimCapacity(1);
         l.add("d");
     },
     {{"c", 3}, {"a", 1}, {"b", 2}, {"d", 0}}},
};

// The case name becomes part of the test name, so GoogleTest needs it unique and made of letters,
// digits and underscores. The table has to stand above this line, as globals of one file are
// initialized in order.
INSTANTIATE_TEST_SUITE_P(Operations, StringListObjects, testing::ValuesIn(kObjectCases),
                         [](const testing::TestParamInfo<ObjectCase>& info) { return info.param.name; });

TEST(StringListCapacity, TrimGivesBackRoomBeyondTheSpareButNeverLines)
{
    TStringList list;
    list.setCapacity(1000);
    for (const char* text : {"a", "b", "c"})
        list.add(text);
    // Three lines and five spare make 8. The upper check stays loose, as the list may keep
    // somewhat more than asked for.
    list.trimCapacity(5);
    EXPECT_GE(list.capacity(), 8);
    EXPECT_LT(list.capacity(), 1000);
    const int trimmed = list.capacity();
    list.trimCapacity(100); // more room than held: nothing to give back
    EXPECT_EQ(list.capacity(), trimmed);
    // A negative spare must not reach into the lines: 3 - 1 would leave room for only two of them.
    list.trimCapacity(-1);
    EXPECT_GE(list.capacity(), 3);
    EXPECT_EQ(list.commaText(), "a,b,c");
}

TEST(StringListObjectLookup, FindsTheFirstLineOfAnObject)
{
    TStringList list;
    // An empty list has no line to answer with, not even for null.
    EXPECT_EQ(list.indexOfObject(nullptr), -1);
    list.add("a");
    list.add("b");
    // A line without an object counts as holding null, so the first line matches although no
    // object was ever set.
    EXPECT_EQ(list.indexOfObject(nullptr), 0);
    // The pointers are plain numbers that serve only for comparison. Looking one up before any
    // object is set must find nothing.
    EXPECT_EQ(list.indexOfObject(reinterpret_cast<void*>(4)), -1);
    list.setObjectInt(1, 4);
    EXPECT_EQ(list.indexOfObject(reinterpret_cast<void*>(4)), 1);
    EXPECT_EQ(list.indexOfObject(nullptr), 0);
    // An index behind the last line reads as null.
    EXPECT_EQ(list.objects(5), nullptr);
}

} // namespace
