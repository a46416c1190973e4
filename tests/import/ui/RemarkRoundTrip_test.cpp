// A list the program exported, imported into an empty client, shows the same names and remarks on the record pages:
// the remark's memo as the page stored it, whatever the text holds.
#include "foundation/CommaText.h"
#include "foundation/PgmSet.h"
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "output/CvDatasetInfoUnit.h"
#include "output/DefaultColumns.h"
#include "output/PrintSettingsUnit.h"
#include "shell/ui/MemoCommaText.h"
#include "store/KeySystems.h"
#include "support/TestPaths.h"
#include "tables/FieldTestDatabase.h"
#include "tables/FieldCatalogue.h"
#include "tables/TableUnit.h"
#include "tests/import/ImportTestSupport.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Ties the two exported columns of a record kind to the field IDs the import needs. Both sides
// must name the same columns in the same order, name before remark.
struct TKindLayout {
    std::uint8_t kind;
    const char* nameColumn;
    const char* remarkColumn;
    const char* profileFields; // the import catalogue's IDs of the same two columns
};

// The export and import loops both walk this list, so entry k here belongs to the k-th exported
// file.
const std::vector<TKindLayout>& layouts()
{
    static const std::vector<TKindLayout> all{{5, "person.name", "person.remark", "166;172;"},
                                              {4, "key.name", "key.remark", "147;155;"},
                                              {3, "door.name", "door.remark", "135;141;"}};
    return all;
}

// Names and remarks as a clerk types them on the pages.
struct TTyped {
    std::string name;
    std::string memo;
};

// The texts hold what separators and quoting could damage: commas, semicolons, quotes, tabs,
// double blanks, line breaks and a literal "<BR>". Names must differ from each other, as the
// import's result is looked up by name. The long remark has 290 + 7 + 3 = 300 characters and ends
// in umlauts.
std::vector<TTyped> typedRecords()
{
    return {
        {"Fach 3, oben \"links\"", "aus Import"},
        {"Zimmer 12; 1. OG", "Zimmer 12, 1. OG"},
        {"Tür <BR> Süd", "Fach 3, oben \"links\"; Schlüssel\tim Tresor"},
        {"Größe \"XL\", grün", "Ärger; \"Übergabe\", später"},
        {"Weiß  Jörg", std::string(290, 'x') + " Ende\"," + "äöü"},
        // A remark of several lines comes back as the same lines, an empty one between them included.
        {"Mehrzeilig", "erste Zeile\nzweite, mit Komma\n\nvierte nach \"einer\" Leerzeile"},
        {"Zwei Zeilen", "Schloss klemmt\n  Tür 3 (Süd)"},
    };
}

class RemarkRoundTrip : public ImportDbTest, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        ImportDbTest::SetUp();
        LoadKeySystemNames();
        m_savedProgramFolder = gPgmSet.programFolder;
        // The catalogue is loaded from the source tree's data folder, so this has to be set before
        // LoadFieldCatalogue.
        gPgmSet.programFolder = std::string(CLAVORA_SOURCE_DIR) + "/data/";
        // The program's one catalogue, put aside and back afterwards: the run's caches point at its fields.
        MoveCatalogueFields(FieldCatalogue, m_foundCatalogue);
        ASSERT_TRUE(LoadFieldCatalogue(FieldCatalogue, true));
    }
    void TearDown() override
    {
        // The main database is pointed back at the fixture's own before the second one is closed
        // and destroyed, so that nothing refers to a dead object. A test that stopped early may
        // not have created the second one.
        setMainDatabase(db.get());
        MainDB = db.get();
        if (empty)
            empty->closeDB();
        empty.reset();
        // The fields loaded for this test go first; then the ones found at the start move back
        // into place.
        FieldCatalogue.clear();
        MoveCatalogueFields(m_foundCatalogue, FieldCatalogue);
        gPgmSet.programFolder = m_savedProgramFolder;
        ImportDbTest::TearDown();
    }

    // The memo's text as the page stores it.
    static std::string storedMemo(const std::string& text)
    {
        // A real edit control takes the text, so its line breaks reach the conversion the way they
        // do on the page.
        QPlainTextEdit memo;
        memo.setPlainText(QString::fromStdString(text));
        return memoToCommaText(&memo);
    }

    // The export's column of the catalogue field: the same catalogue as the import's.
    static void addColumn(TTableCols& cols, const char* name)
    {
        const TTableCol* col = addField(&cols, name, {}, true);
        ASSERT_TRUE(col && col->Field) << name;
    }

    testsupport::TempDir exports;
    std::unique_ptr<TMiniDB> empty;

private:
    TFields m_foundCatalogue;
    std::string m_savedProgramFolder;
};

TEST_P(RemarkRoundTrip, AnExportedListImportedIntoAnEmptyClientShowsTheSameTexts)
{
    const std::vector<TTyped> typed = typedRecords();
    std::vector<std::string> files;
    for (const TKindLayout& layout : layouts()) {
        TDsInfoList list;
        list.ItemKind = layout.kind;
        for (const TTyped& t : typed) {
            const std::int32_t id = db->newNamedRecord(layout.kind, t.name, "");
            ASSERT_GT(id, 0);
            // Keys are created in key system 1; the import profile and the lookup by name further
            // down use the same number.
            if (layout.kind == 4)
                db->setKeySystem(id, 1);
            db->setField(id, "r", storedMemo(t.memo));
            list.add(new TDsInfo(id));
        }
        TTableCols cols;
        addColumn(cols, layout.nameColumn);
        addColumn(cols, layout.remarkColumn);
        TPrintOrder order;
        // The format under test enters only through the file's extension, for example "list5.xlsx"
        // for persons.
        order.ExportFile = exports.file("list" + std::to_string(layout.kind) + "." + GetParam());
        ASSERT_TRUE(OutputDsInfoList(&list, &cols, &order, false));
        files.push_back(order.ExportFile);
    }
    save();

    std::filesystem::create_directories(dir.file("leer"));
    // A minimal client without any record, so whatever is found in it later must have come from
    // the import.
    testsupport::writeFileBytes(dir.file("leer/Leer.cvd"), "\x01\r\nLastID=100\r\nFileTitle=\r\nAppName=Clavora\r\n"
                                                           "AppOptions=\r\ni=1,c=12\r\ni=2,c=1\r\n");
    empty = std::make_unique<TMiniDB>();
    ASSERT_TRUE(empty->openDB(dir.file("leer"), "Leer", "Clavora"));
    // Both ways of reaching the main database are switched, and the key system names are read
    // again for the new client.
    MainDB = empty.get();
    setMainDatabase(empty.get());
    LoadKeySystemNames();

    for (std::size_t k = 0; k < layouts().size(); ++k) {
        const TKindLayout& layout = layouts()[k];
        // Each kind gets a fresh model, so no setting of the previous profile carries over.
        TImportModel model(FieldCatalogue);
        model.prepare();
        const std::string profile = exports.file("p" + std::to_string(layout.kind) + ".ipo");
        // The profile describes the exported file: a header row, then name and remark. For keys it
        // says content class 4, key system 1 and fields "147;155;"; the other kinds use key system
        // 0.
        testsupport::writeFileBytes(
            profile, "DataFileName=" + files[k] + "\r\nContainsColumnHeader=1\r\nPrimaryContentClass=" +
                         std::to_string(layout.kind) + "\r\nKeySystemID=" + (layout.kind == 4 ? "1" : "0") +
                         "\r\nBuildingID=0\r\nFields=" + layout.profileFields + "\r\n");
        ASSERT_TRUE(model.loadProfile(profile, true, false)) << layout.nameColumn;
        ASSERT_TRUE(RunImportPass(model, false, false)) << layout.nameColumn;
        for (const TTyped& t : typed) {
            // The record is looked up by name because the import gives it an ID of its own in the
            // new client.
            const std::int32_t id = empty->findByName(t.name, layout.kind, layout.kind == 4 ? 1 : 0);
            ASSERT_NE(id, 0) << layout.nameColumn << ": " << t.name;
            // The stored remark is turned back into memo text before comparing, so the check is on
            // the lines a user would see and not on their stored form.
            EXPECT_EQ(commaTextToMemo(empty->getField(id, "r")).toStdString(), t.memo) << layout.nameColumn;
        }
    }
}

// Each format runs the whole test once, with all three record kinds in it.
INSTANTIATE_TEST_SUITE_P(Formats, RemarkRoundTrip, ::testing::Values("xlsx", "ods", "csv"));

} // namespace
