/*
 * Builds a small client database, a field catalogue and an import model afresh for each test, and
 * supplies sample tables with matching profiles. A test writes a table and its profile into the
 * same folder, loads the profile into the model and runs the pass, then looks up the results in
 * the database. The field IDs tie it together: a profile's "Fields=" list refers to the last
 * column of the catalogue rows.
 */
#pragma once
// Fixture F1: a test catalogue "System/Fields.csv" and a client with locking-system slot 1 "Anlage1", building
// "Haus A" (id 40) and the persons "Hans Meier" (50) and "Alt, Anna" (51), no links; options at their defaults.
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "tables/FieldCatalogue.h"
#include "store/KeySystems.h"

#include "ImportTestSupport.h"

#include <memory>
#include <string>

class ImportPassTest : public ImportDbTest
{
protected:
    // Extra catalogue rows (each ending in "\r\n") for a test's own fields.
    virtual std::string extraFields() const { return {}; }

    // One record per line, "i" its id and "c" its kind: 2 for the building, 5 for the persons.
    // Names follow in SetUp, so find(5, "Hans Meier") gives 50 only after that.
    std::string records() const override { return "i=1,c=12\r\ni=2,c=1\r\ni=40,c=2\r\ni=50,c=5\r\ni=51,c=5\r\n"; }

    // Some tests call TearDown and SetUp again for each case, so both must work repeatedly on one
    // object.
    void SetUp() override
    {
        ImportDbTest::SetUp();
        LoadKeySystemNames();
        db->setField(40, "n", "Haus A");
        db->setField(50, "n", "Hans Meier");
        db->setField(51, "n", "Alt, Anna");
        save();
        std::filesystem::create_directories(dir.file("System"));
        const std::string catalogueFile = dir.file("System/Fields.csv");
        // Columns are separated by tabs. RefClass 2 makes field 171 a link to a building record
        // instead of stored text. Extra rows are appended unchanged, hence their own line ends.
        testsupport::writeFileBytes(catalogueFile,
                                    "\xEF\xBB\xBF"
                                    "Class\tClassName\tRefClass\tField\tDB Field\tCheck\tDocVar\tStatus\tID\t\r\n"
                                    "4\tKey\t0\tBezeichnung\tn\t\t\t\t147\r\n"
                                    "4\tKey\t0\tSchließanlage\t(ks)\t\t\t\t151\r\n"
                                    "4\tKey\t0\tAnzahl\t(total)\t\t\t\t152\r\n"
                                    "5\tPerson\t0\tName\tn\t\t\t\t166\r\n"
                                    "5\tPerson\t0\tAbteilung\tAbt\t\t\t\t169\r\n"
                                    "5\tPerson\t0\tNr.\tNr\t\t\t\t170\r\n"
                                    "5\tPerson\t2\tGebäude\t(LonelyRef)\t\t\t\t171\r\n"
                                    "5\tPerson\t0\tBemerkung\t(r)\t\t\t\t172\r\n" +
                                        extraFields());
        // A failure here returns before the model exists, so TearDown must cope with a null
        // pointer.
        ASSERT_TRUE(LoadFieldCatalogueFile(catalogue, catalogueFile, true));
        model = std::make_unique<TImportModel>(catalogue);
        model->prepare();
    }

    void TearDown() override
    {
        model.reset();
        ImportDbTest::TearDown();
    }

    // A file in the test folder.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.file(name);
        testsupport::writeFileBytes(path, bytes);
        return path;
    }

    // The record of that kind and name, 0 when none.
    std::int32_t find(std::uint8_t kind, const std::string& name) { return db->findByName(name, kind, 0); }

    TFields catalogue;
    std::unique_ptr<TImportModel> model;
};

// Table 1 of the fixture and its profile.
inline constexpr const char* kKeysCsv = "Bezeichnung;Schließanlage;Anzahl\r\nK1;Anlage1;3\r\nK2;Anlage9;1\r\n";
// IDs stand in column order: 147 is Bezeichnung, 151 Schließanlage, 152 Anzahl. The header counts
// as row 1, so K2 with the unknown Anlage9 is reported as row 3.
inline constexpr const char* kKeysIpo = "DataFileName=keys.csv\r\nContainsColumnHeader=1\r\nPrimaryContentClass=4\r\n"
                                        "KeySystemID=0\r\nBuildingID=0\r\nFields=147;151;152;\r\n";
// "Meier, Hans" matches the stored "Hans Meier"; Haus B in row 4 doesn't exist yet; the last row
// holds only blanks.
inline constexpr const char* kPersonsCsv = "Name;Abteilung;Nr.;Gebäude;Bemerkung\r\n"
                                           "Meier, Hans;Verwaltung;1001;Haus A;neu<BR>Zeile 2\r\n"
                                           "Schulz, Eva;Technik;1002;Haus A;\r\n"
                                           "Kurz, Otto;;1003;Haus B;\r\n"
                                           " ; ; ; ; \r\n";
// Removal is on, so a successful import deactivates the unlisted person 51; tests about other
// things switch it off after loading.
inline constexpr const char* kPersonsIpo =
    "DataFileName=persons.csv\r\nContainsColumnHeader=1\r\nPrimaryContentClass=5\r\n"
    "RemoveUnlistedPersons=1\r\nKeySystemID=0\r\nBuildingID=0\r\n"
    "Fields=166;169;170;171;172;\r\n";
