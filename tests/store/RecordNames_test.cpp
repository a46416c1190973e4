// Display names and list texts per kind, the alternative layouts, and the text builders around names.
#include "CoreModelTestSupport.h"

#include "foundation/StringList.h"

namespace
{

// One record for each kind that has its own layout, with the detail fields the formatters use. The
// formatters can be tested through the database, which picks the one installed for the kind, or
// directly through format.
class RecordNamesTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // Expected texts such as "12 [A]  (Anlage1)" contain key system names, so these are loaded
        // before the list texts are built below.
        LoadKeySystemNames();
        house = named(2, "Haus A");
        door = named(3, "101");
        db.link(door, house, 3, 2);
        db.setField(door, "flr", "EG");
        person = named(5, "Meier");
        cylinder = inSystem(6, "Z1", 2);
        db.setField(cylinder, "n2", "kurz");
        db.setField(cylinder, "k603", "A7");
        key = inSystem(4, "12", 1);
        db.setField(key, "n2", "A");
        db.setField(key, "k603", "B3");
        db.setField(key, "area", "Nord");
        group = inSystem(7, "Gruppe", 3);
        db.rebuildListTexts();
    }
    std::string format(TListFormatter formatter, std::int32_t id, char mode)
    {
        TQStringList fields;
        // Formatters work on the fields of the stored line. Without the flush, a value set just
        // before would still be missing from it.
        db.flushCache();
        fields.setCommaText((*db.recordList())[db.lineOfId(id)]);
        return formatter(db, id, fields, mode);
    }
    std::int32_t house = 0, door = 0, person = 0, cylinder = 0, key = 0, group = 0;
};

TEST_F(RecordNamesTest, CombineDetailModes)
{
    // Brackets are set off by two blanks, tab and slash join directly, and mode 0 drops the
    // detail. An empty detail leaves the bare name, without empty brackets.
    const std::tuple<char, std::string, std::string> cases[] = {
        {'\0', "D", "N"},    {'(', "D", "N  (D)"}, {'[', "D", "N  [D]"},
        {'\t', "D", "N\tD"}, {'/', "D", "N/D"},    {'(', "", "N"},
    };
    for (const auto& [mode, detail, text] : cases)
        EXPECT_EQ(CombineDetail("N", detail, mode), text) << int(mode);
}

TEST_F(RecordNamesTest, InstalledNamesAndListTexts)
{
    EXPECT_EQ(db.getDisplayName(key), "12 [A]");
    EXPECT_EQ(db.getDisplayName(cylinder), "Z1 [kurz]");
    const std::int32_t nameless = named(4, "");
    // A second name only adds to a name. Without the first one the display name stays empty
    // instead of becoming "[B]".
    db.setField(nameless, "n2", "B");
    EXPECT_EQ(db.getDisplayName(nameless), "") << "no name, no second name";

    struct Case {
        std::int32_t id;
        char mode;
        std::string text;
    };
    // A door's detail is floor and building, that of the others their key system. The mode only
    // decides how the detail is attached, and the second name in brackets belongs to the name in
    // each mode.
    const Case cases[] = {
        {door, '(', "101  (EG / Haus A)"},
        {door, '\0', "101"},
        {door, '\t', "101\tEG / Haus A"},
        {key, '(', "12 [A]  (Anlage1)"},
        {cylinder, '[', "Z1 [kurz]  [Anlage2]"},
        {group, '(', "Gruppe  (Anlage3)"},
        {house, '(', "Haus A"}, // no formatter: the display name
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.formatItem(c.id, true, c.mode), c.text) << c.id << " " << int(c.mode);
    // The list text is the tab form, so name and detail can be shown in separate columns.
    EXPECT_EQ(db.getListText(door, false), "101\tEG / Haus A");

    db.deleteField(door, "flr");
    // The slash appears only between two present parts. With floor or building missing, the other
    // stands alone.
    EXPECT_EQ(db.formatItem(door, true, '('), "101  (Haus A)");
    const std::int32_t floorOnly = named(3, "102");
    db.setField(floorOnly, "flr", "OG");
    EXPECT_EQ(db.formatItem(floorOnly, true, '('), "102  (OG)");
    db.deleteField(key, "ks");
    // Without a key system there is no detail, and the brackets go with it.
    EXPECT_EQ(db.formatItem(key, true, '('), "12 [A]");
}

TEST_F(RecordNamesTest, PersonLayouts)
{
    struct Case {
        std::string abt, nr, firm;
        char mode;
        TListFormatter formatter;
        std::string text;
    };
    // These layouts put a single blank before the bracket, unlike CombineDetail with its two. The
    // tab mode separates the detail in the first and last layout, but the one with the department
    // in front keeps its brackets. A missing part takes its colon or slash with it.
    const Case cases[] = {
        {"Einkauf", "", "", '\0', PersonDetailName, "Meier (Einkauf)"},
        {"Einkauf", "17", "", '(', PersonDetailName, "Meier (Einkauf/17)"},
        {"", "17", "", '\t', PersonDetailName, "Meier\t17"},
        {"", "", "", '(', PersonDetailName, "Meier"},
        {"Einkauf", "17", "", '(', PersonDeptFirstName, "Einkauf: Meier (17)"},
        {"", "17", "", '\t', PersonDeptFirstName, "Meier (17)"},
        {"Einkauf", "17", "", '(', PersonNrFirstName, "17: Meier (Einkauf)"},
        {"Einkauf", "", "", '(', PersonNrFirstName, "Meier (Einkauf)"},
        {"", "", "Olvar", '(', PersonWithFirmName, "Meier (Olvar)"},
        {"", "", "Olvar", '\t', PersonWithFirmName, "Meier\tOlvar"},
    };
    for (const Case& c : cases) {
        // All three fields are written for each row, empty ones too, so nothing is left over from
        // the row before.
        db.setField(person, "Abt", c.abt);
        db.setField(person, "Nr", c.nr);
        db.setField(person, "Firm", c.firm);
        EXPECT_EQ(format(c.formatter, person, c.mode), c.text) << c.abt << "/" << c.nr << "/" << c.firm;
    }
    db.setField(person, "n", "");
    // Without a name the text is empty.
    EXPECT_EQ(format(PersonDeptFirstName, person, '('), "");
}

TEST_F(RecordNamesTest, AlternativeLayoutsOfKeysCylindersAndDoors)
{
    EXPECT_EQ(format(CylinderWithK603Name, cylinder, '('), "Z1 [kurz]  (A7)");
    EXPECT_EQ(format(KeyWithK603Name, key, '\t'), "12 [A]\tB3");
    EXPECT_EQ(format(KeyWithAreaName, key, '['), "12 [A]  [Nord]");
    EXPECT_EQ(format(DoorWithCylinderName, door, '('), "101") << "no cylinder";
    db.link(door, cylinder, 3, 6);
    // The detail is the cylinder's display name followed by its key system, so it needs the link
    // from door to cylinder made just above.
    EXPECT_EQ(format(DoorWithCylinderName, door, '('), "101  (Z1 [kurz] : Anlage2)");
    db.setKeySystem(cylinder, 0);
    // The colon stays even when the cylinder has no key system; only the name behind it is
    // missing.
    EXPECT_EQ(format(DoorWithCylinderName, door, '('), "101  (Z1 [kurz] : )");

    // A view switches the layout of a kind; every list text of that kind follows.
    db.installFormatter(4, KeyWithAreaName);
    // The new layout shows without a call of rebuildListTexts.
    EXPECT_EQ(db.getListText(key, false), "12 [A]\tNord");
}

TEST_F(RecordNamesTest, TextBuilders)
{
    EXPECT_EQ(AppendBracketSuffix("Tür", "Nord"), "Tür [Nord]");
    EXPECT_EQ(AppendBracketSuffix("Tür", ""), "Tür");
    // An empty name stays empty, so a suffix never stands alone.
    EXPECT_EQ(AppendBracketSuffix("", "Nord"), "");

    db.setField(door, "rom", "Lager");
    // Number and room name are joined by a blank only when both exist. A record with neither gives
    // an empty text.
    EXPECT_EQ(RoomText(door), "Lager");
    db.setField(door, "romn", "1.12");
    EXPECT_EQ(RoomText(door), "1.12 Lager");
    EXPECT_EQ(RoomText(house), "");
}

TEST_F(RecordNamesTest, KeyNamesOfARecord)
{
    // The index is the kind. With natural order digits compare as numbers, so Key 9 comes before
    // Key 10; plain text order would turn them round.
    NaturalSortKinds[4] = true;
    const std::int32_t k10 = inSystem(4, "Key 10", 1);
    const std::int32_t k9 = inSystem(4, "Key 9", 0);
    const std::int32_t unnamed = named(4, "");
    const std::int32_t ring = named(14, "Bund");
    for (std::int32_t k : {k10, k9, unnamed})
        db.link(person, k, 5, 4);
    db.link(person, ring, 5, 14);

    // The second argument appends the key system, which k9 does not have, and the third adds the
    // linked record of kind 14. The unnamed key is left out, so two of the four linked records
    // remain.
    std::unique_ptr<TStringList> list = KeyNamesList(person, true, false);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ((*list)[0], "Key 9");
    EXPECT_EQ(list->objectInt(0), k9);
    EXPECT_EQ((*list)[1], "Key 10 (Anlage1)");
    // The lines are joined by line breaks with none after the last one.
    EXPECT_EQ(KeyNamesText(person, false, true), "Bund\r\nKey 9\r\nKey 10");
    EXPECT_EQ(KeyNamesText(house, false, true), "");
}

} // namespace
