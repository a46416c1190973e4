// Lists filled into the shipped Word list templates as a clerk prints them, and the pages LibreOffice makes of them:
// the head row on every page.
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
#include <regex>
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

} // namespace
