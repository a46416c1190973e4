// The shipped "System/Fields.csv": found where the program looks for it, IDs that import profiles and print
// columns store keep their meaning, and every field the program names by full name gives its value.
#include "foundation/LngEnvironment.h"
#include "support/TestPaths.h"
#include "tables/FieldPaths.h"
#include "support/LanguageTables.h"
#include "support/TestSupport.h"

#include "FieldTestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{

const std::string kShippedFile = std::string(CLAVORA_SOURCE_DIR) + "/data/System/Fields.csv";

// Runs on the shipped catalogue that the base fixture loads into the global FieldCatalogue. The
// records the placeholder test reads (key, person, cabinet) come with the fixture as well.
class ShippedFieldCatalogue : public FieldTestDatabase
{
protected:
    // Starts at index 1, so the entry at index 0 is left out of the checks built on this list. The
    // pointers still belong to the catalogue and hold only while it keeps its fields.
    std::vector<const TField*> rows() const
    {
        std::vector<const TField*> out;
        for (int i = 1; i < FieldCatalogue.count(); ++i)
            out.push_back(FieldCatalogue.field(i));
        return out;
    }
};

TEST_F(ShippedFieldCatalogue, IsUtf8WithBomTabSeparatedWithTheExpectedHeader)
{
    const std::string bytes = testsupport::readFileBytes(kShippedFile);
    // Stops here on failure, because the next line cuts off three bytes on the assumption that
    // they are the byte order mark.
    ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
    // find counts from the start of the file, mark included, so three is taken off to get the
    // length: a line end at position 43 leaves 40 characters of header.
    const std::string firstLine = bytes.substr(3, bytes.find("\r\n") - 3);
    // Only the beginning is compared, so further columns may follow the expected ones.
    EXPECT_TRUE(firstLine.starts_with(kFieldCatalogueHeader)) << firstLine;
    EXPECT_GT(FieldCatalogue.count(), 100);
}

TEST_F(ShippedFieldCatalogue, IdsAreUniqueAndNotZero)
{
    std::set<int> seen;
    for (const TField* f : rows()) {
        EXPECT_NE(f->ID, 0) << f->FieldName;
        // insert reports false in second when the ID is already in the set, which finds duplicates
        // in the same pass.
        EXPECT_TRUE(seen.insert(f->ID).second) << "ID " << f->ID << " twice";
    }
}

TEST_F(ShippedFieldCatalogue, FullNamesAreUnique)
{
    std::set<std::string> seen;
    for (const TField* f : rows()) {
        // Fields without a full name are passed over; otherwise the second of them would count as
        // a duplicate.
        if (!f->FullName.empty()) {
            EXPECT_TRUE(seen.insert(f->FullName).second) << f->FullName << " twice";
        }
    }
}

TEST_F(ShippedFieldCatalogue, EveryRecordClassHasItsNameField)
{
    // Handovers (15) and locking functions (68) are import row kinds, not records: nothing to name.
    std::set<int> classes;
    for (const TField* f : rows())
        if (f->Class != 15 && f->Class != 68)
            classes.insert(f->Class);
    // Comparing whole sets works both ways: a class that has vanished from the file fails, and so
    // does a new one until it is entered here and given a name field.
    EXPECT_EQ(classes, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 65}));
    for (int kind : classes) {
        // Class 65 is looked up by its field code "n", the other classes by the word "name".
        const TField* name = kind == 65 ? FieldCatalogue.FindByDbField(65, "n")
                                        : FieldCatalogue.FindByClassAndWord(static_cast<std::uint8_t>(kind), "name");
        // The following checks go through this pointer, so a missing field has to end the test.
        ASSERT_NE(name, nullptr) << "class " << kind;
        EXPECT_TRUE(name->DBField == "n" || name->DBField == "(n12)") << "class " << kind;
        EXPECT_FALSE(name->Obsolete) << "class " << kind;
    }
}

// The frozen list: a shipped row keeps its class, field and full name for good. New rows may be added.
TEST_F(ShippedFieldCatalogue, ShippedRowsKeepTheirMeaning)
{
    std::ifstream golden(testsupport::fixturePath("output/FieldCatalogueShipped.golden.tsv"));
    // An unopened file would make the loop below end at once without comparing anything.
    ASSERT_TRUE(golden.is_open());
    std::string line;
    int checked = 0;
    while (std::getline(golden, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        std::istringstream cells(line);
        // The strings are created anew for each line. When the last cell is empty, the read finds
        // nothing and fullName stays empty, which is then compared as an empty full name.
        std::string id, kind, dbField, fullName;
        std::getline(cells, id, '\t');
        std::getline(cells, kind, '\t');
        std::getline(cells, dbField, '\t');
        // Reads up to the next TAB or the end of the line, so additional columns in the golden
        // file would be ignored.
        std::getline(cells, fullName, '\t');
        const TField* f = FieldCatalogue.FindById(static_cast<std::uint16_t>(std::stoi(id)));
        ASSERT_NE(f, nullptr) << "ID " << id << " was shipped and is gone";
        // Compared as text, so the class in the golden file must be written as a plain decimal
        // number without leading zeros.
        EXPECT_EQ(std::to_string(f->Class), kind) << "ID " << id;
        EXPECT_EQ(f->DBField, dbField) << "ID " << id;
        EXPECT_EQ(f->FullName, fullName) << "ID " << id;
        ++checked;
    }
    // Guards against a golden file that opens but holds next to no rows, which would otherwise
    // pass.
    EXPECT_GT(checked, 100);
}

// One expected catalogue row. refKind is the class a "(LonelyRef)" field points to and 0 for the
// others: ID 171 belongs to class 5 and refers to class 2. In the list below only fields of class
// 15 are virtual.
struct RequiredField {
    int id;
    int kind;
    int refKind;
    const char* dbField;
    const char* check;
    bool isVirtual;
};

// The IDs that the table import's default mappings and handover rows name.
TEST_F(ShippedFieldCatalogue, ImportMappingIdsHaveTheirMeanings)
{
    const std::vector<RequiredField> required = {
        {147, 4, 0, "(n12)", "", false},
        {151, 4, 0, "(ks)", "", false},
        {149, 4, 0, "(kt)", "", false},
        {152, 4, 0, "(total)", "", false},
        {155, 4, 0, "(r)", "", false},
        {166, 5, 0, "n", "", false},
        {169, 5, 0, "Abt", "", false},
        {170, 5, 0, "Nr", "", false},
        {171, 5, 2, "(LonelyRef)", "", false},
        {172, 5, 0, "(r)", "", false},
        {135, 3, 0, "n", "", false},
        {136, 3, 2, "(LonelyRef)", "", false},
        {137, 3, 0, "flr", "", false},
        {139, 3, 0, "romn", "", false},
        {144, 3, 0, "rom", "", false},
        {145, 3, 0, "pos", "", false},
        {141, 3, 0, "(r)", "", false},
        {191, 15, 4, "(LonelyRef)", "name:n", false},
        {195, 15, 5, "(LonelyRef)", "name:n", false},
        {181, 15, 0, "transdate", "date", true},
        {182, 15, 0, "backdate", "date", true},
        {184, 15, 0, "transtype", "", true},
        {187, 15, 0, "deadline", "date", true},
        {188, 15, 0, "transcnt", "", true},
        {196, 15, 0, "rem", "", true},
        {1002, 15, 0, "keyemboss", "", true},
    };
    for (const RequiredField& r : required) {
        const TField* f = FieldCatalogue.FindById(static_cast<std::uint16_t>(r.id));
        ASSERT_NE(f, nullptr) << r.id;
        EXPECT_EQ(f->Class, r.kind) << r.id;
        EXPECT_EQ(f->RefClass, r.refKind) << r.id;
        EXPECT_EQ(f->DBField, r.dbField) << r.id;
        EXPECT_EQ(f->Check, r.check) << r.id;
        EXPECT_EQ(f->Virtual, r.isVirtual) << r.id;
        // A field used by a default mapping must be current and open to both reading and writing;
        // one of these flags is enough to fail the row.
        EXPECT_FALSE(f->Obsolete || f->ReadOnly || f->WriteOnly) << r.id;
    }
    // These two are looked up by field code, so the test does not tie them to an ID.
    for (const char* code : {"BigKeyFlag", "rem2"}) {
        const TField* f = FieldCatalogue.FindByDbField(15, code);
        ASSERT_NE(f, nullptr) << code;
        EXPECT_TRUE(f->Virtual) << code;
    }
    // The default mappings as class and semicolon-separated IDs. The loop checks that each ID
    // belongs to the class it is listed under, for example 147 to class 4; the order of the IDs is
    // not checked.
    const std::map<int, std::string> defaults = {{4, "147;151;149;152;155"},
                                                 {5, "166;169;170;171;172"},
                                                 {3, "135;136;137;139;144;145;141"},
                                                 {15, "191;195;1002;184;188;187;181;182;196"}};
    for (const auto& [kind, ids] : defaults) {
        std::istringstream items(ids);
        std::string id;
        // The result is used without a null check because the IDs in these lists also stand in the
        // required table, where a missing one has already ended the test. An ID added to a list
        // needs an entry there too.
        while (std::getline(items, id, ';'))
            EXPECT_EQ(FieldCatalogue.FindById(static_cast<std::uint16_t>(std::stoi(id)))->Class, kind) << id;
    }
}

// The placeholders of receipt templates that the catalogue answers.
TEST_F(ShippedFieldCatalogue, CatalogueBackedPlaceholdersGiveTheirValues)
{
    // The other kinds stay zero. The item placeholders start from the key passed to
    // FieldValueOfPath, while person and depot take their records from slots 5 and 8.
    TIdsByKind records{};
    records[5] = person;
    records[8] = cabinet;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"item.area", "Nord"},
        {"item.level", "GS"},
        {"item.lockid", "K17"},
        {"item.remark", "Schlüssel Ersatz"},
        {"item.name", "S1 [blau]"},
        {"item.keysystem", "Hauptanlage"},
        {"person.name", "Müller, Anna"},
        {"person.dept", "IT"},
        {"person.number", "4711"},
        {"person.address", "Hauptstr. 1"},
        {"person.phone", "0711 123"},
        {"person.email", "anna@example.org"},
        {"person.remark", "Person Gast"},
        {"person.company", "Olvar"},
        {"person.house", "Haus A"},
        {"depot.name", "Schrank 1"},
    };
    for (const auto& [placeholder, expected] : cases)
        EXPECT_EQ(FieldValueOfPath(placeholder, key, &records), expected) << placeholder;
}

TEST_F(ShippedFieldCatalogue, EveryCaptionHasAnEnglishTranslation)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    for (const TField* f : rows()) {
        // The language of the result is checked and not its text, since a caption such as "Name"
        // may read the same in German and English.
        const TLngStrRec english = env.translateTo(f->Caption, lngGerman, lngEnglish, lngEnglish);
        EXPECT_EQ(english.Lng, lngEnglish) << f->ID << ": " << f->Caption;
    }
}

} // namespace

namespace
{

// The change-log browser labels a changed field by the catalogue field of its kind and code.
TEST_F(ShippedFieldCatalogue, StoredFieldsHaveALabel)
{
    // Class numbers with the field codes stored for them. The test asks only that the catalogue
    // knows each pair; it may hold more fields than these.
    const std::map<int, std::vector<std::string>> stored = {
        {2, {"n", "n2", "Adr", "ks", "r", "extID"}},
        {3, {"n", "n2", "flr", "romn", "rom", "pos", "len", "cyl", "r", "extID"}},
        {4, {"n", "n2", "ks", "area", "kt", "k603", "k605", "cnt", "total", "min", "r", "bc", "extID"}},
        {5, {"n", "Abt", "Nr", "Firm", "ext", "Room", "Adr", "Tel", "eMail", "Out", "Insp", "r", "bc", "extID"}},
        {6, {"n", "n2", "ks", "pos", "len", "ctyp", "ofl", "k603", "k605", "ccnt", "total", "r", "extID"}},
        {7, {"n", "ks", "r"}},
        {8, {"n", "r"}},
        {14, {"n", "n2", "ks", "total", "cnt", "r"}},
    };
    for (const auto& [kind, codes] : stored)
        for (const std::string& code : codes)
            EXPECT_NE(FieldCatalogue.FindByDbField(static_cast<std::uint8_t>(kind), code), nullptr)
                << kind << " " << code;
}

} // namespace

namespace
{

// The fixture of the field tests, run by hand around the catalogue a test finds.
class FieldTestDatabaseRun : public FieldTestDatabase
{
public:
    // TestBody is pure virtual in testing::Test, so an empty one is needed before the fixture can
    // be created as a local object. The using lines below make SetUp and TearDown callable from
    // outside.
    void TestBody() override {}
    using FieldTestDatabase::SetUp;
    using FieldTestDatabase::TearDown;
};

// The default column sets keep pointers to catalogue fields for the whole run: a field test in between must give
// the catalogue back with the very fields it held, or a later list prints through freed fields.
TEST(FieldTestDatabaseFixture, GivesBackTheCatalogueItFoundWithItsFields)
{
    // Moves the fields out instead of copying them, so pointers held elsewhere stay valid. It
    // leaves the catalogue empty, which is why the probe lands at index 0 and the count later has
    // to be 1.
    TFields found;
    MoveCatalogueFields(FieldCatalogue, found);
    TField* probe = FieldCatalogue.AddField();
    probe->FullName = "probe.field";
    {
        FieldTestDatabaseRun run;
        run.SetUp();
        EXPECT_TRUE(FieldCatalogue.loaded());
        EXPECT_NE(FieldCatalogue.FindByName("person.name"), nullptr) << "the shipped catalogue during the test";
        run.TearDown();
    }
    ASSERT_EQ(FieldCatalogue.count(), 1);
    // Compares addresses: a field rebuilt with the same name would pass the next check but leave
    // stored pointers dangling.
    EXPECT_EQ(FieldCatalogue.field(0), probe);
    EXPECT_EQ(probe->FullName, "probe.field");
    // The probe has to go before the original fields return, so that later tests meet the
    // catalogue as it was.
    FieldCatalogue.clear();
    MoveCatalogueFields(found, FieldCatalogue);
}

} // namespace
