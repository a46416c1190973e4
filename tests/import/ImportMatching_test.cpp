// Record matching and the writing of mapped values, each through a whole import pass over a small table.
#include "import/ImportPass.h"
#include "import/ImportTexts.h"
#include "shell/KeyPieces.h"
#include "shell/Services.h"
#include "shell/UserAuthUnit.h"
#include "shell/UsersLogic.h"
#include "store/KindWords.h"

#include "ImportPassTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The fixture adds records and fields to those of the base class. Each test passes one or more
// small CSV tables through a whole import and then checks the stored records. Field ids such as
// 147, 152, 166, 169 and 171, which the mappings use but extraFields does not define, come from
// the base.
class ImportMatchingTest : public ImportPassTest
{
protected:
    // c is the kind number that selectKind, count and the link calls use as well: 3 door, 4 key, 6
    // cylinder, 8 key cabinet.
    std::string records() const override
    {
        // Keys 60 "K-1" and 61 "K9" (2 held by person 50), cylinders 70 "Z-1", door 80 "Tür 1" without building,
        // key cabinet 90 "Schrank 1".
        return ImportPassTest::records() + "i=60,c=4\r\ni=61,c=4\r\ni=70,c=6\r\ni=80,c=3\r\ni=90,c=8\r\n";
    }
    std::string extraFields() const override
    {
        // Columns are separated by tabs. The first is the kind the field belongs to, the third the
        // kind it links to or 0 for a plain value, the fifth the stored field name, and the last
        // the id that mapping lists refer to. Field 154, for example, links a key to a person
        // (kind 5).
        return "4\tKey\t0\tAusgabe\t(cnt)\t\t\t\t153\r\n"
               "4\tKey\t5\tPerson\t(LonelyRef)\tname:n\t\t\t154\r\n"
               "4\tKey\t3\tTür\t(MultiRef)\tname:n\t\t\t155\r\n"
               "4\tKey\t0\tArt\t(kt)\t\t\t\t156\r\n"
               "4\tKey\t8\tSchrank\t(cab)\tname:n\t\t\t157\r\n"
               "4\tKey\t0\tHaken\tHook\t\t\tvirtual\t158\r\n"
               "4\tKey\t0\tSchrankanzahl\tCabQty\t\t\tvirtual\t159\r\n"
               "4\tKey\t0\tSchrankmax\tCabMax\t\t\tvirtual\t160\r\n"
               "4\tKey\t0\tPrägung\tkeyemboss\t\t\tvirtual\t161\r\n"
               "5\tPerson\t0\tExterne ID\textID\t\t\t\t201\r\n"
               "5\tPerson\t0\tDbID\t(DbID)\t\t\t\t202\r\n"
               "6\tZylinder\t0\tBezeichnung\tn\t\t\t\t205\r\n"
               "3\tTür\t0\tBezeichnung\tn\t\t\t\t210\r\n"
               "3\tTür\t2\tGebäude\t(LonelyRef)\t\t\t\t211\r\n"
               "65\tUmbenennung\t0\tName\tn\t\t\t\t220\r\n"
               "65\tUmbenennung\t0\tNeuer Name\tnewName\t\t\tvirtual\t221\r\n"
               "65\tUmbenennung\t0\tNeue externe ID\tnewExtID\t\t\t\t222\r\n"
               "1\tBenutzer\t0\tName\tn\t\t\t\t240\r\n"
               "1\tBenutzer\t0\tVorlage\ttemplate\t\t\tvirtual\t241\r\n"
               "68\tSchließfunktion\t0\tSchließanlage\t(ks)\t\t\t\t230\r\n"
               "68\tSchließfunktion\t0\tSchlüssel\tKeyLocking\t\t\tvirtual\t231\r\n"
               "68\tSchließfunktion\t0\tZylinder\tCylLocking\t\t\tvirtual\t232\r\n";
    }
    void SetUp() override
    {
        // The base must run first, because the lines after it write through db into the records
        // listed in records().
        ImportPassTest::SetUp();
        db->setField(60, "n", "K-1");
        db->setField(61, "n", "K9");
        db->setField(61, "total", "4");
        // Four K9 keys exist and person 50 holds two of them, so two are in stock. The stock tests
        // calculate with these two issued keys.
        db->setField(61, "own", "E50=2");
        db->setField(70, "n", "Z-1");
        db->setField(80, "n", "Tür 1");
        db->setField(90, "n", "Schrank 1");
        save();
    }

    // One pass over the table with this kind and mapping.
    bool run(int kind, const std::string& ids, const std::string& csv, bool checkOnly = false)
    {
        // Kind, mapping and table are set in this order before the pass. The ids are matched to
        // the columns by position, so "147;157;" reads column one as field 147 and column two as
        // field 157. The model keeps all of this afterwards, so a test can call RunImportPass
        // again on the same table.
        model->selectKind(kind);
        model->setMappingFromIdList(ids);
        EXPECT_TRUE(model->loadTable(write("table.csv", csv), false));
        return RunImportPass(*model, checkOnly, false);
    }
    // Counts active records only; deleted ones do not show up here.
    int count(std::uint8_t kind) { return db->countActive(kind); }
};

TEST_F(ImportMatchingTest, KeysAreNotMatchedLooselyOtherKindsAre)
{
    EXPECT_TRUE(run(4, "147;", "Name\r\nK1\r\n"));
    EXPECT_EQ(count(4), 3) << "K1 is a new key beside K-1";
    // Hyphen, blank and case do not matter for a cylinder name, so both rows lead to record 70 and
    // none is added.
    EXPECT_TRUE(run(6, "205;", "Name\r\nZ1\r\nz 1\r\n"));
    EXPECT_EQ(count(6), 1) << "Z1 and z 1 are the cylinder Z-1";
}

TEST_F(ImportMatchingTest, ExternalIdsAndRecordIdsDecide)
{
    // Person 50 is Hans Meier. With the external id A1 stored, the next row has the same name but
    // the id B2 and must not match him.
    db->setField(50, "extID", "A1");
    save();
    // A name match with another external id is a different person.
    EXPECT_TRUE(run(5, "166;201;", "Name;Ext\r\nHans Meier;B2\r\n"));
    const std::int32_t other = db->findByFieldValue(5, "extID", "B2", true);
    ASSERT_NE(other, 0);
    EXPECT_NE(other, 50);
    // The same external id finds the person whatever the name, and the row's record gets the name.
    EXPECT_TRUE(run(5, "166;201;169;", "Name;Ext;Abt\r\nMeier, Johann;A1;Einkauf\r\n"));
    EXPECT_EQ(db->getField(50, "n"), "Meier, Johann");
    EXPECT_EQ(db->getField(50, "Abt"), "Einkauf");

    TImportPassContext context(*model);
    // The item also carries the name of person 51, yet a record id that is set decides alone: 40
    // is a building and gives 0 although the name would match, and -1 gives 0 too.
    for (const auto& [dbId, found] : std::vector<std::pair<std::int32_t, std::int32_t>>{{40, 0}, {51, 51}, {-1, 0}}) {
        TSeekItem item;
        item.kind = 5;
        item.dbId = dbId;
        item.name = "Alt, Anna";
        EXPECT_EQ(FindSeekItem(context, item), found) << dbId;
    }
}

TEST_F(ImportMatchingTest, DoorWithoutBuildingIsTakenWhenOverwriteIsOn)
{
    // Door 80 has no building while the row names Haus A (40). With the option on, the door is
    // taken and linked to that building instead of a second Tür 1 being made.
    model->options.overwriteDoors = true;
    EXPECT_TRUE(run(3, "210;211;", "Tür;Gebäude\r\nTür 1;Haus A\r\n"));
    EXPECT_EQ(count(3), 1);
    EXPECT_TRUE(db->isLinked(80, 2, 40));

    model->options.overwriteDoors = false;
    // Takes back the link made by the first pass, so that the second pass starts again from a door
    // without a building.
    db->unlink(80, 40, 3, 2);
    save();
    EXPECT_TRUE(run(3, "210;211;", "Tür;Gebäude\r\nTür 1;Haus A\r\n"));
    EXPECT_EQ(count(3), 2) << "without the option a new door is made in the building";
}

TEST_F(ImportMatchingTest, PseudoFieldsWriteStockTypeAndLinks)
{
    // A new total of 5 less the 2 issued keys leaves a stock of 3. The word for the key type is
    // stored as its number, here 5.
    EXPECT_TRUE(
        run(4, "147;152;156;154;155;", "Name;Total;Art;Person;Tür\r\nK9;5;GENERALHAUPTSCHLÜSSEL;Alt, Anna;Tür 1\r\n"));
    EXPECT_EQ(db->getField(61, "total"), "5");
    EXPECT_EQ(db->getField(61, "cnt"), "3") << "2 are issued";
    EXPECT_EQ(db->getField(61, "kt"), "5");
    EXPECT_EQ(db->onlyLink(61, 5), 51);
    EXPECT_TRUE(db->isLinked(61, 3, 80));

    // This time the stock is given and the total follows: 4 in stock plus 2 issued make 6.
    EXPECT_TRUE(run(4, "147;153;154;", "Name;Bestand;Person\r\nK9;4;Hans Meier\r\n"));
    EXPECT_EQ(db->getField(61, "cnt"), "4");
    EXPECT_EQ(db->getField(61, "total"), "6") << "issued plus stock";
    EXPECT_EQ(db->onlyLink(61, 5), 50) << "the only person link is replaced";
    // The second table has no door column, so the door link from the first pass stays.
    EXPECT_TRUE(db->isLinked(61, 3, 80));
}

TEST_F(ImportMatchingTest, KeyCabinetValuesLinkTheKeyAndNeedACabinet)
{
    // Hook, quantity and maximum are stored on the link between key and cabinet, not on the key:
    // po takes 5, ct 2 and tl 3.
    EXPECT_TRUE(run(4, "147;157;158;159;160;", "Name;Schrank;Haken;Anzahl;Max\r\nK9;Schrank 1;5;2;3\r\n"));
    EXPECT_TRUE(db->isLinked(61, 8, 90));
    EXPECT_EQ(db->getLinkAttr(61, 90, "po"), "5");
    EXPECT_EQ(db->getLinkAttr(61, 90, "ct"), "2");
    EXPECT_EQ(db->getLinkAttr(61, 90, "tl"), "3");
    // An asterisk as maximum empties the tl attribute.
    EXPECT_TRUE(run(4, "147;157;160;", "Name;Schrank;Max\r\nK9;Schrank 1;*\r\n"));
    EXPECT_EQ(db->getLinkAttr(61, 90, "tl"), "");

    EXPECT_FALSE(run(4, "147;158;", "Name;Haken\r\nK9;7\r\n"));
    EXPECT_EQ(dialogs.last().text, importText1(22, "2") + "\r" + importText(30));
}

TEST_F(ImportMatchingTest, EmbossingPlacesThePieceInTheRowsCabinet)
{
    // Stands in for the key piece service and records each call as "key marking cabinet hook", so
    // the order and the arguments can be compared as text.
    struct TPieces : IKeyPieces {
        bool PlaceImportedPiece(std::int32_t key, std::string_view marking, std::int32_t cabinet,
                                std::string_view hook) override
        {
            calls.push_back(std::to_string(key) + " " + std::string(marking) + " " + std::to_string(cabinet) + " " +
                            std::string(hook));
            return true;
        }
        std::vector<std::string> calls;
    } pieces;
    TScopedService<IKeyPieces> scope(&pieces);
    EXPECT_TRUE(run(4, "147;157;158;161;", "Name;Schrank;Haken;Prägung\r\nK9;Schrank 1;5;007\r\nK9;;;008\r\n", true));
    EXPECT_TRUE(pieces.calls.empty()) << "the check pass places nothing";
    EXPECT_TRUE(RunImportPass(*model, false, false));
    // Markings stay text and keep their leading zeros. The second row names no cabinet and no
    // hook, so it passes 0 and an empty string, hence the trailing blank, although the row before
    // placed the same key in cabinet 90.
    EXPECT_EQ(pieces.calls, (std::vector<std::string>{"61 007 90 5", "61 008 0 "}));
}

TEST_F(ImportMatchingTest, RenamingMovesTheNewExternalId)
{
    model->selectKind(65);
    // No kind of record to rename is chosen yet, so the pass fails with text 27. The loaded table
    // stays and is used again once recordKind is 5.
    model->recordKind = 0;
    model->setMappingFromIdList("220;221;222;");
    ASSERT_TRUE(model->loadTable(write("rename.csv", "Alt;Neu;Ext\r\nHans Meier;Meier, Hans;X7\r\n"), false));
    EXPECT_FALSE(RunImportPass(*model, false, false));
    EXPECT_EQ(dialogs.last().text, importText(27));

    model->recordKind = 5;
    EXPECT_TRUE(RunImportPass(*model, false, false));
    EXPECT_EQ(db->getField(50, "n"), "Meier, Hans");
    EXPECT_EQ(db->getField(50, "extID"), "X7");
    // The value is moved, not copied: it ends up in extID and newExtID is empty.
    EXPECT_EQ(db->getField(50, "newExtID"), "");
}

// Renaming by the old and the new name alone renames; an old name that is not stored fails its row in both passes
// and makes no record.
TEST_F(ImportMatchingTest, RenamingByOldAndNewNameAlone)
{
    model->selectKind(65);
    model->setMappingFromIdList("220;221;");
    ASSERT_TRUE(
        model->loadTable(write("rename.csv", "Alt;Neu\r\nHans Meier;Meier, Hans\r\nNiemand;Jemand\r\n"), false));
    model->recordKind = 5;
    const int persons = count(5);
    const std::string notStored = importText1(22, "3") + "\r" + importText1(23, ItemKindWord(5, false).Text);

    EXPECT_FALSE(RunImportPass(*model, true, false));
    // Checked before the second pass, so the one error box belongs to the check pass.
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{notStored});
    EXPECT_FALSE(RunImportPass(*model, false, false));
    // The pass as a whole returns false, yet the good row is still written; one failed row does
    // not undo the others.
    EXPECT_EQ(db->getField(50, "n"), "Meier, Hans");
    EXPECT_EQ(count(5), persons);
    EXPECT_EQ(find(5, "Niemand"), 0);
    EXPECT_EQ(find(5, "Jemand"), 0);
    // Only one entry, although two passes have failed on this row.
    EXPECT_EQ(model->passFailures, std::vector<std::string>{notStored});
}

TEST_F(ImportMatchingTest, LockingFunctionsLinkKeysToCylindersOfTheSystem)
{
    const std::int32_t k1 = 60, k2 = 61, c1 = 70;
    for (std::int32_t id : {k1, k2, c1})
        db->setKeySystem(id, 1);
    // The table names keys and cylinders by their k603 value, not by their name: A is key 60 and X
    // is cylinder 70. Key 61 is in the same system but has B, so it must stay unlinked.
    db->setField(k1, "k603", "A");
    db->setField(k2, "k603", "B");
    db->setField(c1, "k603", "X");
    save();
    EXPECT_TRUE(run(68, "230;231;232;", "Anlage;Schlüssel;Zylinder\r\nAnlage1;A;X\r\n"));
    EXPECT_TRUE(db->isLinked(k1, 6, c1));
    EXPECT_FALSE(db->isLinked(k2, 6, c1));
}

TEST_F(ImportMatchingTest, BlankRowsAreSkippedAndAFieldOfAnotherKindIsRefused)
{
    const std::string before = fileBytes();
    // Field 147 belongs to keys, but the pass writes persons. The whole pass is refused: the file
    // keeps its bytes and Nina is not created.
    EXPECT_FALSE(run(5, "166;147;", "Name;Schlüssel\r\nNeu, Nina;K9\r\n"));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(count(5), 2);
    // One row holds only blanks and the other only the separator. Both are passed over without an
    // error, so the pass succeeds and the two persons remain the only ones.
    EXPECT_TRUE(run(5, "166;169;", "Name;Abt\r\n   ;  \r\n;\r\n"));
    EXPECT_EQ(count(5), 2);
}

TEST_F(ImportMatchingTest, RightsOfTheWrittenKindsAreChecked)
{
    // Users need the user-administration right; the right for locking systems is not enough.
    auth.Levels[UserCanEditUsers] = UaNo;
    const std::string before = fileBytes();
    EXPECT_FALSE(run(1, "240;241;", "Name;Vorlage\r\nanna;anna\r\n"));
    EXPECT_EQ(fileBytes(), before);

    // A referenced kind the user may not edit is not created.
    auth.Levels[UserCanEditUsers] = UaYesAll;
    auth.Levels[UserCanEditDoors] = UaNo;
    // Tür 9 does not exist and would have to be created, which the missing door right forbids, so
    // the row fails. Linking to the existing Tür 1 below needs no right to edit doors.
    EXPECT_FALSE(run(4, "147;155;", "Name;Tür\r\nK9;Tür 9\r\n"));
    EXPECT_EQ(dialogs.last().text, importText1(22, "2") + "\r" + importText1(23, ItemKindWord(3, false).Text));
    EXPECT_TRUE(run(4, "147;155;", "Name;Tür\r\nK9;Tür 1\r\n")) << "an existing door is found";
    EXPECT_TRUE(db->isLinked(61, 3, 80));
}

TEST_F(ImportMatchingTest, TemplateUserGivesItsRightsToTheRowsUser)
{
    // User 2 becomes the template with a single right. BuildRightsString takes the user's id as
    // well, so bert must get a string built for his own id and not a copy of the template's text.
    TRightsLevels levels = RightsLevelsFilled(UaNo);
    levels[UserCanKeyIssue] = UaYesAll;
    db->setField(2, "n", "vorlage");
    db->setField(2, "rg", BuildRightsString(2, levels));
    db->setField(2, "cnvks", "3");
    const std::int32_t bert = db->newNamedRecord(1, "bert", "");
    save();
    // The template is found whatever the case: VORLAGE means the user vorlage.
    EXPECT_TRUE(run(1, "240;241;", "Name;Vorlage\r\nbert;VORLAGE\r\n"));
    // His own string, as the login reads it.
    EXPECT_EQ(db->getField(bert, "rg"), BuildRightsString(bert, levels));
    EXPECT_EQ(db->getField(bert, "cnvks"), "3");
    EXPECT_EQ(db->countActive(1), 2) << "users are never created";
}

} // namespace

// Among several records a row could mean, the first comparison that matches any decides, and within it the first
// candidate: by id, for the doors of a building in the order of linking.
TEST_F(ImportMatchingTest, TheFirstCandidateOfTheFirstComparisonThatMatchesWins)
{
    // Ids rise in the order of the calls, and the expected results depend on that, so the order of
    // the make calls below must be kept.
    const auto make = [&](std::uint8_t kind, const char* name, const char* ext = "") {
        const std::int32_t id = db->newNamedRecord(kind, name, "");
        if (*ext)
            db->setField(id, "extID", ext);
        return id;
    };
    // Has the lowest id of the four but differs in case. It must lose to an exact match and win
    // once only the upper-case comparison matches.
    const std::int32_t upper = make(5, "LANG, EVA");
    const std::int32_t otherExt = make(5, "Lang, Eva", "A");
    const std::int32_t exact = make(5, "Lang, Eva");
    // A second exact match with a higher id, which must never be the one found.
    make(5, "Lang, Eva");
    const std::int32_t gone = make(5, "Kurz, Udo", "K1");
    db->deleteRecord(gone);
    const std::int32_t udo = make(5, "Kurz, Udo");
    const std::int32_t door2 = make(3, "Tür 2"), door2b = make(3, "Tür 2");
    // Linked in the reverse order of the ids, so that a search within building 40 and a search
    // over all doors give different results.
    db->link(door2b, 40, 3, 2);
    db->link(door2, 40, 3, 2);
    // Has the same name as key 60, which is in no system; only the key system of the item tells
    // the two apart.
    const std::int32_t keyInSystem = make(4, "K-1");
    db->setKeySystem(keyInSystem, 1);
    save();

    struct Case {
        std::uint8_t kind;
        std::string name;
        std::string ext;
        std::int32_t building;
        std::int32_t keySystem;
        std::int32_t found;
    };
    // For a door, building 0 means that all doors are searched. For a key, key system 0 means a
    // key that is in no system.
    const Case cases[] = {
        {5, "Lang, Eva", "", 0, 0, exact},     // the upper-case match and another external id come first by id
        {5, "Lang, Eva", "A", 0, 0, otherExt}, // the external id decides
        {5, "lang, eva", "", 0, 0, upper},     // upper case: the first of all four
        {5, "Eva Lang", "", 0, 0, upper},      // the person's name turned round
        {5, "Kurz, Udo", "K1", 0, 0, gone},    // the external id finds a deleted record too
        {5, "Kurz, Udo", "", 0, 0, udo},       // by name only active records
        {5, "Kurz,Udo", "", 0, 0, udo},        // without blanks
        {3, "Tür 2", "", 40, 0, door2b},       // linked first
        {3, "TÜR 2", "", 0, 0, door2},         // all doors, by id
        {4, "K-1", "", 0, 1, keyInSystem},     // the key of the system
        {4, "K-1", "", 0, 0, 60},              // the key of none
        {4, "K1", "", 0, 0, 0},                // keys are never matched loosely
        {5, "Nie, Gesehen", "Z9", 0, 0, 0},
    };
    TImportPassContext context(*model);
    for (const Case& c : cases) {
        // A new item for each case, so nothing is left over from the one before. No record id is
        // set, so the other values decide.
        TSeekItem item;
        item.kind = c.kind;
        item.name = c.name;
        item.extId = c.ext;
        item.building = c.building;
        item.keySystem = c.keySystem;
        EXPECT_EQ(FindSeekItem(context, item), c.found) << c.name << " " << c.ext;
    }
}

// What one row makes, renames or links is what a later row of the same pass finds.
TEST_F(ImportMatchingTest, LaterRowsFindWhatEarlierRowsMadeRenamedOrLinked)
{
    const int persons = count(5);
    // The second row writes the same person in capitals, turned round and with two blanks. It must
    // find the record made by the first row and replace department A with B.
    EXPECT_TRUE(run(5, "166;169;171;", "Name;Abt;Haus\r\nSchmidt, Karl;A;Haus C\r\nKARL  SCHMIDT;B;haus c\r\n"));
    EXPECT_EQ(count(5), persons + 1);
    const std::int32_t karl = find(5, "Schmidt, Karl");
    EXPECT_EQ(db->getField(karl, "Abt"), "B");
    EXPECT_EQ(count(2), 2) << "Haus C is made once";
    EXPECT_TRUE(db->isLinked(karl, 2, find(2, "Haus C")));

    EXPECT_TRUE(run(3, "210;211;", "Tür;Gebäude\r\nTür 7;Haus A\r\nTür 7;Haus A\r\n"));
    EXPECT_EQ(count(3), 2) << "Tür 1 and one Tür 7";

    model->options.overwriteDoors = true;
    // The first row links door 80 to Haus C. The second must find it there, leaving one door and a
    // single link.
    EXPECT_TRUE(run(3, "210;211;", "Tür;Gebäude\r\nTür 1;Haus C\r\nTür 1;Haus C\r\n"));
    EXPECT_EQ(count(3), 2);
    EXPECT_EQ(db->countLinks(80, 2), 1);

    model->selectKind(65);
    model->recordKind = 5;
    // The renames form a chain: row two looks for the name that row one has just given to person
    // 50. Searching by the names stored before the pass would fail the second row.
    model->setMappingFromIdList("220;221;222;");
    ASSERT_TRUE(model->loadTable(
        write("rename.csv", "Alt;Neu;Ext\r\nHans Meier;Meier, Johann;X7\r\nMeier, Johann;Meier, J.;X8\r\n"), false));
    EXPECT_TRUE(RunImportPass(*model, false, false));
    EXPECT_EQ(db->getField(50, "n"), "Meier, J.");
    EXPECT_EQ(db->getField(50, "extID"), "X8");
}
