// Lists filled into the shipped Word list templates as a clerk prints them, and the pages LibreOffice makes of them:
// the head row on every page, names and figures broken only where the lists' rule lets a line end.
#include "tables/FieldTestDatabase.h"
#include "support/TestPaths.h"

#include "foundation/PgmParams.h"
#include "foundation/ZipReader.h"
#include "foundation/ZipWriter.h"
#include "output/PrintSettingsUnit.h"
#include "output/WordDocOLEUnit.h"
#include "store/HistoryUnit.h"
#include "support/TestSupport.h"
#include "tables/TableUnit.h"
#include "tests/output/SofficeConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string listDocumentXml(const std::string& docxFile)
{
    TZipReader zip;
    std::string xml;
    if (!zip.open(docxFile) || !zip.read("word/document.xml", xml))
        return {};
    return xml;
}

std::string listCommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The words of each page of a PDF, as pdftotext reads them (a word ends at a blank or a gap).
std::vector<std::vector<std::string>> listPdfPageWords(const std::string& pdf)
{
    const std::string text = listCommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::vector<std::vector<std::string>> pages;
    const std::regex item("<page |<word [^>]*>([^<]*)</word>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it) {
        if ((*it)[0].str().starts_with("<page"))
            pages.emplace_back();
        else if (!pages.empty())
            pages.back().push_back(std::regex_replace((*it)[1].str(), std::regex("&amp;"), "&"));
    }
    return pages;
}

// The shipped list template of the language, or a copy of it whose page leaves 7 cm for text.
std::string shippedListTemplate(const testsupport::TempDir& temp, const std::string& language, bool narrow)
{
    const std::string shipped =
        std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/" + language + "/Templates/List.docx";
    if (!narrow)
        return shipped;
    TZipReader in;
    EXPECT_TRUE(in.open(shipped));
    TZipWriter out;
    for (const std::string& name : in.names()) {
        std::string bytes;
        EXPECT_TRUE(in.read(name, bytes));
        if (name == "word/document.xml") {
            const std::string page = "<w:pgSz w:w=\"11906\"";
            EXPECT_NE(bytes.find(page), std::string::npos);
            bytes.replace(bytes.find(page), page.size(), "<w:pgSz w:w=\"6237\"");
        }
        out.add(name, bytes);
    }
    const std::string file = temp.file(language + "-7cm.docx");
    testsupport::writeFileBytes(file, out.bytes());
    return file;
}

class WordListPrint : public FieldTestDatabase
{
protected:
    void SetUp() override
    {
        FieldTestDatabase::SetUp();
        savedDataPath = gPgmSet.dataPath;
        gPgmSet.dataPath = out.path().string() + "/";
        HistoryUnitStartup();
        sampler.ZeroDocNumber = true;
    }
    void TearDown() override
    {
        HistoryUnitShutdown();
        gPgmSet.dataPath = savedDataPath;
        setLibreOfficeTimeLimit(0);
        FieldTestDatabase::TearDown();
    }
    // The table filled into the template as a Word document of the given name.
    std::string fill(TTable& table, const std::string& templateFile, const std::string& name)
    {
        sampler.ListObject = &table;
        const std::string file = out.file(name + ".docx");
        EXPECT_TRUE(FillWordTemplate(templateFile, &sampler, file, kWordFormatDocx));
        sampler.ListObject = nullptr;
        return file;
    }
    // LibreOffice's PDFs of the documents, beside them; false when it is not installed.
    bool convert(const std::vector<std::string>& files)
    {
        if (!LibreOfficeAvailable())
            return false;
        // A first LibreOffice start on a loaded build machine takes long.
        setLibreOfficeTimeLimit(270000);
        EXPECT_TRUE(testsupport::sofficeConvert(out, "pdf", files, out.path().string()));
        return true;
    }

    testsupport::TempDir out;
    TValuesSampler sampler;
    std::string savedDataPath;
};

// The Word list's head row stood on its first page only: a loan overview's page 2 and every later page of a long
// list showed unnamed columns. The head row is the table's repeated header row, which the word processor sets again
// at the top of every page the table continues on.
TEST_F(WordListPrint, EveryLongListNamesItsColumnsOnEveryPage)
{
    TTable table;
    const std::vector<std::string> heading{"Key", "Locking", "Holder", "Issued"};
    for (std::size_t c = 0; c < heading.size(); ++c)
        table.SetText(static_cast<int>(c), 0, heading[c]);
    table.GetRow(0)->Kind = kRowHeading;
    for (int r = 1; r <= 120; ++r) {
        table.SetText(0, r, "Key " + std::to_string(r));
        table.SetText(1, r, "Main system");
        table.SetText(2, r, "Holder " + std::to_string(r % 17));
        table.SetText(3, r, "12/18/2026");
    }
    const std::string file = fill(table, shippedListTemplate(out, "en", false), "Long");
    const std::string xml = listDocumentXml(file);
    const std::regex rowTag("<w:tr>(<w:trPr>.*?</w:trPr>)?");
    std::vector<bool> repeated;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), rowTag); it != std::sregex_iterator(); ++it)
        repeated.push_back((*it)[1].str().find("<w:tblHeader/>") != std::string::npos);
    ASSERT_EQ(repeated.size(), 121u);
    EXPECT_TRUE(repeated[0]) << "the head row repeats";
    EXPECT_EQ(std::count(repeated.begin(), repeated.end(), true), 1) << "no list row repeats";

    if (!convert({file}))
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto pages = listPdfPageWords(out.file("Long.pdf"));
    ASSERT_GE(pages.size(), 3u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        ASSERT_GE(pages[p].size(), heading.size());
        EXPECT_EQ(std::vector<std::string>(pages[p].begin(), pages[p].begin() + 4), heading);
    }
}

// An English key list of eight fields, thirty rows, its key names hyphenated names with figures in them as the first
// word of their cells, printed through the standard template (set at 10.5 pt) and a template of one's own 7 cm wide
// (set in pieces): LibreOffice broke 9 of 30 rows inside a part ("Lager-Nord-2026-1" / "2-15 [K-47589-B]",
// "Werkstatt-Halle-14-" / "Tor", "Tiefgarage-Ebene-" / "3-A"), where the document had marked the hyphens
// non-breaking. Every line now ends only where the lists' rule lets it: at a blank, after the hyphen between two
// names, or between pieces of four letters or more that the document marks with optional hyphens; a figure whole.
TEST_F(WordListPrint, WordListsRenderedByLibreOfficeBreakOnlyWhereTheRuleAllows)
{
    // Each name with the parts a line may end between (a figure joined to the letters beside it stays one part).
    const std::vector<std::vector<std::string>> names{
        {"Lager-", "Nord-2026-12-15", "[K-47589-B]"},
        {"Werkstatt-", "Halle-14-Tor"},
        {"Tiefgarage-", "Ebene-3-A"},
        {"Fahrradkeller-", "Ost-7"},
        {"Werkstatt-", "Halle-14-Nord", "8"},
        {"Heizungskeller-", "Nord"},
    };
    const std::vector<std::string> heading{"Key",  "Locking no.", "Area",  "Locking system",
                                           "Type", "In stock",    "Total", "Remark"};
    TTable table;
    for (std::size_t c = 0; c < heading.size(); ++c)
        table.SetText(static_cast<int>(c), 0, heading[c]);
    table.GetRow(0)->Kind = kRowHeading;
    const auto nameText = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts)
            text += (text.empty() || text.back() == '-' ? "" : " ") + part;
        return text;
    };
    for (int r = 1; r <= 30; ++r) {
        const std::vector<std::string>& name = names[static_cast<std::size_t>(r) % names.size()];
        table.SetText(0, r, nameText(name));
        table.SetText(1, r, "K-" + std::to_string(47580 + r));
        table.SetText(2, r, r % 2 ? "North wing" : "Basement");
        table.SetText(3, r, "Main system 2026");
        table.SetText(4, r, "Master key");
        table.SetText(5, r, std::to_string(r % 4));
        table.SetText(6, r, std::to_string(r % 9 + 1));
        table.SetText(7, r, r % 3 ? "" : "Spare in the safe");
    }
    // Every text a line may hold of a cell's word: consecutive parts, and pieces between optional hyphens.
    std::set<std::string> allowed;
    for (const std::vector<std::string>& name : names)
        for (std::size_t a = 0; a < name.size(); ++a)
            for (std::size_t b = a; b < name.size(); ++b) {
                std::string joined;
                for (std::size_t k = a; k <= b; ++k)
                    joined += name[k];
                allowed.insert(joined);
            }
    for (int r = 0; r <= 30; ++r)
        for (int c = 0; c < 8; ++c) {
            std::istringstream words(table.GetCell(c, r) ? table.GetCell(c, r)->Text : std::string());
            for (std::string word; words >> word;)
                allowed.insert(word);
        }
    const std::vector<std::pair<std::string, std::string>> prints{
        {"standard", shippedListTemplate(out, "en", false)},
        {"narrow", shippedListTemplate(out, "en", true)},
    };
    std::vector<std::string> files;
    std::map<std::string, std::set<std::string>> pieces; // per print: texts between optional hyphens
    for (const auto& [name, templateFile] : prints) {
        files.push_back(fill(table, templateFile, name));
        const std::string xml = listDocumentXml(files.back());
        // In the document: a narrow blank after each hyphen a line may end at, none inside a figure.
        EXPECT_NE(xml.find("Lager-</w:t></w:r><w:r><w:rPr>"), std::string::npos) << name;
        EXPECT_EQ(xml.find("2026-"), std::string::npos) << name << ": the figure's hyphens do not break";
        std::string text = std::regex_replace(xml, std::regex("<w:softHyphen/>"), "\x1f");
        text = std::regex_replace(text, std::regex("<w:noBreakHyphen/>"), "-");
        text = std::regex_replace(text, std::regex("</w:p>"), " ");
        text = std::regex_replace(text, std::regex("<[^>]*>"), "");
        // A word set to break in pieces: a line holds one piece or several in a row, with the hyphen shown where
        // the line ends inside the word.
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            std::vector<std::string> segments{""};
            for (const char c : word) {
                if (c == '\x1f')
                    segments.emplace_back();
                else
                    segments.back().push_back(c);
            }
            if (segments.size() < 2)
                continue;
            for (std::size_t a = 0; a < segments.size(); ++a)
                for (std::size_t b = a; b < segments.size(); ++b) {
                    std::string piece;
                    for (std::size_t k = a; k <= b; ++k)
                        piece += segments[k];
                    pieces[name].insert(b + 1 < segments.size() ? piece + "-" : piece);
                }
        }
    }
    if (!convert(files))
        GTEST_SKIP() << "LibreOffice is not installed";
    for (const auto& [name, templateFile] : prints) {
        SCOPED_TRACE(name);
        std::vector<std::string> brokenInsideAPart;
        int keyNames = 0;
        for (const std::vector<std::string>& page : listPdfPageWords(out.file(name + ".pdf")))
            for (const std::string& word : page) {
                keyNames += word.starts_with("Lager") || word.starts_with("Werkstatt");
                if (allowed.count(word) == 0 && pieces[name].count(word) == 0)
                    brokenInsideAPart.push_back(word);
            }
        EXPECT_GE(keyNames, 15) << "the key names are printed";
        EXPECT_TRUE(brokenInsideAPart.empty()) << testing::PrintToString(brokenInsideAPart);
    }
}

} // namespace
