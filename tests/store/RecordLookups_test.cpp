// Record lookups by name, number and group, the group queries, visibility for the logged-in user, value lists,
// text helpers and the pinning cut-list.
#include "CoreModelTestSupport.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/StringList.h"

namespace
{

using Ids = std::vector<std::int32_t>;

// Two buildings with one door each, a cylinder in the north door and a key on either side. The
// keys reach their doors by different routes: keyN only through cylN, keyS by a direct link. Two
// more records have no links at all. The tests depend on these routes and on the order of
// creation, so a new link here can change many expected lists.
class RecordLookupsTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // The two blanks inside the name matter: FindByDisplayName finds this record from "haus
        // nord", while BuildingIdByName returns 0 for the same text.
        north = named(2, "Haus  Nord");
        south = named(2, "Süd");
        doorN = named(3, "Raum 1");
        db.link(doorN, north, 3, 2);
        db.setField(doorN, "flr", "EG");
        // Differs from the north door's name only in letter case, so a search for "RAUM 1" fits
        // both doors. The tests for the excluded id, for the building limit and for deletion need
        // this second match.
        doorS = named(3, "raum 1");
        db.link(doorS, south, 3, 2);
        db.setField(doorS, "flr", "OG");
        cylN = inSystem(6, "Z1", 4);
        db.setField(cylN, "len", "30/35");
        db.link(doorN, cylN, 3, 6);
        keyN = inSystem(4, "S1", 4);
        // There is no direct link from keyN to doorN. Whatever finds the door of this key has to
        // go from the key to cylN and from there to the door.
        db.link(keyN, cylN, 4, 6);
        keyS = inSystem(4, "S2", 4);
        db.link(keyS, doorS, 4, 3);
        // These two stay unlinked to show how missing links are treated. The visibility test
        // expects the key without a door to be hidden but the cylinder without a door to be shown.
        lonelyKey = named(4, "ohne Tür");
        lonelyCyl = named(6, "Reserve");
        db.rebuildListTexts();
    }
    std::int32_t north = 0, south = 0, doorN = 0, doorS = 0, cylN = 0, keyN = 0, keyS = 0, lonelyKey = 0, lonelyCyl = 0;
};

TEST_F(RecordLookupsTest, NameComparisonForm)
{
    // Outer blanks go, inner runs shrink to one blank and letter case is levelled, so both sides
    // become the same text.
    EXPECT_EQ(NormalizeName("  Haus   nord  "), NormalizeName("HAUS NORD"));
    // Upper-casing has to cover ü as well; a plain ASCII conversion would leave "TüR 12".
    EXPECT_EQ(NormalizeName("  Tür  12 "), "TÜR 12");
    EXPECT_EQ(NormalizeName(""), "");
}

TEST_F(RecordLookupsTest, LookupsByName)
{
    EXPECT_EQ(BuildingIdByName(" süd "), south);
    EXPECT_EQ(BuildingIdByName("haus nord"), 0) << "blanks are not reduced here";
    EXPECT_EQ(BuildingIdByName(""), 0);
    EXPECT_EQ(FindByDisplayName("haus nord", 2, 0), north);
    EXPECT_EQ(FindByDisplayName("RAUM 1", 3, 0), doorN);
    EXPECT_EQ(FindByDisplayName("RAUM 1", 3, doorN), doorS) << "the excluded id is skipped";
    EXPECT_EQ(FindByDisplayName("", 3, 0), 0);
    // The second argument limits the search to one building. With south given, the earlier match
    // doorN is passed over; with 0 the building does not count and doorN is returned.
    EXPECT_EQ(FindDoorByName("raum 1", south, 0), doorS);
    EXPECT_EQ(FindDoorByName("raum 1", 0, 0), doorN);
    // The arguments are name, kind, key system and excluded id. The same name asked for in system
    // 5 gives 0, as keyS belongs to system 4.
    EXPECT_EQ(FindByNameInKeySystem("s2", 4, 4, 0), keyS);
    EXPECT_EQ(FindByNameInKeySystem("s2", 4, 5, 0), 0);
    EXPECT_EQ(FindByDisplayNameInKeySystem("z1", 6, 4, 0), cylN);
    // The blank before 30/35 does not hinder the match, but the length itself must agree: 30/40
    // finds nothing although name and system fit.
    EXPECT_EQ(FindCylinderByNameAndLength("Z1", 4, " 30/35"), cylN);
    EXPECT_EQ(FindCylinderByNameAndLength("Z1", 4, "30/40"), 0);

    db.deleteRecord(doorN);
    EXPECT_EQ(FindByDisplayName("RAUM 1", 3, 0), doorS) << "deleted records are not found";
}

TEST_F(RecordLookupsTest, PersonsByNumber)
{
    const std::int32_t a = named(5, "A");
    db.setField(a, "Nr", "x7");
    const std::int32_t b = named(5, "B");
    EXPECT_EQ(FindPersonByNr("X7", 0), a);
    EXPECT_EQ(FindPersonByNr(" X7", 0), 0) << "not trimmed";
    // An empty number is a real search value here and finds the person who has none. B is returned
    // because A holds x7. The name lookups differ: they answer an empty name with 0.
    EXPECT_EQ(FindPersonByNr("", 0), b);
    // Excluding the only holder of the number leaves no match. A check for duplicate numbers can
    // thus pass the record being edited and read 0 as free.
    EXPECT_EQ(FindPersonByNr("X7", a), 0);
}

TEST_F(RecordLookupsTest, IdListsBySystemAndBuilding)
{
    db.deleteRecord(keyS);
    TItemList list;
    (void)list.add(999);
    // The list is emptied before it is filled, as the 999 put in above is gone. The deleted keyS
    // is still listed by this variant.
    IdsInKeySystem(4, 4, list);
    EXPECT_EQ(ids(list), (Ids{keyN, keyS}));
    // The variant ending in 2 leaves deleted records out, so only keyN remains. The same
    // difference holds for the two building queries below.
    IdsInKeySystem2(4, 4, list);
    EXPECT_EQ(ids(list), (Ids{keyN}));
    db.deleteRecord(doorS);
    db.link(doorS, south, 3, 2); // a deleted door that still names its building
    IdsInBuilding(3, south, list);
    EXPECT_EQ(ids(list), (Ids{doorS}));
    IdsInBuilding2(3, south, list);
    EXPECT_EQ(ids(list), Ids{});
}

TEST_F(RecordLookupsTest, DoorsBuildingsAndFloorsOfRecords)
{
    // Z1 is the only link of keyN, so the name must come from the door that cylinder sits in. The
    // 0 accepts a door in whichever building.
    EXPECT_EQ(KeyDoorName(keyN, 0), "Raum 1");
    EXPECT_EQ(KeyDoorBuildingName(keyN, 0), "Haus  Nord");
    std::string number, room;
    db.setField(doorS, "romn", "0.4");
    db.setField(doorS, "rom", "Archiv");
    ASSERT_TRUE(KeyDoorRoom(keyS, south, number, room));
    EXPECT_EQ(number, "0.4");
    EXPECT_EQ(room, "Archiv");
    EXPECT_FALSE(KeyDoorRoom(lonelyKey, 0, number, room));
    EXPECT_EQ(KeyDoorName(doorN, 0), "") << "not a key";

    std::int32_t door = 0, building = 0;
    // Now keyN opens doorN through its cylinder and doorS directly. The building argument decides
    // which door is reported: south picks doorS, both here and in KeyDoorName below.
    db.link(keyN, doorS, 4, 3);
    KeyDoorInBuilding(keyN, south, door, building);
    EXPECT_EQ(door, doorS);
    EXPECT_EQ(building, south);
    EXPECT_EQ(KeyDoorName(keyN, south), "raum 1");

    EXPECT_EQ(BuildingOfItem(doorN), north);
    std::string floorText;
    // With no floor record linked, the returned id is 0, yet the text still comes from the door's
    // own flr field and the building from the door's link.
    EXPECT_EQ(FloorOfItem(doorN, building, floorText), 0);
    EXPECT_EQ(building, north);
    EXPECT_EQ(floorText, "EG");
    const std::int32_t floor = named(18, "1. OG");
    db.setField(floor, "flr", "1. OG");
    db.link(floor, south, 18, 2);
    db.link(doorN, floor, 3, 18);
    // A linked floor record takes precedence over the door's own data. The door still says EG and
    // is still linked to north, but text and building now come from the floor, which belongs to
    // south.
    EXPECT_EQ(FloorOfItem(doorN, building, floorText), floor);
    EXPECT_EQ(building, south);
    EXPECT_EQ(floorText, "1. OG");
}

TEST_F(RecordLookupsTest, CabinetsAndValueLists)
{
    const std::int32_t b = named(8, "Schrank B");
    const std::int32_t a = named(8, "Schrank A");
    db.link(keyN, b, 4, 8);
    // Passing 0 lists all cabinets, sorted by name: Schrank A comes first although it was created
    // second. The object slot of a line carries the record id.
    std::unique_ptr<TStringList> all = CabinetList(0);
    ASSERT_EQ(all->count(), 2);
    EXPECT_EQ((*all)[0], "Schrank A");
    EXPECT_EQ(all->objectInt(0), a);
    // With a record id, only the cabinets linked to that record are listed, here Schrank B.
    EXPECT_EQ(CabinetList(keyN)->count(), 1);

    const std::int32_t p1 = named(5, "P1");
    db.setField(p1, "Abt", "Einkauf");
    const std::int32_t p2 = named(5, "P2");
    db.setField(p2, "Abt", "einkauf");
    const std::int32_t p3 = named(5, "P3");
    db.setField(p3, "Abt", "Buchhaltung");
    TStringList departments;
    departments.add("Zentrale");
    // Values are merged into what the list already holds, so Zentrale stays. Spellings that differ
    // only in case give one line, which keeps the form Einkauf of the first person, and the result
    // is sorted.
    FillDepartmentList(departments);
    EXPECT_EQ(departments.text(), "Buchhaltung\r\nEinkauf\r\nZentrale\r\n");

    TStringList floors;
    // Only the doors of the given building count; the OG of the south door must not show up.
    FillFloorsOfBuilding(north, floors);
    EXPECT_EQ(floors.text(), "EG\r\n");

    db.setField(keyN, "area", "Nord");
    const std::int32_t ring = named(14, "Bund");
    db.setField(ring, "area", "Außen");
    TStringList areas;
    // Areas are gathered from more than one kind: one of the two lines comes from a key, the other
    // from a record of kind 14.
    FillAreaList(areas);
    EXPECT_EQ(areas.count(), 2);
}

TEST_F(RecordLookupsTest, VisibilityForAUserWithHiddenBuildings)
{
    TItemList hidden;
    (void)hidden.add(north);
    // The session keeps the address of this local list, not a copy, so the list must live as long
    // as visibility is being asked for.
    storeSession().HiddenBuildingsOfUser = &hidden;
    const std::int32_t person = named(5, "Meier");
    db.link(person, south, 5, 2);
    const std::int32_t homeless = named(5, "Ohne");
    struct Case {
        std::int32_t id;
        bool allowed;
    };
    // Records follow their building: keyN and cylN are hidden because their door is in north.
    // Where no building can be found, the kind decides: persons, cylinders and cabinets are shown,
    // keys are not.
    const Case cases[] = {
        {north, false},     {south, true},    {doorN, false},    {doorS, true},
        {person, true},     {homeless, true}, {keyN, false},     {keyS, true},
        {lonelyKey, false}, {cylN, false},    {lonelyCyl, true}, {named(8, "Schrank"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemAllowedForUser(c.id), c.allowed) << c.id;
    // A key that opens a door in each building is visible.
    db.link(keyN, doorS, 4, 3);
    // One door in a visible building is enough; the hidden door behind cylN does not outweigh it.
    EXPECT_TRUE(ItemAllowedForUser(keyN));
}

TEST_F(RecordLookupsTest, GroupsFollowLinksBothWaysAndTransitively)
{
    const std::int32_t g1 = named(7, "G1");
    const std::int32_t g2 = named(7, "G2");
    const std::int32_t g3 = named(7, "G3");
    db.link(g1, g2, 7, 7);
    db.link(g2, g3, 7, 7);
    // This closes the ring G1, G2, G3. A walk that did not remember the groups it had visited
    // would never end here.
    db.link(g3, g1, 7, 7); // a cycle
    const std::int32_t k1 = named(4, "K1");
    const std::int32_t k3 = named(4, "K3");
    db.link(k1, g1, 4, 7);
    db.link(k3, g3, 4, 7);
    db.link(g2, lonelyCyl, 7, 6);
    db.link(k1, doorN, 4, 3); // also opened through the cylinder below
    db.link(k1, cylN, 4, 6);

    // Both directions count: g1 links to g2, and g3 links to g1. The group asked about is not part
    // of its own result.
    EXPECT_EQ(ids(*GroupsLinkingGroup(g1)), (Ids{g2, g3}));
    TItemList visited;
    EXPECT_EQ(ids(*GroupsAboveGroup(g1, visited)), (Ids{g2, g3}));
    // Neither key is linked to g2 itself. They come in through the groups around it, k1 from g1
    // and k3 from g3.
    EXPECT_EQ(ids(*KeysOfGroupWithParents(g2)), (Ids{k1, k3}));
    // The cylinder is linked to g2 alone, so its keys are found by going from item to group and on
    // through the connected groups.
    EXPECT_EQ(ids(*KeysOfItemWithGroups(lonelyCyl)), (Ids{k1, k3}));
    TItemList groups;
    (void)groups.add(g1);
    // The list is extended in place: g1 goes in, and g2 and g3 are added, each once in spite of
    // the cycle.
    AddSubgroups(groups);
    EXPECT_EQ(ids(groups), (Ids{g1, g2, g3}));
    // This query starts from keys linked directly to the item. The cylinder has none, so the
    // result is empty even though g2 links to it.
    EXPECT_EQ(ids(*GroupsOfItemKeys(lonelyCyl)), Ids{});
    const std::int32_t holder = named(5, "H");
    db.link(holder, k1, 5, 4);
    db.link(holder, k3, 5, 4);
    // Only the groups linked directly to the holder's keys are returned. g2, which is reached
    // through other groups, is left out.
    EXPECT_EQ(ids(*GroupsOfItemKeys(holder)), (Ids{g1, g3}));
    // Likewise only direct key links count: cylN comes from k1, while lonelyCyl, which the keys
    // reach through groups, is absent.
    EXPECT_EQ(ids(*CylindersOfItemKeys(holder)), (Ids{cylN}));

    // k1 opens doorN directly and also through cylN, which sits in that door, so the direct link
    // adds nothing and is dropped. The result is the number of links removed.
    EXPECT_EQ(RemoveDoorLinksCoveredByCylinders(k1), 1);
    EXPECT_FALSE(db.isLinked(k1, 3, doorN));
    // The link has to disappear from both records. If one side were left, the door would still
    // name a key that no longer knows it.
    EXPECT_FALSE(db.isLinked(doorN, 4, k1));
    db.link(g1, lonelyCyl, 7, 6);
    // g1 now has its own link to the cylinder that g2 already supplies. Only the link of g1 goes;
    // that of g2 must stay, or the cylinder would be lost to the whole ring.
    EXPECT_EQ(RemoveCylinderLinksCoveredByGroups(g1), 1) << "reached through G2";
    EXPECT_FALSE(db.isLinked(g1, 6, lonelyCyl));
    EXPECT_TRUE(db.isLinked(g2, 6, lonelyCyl));
}

TEST_F(RecordLookupsTest, SingleLockKeysAndPersonsWithKeys)
{
    const std::int32_t holder = named(5, "H");
    // Starting at -1 shows that the count is written even when no key is found.
    int count = -1;
    EXPECT_EQ(FirstSingleLockKey(holder, count), 0);
    EXPECT_EQ(count, 0);
    const std::int32_t gs = named(4, "GS");
    db.setField(gs, "kt", "2");
    const std::int32_t untyped = named(4, "ohne Typ");
    const std::int32_t es = named(4, "ES");
    db.setField(es, "kt", "1");
    const std::int32_t es2 = named(4, "ES2");
    db.setField(es2, "kt", "x");
    for (std::int32_t k : {gs, untyped, es, es2})
        db.link(holder, k, 5, 4);
    // In link order, the key with kt 2 is passed over, the one without kt counts as the first and
    // the one with kt 1 as the second. The count ends there, so es2 has no influence on this
    // result.
    EXPECT_EQ(FirstSingleLockKey(holder, count), untyped);
    EXPECT_EQ(count, 2) << "counting stops at 2";

    const std::int32_t without = named(5, "ohne");
    EXPECT_EQ(PersonWithKeys(holder, false), holder);
    // With false, a person without keys is not accepted and another one who has keys is returned
    // instead. Once the holder is deleted nobody qualifies and the result is 0.
    EXPECT_EQ(PersonWithKeys(without, false), holder);
    db.deleteRecord(holder);
    EXPECT_EQ(PersonWithKeys(without, false), 0);
    // With true, a person without keys is accepted as given.
    EXPECT_EQ(PersonWithKeys(without, true), without);
    EXPECT_EQ(PersonWithKeys(0, true), without) << "the last active person";
}

TEST_F(RecordLookupsTest, RemarkLines)
{
    EXPECT_EQ(RemarksOneLine(doorN), "");
    AddRemarkLine(doorN, "  Schloss klemmt ");
    AddRemarkLine(doorN, "");
    AddRemarkLine(doorN, "Fenster, links");
    AddRemarkLine(doorN, "  Schloss klemmt "); // already there
    // Lines are compared exactly, outer blanks and case included, so this one is new while the one
    // before it is not. The empty line added above leaves no entry either.
    AddRemarkLine(doorN, "  schloss klemmt "); // another line: letter case counts
    // The remarks are stored as comma text. The quotes keep outer blanks and the comma in
    // "Fenster, links" from being read as separators.
    EXPECT_EQ(db.getField(doorN, "r"), "\"  Schloss klemmt \",\"Fenster, links\",\"  schloss klemmt \"");
    // The short form trims each line and joins them with one blank, so the stored blanks do not
    // show.
    EXPECT_EQ(RemarksOneLine(doorN), "Schloss klemmt Fenster, links schloss klemmt");
    db.setField(doorS, "r", BrTextToLines("eins<br> <br>zwei<br>", true));
    // The middle line holds only a blank and is skipped; otherwise extra blanks would stand
    // between the two words.
    EXPECT_EQ(RemarksOneLine(doorS), "eins zwei");
}

TEST(TextHelpers, BracketSuffixesAndIdLists)
{
    // Only a bracket that closes at the very end is split off, and of several only the last.
    // Blanks before it go too, so "T  [x]" leaves "T". A text that is nothing but a bracket stays
    // whole, since no name would remain.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"Tür 12 [Nord]", "Nord", "Tür 12"},
        {"Tür 12 [Nord", "", "Tür 12 [Nord"},
        {"Tür [a] [b]", "b", "Tür [a]"},
        {"[x]", "", "[x]"},
        {"T  [x]", "x", "T"},
    };
    for (const auto& [input, suffix, rest] : cases) {
        std::string text = input;
        EXPECT_EQ(SplitBracketSuffix(text), suffix) << input;
        EXPECT_EQ(text, rest) << input;
    }
    TItemList list;
    // Parts that are not positive whole numbers are skipped without ending the scan: x, -3, the
    // empty part and 0 drop out, while +5 is read as 5.
    ParseIdList("12;x;-3;7;;0;+5", list);
    std::vector<std::int32_t> got(list.begin(), list.end());
    EXPECT_EQ(got, (std::vector<std::int32_t>{12, 7, 5}));
    EXPECT_EQ(IdFromText("42"), 42);
    EXPECT_EQ(IdFromText("0"), 0);
    // The whole text must be a number; 4a is not cut down to 4. The result 0 therefore stands for
    // "no id" as well as for a typed 0.
    EXPECT_EQ(IdFromText("4a"), 0);
}

TEST(TextHelpers, ReplacingAndBreakingTexts)
{
    std::string text = "banana";
    // Replacing a by aa again and again would never finish, as each pass creates new matches. Such
    // a call leaves the text as it is.
    ReplaceAllText(text, "a", "aa");
    EXPECT_EQ(text, "banana") << "the replacement holds the searched text";
    ReplaceAllText(text, "an", "AN");
    EXPECT_EQ(text, "bANANa");
    // An empty search text would match everywhere, so it changes nothing.
    ReplaceAllText(text, "", "x");
    EXPECT_EQ(text, "bANANa");

    // The input splits into eins, zwei, a blank and an empty part. With true the blank lines at
    // the end are dropped; with false they stay, the last one visible only as the closing comma.
    // The tag is recognised in any letter case.
    EXPECT_EQ(BrTextToLines("eins<br>zwei<BR> <bR>", true), "eins,zwei");
    EXPECT_EQ(BrTextToLines("eins<br>zwei<BR> <bR>", false), "eins,zwei,\" \",");
    EXPECT_EQ(BrTextToLines("", true), "");

    // Blank and tab are removed, the slash becomes a dot, and the umlaut, the digit and the
    // existing dot stay.
    EXPECT_EQ(SanitizedName(u"a b/c\tÄ.9"), u"ab.cÄ.9");
}

TEST(TextHelpers, TypedDatesAndTimes)
{
    // The date format is shared state, and the expected texts hold only for this order of day,
    // month and year.
    setDateFormatFromSample("DD.MM.YYYY");
    // A text is rewritten as a whole or not at all: if either date or time does not fit, it comes
    // back as typed. Accepted parts are padded to two digits. The last row passes because 2024 is
    // a leap year.
    const std::pair<std::string, std::string> cases[] = {
        {"5.3.2024", "05.03.2024"},
        {"5.3.2024 9:05", "05.03.2024 09:05"},
        {"5.3.2024 9:5", "5.3.2024 9:5"}, // minutes need two digits
        {"5.3.2024 25:00", "5.3.2024 25:00"},
        {"kein Datum", "kein Datum"},
        {"3.2024", "3.2024"},         // the day is required
        {"31.02.2026", "31.02.2026"}, // a day the month does not have stays as typed
        {"31.4.2026 10:00", "31.4.2026 10:00"},
        {"29.2.2024", "29.02.2024"},
    };
    for (const auto& [typed, uniform] : cases)
        EXPECT_EQ(NormalizeDateTimeText(typed), uniform) << typed;
}

TEST(PinningTree, CutsOfStackedSegments)
{
    // Each later segment adds its digits to the height reached so far, modulo 10, and every
    // position may be cut at each height. For 21;38;5 the first position gives 2, 2+3=5 and 5+5=0,
    // the second 1 and 1+8=9, which makes six cuts. The last position changes fastest. A character
    // that is no digit, or empty segments, yield no cuts.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"123;11", {"123", "133", "223", "233"}},
        {"12;3", {"12", "42"}},
        {"21;38;5", {"21", "29", "51", "59", "01", "09"}},
        {";;", {}},
        {"1x2", {}},
    };
    for (const auto& [codes, cuts] : cases) {
        TStringList lines;
        // An old line shows that the list is cleared, also when no cuts result.
        lines.add("old");
        FillPinningTree(codes, false, lines);
        std::vector<std::string> got;
        for (int i = 0; i < lines.count(); ++i)
            got.push_back(lines[i]);
        EXPECT_EQ(got, cuts) << codes;
    }
    TStringList lines;
    // With true, the codes are taken from a tab-separated line, here from its third part, giving
    // the two cuts of 12;3. Without a tab no codes are found and the list ends up empty.
    FillPinningTree("Zyl\tA\t12;3", true, lines);
    EXPECT_EQ(lines.count(), 2);
    FillPinningTree("Zyl 12;3", true, lines);
    EXPECT_EQ(lines.count(), 0);
}

} // namespace
