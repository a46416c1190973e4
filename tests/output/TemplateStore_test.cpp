// Own print templates as records of the client database, and how a print job's template is resolved.
#include "foundation/PgmSet.h"
#include "foundation/StringList.h"
#include "output/OutputQuittungUnit.h"
#include "output/TemplateStoreUnit.h"
#include "platform/FileLock.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreModelTestSupport.h"
#include "store/ItemKinds.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/ViewSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Gives each test its own program folder beside the database folder and points the global settings
// at both. The globals outlive a test, so TearDown puts the old values back.
class TemplateStore : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // The slash at the end is needed because file names are appended to these folders as plain
        // text.
        gPgmSet.programFolder = program.path().string() + "/";
        gPgmSet.dataPath = dir.path().string() + "/";
        // A form template registered by one test would change the solution found in the next, so
        // the table is emptied before and after.
        FormTemplateFiles = {};
    }
    void TearDown() override
    {
        gPgmSet.programFolder = savedProgram;
        gPgmSet.dataPath = savedData;
        FormTemplateFiles = {};
        CoreModelTest::TearDown();
    }
    std::int32_t templateRecord(const std::string& name, const std::string& dskind, const std::string& transtype)
    {
        // Fields are set directly as texts and not through SaveTemplateDef, which lets a test
        // store a document kind that is not a number.
        const std::int32_t id = db.newRecord(kKindPrintTemplate);
        db.setField(id, "n", name);
        db.setField(id, "dskind", dskind);
        db.setField(id, "transtype", transtype);
        return id;
    }
    void standardFile(const std::string& name)
    {
        const std::string path = program.path().string() + "/System/Languages/de/Templates/" + name;
        // An ofstream does not create folders, so the path has to exist before the file is opened.
        // The file lies under "de" and so serves only while German is the language.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "<html><body>standard</body></html>";
    }

    testsupport::TempDir program;
    // Initialised when the fixture is constructed, before SetUp changes the globals, so these hold
    // the values from outside the test.
    std::string savedProgram = gPgmSet.programFolder;
    std::string savedData = gPgmSet.dataPath;
};

TEST_F(TemplateStore, ListAndFillTemplateNames)
{
    const std::int32_t a = templateRecord("Ausgabe A", "4", "2");
    const std::int32_t b = templateRecord("Ausgabe B", "4", "2");
    // Same document kind but transfer type 3, so the query for 4 and 2 must leave it out.
    templateRecord("Rückgabe", "4", "3");
    const std::int32_t odd = templateRecord("Ohne Art", "x", "2");
    TStringList names;
    FillTemplateNames(4, 2, names);
    ASSERT_EQ(names.count(), 2);
    EXPECT_EQ(names[0], "Ausgabe A");
    // The object slot carries the record id cast to a pointer. It is a number and no address, and
    // must be neither dereferenced nor freed.
    EXPECT_EQ(names.objects(0), reinterpret_cast<void*>(static_cast<std::intptr_t>(a)));
    EXPECT_EQ(names.objects(1), reinterpret_cast<void*>(static_cast<std::intptr_t>(b)));
    // The list is refilled, not extended: two names before, one after.
    FillTemplateNames(0, 2, names);
    ASSERT_EQ(names.count(), 1) << "a non-numeric document kind counts as 0";
    EXPECT_EQ(names.objects(0), reinterpret_cast<void*>(static_cast<std::intptr_t>(odd)));
    // Without a match the list still gets one line, the text for no own template. Its null object
    // reads as id 0 and so cannot be mistaken for a record.
    FillTemplateNames(5, 2, names);
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names[0], lngNumberedText(kNoOwnTemplateText));
    EXPECT_EQ(names.objects(0), nullptr);
    {
        // The text is looked up at the time of the call, so the same query gives another line once
        // the language changes.
        LanguageScope withTexts(lngGerman, true);
        FillTemplateNames(5, 2, names);
        EXPECT_EQ(names[0], "(Standardvorlage)");
        LanguageScope english(lngEnglish, true);
        FillTemplateNames(5, 2, names);
        EXPECT_EQ(names[0], "(standard template)");
    }
}

TEST_F(TemplateStore, SaveAndLoadRoundTrip)
{
    TTemplateDsRec def;
    def.name = "Ausgabe \"groß\"";
    def.dskind = 4;
    def.transtype = 2;
    def.useWord = "1";
    def.WordFN = "*DataPath*Vorlagen/Ausgabe.docx";
    // Quotes, commas, umlauts and a line break are what could upset a text-based record; all of
    // them must come back unchanged.
    def.html = "<p class=\"a\">Schlüssel, Türen</p>\r\n<p>ä ö ü, \"x\"</p>";
    SetMargins(def.margins, 10, 20, 30, 40);
    ASSERT_TRUE(SaveTemplateDef(def));
    ASSERT_GT(def.id, 0);
    // Saving takes the write access itself and must give it back, or other workstations would stay
    // shut out.
    EXPECT_FALSE(db.hasWriteAccess());

    TTemplateDsRec read;
    // The id is the only input; the other fields are filled from the record.
    read.id = def.id;
    ASSERT_TRUE(LoadTemplateDef(read));
    EXPECT_EQ(read.name, def.name);
    EXPECT_EQ(read.dskind, 4);
    EXPECT_EQ(read.transtype, 2);
    EXPECT_EQ(read.useWord, "1");
    EXPECT_EQ(read.WordFN, def.WordFN);
    EXPECT_EQ(read.html, def.html);
    EXPECT_TRUE(MarginsEqual(read.margins, def.margins));

    TTemplateSolutionRec solution;
    ASSERT_TRUE(LoadAndApplyTemplateDef(solution, def.id));
    EXPECT_TRUE(solution.IsWord);
    // The *DataPath* mark is replaced only when the template is resolved. The record keeps the
    // mark, as the comparison of WordFN above shows, so the data folder can move without the
    // templates being changed.
    EXPECT_EQ(solution.WordFile, gPgmSet.dataPath + "Vorlagen/Ausgabe.docx");

    TTemplateDsRec second = def;
    second.id = 0;
    ASSERT_TRUE(SaveTemplateDef(second));
    EXPECT_NE(second.id, def.id) << "a definition without id makes a second record";
    // The id is now set, so this save updates the second record. The cleared useWord must also
    // empty the stored field and not leave the old "1" behind.
    second.useWord.clear();
    ASSERT_TRUE(SaveTemplateDef(second));
    EXPECT_EQ(db.getField(second.id, "useWord"), "");
}

TEST_F(TemplateStore, ARecordLockedElsewhereIsNotWritten)
{
    TTemplateDsRec def;
    def.name = "Alt";
    ASSERT_TRUE(SaveTemplateDef(def));
    // The second database object reads the file, so the new record has to be on disk before it is
    // opened.
    db.flushCacheAndSaveDB();
    TMiniDB other;
    // Lock owners are told apart by these names. They are switched while the other side takes its
    // lock and switched back before the save, so that the lock belongs to someone else.
    setWorkstationNames("bert", "pc2");
    ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
    std::int32_t ticket = 0;
    ASSERT_TRUE(other.beginWriteAccess(nullptr, ticket));
    ASSERT_TRUE(other.lockItem(def.id, false, ticket, false));
    // Only the write access ends here, the lock on the record stays. The save below is therefore
    // stopped by the record lock and not by a busy database.
    other.endWriteAccess(ticket);
    setWorkstationNames("anna", "pc1");

    def.name = "Neu";
    EXPECT_FALSE(SaveTemplateDef(def));
    EXPECT_FALSE(db.hasWriteAccess());
    // The old name is still in memory too, so the lock is checked before any field is changed.
    EXPECT_EQ(db.getField(def.id, "n"), "Alt");
    other.unlockItem(def.id);
    other.closeDB();
}

TEST_F(TemplateStore, RefusedWriteAccessShowsTheMessageAndWritesNothing)
{
    TTemplateDsRec def;
    def.name = "Alt";
    ASSERT_TRUE(SaveTemplateDef(def));
    db.flushCacheAndSaveDB();
    // File bytes and record count are taken before the attempts, to show afterwards that neither
    // the disk nor the record list has changed.
    const std::string before = testsupport::readFileBytes(db.fileName());
    const int records = db.recordList()->count();

    FileLock foreign; // another workstation holds the write access
    // Whoever holds the lock on the .wpf file beside the database has the write access, so holding
    // it from here plays the other workstation.
    ASSERT_EQ(foreign.acquire(db.fileName() + ".wpf"), LockOutcome::Acquired);
    def.name = "Neu";
    EXPECT_FALSE(SaveTemplateDef(def));
    TTemplateDsRec fresh;
    fresh.name = "Zweite";
    EXPECT_FALSE(SaveTemplateDef(fresh));
    // The id stays 0, so a later attempt with the same definition would still create a new record
    // and not write to one that does not exist.
    EXPECT_EQ(fresh.id, 0);
    foreign.release();

    // Asked once whether to wait on; closed without "Try again", so nothing was saved by either.
    EXPECT_EQ(ui.boxes(TMsgDlgType::Warning).size(), 1u);
    // One message for each refused save, while the question whether to wait came up only once for
    // both.
    ASSERT_EQ(ui.errorBoxes().size(), 2u);
    EXPECT_EQ(ui.errorBoxes()[0], MiniDBText(15));
    EXPECT_EQ(db.getField(def.id, "n"), "Alt");
    EXPECT_EQ(db.recordList()->count(), records);
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), before);
}

// One row of the decision table: what the template holds, which files exist and what the caller
// allows, followed by the expected code and whether the result is a Word document.
struct SolutionCase {
    const char* what;
    bool ownRecord;
    const char* html;
    const char* useWord;
    const char* wordFile; // "exists", "missing" or ""
    bool wordAvailable;
    bool missingIsError;
    bool fallback;
    bool standardHtml;
    bool standardWord;
    bool formTemplate;
    int code;
    bool isWord;
};

class SolutionTable : public TemplateStore, public ::testing::WithParamInterface<SolutionCase>
{
};

TEST_P(SolutionTable, Codes)
{
    const SolutionCase& c = GetParam();
    // Must match the "de" folder that standardFile writes to, or the standard templates would not
    // be found.
    LanguageScope german(lngGerman);
    if (c.standardHtml)
        standardFile("IssueKey.html");
    if (c.standardWord)
        standardFile("IssueKey.docx");
    if (c.formTemplate) {
        std::ofstream(dir.path() / "form.docx") << "x";
        FormTemplateFiles[1] = (dir.path() / "form.docx").string();
    }
    // Written for every row, so "exists" always finds its file; gone.docx is never written, which
    // makes "missing" true.
    std::ofstream(dir.path() / "own.docx") << "x";
    TTemplateSolutionRec s;
    // The reset clears id, html and the Word fields, so it has to come before they are set. For
    // kinds 4 and 2 the standard files are named IssueKey.
    ResetTemplateDef(s, 4, 2);
    // No record 99 is created. Any id other than 0 marks the definition as an own template, and
    // its contents are set right here.
    s.id = c.ownRecord ? 99 : 0;
    s.html = c.html;
    s.useWord = c.useWord;
    s.WordFN = std::string(c.wordFile) == "exists"    ? "*DataPath*own.docx"
               : std::string(c.wordFile) == "missing" ? "*DataPath*gone.docx"
                                                      : "";
    SelectTemplateSolution(s, c.wordAvailable, true, c.missingIsError, c.fallback);
    EXPECT_EQ(s.SolutionCode, c.code) << c.what;
    EXPECT_EQ(s.IsWord, c.isWord) << c.what;
}

// Rows that differ in one switch show what it does. With Word unavailable, no own HTML and a
// standard HTML file present, allowing the fallback gives code 3 and forbidding it gives 9. A
// missing Word file gives 7 and is still reported as Word; if it is not an error and the fallback
// is allowed, the own HTML is used with code 2.
INSTANTIATE_TEST_SUITE_P(
    TemplateStore, SolutionTable,
    ::testing::ValuesIn(std::vector<SolutionCase>{
        {"own html", true, "<p>x</p>", "", "", true, true, true, false, false, false, 1, false},
        {"word unavailable, fallback", true, "<p>x</p>", "1", "exists", false, true, true, false, false, false, 2,
         false},
        {"word unavailable, fallback to standard", true, "", "1", "exists", false, true, true, true, false, false, 3,
         false},
        {"word unavailable, no fallback", true, "", "1", "exists", false, true, false, true, false, false, 9, false},
        {"standard html", false, "", "", "", false, true, true, true, false, false, 3, false},
        {"own word file", true, "", "1", "exists", true, true, true, false, false, false, 4, true},
        {"standard word file", true, "", "1", "", true, true, true, false, true, false, 5, true},
        {"form template", false, "", "", "", true, true, true, false, false, true, 6, true},
        {"missing word file", true, "", "1", "missing", true, true, true, false, false, false, 7, true},
        {"missing word file dropped, fallback", true, "<p>x</p>", "1", "missing", true, false, true, false, false,
         false, 2, false},
        {"no template at all", false, "", "", "", true, true, true, false, false, false, 8, false},
    }));

} // namespace
