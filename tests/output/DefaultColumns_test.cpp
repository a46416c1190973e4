// The default column sets of the person, key, door and cylinder lists, and
// adding catalogue columns by name.
#include "output/DefaultColumns.h"

#include "foundation/MsgDlgUnit.h"
#include "tables/TableUnit.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"

#include "tables/FieldTestDatabase.h"

#include <gtest/gtest.h>

namespace
{

// Compares the four default column lists, column by column, with the names, captions, visibility,
// alignment and record values expected of them, and tries addField, which adds a column by name.
// The lists are kept between calls and shared by their callers, so the fixture resets them before
// and after a test; otherwise a changed tick or caption would reach the next one. The table tests
// go through expectSet, while the later ones deal with the sharing, a switch of language, a
// catalogue that fails to load and unusual names.
struct ExpectedColumn {
    std::string name;
    std::string caption;
    bool visible;
    bool rightAligned;
    std::string value; // on the set's record of the test client
};

class DefaultColumns : public FieldTestDatabase
{
protected:
    void SetUp() override
    {
        FieldTestDatabase::SetUp();
        ResetDefaultColumnSetsForTesting();
    }
    void TearDown() override
    {
        // The sets are dropped first, while the base fixture is still up, because their columns
        // can point at fields of the catalogue.
        ResetDefaultColumnSetsForTesting();
        FieldTestDatabase::TearDown();
    }

    // Compares position by position, so the order of the expected rows is part of the check. A
    // failed ASSERT leaves just this helper, and the check of the count comes before the loop so
    // that the index into expected stays in range.
    void expectSet(TTableCols* cols, std::int32_t record, const std::vector<ExpectedColumn>& expected)
    {
        ASSERT_NE(cols, nullptr);
        ASSERT_EQ(cols->count(), static_cast<int>(expected.size()));
        for (int i = 0; i < cols->count(); ++i) {
            const TTableCol* col = cols->col(i);
            const ExpectedColumn& e = expected[static_cast<std::size_t>(i)];
            // A column tied to a catalogue field is known by the field's full name; one without a
            // field carries its path in Name.
            const std::string name = col->Field ? col->Field->FullName : col->Name;
            EXPECT_EQ(name, e.name) << i;
            EXPECT_EQ(col->Caption, e.caption) << e.name;
            EXPECT_EQ(!col->Hidden, e.visible) << e.name;
            EXPECT_EQ(col->RightAligned, e.rightAligned) << e.name;
            // Hidden columns are evaluated as well, so a wrong field shows up even where the list
            // would not display it.
            EXPECT_EQ(ColumnValueOfRecord(col, record), e.value) << e.name;
        }
    }
};

// The last row joins the key with its locking system: "S1 [blau]" and "Hauptanlage" are separate
// columns in the key list and appear here as "S1 [blau] (Hauptanlage)".
TEST_F(DefaultColumns, PersonColumns)
{
    expectSet(DefaultPersonColumns(), person,
              {
                  {"person.name", "Name", true, false, "Müller, Anna"},
                  {"person.dept", "Abteilung", true, false, "IT"},
                  {"person.number", "Nr.", true, false, "4711"},
                  {"person.address", "Anschrift", false, false, "Hauptstr. 1"},
                  {"person.phone", "Telefon", false, false, "0711 123"},
                  {"person.email", "E-Mail", false, false, "anna@example.org"},
                  {"person.remark", "Bemerkung", true, false, "Person Gast"},
                  {"person.extid", "externe ID", false, false, "E-1"},
                  {"person.ownsitems", "Schlüssel", true, false, "S1 [blau] (Hauptanlage)"},
              });
}

// The two quantities, 2 in stock of 3 in total, are the only right-aligned columns of this list.
TEST_F(DefaultColumns, KeyColumns)
{
    expectSet(DefaultKeyColumns(), key,
              {
                  {"key.name", "Schlüssel", true, false, "S1 [blau]"},
                  {"key.lockid", "Schließung", true, false, "K17"},
                  {"key.area", "Bereich", false, false, "Nord"},
                  {"key.keysystem", "Schließanlage", true, false, "Hauptanlage"},
                  {"key.level", "Schlüsseltyp", false, false, "GS"},
                  {"key.instock", "Bestand", true, true, "2"},
                  {"key.total", "Gesamtanzahl", true, true, "3"},
                  {"key.remark", "Bemerkung", false, false, "Schlüssel Ersatz"},
              });
}

// The "door.lock." names reach through the door to its cylinder: lockid, keysystem, pos and length
// must give the same K17, Hauptanlage, P3 and 30/35 that the cylinder's own list shows. Name,
// building and room number are the visible columns.
TEST_F(DefaultColumns, DoorColumns)
{
    expectSet(DefaultDoorColumns(), door,
              {
                  {"door.name", "Tür", true, false, "Tür 1"},
                  {"door.house", "Gebäude", true, false, "Haus A"},
                  {"door.floor", "Stockwerk", false, false, "EG"},
                  {"door.roomno", "Raum-Nr.", true, false, "101"},
                  {"door.room", "Raum", false, false, "Büro"},
                  {"door.lock", "Zylinder", false, false, "Z1"},
                  {"door.lock.lockid", "Schließung", false, false, "K17"},
                  {"door.lock.keysystem", "Schließanlage", false, false, "Hauptanlage"},
                  {"door.lock.pos", "Position", false, false, "P3"},
                  {"door.lock.length", "Zyl.-Länge", false, false, "30/35"},
                  {"door.remark", "Bemerkung", false, false, "Tür Nord"},
              });
}

TEST_F(DefaultColumns, CylinderColumns)
{
    expectSet(DefaultCylinderColumns(), cylinder,
              {
                  {"lock.name", "Zylinder", true, false, "Z1"},
                  {"lock.keysystem", "Schließanlage", true, false, "Hauptanlage"},
                  {"lock.lockid", "Schließung", true, false, "K17"},
                  {"lock.type", "Zylinder-Typ", false, false, "Profil"},
                  {"lock.pos", "Position", false, false, "P3"},
                  {"lock.length", "Zyl.-Länge", false, false, "30/35"},
                  {"lock.total", "Bestand", true, true, "2"},
                  {"lock.remark", "Bemerkung", false, false, "Zylinder geölt"},
              });
}

TEST_F(DefaultColumns, SetsAreSharedAndBuiltOnce)
{
    TTableCols* keys = DefaultKeyColumns();
    // Pointers are compared, not contents: callers get the same object, so a change one of them
    // makes to a column is seen by the others.
    EXPECT_EQ(DefaultKeyColumns(), keys);
    EXPECT_NE(DefaultPersonColumns(), keys);
}

// The sets are kept for the run, but a switch of the language while the program runs gives the print dialog's field
// names of the new language; the ticks the user gave stay.
TEST_F(DefaultColumns, CaptionsFollowASwitchOfTheLanguageAndTheTicksStay)
{
    // Copies the texts out. The list object stays the same across the switch and gets new
    // captions, so a kept pointer would show just the latest language.
    const auto captions = [](const TTableCols* cols) {
        std::vector<std::string> texts;
        for (int i = 0; i < cols->count(); ++i)
            texts.push_back(cols->col(i)->Caption);
        return texts;
    };
    std::vector<std::string> german, english, germanPersons, englishPersons;
    {
        LanguageScope language(lngGerman, true);
        // The words have to be loaded again after a change of language, before the columns are
        // requested.
        InitCoreWords();
        TTableCols* keys = DefaultKeyColumns();
        ASSERT_NE(keys, nullptr);
        german = captions(keys);
        keys->col(1)->Hidden = true; // the user's tick taken off "Schließung"
        germanPersons = captions(DefaultPersonColumns());
    }
    {
        LanguageScope language(lngEnglish, true);
        InitCoreWords();
        TTableCols* keys = DefaultKeyColumns();
        english = captions(keys);
        // Column 1 is "Schließung" here under its English caption. A newly built set would show
        // it, as the key table above expects, so the hidden state proves that the set was kept and
        // merely renamed.
        EXPECT_TRUE(keys->col(1)->Hidden);
        englishPersons = captions(DefaultPersonColumns());
    }
    EXPECT_EQ(german, (std::vector<std::string>{"Schlüssel", "Schließung", "Bereich", "Schließanlage", "Schlüsseltyp",
                                                "Bestand", "Gesamtanzahl", "Bemerkung"}));
    EXPECT_EQ(english, (std::vector<std::string>{"Key", "Locking", "Area", "Locking system", "Key type", "Stock",
                                                 "Total quantity", "Remark"}));
    // "Name" is the same word in both languages: the other captions tell them apart.
    EXPECT_EQ(germanPersons, (std::vector<std::string>{"Name", "Abteilung", "Nr.", "Anschrift", "Telefon", "E-Mail",
                                                       "Bemerkung", "externe ID", "Schlüssel"}));
    EXPECT_EQ(englishPersons, (std::vector<std::string>{"Name", "Department", "No.", "Address", "Phone", "E-mail",
                                                        "Remark", "External ID", "Keys"}));
    // Loads the words once more outside both blocks, so that the English ones do not stay behind
    // for later tests.
    InitCoreWords();
}

TEST_F(DefaultColumns, NilWhileTheCatalogueCannotLoadThenBuiltOnTheNextRequest)
{
    TScriptedDialogHost dialogs;
    TScopedDialogHost scope(&dialogs);
    // Both steps are needed: a filled catalogue would not have to be loaded, and with the real
    // program folder the load would succeed.
    FieldCatalogue.clear();
    const std::string folder = gPgmSet.programFolder;
    gPgmSet.programFolder = dir.path().string() + "/";
    // The failed request returns null and raises one message, which the scripted host receives in
    // place of a real dialog.
    EXPECT_EQ(DefaultDoorColumns(), nullptr);
    EXPECT_EQ(dialogs.requests().size(), 1u) << "the missing catalogue is reported";

    gPgmSet.programFolder = folder;
    // With the folder back, the same call must try the load again; a remembered failure would
    // return null here. The 11 columns are those listed in the door table above.
    TTableCols* doors = DefaultDoorColumns();
    ASSERT_NE(doors, nullptr);
    EXPECT_EQ(doors->count(), 11);
}

TEST_F(DefaultColumns, AddFieldKeepsTheFirstVisibility)
{
    TTableCols cols;
    TTableCol* first = addField(&cols, "key.name", "Schlüssel", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Field, FieldCatalogue.FindByName("key.name"));
    EXPECT_TRUE(first->Hidden);
    // The same name yields the column already there, not a second one. This call asks for a
    // visible column, yet the column keeps the hidden state of the first call.
    EXPECT_EQ(addField(&cols, "key.name", "Key", true), first);
    EXPECT_TRUE(first->Hidden) << "a second call only replaces the caption";
    EXPECT_EQ(first->Caption, "Key");
    EXPECT_EQ(cols.count(), 1);

    // Without caption a column keeps taking the visibility asked for.
    TTableCol* remark = addField(&cols, "key.remark", "", false);
    EXPECT_TRUE(remark->Hidden);
    // Without a caption the second call does change the state: asked for with true, the column is
    // no longer hidden.
    EXPECT_FALSE(addField(&cols, "key.remark", "", true)->Hidden);
}

TEST_F(DefaultColumns, UnknownNameAddsAPathColumn)
{
    TTableCols cols;
    // The name is trimmed and put into lower case, giving "door.lock.type". The catalogue has no
    // field of that name, so Field stays null and the value is found by following the path from
    // the door to its cylinder, whose type is "Profil".
    TTableCol* col = addField(&cols, " Door.Lock.Type ", "Typ", true);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->Field, nullptr);
    EXPECT_EQ(col->Name, "door.lock.type");
    EXPECT_FALSE(col->Hidden);
    EXPECT_EQ(ColumnValueOfRecord(col, door), "Profil");
    // A null column gives an empty text, so callers need not test for it first.
    EXPECT_EQ(ColumnValueOfRecord(nullptr, door), "");
}

// Lies outside the test so that the sink below can write to it without capturing anything.
std::string gDebugMessage;

TEST_F(DefaultColumns, NothingWithoutColumnsOrName)
{
    TTableCols cols;
    // A missing list and an empty name both give null; neither may add anything, which the count
    // at the end confirms for the list.
    EXPECT_EQ(addField(nullptr, "key.name", "", true), nullptr);
    EXPECT_EQ(addField(&cols, "", "", true), nullptr);

    // A name of blanks makes no column either, and says so.
    gDebugMessage.clear();
    setDebugMessageSink([](const std::string& text) { gDebugMessage = text; });
    EXPECT_EQ(addField(&cols, "  ", "", true), nullptr);
    // The sink is taken out right after the call, before the checks, so that later messages no
    // longer land in the variable.
    setDebugMessageSink(nullptr);
    // The name is reported as it was given: after the colon come one separating blank and the two
    // blanks of the name.
    EXPECT_EQ(gDebugMessage, "TTableCols.addField()\rField not added:   ");
    EXPECT_EQ(cols.count(), 0);
}

} // namespace
