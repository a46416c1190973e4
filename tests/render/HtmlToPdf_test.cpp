// The own engine end to end: HTML text in, PDF bytes out, read back with the poppler tools (golden texts in
// tests/data/htmltopdf/<case>/, found by listing the folder), the status codes of documents the engine refuses,
// and the engine's developer tool.
#include "foundation/MsgDlgUnit.h"
#include "foundation/Utf16.h"
#include "foundation/WaitPanelUnit.h"
#include "support/TestPaths.h"
#include "FontFolderScope.h"
#include "render/ElementPool.h"
#include "render/HtmlRenderingUnit.h"
#include "render/HtmlToPdf.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForPdfUnit.h"
#include "render/PdfDocument.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <hpdf.h>
#include <hpdf_pages.h>
#include <malloc.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

const std::filesystem::path kCases = std::filesystem::path(TEST_DATA_DIR) / "htmltopdf";

std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct ProgramRun {
    int exitCode = -1; // -1 when the program did not start or end normally
    std::string output;
    std::string errorOutput;
};

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    QProcess process;
    process.start(QString::fromStdString(program), list);
    ProgramRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput().toStdString();
    run.errorOutput = process.readAllStandardError().toStdString();
    return run;
}

std::string tool(const std::string& name, std::vector<std::string> arguments)
{
    return runProgram("/usr/bin/" + name, arguments).output;
}

int pageCount(const std::string& file)
{
    const std::string info = tool("pdfinfo", {file});
    std::smatch pages;
    return std::regex_search(info, pages, std::regex("Pages: +(\\d+)")) ? std::stoi(pages[1]) : 0;
}

// The text of a page range (1-based, both included): a long document's end read without extracting every page.
std::string pagesText(const std::string& file, int first, int last)
{
    return tool("pdftotext",
                {"-layout", "-f", std::to_string(std::max(first, 1)), "-l", std::to_string(last), file, "-"});
}

void writeText(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// Words in order, whatever the line breaks.
std::string words(const std::string& text)
{
    std::string out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

TRenderOrder renderOrder(std::string html)
{
    TRenderOrder order;
    order.html = std::move(html);
    order.marginTop = 16;
    order.marginRight = 15;
    order.marginBottom = 16;
    order.marginLeft = 22;
    return order;
}

class HtmlToPdfTest : public ::testing::Test
{
protected:
    std::string render(TRenderOrder& order)
    {
        TStatusResult result;
        RenderHtmlToPdf(result, order);
        EXPECT_EQ(result.code, Status::Ok) << order.errorText;
        const std::string file = temp.file("out.pdf");
        EXPECT_TRUE(SaveRenderResult(order, file));
        return file;
    }

    testsupport::TempDir temp;
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
};

std::vector<std::string> goldenCases()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kCases))
        if (entry.is_directory() && entry.path().filename().string().front() != '-')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class HtmlToPdfGoldenTest : public HtmlToPdfTest, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(HtmlToPdfGoldenTest, OneA4PageWithEmbeddedFontsAndTheWordsInOrder)
{
    const std::filesystem::path folder = kCases / GetParam();
    TRenderOrder order = renderOrder(readAll(folder / "input.html"));
    const std::string file = render(order);
    EXPECT_EQ(order.errorText, "");

    const std::string info = tool("pdfinfo", {file});
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +595 x 842 pts \\(A4\\)"))) << info;

    const std::string fonts = tool("pdffonts", {file});
    std::istringstream rows(fonts);
    std::string row;
    int fontRows = 0;
    for (int line = 0; std::getline(rows, row); ++line) {
        if (line < 2 || row.empty())
            continue;
        ++fontRows;
        EXPECT_TRUE(std::regex_search(row, std::regex(" yes +(yes|no) +(yes|no) +\\d+ +\\d+$"))) << fonts;
    }
    EXPECT_GE(fontRows, 1) << fonts;

    const std::string actual = words(tool("pdftotext", {"-layout", file, "-"}));
    const std::string expected = words(readAll(folder / "expected.txt"));
    // The source tree stays read-only: the PDF's text goes to the test's temporary folder.
    if (actual != expected) {
        const std::filesystem::path out =
            std::filesystem::path(::testing::TempDir()) / ("htmltopdf-" + GetParam() + "-actual.txt");
        std::ofstream(out) << actual << "\n";
        ADD_FAILURE() << "actual text in " << out.string();
    }
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HtmlToPdfGoldenTest, ::testing::ValuesIn(goldenCases()), [](const auto& info) {
    return std::regex_replace(info.param, std::regex("[^A-Za-z0-9]"), "_");
});

TEST_F(HtmlToPdfTest, LandscapeTurnsThePage)
{
    TRenderOrder order = renderOrder("<html><body>quer</body></html>");
    order.landscape = true;
    const std::string info = tool("pdfinfo", {render(order)});
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +842 x 595 pts"))) << info;
}

TEST_F(HtmlToPdfTest, LongDocumentRunsOverSeveralPagesInOrder)
{
    std::string html = "<html><body><table>";
    for (int row = 1; row <= 300; ++row)
        html += "<tr><td>Zeile " + std::to_string(row) + "</td><td>Schlüssel</td></tr>";
    html += "</table></body></html>";
    TRenderOrder order = renderOrder(html);
    const std::string file = render(order);
    const std::string info = tool("pdfinfo", {file});
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages: +(\\d+)"))) << info;
    const int count = std::stoi(pages[1]);
    EXPECT_GT(count, 1);
    const std::string last = std::to_string(count);
    const std::string firstPage = tool("pdftotext", {"-layout", "-f", "1", "-l", "1", file, "-"});
    const std::string lastPage = tool("pdftotext", {"-layout", "-f", last, "-l", last, file, "-"});
    EXPECT_TRUE(std::regex_search(firstPage, std::regex("^ *Zeile 1 *Schlüssel$", std::regex::multiline))) << firstPage;
    EXPECT_TRUE(std::regex_search(lastPage, std::regex("^ *Zeile 300 *Schlüssel$", std::regex::multiline))) << lastPage;
    EXPECT_FALSE(std::regex_search(lastPage, std::regex("Zeile 1 *Schl")));
}

// A long list's tree shrinks as its pages are drawn: a row goes once the pages that show it are drawn, instead of
// the whole tree waiting beside the growing PDF until it is written.
TEST_F(HtmlToPdfTest, ALongTablesRowsGoAsTheirPagesAreDrawn)
{
    std::string html = "<html><body><table><thead><tr><th>Nummer</th><th>Bezeichnung</th><th>Inhaber</th></tr>"
                       "</thead><tbody>";
    constexpr int kRows = 12000;
    for (int row = 1; row <= kRows; ++row)
        html += "<tr><td>Zeile " + std::to_string(row) +
                "</td><td>Haupteingang Süd</td><td>Müller-Lüdenscheidt, Jörg</td></tr>";
    html += "</tbody></table></body></html>";
    TRenderOrder order = renderOrder(html);
    std::vector<std::size_t> slabs; // the pool's slabs in use as each page is drawn
    order.progress = [&slabs](int percent) {
        if (percent > 70 && percent <= 95)
            slabs.push_back(elementpool::slabCount());
    };
    const std::string file = render(order);
    ASSERT_GT(slabs.size(), 20u);
    // What stays in use at the last page is the last rows and the slabs shared with what lives on: no more than at
    // the first page (rows held once drawn would add slabs page by page).
    EXPECT_LE(slabs.back(), slabs.front() + 1) << slabs.front();
    const int pages = pageCount(file);
    const std::string first = pagesText(file, 1, 1);
    EXPECT_TRUE(std::regex_search(first, std::regex("Nummer *Bezeichnung *Inhaber"))) << first.substr(0, 500);
    const std::string end = pagesText(file, pages - 1, pages);
    EXPECT_TRUE(std::regex_search(end, std::regex("Zeile " + std::to_string(kRows) + " *Haupteingang Süd")));
}

// A panel standing over the conversion whose bar is lent to the steps inside it: every move is logged beside the
// conversion's own stage reports (as stage + 1000), in the order they came.
class LendingPanel : public IWaitPanel
{
public:
    explicit LendingPanel(std::vector<int>& log) : m_log(log) {}
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int n) override { m_max = n; }
    void setProgressPos(int n) override { m_log.push_back(n); }
    bool cancelled() const override { return false; }
    int progressMax() const override { return m_max; }

private:
    std::vector<int>& m_log;
    int m_max = 0;
};

// The reports of a long list's conversion as the print's panel shows them: the panel standing over it takes the
// conversion's reports and lends its bar to nothing else meanwhile.
std::vector<int> reportedShares(TRenderOrder& order, const std::function<std::string(TRenderOrder&)>& render)
{
    std::vector<int> shown;
    LendingPanel panel(shown);
    panel.setProgressMax(100);
    order.progress = [&panel](int percent) { panel.setProgressPos(percent); };
    (void)render(order);
    return shown;
}

std::string longList(int rows)
{
    std::string html = "<html><body><h1>Schlüssel und Inhaber</h1><table width=\"100%\"><thead><tr><th>Nummer</th>"
                       "<th>Bezeichnung</th><th>Inhaber</th></tr></thead><tbody>";
    for (int row = 1; row <= rows; ++row)
        html += "<tr><td>Zeile " + std::to_string(row) +
                "</td><td>Haupteingang Süd</td><td>Müller-Lüdenscheidt, Jörg</td></tr>\r\n";
    return html + "</tbody></table></body></html>";
}

// Every stage of a long list's conversion that passes over all its rows or bytes moves the bar standing over it,
// each pass on from where the one before left it: the parse up to the engine's first report, the tree built from it,
// the layout's passes (widths, word breaks, wrapping), the pages and the save after the last page. The bar only
// rises, from its start to full; and it only adds to what the user sees: the PDF is the same byte for byte as
// without a panel.
TEST_F(HtmlToPdfTest, EveryStageOfALongTablesConversionMovesTheBarOnlyOnwards)
{
    const std::string html = longList(3000);
    TRenderOrder order = renderOrder(html);
    std::string withPanel;
    const std::vector<int> shown =
        reportedShares(order, [&](TRenderOrder& o) { return withPanel = readAll(render(o)); });
    TRenderOrder plain = renderOrder(html);
    const std::string withoutPanel = readAll(render(plain));
    ASSERT_FALSE(withoutPanel.empty());
    EXPECT_TRUE(withPanel == withoutPanel) << "the panel changed the PDF";

    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the bar fell back";
    EXPECT_EQ(shown.back(), 100);
    struct Stage {
        const char* name;
        int from; // the engine's report before the stage, then the one after it
        int to;
    };
    for (const Stage& stage :
         {Stage{"parse", 0, 15}, Stage{"tree", 15, 35}, Stage{"layout", 35, 60}, Stage{"save", 95, 100}}) {
        SCOPED_TRACE(stage.name);
        const auto inside = std::count_if(shown.begin(), shown.end(),
                                          [&](int share) { return share > stage.from && share < stage.to; });
        // A pass takes half of what is left of its stage: the layout's two passes over the rows three quarters.
        EXPECT_GE(inside, (stage.to - stage.from) / 2 - 1) << "the bar stood still through the stage";
    }
}

// A short document's stages would only make the bar flicker and the panel repaint, and a document nobody listens to
// stands under a panel that counts something else (a batch's documents): neither moves the bar standing over it.
TEST_F(HtmlToPdfTest, AShortDocumentOrOneNobodyListensToLeavesTheStandingBarAlone)
{
    const auto listOf = [](int rows) {
        std::string html = "<html><body><table width=\"100%\"><tbody>";
        for (int row = 1; row <= rows; ++row)
            html += "<tr><td>Zeile " + std::to_string(row) +
                    "</td><td>Haupteingang Süd</td><td>Müller-Lüdenscheidt, Jörg</td></tr>\r\n";
        return html + "</tbody></table></body></html>";
    };
    struct Case {
        const char* name;
        int rows;
        bool listened;
    };
    for (const Case& c : {Case{"short", 300, true}, Case{"nobody listens", 3000, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<int> moves;
        LendingPanel panel(moves);
        TRenderOrder order = renderOrder(listOf(c.rows));
        if (c.listened)
            order.progress = [](int) {};
        (void)render(order);
        EXPECT_TRUE(moves.empty()) << moves.size() << " moves";
    }
}

// A long table's parse, layout and drawing hold a page's worth of its rows, not elements or a tree of all of them:
// from the parse to the last page, the pool holds no more for four times the rows.
TEST_F(HtmlToPdfTest, ALongTablesLayoutHoldsAPagesWorthOfRows)
{
    const auto peakSlabs = [this](int rows) {
        std::string html = "<html><body><h1>Schlüssel und Inhaber</h1><table width=\"100%\"><thead><tr>"
                           "<th>Nummer</th><th>Bezeichnung</th><th>Inhaber</th></tr></thead><tbody>";
        for (int row = 1; row <= rows; ++row)
            html += "<tr><td>Zeile " + std::to_string(row) +
                    "</td><td style=\"text-align:right;\">Haupteingang Süd</td><td>Müller-Lüdenscheidt, Jörg</td>"
                    "</tr>\r\n";
        html += "</tbody></table><p>Ende der Liste</p></body></html>";
        TRenderOrder order = renderOrder(html);
        std::size_t peak = 0; // the pool's slabs in use after each stage and page
        order.progress = [&peak](int) { peak = std::max(peak, elementpool::slabCount()); };
        const std::string file = render(order);
        const int pages = pageCount(file);
        const std::string end = pagesText(file, pages - 1, pages);
        EXPECT_TRUE(std::regex_search(end, std::regex("Zeile " + std::to_string(rows) + " *Haupteingang Süd")));
        EXPECT_NE(end.find("Ende der Liste"), std::string::npos);
        return peak;
    };
    const std::size_t shorter = peakSlabs(2000);
    const std::size_t longer = peakSlabs(8000);
    EXPECT_LE(longer, shorter + 1) << shorter;
}

// How a test document's tables get their rows.
enum class Rows {
    tree,       // built with the whole tree
    afterParse, // kept as text from the parsed elements (the document's text handed over after the parse)
    fromParse,  // kept as text by the parse itself
};

// The bytes libharu holds for the document's page contents (none for a page written aside).
std::size_t heldDocumentContent(const TPdfDocument& document)
{
    std::size_t held = 0;
    for (int i = 0; i < document.pageCount(); ++i)
        if (HPDF_Page page = HPDF_GetPageByIndex(static_cast<HPDF_Doc>(document.handle()), static_cast<HPDF_UINT>(i)))
            if (HPDF_Stream stream = static_cast<HPDF_PageAttr>(page->attr)->contents->stream)
                held += stream->size;
    return held;
}

constexpr unsigned kAsTheDriver = poCompressFonts | poCompressImages | poCompressText | poPageOriginAtTop;

// The PDF of a document laid out as a whole tree, or with its tables' rows kept as text and laid out one by one
// as they are drawn; contentHeld: what the document holds of its page contents once all are drawn; asideFolder:
// where its finished pages go.
std::string pdfBytes(const std::string& text, Rows rows, int& tablesOfTextRows, unsigned options = kAsTheDriver,
                     std::size_t* contentHeld = nullptr, const std::string& asideFolder = {})
{
    TPdfDocument document(options);
    if (!asideFolder.empty())
        document.setFolderForFinishedPages(asideFolder);
    auto html = std::make_unique<THtml>();
    if (rows == Rows::fromParse ? !html->parseHtmlKeepingText(text) : !html->parseHtml(text))
        return "not parsed";
    html->collectStyleSheets();
    if (rows == Rows::afterParse)
        html->keepSourceText(text);
    auto adapter = std::make_unique<TPdfAdapter>();
    adapter->setDocument(&document, document.addSection());
    adapter->addPage();
    (void)adapter->GotoPage(0, false);
    adapter->setMargins(16, 15, 16, 22);
    THtmlRenderer renderer;
    renderer.setAdapter(adapter.release(), true);
    renderer.setHtml(html.release(), true);
    if (!isOk(renderer.transferHtmlToDOM(true)) || !renderer.body())
        return "no tree";
    tablesOfTextRows = 0;
    std::vector<const TBlockElement*> blocks{renderer.body()};
    while (!blocks.empty()) {
        const TBlockElement* block = blocks.back();
        blocks.pop_back();
        tablesOfTextRows += block->streamedRows() ? 1 : 0;
        for (int i = 0; block->children() && i < block->children()->count(); ++i)
            if (const auto* child = dynamic_cast<const TBlockElement*>(block->children()->item(i)))
                blocks.push_back(child);
    }
    if (!renderer.layout(true))
        return "not laid out";
    renderer.positionPass();
    renderer.releaseLines();
    if (!renderer.paginate())
        return "not paginated";
    renderer.drawPages({}, true);
    if (contentHeld)
        *contentHeld = heldDocumentContent(document);
    std::string bytes;
    (void)document.saveToString(bytes);
    return bytes;
}

std::string rowsOf(int count, const std::string& cells)
{
    std::string rows;
    for (int row = 1; row <= count; ++row)
        rows += "<tr><td>" + std::to_string(row) + "</td>" + cells + "</tr>\r\n";
    return rows;
}

// The pages of a long table drawn are held compressed as the drawing goes on, not as drawn until the save: what
// the document holds of them is a fraction of what was drawn. So it is where finished pages cannot be written
// aside (no folder for them) and stay in memory.
TEST_F(HtmlToPdfTest, ALongTablesDrawnPagesAreHeldCompressed)
{
    const std::string html = "<html><body><table width=\"100%\"><tbody>\r\n" +
                             rowsOf(3000, "<td>Haupteingang Süd</td><td>Müller-Lüdenscheidt, Jörg</td>") +
                             "</tbody></table></body></html>";
    int tables = 0;
    std::size_t drawn = 0;
    std::size_t held = 0;
    const std::string nowhere = temp.file("missing");
    const std::string plain = pdfBytes(html, Rows::fromParse, tables, kAsTheDriver & ~poCompressText, &drawn, nowhere);
    const std::string pdf = pdfBytes(html, Rows::fromParse, tables, kAsTheDriver, &held, nowhere);
    ASSERT_EQ(tables, 1);
    ASSERT_GT(drawn, 500'000u);
    EXPECT_LT(held, drawn / 3) << drawn;
    EXPECT_GT(plain.size(), pdf.size() + drawn / 2);
}

// What a long table's pages cost in memory does not grow with their number: a page drawn goes aside with its
// objects and content, and the heap in use grows by no more than a few hundred bytes a page from the first page
// drawn to the last (libharu kept some 5 KB of objects and the compressed content of every page until the save).
// The same bytes come out as from pages held in memory, and nothing is left in the temporary folder.
TEST_F(HtmlToPdfTest, ALongTablesDrawnPagesLeaveMemory)
{
    const std::string html = "<html><body><table width=\"100%\"><tbody>\r\n" +
                             rowsOf(4000, "<td>Haupteingang Süd</td><td>Müller-Lüdenscheidt, Jörg</td>") +
                             "</tbody></table></body></html>";
    const std::string tmp = temp.file("tmp");
    std::filesystem::create_directory(tmp);
    TRenderOrder order = renderOrder(html);
    std::vector<std::size_t> heap; // in use as each page is drawn
    order.progress = [&heap](int percent) {
        if (percent > 70 && percent <= 95) {
            const struct mallinfo2 info = mallinfo2();
            heap.push_back(info.uordblks + info.hblkhd);
        }
    };
    TStatusResult result;
    {
        const testsupport::ScopedEnv pagesAside("TMPDIR", tmp);
        RenderHtmlToPdf(result, order);
    }
    ASSERT_EQ(result.code, Status::Ok) << order.errorText;
    ASSERT_GT(heap.size(), 50u);
    // From the second page on: the first one's drawing sets up what every page shares.
    const double perPage =
        (static_cast<double>(heap.back()) - static_cast<double>(heap[1])) / static_cast<double>(heap.size() - 2);
    EXPECT_LT(perPage, 1500.0) << heap[1] << " -> " << heap.back() << " over " << heap.size() << " pages";

    int tables = 0;
    const std::string inMemory = pdfBytes(html, Rows::fromParse, tables, kAsTheDriver, nullptr, temp.file("missing"));
    ASSERT_TRUE(order.outputStream);
    EXPECT_TRUE(*order.outputStream == inMemory) << order.outputStream->size() << " " << inMemory.size();
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp))
        left += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(left, 0u);
}

// Empties every file this process holds open in the folder (the finished pages' file has no name to find it by).
void emptyOpenFilesIn(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder, 0) == 0)
            (void)::ftruncate(std::stoi(entry.path().filename().string()), 0);
    }
}

// Pages that cannot be read back at the save fail the conversion: no PDF is handed out and none is written.
TEST_F(HtmlToPdfTest, PagesThatCannotBeReadBackFailTheConversion)
{
    const std::string html = "<html><body><table width=\"100%\"><tbody>\r\n" +
                             rowsOf(600, "<td>Haupteingang Süd</td><td>Müller-Lüdenscheidt, Jörg</td>") +
                             "</tbody></table></body></html>";
    const std::string tmp = temp.file("tmp");
    std::filesystem::create_directory(tmp);
    TRenderOrder order = renderOrder(html);
    // As each page is drawn (it is finished before it is reported), so also after the last one.
    order.progress = [&tmp](int percent) {
        if (percent > 70 && percent < 100)
            emptyOpenFilesIn(tmp);
    };
    TStatusResult result;
    {
        const testsupport::ScopedEnv pagesAside("TMPDIR", tmp);
        RenderHtmlToPdf(result, order);
    }
    EXPECT_EQ(result.code, Status::FileWriteError);
    EXPECT_TRUE(!order.outputStream || order.outputStream->empty());
    const std::string file = temp.file("out.pdf");
    EXPECT_FALSE(SaveRenderResult(order, file));
    EXPECT_FALSE(std::filesystem::exists(file));
}

struct RowsAsTextCase {
    const char* name;
    std::string html;
    int tablesOfTextRows;
};

class RowsAsTextTest : public HtmlToPdfTest, public ::testing::WithParamInterface<RowsAsTextCase>
{
};

// Rows kept as text and laid out as they are drawn give the PDF of the whole tree, byte for byte.
TEST_P(RowsAsTextTest, GiveTheSamePdfAsTheWholeTree)
{
    int tables = -1;
    const std::string tree = pdfBytes(GetParam().html, Rows::tree, tables);
    EXPECT_EQ(tables, 0);
    ASSERT_GT(tree.size(), 1000u) << tree;
    for (const Rows rows : {Rows::afterParse, Rows::fromParse}) {
        const std::string streamed = pdfBytes(GetParam().html, rows, tables);
        EXPECT_EQ(tables, GetParam().tablesOfTextRows) << static_cast<int>(rows);
        EXPECT_TRUE(tree == streamed) << static_cast<int>(rows) << ": " << tree.size() << " " << streamed.size();
    }
}

const std::string kListHead = "<html><head><style>td,th {vertical-align:top; padding-right:1em;}</style></head><body>"
                              "<h1>Schlüssel und Inhaber</h1>";

INSTANTIATE_TEST_SUITE_P(
    Tables, RowsAsTextTest,
    ::testing::Values(
        RowsAsTextCase{"HeadingAndLongList",
                       kListHead +
                           "<table width=\"100%\"><thead><tr><th style=\"text-align:left;\">Nr</th>"
                           "<th>Bezeichnung</th><th style=\"text-align:right;\">Anzahl</th></tr></thead>"
                           "<tbody>\r\n" +
                           rowsOf(400, "<td>Haupteingang Süd</td><td style=\"text-align:right;\">12</td>") +
                           "</tbody></table><p>Ende der Liste</p></body></html>",
                       1},
        RowsAsTextCase{"WordsBrokenInNarrowColumns",
                       kListHead + "<table>" +
                           rowsOf(150, std::string(12, ' ') + "<td>Schlüsselübergabeprotokollnummer</td>"
                                                              "<td>Hauptschließanlagenverwaltung Zylinder</td>"
                                                              "<td>Generalhauptschlüsselberechtigung</td>"
                                                              "<td>Gebäudeverwaltungsabteilung Süd</td>"
                                                              "<td>Sicherheitsbereichszugangskontrolle</td>"
                                                              "<td>13.12.2026</td><td>Ausgabequittung</td>") +
                           "</table></body></html>",
                       1},
        RowsAsTextCase{"BreaksUnevenRowsAndTwoTables",
                       kListHead + "<p>Vorab</p><div><table border=\"1\">" +
                           rowsOf(120, "<td>Zimmer 12<br>1. OG</td><td>&amp; mehr</td>") +
                           "<tr><td>nur eine Zelle</td></tr></table></div><table>" +
                           rowsOf(90, "<td>Tür</td><td>Gebäude</td><td>Raum</td><td>Etage</td>") +
                           "</table><p>Ende</p></body></html>",
                       2},
        RowsAsTextCase{"RowsMovedWholeAndRowsTallerThanAPageCut",
                       [] {
                           std::string tall;
                           for (int line = 0; line < 90; ++line)
                               tall += "Zeile " + std::to_string(line) + "<br>";
                           return kListHead + "<table border=\"1\"><tr><th>Kopf</th><th>Text</th></tr>" +
                                  rowsOf(40, "<td>Zimmer 12<br>1. OG<br>Nord</td>") +
                                  "<tr><td style=\"background-color:#E0F0FF; border:1px solid black\">hoch</td><td>" +
                                  tall + "</td></tr>" + rowsOf(60, "<td>Tür<br>Gebäude</td>") +
                                  "</table><p>Ende</p></body></html>";
                       }(),
                       1},
        RowsAsTextCase{"TableStartingOnALaterPage",
                       [] {
                           std::string html = kListHead;
                           for (int i = 0; i < 70; ++i)
                               html += "<p>Absatz " + std::to_string(i) + " vor der Tabelle</p>";
                           return html + "<table>" + rowsOf(200, "<td>Haupteingang</td><td>Süd</td>") +
                                  "</table></body></html>";
                       }(),
                       1},
        RowsAsTextCase{"OneCellWithATagKeepsTheWholeTableATree",
                       kListHead + "<table>" + rowsOf(60, "<td>Haupteingang</td>") + "<tr><td><b>fett</b></td></tr>" +
                           rowsOf(20, "<td>Süd</td>") + "</table></body></html>",
                       0},
        RowsAsTextCase{"ATableInACellStaysATree",
                       kListHead + "<table border=\"1\"><tr><td>außen</td><td><table>" + rowsOf(80, "<td>innen</td>") +
                           "</table></td></tr></table></body></html>",
                       0},
        RowsAsTextCase{"InABlockAlignedToItsBottom",
                       kListHead + "<div style=\"vertical-align:bottom; height:3000px\"><p>oben</p><table>" +
                           rowsOf(70, "<td>Zeile</td><td>mit Text</td>") + "</table></div></body></html>",
                       1},
        RowsAsTextCase{"ACellWithATagStaysATree",
                       kListHead + "<table>" + rowsOf(60, "<td><b>fett</b> und mehr</td>") + "</table></body></html>",
                       0}),
    [](const ::testing::TestParamInfo<RowsAsTextCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* html;
    std::int32_t marginTop, marginRight, marginBottom, marginLeft;
    Status code;
    const char* errorText; // found in the order's error text
};

const RefusedCase kRefused[] = {
    {"UnclosedDiv", "<html><body><div>x</body></html>", 16, 15, 16, 22, Status::StructureError, "Error parseHtml()"},
    {"NoHtmlElement", "<body>x</body>", 16, 15, 16, 22, Status::HtmlTagMissing, "Error transferHtmlToDOM()\r"},
    {"EmptyText", "", 16, 15, 16, 22, Status::ObjectUndefined, "Error transferHtmlToDOM()\r"},
    {"SecondBody", "<html><body>a</body><body>b</body></html>", 16, 15, 16, 22, Status::ForbiddenTag,
     "Error transferHtmlToDOM()\r"},
    {"NoContentWidth", "<html><body>x</body></html>", 16, 110, 16, 110, Status::Error,
     "STOP: Root.CalculatedClientWidth == 0"},
    {"NoContentHeight", "<html><body>x</body></html>", 150, 15, 150, 22, Status::Error,
     "STOP: page content height <= 0"},
};

class RefusedDocumentTest : public HtmlToPdfTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedDocumentTest, CodeErrorTextAndNoPdf)
{
    const RefusedCase& c = GetParam();
    TRenderOrder order = renderOrder(c.html);
    order.marginTop = c.marginTop;
    order.marginRight = c.marginRight;
    order.marginBottom = c.marginBottom;
    order.marginLeft = c.marginLeft;
    TStatusResult result;
    RenderHtmlToPdf(result, order);
    EXPECT_EQ(result.code, c.code);
    EXPECT_NE(order.errorText.find(c.errorText), std::string::npos) << order.errorText;
    EXPECT_FALSE(order.outputStream && !order.outputStream->empty());
    EXPECT_FALSE(SaveRenderResult(order, temp.file("out.pdf")));
    EXPECT_FALSE(std::filesystem::exists(temp.file("out.pdf")));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDocumentTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Nesting: the layout, drawing and style passes recurse over the tree, so a document nested deeper than the
// engine's bound is refused with a code and no PDF instead of running out of stack; one at the bound renders.
std::string nested(const std::string& open, const std::string& close, int times, const std::string& inner = "x")
{
    std::string html = "<html><body>";
    for (int i = 0; i < times; ++i)
        html += open;
    html += inner;
    for (int i = 0; i < times; ++i)
        html += close;
    return html + "</body></html>";
}

std::string repeated(const std::string& part, int times)
{
    std::string html = "<html><body>";
    for (int i = 0; i < times; ++i)
        html += part;
    return html + "x</body></html>";
}

struct DepthCase {
    const char* name;
    std::string html;
    Status code;
};

class NestingDepthTest : public HtmlToPdfTest, public ::testing::WithParamInterface<DepthCase>
{
};

TEST_P(NestingDepthTest, DeepDocumentsAreRefusedAndTheBoundRenders)
{
    const DepthCase& c = GetParam();
    TRenderOrder order = renderOrder(c.html);
    TStatusResult result;
    RenderHtmlToPdf(result, order);
    EXPECT_EQ(result.code, c.code) << order.errorText.substr(0, 300);
    if (isOk(c.code)) {
        ASSERT_TRUE(order.outputStream);
        EXPECT_EQ(order.outputStream->rfind("%PDF-", 0), 0u);
        return;
    }
    EXPECT_NE(order.errorText.find("HTML nested deeper than"), std::string::npos) << order.errorText.substr(0, 300);
    EXPECT_FALSE(order.outputStream && !order.outputStream->empty());
}

// html and body are two levels of the bound; a table level is three (table, tr, td).
const int kFree = kMaxNestingDepth - 2;
const DepthCase kDepths[] = {
    {"DivsAtTheBound", nested("<div>", "</div>", kFree), Status::Ok},
    {"TablesAtTheBound", nested("<table><tr><td>", "</td></tr></table>", kFree / 3), Status::Ok},
    {"SpansAtTheBound", nested("<span>", "</span>", kFree), Status::Ok},
    {"OneDivTooMany", nested("<div>", "</div>", kFree + 1), Status::StructureError},
    {"TenThousandDivs", nested("<div>", "</div>", 10000), Status::StructureError},
    {"TenThousandTables", nested("<table><tr><td>", "</td></tr></table>", 10000), Status::StructureError},
    {"TenThousandSpans", nested("<span>", "</span>", 10000), Status::StructureError},
    {"TenThousandBold", nested("<b>", "</b>", 10000), Status::StructureError},
    {"TenThousandMixed", nested("<div><span><b>", "</b></span></div>", 10000), Status::StructureError},
    // A self-closed block stays a container, so each one nests the next.
    {"TenThousandSelfClosedDivs", repeated("<div/>", 10000), Status::StructureError},
    // End tags that cross each other nest the tree one level further each time, though the tags are balanced.
    {"TenThousandCrossedEndTags", repeated("<div><table></div></table>", 10000), Status::StructureError},
};

INSTANTIATE_TEST_SUITE_P(Cases, NestingDepthTest, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::string(info.param.name); });

// The height of the first word's box as pdftotext reads the text back; 0 when the word is not there.
double wordHeight(const std::string& boxes, const std::string& word)
{
    std::smatch m;
    const std::regex box("<word xMin=\"[-0-9.]+\" yMin=\"([-0-9.]+)\" xMax=\"[-0-9.]+\" yMax=\"([-0-9.]+)\">" + word +
                         "</word>");
    return std::regex_search(boxes, m, box) ? std::stod(m[2]) - std::stod(m[1]) : 0;
}

// The PDF library takes font sizes up to 600 points (a pixel is a point here); larger text is drawn all the same, as
// large as the layout measured it, and the rest of the document with it. 1,000 px is taller than the page itself.
TEST_F(HtmlToPdfTest, TextAboveTheLibrarysLargestFontSizeIsDrawnAtItsSize)
{
    const auto height = [this](int px) {
        TRenderOrder order = renderOrder("<html><body><p style=\"font-size:" + std::to_string(px) +
                                         "px\">Ab</p><p>danach</p></body></html>");
        TStatusResult result;
        RenderHtmlToPdf(result, order);
        EXPECT_EQ(result.code, Status::Ok) << px << ": " << order.errorText;
        EXPECT_EQ(order.errorText.find("LastFont"), std::string::npos) << order.errorText;
        const std::string file = temp.file(std::to_string(px) + ".pdf");
        if (!SaveRenderResult(order, file))
            return 0.0;
        const std::string boxes = tool("pdftotext", {"-bbox", file, "-"});
        EXPECT_GT(wordHeight(boxes, "danach"), 0) << px << ": the text after it";
        return wordHeight(boxes, "Ab");
    };
    const double below = height(400);
    ASSERT_GT(below, 0);
    EXPECT_NEAR(height(650) / below, 650 / 400.0, 0.02);
    (void)height(1000);
}

// A receipt whose text has no font would come out blank: the conversion fails with the font's error instead.
TEST_F(HtmlToPdfTest, WithoutAFontForTheTextNoPdfIsMade)
{
    std::filesystem::create_directories(temp.file("no-fonts"));
    FontFolderScope fonts(temp.file("no-fonts"), temp.file("cache"));
    TRenderOrder order = renderOrder("<html><body><p style=\"font-family:Arial\">Quittung</p></body></html>");
    TStatusResult result;
    RenderHtmlToPdf(result, order);
    EXPECT_EQ(result.code, Status::Error);
    EXPECT_EQ(result.message, "Font not installed: Arial");
    EXPECT_NE(order.errorText.find("Font not installed: Arial"), std::string::npos) << order.errorText;
    EXPECT_FALSE(order.outputStream && !order.outputStream->empty());
    EXPECT_FALSE(SaveRenderResult(order, temp.file("blank.pdf")));
    EXPECT_FALSE(std::filesystem::exists(temp.file("blank.pdf")));
}

// A picture file the engine cannot read leaves a line in the error list; the rest of the document is made.
TEST_F(HtmlToPdfTest, AnUnreadablePictureIsALineOfTheErrorList)
{
    writeText(temp.file("logo.gif"), "not a picture");
    TRenderOrder order = renderOrder("<html><body><img src=\"" + temp.file("logo.gif") + "\" />Text</body></html>");
    TStatusResult result;
    RenderHtmlToPdf(result, order);
    EXPECT_EQ(result.code, Status::Ok) << order.errorText;
    EXPECT_NE(order.errorText.find("Picture not readable: " + temp.file("logo.gif")), std::string::npos)
        << order.errorText;
}

// The engine reports into its error list and opens no box; the texts the user must see come back once each.
TEST_F(HtmlToPdfTest, FaultsForTheUserComeBackInTheOrderAndNoBoxOpens)
{
    TRenderOrder order = renderOrder("<html><body>\r\n<div>x</body></html>");
    TStatusResult result;
    RenderHtmlToPdf(result, order);
    EXPECT_EQ(result.code, Status::StructureError);
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_EQ(order.userMessages, std::vector<std::string>{"HTML structure error\rTag: div\rLine: 2"});
    EXPECT_NE(order.errorText.find("HTML structure error\rTag: div\rLine: 2"), std::string::npos) << order.errorText;

    // A document that renders leaves none from the previous conversion.
    order.html = "<html><body>x</body></html>";
    RenderHtmlToPdf(result, order);
    EXPECT_EQ(result.code, Status::Ok) << order.errorText;
    EXPECT_TRUE(order.userMessages.empty());
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST_F(HtmlToPdfTest, DevelopersToolRendersAFileWithItsOptions)
{
    const std::string input = (kCases / "receipt" / "input.html").string();
    const std::string output = temp.file("tool.pdf");
    EXPECT_EQ(runProgram(HTMLTOPDF_TOOL, {"--landscape", "--margins", "10,10,10,10", input, output}).exitCode, 0);
    const std::string info = tool("pdfinfo", {output});
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +842 x 595 pts"))) << info;

    EXPECT_EQ(runProgram(HTMLTOPDF_TOOL, {"--margins", "10,10", input, output}).exitCode, 2);
    writeText(temp.file("bad.html"), "<html><body><div>x</body></html>");
    const ProgramRun bad = runProgram(HTMLTOPDF_TOOL, {temp.file("bad.html"), temp.file("bad.pdf")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.errorOutput.find("Error parseHtml()"), std::string::npos) << bad.errorOutput;
    EXPECT_NE(bad.errorOutput.find("HTML structure error\rTag: div\rLine: 1"), std::string::npos) << bad.errorOutput;
    EXPECT_FALSE(std::filesystem::exists(temp.file("bad.pdf")));
}

TEST_F(HtmlToPdfTest, ADeclaredWidthTakesAtMostTheRoomThereIs)
{
    const auto boxes = [&](const std::string& declared, const std::string& cells) {
        TRenderOrder order = renderOrder("<html><head><style>body {font-family:Arial; font-size:12pt;}</style>"
                                         "</head><body><p>Titel</p><table " +
                                         declared + "><tr>" + cells + "</tr></table></body></html>");
        // The words and their boxes, one a line.
        std::istringstream lines(tool("pdftotext", {"-bbox", render(order), "-"}));
        std::string words;
        for (std::string line; std::getline(lines, line);)
            if (line.find("<word ") != std::string::npos)
                words += line.substr(line.find('<')) + "\n";
        return words;
    };
    const auto box = [](const std::string& text, const std::string& word) {
        const std::regex tag(R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">)re" + word +
                             "</word>");
        std::smatch found;
        std::array<double, 4> edges{};
        if (std::regex_search(text, found, tag))
            for (std::size_t i = 0; i < 4; ++i)
                edges[i] = std::stod(found[i + 1]);
        return edges;
    };
    const std::string fewWords = "<td>a</td><td>b</td>";
    std::string tooWide;
    for (int c = 0; c < 14; ++c)
        tooWide += "<td>Kennung</td><td>4711000012</td>";

    // Where "b" starts: half the table's width right of the page's left edge (62 points), as the engine has always
    // drawn a table whose declared width fits the page.
    const std::string page = boxes("width=\"100%\"", fewWords);
    const std::array<double, 4> title = box(page, "Titel");
    ASSERT_GT(title[3] - title[1], 10) << page;
    EXPECT_NEAR(box(page, "b")[0], 307, 0.01) << "the columns share the page";
    for (const char* declared : {"width=\"3000\"", "width=\"650\"", "width=\"650px\"", "width=\"600pt\"",
                                 "style=\"width:19cm\"", "style=\"width:3000px\"", "width=\"150%\""})
        EXPECT_EQ(boxes(declared, fewWords), page) << declared;
    const std::pair<const char*, double> within[] = {
        {"width=\"300\"", 212}, {"style=\"width:10cm\"", 203}, {"width=\"50%\"", 184}};
    for (const auto& [declared, b] : within) {
        const std::string text = boxes(declared, fewWords);
        EXPECT_EQ(box(text, "Titel"), title) << declared << " draws the page smaller";
        EXPECT_NEAR(box(text, "b")[0], b, 0.01) << declared;
    }

    const std::string smaller = boxes("width=\"100%\"", tooWide);
    EXPECT_EQ(box(smaller, "Titel"), title) << "the title keeps its size";
    EXPECT_LT(box(smaller, "Kennung")[3] - box(smaller, "Kennung")[1], (title[3] - title[1]) * 0.9)
        << "the table is drawn smaller";
    for (const char* declared : {"width=\"3000\"", "style=\"width:19cm\"", "width=\"300\"", "width=\"50%\""})
        EXPECT_EQ(boxes(declared, tooWide), smaller) << declared;
}

TEST_F(HtmlToPdfTest, SaveRenderResultNeedsANameAndKeepsTheBytes)
{
    TRenderOrder order = renderOrder("<html><body>x</body></html>");
    TStatusResult result;
    RenderHtmlToPdf(result, order);
    ASSERT_EQ(result.code, Status::Ok);
    EXPECT_FALSE(SaveRenderResult(order, ""));
    const std::string file = temp.file("kept.pdf");
    ASSERT_TRUE(SaveRenderResult(order, file));
    EXPECT_EQ(readAll(file), *order.outputStream);
    EXPECT_EQ(order.outputStream->rfind("%PDF-", 0), 0u);
}

} // namespace
