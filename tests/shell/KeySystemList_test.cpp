// The lists behind choice boxes: locking systems, buildings and record choices.
#include "shell/KeySystemList.h"

#include "store/CoreModelTestSupport.h"

#include "foundation/ItemListUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/KeySystems.h"
#include "store/MiniDBGuards.h"
#include "tables/ListSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Lines = std::vector<std::pair<std::string, std::intptr_t>>;
// The largest 32-bit integer, used as the number of a special entry. In the locking system filter
// it stands for all systems, but in the building filter it marks "without building", while 0 there
// means all.
constexpr std::int32_t kAll = 2147483647;

// The list stores its numbers in the object pointers, so they are cast back to integers here. The
// order is kept, which lets a comparison check sorting too; a null list gives no lines.
Lines linesOf(const TStringList* list)
{
    Lines out;
    if (list)
        for (const TStringList::Item& item : list->items())
            out.emplace_back(item.text, reinterpret_cast<std::intptr_t>(item.object));
    return out;
}

// The lists under test depend on process-wide state: the KeySystemList global, the session and the
// shell context. The fixture therefore clears all three on both sides of a test.
class RecordListsTest : public CoreModelTest
{
protected:
    // The base class goes first because it prepares the database that the context then hands out.
    // Resetting KeySystemList keeps a list built by an earlier test from being reused.
    void SetUp() override
    {
        CoreModelTest::SetUp();
        resetSession();
        KeySystemList.reset();
        shellContext().database = [this] { return &db; };
    }
    // The context's lambda refers to this fixture and the session may hold pointers to a test's
    // local lists, so both are cleared before the base class takes down the database.
    void TearDown() override
    {
        KeySystemList.reset();
        shellContext() = {};
        resetSession();
        setMessagePump(nullptr);
        CoreModelTest::TearDown();
    }
    // Returns the shared member so that its address can be passed on; a later call changes the
    // same object, so a result must be used before the next call.
    TItemList& list(std::initializer_list<std::int32_t> values)
    {
        fill(m_ids, values);
        return m_ids;
    }

    TItemList m_ids;
};

TEST_F(RecordListsTest, LockingSystemListsForCombosAndFilters)
{
    // The literal is split because a hex escape takes in every following hex digit, and the "d"
    // would become part of it. The position gives the number: Nord is 1, the second name 2 and Ost
    // 3.
    db.setHeaderValue("KeysystemNames", "Nord,S\xC3\xBC"
                                        "d,Ost");
    // The header value takes effect only once the names are loaded, so this follows each change of
    // it.
    LoadKeySystemNames();
    const std::int32_t house = named(2, "Haus A");
    // 1001 in the field means that the building has its own system. Lists that name this system
    // use the record number plus 1001, so record 5 would appear as 1006.
    db.setField(house, "ks", "1001");
    TItemList hidden;
    (void)hidden.add(2);
    // Hiding system 2 removes its entry without renumbering the others: Ost stays 3.
    storeSession().HiddenKeySystemsOfUser = &hidden;

    const TKeySystemChoices lists = BuildKeySystemLists();
    const std::intptr_t own = house + 1001;
    // The building and door boxes offer the general 1001 under different texts, whereas the lists
    // below name the building and carry its own number.
    EXPECT_EQ(linesOf(lists.buildingCombo.get()), (Lines{{"-", 0}, {"eigene Anlage", 1001}, {"Nord", 1}, {"Ost", 3}}));
    EXPECT_EQ(linesOf(lists.doorCombo.get()), (Lines{{"-", 0}, {"am Geb\xC3\xA4ude", 1001}, {"Nord", 1}, {"Ost", 3}}));
    const Lines all{{"-", 0}, {"Haus A", own}, {"Nord", 1}, {"Ost", 3}};
    // BuildKeySystemLists() also fills the global list, with the same lines as the record box.
    EXPECT_EQ(linesOf(KeySystemList.get()), all);
    EXPECT_EQ(linesOf(lists.recordCombo.get()), all);
    EXPECT_EQ(linesOf(lists.filter.get()), (Lines{{"(alle Schlie\xC3\x9F"
                                                   "anlagen)",
                                                   kAll},
                                                  {"(keine Schlie\xC3\x9F"
                                                   "anlage)",
                                                   0},
                                                  {"Haus A", own},
                                                  {"Nord", 1},
                                                  {"Ost", 3}}));
    // With false the "-" line is left out as long as there is a system to offer.
    EXPECT_EQ(linesOf(KeySystemChoiceList(false).get()), (Lines{{"Haus A", own}, {"Nord", 1}, {"Ost", 3}}));

    // Lookup ignores surrounding spaces and letter case. A hidden system, "-" and an empty name
    // all give 0.
    const std::pair<std::string, std::int32_t> names[] = {{"  nord ", 1},
                                                          {"HAUS a", own},
                                                          {"-", 0},
                                                          {"S\xC3\xBC"
                                                           "d",
                                                           0},
                                                          {"", 0}};
    for (const auto& [name, number] : names)
        EXPECT_EQ(FindKeySystemByName(name), number) << name;
}

// A data file that already holds two systems whose names differ only in case: the key list showed the second, the
// filter box and the key page's box did not (the key page showed "-" for its keys). Every box offers both.
TEST_F(RecordListsTest, SystemsWhoseNamesDifferOnlyInCaseAreBothOffered)
{
    db.setHeaderValue("KeysystemNames", "por-Anlage,POR-Anlage");
    LoadKeySystemNames();
    const TKeySystemChoices lists = BuildKeySystemLists();
    // Compares the sorted numbers only, since the order of two names that differ just in case is
    // not what is tested here.
    const auto objects = [](const TStringList* list) {
        std::vector<std::intptr_t> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->objectInt(i));
        std::sort(out.begin(), out.end());
        return out;
    };
    // Slot 3 keeps its default name "Anlage3".
    EXPECT_EQ(objects(lists.recordCombo.get()), (std::vector<std::intptr_t>{0, 1, 2, 3}));
    EXPECT_EQ(objects(lists.filter.get()), (std::vector<std::intptr_t>{0, 1, 2, 3, kAll}));
    EXPECT_EQ(objects(lists.doorCombo.get()), (std::vector<std::intptr_t>{0, 1, 2, 3, 1001}));
    const std::int32_t key = named(4, "S1");
    db.setField(key, "ks", "2");
    const std::int32_t door = named(3, "T1");
    db.setField(door, "ks", "1");
    // This filter holds only systems in use: 2 comes from the key and 1 from the door, while the
    // unused slot 3 is missing.
    FillKeySystemFilterList();
    EXPECT_EQ(objects(KeySystemFilterList.get()), (std::vector<std::intptr_t>{1, 2}));
}

TEST_F(RecordListsTest, ChoiceListOfAnEmptyClientStillOffersNone)
{
    // Three names given as empty leave no system at all, unlike a slot missing from the header,
    // which keeps its default name. The list then has the "-" line even though false was passed.
    db.setHeaderValue("KeysystemNames", ",,");
    LoadKeySystemNames();
    EXPECT_EQ(linesOf(KeySystemChoiceList(false).get()), (Lines{{"-", 0}}));
    EXPECT_EQ(FindKeySystemByName("Nord"), 0);
}

// The list is the process's: read for another client, or after the names were loaded anew, it is built again rather
// than offer the systems of the client it was built on (a client opened without a login, a test's client).
TEST_F(RecordListsTest, TheListFollowsTheClientAndItsNames)
{
    // A list without Nord is built first, so the lookups that follow have an outdated list to
    // overcome.
    db.setHeaderValue("KeysystemNames", "-");
    LoadKeySystemNames();
    (void)BuildKeySystemLists();
    EXPECT_EQ(FindKeySystemByName("Nord"), 0);

    // BuildKeySystemLists() is deliberately not called after this; the lookup itself has to notice
    // that the names were loaded again.
    db.setHeaderValue("KeysystemNames", "Nord");
    LoadKeySystemNames();
    EXPECT_EQ(FindKeySystemByName("Nord"), 1) << "names loaded anew";

    const std::int32_t house = named(2, "Haus A");
    db.setField(house, "ks", "1001");
    (void)BuildKeySystemLists();
    EXPECT_EQ(FindKeySystemByName("Haus A"), house + 1001);
    TMiniDB other; // a client without that building
    // Only the client changes, the loaded names do not: the building's system disappears, but Nord
    // is still found as 1.
    MainDB = &other;
    EXPECT_EQ(FindKeySystemByName("Haus A"), 0) << "another client";
    EXPECT_EQ(FindKeySystemByName("Nord"), 1);
    // Must be set back before the local client is destroyed, or the global would point to a dead
    // object.
    MainDB = &db;
}

TEST_F(RecordListsTest, BuildingListsAndRecordChoices)
{
    // Created out of alphabetical order, so the expected lists show sorting by name and not by
    // record.
    const std::int32_t b = named(2, "Haus B");
    const std::int32_t a = named(2, "Haus A");
    const std::int32_t gone = named(2, "Haus C");
    const std::int32_t secret = named(2, "Labor");
    ASSERT_TRUE(db.deleteRecord(gone));
    TItemList hidden;
    (void)hidden.add(secret);
    storeSession().HiddenBuildingsOfUser = &hidden;

    // With both flags false the hidden building is listed and there is no line for all buildings;
    // with both true it is the other way round. The deleted building appears in neither.
    EXPECT_EQ(linesOf(NewBuildingList(false, false).get()), (Lines{{"Haus A", a}, {"Haus B", b}, {"Labor", secret}}));
    EXPECT_EQ(linesOf(NewBuildingList(true, true).get()),
              (Lines{{"alle Geb\xC3\xA4ude", 0}, {"Haus A", a}, {"Haus B", b}}));
    EXPECT_EQ(
        linesOf(BuildingFilterWithoutBuilding().get()),
        (Lines{{"alle Geb\xC3\xA4ude", 0}, {"ohne Geb\xC3\xA4ude-Zuordnung", kAll}, {"Haus A", a}, {"Haus B", b}}));

    // A deleted record is offered only while it is the current one.
    EXPECT_EQ(linesOf(RecordChoiceList(&list({b, gone, a}), true, 0).get()),
              (Lines{{"-", 0}, {"Haus A", a}, {"Haus B", b}}));
    EXPECT_EQ(linesOf(RecordChoiceList(&list({b, gone, a}), false, gone).get()),
              (Lines{{"Haus A", a}, {"Haus B", b}, {"Haus C", gone}}));
    // A missing list of records counts as an empty one, leaving just the "-" line.
    EXPECT_EQ(linesOf(RecordChoiceList(nullptr, true, 0).get()), (Lines{{"-", 0}}));
}

// A list of all persons, named in no order of the records, with letters of several languages and names equal but for
// letter case or equal outright: one entry per name (the first record of the list with a name equal in the list's
// letter-case rule), in the order of names, "-" first.
TEST_F(RecordListsTest, ChoiceListOfManyPersonsHoldsEachNameOnceInTheOrderOfNames)
{
    // Twelve names, some differing only in letter case, accents or spelling, to test both the
    // merging of duplicates and the sort order.
    const std::string names[] = {"Wei\xC3\x9F",
                                 "weiss",
                                 "\xC3\x96zt\xC3\xBCrk",
                                 "Ozturk",
                                 "M\xC3\xBCller",
                                 "M\xC3\x9CLLER",
                                 "Mueller",
                                 "Abt",
                                 "abt",
                                 "Zoe",
                                 "\xC3\x87"
                                 "elik",
                                 "Celik"};
    TItemList persons;
    {
        // The inner block ends the update bracket before the names are read back.
        const TUpdateBracket update(db);
        for (int i = 0; i < 3000; ++i) {
            // 7 and 12 share no factor, so stepping by 7 reaches all twelve names. Every fifth
            // person has the bare name, which gives case pairs: "abt" at i = 20 precedes "Abt" at
            // i = 25 and is the one kept. The rest carry i % 400 and repeat outright after 1200
            // steps: i = 1 and i = 1201 are both "Abt 1".
            const std::string& name = names[static_cast<std::size_t>(i * 7) % std::size(names)];
            (void)persons.add(named(5, i % 5 == 0 ? name : name + " " + std::to_string(i % 400)));
        }
    }
    Lines expected;
    // Works out the expected lines by plain search: a name is added only if no earlier line equals
    // it, so the first record in the list wins.
    for (const TItemValue id : persons) {
        const std::string name = db.getDisplayName(static_cast<std::int32_t>(id));
        if (std::none_of(expected.begin(), expected.end(),
                         [&name](const auto& line) { return compareIgnoringAsciiCase(line.first, name) == 0; }))
            expected.emplace_back(name, static_cast<std::intptr_t>(id));
    }
    // A stable sort keeps names that CompareNames treats as equal in the order of their records.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return CompareNames(a.first, b.first) < 0; });
    // Added after sorting, so that "-" stays first whatever its place among the names would be.
    expected.insert(expected.begin(), {"-", 0});
    EXPECT_EQ(linesOf(RecordChoiceList(&persons, true, 0).get()), expected);
}

TEST_F(RecordListsTest, BuildingsOfALockingSystem)
{
    const std::int32_t ownA = named(2, "A");
    const std::int32_t ownB = named(2, "B");
    const std::int32_t inTwo = named(2, "C");
    // Has no locking system and is thus expected only for number 0, which selects every building.
    const std::int32_t none = named(2, "D");
    db.setField(ownA, "ks", "1001");
    db.setField(ownB, "ks", "1001");
    db.setKeySystem(inTwo, 2);
    struct Case {
        std::int32_t keySystem;
        std::vector<std::int32_t> buildings;
    };
    // Both A and B store 1001, yet adding the record number singles one of them out. System 3 has
    // no buildings and must give an empty list.
    const Case cases[] = {
        {0, {ownA, ownB, inTwo, none}},
        {1001, {ownA, ownB}},  // every building with its own system
        {ownA + 1001, {ownA}}, // that building's own system
        {2, {inTwo}},
        {3, {}},
    };
    for (const Case& c : cases) {
        // A new list for each case, so that results of the previous one cannot mix in.
        TItemList out;
        BuildingsOfKeySystem(c.keySystem, out);
        EXPECT_EQ(ids(out), c.buildings) << c.keySystem;
    }
}

} // namespace
