// Receipt templates: old "#Alias#" placeholders, template expansion over a small client, the standard template
// files and the built-in list template.
#include "tables/FieldTestDatabase.h"

#include "foundation/DateUnit.h"
#include "foundation/PgmSet.h"
#include "render/HtmlToPdfUnit.h"
#include "render/HtmlUnit.h"
#include "foundation/ZipReader.h"
#include "output/OutputQuittungUnit.h"
#include "output/TemplateStoreUnit.h"
#include "output/PrintSettingsUnit.h"
#include "shell/ShellSession.h"
#include "tables/TableUnit.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "store/StoreSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Pins the table by position, so an entry inserted or moved anywhere before index 31 shifts the
// checked ones and fails here. Each entry pairs one new name with up to two old aliases.
TEST(Placeholders, TheListHoldsThe32EntriesInOrder)
{
    const TPlaceholderList& list = PlaceholderList();
    ASSERT_EQ(list.count(), 32);
    EXPECT_EQ(list.placeholder(0)->NewName, "item.keysystem");
    EXPECT_EQ(list.placeholder(0)->FirstAlias, "System");
    EXPECT_EQ(list.placeholder(0)->SecondAlias, "Anlage");
    EXPECT_EQ(list.placeholder(12)->FirstAlias, "general:Licensee");
    EXPECT_EQ(list.placeholder(16)->NewName, "list");
    EXPECT_EQ(list.placeholder(31)->NewName, "handover.user");
    // An entry with a single alias holds an empty second one.
    EXPECT_EQ(list.placeholder(31)->SecondAlias, "");
    // Compares addresses: both calls must hand out the same list, not an equal copy built anew.
    EXPECT_EQ(&PlaceholderList(), &list);
}

// The lookup takes an alias bare or between hashes and returns a finished tag, not just the new
// name: the first alias "Schluessel" and "#Key#" both end as "<!item.name/>".
TEST(Placeholders, FindAliasPlaceholder)
{
    const TPlaceholderList& list = PlaceholderList();
    std::string tag;
    EXPECT_TRUE(FindAliasPlaceholder(list, "Schluessel", tag));
    EXPECT_EQ(tag, "<!item.name/>");
    EXPECT_TRUE(FindAliasPlaceholder(list, "#Key#", tag));
    EXPECT_EQ(tag, "<!item.name/>");
    EXPECT_TRUE(FindAliasPlaceholder(list, "List", tag));
    EXPECT_EQ(tag, "<!list/>");
    EXPECT_TRUE(FindAliasPlaceholder(list, "Person:Name", tag));
    EXPECT_EQ(tag, "<!person.name/>");
    // The tag still holds "<!person.name/>" from the lookup above, so the empty string checked
    // next shows that a failed lookup clears its output.
    EXPECT_FALSE(FindAliasPlaceholder(list, "key", tag)) << "case matters";
    EXPECT_EQ(tag, "");
    EXPECT_FALSE(FindAliasPlaceholder(list, "#Ke", tag)) << "too short once the hash is gone";
    EXPECT_FALSE(FindAliasPlaceholder(list, "ab", tag));
    EXPECT_FALSE(FindAliasPlaceholder(list, std::string(31, 'a'), tag));
}

// One conversion of old hash placeholders. Where nothing is converted, the expected text equals
// the input.
struct ConvertCase {
    const char* text;
    const char* expected;
    bool converted;
};

class ConvertAliases : public ::testing::TestWithParam<ConvertCase>
{
};

// The conversion rewrites its argument in place and reports whether it replaced something, so both
// the flag and the changed string are checked.
TEST_P(ConvertAliases, Table)
{
    std::string text = GetParam().text;
    EXPECT_EQ(ConvertAliasPlaceholders(text), GetParam().converted);
    EXPECT_EQ(text, GetParam().expected);
}

// Hash words are replaced in running text only; inside a tag they stay, quoted or not. In
// "#unknown#Key#" the first word has no match, so its opening hash is kept, and the hash that
// would have closed it opens "#Key#" instead, which gives "#unknown<!item.name/>". Placeholders
// standing back to back each use their own pair of hashes.
INSTANTIATE_TEST_SUITE_P(Placeholders, ConvertAliases,
                         ::testing::ValuesIn(std::vector<ConvertCase>{
                             {"<p>#Schluessel#</p>", "<p><!item.name/></p>", true},
                             {"<p title=\"#Schluessel#\">x</p>", "<p title=\"#Schluessel#\">x</p>", false},
                             {"<p #Schluessel#>x</p>", "<p #Schluessel#>x</p>", false},
                             {"#Key##Person##Date#", "<!item.name/><!person.name/><!handover.date/>", true},
                             {"#Identification# and #Doors#", "<!item.copyid/> and <!doors/>", true},
                             {"a #ab# b", "a #ab# b", false},
                             {"#unknown#Key#", "#unknown<!item.name/>", true},
                             {"x\r\n#SeqNumber#", "x\r\n<!doc.documentnumber/>", true},
                             {"no placeholder", "no placeholder", false},
                         }));

// The small client with a sampler on its key, person and cabinet.
class TemplateExpansion : public FieldTestDatabase
{
protected:
    // The base class goes first because the key, person, cabinet and temporary directory used
    // below come from it. The data path gets a trailing slash since file names are appended to it
    // directly, as the image test does.
    void SetUp() override
    {
        FieldTestDatabase::SetUp();
        savedDataPath = gPgmSet.dataPath;
        gPgmSet.dataPath = dir.path().string() + "/";
        HistoryUnitStartup();
        sampler.ItemId = key;
        sampler.RecordOfKind[5] = person;
        sampler.RecordOfKind[8] = cabinet;
    }
    // Undoes the set-up in reverse: the history unit closes while the data path still points at
    // the test directory, and the base class comes last.
    void TearDown() override
    {
        HistoryUnitShutdown();
        gPgmSet.dataPath = savedDataPath;
        FieldTestDatabase::TearDown();
    }

    // Expands with the fixture's sampler and returns only the text. The error positions and the
    // unknown name stay behind in the fixture's members, where the test reads them after the call.
    std::string expand(const std::string& text)
    {
        std::string result;
        ExpandTemplate(result, text, &sampler, structuralLine, unknownLine, unknown);
        return result;
    }

    // One sampler serves all expansions of a test, so what one call stores in it, such as a drawn
    // document number, is seen by the next. GoogleTest builds a new fixture for each test.
    TValuesSampler sampler;
    int structuralLine = 0;
    int unknownLine = 0;
    std::string unknown;
    std::string savedDataPath;
};

// Line numbers count from 1, and 0 means no error of that kind. In the table's error cases the
// expected text is empty: a template with a bad line yields nothing rather than a partial receipt.
// An empty result alone is no error, though, as a placeholder without a value gives one too.
struct ExpandCase {
    const char* templateText;
    const char* expected;
    int structuralLine;
    int unknownLine;
    const char* unknown;
};

class ExpandTable : public TemplateExpansion, public ::testing::WithParamInterface<ExpandCase>
{
};

TEST_P(ExpandTable, Table)
{
    // The date stands in both lists with different values to show that Values wins over
    // MoreValues, while "extra.word" stands in MoreValues alone and must still be found. The
    // remark carries markup to show that values are escaped.
    sampler.Values.add("handover.date=01.02.2026");
    sampler.Values.add("handover.remark=<b>&</b>");
    sampler.MoreValues.add("handover.date=never");
    sampler.MoreValues.add("extra.word=more");
    const ExpandCase& c = GetParam();
    EXPECT_EQ(expand(c.templateText), c.expected);
    EXPECT_EQ(structuralLine, c.structuralLine);
    EXPECT_EQ(unknownLine, c.unknownLine);
    EXPECT_EQ(unknown, c.unknown);
}

INSTANTIATE_TEST_SUITE_P(Placeholders, ExpandTable,
                         ::testing::ValuesIn(std::vector<ExpandCase>{
                             {"<!DOCTYPE html>\r\n<p>x</p>", "<!DOCTYPE html>\r\n<p>x</p>", 0, 0, ""},
                             {"<!DOCTYPEhtml>", "", 0, 1, "DOCTYPEhtml"},
                             {"<!PERSON.NAME /> <!person.name/>", "Müller, Anna Müller, Anna", 0, 0, ""},
                             {"a\r\nb\r\n<!list.x />", "", 0, 3, "list.x"},
                             {"a\r\n<p <b>", "", 2, 0, ""},
                             {"a>b", "", 1, 0, ""},
                             {"<p title=\"a>b\">", "", 1, 0, ""},
                             {"x<!item.name prefix=\"[\" suffix=\"]\"/>y", "x[S1 [blau]]y", 0, 0, ""},
                             {"x<!doc.title prefix=\"T: \"/>y", "xy", 0, 0, ""},
                             {"<!handover.date/>|<!extra.word/>", "01.02.2026|more", 0, 0, ""},
                             {"<!handover.remark/>", "&lt;b&gt;&amp;&lt;/b&gt;", 0, 0, ""},
                             {"<!door/>|<!building.name/>", "Tür 1|Haus A", 0, 0, ""},
                             {"<!person.dept/>|<!depot.name/>|<!item.lockid/>", "IT|Schrank 1|K17", 0, 0, ""},
                             {"<!handover.user/><!handover.other/>", "", 0, 0, ""},
                             {"<!doc.nothing/>", "", 0, 1, "doc.nothing"},
                             {"<!now.time/>", "", 0, 1, "now.time"},
                             {"<!image file=\"%DataPath%missing.png\"/>", "", 0, 0, ""},
                         }));

// The expected text comes from the display formatter and today's date, so the test is tied neither
// to a fixed day nor to one date format.
TEST_F(TemplateExpansion, NowDateUsesTheDisplayFormat)
{
    EXPECT_EQ(expand("<!now.date/>"), gPackedDateToText(todayPacked()));
}

TEST_F(TemplateExpansion, DoorsWithAndWithoutBreaks)
{
    TStringList lines;
    AssignDoorsOfKeyText(key, lines);
    // The door texts are taken from the database helper instead of being spelled out. Two of them
    // are required, because with one door no separator would show.
    ASSERT_EQ(lines.count(), 2);
    std::string value;
    // Asks for plain line ends, which the direct call must deliver. The same sampler then goes
    // through the template, where the doors are separated by "<br>" all the same.
    sampler.DoorsWithBreaks = false;
    ASSERT_EQ(ExpandPlaceholder(&sampler, "doors", nullptr, value), kPlaceholderExpanded);
    EXPECT_EQ(value, lines[0] + "\r\n" + lines[1]);
    EXPECT_EQ(expand("<!doors/>"), lines[0] + "<br>" + lines[1]) << "a template turns the line ends into breaks";
}

// The path variable is matched in any case, and a backslash after it adds no second separator to
// the path. A bare width of "40" becomes "40px", "40%" is kept as it is, and without a width there
// is no style attribute.
TEST_F(TemplateExpansion, ImageWidthAndDataPathInAnyCase)
{
    // The file has to exist, since a missing image expands to nothing. Its content does not matter
    // here, and the temporary stream closes at the end of the statement, before the first
    // expansion looks for the file.
    std::ofstream(dir.path() / "logo.png") << "x";
    const std::string file = gPgmSet.dataPath + "logo.png";
    EXPECT_EQ(expand("<!image file=\"%DATAPATH%logo.png\" width=\"40\"/>"),
              "<img src=\"" + file + "\" style=\"width:40px\" />");
    EXPECT_EQ(expand("<!image file=\"%datapath%\\logo.png\" width=\"40%\"/>"),
              "<img src=\"" + file + "\" style=\"width:40%\" />");
    EXPECT_EQ(expand("<!image file=\"%DataPath%logo.png\"/>"), "<img src=\"" + file + "\" />");
}

TEST_F(TemplateExpansion, ListWithEncodedAttributesAndTheTableTitle)
{
    TTable table;
    table.Title = "Keys & more";
    table.SetText(0, 0, "Name");
    table.SetText(0, 1, "S1");
    // The sampler keeps a plain pointer to this local table. It lives longer than the table, so
    // the pointer is cleared again before the test ends.
    sampler.ListObject = &table;
    std::string value;
    // Attribute values are encoded in the manner of a web form: in "A b/c" the space becomes "+"
    // and the slash "%2F", while letters, digits and the signs in "x.y-z_1@*" pass unchanged. Each
    // attribute is followed by a space, the last one too.
    const TPlaceholderAttributes attributes{{"class", "A b/c"}, {"id", "x.y-z_1@*"}};
    ASSERT_EQ(ExpandPlaceholder(&sampler, "list", &attributes, value), kPlaceholderExpanded);
    EXPECT_EQ(value, TableToHtml(&table, "class=\"A+b%2Fc\" id=\"x.y-z_1@*\" "));
    // The document title is taken from the list's table and escaped like other values.
    EXPECT_EQ(expand("<title><!doc.title/></title>"), "<title>Keys &amp; more</title>");
    sampler.ListObject = nullptr;
}

// A preview shows "0000" and must leave the numbering untouched, both in the sampler and in the
// stored sequence.
TEST_F(TemplateExpansion, DocumentNumberInAPreviewDrawsNothing)
{
    sampler.ZeroDocNumber = true;
    EXPECT_EQ(expand("<!doc.documentnumber/>"), "0000");
    EXPECT_EQ(sampler.DocumentNumber, 0);
    EXPECT_EQ(NextFormSeqNo(false), 0) << "no settings record made by the preview";
}

// The first tag draws a number and keeps it in the sampler, so the second tag repeats it. A new
// sampler starts without one and draws the next, "0002", which shows that the count itself is held
// outside the sampler.
TEST_F(TemplateExpansion, DocumentNumberIsDrawnOncePerSampler)
{
    EXPECT_EQ(expand("<!doc.documentnumber/>-<!doc.documentnumber/>"), "0001-0001");
    EXPECT_EQ(sampler.DocumentNumber, 1);
    TValuesSampler second;
    std::string result;
    ExpandTemplate(result, "<!doc.documentnumber/>", &second, structuralLine, unknownLine, unknown);
    EXPECT_EQ(result, "0002");
}

TEST(Placeholders, BuiltInListTemplateAndCss)
{
    std::string css;
    ListCss(css);
    EXPECT_EQ(css, "body { font-family:Arial,Helvetica; font-size:12pt; }\r\n"
                   ".ListStyle { width:100%; border-collapse:collapse; }\r\n"
                   ".ListStyle td,th { padding:0.5em; vertical-align:top; border:1px solid #808080; }\r\n");
    // The style sheet is embedded whole. It already ends with a line end and the template adds
    // another, hence the blank line before the closing style tag. The list tag's class has to
    // match the ".ListStyle" rules.
    std::string text;
    BuiltInListTemplate(text);
    EXPECT_EQ(text, "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\" />\r\n"
                    "<title><!doc.title /></title>\r\n<style type=\"text/css\">\r\n" +
                        css +
                        "\r\n</style>\r\n</head>\r\n<body>\r\n<!list class=\"ListStyle\" />\r\n</body>\r\n</html>");
}

class TemplateFiles : public ::testing::Test
{
protected:
    void SetUp() override { gPgmSet.programFolder = dir.path().string() + "/"; }
    void TearDown() override { gPgmSet.programFolder = saved; }
    // Only builds the path where a template is looked for; nothing is created, so a test can name
    // a file that is not there.
    std::string file(const std::string& language, const std::string& name)
    {
        return dir.path().string() + "/System/Languages/" + language + "/Templates/" + name;
    }
    // A stream does not create directories, so the parents are made first. Binary mode writes the
    // bytes unchanged.
    void write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    testsupport::TempDir dir;
    // Initialised when the fixture is constructed, which is before SetUp replaces the program
    // folder.
    std::string saved = gPgmSet.programFolder;
};

// The last argument is false, so a name is returned although the temporary folder holds no
// template. Kinds 4 and 5 share the base name "Lost", and the Word flag changes only the
// extension.
TEST_F(TemplateFiles, NamesByKindAndLanguage)
{
    struct Case {
        int kind;
        bool word;
        const char* name;
    };
    LanguageScope german(lngGerman);
    std::string name;
    for (const Case& c :
         {Case{2, false, "IssueKey.html"}, Case{3, false, "ReturnKey.html"}, Case{4, false, "Lost.html"},
          Case{5, true, "Lost.docx"}, Case{8, false, "ReturnOverview.html"}, Case{9, false, "HandoverOverview.html"},
          Case{10, false, "List.html"}}) {
        TemplateName(name, 4, c.kind, c.word, false);
        EXPECT_EQ(name, file("de", c.name)) << c.kind;
    }
    // Kind 6 has no template here. The variable still holds the list's path from the loop, so the
    // empty result shows that it is cleared.
    TemplateName(name, 4, 6, false, false);
    EXPECT_EQ(name, "");
    // Both language numbers lead to the "en" folder.
    for (TLngId english : {TLngId(9), TLngId(161)}) {
        LanguageScope scope(english);
        TemplateName(name, 4, 2, false, false);
        EXPECT_EQ(name, file("en", "IssueKey.html")) << int(english);
    }
    {
        // Language 12 gets no folder of its own; the second language decides between "de" and
        // "en".
        LanguageScope french(12);
        gLngEnv->setSecondLanguage(lngGerman);
        TemplateName(name, 4, 2, false, false);
        EXPECT_EQ(name, file("de", "IssueKey.html"));
        gLngEnv->setSecondLanguage(lngEnglish);
        TemplateName(name, 4, 2, false, false);
        EXPECT_EQ(name, file("en", "IssueKey.html"));
    }
}

// "Standard-Vorlage speichern unter ..." answered "Druckvorlage nicht gefunden" for a list, and a list's own Word
// template without a file of its own had none to fall back on: every document with a standard template has one for
// Word too, in both languages, and the list's holds the list.
TEST(ShippedReceiptTemplates, EveryStandardTemplateHasOneForWord)
{
    const std::string saved = gPgmSet.programFolder;
    // Works on the templates of the source tree's data folder, not on a temporary one.
    gPgmSet.programFolder = std::string(CLAVORA_SOURCE_DIR) + "/data/";
    for (const TLngId language : {lngGerman, lngEnglish}) {
        LanguageScope scope(language);
        const std::string folder = std::string(language == lngGerman ? "de" : "en") + "/Templates/";
        for (const int kind : {2, 3, 4, 5, 8, 9, kTemplateKindList}) {
            std::string word;
            TemplateName(word, 4, kind, true, true);
            // A name that must exist may fall back to the English file, so the German folder in
            // the path proves that the German template itself is there.
            EXPECT_NE(word.find(folder), std::string::npos) << folder << " " << kind;
        }
        TTemplateSolutionRec own; // an own list template set to Word, without a file
        own.transtype = kTemplateKindList;
        own.useWord = "1";
        SelectTemplateSolution(own, true, true, true, false);
        EXPECT_TRUE(own.IsWord);
        EXPECT_EQ(own.SolutionCode, kSolutionStandardWord);
        EXPECT_EQ(own.WordFile, gPgmSet.programFolder + "System/Languages/" + folder + "List.docx");
        // A docx file is a zip archive whose main text is the part "word/document.xml". Word
        // templates mark the list with a hash placeholder.
        TZipReader list;
        std::string document;
        ASSERT_TRUE(list.open(own.WordFile));
        ASSERT_TRUE(list.read("word/document.xml", document));
        EXPECT_NE(document.find("#KeyTable#"), std::string::npos);
    }
    gPgmSet.programFolder = saved;
}

// The standard receipt of a cylinder's issue, loss or damage names the cylinder, in both languages, as Word and as
// HTML; a key's receipts are those they were.
TEST(ShippedReceiptTemplates, ACylindersReceiptNamesTheCylinder)
{
    const std::string saved = gPgmSet.programFolder;
    gPgmSet.programFolder = std::string(CLAVORA_SOURCE_DIR) + "/data/";
    // Kind 6 selects the cylinder receipts and kind 4 those of a key. The file has no extension,
    // because the HTML text is loaded by kind while the Word name is compared with ".docx" added.
    struct Case {
        TLngId language;
        std::uint8_t kind;
        int transfer;
        const char* heading;
        const char* file;
    };
    const std::vector<Case> cases{
        {lngGerman, 6, 5, "<h1>Zylinderverlust / Beschädigung</h1>", "de/Templates/LostCylinder"},
        {lngGerman, 6, 4, "<h1>Zylinderverlust / Beschädigung</h1>", "de/Templates/LostCylinder"},
        {lngEnglish, 6, 5, "<h1>Cylinder lost / damaged</h1>", "en/Templates/LostCylinder"},
        {lngGerman, 6, 2, "<h1>Zylinderausgabe</h1>", "de/Templates/IssueCylinder"},
        {lngEnglish, 6, 2, "<h1>Cylinder issue</h1>", "en/Templates/IssueCylinder"},
        {lngGerman, 4, 5, "<h1>Schlüsselverlust / Beschädigung</h1>", "de/Templates/Lost"},
        {lngEnglish, 4, 5, "<h1>Key lost / damaged</h1>", "en/Templates/Lost"},
        {lngEnglish, 4, 2, "<h1>Key issue</h1>", "en/Templates/IssueKey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LanguageScope scope(c.language);
        std::string text;
        LoadDefaultTemplateText(text, c.kind, c.transfer);
        EXPECT_NE(text.find(c.heading), std::string::npos);
        // A cylinder receipt may not have "Schlüssel" directly before a tag, that is as the end of
        // a label or heading, though the word may occur elsewhere. A key receipt may not contain
        // "Zylinder" at all. The next line does the same for English.
        EXPECT_EQ(text.find(c.kind == 6 ? "Schlüssel<" : "Zylinder"), std::string::npos);
        EXPECT_EQ(text.find(c.kind == 6 ? ">Key<" : "Cylinder"), std::string::npos);
        std::string word;
        TemplateName(word, c.kind, c.transfer, true, true);
        EXPECT_EQ(word, gPgmSet.programFolder + "System/Languages/" + c.file + ".docx");
    }
    gPgmSet.programFolder = saved;
}

// Goes through the search order step by step: no file gives an empty name, an English file alone
// is taken for German, and the German file wins once it exists.
TEST_F(TemplateFiles, MustExistFallsBackToEnglish)
{
    LanguageScope german(lngGerman);
    std::string name;
    TemplateName(name, 4, 2, false, true);
    EXPECT_EQ(name, "");
    write(file("en", "IssueKey.html"), "en");
    TemplateName(name, 4, 2, false, true);
    EXPECT_EQ(name, file("en", "IssueKey.html"));
    write(file("de", "IssueKey.html"), "de");
    TemplateName(name, 4, 2, false, true);
    EXPECT_EQ(name, file("de", "IssueKey.html"));
}

// A missing receipt file gives an empty text, but the list falls back to the built-in template. A
// list file in the language folder takes precedence over that one.
TEST_F(TemplateFiles, LoadDefaultTemplateText)
{
    LanguageScope german(lngGerman);
    std::string text;
    LoadDefaultTemplateText(text, 4, 2);
    EXPECT_EQ(text, "");
    std::string builtIn;
    BuiltInListTemplate(builtIn);
    LoadDefaultTemplateText(text, 4, kTemplateKindList);
    EXPECT_EQ(text, builtIn);
    // The three leading bytes are the UTF-8 byte order mark, which must not reach the template
    // text.
    write(file("de", "IssueKey.html"), "\xEF\xBB\xBF<p>Schlüssel</p>");
    LoadDefaultTemplateText(text, 4, 2);
    EXPECT_EQ(text, "<p>Schlüssel</p>");
    write(file("de", "List.html"), "<p>Liste ä</p>");
    LoadDefaultTemplateText(text, 4, kTemplateKindList);
    EXPECT_EQ(text, "<p>Liste ä</p>");
}

} // namespace

namespace
{

// The overview flag says whether the template must contain the list tag; the test fails both when
// it is missing and when it appears in a template without a list.
struct ShippedTemplate {
    const char* language;
    int transferKind;
    bool overview;
};

class ShippedTemplates : public TemplateExpansion, public ::testing::WithParamInterface<ShippedTemplate>
{
};

TEST_P(ShippedTemplates, PassTheEditorsCheckAndExpandCleanly)
{
    const ShippedTemplate& c = GetParam();
    LanguageScope scope(std::string_view(c.language) == "de" ? lngGerman : lngEnglish);
    std::string fileName;
    TemplateName(fileName, 4, c.transferKind, false, true);
    ASSERT_NE(fileName, "");
    // Shows that the German cases read the German file and not the English fallback.
    EXPECT_NE(fileName.find(std::string("/") + c.language + "/Templates/"), std::string::npos);
    std::string text;
    LoadDefaultTemplateText(text, 4, c.transferKind);
    for (const char* part : {"<html", "</html>", "<body", "</body>"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // An HTML comment opens with the same "<!" as a placeholder, so the templates have to do
    // without.
    EXPECT_EQ(text.find("<!--"), std::string::npos);
    EXPECT_EQ(text.find("<!list") != std::string::npos, c.overview);
    std::string converted = text;
    // False means that no old hash alias is left in the template.
    EXPECT_FALSE(ConvertAliasPlaceholders(converted));

    TTable table;
    table.SetText(0, 0, "Name");
    // Markup characters in a cell and an image tag in the remark show below that values arrive as
    // text: the result must not contain the remark's image as a real tag.
    table.SetText(0, 1, "S1 <&>");
    sampler.ListObject = &table;
    sampler.ZeroDocNumber = true;
    sampler.Values.add("handover.remark=<img src=\"/etc/passwd\"> & more");
    const std::string result = expand(text);
    sampler.ListObject = nullptr;
    EXPECT_EQ(structuralLine, 0);
    EXPECT_EQ(unknownLine, 0) << unknown;
    ASSERT_NE(result, "");
    // A document type declaration at position 0 is allowed, so in that case the search starts one
    // character later. Any other "<!" would be a placeholder that was not expanded.
    EXPECT_EQ(result.find("<!") == 0 ? result.find("<!", 1) : result.find("<!"), std::string::npos)
        << "only the document type declaration is left";
    EXPECT_EQ(result.find("<img src=\"/etc"), std::string::npos);
    THtml html;
    EXPECT_TRUE(html.parseHtml(result)) << "the own engine takes the expanded receipt";

    // A ">" in text or CSS is a leftover of a broken tag (or a selector the engine does not know) and would
    // show on the receipt; values are escaped, so the expanded receipt has none.
    for (const auto& element : *html.elementList()) {
        if (element->kind == tText) {
            EXPECT_EQ(element->text().find('>'), std::string::npos)
                << "line " << element->line << ": " << element->text();
        }
    }
    // Every tag and property of the receipt is one the engine knows. The list's table sections are the one
    // exception: the engine keeps their rows and reports the section tags as unknown by design.
    TRenderOrder render;
    render.html = result;
    TStatusResult status;
    RenderHtmlToPdf(status, render);
    EXPECT_EQ(status.code, Status::Ok) << render.errorText;
    std::istringstream lines(render.errorText);
    // The renderer can report Ok and still list unknown tags, so its messages are read line by
    // line. Searching backwards from position 0 finds a prefix only at the very start of a line.
    for (std::string line; std::getline(lines, line);) {
        if (line == "Unknown tag name: thead" || line == "Unknown tag name: tbody")
            continue;
        EXPECT_NE(line.rfind("Unknown tag name:", 0), 0u) << line;
        EXPECT_NE(line.rfind("Unknown style:", 0), 0u) << line;
    }
}

// The "handled by" line names the clerk before the date; without a named clerk (no user management) only the
// date follows, with no dangling ", ".
TEST_P(ShippedTemplates, HandledByLineNamesTheClerkOrOnlyTheDate)
{
    const ShippedTemplate& c = GetParam();
    LanguageScope scope(std::string_view(c.language) == "de" ? lngGerman : lngEnglish);
    std::string text;
    LoadDefaultTemplateText(text, 4, c.transferKind);
    // An empty table is enough here, since only the clerk and the date are checked.
    TTable table;
    sampler.ListObject = &table;
    sampler.ZeroDocNumber = true;
    const std::string label = std::string_view(c.language) == "de" ? "Bearbeitet von: " : "Handled by: ";
    const std::string today = gPackedDateToText(todayPacked());
    // With no clerk the English line reads "Handled by: " and the date, with one it reads "Handled
    // by: A. Schmidt, " and the date. The "<" added in the check makes sure that the line ends
    // right after the date.
    for (const auto& [clerk, expected] :
         {std::pair<std::string, std::string>{"", label + today}, {"A. Schmidt", label + "A. Schmidt, " + today}}) {
        storeSession().LoggedInUserName = clerk;
        const std::string result = expand(text);
        EXPECT_NE(result.find(expected + "<"), std::string::npos) << "clerk \"" << clerk << "\"";
        EXPECT_EQ(result.find(": , "), std::string::npos) << "clerk \"" << clerk << "\"";
    }
    sampler.ListObject = nullptr;
    // The clerk was set in the session, not in the sampler, so clearing the list pointer alone
    // would not undo the test.
    resetSession();
}

// Kinds 8 and 9 are the overviews and carry a list. Kinds 4 and 5 share the base name "Lost", so
// German covers the loss receipt through 5 and English through 4.
INSTANTIATE_TEST_SUITE_P(Placeholders, ShippedTemplates,
                         ::testing::ValuesIn(std::vector<ShippedTemplate>{{"de", 2, false},
                                                                          {"de", 3, false},
                                                                          {"de", 5, false},
                                                                          {"de", 8, true},
                                                                          {"de", 9, true},
                                                                          {"en", 2, false},
                                                                          {"en", 3, false},
                                                                          {"en", 4, false},
                                                                          {"en", 8, true},
                                                                          {"en", 9, true}}));

} // namespace
