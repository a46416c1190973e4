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

// A list on a landscape page, as the program prints its lists: bold headings, values below with empty cells among
// them. Where the longest words fit side by side every word stands whole, the bold headings measured bold; where
// they cannot, words break inside their columns and every column stays on the page: into pieces of three letters
// or more, never a number or a date. Neither writes a line to the error list.
const std::vector<std::string> kGermanHeadings = {
    "Schlüssel", "Kenn",     "Schließanlage", "Schlüsseltyp", "Bestand",   "Gesamt", "Ausgabedatum", "Aktion",
    "Anzahl",    "Besitzer", "Abteilung",     "Nr.",          "Bemerkung", "Tür",    "Gebäude"};
const std::vector<std::string> kEnglishHeadings = {
    "Key",      "Id",     "Locking system", "Key type", "Stock",  "Total", "Issue date", "Action",
    "Quantity", "Holder", "Department",     "No.",      "Remark", "Door",  "Building"};
// The detailed change log: when, who, which record, then field and value side by side.
const std::vector<std::string> kChangeLogHeadings = {"Datum und Zeit",
                                                     "Benutzer",
                                                     "Typ",
                                                     "Bezeichnung",
                                                     "Feld oder Aktion",
                                                     "Inhalt",
                                                     "Feld oder Aktion",
                                                     "Inhalt",
                                                     "Feld oder Aktion",
                                                     "Inhalt",
                                                     "Feld oder Aktion",
                                                     "Inhalt",
                                                     "Feld oder Aktion",
                                                     "Inhalt",
                                                     "Feld oder Aktion",
                                                     "Inhalt"};

struct ListPageCase {
    const char* name;
    int fontPt;
    const char* padding; // right of every cell
    bool wordsFit;       // else words may break
    std::vector<std::string> values = {"GS 1", "A", "Anlage1",           "Gruppe",  "2",    "5", "2026-12-15",
                                       "",     "1", "Köhler, Christina", "Einkauf", "7443", "",  "Verwaltung Büro 1",
                                       "Haus"};
    std::vector<std::string> headings = kGermanHeadings;
    // Values whose words stand side by side on one line.
    std::vector<std::string> oneLine = {};
};

class ListPageTest : public HtmlToPdfTest, public ::testing::WithParamInterface<ListPageCase>
{
};

bool isDateOrNumber(const std::string& word)
{
    return std::regex_match(word, std::regex(R"([0-9][0-9.,:/-]*)"));
}

TEST_P(ListPageTest, WordsStayWholeWhereTheyFit)
{
    const ListPageCase& c = GetParam();
    const std::vector<std::string>& headings = c.headings;
    const std::vector<std::string>& values = c.values;
    std::string html = "<html><head><style>body {font-family:Arial; font-size:" + std::to_string(c.fontPt) +
                       "pt;} td,th {vertical-align:top; padding-right:" + c.padding +
                       ";}</style></head><body><table><tr>";
    for (const std::string& heading : headings)
        html += "<th>" + heading + "</th>";
    html += "</tr><tr>";
    for (const std::string& value : values)
        html += "<td>" + value + "</td>";
    html += "</tr></table></body></html>";
    TRenderOrder order = renderOrder(html);
    order.landscape = true;
    const std::string file = render(order);
    EXPECT_EQ(order.errorText, "");

    const std::string boxes = tool("pdftotext", {"-bbox", file, "-"});
    const std::regex word(R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="[^"]*">([^<]*)</word>)re");
    std::vector<std::string> drawn;
    // Left, right and the line's top of every word: words side by side on a line never overlap, which a column
    // narrower than its bold heading would make its neighbour do.
    std::vector<std::tuple<double, double, double, std::string>> placed;
    const double pageRight = 842 - 15 * 72 / 25.4;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
        EXPECT_LE(std::stod((*it)[3]), pageRight + 0.5) << (*it)[4];
        drawn.push_back((*it)[4]);
        placed.emplace_back(std::stod((*it)[2]), std::stod((*it)[1]), std::stod((*it)[3]), (*it)[4]);
    }
    for (const auto& [top, left, right, text] : placed)
        for (const auto& [otherTop, otherLeft, otherRight, other] : placed)
            if (std::abs(top - otherTop) < 0.5 && left < otherLeft) {
                EXPECT_LE(right, otherLeft + 0.01) << text << " runs into " << other;
            }
    std::vector<std::string> whole;
    std::vector<std::string> broken;
    for (const auto* texts : {&headings, &values})
        for (const std::string& text : *texts) {
            std::istringstream words(text);
            for (std::string w; words >> w;) {
                whole.push_back(w);
                if (std::find(drawn.begin(), drawn.end(), w) == drawn.end())
                    broken.push_back(w);
            }
        }
    for (const std::string& w : broken)
        EXPECT_FALSE(isDateOrNumber(w)) << w << " is broken in\n" << boxes;
    if (c.wordsFit) {
        EXPECT_TRUE(broken.empty()) << broken.front() << " is broken in\n" << boxes;
    } else {
        // No piece of one or two letters ("K/en/n", "B/es/ta/nd", "Hauptg/ebäud/e") while the columns have room to
        // give; a piece that does not end its word shows a hyphen ("Abte" over "ilung" read as two words).
        for (const std::string& piece : drawn)
            if (std::find(whole.begin(), whole.end(), piece) == whole.end()) {
                EXPECT_GE(utf8ToUtf16(piece).size(), 3u) << piece << " in\n" << boxes;
                const bool endsAWord = std::any_of(whole.begin(), whole.end(),
                                                   [&piece](const std::string& w) { return w.ends_with(piece); });
                EXPECT_TRUE(endsAWord || piece.ends_with("-")) << piece << " without its hyphen in\n" << boxes;
            }
    }
    for (const std::string& text : c.oneLine) {
        std::istringstream words(text);
        std::vector<double> tops;
        for (std::string w; words >> w;)
            for (const auto& [top, left, right, drawnText] : placed)
                if (drawnText == w)
                    tops.push_back(top);
        ASSERT_FALSE(tops.empty()) << text;
        EXPECT_EQ(*std::min_element(tops.begin(), tops.end()), *std::max_element(tops.begin(), tops.end()))
            << text << " wraps in\n"
            << boxes;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListPageTest,
    ::testing::Values(ListPageCase{"SmallTextFits", 8, "1em", true},
                      // Bold is wider than plain: measured plain, a heading would run into the next column where
                      // the padding is too narrow to hide it.
                      ListPageCase{"BoldHeadingsCloseTogether", 8, "2pt", true},
                      ListPageCase{"LongestWordsTooWideForThePage", 12, "1em", false},
                      // The values keep the page's room; the headings over short values or none share what is left.
                      ListPageCase{"HeadingsShareTheRoomBesideWholeValues",
                                   12,
                                   "1em",
                                   false,
                                   {"GS 1", "", "Anlage1", "GS", "0", "4", "15.12.2026", "Ausgabe", "1",
                                    "Hofmann, Alexandra", "Gebäudemanagement", "1000", "", "Verwaltung Büro 3",
                                    "Hauptgebäude"}},
                      // The words fit, but not every value on one line: the heading over an empty column gives its
                      // room ("Depar/tment") and the list is drawn a little smaller rather than every row wrapping
                      // onto two lines; no value's word breaks.
                      ListPageCase{"EmptyColumnsGiveTheirRoomAndValuesStayOnOneLine",
                                   12,
                                   "1em",
                                   false,
                                   {"Schlüssel 5", "5", "Anlage 1", "ES", "1", "2", "2026-12-15", "Issue", "1",
                                    "Employee 7", "", "", "", "Tür 10 Z10", "Haus Nord"},
                                   kEnglishHeadings,
                                   {"Schlüssel 5", "Anlage 1", "Employee 7", "Tür 10 Z10", "Haus Nord"}},
                      // Sixteen columns: the date stays whole where one common width broke it.
                      ListPageCase{"ChangeLogDatesWholeAndNoCrumbs",
                                   12,
                                   "1em",
                                   false,
                                   {"2026-12-15  19:02", "Administrator", "Gebäude", "Hauptgebäude", "Bezeichnung",
                                    "Hauptgebäude", "Straße", "Hauptstraße 12", "Ort", "Musterstadt", "Verknüpfung Tür",
                                    "", "Bemerkung", "neu", "Gebäude-Nr.", "12"},
                                   kChangeLogHeadings}),
    [](const auto& info) { return std::string(info.param.name); });

// A table whose narrowest columns are wider than the page is drawn smaller, alone: the title above it keeps its
// size. A table that overflows only its own CSS width, within the page, is drawn at its size.
TEST_F(HtmlToPdfTest, OnlyATableWiderThanThePageIsDrawnSmaller)
{
    const auto boxesOf = [&](const std::string& html, double& right) {
        TRenderOrder order = renderOrder(html);
        const std::string boxes = tool("pdftotext", {"-bbox", render(order), "-"});
        right = 0;
        const std::regex rightEdge(R"re(xMax="([^"]*)")re");
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), rightEdge); it != std::sregex_iterator(); ++it)
            right = std::max(right, std::stod((*it)[1]));
        return boxes;
    };
    const std::string head = "<html><head><style>body {font-family:Arial; font-size:12pt;} td {padding-right:4pt;}"
                             "</style></head><body><p>Titel</p>";
    double right = 0;
    const double plain = wordHeight(boxesOf(head + "</body></html>", right), "Titel");
    ASSERT_GT(plain, 0);
    const std::string narrow = head + "<table style=\"width:10px\"><tr><td>Kennung</td><td>Schl\xC3\xBCsselverwaltung"
                                      "</td></tr></table></body></html>";
    const std::string narrowBoxes = boxesOf(narrow, right);
    EXPECT_NEAR(wordHeight(narrowBoxes, "Titel"), plain, 0.01) << "overflowing its CSS width only";
    EXPECT_NEAR(wordHeight(narrowBoxes, "Kennung"), plain, 0.01) << "overflowing its CSS width only";
    std::string wide = head + "<table><tr>";
    for (int c = 0; c < 14; ++c)
        wide += "<td>Kennung</td><td>4711000012</td>";
    wide += "</tr></table></body></html>";
    const std::string wideBoxes = boxesOf(wide, right);
    EXPECT_NEAR(wordHeight(wideBoxes, "Titel"), plain, 0.01) << "the title keeps its size";
    EXPECT_GT(wordHeight(wideBoxes, "Kennung"), 0);
    EXPECT_LT(wordHeight(wideBoxes, "Kennung"), plain * 0.9) << "the table is drawn smaller";
    EXPECT_LE(right, 595 - 15 * 72 / 25.4 + 0.5);
}

// A list too wide for its page is drawn smaller alone: the title above it, a 7 pt paragraph, the text after it and
// a small table keep their size, whether the list fits at its own floor (6 pt) or must break its words and be drawn
// smaller still. What follows the list stands below its last row, and a long list's pages each hold as many of its
// drawn-smaller rows as they can, its rows laid out from their text or from a tree (a cell with a span).
TEST_F(HtmlToPdfTest, AWideListDrawsTheRestOfItsDocumentAtItsOwnSize)
{
    struct Word {
        std::string text;
        int page;
        double left, top, right, bottom;
    };
    const auto drawn = [&](const std::string& body) {
        TRenderOrder order = renderOrder("<html><head><style>body {font-family:Arial; font-size:12pt;} td,th "
                                         "{padding-right:6pt;}</style></head><body>" +
                                         body + "</body></html>");
        const std::string file = render(order);
        std::vector<Word> words;
        const std::regex word(
            R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">([^<]*)</word>)re");
        std::istringstream lines(tool("pdftotext", {"-bbox", file, "-"}));
        int page = 0;
        std::smatch m;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("<page ") != std::string::npos)
                ++page;
            else if (std::regex_search(line, m, word))
                words.push_back({m[5], page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
        }
        return words;
    };
    const auto find = [](const std::vector<Word>& words, const std::string& text) -> const Word* {
        for (const Word& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    };
    const std::string before = "<p style=\"font-size:12pt\">\xC3\x9C"
                               "berschrift</p>"
                               "<p style=\"font-size:7pt\">Fu\xC3\x9Fnote</p>";
    const std::string after = "<p>Danach</p><table style=\"font-size:7pt\"><tr><td>Anmerkung</td></tr></table>";
    const std::vector<std::string> rest = {"\xC3\x9C"
                                           "berschrift",
                                           "Fu\xC3\x9Fnote", "Danach", "Anmerkung"};
    const auto alone = drawn(before + after);
    const double right = 595 - 15 * 72 / 25.4;

    struct Case {
        const char* name;
        int columns;
        int rows;
        bool span;       // a cell holds a span: the rows are laid out from a tree, not from their text
        bool atTheFloor; // the list's words stay whole (its text at 6 pt or more)
    };
    const Case cases[] = {
        {"SixColumnsWithinTheFloor", 6, 3, false, true},
        {"TwentyColumnsBelowTheFloor", 20, 3, false, false},
        {"TwentyColumnsFromATree", 20, 3, true, false},
        {"ThirtyColumns", 30, 3, false, false},
        // Fewer columns over several pages: the text tool reads no more than 50,000 characters a page.
        {"TwentyColumnsOverSeveralPages", 20, 400, false, false},
        {"TwentyColumnsFromATreeOverSeveralPages", 20, 300, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string list = "<table><tr>";
        for (int col = 0; col < c.columns; ++col)
            list += "<th>Schl\xC3\xBCsselverwaltung</th>";
        list += "</tr>";
        for (int r = 0; r < c.rows; ++r) {
            list += "<tr>";
            for (int col = 0; col < c.columns; ++col) {
                const std::string value = col == 0 ? "R" + std::to_string(100000 + r)
                                                   : (col % 2 ? "4711" + std::to_string(1000 + col) : "2026-12-17");
                list += c.span && col == 1 ? "<td><span>" + value + "</span></td>" : "<td>" + value + "</td>";
            }
            list += "</tr>";
        }
        list += "</table>";
        const auto words = drawn(before + list + after);
        for (const std::string& text : rest) {
            const Word* plain = find(alone, text);
            const Word* beside = find(words, text);
            ASSERT_TRUE(plain && beside) << text;
            EXPECT_NEAR(beside->right - beside->left, plain->right - plain->left, 0.01) << text << " keeps its size";
            EXPECT_NEAR(beside->bottom - beside->top, plain->bottom - plain->top, 0.01) << text << " keeps its size";
        }
        // The list: drawn smaller, its words whole at the floor, in pieces below it; nothing beyond the page.
        const Word* heading = find(words, "Schl\xC3\xBCsselverwaltung");
        const double plainHeight = find(alone, "Danach")->bottom - find(alone, "Danach")->top;
        const Word* first = find(words, "R100000");
        ASSERT_TRUE(first);
        const double rowHeight = first->bottom - first->top;
        const double drawnPt = rowHeight / plainHeight * 12;
        EXPECT_LT(drawnPt, 11) << "the list is drawn smaller";
        if (c.atTheFloor) {
            EXPECT_TRUE(heading) << "the headings stay whole";
            EXPECT_GE(drawnPt, 6 - 0.05);
        } else {
            EXPECT_FALSE(heading) << "the headings break";
            EXPECT_LT(drawnPt, 6);
        }
        // Every row's first value, in order, on the page, each below the one before on its page.
        const Word* last = nullptr;
        int rowsSeen = 0;
        std::map<int, int> rowsOnPage;
        for (const Word& w : words) {
            EXPECT_LE(w.right, right + 0.5) << w.text << " stands beyond the page";
            EXPECT_LE(w.bottom, 842) << w.text << " stands below the page";
            if (w.text.size() != 7 || w.text[0] != 'R')
                continue;
            EXPECT_EQ(w.text, "R" + std::to_string(100000 + rowsSeen)) << "rows in their order";
            if (last && last->page == w.page) {
                EXPECT_GT(w.top, last->top + rowHeight * 0.8) << w.text << " overlaps the row before";
            }
            last = &w;
            ++rowsSeen;
            ++rowsOnPage[w.page];
        }
        EXPECT_EQ(rowsSeen, c.rows);
        // A full page holds as many rows as their drawn height allows: about 730 points of them.
        if (rowsOnPage.size() > 2) {
            EXPECT_GT(rowsOnPage[2] * rowHeight, 600) << rowsOnPage[2] << " rows on a full page";
        }
        // What follows stands below the last row, on its page or a later one.
        const Word* next = find(words, "Danach");
        ASSERT_TRUE(last && next);
        EXPECT_TRUE(next->page > last->page || next->top >= last->top + rowHeight * 0.8)
            << "the text after the list overlaps it";
        EXPECT_LE(next->page, last->page + 1);
        if (next->page == last->page) {
            EXPECT_LT(next->top - last->bottom, 40) << "a gap after the list";
        }
    }
}

// The words of a rendered PDF with their pages and boxes, read page by page (the text tool reads no more than
// 50,000 characters a page).
struct BoxedWord {
    std::string text;
    int page;
    double left, top, right, bottom;
};

std::vector<BoxedWord> boxedWords(const std::string& file)
{
    std::vector<BoxedWord> words;
    const std::regex word(R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">([^<]*)</word>)re");
    for (int page = 1, pages = pageCount(file); page <= pages; ++page) {
        const std::string n = std::to_string(page);
        const std::string boxes = tool("pdftotext", {"-bbox", "-f", n, "-l", n, file, "-"});
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
            words.push_back(
                {(*it)[5], page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    }
    return words;
}

// A list row that fits a page is never torn across a page end: it moves whole to the next page, and every page's
// first list line is the first line of a row. Lists at full size with three-line cells every second row, drawn
// smaller at 20 columns, upright and landscape, their rows laid out from their text or from a tree (a cell with a
// span). Each word names its row, column and line ("r17c2l1"); at a small size the text tool may read two of them
// as one word.
TEST_F(HtmlToPdfTest, NoListRowIsTornAcrossAPageEnd)
{
    struct Case {
        const char* name;
        int columns;
        int rows;
        bool landscape;
        bool tree;
    };
    const Case cases[] = {
        {"FullSizeThreeLineCells", 3, 150, false, true},
        {"FullSizeThreeLineCellsStreamed", 3, 150, false, false},
        {"DrawnSmallerAtTwentyColumns", 20, 300, false, true},
        {"DrawnSmallerAtTwentyColumnsStreamed", 20, 300, false, false},
        {"Landscape", 3, 150, true, true},
        {"LandscapeStreamed", 3, 150, true, false},
    };
    const std::regex tag(R"(r(\d+)c(\d+)l(\d))");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string html = "<html><head><style>body {font-family:Arial; font-size:12pt;} td,th {padding-right:6pt;"
                           " vertical-align:top;} td {border:1px solid black;}</style></head><body><p>Liste</p>"
                           "<table><thead><tr>";
        for (int col = 0; col < c.columns; ++col)
            html += "<th>Kopf</th>";
        html += "</tr></thead><tbody>";
        for (int r = 0; r < c.rows; ++r) {
            html += "<tr>";
            for (int col = 0; col < c.columns; ++col) {
                std::string cell;
                for (int line = 0; line < (r % 2 ? 3 : 1); ++line)
                    cell += (line ? "<br>" : "") +
                            ("r" + std::to_string(r) + "c" + std::to_string(col) + "l" + std::to_string(line));
                html += c.tree && col == 1 ? "<td><span>" + cell + "</span></td>" : "<td>" + cell + "</td>";
            }
            html += "</tr>";
        }
        html += "</tbody></table><p>Ende</p></body></html>";
        TRenderOrder order = renderOrder(html);
        order.landscape = c.landscape;
        const std::string file = render(order);
        const std::vector<BoxedWord> words = boxedWords(file);
        ASSERT_GT(pageCount(file), 2);

        const double pageBottom = (c.landscape ? 595 : 842) - std::nearbyint(16 * 72 / 25.4);
        std::map<int, std::set<int>> pagesOfRow;
        std::map<int, const BoxedWord*> firstOnPage; // the topmost list word of each page
        std::map<const BoxedWord*, int> lineOf;
        for (const BoxedWord& w : words) {
            bool listWord = false;
            for (auto it = std::sregex_iterator(w.text.begin(), w.text.end(), tag); it != std::sregex_iterator();
                 ++it) {
                pagesOfRow[std::stoi((*it)[1])].insert(w.page);
                lineOf[&w] = std::stoi((*it)[3]);
                listWord = true;
            }
            if (!listWord)
                continue;
            EXPECT_LE(w.bottom, pageBottom + 1) << w.text << " on page " << w.page << " reaches below the page";
            const BoxedWord*& first = firstOnPage[w.page];
            if (!first || w.top < first->top)
                first = &w;
        }
        EXPECT_EQ(pagesOfRow.size(), static_cast<std::size_t>(c.rows)) << "every row drawn";
        for (const auto& [row, pages] : pagesOfRow) {
            EXPECT_EQ(pages.size(), 1u) << "row " << row << " stands on pages " << *pages.begin() << " and "
                                        << *pages.rbegin();
        }
        for (const auto& [page, first] : firstOnPage) {
            EXPECT_EQ(lineOf[first], 0) << "page " << page << " starts with " << first->text;
        }
    }
}

// Only a row taller than a page is cut: between its lines, none of them beyond the page, the head above it on its
// first page, and the frame of its cells closed on both parts (a line below its last line on the first page, one
// above its first line on the next). From a tree (a cell with a span) and from the rows' text.
TEST_F(HtmlToPdfTest, ARowTallerThanAPageIsCutBetweenItsLinesAndFramedOnBothParts)
{
    for (const bool tree : {true, false}) {
        SCOPED_TRACE(tree ? "tree" : "streamed");
        std::string tall;
        for (int line = 0; line < 80; ++line)
            tall += (line ? "<br>" : "") + ("t" + std::to_string(line));
        const std::string html =
            "<html><head><style>body {font-family:Arial; font-size:12pt;} td {border:1px solid black;"
            " padding:2pt;}</style></head><body><p>Liste</p><table><thead><tr><th>Kopf</th><th>Spalte</th></tr>"
            "</thead><tbody><tr><td>vorher</td><td>" +
            std::string(tree ? "<span>v</span>" : "v") + "</td></tr><tr><td>" + tall +
            "</td><td>hoch</td></tr><tr><td>danach</td><td>d</td></tr></tbody></table></body></html>";
        TRenderOrder order = renderOrder(html);
        const std::string file = render(order);
        const std::vector<BoxedWord> words = boxedWords(file);
        const double pageBottom = 842 - std::nearbyint(16 * 72 / 25.4);
        const double pageTop = std::nearbyint(16 * 72 / 25.4);

        std::map<int, std::vector<const BoxedWord*>> tallOnPage;
        const BoxedWord* head = nullptr;
        int next = 0;
        for (const BoxedWord& w : words) {
            if (w.text == "Kopf" && !head)
                head = &w; // the head where the table starts (later pages repeat it)
            if (w.text.size() < 2 || w.text[0] != 't' || !std::isdigit(static_cast<unsigned char>(w.text[1])))
                continue;
            EXPECT_EQ(w.text, "t" + std::to_string(next++)) << "the lines in their order";
            EXPECT_LE(w.bottom, pageBottom + 1) << w.text << " reaches below the page";
            tallOnPage[w.page].push_back(&w);
        }
        EXPECT_EQ(next, 80);
        ASSERT_GE(tallOnPage.size(), 2u) << "the row taller than a page is cut";
        ASSERT_TRUE(head);
        EXPECT_EQ(head->page, tallOnPage.begin()->first);
        EXPECT_LT(head->bottom, tallOnPage.begin()->second.front()->top) << "the head stands above the row";

        // The pages as pictures, 4 pixels a point: a frame line of the first cell across the words' width.
        const double scale = 4;
        const auto frameLineBetween = [&](int page, double from, double to, double left, double right) {
            const std::string prefix = temp.file("page" + std::to_string(page));
            tool("pdftoppm", {"-r", "288", "-gray", "-png", "-singlefile", "-f", std::to_string(page), "-l",
                              std::to_string(page), file, prefix});
            const QImage image(QString::fromStdString(prefix + ".png"));
            if (image.isNull())
                return false;
            for (int y = static_cast<int>(from * scale); y <= static_cast<int>(to * scale); ++y) {
                int dark = 0;
                const int x0 = static_cast<int>(left * scale);
                const int x1 = static_cast<int>(right * scale);
                for (int x = x0; x <= x1; ++x)
                    dark += y >= 0 && y < image.height() && qGray(image.pixel(x, y)) < 200 ? 1 : 0;
                if (dark >= (x1 - x0 + 1) * 9 / 10)
                    return true;
            }
            return false;
        };
        const auto& [firstPage, first] = *tallOnPage.begin();
        const auto& [secondPage, second] = *std::next(tallOnPage.begin());
        EXPECT_EQ(secondPage, firstPage + 1);
        EXPECT_TRUE(
            frameLineBetween(firstPage, first.back()->bottom, pageBottom + 2, first.back()->left, first.back()->right))
            << "the first part's frame is closed below its last line";
        EXPECT_TRUE(
            frameLineBetween(secondPage, pageTop - 2, second.front()->top, second.front()->left, second.front()->right))
            << "the second part's frame is closed above its first line";
    }
}

// A picture or a cell over several columns never moves a table off its page nor draws it smaller: a picture
// wider than its cell is drawn as wide as the cell (as wide as its max-width says, of the cell when a percentage),
// its proportions kept; a cell over several columns (colspan) is as wide as those columns, and a row with more cells
// than the first, in a nested table too, widens the table as far as the page holds it.
TEST_F(HtmlToPdfTest, APictureOrASpanningCellKeepsTheTableOnItsPageAtItsSize)
{
    const std::string picture = temp.file("wide.png");
    QImage wide(2400, 300, QImage::Format_RGB32);
    wide.fill(Qt::darkRed);
    ASSERT_TRUE(wide.save(QString::fromStdString(picture), "PNG"));
    const std::string img = "<img src=\"" + picture + "\"";
    // Wider than the page on one line: its values wrap between their words.
    const std::string row = "<tr><td>Gebäudeverwaltung Nord</td><td>Gebäudeverwaltung Süd</td><td>Gebäudeverwaltung "
                            "Ost</td><td>Gebäudeverwaltung West</td></tr>";
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> words; // each drawn once or more, on the page
        bool picture = false;
    };
    const double room = 595 - std::nearbyint(22 * 72 / 25.4) - std::nearbyint(15 * 72 / 25.4);
    const Case cases[] = {
        {"PictureWithMaxWidth",
         "<table width=\"100%\"><tr><td>Logo</td><td>" + img + " style=\"max-width:100%\"></td></tr></table>",
         {"Logo"},
         true},
        {"PictureWithoutMaxWidth", "<table><tr><td>Logo</td><td>" + img + "></td></tr></table>", {"Logo"}, true},
        {"PictureWithHalfTheCell",
         "<table width=\"100%\"><tr><td>Logo</td><td>" + img + " style=\"max-width:50%\"></td></tr></table>",
         {"Logo"},
         true},
        {"PictureWithAFixedMaxWidth",
         "<table><tr><td>Logo</td><td>" + img + " style=\"max-width:200px\"></td></tr></table>",
         {"Logo"},
         true},
        {"PictureOutsideATable", "<p>" + img + "></p>", {}, true},
        {"ColspanInTheFirstRow",
         "<table><tr><th colspan=\"4\">Schlüssel der Abteilung</th></tr>" + row + row + "</table>",
         {"Schlüssel", "Gebäudeverwaltung", "Nord", "Süd", "Ost", "West"}},
        {"ColspanInALaterRow",
         "<table>" + row + "<tr><td colspan=\"3\">Bemerkung über drei Spalten</td><td>Rückgabe</td></tr></table>",
         {"Gebäudeverwaltung", "West", "Bemerkung", "drei", "Spalten", "Rückgabe"}},
        {"MoreCellsThanTheFirstRow",
         "<table><tr><td>Kopf</td></tr>" + row + "</table>",
         {"Kopf", "Gebäudeverwaltung", "Nord", "Süd", "Ost", "West"}},
        {"MoreCellsInANestedTable",
         "<table><tr><td>Außen</td><td><table><tr><td>Kopf</td></tr><tr><td>Gebäudeverwaltung Nord</td>"
         "<td>Gebäudeverwaltung Süd</td><td>Gebäudeverwaltung Ost</td></tr></table></td></tr></table>",
         {"Außen", "Kopf", "Gebäudeverwaltung", "Nord", "Süd", "Ost"}},
    };
    const auto page = [&](const std::string& table) {
        TRenderOrder order = renderOrder("<html><head><style>body {font-family:Arial; font-size:12pt;} td,th "
                                         "{padding-right:1em;}</style></head><body><p>Titel</p>" +
                                         table + "</body></html>");
        return render(order);
    };
    const auto titleHeight = [](const std::string& boxes) { return wordHeight(boxes, "Titel"); };
    const double plain = titleHeight(tool("pdftotext", {"-bbox", page(""), "-"}));
    ASSERT_GT(plain, 0);
    const double right = 595 - 15 * 72 / 25.4;
    const std::regex word(R"re(<word xMin="([^"]*)" yMin="[^"]*" xMax="([^"]*)" yMax="[^"]*">([^<]*)</word>)re");
    std::map<std::string, double> pictureWidths;
    for (const Case& c : cases) {
        const std::string file = page(c.table);
        const std::string boxes = tool("pdftotext", {"-bbox", file, "-"});
        EXPECT_NEAR(titleHeight(boxes), plain, 0.01) << c.name << ": the page is drawn smaller";
        if (!c.words.empty()) {
            EXPECT_NEAR(wordHeight(boxes, c.words.front()), plain, 0.01) << c.name << ": the table is drawn smaller";
        }
        std::vector<std::string> drawn;
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
            drawn.push_back((*it)[3]);
            EXPECT_LE(std::stod((*it)[2]), right + 0.5) << c.name << ": " << (*it)[3] << " stands beyond the page";
        }
        for (const std::string& w : c.words)
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), w), drawn.end()) << c.name << ": " << w << " is missing";
        if (!c.picture)
            continue;
        // The picture's size on the page from its pixels and the resolution it is drawn at.
        std::smatch listed;
        const std::string images = tool("pdfimages", {"-list", file});
        ASSERT_TRUE(std::regex_search(images, listed, std::regex(R"( image +2400 +300 .* (\d+) +(\d+) +\S+ +\S+\s*$)")))
            << c.name << "\n"
            << images;
        const double widthPt = 2400.0 * 72 / std::stod(listed[1]);
        const double heightPt = 300.0 * 72 / std::stod(listed[2]);
        EXPECT_NEAR(widthPt / heightPt, 8, 0.1) << c.name << ": the picture keeps its proportions";
        EXPECT_LE(widthPt, room + 1) << c.name;
        pictureWidths[c.name] = widthPt;
    }
    // Beside "Logo" the picture takes the rest of the row, less the cells' paddings.
    const double beside = pictureWidths["PictureWithMaxWidth"];
    EXPECT_GT(beside, room - 60);
    EXPECT_NEAR(pictureWidths["PictureWithoutMaxWidth"], beside, 1);
    EXPECT_NEAR(pictureWidths["PictureWithHalfTheCell"], beside / 2, 1);
    EXPECT_NEAR(pictureWidths["PictureWithAFixedMaxWidth"], 200, 1);
    EXPECT_NEAR(pictureWidths["PictureOutsideATable"], room, 1);
}

// A declared width takes at most the room there is: a table declared wider than the page (in points, pixels,
// centimetres, without a unit or as a percentage) stands as one as wide as the page, its text at its size; within
// the page it is as wide as declared. Only content that cannot stand on the page is drawn smaller, whatever width
// the table declares.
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
