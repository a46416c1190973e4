// Reading the field catalogue file, its lookups and the values of plain and pseudo fields.
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringList.h"
#include "tables/FieldCatalogue.h"
#include "store/CoreGlobals.h"
#include "store/CoreModelTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Loads small catalogue files into a TFields and checks which files the loader accepts, how a
// refusal is reported, how cells become field attributes, and how the loaded fields are looked up,
// listed and turned into captions and values. The load fixture gives each test an empty catalogue,
// a scripted dialog host and a temporary directory, and the flag filter test runs on the same
// fixture. Value tests use a second fixture that loads the catalogue and then builds linked
// records. The last argument of LoadFieldCatalogueFile selects the report: with false a refusal
// may open a dialog, with true it is written to ErrorLogFile.
std::string fixture(const std::string& name)
{
    return testsupport::fixturePath("output/" + name);
}

class FieldCatalogueLoad : public ::testing::Test
{
protected:
    // ErrorLogFile is global and some tests point it into their temporary directory, so it must be
    // put back before the next test runs.
    void TearDown() override { ErrorLogFile = m_savedErrorLog; }

    // The detail texts the loader wrote to the status log since the test began.
    std::vector<std::string> newStatusDetails() const
    {
        std::vector<std::string> details;
        // The status log is shared by the whole run, so reading starts at the count taken when the
        // fixture was built; entries of earlier tests would otherwise be mistaken for this
        // loader's.
        for (int i = m_statusCountBefore; i < gStatusLog->count(); ++i)
            details.push_back(gStatusLog->entry(i).detail);
        return details;
    }

    TFields catalogue;
    // Must stay above dialogScope, which takes its address: members are destroyed in reverse
    // order, so the scope ends while the host still exists.
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
    testsupport::TempDir dir;
    // Initialised when the fixture is constructed, before a test body can redirect the log.
    std::string m_savedErrorLog = ErrorLogFile;
    int m_statusCountBefore = gStatusLog->count();
};

TEST_F(FieldCatalogueLoad, HeaderAfterABlankLineIsAWrongFileVersion)
{
    const std::string path = fixture("FieldCatalogueBlankLineBeforeHeader.csv");
    EXPECT_FALSE(LoadFieldCatalogueFile(catalogue, path, false));
    EXPECT_EQ(catalogue.count(), 0);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Wrong file version\r" + path);

    // Redirected before the unattended load, because its message is read back from this file. The
    // single dialog request counted below is still the one from the attended load.
    ErrorLogFile = dir.file("errors.log");
    EXPECT_FALSE(LoadFieldCatalogueFile(catalogue, path, true));
    EXPECT_EQ(dialogs.requests().size(), 1u) << "unattended loading shows nothing";
    const std::string log = testsupport::readFileBytes(ErrorLogFile);
    EXPECT_NE(log.find("Invalid file format:\t" + path), std::string::npos) << log;
}

TEST_F(FieldCatalogueLoad, MissingFileIsReportedAndLeavesTheCatalogueEmpty)
{
    // Nothing creates this file in the temporary directory, so opening it has to fail.
    const std::string path = dir.file("System/Fields.csv");
    EXPECT_FALSE(LoadFieldCatalogueFile(catalogue, path, false));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_NE(dialogs.last().text.find(path), std::string::npos);

    ErrorLogFile = dir.file("errors.log");
    EXPECT_FALSE(LoadFieldCatalogueFile(catalogue, path, true));
    EXPECT_NE(testsupport::readFileBytes(ErrorLogFile).find("File not found:\t" + path), std::string::npos);
    // A failed load does not mark the catalogue as loaded. That is why the second call above tries
    // the file again instead of returning true at once, as it does after a success.
    EXPECT_FALSE(catalogue.loaded());
}

TEST_F(FieldCatalogueLoad, OnlyAHeaderLineIsNotACatalogue)
{
    const std::string path = fixture("FieldCatalogueOnlyHeader.csv");
    EXPECT_FALSE(LoadFieldCatalogueFile(catalogue, path, false));
    // Unlike a wrong header, a file without data rows is refused silently in attended mode; only
    // the return value tells the caller. The unattended load below does log it, with the same text
    // as a wrong header.
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_FALSE(catalogue.loaded());

    ErrorLogFile = dir.file("errors.log");
    EXPECT_FALSE(LoadFieldCatalogueFile(catalogue, path, true));
    EXPECT_NE(testsupport::readFileBytes(ErrorLogFile).find("Invalid file format:\t" + path), std::string::npos);
}

TEST_F(FieldCatalogueLoad, FileWithoutBomLoadsAndNotesItInTheDebugLog)
{
    ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueWithoutBom.csv"), false));
    // The count includes the placeholder for the header line, so 2 means one data row.
    EXPECT_EQ(catalogue.count(), 2);
    EXPECT_EQ(catalogue.FindById(155)->FieldName, "Bemerkung");
    const std::vector<std::string> details = newStatusDetails();
    EXPECT_NE(std::find(details.begin(), details.end(), "Fields.csv without BOM"), details.end());
}

TEST_F(FieldCatalogueLoad, FileWithBomLeavesNoDebugNote)
{
    ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueFlags.csv"), false));
    const std::vector<std::string> details = newStatusDetails();
    EXPECT_EQ(std::find(details.begin(), details.end(), "Fields.csv without BOM"), details.end());
}

TEST_F(FieldCatalogueLoad, LoadsOnceAndKeepsTheFirstCatalogue)
{
    ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueFlags.csv"), false));
    const int count = catalogue.count();
    // This file is refused when loaded into an empty catalogue, so a true result without a dialog
    // shows that the second call returned before judging the file.
    EXPECT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueBlankLineBeforeHeader.csv"), false));
    EXPECT_EQ(catalogue.count(), count);
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(FieldCatalogueLoad, CellsAreTrimmedUnquotedAndATrailingTabAddsNothing)
{
    ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueTrimmedCells.csv"), false));
    ASSERT_EQ(catalogue.count(), 3);
    // Index 0 is the header placeholder and data rows start at 1. Because it carries flags, a fill
    // that admits no flagged fields leaves it out.
    const TField* header = catalogue.field(0);
    EXPECT_TRUE(header->Obsolete && header->ReadOnly && header->Virtual);

    const TField* name = catalogue.field(1);
    EXPECT_EQ(name->Class, 3);
    EXPECT_EQ(name->FieldName, "Tür");
    EXPECT_EQ(name->Caption, "Tür");
    EXPECT_EQ(name->DBField, "n");
    EXPECT_EQ(name->ID, 135);
    EXPECT_EQ(name->FullName, "door.name");

    const TField* house = catalogue.field(2);
    EXPECT_EQ(house->Class, 3);
    EXPECT_EQ(house->RefClass, 2);
    EXPECT_EQ(house->Check, "name:n");
    EXPECT_EQ(house->DocVar, "Doc");
    EXPECT_TRUE(house->ReadOnly);
    EXPECT_FALSE(house->Obsolete || house->WriteOnly || house->Virtual);
    EXPECT_EQ(house->FullName, "door.house");
}

TEST_F(FieldCatalogueLoad, NumbersOutOfRangeOrNotNumbersGiveZero)
{
    ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueBadIds.csv"), false));
    ASSERT_EQ(catalogue.count(), 4);
    // An out-of-range number becomes 0 and is not wrapped: cut to 16 bits, 70000 would give 4464,
    // which could pass for a real ID. Likewise 300 and -1 below do not turn into the byte values
    // 44 and 255.
    EXPECT_EQ(catalogue.field(1)->ID, 0) << "70000 is beyond 16 bits";
    EXPECT_EQ(catalogue.field(2)->ID, 0) << "x";
    EXPECT_EQ(catalogue.field(3)->Class, 0) << "300";
    EXPECT_EQ(catalogue.field(3)->RefClass, 0) << "-1";
    // A bad cell spoils only itself; the rest of the row is still read.
    EXPECT_EQ(catalogue.field(3)->ID, 7);
    // Such rows are found by ID 0, but the header placeholder (also ID 0) never is.
    EXPECT_EQ(catalogue.FindById(0), catalogue.field(1));
    // IDs are not row positions: index 1 exists, but no field has the ID 1.
    EXPECT_EQ(catalogue.FindById(1), nullptr);
}

TEST_F(FieldCatalogueLoad, EmptyClassWordRepeatsTheLastOneUntilADash)
{
    ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueClassWordRepeat.csv"), false));
    std::vector<std::string> fullNames;
    for (int i = 1; i < catalogue.count(); ++i)
        fullNames.push_back(catalogue.field(i)->FullName);
    // A full name needs both words. Row 4 has lost its class word to the dash, and row 7 has the
    // class word "key" but no field word, so both stay empty.
    EXPECT_EQ(fullNames,
              (std::vector<std::string>{"person.name", "person.dept", "person.number", "", "", "key.name", ""}));
    EXPECT_EQ(catalogue.field(4)->ClassWord, "");
    EXPECT_EQ(catalogue.field(4)->FieldWord, "") << "a field word needs a class word";
    EXPECT_EQ(catalogue.field(7)->ClassWord, "key") << "class words are lower-cased";
    EXPECT_EQ(catalogue.field(7)->FieldWord, "");
}

TEST_F(FieldCatalogueLoad, Lookups)
{
    ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueFlags.csv"), false));
    EXPECT_EQ(catalogue.FindById(169)->FullName, "person.dept");
    EXPECT_EQ(catalogue.FindByName("person.dept")->ID, 169);
    EXPECT_EQ(catalogue.FindByName("Person.Dept"), nullptr) << "full names compare exactly";
    // The same field word occurs under several kinds, so the kind is needed to tell 147 from 166.
    EXPECT_EQ(catalogue.FindByClassAndWord(4, "name")->ID, 147);
    EXPECT_EQ(catalogue.FindByClassAndWord(5, "name")->ID, 166);
    EXPECT_EQ(catalogue.FindByClassAndWord(6, "name"), nullptr);
    EXPECT_EQ(catalogue.FindByDbField(4, "R")->ID, 155) << "the code in parentheses, any case";
    EXPECT_EQ(catalogue.FindByDbField(4, "hook")->ID, 160);
    EXPECT_EQ(catalogue.FindByDbField(5, "abt")->ID, 169);
    EXPECT_EQ(catalogue.FindByDbField(4, ""), nullptr);
    EXPECT_EQ(catalogue.FindByDbField(3, "n"), nullptr);
}

// One call of FillFieldList and the IDs it should add, in list order. Each flag set to true admits
// fields carrying that flag; unflagged fields of the kind are always admitted.
struct FillCase {
    std::uint8_t kind;
    bool obsolete, writeOnly, isVirtual, readOnly;
    std::vector<int> ids;
};

class FieldCatalogueFill : public FieldCatalogueLoad, public ::testing::WithParamInterface<FillCase>
{
};

TEST_P(FieldCatalogueFill, FlagFilters)
{
    ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueFlags.csv"), false));
    const FillCase& c = GetParam();
    // The list starts with one entry, so a fill that cleared it instead of appending would lose
    // its first field in the loop below, which begins at 1. That first entry has no TField
    // attached and must not reach the cast.
    TStringList list;
    (void)list.add("kept");
    const int added = catalogue.FillFieldList(c.kind, c.obsolete, c.writeOnly, c.isVirtual, c.readOnly, list);
    std::vector<int> ids;
    for (int i = 1; i < list.count(); ++i) {
        const auto* f = static_cast<const TField*>(list.objects(i));
        EXPECT_EQ(list[i], f->Caption);
        ids.push_back(f->ID);
    }
    EXPECT_EQ(added, static_cast<int>(ids.size()));
    EXPECT_EQ(ids, c.ids);
}

// Field 92 appears only when obsolete and read-only are both admitted: a field with two flags
// needs both. Kind 0 stands for all kinds and so adds 166 and 169 of kind 5. Kind 6 has no fields
// here, so even all flags give nothing. The IDs are not in ascending order.
INSTANTIATE_TEST_SUITE_P(Flags, FieldCatalogueFill,
                         ::testing::Values(FillCase{4, false, false, false, false, {147, 155}},
                                           FillCase{4, true, false, false, false, {147, 90, 155}},
                                           FillCase{4, false, true, false, false, {147, 91, 155}},
                                           FillCase{4, false, false, true, false, {147, 160, 155}},
                                           FillCase{4, false, false, false, true, {147, 157, 155}},
                                           FillCase{4, true, false, false, true, {147, 90, 157, 155, 92}},
                                           FillCase{0, false, false, false, false, {147, 155, 166, 169}},
                                           FillCase{6, true, true, true, true, {}}));

TEST(FieldCatalogueWords, ClassWordToKind)
{
    // Case and outer blanks are ignored, a plural "s" is dropped and only the part before a dot
    // counts, so "door.lock" gives 3 while "lock" gives 6. A lone "s" gives 0, as does any word
    // not known, such as "building", although "houses" gives 2.
    const std::vector<std::pair<std::string, int>> cases = {
        {"keys", 4},       {"Key", 4},        {" KEY ", 4},    {"s", 0},      {"cylinders", 6},
        {"lockgroups", 7}, {"issuance", 15},  {"user", 1},     {"houses", 2}, {"door.lock", 3},
        {"person", 5},     {"lock", 6},       {"cyl", 6},      {"depot", 8},  {"keysystem", 9},
        {"handover", 15},  {"transfers", 15}, {"building", 0}, {"item", 0},   {"", 0},
    };
    for (const auto& [word, kind] : cases)
        EXPECT_EQ(ClassWordToKind(word), kind) << '"' << word << '"';
}

TEST(FieldCatalogueWords, NilFieldsGiveEmptyTexts)
{
    // A failed lookup returns nullptr, so its result can be handed straight to these functions.
    EXPECT_EQ(TField::GetCaption(nullptr, false), "");
    EXPECT_EQ(TField::ValueOfRecord(nullptr, 1), "");
    EXPECT_EQ(TField::ValueFromRecordSet(nullptr, nullptr), "");
}

// Values of one small database: a key of a named locking system held by a person.
class FieldCatalogueValues : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test
        // dereferences fields of an empty catalogue.
        ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, fixture("FieldCatalogueFlags.csv"), false));
        system = KeySystemNumberOfName("Hauptanlage");
        key = inSystem(4, "S1", system);
        db.setField(key, "n2", "blau");
        db.setField(key, "kt", "2");
        db.setField(key, "total", "3");
        db.setField(key, "cnt", "2");
        db.setField(key, "r", "\"erste Zeile\",\" zweite \"");
        ring = inSystem(14, "Bund", system);
        person = named(5, "Anna");
        db.link(person, key, 5, 4);
        db.link(person, ring, 5, 14);
        building = named(2, "Haus A");
        db.link(person, building, 5, 2);
    }

    TFields catalogue;
    std::int32_t system = 0, key = 0, ring = 0, person = 0, building = 0;
};

TEST_F(FieldCatalogueValues, PseudoAndPlainFields)
{
    // Parentheses select a computed value, a bare code the stored one: "(kt)" gives "GS" where
    // "kt" gives "2". "(r)" strips quotes and blanks from each line and joins the lines with a
    // space. "(LonelyRef)" follows a link to the kind in the third column and is case-sensitive.
    // "(OWNSITEMS)" lists the ring before the key although the key was linked first. Record 0
    // gives an empty text, even for "(DbID)".
    const std::vector<std::tuple<std::int32_t, std::string, std::uint8_t, std::string>> cases = {
        {key, "(r)", 0, "erste Zeile zweite"},
        {key, "(ks)", 0, "Hauptanlage"},
        {key, "(kt)", 0, "GS"},
        {key, "(n12)", 0, "S1 [blau]"},
        {key, "(cnt)", 0, "2"},
        {key, "(DbID)", 0, std::to_string(key)},
        {key, "(total)", 0, "3"},
        {person, "(LonelyRef)", 2, "Haus A"},
        {person, "(LonelyRef)", 8, ""},
        {person, "(OWNSITEMS)", 0, "Bund (Hauptanlage)\r\nS1 [blau] (Hauptanlage)"},
        {person, "(lonelyref)", 2, ""},
        {person, "(unknown)", 0, ""},
        {key, "n2", 0, "blau"},
        {key, "kt", 0, "2"},
        {key, "", 0, ""},
        {0, "(DbID)", 0, ""},
    };
    for (const auto& [record, code, refKind, expected] : cases)
        EXPECT_EQ(FieldValueOfRecord(record, code, refKind), expected) << record << " " << code;
}

TEST_F(FieldCatalogueValues, FieldValuesAndCaptions)
{
    const TField* name = catalogue.FindById(147);
    EXPECT_EQ(TField::ValueOfRecord(name, key), "S1 [blau]");
    // The set is indexed by kind and the field reads the slot of its own class, here 4. A slot of
    // 0 means no record and gives an empty text.
    TIdsByKind records{};
    records[4] = key;
    EXPECT_EQ(TField::ValueFromRecordSet(name, &records), "S1 [blau]");
    records[4] = 0;
    EXPECT_EQ(TField::ValueFromRecordSet(name, &records), "");

    // A name field is captioned with the word for its kind; an obsolete one keeps its caption.
    EXPECT_EQ(TField::GetCaption(name, false), "Schlüssel");
    EXPECT_EQ(TField::GetCaption(catalogue.FindById(166), true), ItemKindWord(5, true).Text);
    EXPECT_EQ(TField::GetCaption(catalogue.FindById(92), false), "Alter Name");
    EXPECT_EQ(TField::GetCaption(catalogue.FindById(155), false), "Bemerkung");
}

TEST_F(FieldCatalogueValues, CaptionsFollowTheUserLanguage)
{
    // The scope has to be alive while captions are read, since the language is applied on reading
    // and not on loading: the catalogue was loaded before it. Field 155 reads "Bemerkung" without
    // it.
    LanguageScope english(lngEnglish, true);
    EXPECT_EQ(TField::GetCaption(catalogue.FindById(155), false), "Remark");
    EXPECT_EQ(TField::GetCaption(catalogue.FindById(147), true), ItemKindWord(4, true).Text);
}

} // namespace
