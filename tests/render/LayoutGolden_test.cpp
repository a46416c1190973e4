// Golden display lists: every folder of tests/data/layout holds input.html and expected.txt; the HTML is laid out
// with the fixed font metrics and drawn through an adapter that writes every call as one line.
#include "render/HtmlRenderingUnit.h"
#include "support/TestPaths.h"

#include "foundation/MsgDlgUnit.h"
#include "render/FontCache.h"
#include "render/FontMetrics.h"
#include "render/HtmlUnit.h"
#include "render/ImageFile.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "foundation/TextBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string num(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string colour(const TCssColor& c)
{
    if (c.state != colorSet)
        return c.state == colorTransparent ? "transparent" : "unset";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06X", c.color & 0xFFFFFFU);
    return buffer;
}

// An A4 page in points; every drawing call becomes "page operation x y width height text family size flags colour".
class TGoldenRecordingAdapter : public TOutputAdapter
{
public:
    explicit TGoldenRecordingAdapter(TFontCache* cache) : TOutputAdapter(cache)
    {
        resolution = 72;
        pageWidth = 595;
        pageHeight = 842;
        setMargins(10, 10, 10, 10);
    }

    bool GotoPage(std::int32_t index, bool) override
    {
        m_page = index + 1;
        return true;
    }
    void SetFont(TFontProps* font, bool registerFont) override { TOutputAdapter::SetFont(font, registerFont); }
    void SetTextColor(const TCssColor& c) override { m_text = c; }
    void SetFillColor(const TCssColor& c) override { m_fill = c; }
    void SetStrokeColor(const TCssColor& c) override { m_stroke = c; }
    // Positions are the page's; an element drawn smaller (zoom, in a table too wide for its page) has its measures
    // drawn smaller.
    void DrawText(double x, double y, std::string_view text) override
    {
        record("text", x, y, textWidth(text) * zoom, textHeight("Xg", true) * zoom, text, m_text);
    }
    void DrawImage(TImageFile*, double x, double y, double width, double height) override
    {
        record("image", x, y, width * zoom, height * zoom, "", TCssColor{});
    }
    void DrawLine(double x1, double y1, double x2, double y2) override { record("line", x1, y1, x2, y2, "", m_stroke); }
    void DrawRect(double x, double y, double width, double height) override
    {
        record("rect", x, y, width * zoom, height * zoom, "", m_fill);
    }
    void DrawPages(const std::function<std::int32_t(TOutputAdapter&)>& paginatePass) override
    {
        GotoPage(0, true);
        pageCount = paginatePass ? paginatePass(*this) : 0;
    }

    std::string list;

private:
    void record(const char* op, double x, double y, double w, double h, std::string_view text, const TCssColor& c)
    {
        std::string flags;
        std::string family = "-";
        std::int32_t size = 0;
        if (TFontProps* font = currentFont()) {
            family = font->rec().family;
            size = font->rec().size;
            flags += font->rec().bold ? "b" : "";
            flags += font->rec().italic ? "i" : "";
            flags += font->rec().underline ? "u" : "";
        }
        if (std::string_view(op) != "text") {
            family = "-";
            size = 0;
            flags.clear();
        }
        list += std::to_string(m_page) + " " + op + " " + num(x) + " " + num(y) + " " + num(w) + " " + num(h) + " \"" +
                std::string(text) + "\" " + family + " " + std::to_string(size) + " " + (flags.empty() ? "-" : flags) +
                " " + colour(c) + "\n";
    }

    std::int32_t m_page = 0;
    TCssColor m_text, m_fill, m_stroke;
};

std::unique_ptr<TFontCache> fixedArialCache()
{
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    cache->addEntry({"Arial", "Regular", false, false, "/fonts/arial.ttf"});
    cache->addEntry({"Arial", "Bold", true, false, "/fonts/arialbd.ttf"});
    cache->addEntry({"Arial", "Italic", false, true, "/fonts/ariali.ttf"});
    return cache;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The whole chain a document takes; the page count leads the list.
std::string renderToList(const std::string& html, const std::string& baseFolder)
{
    auto cache = fixedArialCache();
    auto* adapter = new TGoldenRecordingAdapter(cache.get());
    auto* document = new THtml;
    (void)document->parseHtml(html);
    document->setBaseFileName(baseFolder + "/input.html");
    document->collectStyleSheets();
    THtmlRenderer renderer;
    renderer.setHtml(document, true);
    renderer.setAdapter(adapter, true);
    if (!isOk(renderer.transferHtmlToDOM()) || !renderer.layout())
        return "refused\n";
    renderer.positionPass();
    if (!renderer.paginate())
        return "not paginated\n";
    renderer.drawPages();
    return "pages " + std::to_string(adapter->pageCount) + "\n" + adapter->list;
}

std::vector<std::string> layoutCases()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TEST_DATA_DIR) + "/layout"))
        if (entry.is_directory() && entry.path().filename().string().front() != '-')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class LayoutGoldenTest : public ::testing::TestWithParam<std::string>
{
protected:
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
};

TEST_P(LayoutGoldenTest, DisplayListMatches)
{
    const std::filesystem::path folder = std::filesystem::path(TEST_DATA_DIR) / "layout" / GetParam();
    const std::string actual = renderToList(readFile(folder / "input.html"), folder.string());
    const std::string expected = readFile(folder / "expected.txt");
    if (actual != expected) {
        // The source tree stays read-only: the actual list goes to the test's temporary folder.
        const std::filesystem::path out =
            std::filesystem::path(::testing::TempDir()) / ("layout-" + GetParam() + "-actual.txt");
        std::ofstream(out, std::ios::binary) << actual;
        ADD_FAILURE() << "actual list in " << out.string() << "\n" << actual;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutGoldenTest, ::testing::ValuesIn(layoutCases()), [](const auto& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// A word longer than the page breaks inside its column, the page drawn at half its size: every column stays on the
// page (the recording page is A4 with 10 mm margins, its content from 28 to 567 points) and every word is there
// whole, the long ones in pieces drawn one after the other.
struct LongWordCase {
    const char* name;
    const char* style;
    std::vector<std::vector<std::string>> rows; // cell texts; "{long}" stands for the long word
    std::string longWord;
};

std::string longWord(const std::string& start, const std::string& repeated, std::size_t characters)
{
    std::string word = start;
    std::size_t count = 0;
    for (std::size_t i = 0; i < start.size(); ++i)
        count += (static_cast<unsigned char>(start[i]) & 0xC0) != 0x80;
    while (count < characters) {
        word += repeated;
        ++count;
    }
    return word;
}

class LongWordInATableTest : public ::testing::TestWithParam<LongWordCase>
{
protected:
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
};

TEST_P(LongWordInATableTest, ColumnsStayOnThePageAndTheWordIsWhole)
{
    const LongWordCase& c = GetParam();
    std::string html = "<html><head><style>body { font-family:Arial; font-size:12pt; } " + std::string(c.style) +
                       "</style></head><body><table class=\"ListStyle\">";
    std::vector<std::string> cells;
    for (const auto& row : c.rows) {
        html += "<tr>";
        for (std::string cell : row) {
            if (const std::size_t at = cell.find("{long}"); at != std::string::npos)
                cell.replace(at, 6, c.longWord);
            html += "<td>" + cell + "</td>";
            cells.push_back(cell);
        }
        html += "</tr>";
    }
    html += "</table></body></html>";
    const std::string list = renderToList(html, ::testing::TempDir());
    ASSERT_EQ(list.substr(0, 8), "pages 1\n") << list;

    // "page operation x y width height "text" ..."; a line gives its two ends.
    const std::regex call(R"re(^\d+ (\w+) (\S+) (\S+) (\S+) (\S+) "(.*)" )re");
    std::string drawn;
    std::string joined;
    std::vector<std::string> texts;
    std::istringstream lines(list.substr(8));
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, call)) << line;
        const double x = std::stod(m[2]);
        const double right = m[1] == "line" ? std::max(x, std::stod(m[4])) : x + std::stod(m[4]);
        EXPECT_GE(x, 28 - 0.01) << line;
        EXPECT_LE(right, 567 + 0.01) << line;
        if (m[1] == "text") {
            // Pieces end between characters: a whole UTF-8 sequence, and no accent parted from its letter.
            EXPECT_TRUE(isValidUtf8(m[6].str())) << line;
            EXPECT_NE(m[6].str().rfind("\u0301", 0), 0u) << line;
            drawn += m[6].str();
            texts.push_back(m[6].str());
            // A piece ending inside a word shows a hyphen; joined, the pieces give the word.
            const std::string piece = m[6].str();
            joined += piece.ends_with("-") ? piece.substr(0, piece.size() - 1) : piece;
        }
    }
    for (const std::string& cell : cells) {
        std::istringstream words(cell);
        for (std::string word; words >> word;) {
            // The long word in pieces, "Personal-Nr." perhaps on two lines.
            if (word == c.longWord)
                EXPECT_NE(joined.find(word), std::string::npos) << word << " in\n" << list;
            else if (word.find('-') != std::string::npos)
                EXPECT_NE(drawn.find(word), std::string::npos) << word << " in\n" << list;
            else
                EXPECT_NE(std::find(texts.begin(), texts.end(), word), texts.end()) << word << " in\n" << list;
        }
    }
}

const char* const kListStyle = ".ListStyle { width:100%; border-collapse:collapse; } "
                               ".ListStyle td,th { padding:0.5em; vertical-align:top; border:1px solid #808080; }";

INSTANTIATE_TEST_SUITE_P(
    Cases, LongWordInATableTest,
    ::testing::Values(LongWordCase{"KeyHolderList",
                                   kListStyle,
                                   {{"Name", "Vorname", "Abteilung", "Personal-Nr.", "Telefon"},
                                    {"Müller", "Anna", "Haustechnik", "1001", "0711 123"},
                                    {"{long}", "Bernd", "Verwaltung", "1002", "0711 456"}},
                                   longWord("Q", "x", 300)},
                      LongWordCase{"AfterAWordWithoutTableWidth",
                                   "td { border:1px solid black; padding:2px; }",
                                   {{"Nr.", "Herr {long}", "Tür"}, {"1", "Frau Weiß", "Tür 101 Büro"}},
                                   longWord("Ö", "ß", 300)},
                      LongWordCase{"TwoColumnsWithLongWords",
                                   kListStyle,
                                   {{"Name", "Abteilung", "Bemerkung"}, {"{long}", "Haustechnik", "{long}"}},
                                   longWord("Z", "e\u0301", 300)}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine starts no text with a line end, so a help page's line that ends after an emphasis would glue it to the
// next line's word in the user guide ("Ctrl+Ssaves"): the pages keep the blank on the emphasis's line.
TEST(ShippedHelpPages, NoLineEndsAfterAnEmphasisBeforeAWord)
{
    const std::regex glued("</(b|i|em|strong|code|span|u)>[ \t]*\r?\n[ \t]*[^<\\s]");
    std::size_t pages = 0;
    for (const char* language : {"de", "en"}) {
        const std::filesystem::path help =
            std::filesystem::path(CLAVORA_SOURCE_DIR) / "data/System/Languages" / language / "Help";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(help)) {
            if (entry.path().extension() != ".html")
                continue;
            ++pages;
            const std::string html = readFile(entry.path());
            std::smatch match;
            EXPECT_FALSE(std::regex_search(html, match, glued)) << entry.path() << ": " << match.str();
        }
    }
    EXPECT_GT(pages, 0u);
}

} // namespace
