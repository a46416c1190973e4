#include "RecordTestSupport.h"

#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/RecordParseCount.h"
#include "store/StoredValue.h"

#include <algorithm>
#include <filesystem>

namespace
{

class LinksTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        openEmpty();
        door = db.newNamedRecord(3, "T\xC3\xBCr 1", "");
        cylinder = db.newNamedRecord(6, "Z1", "");
        key = db.newNamedRecord(4, "S1", "");
    }
    // The raw items of a record's line (the plain link lists appear as they are).
    bool lineHas(std::int32_t id, const std::string& item)
    {
        TQStringList items;
        items.setCommaText(lineOf(id));
        return items.indexOf(item) >= 0;
    }
    std::int32_t door = 0, cylinder = 0, key = 0;
};

TEST_F(LinksTest, LinkIsStoredPlainOnBothSidesAndOnlyOnce)
{
    db.link(door, cylinder, 3, 6);
    db.link(door, cylinder, 3, 6);
    db.link(key, cylinder, 4, 6);
    EXPECT_TRUE(lineHas(door, "l6=" + std::to_string(cylinder)));
    EXPECT_TRUE(lineHas(cylinder, "l3=" + std::to_string(door)));
    EXPECT_TRUE(lineHas(cylinder, "l4=" + std::to_string(key)));
    EXPECT_TRUE(db.isLinked(cylinder, 3, door));
    EXPECT_EQ(db.countLinks(door, 6), 1);
    EXPECT_TRUE(db.hasAnyLinks(key));

    db.addLinkOneWay(door, door, 3); // never to itself
    db.addLinkOneWay(door, 0, 3);
    EXPECT_FALSE(db.hasLinks(door, 3));

    db.unlink(door, cylinder, 3, 6);
    EXPECT_TRUE(lineHas(door, "l6=")); // an emptied list stays as an empty item
    EXPECT_FALSE(db.isLinked(cylinder, 3, door));
    EXPECT_FALSE(db.hasAnyLinks(door));
}

TEST_F(LinksTest, StoredListsAreReadLeniently)
{
    struct Case {
        const char* stored;
        std::vector<std::int32_t> ids;
        std::int32_t first;
        std::int32_t only;
    };
    const Case cases[] = {
        {"12;;x;7", {12, 7}, 12, 0}, {"12", {12}, 12, 12}, {"12;", {12}, 12, 12}, {"12;7", {12, 7}, 12, 0},
        {"x;7", {7}, 0, 0},          {"", {}, 0, 0},       {"-3;5", {5}, 0, 0},
    };
    for (const Case& c : cases) {
        TStringList items;
        items.add("i=" + std::to_string(key));
        items.add("c=4");
        items.add(std::string("l9=") + c.stored);
        db.putRecordLine(key, items.commaText());
        TItemList list;
        db.getLinks(key, 9, list);
        EXPECT_EQ(ids(list), c.ids) << c.stored;
        EXPECT_EQ(db.firstLink(key, 9), c.first) << c.stored;
        EXPECT_EQ(db.onlyLink(key, 9), c.only) << c.stored;
        EXPECT_EQ(db.getLinkText(key, 9), c.stored);
    }
    EXPECT_EQ(db.firstLink(key, 0), 0);
}

// A link added to a record other than the current one goes into its stored line as it stands.
TEST_F(LinksTest, LinkToAnotherRecordIsAddedToItsStoredLine)
{
    struct Case {
        const char* items; // after "i=..,c=2,"
        const char* list;  // the building's "l5" afterwards
    };
    const Case cases[] = {
        {"n=Haus", "7"},
        {"n=Haus,l5=", "7"},
        {"l5=12;70;17,n=Haus", "12;70;17;7"}, // 7 only inside other ids
        {"l5=12;007,n=Haus", "12;007"},       // already there, spelled otherwise
        {"\"x=1,l5=7\",l5=12", "12;7"},       // a quoted item is no list
        {"\"n=Haus A\", L5=3 , r=x", "3;7"},  // blanks around items, the key in upper case
    };
    const std::int32_t house = db.newNamedRecord(2, "Haus", "");
    for (const Case& c : cases) {
        db.putRecordLine(house, "i=" + std::to_string(house) + ",c=2," + c.items);
        (void)db.getField(key, "n");
        ASSERT_NE(db.currentRecordId(), house);
        db.addLinkOneWay(house, 7, 5);
        EXPECT_EQ(db.getLinkText(house, 5), c.list) << c.items;
    }
    db.putRecordLine(house, "i=" + std::to_string(house) + ",c=2,\"x=1,l5=7\",n=Haus");
    (void)db.getField(key, "n");
    db.addLinkOneWay(house, 7, 5);
    EXPECT_TRUE(lineHas(house, "x=1,l5=7"));
    EXPECT_TRUE(lineHas(house, "n=Haus"));
    EXPECT_TRUE(lineHas(house, "l5=7"));
}

// A link removed from a record other than the current one goes from its stored line as it stands, the record left
// as it was otherwise and not made current; the list comes out as the current record's would.
TEST_F(LinksTest, LinkRemovedFromAnotherRecordLeavesItsStoredLine)
{
    struct Case {
        const char* items; // after "i=..,c=2,"
        const char* list;  // the building's "l5" afterwards
        bool unchanged = false;
    };
    const Case cases[] = {
        {"l5=7,n=Haus", ""},
        {"l5=12;7;17,n=Haus", "12;17"},
        {"l5=7;70;7", "70"},
        {"l5=12;;x;007", "12;x"},             // empty items go, a number spelled otherwise counts
        {"n=Haus,l5=12;;70", "12;;70", true}, // not linked: the line stays as it is
        {"n=Haus", "", true},                 // no list at all
        {"\"x=1,l5=7\",l5=12;7", "12"},       // a quoted item is no list
        {"\"n=Haus A\", L5=3;7 , r=x", "3"},  // blanks around items, the key in upper case
    };
    const std::int32_t house = db.newNamedRecord(2, "Haus", "");
    for (const Case& c : cases) {
        // The same change made on the current record, for comparison.
        db.putRecordLine(house, "i=" + std::to_string(house) + ",c=2," + c.items);
        db.removeLinkOneWay(house, 7, 5);
        const std::string asCurrent = db.getLinkText(house, 5);

        const std::string stored = "i=" + std::to_string(house) + ",c=2," + c.items;
        db.putRecordLine(house, stored);
        const std::string before = lineOf(house);
        (void)db.getField(key, "n");
        db.removeLinkOneWay(house, 7, 5);
        EXPECT_NE(db.currentRecordId(), house) << c.items;
        if (c.unchanged) {
            EXPECT_EQ((*db.recordList())[db.lineOfId(house)], before) << c.items;
        }
        EXPECT_EQ(db.getLinkText(house, 5), c.list) << c.items;
        EXPECT_EQ(asCurrent, c.list) << c.items;
    }
}

// Links taken one after another out of a record that is not the current one, in any order and with links added
// between them: after each the stored list is the one the current record's removal makes (each spelling of the id
// gone, empty items gone), also when the list named a partner twice.
TEST_F(LinksTest, LinksTakenOutOfAnotherRecordOneByOneLeaveTheListTheCurrentRecordWould)
{
    struct Step {
        char what; // '-' take out, '+' add
        std::int32_t partner;
    };
    struct Case {
        const char* list;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"3;4;5;6;7", {{'-', 3}, {'-', 4}, {'-', 5}, {'-', 6}, {'-', 7}}},
        {"3;4;5;6;7", {{'-', 7}, {'-', 6}, {'-', 5}, {'-', 3}, {'-', 4}}},
        {"3;4;5;6;7", {{'-', 5}, {'-', 9}, {'-', 3}, {'+', 9}, {'-', 7}, {'+', 2}, {'-', 9}, {'-', 2}, {'+', 3}}},
        {"30;3;33;303", {{'-', 3}, {'-', 33}, {'-', 30}, {'-', 303}, {'+', 3}, {'-', 3}}},
        {"3;;4;5;", {{'-', 3}, {'-', 5}, {'-', 4}}},         // empty items go with the first removal
        {"3;4;03;5;4", {{'-', 5}, {'-', 4}, {'-', 3}}},      // a partner named twice goes whole each time
        {"3;4;5", {{'-', 4}, {'+', 3}, {'+', 6}, {'-', 3}}}, // adding what is listed changes nothing
    };
    const auto takenOut = [](std::string list, const Step& step) {
        std::string out;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = std::min(list.find(';', start), list.size());
            const std::string item = list.substr(start, end - start);
            const bool same = !item.empty() && std::stoi(item) == step.partner;
            if (step.what == '+' ? !item.empty() : !item.empty() && !same)
                out += (out.empty() ? "" : ";") + item;
            if (step.what == '+' && same)
                return list;
            if (end == list.size())
                break;
            start = end + 1;
        }
        if (step.what == '+')
            return list.empty() ? std::to_string(step.partner) : list + ";" + std::to_string(step.partner);
        return out;
    };
    const std::int32_t house = db.newNamedRecord(2, "Haus", "");
    for (const Case& c : cases) {
        db.putRecordLine(house, "i=" + std::to_string(house) + ",c=2,n=Haus,l5=" + c.list + ",r=x");
        (void)db.getField(key, "n");
        std::string expected = c.list;
        for (const Step& step : c.steps) {
            if (step.what == '+')
                db.addLinkOneWay(house, step.partner, 5);
            else
                db.removeLinkOneWay(house, step.partner, 5);
            expected = takenOut(expected, step);
            ASSERT_NE(db.currentRecordId(), house);
            const std::string line = (*db.recordList())[db.lineOfId(house)];
            EXPECT_EQ(line, "i=" + std::to_string(house) + ",c=2,n=Haus,l5=" + expected + ",r=x")
                << c.list << " after " << step.what << step.partner;
        }
    }
}

// A building losing its persons one by one: its long list is neither split nor its line parsed again for each of
// them (each person is parsed once, to be deleted).
TEST_F(LinksTest, ALongListLosingItsLinksOneByOneIsReadOnce)
{
    constexpr int kPersons = 400;
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "the last linked first" : "in the order of linking");
        const std::int32_t house = db.newNamedRecord(2, "Haus", "");
        std::vector<std::int32_t> persons;
        {
            TUpdateBracket made(db); // saved once, not at every link
            for (int i = 0; i < kPersons; ++i) {
                persons.push_back(db.newNamedRecord(5, "P" + std::to_string(i), ""));
                db.link(persons.back(), house, 5, 2);
            }
        }
        if (reversed)
            std::reverse(persons.begin(), persons.end());
        const std::int64_t splitBefore = LinkItemsSplitCount();
        const std::int64_t parsedBefore = RecordParseCount();
        {
            TUpdateBracket update(db);
            for (const std::int32_t person : persons)
                ASSERT_TRUE(db.deleteRecord(person));
        }
        EXPECT_LT(LinkItemsSplitCount() - splitBefore, 5 * kPersons);
        EXPECT_LT(RecordParseCount() - parsedBefore, kPersons + kPersons / 2);
        EXPECT_FALSE(db.hasLinks(house, 5));
    }
}

// A record with a long line that a read made current (a key issued to thousands, returned holder by holder) loses its
// links and gets its count where its line stands: the parsed record is neither split nor joined for each of them,
// and the line ends as the parsed record would have left it.
TEST_F(LinksTest, ACurrentRecordWithALongLineIsChangedWhereItsLineStands)
{
    constexpr int kPersons = 2400; // the line stays long after the 400 go
    const std::int32_t house = db.newNamedRecord(2, "Haus", "");
    std::vector<std::int32_t> persons;
    std::string expected;
    {
        TUpdateBracket made(db);
        for (int i = 0; i < kPersons; ++i) {
            persons.push_back(db.newNamedRecord(5, "P" + std::to_string(i), ""));
            db.link(persons.back(), house, 5, 2);
        }
        db.setField(house, "cnt", "0");
    }
    const std::int64_t splitBefore = LinkItemsSplitCount();
    {
        TUpdateBracket update(db);
        EXPECT_EQ(db.getFieldByLetter(house, 'n'), "Haus"); // the house is current now
        for (int i = 0; i < 400; ++i) {
            db.removeLinkOneWay(house, persons[static_cast<std::size_t>(i)], 5);
            db.setField(house, "cnt", std::to_string(i + 1));
            db.flushCache(); // as the end of each handover does
        }
        EXPECT_EQ(db.getField(house, "cnt"), "400");
    }
    EXPECT_LT(LinkItemsSplitCount() - splitBefore, 5 * kPersons);
    for (int i = 400; i < kPersons; ++i)
        expected += (i > 400 ? ";" : "") + std::to_string(persons[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(lineHas(house, "l5=" + expected));
    EXPECT_EQ(db.getField(house, "cnt"), "400");
}

// Links taken one by one out of a long line leave a gap in its text until the line is read whole: whatever reads the
// line between them (the line itself, its list, a field behind the list, a reload finding the file unchanged, the
// save, another workstation, a refused save, an abandoned change) finds it exactly as the removals left it.
TEST_F(LinksTest, WhatReadsALineBetweenItsRemovalsFindsWhatTheyLeft)
{
    constexpr int kPersons = 600;
    const std::int32_t house = db.newNamedRecord(2, "Haus", "");
    std::vector<std::int32_t> persons;
    const std::string remark(6000, 'r'); // behind the list, so that the line's rest is long
    {
        TUpdateBracket made(db);
        for (int i = 0; i < kPersons; ++i) {
            persons.push_back(db.newNamedRecord(5, "P" + std::to_string(i), ""));
            db.link(house, persons.back(), 2, 5);
        }
        db.setField(house, "r", remark);
        db.setField(house, "cnt", "0");
    }
    const std::string made = lineOf(house);
    TQStringList items;
    items.setCommaText(made);
    ASSERT_LT(items.indexOfName("l5"), items.indexOfName("r"));
    int gone = 0; // persons[0, gone) are taken out
    const auto listFrom = [&](int from) {
        std::string list;
        for (int i = from; i < kPersons; ++i)
            list += (i > from ? ";" : "") + std::to_string(persons[static_cast<std::size_t>(i)]);
        return list;
    };
    // The line made with the persons from that one on, and their count.
    const auto expected = [&](int from) {
        TQStringList changed;
        changed.setCommaText(made);
        (void)changed.setValueX("l5", listFrom(from));
        (void)changed.setValueX("cnt", encodeStoredValue(std::to_string(from)));
        return changed.commaText();
    };
    const auto takeOut = [&](int until) {
        for (; gone < until; ++gone) {
            db.removeLinkOneWay(house, persons[static_cast<std::size_t>(gone)], 5);
            db.setField(house, "cnt", std::to_string(gone + 1)); // as a handover sets the stock
        }
    };
    const auto onDisk = [&] {
        TMiniDB other;
        EXPECT_TRUE(other.openDB(dir.path().string(), "Daten", "Clavora"));
        std::string line;
        EXPECT_TRUE(other.getRecordLine(house, line));
        return line;
    };
    // Lines compared where they first differ: they are long.
    const auto same = [](const std::string& line, const std::string& wanted) {
        const auto differ = std::mismatch(line.begin(), line.end(), wanted.begin(), wanted.end());
        const auto at = static_cast<std::size_t>(differ.first - line.begin());
        return line == wanted ? ::testing::AssertionSuccess()
                              : ::testing::AssertionFailure() << "differs at " << at << ": \"" << line.substr(at, 40)
                                                              << "\" for \"" << wanted.substr(at, 40) << "\"";
    };
    const auto inMemory = [&](int from, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(db.getLinkText(house, 5), listFrom(from));
        EXPECT_EQ(db.countLinks(house, 5), kPersons - from);
        EXPECT_EQ(db.getField(house, "r"), remark);
        EXPECT_EQ(db.getField(house, "cnt"), std::to_string(from));
        std::string line;
        EXPECT_TRUE(db.getRecordLine(house, line));
        EXPECT_TRUE(same(line, expected(from)));
        EXPECT_TRUE(same(lineOf(house), expected(from)));
    };
    {
        TUpdateBracket save(db);
        takeOut(100);
        EXPECT_EQ(db.reloadDB(), ReloadResult::Unchanged);
        inMemory(100, "read inside the save");
        takeOut(200);
    }
    inMemory(200, "saved");
    EXPECT_TRUE(same(onDisk(), expected(200)));

    {
        TUpdateBracket dropped(db);
        takeOut(300);
        dropped.abandon();
    }
    gone = 200;
    inMemory(200, "abandoned");
    EXPECT_TRUE(same(onDisk(), expected(200)));

    {
        TUpdateBracket refused(db);
        takeOut(300);
        TAccessProtection other((dir.path() / "Daten.cvd.wpf").string());
        std::int32_t otherTicket = 0;
        ASSERT_TRUE(other.Start(nullptr, otherTicket));
        EXPECT_TRUE(refused.end().refused());
        other.Finish(otherTicket);
    }
    gone = 200;
    EXPECT_EQ(db.rereadAfterFailedSave(), ReloadResult::Reloaded);
    inMemory(200, "refused");

    {
        TUpdateBracket save(db);
        takeOut(400);
    }
    EXPECT_EQ(db.rereadAfterFailedSave(), ReloadResult::Reloaded);
    inMemory(400, "read again from the file");
    EXPECT_TRUE(same(onDisk(), expected(400)));
}

// The same while each deleted record also loses partners of its own (a building's doors, each with its cylinders):
// the building's list is not split again every few doors, so the work per door stays the same at any size.
TEST_F(LinksTest, ALongListIsNotReadAgainWhileItsRecordsLoseOtherPartnersToo)
{
    const auto splitsPerDoor = [this](int doors, int cylindersEach) {
        const std::int32_t house = db.newNamedRecord(2, "Haus", "");
        std::vector<std::int32_t> deleted, cylinders;
        {
            TUpdateBracket made(db);
            for (int i = 0; i < doors; ++i) {
                deleted.push_back(db.newNamedRecord(3, "T" + std::to_string(i), ""));
                db.link(deleted.back(), house, 3, 2);
                for (int c = 0; c < cylindersEach; ++c) {
                    cylinders.push_back(db.newNamedRecord(6, "Z", ""));
                    db.link(deleted.back(), cylinders.back(), 3, 6);
                }
            }
        }
        const std::int64_t splitBefore = LinkItemsSplitCount();
        {
            TUpdateBracket update(db);
            for (const std::int32_t door : deleted)
                EXPECT_TRUE(db.deleteRecord(door));
        }
        const std::int64_t splits = LinkItemsSplitCount() - splitBefore;
        EXPECT_FALSE(db.hasLinks(house, 3));
        EXPECT_TRUE(std::none_of(cylinders.begin(), cylinders.end(),
                                 [this](std::int32_t cylinder) { return db.hasLinks(cylinder, 3); }));
        return static_cast<double>(splits) / doors;
    };
    for (const int cylindersEach : {1, 6}) {
        SCOPED_TRACE(std::to_string(cylindersEach) + " cylinders a door");
        const double few = splitsPerDoor(100, cylindersEach);
        EXPECT_LE(splitsPerDoor(800, cylindersEach), 2 * few);
    }
}

// Links added one after another to a record that is not the current one: each id once, in the order of linking,
// whether it is higher than all listed, lower, already there, of another kind, or comes after the record was changed
// as the current one.
TEST_F(LinksTest, SuccessiveLinksToAnotherRecordKeepEachIdOnceInOrder)
{
    const std::int32_t house = db.newNamedRecord(2, "Haus", "");
    std::vector<std::int32_t> persons;
    for (const char* name : {"P1", "P2", "P3", "P4"})
        persons.push_back(db.newNamedRecord(5, name, ""));
    for (int i = 0; i < 3; ++i) {
        (void)db.getField(persons[static_cast<std::size_t>(i)], "n");
        db.addLinkOneWay(house, persons[static_cast<std::size_t>(i)], 5);
    }
    db.addLinkOneWay(house, persons[1], 5);
    db.addLinkOneWay(house, key, 5); // lower than every id listed
    db.addLinkOneWay(house, key, 4);
    db.addLinkOneWay(house, persons[2], 5);
    db.removeLinkOneWay(house, persons[0], 5); // as the current record
    (void)db.getField(persons[3], "n");
    db.addLinkOneWay(house, persons[3], 5);
    db.addLinkOneWay(house, persons[3], 5);
    TItemList linked;
    db.getLinks(house, 5, linked);
    EXPECT_EQ(ids(linked), (std::vector<std::int32_t>{persons[1], persons[2], key, persons[3]}));
    db.getLinks(house, 4, linked);
    EXPECT_EQ(ids(linked), std::vector<std::int32_t>{key});
    EXPECT_EQ(db.getField(house, "n"), "Haus");
}

TEST_F(LinksTest, UnlinkRemovesTheAttributesOfBothSides)
{
    db.link(key, cylinder, 4, 6);
    ASSERT_TRUE(db.setLinkAttr(key, cylinder, "pos", "3 / links"));
    ASSERT_TRUE(db.setLinkAttr(cylinder, key, "pos", "x"));
    ASSERT_TRUE(db.setLinkAttr(key, cylinder, "Haken", "7"));
    EXPECT_EQ(db.getLinkAttr(key, cylinder, "POS"), "3 / links");
    EXPECT_EQ(db.getLinkAttr(key, cylinder, "Haken"), "7");
    EXPECT_FALSE(db.setLinkAttr(key, 0, "pos", "1"));
    EXPECT_EQ(db.getLinkAttr(key, cylinder, ""), "");

    db.unlink(cylinder, key, 6, 4);
    EXPECT_EQ(db.getLinkAttr(key, cylinder, "pos"), "");
    EXPECT_EQ(db.getLinkAttr(cylinder, key, "pos"), "");
    EXPECT_EQ(lineOf(key).find(",o"), std::string::npos);
    EXPECT_EQ(lineOf(cylinder).find(",o"), std::string::npos);

    // Neither side the current record: both are found in their stored lines.
    db.link(key, cylinder, 4, 6);
    ASSERT_TRUE(db.setLinkAttr(key, cylinder, "pos", "3 / links"));
    ASSERT_TRUE(db.setLinkAttr(cylinder, key, "Haken", "7"));
    (void)db.getField(door, "n");
    db.unlink(cylinder, key, 6, 4);
    EXPECT_EQ(lineOf(key).find(",o"), std::string::npos);
    EXPECT_EQ(lineOf(cylinder).find(",o"), std::string::npos);
    EXPECT_FALSE(db.isLinked(key, 6, cylinder));
}

TEST_F(LinksTest, SetLinksReplacesTheListTwoSidedOrOneWay)
{
    std::int32_t c2 = db.newNamedRecord(6, "Z2", "");
    std::int32_t c3 = db.newNamedRecord(6, "Z3", "");
    db.link(key, cylinder, 4, 6);
    db.link(key, c2, 4, 6);

    TItemList wanted;
    fill(wanted, {c3, c2});
    std::string conflict;
    db.setLinks(conflict, key, 4, 6, &wanted, false);
    EXPECT_EQ(conflict, "");
    TItemList got;
    db.getLinks(key, 6, got);
    EXPECT_EQ(ids(got), (std::vector<std::int32_t>{c2, c3}));
    EXPECT_FALSE(db.isLinked(cylinder, 4, key)); // dropped on both sides
    EXPECT_TRUE(db.isLinked(c3, 4, key));
    EXPECT_EQ(testsupport::readFileBytes(db.fileName() + ".wpi"), ""); // locks released

    // The same list again changes nothing but writes the record once.
    const std::string before = lineOf(key);
    db.setLinks(conflict, key, 4, 6, &wanted, false);
    EXPECT_EQ(lineOf(key), before);

    std::int32_t c4 = db.newNamedRecord(6, "Z4", "");
    fill(wanted, {c4});
    db.setLinks(conflict, key, 4, 6, &wanted, true);
    EXPECT_TRUE(db.isLinked(key, 6, c4));
    EXPECT_FALSE(db.isLinked(c4, 4, key)); // one way: no back link
    EXPECT_FALSE(db.isLinked(c2, 4, key));

    db.setLinks(conflict, 999, 4, 6, &wanted, false);
    EXPECT_EQ(conflict, "[No Dataset]");
}

TEST_F(LinksTest, SetLinksReportsARecordHeldByAnotherWorkstation)
{
    std::int32_t c2 = db.newNamedRecord(6, "Z2", "");
    db.flushCacheAndSaveDB();
    const TPresenceMark bert(db.fileName() + ".wpi", "bert@pc2");
    testsupport::writeFileBytes(db.fileName() + ".wpi", "bert@pc2=" + std::to_string(c2) + "\r\n");
    TItemList wanted;
    fill(wanted, {c2});
    std::string conflict;
    db.setLinks(conflict, key, 4, 6, &wanted, false);
    EXPECT_EQ(conflict, "bert@pc2");
    EXPECT_FALSE(db.isLinked(key, 6, c2));

    // Another record: the whole database cannot be locked, but single records can.
    fill(wanted, {cylinder});
    db.setLinks(conflict, key, 4, 6, &wanted, false);
    EXPECT_EQ(conflict, "");
    EXPECT_TRUE(db.isLinked(cylinder, 4, key));
    EXPECT_EQ(testsupport::readFileBytes(db.fileName() + ".wpi"), "bert@pc2=" + std::to_string(c2) + "\r\n");
}

TEST_F(LinksTest, SingleLinkIsReplaced)
{
    std::int32_t b1 = db.newNamedRecord(2, "Haus A", "");
    std::int32_t b2 = db.newNamedRecord(2, "Haus B", "");
    std::int32_t ticket = 0;
    ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
    EXPECT_TRUE(db.setSingleLink(door, b1, 3, 2, ticket));
    EXPECT_TRUE(db.setSingleLink(door, b2, 3, 2, ticket));
    db.endWriteAccess(ticket);
    EXPECT_EQ(db.getLinkText(door, 2), std::to_string(b2));
    EXPECT_FALSE(db.isLinked(b1, 3, door));
    EXPECT_TRUE(db.isLinked(b2, 3, door));
}

TEST_F(LinksTest, MotherAndDaughters)
{
    std::int32_t m1 = db.newNamedRecord(4, "Vorrat", "");
    std::int32_t m2 = db.newNamedRecord(4, "Vorrat 2", "");
    std::int32_t d = db.newNamedRecord(4, "Teil", "");
    std::int32_t e = db.newNamedRecord(4, "Teil 2", "");
    db.addDaughter(m1, d);
    db.addDaughter(m1, e);
    EXPECT_EQ(db.motherOf(d), m1);
    TItemList family;
    db.listMotherAndDaughters(e, family);
    EXPECT_EQ(ids(family), (std::vector<std::int32_t>{m1, d, e}));

    db.moveDaughter(d, m2);
    EXPECT_EQ(db.getLinkText(d, 10), std::to_string(m2));
    EXPECT_EQ(db.getLinkText(m1, 11), std::to_string(e));
    EXPECT_EQ(db.getLinkText(m2, 11), std::to_string(d));
    db.moveDaughter(d, 0);
    EXPECT_EQ(db.motherOf(d), 0);
    EXPECT_FALSE(db.hasLinks(m2, 11));

    db.listMotherAndDaughters(key, family);
    EXPECT_EQ(ids(family), (std::vector<std::int32_t>{key}));

    // Removing all links of a daughter leaves the split entry in place on both sides.
    db.link(e, cylinder, 4, 6);
    ASSERT_TRUE(db.removeAllLinks(e, false));
    EXPECT_FALSE(db.isLinked(e, 6, cylinder));
    EXPECT_EQ(db.motherOf(e), m1);
    EXPECT_TRUE(db.isLinked(m1, 11, e));
}

TEST_F(LinksTest, RemoveAllLinksKeepsKind66UnlessAsked)
{
    std::int32_t piece = db.newNamedRecord(66, "Teil", "");
    db.link(key, piece, 4, 66);
    db.link(key, cylinder, 4, 6);
    ASSERT_TRUE(db.removeAllLinks(key, false));
    EXPECT_TRUE(db.isLinked(key, 66, piece));
    EXPECT_FALSE(db.isLinked(cylinder, 4, key));
    ASSERT_TRUE(db.removeAllLinks(key, true));
    EXPECT_FALSE(db.isLinked(key, 66, piece));
    EXPECT_FALSE(db.isLinked(piece, 4, key));
    EXPECT_FALSE(db.removeAllLinks(999, true));
}

TEST_F(LinksTest, TakeOverLinksCopiesSystemStockAndLinks)
{
    std::int32_t source = db.newNamedRecord(4, "Alt", "");
    std::int32_t target = db.newNamedRecord(4, "Neu", "");
    std::int32_t group = db.newNamedRecord(7, "G", "");
    db.setKeySystem(source, 3);
    db.setIntField(source, "total", 5);
    db.setIntField(target, "cnt", 2);
    db.link(source, cylinder, 4, 6);
    db.link(source, group, 4, 7);
    db.link(source, door, 4, 3);
    db.link(source, db.newRecord(5), 4, 5); // holders are not taken over

    ASSERT_TRUE(db.takeOverLinks(source, target));
    EXPECT_EQ(db.getKeySystem(target), 3);
    EXPECT_EQ(db.getIntField(target, "total"), 5);
    EXPECT_EQ(db.getIntField(target, "cnt"), 7);
    EXPECT_TRUE(db.isLinked(target, 6, cylinder));
    EXPECT_TRUE(db.isLinked(cylinder, 4, target));
    EXPECT_TRUE(db.isLinked(group, 4, target));
    EXPECT_TRUE(db.isLinked(door, 4, target));
    EXPECT_FALSE(db.hasLinks(target, 5));

    std::int32_t other = db.newNamedRecord(4, "Fremd", "");
    db.setKeySystem(other, 4);
    EXPECT_FALSE(db.takeOverLinks(source, other));
    EXPECT_FALSE(db.hasLinks(other, 6));
    EXPECT_FALSE(db.takeOverLinks(source, source));
}

TEST_F(LinksTest, SameLinksComparesSortedIds)
{
    std::int32_t k2 = db.newNamedRecord(4, "S2", "");
    std::int32_t c2 = db.newNamedRecord(6, "Z2", "");
    EXPECT_TRUE(db.sameLinks(key, k2, 6)); // both empty
    db.link(key, cylinder, 4, 6);
    db.link(key, c2, 4, 6);
    db.link(k2, c2, 4, 6);
    EXPECT_FALSE(db.sameLinks(key, k2, 6));
    db.link(k2, cylinder, 4, 6);
    EXPECT_TRUE(db.sameLinks(key, k2, 6));
}

} // namespace

namespace
{

TEST_F(LinksTest, RecordsHeldElsewhereRefuseTheChangeWithAMessage)
{
    std::int32_t b1 = db.newNamedRecord(2, "Haus A", "");
    db.link(key, cylinder, 4, 6);
    db.flushCacheAndSaveDB();
    const std::string lockFile = db.fileName() + ".wpi";
    const TPresenceMark bert(lockFile, "bert@pc2");
    testsupport::writeFileBytes(lockFile, "bert@pc2=" + std::to_string(cylinder) + "," + std::to_string(b1) + "\r\n");

    EXPECT_FALSE(db.removeAllLinks(key, false));
    EXPECT_TRUE(db.isLinked(cylinder, 4, key));

    std::int32_t ticket = 0;
    ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
    EXPECT_FALSE(db.setSingleLink(door, b1, 3, 2, ticket));
    EXPECT_FALSE(db.hasWriteAccess()); // the caller's ticket was returned
    EXPECT_FALSE(db.hasLinks(door, 2));

    EXPECT_FALSE(db.deleteRecordLocked(cylinder));
    EXPECT_TRUE(db.isActive(cylinder));

    const auto boxes = ui.errorBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    for (const std::string& text : boxes)
        EXPECT_NE(text.find("bert@pc2"), std::string::npos) << text;
    EXPECT_EQ(testsupport::readFileBytes(lockFile),
              "bert@pc2=" + std::to_string(cylinder) + "," + std::to_string(b1) + "\r\n");
}

} // namespace

namespace
{

// Records the write-backs the change log is given.
class RecordingChangeLog : public IRecordChangeLog
{
public:
    explicit RecordingChangeLog(std::vector<std::int32_t>& logged) : m_logged(logged) {}
    void beginUpdate() override {}
    void endUpdate() override {}
    std::string logRecordLine(std::int32_t id, const std::string&) override
    {
        m_logged.push_back(id);
        return {};
    }

private:
    std::vector<std::int32_t>& m_logged;
};

// Key holders linked one by one to their building within one bracket (a table import): the building's line, which
// grows with every one of them, is logged once, with all of them.
TEST_F(LinksTest, ARecordLinkedManyTimesInABracketIsLoggedOnce)
{
    const std::int32_t house = db.newNamedRecord(2, "Haus A", "");
    db.flushCacheAndSaveDB();
    std::vector<std::int32_t> logged;
    db.attachChangeLog(std::make_unique<RecordingChangeLog>(logged));
    std::vector<std::int32_t> persons;
    {
        TUpdateBracket update(db);
        for (const char* name : {"P1", "P2", "P3"}) {
            persons.push_back(db.newNamedRecord(5, name, ""));
            db.link(persons.back(), house, 5, 2);
        }
        db.link(persons[1], house, 5, 2);
    }
    EXPECT_EQ(std::count(logged.begin(), logged.end(), house), 1);
    for (std::int32_t person : persons)
        EXPECT_GE(std::count(logged.begin(), logged.end(), person), 1) << person;
    TItemList linked;
    db.getLinks(house, 5, linked);
    EXPECT_EQ(ids(linked), persons);

    db.link(key, house, 4, 2); // outside a bracket: logged at once
    EXPECT_EQ(std::count(logged.begin(), logged.end(), house), 2);
}

TEST_F(LinksTest, SetLinksLogsTheRecordOnceAndWritesTheFileOnce)
{
    std::int32_t c2 = db.newNamedRecord(6, "Z2", "");
    std::int32_t c3 = db.newNamedRecord(6, "Z3", "");
    db.link(key, cylinder, 4, 6);
    db.flushCacheAndSaveDB();
    std::vector<std::int32_t> logged;
    db.attachChangeLog(std::make_unique<RecordingChangeLog>(logged));
    const int from = gStatusLog->count();

    TItemList wanted;
    fill(wanted, {c2, c3});
    std::string conflict;
    db.setLinks(conflict, key, 4, 6, &wanted, false);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), key), 1);
    for (std::int32_t partner : {cylinder, c2, c3})
        EXPECT_EQ(std::count(logged.begin(), logged.end(), partner), 1) << partner;
    EXPECT_EQ(countLogEntries("DB.saveToCVD()", from), 1);
    EXPECT_TRUE(db.isLinked(c3, 4, key));
}

// A key issued to thousands has a long line (its person links): while another record is current it is read, and a
// plain field of it set, where its line stands, not parsed whole for every handover. Built twice alike, once with the
// record made current before every step (as it always was) and once without: the same values read, the same file.
TEST_F(LinksTest, ALongLineIsReadAndChangedWhereItStandsAsTheParsedRecordWouldBe)
{
    constexpr int kHolders = 1'500;
    constexpr int kHandovers = 20;
    std::vector<std::string> readBy[2];
    std::string fileBy[2];
    std::int64_t charsParsedBy[2] = {};
    std::size_t lineSize = 0;
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in the stored line" : "the record made current");
        db.closeDB();
        const std::filesystem::path folder = dir.path() / (inPlace ? "b" : "a");
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(db.openDB(folder.string(), "Daten", "Clavora"));
        const std::int32_t entrance = db.newNamedRecord(4, "Eingang", "");
        db.setField(entrance, "cnt", "9");
        db.setField(entrance, "Bem", "zwei W\xC3\xB6rter, mit Komma"); // stored quoted
        std::vector<std::int32_t> holders;
        {
            TUpdateBracket made(db); // saved once, not at every link
            for (int i = 0; i < kHolders; ++i) {
                holders.push_back(db.newNamedRecord(5, "Person " + std::to_string(i), ""));
                db.link(entrance, holders.back(), 4, 5);
            }
        }
        db.setField(entrance, "total", "2000"); // behind the long list
        db.flushCacheAndSaveDB();
        lineSize = lineOf(entrance).size();
        std::vector<std::string>& read = readBy[inPlace ? 1 : 0];
        const std::int64_t charsBefore = RecordParseChars();
        {
            TUpdateBracket update(db);
            for (int i = 0; i < kHandovers; ++i) {
                const std::int32_t person = db.newNamedRecord(5, "Neu " + std::to_string(i), "");
                const auto current = [&] {
                    if (!inPlace) {
                        ASSERT_TRUE(db.selectRecord(entrance));
                    }
                };
                for (const char* field : {"cnt", "total", "Bem", "BEM", "fehlt", "l5", "n"}) {
                    current();
                    read.push_back(db.getField(entrance, field));
                }
                current();
                read.push_back(db.getLinkText(entrance, 8) + "|" + std::to_string(db.countLinks(entrance, 5)));
                current();
                db.setField(entrance, "cnt", std::to_string(9 + i + 1)); // from 9 to 10: the line grows
                current();
                db.setField(entrance, "total", std::to_string(2000 - i));
                current();
                db.link(entrance, person, 4, 5);
                current();
                db.unlink(entrance, holders[static_cast<std::size_t>(i) * 7], 4, 5);
                if (i == kHandovers / 2) {
                    current();
                    db.setField(entrance, "Bem", "kurz"); // was quoted: set in the parsed record
                    current();
                    db.setField(entrance, "neu", "x"); // absent: added to the parsed record
                    current();
                    db.setField(entrance, "cnt", "mit Blank"); // a value to quote
                }
            }
        }
        charsParsedBy[inPlace ? 1 : 0] = RecordParseChars() - charsBefore;
        db.flushCacheAndSaveDB();
        fileBy[inPlace ? 1 : 0] = testsupport::readFileBytes(db.fileName());
    }
    EXPECT_EQ(readBy[1], readBy[0]);
    EXPECT_EQ(readBy[1][0], "9");
    EXPECT_EQ(readBy[1][2], "zwei W\xC3\xB6rter, mit Komma");
    EXPECT_EQ(readBy[1][4], "");
    EXPECT_EQ(readBy[1][7], "|1500");
    ASSERT_FALSE(fileBy[0].empty());
    EXPECT_TRUE(fileBy[1] == fileBy[0]) << "the data files differ";
    // The long line is parsed a few times (the three changes it cannot take in place), not at every handover.
    EXPECT_GT(charsParsedBy[0], static_cast<std::int64_t>(kHandovers * lineSize));
    EXPECT_LT(charsParsedBy[1], static_cast<std::int64_t>(5 * lineSize));
}

// "Delete all persons" of a house whose persons all hold its entrance key: for each one the key's stock figures are
// read and set, the holder's name read, the link and its attributes taken out and the person deleted. The key's long
// line is searched once for its items, not once (or more) per holder; built again with the key made current before
// every step, the values read and the data file are the same.
TEST_F(LinksTest, HoldersOfOneKeyDeletedOneByOneDoNotSearchTheKeysWholeLineEachTime)
{
    constexpr int kHolders = 1'200;
    constexpr int kDeleted = 400;
    std::vector<std::string> readBy[2];
    std::string fileBy[2];
    std::int64_t scannedBy[2] = {};
    std::size_t lineSize = 0;
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in the stored line" : "the record made current");
        db.closeDB();
        const std::filesystem::path folder = dir.path() / (inPlace ? "b" : "a");
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(db.openDB(folder.string(), "Daten", "Clavora"));
        const std::int32_t entrance = db.newNamedRecord(4, "Eingang", "");
        db.setField(entrance, "Bem", "zwei W\xC3\xB6rter, mit Komma"); // stored quoted, before the lists
        std::vector<std::int32_t> holders;
        std::string own;
        {
            TUpdateBracket made(db); // saved once, not at every link
            for (int i = 0; i < kHolders; ++i) {
                holders.push_back(db.newNamedRecord(5, "Person " + std::to_string(i), ""));
                db.link(entrance, holders.back(), 4, 5);
                own += (own.empty() ? "E" : ";E") + std::to_string(holders.back()) + "=1|2025-02-20";
            }
        }
        db.setLinkAttr(entrance, holders[3], "seit", "2020"); // one link with attributes
        db.setField(entrance, "own", own);
        db.setField(entrance, "total", std::to_string(kHolders)); // behind the long lists
        db.setField(entrance, "cnt", "0");
        db.flushCacheAndSaveDB();
        lineSize = lineOf(entrance).size();
        std::vector<std::string>& read = readBy[inPlace ? 1 : 0];
        const std::int64_t scannedBefore = StoredLineCharsScanned();
        {
            TUpdateBracket update(db);
            for (int i = 0; i < kDeleted; ++i) {
                const std::int32_t person = holders[static_cast<std::size_t>(i)];
                const auto current = [&] {
                    if (!inPlace) {
                        ASSERT_TRUE(db.selectRecord(entrance));
                    }
                };
                current();
                const int cnt = std::stoi(db.getField(entrance, "cnt"));
                current();
                const int total = std::stoi(db.getField(entrance, "total"));
                current();
                db.setField(entrance, "cnt", std::to_string(cnt + 1));
                current();
                db.setField(entrance, "total", std::to_string(total));
                current();
                read.push_back(db.getField(entrance, "n") + "|" + db.getField(entrance, "cnt") + "/" +
                               db.getField(entrance, "TOTAL") + "|" + db.getField(entrance, "Bem") + "|" +
                               db.getField(entrance, "fehlt") + "|" + db.getLinkAttr(entrance, person, "seit"));
                current();
                db.unlink(entrance, person, 4, 5);
                ASSERT_TRUE(db.deleteRecord(person));
            }
        }
        scannedBy[inPlace ? 1 : 0] = StoredLineCharsScanned() - scannedBefore;
        db.flushCacheAndSaveDB();
        fileBy[inPlace ? 1 : 0] = testsupport::readFileBytes(db.fileName());
        EXPECT_EQ(db.countLinks(entrance, 5), kHolders - kDeleted);
    }
    EXPECT_EQ(readBy[1], readBy[0]);
    ASSERT_EQ(readBy[1].size(), static_cast<std::size_t>(kDeleted));
    EXPECT_EQ(readBy[1][0], "Eingang|1/1200|zwei W\xC3\xB6rter, mit Komma||");
    EXPECT_EQ(readBy[1][3], "Eingang|4/1200|zwei W\xC3\xB6rter, mit Komma||2020");
    ASSERT_FALSE(fileBy[0].empty());
    EXPECT_TRUE(fileBy[1] == fileBy[0]) << "the data files differ";
    // A few searches of the whole line (its items found once, and anew after the link with attributes went), not
    // a few for each of the holders.
    EXPECT_LT(scannedBy[1], static_cast<std::int64_t>(6 * lineSize));
}

} // namespace
