// What the template editor decides without widgets: the HTML check, the Word file's states, margin edits, moving a
// Word file into "PrintTemplates", copying the standard Word template and saving an edited definition.
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "output/HtmlTemplateEdit.h"
#include "output/PrintSettingsUnit.h"
#include "output/TemplateStoreUnit.h"
#include "store/CoreModelTestSupport.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Calls the template editor's functions directly and checks their results, their side effects on
// files and records, and the message boxes they ask for. A scripted dialog host stands in for the
// user and keeps each request, so a test can count the boxes and read the last text. The fixture
// tests share global folder settings redirected to temporary directories, which are put back after
// each test. The last test stands apart: it needs no fixture and only reads numbered texts under
// two languages.
struct HtmlCase {
    const char* text;
    bool valid;
    // Whether an error box is expected when messages are asked for. Blank text is the special
    // case: it is invalid, yet stays silent.
    bool message;
};

class HtmlCheck : public ::testing::TestWithParam<HtmlCase>
{
};

TEST_P(HtmlCheck, NeedsTheFourTagsAndSaysSoUnlessEmpty)
{
    TScriptedDialogHost dialogs;
    TScopedDialogHost scope(&dialogs);
    EXPECT_EQ(IsValidHtmlTemplate(GetParam().text, true), GetParam().valid);
    // ASSERT rather than EXPECT, because last() below needs a recorded request.
    ASSERT_EQ(dialogs.requests().size(), GetParam().message ? 1U : 0U);
    if (GetParam().message) {
        EXPECT_EQ(dialogs.last().text, lngNumberedText(kTextHtmlInvalid));
        EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    }
    (void)IsValidHtmlTemplate(GetParam().text, false);
    // The host still holds the request of the first call, so an unchanged total shows that the
    // second call added none.
    EXPECT_EQ(dialogs.requests().size(), GetParam().message ? 1U : 0U) << "no message when not asked";
}

// Tags match in any mix of upper and lower case. The two failing texts lack one closing body tag
// and the whole html pair.
INSTANTIATE_TEST_SUITE_P(Texts, HtmlCheck,
                         ::testing::Values(HtmlCase{"", false, false}, HtmlCase{" \r\n\t ", false, false},
                                           HtmlCase{"<HTML><Body>x</BODY></html>", true, false},
                                           HtmlCase{"<html><body>x</html>", false, true},
                                           HtmlCase{"<body>x</body>", false, true}));

class TemplateEdit : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        // The trailing slash matters: the tests build paths by plain concatenation, such as data +
        // "PrintTemplates/Ausgabe.docx".
        data = dir.path().string() + "/";
        gPgmSet.dataPath = data;
        gBaseDataFolder = data;
        gPgmSet.programFolder = program.path().string() + "/";
    }
    void TearDown() override
    {
        gPgmSet.dataPath = savedData;
        gBaseDataFolder = savedBase;
        gPgmSet.programFolder = savedProgram;
        CoreModelTest::TearDown();
    }
    // Creates the missing parent folders and overwrites an existing file. The content is plain
    // bytes, not a real Word document, so tests can tell files apart by reading it back.
    std::string file(const std::string& path, const std::string& bytes = "docx")
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Fixes German for the whole fixture, which the literal message text in the copy test relies
    // on.
    LanguageScope shipped{lngGerman, true};
    TScriptedDialogHost dialogs;
    // Declared after the host it points to, so it is destroyed first and the host outlives its
    // registration.
    TScopedDialogHost scope{&dialogs};
    testsupport::TempDir program;
    testsupport::TempDir outside;
    std::string data;
    // These three initializers run when the fixture is constructed, before SetUp overwrites the
    // globals, so they hold the values TearDown restores.
    std::string savedData = gPgmSet.dataPath;
    std::string savedBase = gBaseDataFolder;
    std::string savedProgram = gPgmSet.programFolder;
};

TEST_F(TemplateEdit, WordFileStates)
{
    const std::string inside = file(data + "PrintTemplates/Ausgabe.docx");
    const std::string away = file(outside.path().string() + "/Ausgabe.docx");
    struct Case {
        std::string text;
        TWordFileState state;
    };
    // A bare file name counts as no path, just like empty text. Only the existing file outside the
    // data folder can be moved. The last entry names the same file as the one before it, through
    // surrounding blanks and the *DataPath* placeholder.
    const Case cases[] = {
        {"", {kTextNoPath1, kTextNoPath2, false, false}},
        {"Vorlage.docx", {kTextNoPath1, kTextNoPath2, false, false}},
        {data + "fehlt.docx", {kTextFileMissing1, kTextOutsideOrMissing, true, false}},
        {away, {kTextOutsideOrMissing, kTextOutside2, true, true}},
        {inside, {kTextInsideDataFolder, 0, true, false}},
        {"  *DataPath*PrintTemplates/Ausgabe.docx ", {kTextInsideDataFolder, 0, true, false}},
    };
    for (const Case& c : cases) {
        const TWordFileState s = WordFileStateOf(c.text, false);
        EXPECT_EQ(s.Label1, c.state.Label1) << c.text;
        EXPECT_EQ(s.Label2, c.state.Label2) << c.text;
        EXPECT_EQ(s.ShowFolderEnabled, c.state.ShowFolderEnabled) << c.text;
        EXPECT_EQ(s.MoveEnabled, c.state.MoveEnabled) << c.text;
    }
    // With false this file has no second label (0); the true flag alone brings up the Word
    // message.
    EXPECT_EQ(WordFileStateOf(inside, true).Label2, kTextWordMissing);
}

TEST_F(TemplateEdit, MarginEdits)
{
    // Whole numbers from 0 to 99 pass, with blanks around them allowed.
    for (const char* valid : {"0", "15", " 99 "})
        EXPECT_TRUE(MarginTextValid(valid)) << valid;
    for (const char* invalid : {"100", "-1", "zehn", "", "1,5"})
        EXPECT_FALSE(MarginTextValid(invalid)) << invalid;
    // Conversion is looser than the validity check: blanks are trimmed and a text that is no
    // number becomes "-1", but 100 comes back unchanged although MarginTextValid refuses it.
    EXPECT_EQ(MarginOfText(" 12"), "12");
    EXPECT_EQ(MarginOfText("zehn"), "-1");
    EXPECT_EQ(MarginOfText("100"), "100") << "the record's rule caps it";
}

TEST_F(TemplateEdit, MovingAWordFileIntoPrintTemplates)
{
    const std::string source = file(outside.path().string() + "/Quittung.docx", "neu");
    // A file of the same name with other content makes the first move collide; both files must
    // survive it untouched.
    file(PrintTemplatesFolder().value() + "Quittung.docx", "alt");
    std::string target;
    EXPECT_EQ(MoveTemplateFileToPrintTemplates(source, target), TMoveTemplateResult::TargetExists);
    ASSERT_EQ(dialogs.requests().size(), 1U);
    EXPECT_EQ(dialogs.last().text, lngNumberedText(kTextTargetExists) + "\rQuittung.docx");
    EXPECT_TRUE(fs::exists(source)) << "nothing moved";
    EXPECT_EQ(testsupport::readFileBytes(PrintTemplatesFolder().value() + "Quittung.docx"), "alt");

    fs::remove(PrintTemplatesFolder().value() + "Quittung.docx");
    // Makes the source read-only, so the move has to succeed and also leave a writable target.
    fs::permissions(source, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(MoveTemplateFileToPrintTemplates(source, target), TMoveTemplateResult::Moved);
    EXPECT_EQ(target, PrintTemplatesFolder().value() + "Quittung.docx");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(testsupport::readFileBytes(target), "neu");
    EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none) << "no longer read-only";

    // The source is gone after the move. The target still holds the path from that call, so this
    // also shows that a failure clears it.
    EXPECT_EQ(MoveTemplateFileToPrintTemplates(source, target), TMoveTemplateResult::FileNotFound);
    EXPECT_TRUE(target.empty());
}

TEST_F(TemplateEdit, CopyingTheStandardWordTemplate)
{
    const std::string target = outside.path().string() + "/Kopie.docx";
    // The temporary program folder is still empty, so there is no standard template to copy.
    EXPECT_FALSE(CopyStandardWordTemplate(4, tmIssue, target));
    ASSERT_EQ(dialogs.requests().size(), 1U);
    EXPECT_EQ(dialogs.last().text, "Druckvorlage nicht gefunden");

    file(gPgmSet.programFolder + "System/Languages/de/Templates/IssueKey.docx", "standard");
    // An existing target is replaced, not refused as in the move into "PrintTemplates".
    file(target, "vorher");
    EXPECT_TRUE(CopyStandardWordTemplate(4, tmIssue, target));
    EXPECT_EQ(testsupport::readFileBytes(target), "standard");
    // The folder "fehlt" does not exist, so now the writing fails rather than the lookup, and the
    // message differs.
    EXPECT_FALSE(CopyStandardWordTemplate(4, tmIssue, outside.path().string() + "/fehlt/Kopie.docx"));
    EXPECT_EQ(dialogs.last().text, lngNumberedText(kTextSaveDefaultFailed));
}

TEST_F(TemplateEdit, SavingAnEditedDefinition)
{
    TPrintOrder order;
    TTemplateDsRec loaded;
    ResetTemplateDef(loaded, 4, tmIssue);
    // The edited copy is compared with loaded, the state before editing, to decide whether there
    // is anything to save.
    TTemplateDsRec def = loaded;
    // A name of blanks only counts as missing.
    def.name = "  ";
    EXPECT_FALSE(SaveEditedTemplate(&order, def, loaded));
    def.name = "Eigene";
    def.html = "<html><body>eigen</body></html>";
    // Named and changed, the definition is still refused without a print order.
    EXPECT_FALSE(SaveEditedTemplate(nullptr, def, loaded));
    ASSERT_TRUE(SaveEditedTemplate(&order, def, loaded));
    ASSERT_GT(def.id, 0);
    EXPECT_EQ(db.getField(def.id, "n"), "Eigene");
    EXPECT_EQ(order.Template.id, def.id);
    EXPECT_EQ(order.Template.SolutionCode, kSolutionOwnHtml);
    EXPECT_EQ(order.Template.HtmlText, def.html);
    // Saving also brings the baseline up to date, which is why the repeated save below finds no
    // change.
    EXPECT_EQ(loaded.id, def.id);

    // Unchanged, a stored definition is not written again.
    db.setField(def.id, "n", "anders");
    // The stored name was altered directly, so a write would show by bringing "Eigene" back.
    EXPECT_FALSE(SaveEditedTemplate(&order, def, loaded));
    EXPECT_EQ(db.getField(def.id, "n"), "anders");
}

} // namespace

namespace
{

// The shipped language file words every text the editor and the protocols show, in German and in English.
TEST(TemplateEditTexts, TheShippedLanguageFileHasThemInBothLanguages)
{
    const std::int32_t numbers[] = {kTextFolderNotCreated,
                                    kTextHtmlHelp1,
                                    kTextHtmlHelp2,
                                    kTextNameMissing,
                                    kTextTargetExists,
                                    kTextHtmlHelp,
                                    kTextLogoHelp1,
                                    kTextLogoHelp2,
                                    kTextNoWordFile,
                                    kTextNoPath1,
                                    kTextNoPath2,
                                    kTextOutsideOrMissing,
                                    kTextOutside2,
                                    kTextFileMissing1,
                                    kTextInsideDataFolder,
                                    kTextCopyFailed,
                                    kTextSaveDefaultFailed,
                                    kTextHtmlInvalid,
                                    kTextPlaceholderHelp,
                                    223,
                                    224,
                                    225};
    for (const std::int32_t n : numbers) {
        std::string german, english;
        {
            // Each language lives in its own block, so the first scope has ended before the second
            // begins.
            LanguageScope scope(lngGerman, true);
            german = lngNumberedText(n);
        }
        {
            LanguageScope scope(lngEnglish, true);
            english = lngNumberedText(n);
        }
        EXPECT_FALSE(german.empty()) << n;
        EXPECT_FALSE(english.empty()) << n;
        // Equal texts would mean that one language merely repeats the other's wording.
        EXPECT_NE(german, english) << n;
    }
}

} // namespace
