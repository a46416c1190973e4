// The output side of the own engine: a long list from the generic table through the engine, the engine's margins
// from the print order, the output dispatch showing the engine's faults for the user once, and the program's list
// prints at 5 to 30 columns staying on their pages.
#include "foundation/MsgDlgUnit.h"
#include "output/ConverterProcess.h"
#include "output/HtmlToPdfRoads.h"
#include "output/OutputDispatch.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "render/HtmlRenderingUnit.h"
#include "render/FontStoreUnit.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForPdfUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

std::string tool(const std::string& name, std::vector<std::string> arguments)
{
    TConverterRun run;
    run.program = "/usr/bin/" + name;
    run.arguments = std::move(arguments);
    return runConverterProgram(run).output;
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

// The pages the engine's paginate pass counts for the document on the PDF device.
int paginatedPages(const std::string& html)
{
    auto* document = new THtml;
    EXPECT_TRUE(document->parseHtml(html));
    document->collectStyleSheets();
    TPdfDocument pdf;
    auto* adapter = new TPdfAdapter;
    adapter->setDocument(&pdf, pdf.addSection());
    adapter->addPage();
    (void)adapter->GotoPage(0, false);
    adapter->setMargins(16, 15, 16, 22);
    THtmlRenderer renderer;
    renderer.setAdapter(adapter, true);
    renderer.setHtml(document, true);
    EXPECT_EQ(renderer.transferHtmlToDOM(), Status::Ok);
    EXPECT_TRUE(renderer.layout());
    renderer.positionPass();
    EXPECT_TRUE(renderer.paginate());
    return adapter->pageCount;
}

TEST_F(HtmlToPdfTest, FiveHundredRowListFromATable)
{
    TTable table;
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    for (int c = 0; c < 6; ++c)
        heading->SetCellText(c, "Spalte " + std::to_string(c + 1));
    for (int r = 1; r <= 500; ++r) {
        TTableRow* row = table.GetRow(r);
        const std::string n = std::to_string(r);
        for (const auto& [c, text] : std::vector<std::pair<int, std::string>>{
                 {0, "Schlüssel " + n}, {1, "Tür " + n}, {2, "Gebäude Süd"}, {3, "Müller, Jörg"}, {4, "13.12.2026"}})
            row->SetCellText(c, text);
        row->SetCellInt(5, r);
    }
    const std::string html = TableToHtmlPage(&table, "Schlüsselliste");
    TRenderOrder order = renderOrder(html);
    const std::string file = render(order);

    const std::string info = tool("pdfinfo", {file});
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages: +(\\d+)"))) << info;
    const int count = std::stoi(pages[1]);
    EXPECT_GT(count, 5);
    EXPECT_EQ(count, paginatedPages(html));
    const std::string last = std::to_string(count);
    const std::string firstPage = words(tool("pdftotext", {"-layout", "-f", "1", "-l", "1", file, "-"}));
    const std::string lastPage = words(tool("pdftotext", {"-layout", "-f", last, "-l", last, file, "-"}));
    EXPECT_NE(firstPage.find("Schlüssel 1 Tür 1 Gebäude Süd Müller, Jörg 13.12.2026 1 "), std::string::npos)
        << firstPage;
    EXPECT_NE(lastPage.find("Schlüssel 500 Tür 500 Gebäude Süd Müller, Jörg 13.12.2026 500"), std::string::npos)
        << lastPage;
}

TEST_F(HtmlToPdfTest, MarginsComeFromThePrintOrderAsWholeNumbers)
{
    TPrintOrder printOrder;
    printOrder.OwnMargins = true;
    printOrder.Template.margins = {"22", "15,5", "16", "abc"}; // left, right, top, bottom
    TRenderOrder order;
    SetRenderMargins(order, printOrder);
    EXPECT_EQ(order.marginLeft, 22);
    EXPECT_EQ(order.marginRight, 0);
    EXPECT_EQ(order.marginTop, 16);
    EXPECT_EQ(order.marginBottom, 0);
}

// The engine opens no box; the dispatch shows its structure error once, with the text the user always saw.
TEST_F(HtmlToPdfTest, MakePdfShowsTheEnginesStructureErrorOnce)
{
    TPrintOrder printOrder;
    printOrder.OwnEngine = true;
    printOrder.ResultFile = temp.file("never.pdf");
    TStatusResult status;
    MakePdf(status, "<html><body><div>x</body></html>", &printOrder);
    EXPECT_EQ(status.code, Status::StructureError);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "HTML structure error\rTag: div\rLine: 1");
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_FALSE(std::filesystem::exists(printOrder.ResultFile));

    MakePdf(status, "<html><body>x</body></html>", &printOrder);
    EXPECT_EQ(status.code, Status::Ok) << status.message;
    EXPECT_EQ(dialogs.requests().size(), 1u) << "a document that renders shows nothing";
}

// The program's list prints, as the list view and the grids print them (the built-in list template and the plain
// list page), with 5 to 30 columns of numbers, dates and long words, upright and on a landscape page: no text
// stands beyond the page, no number or date breaks, and a word breaks only in a column narrower than it; where the
// columns' longest words fit the page side by side, no word breaks at all.
struct ListPrintCase {
    const char* name;
    int columns;
    bool landscape;
    bool listTemplate; // else the plain list page
    int fontPt = 12;
    int rows = 4;
};

class ListPrintTest : public HtmlToPdfTest, public ::testing::WithParamInterface<ListPrintCase>
{
};

const std::vector<std::string> kListHeadings = {"Kennung",   "Bestand",       "Gesamt",    "Anzahl",   "Ausgabedatum",
                                                "Rückgabe",  "Schließanlage", "Zylinder",  "Nummer",   "Datum",
                                                "Bemerkung", "Gebäude",       "Abteilung", "Besitzer", "Schlüsseltyp"};

std::string listCell(int row, int column)
{
    const std::string n = std::to_string(10 + row * 7 + column % 50);
    switch (column % 3) {
    case 0:
        return "47110000" + n;
    case 1:
        return "2026-12-" + n;
    default:
        return row % 2 ? "Schließanlagenverwaltung Nord" : "Gebäudemanagement " + n;
    }
}

bool numberOrDate(const std::string& word)
{
    return std::regex_match(word, std::regex(R"([0-9][0-9.,:/-]*)"));
}

struct DrawnWord {
    int page;
    double left, top, right, bottom;
    std::string text;
};

TEST_P(ListPrintTest, StaysOnThePageAndBreaksOnlyWhatItMust)
{
    const ListPrintCase& c = GetParam();
    TTable table;
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    for (int col = 0; col < c.columns; ++col)
        heading->SetCellText(col, kListHeadings[static_cast<std::size_t>(col) % kListHeadings.size()]);
    const int kRows = c.rows;
    for (int r = 1; r <= kRows; ++r)
        for (int col = 0; col < c.columns; ++col)
            table.GetRow(r)->SetCellText(col, listCell(r, col));
    std::string html;
    if (c.listTemplate) {
        BuiltInListTemplate(html);
        html.replace(html.find("<!doc.title />"), 14, "Liste");
        html.replace(html.find("<!list class=\"ListStyle\" />"), 27, TableToHtml(&table, "class=\"ListStyle\""));
    } else {
        html = TableToHtmlPage(&table, "Liste");
    }
    html.replace(html.find("font-size:12pt"), 14, "font-size:" + std::to_string(c.fontPt) + "pt");
    TRenderOrder order = renderOrder(html);
    order.landscape = c.landscape;
    const std::string file = render(order);

    // Page by page: a long list's words at once would pass what the tools' output is cut to.
    std::smatch pages;
    const std::string info = tool("pdfinfo", {file});
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages: +(\\d+)"))) << info;
    const int pageCount = std::stoi(pages[1]);
    const std::regex pageTag(R"re(<page width="([^"]*)")re");
    const std::regex wordTag(R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">([^<]*)</word>)re");
    double pageWidth = 0;
    std::vector<DrawnWord> drawn;
    for (int page = 1; page <= pageCount; ++page) {
        const std::string n = std::to_string(page);
        const std::string boxes = tool("pdftotext", {"-bbox", "-f", n, "-l", n, file, "-"});
        std::smatch size;
        ASSERT_TRUE(std::regex_search(boxes, size, pageTag)) << boxes;
        pageWidth = std::stod(size[1]);
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), wordTag); it != std::sregex_iterator(); ++it)
            drawn.push_back(
                {page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    }
    const double left = 22 * 72 / 25.4;
    const double right = pageWidth - 15 * 72 / 25.4;
    ASSERT_FALSE(drawn.empty());
    // A line whose top lies on a page is drawn there whole: it may reach into the bottom margin, not off the paper.
    const double bottom = c.landscape ? 595 : 842;
    for (const DrawnWord& w : drawn) {
        EXPECT_LE(w.right, right + 0.5) << w.text << " stands beyond the page";
        EXPECT_GE(w.left, left - 0.5) << w.text << " stands beyond the page";
        EXPECT_LE(w.bottom, bottom) << w.text << " stands below the page";
    }
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const DrawnWord& w) {
        return w.text == listCell(kRows, 0);
    })) << "the last row is drawn";

    // The columns start where the headings' first words do, on the table's first line.
    double firstTop = drawn.front().top;
    for (const DrawnWord& w : drawn)
        if (w.page == drawn.front().page)
            firstTop = std::min(firstTop, w.top);
    std::vector<double> columnLeft;
    for (const DrawnWord& w : drawn)
        if (w.page == drawn.front().page && std::abs(w.top - firstTop) < 0.5)
            columnLeft.push_back(w.left);
    std::sort(columnLeft.begin(), columnLeft.end());
    ASSERT_EQ(columnLeft.size(), static_cast<std::size_t>(c.columns));
    columnLeft.push_back(right);

    TFontStore fonts;
    TFontProps* plain = fonts.findOrCreateCachedFont({"Arial", false, false, false, false, c.fontPt});
    TFontProps* bold = fonts.findOrCreateCachedFont({"Arial", true, false, false, false, c.fontPt});
    // How much smaller the page is drawn than laid out: a number is never broken.
    double zoom = 0;
    const std::string number = listCell(1, 0);
    for (const DrawnWord& w : drawn)
        if (w.text == number)
            zoom = (w.right - w.left) / plain->textWidth(number, 72);
    ASSERT_GT(zoom, 0.2) << number << " is not drawn whole";
    EXPECT_LE(zoom, 1.01);

    // Every word with its column and width; broken when its column does not show it whole.
    std::map<int, double> longest; // per column, its longest word
    std::vector<std::tuple<int, std::string, double>> words;
    for (int r = 0; r <= kRows; ++r)
        for (int col = 0; col < c.columns; ++col) {
            std::istringstream in(table.row(r)->GetCellText(col));
            for (std::string word; in >> word;) {
                const double width = (r == 0 ? bold : plain)->textWidth(word, 72);
                longest[col] = std::max(longest[col], width);
                words.emplace_back(col, word, width);
            }
        }
    double needed = 0;
    for (const auto& [col, width] : longest)
        needed += width + c.fontPt + 2; // its paddings and borders
    const bool wordsFit = needed <= right - left - 16;
    for (const auto& [col, word, width] : words) {
        const bool whole = std::any_of(drawn.begin(), drawn.end(), [&](const DrawnWord& w) {
            return w.text == word && w.left >= columnLeft[static_cast<std::size_t>(col)] - 0.5 &&
                   w.left < columnLeft[static_cast<std::size_t>(col) + 1];
        });
        if (whole)
            continue;
        EXPECT_FALSE(numberOrDate(word)) << word << " is broken";
        EXPECT_FALSE(wordsFit) << word << " is broken though every column's longest word fits";
        // The column's room: from its left to the next one's, less its paddings and borders.
        const double pitch = columnLeft[static_cast<std::size_t>(col) + 1] - columnLeft[static_cast<std::size_t>(col)];
        EXPECT_GT(width * zoom, pitch - (c.fontPt + 2) * zoom - 0.5) << word << " is broken in a column that holds it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListPrintTest,
    ::testing::Values(
        ListPrintCase{"Page5", 5, false, false}, ListPrintCase{"Page10", 10, false, false},
        ListPrintCase{"Page15", 15, false, false}, ListPrintCase{"Page30", 30, false, false},
        ListPrintCase{"Page5Landscape", 5, true, false}, ListPrintCase{"Page10Landscape", 10, true, false},
        ListPrintCase{"Page15Landscape", 15, true, false}, ListPrintCase{"Page20Landscape", 20, true, false},
        ListPrintCase{"Page30Landscape", 30, true, false}, ListPrintCase{"Template5", 5, false, true},
        ListPrintCase{"Template10", 10, false, true}, ListPrintCase{"Template15", 15, false, true},
        ListPrintCase{"Template20", 20, false, true}, ListPrintCase{"Template30", 30, false, true},
        ListPrintCase{"Template5Landscape", 5, true, true}, ListPrintCase{"Template15Landscape", 15, true, true},
        ListPrintCase{"Template30Landscape", 30, true, true},
        // An own template's smaller text: fifteen columns at 9 pt upright, at 8 pt on a landscape page.
        ListPrintCase{"Page15At9pt", 15, false, false, 9}, ListPrintCase{"Template15LandscapeAt8pt", 15, true, true, 8},
        // Drawn smaller, a long list's pages hold more rows each.
        ListPrintCase{"Page30LongList", 30, false, false, 12, 120}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
