// Rows that belong together on the pages of the own engine's PDF: a list's head stands again at the top of every
// page the list goes on over, a group of rows kept whole moves whole to the next page (and repeats its first row
// where it is taller than a page), and a block kept with the row above it moves with that row. Read back with the
// poppler tools, each word with its page and box.
#include "render/HtmlToPdf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{

std::string runPoppler(const std::string& name, const std::vector<std::string>& arguments)
{
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    QProcess process;
    process.start(QString::fromStdString("/usr/bin/" + name), list);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return process.readAllStandardOutput().toStdString();
}

int pdfPages(const std::string& file)
{
    std::smatch pages;
    const std::string info = runPoppler("pdfinfo", {file});
    return std::regex_search(info, pages, std::regex("Pages: +(\\d+)")) ? std::stoi(pages[1]) : 0;
}

struct PageWord {
    std::string text;
    int page;
    double top, bottom;
};

std::vector<PageWord> pageWords(const std::string& file)
{
    std::vector<PageWord> words;
    const std::regex word(R"re(<word xMin="[^"]*" yMin="([^"]*)" xMax="[^"]*" yMax="([^"]*)">([^<]*)</word>)re");
    for (int page = 1, pages = pdfPages(file); page <= pages; ++page) {
        const std::string n = std::to_string(page);
        const std::string boxes = runPoppler("pdftotext", {"-bbox", "-f", n, "-l", n, file, "-"});
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
            words.push_back({(*it)[3], page, std::stod((*it)[1]), std::stod((*it)[2])});
    }
    return words;
}

class PageGroupsTest : public ::testing::Test
{
protected:
    std::string render(const std::string& html, bool landscape = false)
    {
        TRenderOrder order;
        order.html = html;
        order.marginTop = 16;
        order.marginRight = 15;
        order.marginBottom = 16;
        order.marginLeft = 22;
        order.landscape = landscape;
        TStatusResult result;
        RenderHtmlToPdf(result, order);
        EXPECT_EQ(result.code, Status::Ok) << order.errorText;
        const std::string file = temp.file("out.pdf");
        EXPECT_TRUE(SaveRenderResult(order, file));
        return file;
    }

    testsupport::TempDir temp;
};

const char* const kGroupsPageStyle =
    "<html><head><style>body {font-family:Arial; font-size:12pt;} td,th {padding-right:6pt;"
    " vertical-align:top;} td {border:1px solid black;}</style></head><body>";

// A cell's text, in a span where the rows are to be laid out as a tree rather than from their text.
std::string listCell(const std::string& text, bool tree)
{
    return tree ? "<td><span>" + text + "</span></td>" : "<td>" + text + "</td>";
}

// Pages of whole words matching the pattern, by its first group's number.
std::map<int, std::set<int>> pagesOfMatches(const std::vector<PageWord>& words, const std::regex& pattern)
{
    std::map<int, std::set<int>> pages;
    for (const PageWord& w : words) {
        std::smatch m;
        if (std::regex_match(w.text, m, pattern))
            pages[std::stoi(m[1])].insert(w.page);
    }
    return pages;
}

// The topmost word on a page that matches the pattern; null where none does.
const PageWord* topmostOn(const std::vector<PageWord>& words, int page, const std::regex& pattern)
{
    const PageWord* top = nullptr;
    for (const PageWord& w : words)
        if (w.page == page && std::regex_match(w.text, pattern) && (!top || w.top < top->top))
            top = &w;
    return top;
}

} // namespace

// A list's head row stands again at the top of every page the list goes on over, above its rows and not on them;
// the rows stay whole; a page after the list's end has no head. Laid out from a tree and from the rows' text,
// upright and landscape, at full size and drawn smaller at 20 columns.
TEST_F(PageGroupsTest, EveryLongListNamesItsColumnsOnEveryPage)
{
    struct Case {
        const char* name;
        int columns;
        bool landscape;
        bool tree;
    };
    const Case cases[] = {
        {"Upright", 3, false, true},       {"UprightStreamed", 3, false, false},
        {"Landscape", 3, true, true},      {"LandscapeStreamed", 3, true, false},
        {"DrawnSmaller", 20, false, true}, {"DrawnSmallerStreamed", 20, false, false},
    };
    const std::regex head("K(\\d+)");
    const std::regex row("r(\\d+)c\\d+");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string html = std::string(kGroupsPageStyle) + "<p>Liste</p><table><thead><tr>";
        for (int col = 0; col < c.columns; ++col)
            html += "<th>K" + std::to_string(col) + "</th>";
        html += "</tr></thead><tbody>";
        const int rows = c.columns > 3 ? 300 : 120;
        for (int r = 0; r < rows; ++r) {
            html += "<tr>";
            for (int col = 0; col < c.columns; ++col)
                html += listCell("r" + std::to_string(r) + "c" + std::to_string(col), c.tree && col == 1);
            html += "</tr>";
        }
        html += "</tbody></table>";
        for (int p = 0; p < 80; ++p)
            html += "<p>Danach</p>";
        html += "</body></html>";
        const std::vector<PageWord> words = pageWords(render(html, c.landscape));

        const std::map<int, std::set<int>> rowPages = pagesOfMatches(words, row);
        ASSERT_EQ(rowPages.size(), static_cast<std::size_t>(rows)) << "every row drawn";
        std::set<int> listPages;
        for (const auto& [r, pages] : rowPages) {
            EXPECT_EQ(pages.size(), 1u) << "row " << r << " torn";
            listPages.insert(pages.begin(), pages.end());
        }
        ASSERT_GT(listPages.size(), 2u);
        for (const int page : listPages) {
            const PageWord* firstHead = topmostOn(words, page, head);
            const PageWord* firstRow = topmostOn(words, page, row);
            ASSERT_TRUE(firstHead) << "page " << page << " names no column";
            ASSERT_TRUE(firstRow);
            EXPECT_LE(firstHead->bottom, firstRow->top + 0.5) << "page " << page << ": the head stands on a row";
            // Every column named, once, on every page of the list.
            std::map<int, int> named;
            for (const PageWord& w : words) {
                std::smatch m;
                if (w.page == page && std::regex_match(w.text, m, head))
                    ++named[std::stoi(m[1])];
            }
            EXPECT_EQ(named.size(), static_cast<std::size_t>(c.columns)) << "page " << page;
            for (const auto& [col, times] : named)
                EXPECT_EQ(times, 1) << "page " << page << " column " << col;
        }
        const int lastPage = words.back().page;
        EXPECT_GT(lastPage, *listPages.rbegin()) << "the text after the list runs onto a page of its own";
        for (int page = *listPages.rbegin() + 1; page <= lastPage; ++page)
            EXPECT_FALSE(topmostOn(words, page, head)) << "page " << page << " after the list names columns";
    }
}

// A change of the change-log print is a group of rows (a tbody kept whole): where it fits a page it stands whole
// on one page, and a page never starts inside it; a change taller than a page starts its continuation pages, below
// the list's head, with its first row (date, type and record). From a tree and from the rows' text.
TEST_F(PageGroupsTest, AChangeStaysWholeOnItsPageInTheChangeLogPrint)
{
    const int changes = 70;
    const int tall = 40; // the change taller than a page
    const int tallRows = 90;
    const std::regex firstRow("g(\\d+)first");
    const std::regex anyRow("g(\\d+)[a-z]+\\d*");
    for (const bool tree : {true, false}) {
        SCOPED_TRACE(tree ? "tree" : "streamed");
        std::string html = std::string(kGroupsPageStyle) +
                           "<table><thead><tr><th>Datum</th><th>Art</th><th>Feld</th><th>Inhalt</th></tr></thead>";
        for (int g = 0; g < changes; ++g) {
            html += "<tbody style=\"page-break-inside: avoid\">";
            const std::string name = "g" + std::to_string(g);
            const int fields = g == tall ? tallRows : 1 + g % 6;
            for (int f = 0; f < fields; ++f) {
                html += "<tr>";
                html += listCell(f == 0 ? name + "first" : "", false) + listCell(f == 0 ? "Neu" : "", false);
                html += listCell(name + "field" + std::to_string(f), tree) + listCell("Wert", false);
                html += "</tr>";
            }
            html += "</tbody>";
        }
        html += "</table></body></html>";
        const std::vector<PageWord> words = pageWords(render(html));

        const std::map<int, std::set<int>> groupPages = pagesOfMatches(words, anyRow);
        ASSERT_EQ(groupPages.size(), static_cast<std::size_t>(changes));
        for (const auto& [g, pages] : groupPages) {
            if (g != tall) {
                EXPECT_EQ(pages.size(), 1u)
                    << "change " << g << " stands on pages " << *pages.begin() << " to " << *pages.rbegin();
                continue;
            }
            ASSERT_GT(pages.size(), 1u);
            // Each continuation page starts, below the head, with the change's first row again.
            for (const int page : pages) {
                if (page == *pages.begin())
                    continue;
                const PageWord* first = topmostOn(words, page, anyRow);
                ASSERT_TRUE(first);
                EXPECT_EQ(first->text, "g" + std::to_string(tall) + "first") << "page " << page;
                const PageWord* head = topmostOn(words, page, std::regex("Datum"));
                ASSERT_TRUE(head) << "page " << page;
                EXPECT_LE(head->bottom, first->top + 0.5);
            }
        }
        // Every field of the tall change drawn once, but for the one in its first row: once on each of its pages.
        std::map<int, int> fieldsDrawn;
        for (const PageWord& w : words) {
            std::smatch m;
            if (std::regex_match(w.text, m, std::regex("g" + std::to_string(tall) + "field(\\d+)")))
                ++fieldsDrawn[std::stoi(m[1])];
        }
        EXPECT_EQ(fieldsDrawn.size(), static_cast<std::size_t>(tallRows));
        for (const auto& [f, times] : fieldsDrawn)
            EXPECT_EQ(times, f == 0 ? static_cast<int>(groupPages.at(tall).size()) : 1) << "field " << f;
        // Every page starts, below the head, with a change's first row.
        for (int page = 1; page <= words.back().page; ++page) {
            const PageWord* first = topmostOn(words, page, anyRow);
            ASSERT_TRUE(first);
            EXPECT_TRUE(std::regex_match(first->text, firstRow)) << "page " << page << " starts with " << first->text;
        }
    }
}

// A block with page-break-before: avoid moves with the table row above it, and one with page-break-inside: avoid
// stays whole: the closing lines of a document under a list never stand on a page without the list's last row. A
// block with display: table-header-group stands again at the top of every later page, above the list's own head.
// Laid out from a tree and from the rows' text.
TEST_F(PageGroupsTest, AClosingBlockStaysWithTheRowAboveIt)
{
    const std::regex row("r(\\d+)");
    for (const bool headBlock : {false, true}) {
        for (const bool tree : {false, true}) {
            SCOPED_TRACE(std::string(headBlock ? "under a head block" : "plain") + (tree ? " tree" : " streamed"));
            // Enough rows that the closing block no longer fits below the last of them, for some of the counts.
            for (int rows = 36; rows <= 50; ++rows) {
                SCOPED_TRACE(rows);
                std::string body = headBlock ? "<div style=\"display:table-header-group\"><p>Belegkopf</p></div>" : "";
                body += "<table><thead><tr><th>Spalte</th></tr></thead><tbody>";
                for (int r = 0; r < rows; ++r)
                    body += "<tr>" + listCell("r" + std::to_string(r), tree && r == 0) + "</tr>";
                body += "</tbody></table><div style=\"page-break-before:avoid; page-break-inside:avoid\">"
                        "<p>Abschluss</p><p style=\"margin-top:40pt\">Unterschrift</p></div>";
                const std::vector<PageWord> words =
                    pageWords(render(std::string(kGroupsPageStyle) + "<p>Oben</p>" + body + "</body></html>"));
                const std::map<int, std::set<int>> rowPages = pagesOfMatches(words, row);
                ASSERT_EQ(rowPages.size(), static_cast<std::size_t>(rows));
                const int lastRowPage = *rowPages.rbegin()->second.begin();
                const PageWord* end = topmostOn(words, words.back().page, std::regex("Abschluss"));
                const PageWord* sign = topmostOn(words, words.back().page, std::regex("Unterschrift"));
                ASSERT_TRUE(end && sign) << "the closing block whole on the last page";
                EXPECT_EQ(end->page, lastRowPage) << "the closing block without the list's last row";
                EXPECT_TRUE(topmostOn(words, 1, row)) << "the list starts on the first page";
                for (int page = 1; page <= words.back().page; ++page) {
                    const PageWord* column = topmostOn(words, page, std::regex("Spalte"));
                    EXPECT_TRUE(column) << "page " << page;
                    if (!headBlock || !column)
                        continue;
                    const PageWord* head = topmostOn(words, page, std::regex("Belegkopf"));
                    ASSERT_TRUE(head) << "page " << page;
                    EXPECT_LE(head->bottom, column->top + 0.5) << "page " << page;
                }
            }
        }
    }
}
