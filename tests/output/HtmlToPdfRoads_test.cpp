// The output side of the own engine: a long list from the generic table through the engine, the engine's margins
// from the print order, the output dispatch showing the engine's faults for the user once, and the program's list
// prints at 5 to 30 columns staying on their pages.
#include "foundation/MsgDlgUnit.h"
#include "foundation/Utf16.h"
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
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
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
// list page), with 5 to 30 columns of numbers, dates, names and long words, upright and on a landscape page, at 12,
// 9 and 8 pt: no text stands beyond the page and no number, date or code with digits breaks. Words wrap at blanks
// and hyphens, then the page is drawn smaller, down to where its text stands at 6 pt, before any word breaks: only
// there do words break, into pieces of four letters or more (punctuation not counted); a list too wide even so keeps
// its words in those pieces and is drawn only as much smaller as they need.
struct ListPrintCase {
    const char* name;
    int columns;
    bool landscape;
    bool listTemplate; // else the plain list page
    int fontPt = 12;
    int rows = 4;
    bool keysAndHolders = false; // the keys-and-holders view's columns and values
};

class ListPrints : public HtmlToPdfTest
{
protected:
    // Prints the table as the case says and reads every word's box from the PDF.
    void expectReadable(const TTable& table, const ListPrintCase& c);
};

class ListPrintTest : public ListPrints, public ::testing::WithParamInterface<ListPrintCase>
{
};

const std::vector<std::string> kListHeadings = {"Kennung",   "Bestand",       "Gesamt",    "Anzahl",   "Ausgabedatum",
                                                "Rückgabe",  "Schließanlage", "Zylinder",  "Nummer",   "Datum",
                                                "Bemerkung", "Gebäude",       "Abteilung", "Besitzer", "Schlüsseltyp"};
const std::vector<std::string> kKeysAndHoldersHeadings = {
    "Schlüssel", "Bezeichnung", "Schließanlage", "Lager",   "Anzahl", "Gesamt", "Ausgabedatum", "Aktion",
    "Abteilung", "Inhaber",     "Personal-Nr.",  "Telefon", "Raum",   "Tür",    "Gebäude"};

std::string listCell(int row, int column)
{
    const std::string n = std::to_string(10 + row * 7 + column % 50);
    switch (column % 5) {
    case 0:
        return "47110000" + n;
    case 1:
        return "2026-12-" + n;
    case 2:
        return row % 2 ? "Schließanlagenverwaltung Nord" : "Gebäudemanagement " + n;
    case 3:
        return row % 2 ? "Keller, Maximilian" : "Müller-Lüdenscheidt, Jörg";
    default:
        return row % 2 ? "Hauptgebäude" : "Haupteingang Süd";
    }
}

std::string keysAndHoldersCell(int row, int column)
{
    const std::string n = std::to_string(row);
    const char* const fixed[] = {nullptr,       "Haupteingang Süd", "HS 1",  "0",     "1",     nullptr, "16.12.2026",
                                 "Ausgabe",     "Verwaltung",       nullptr, nullptr, nullptr, nullptr, nullptr,
                                 "Hauptgebäude"};
    if (const char* text = fixed[column % 15])
        return text;
    switch (column % 15) {
    case 0:
        return "S-" + n;
    case 5:
        return std::to_string(row * 37 % 997);
    case 9:
        return row % 2 ? "Keller, Maximilian" : "Müller-Lüdenscheidt, Jörg " + n;
    case 10:
        return "P" + n;
    case 11:
        return "0711 " + std::to_string(row * 7 % 100000);
    case 12:
        return "R " + n;
    default:
        return "Tür " + n;
    }
}

// A word that never breaks: one with a digit (a number, a date, a time, an amount, a code).
bool numberOrDate(const std::string& word)
{
    return std::any_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A word's parts between which a line may end: after a hyphen with neither a digit nor a hyphen after it.
std::vector<std::string> hyphenParts(const std::string& word)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 1; !numberOrDate(word) && i + 1 < word.size(); ++i)
        if (word[i] == '-' && word[i - 1] != '-' && word[i + 1] != '-' &&
            !std::isdigit(static_cast<unsigned char>(word[i + 1]))) {
            parts.push_back(word.substr(start, i + 1 - start));
            start = i + 1;
        }
    parts.push_back(word.substr(start));
    return parts;
}

// The characters of a text (UTF-8 sequences) and whether each is a letter (the texts here hold no signs beyond
// ASCII).
std::vector<std::pair<std::string, bool>> lettersOf(const std::string& text)
{
    std::vector<std::pair<std::string, bool>> characters;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        const auto first = static_cast<unsigned char>(text[i]);
        characters.emplace_back(text.substr(i, n), first >= 0x80 || std::isalpha(first) != 0);
        i += n;
    }
    return characters;
}

std::size_t letterCount(const std::string& text)
{
    std::size_t count = 0;
    for (const auto& [character, letter] : lettersOf(text))
        count += letter ? 1 : 0;
    return count;
}

// The narrowest a word part gets in pieces of four letters or more, tried every way: the widest piece of the best.
double narrowestInPieces(TFontProps* font, const std::string& part)
{
    const auto characters = lettersOf(part);
    const std::size_t n = characters.size();
    std::vector<double> best(n + 1, std::numeric_limits<double>::infinity());
    best[n] = 0;
    for (std::size_t i = n; i-- > 0;) {
        std::string piece;
        std::size_t letters = 0;
        for (std::size_t j = i; j < n; ++j) {
            piece += characters[j].first;
            letters += characters[j].second ? 1 : 0;
            if (letters >= 4)
                best[i] = std::min(best[i], std::max(font->textWidth(piece, 72), best[j + 1]));
        }
    }
    return std::min(best[0], font->textWidth(part, 72));
}

struct DrawnWord {
    int page;
    double left, top, right, bottom;
    std::string text;
};

void ListPrints::expectReadable(const TTable& table, const ListPrintCase& c)
{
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
    const int lastRow = table.count() - 1;
    std::string lastCell;
    std::istringstream(table.row(lastRow)->GetCellText(0)) >> lastCell;
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const DrawnWord& w) { return w.text == lastCell; }))
        << "the last row is drawn";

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
    // How much smaller the page is drawn than laid out, from the values that never break.
    std::vector<double> zooms;
    for (int r = 1; r <= lastRow; ++r)
        for (int col = 0; col < c.columns; ++col) {
            std::istringstream in(table.row(r)->GetCellText(col));
            for (std::string word; in >> word;)
                if (numberOrDate(word) && word.size() >= 5)
                    for (const DrawnWord& w : drawn)
                        if (w.text == word)
                            zooms.push_back((w.right - w.left) / plain->textWidth(word, 72));
        }
    ASSERT_FALSE(zooms.empty()) << "no number drawn whole";
    std::sort(zooms.begin(), zooms.end());
    const double zoom = zooms[zooms.size() / 2];
    EXPECT_LE(zoom, 1.01);

    // Every word with its column; the width the list needs with every word whole (wrapped after its hyphens) and
    // with every word in pieces of four letters or more, its cells' paddings and borders with it.
    const double extras = c.fontPt + (c.listTemplate ? 2 : 0);
    std::map<int, double> widest;
    std::map<int, double> widestBroken;
    // At a small size the text tool may read two words of a line as one ("R 2" as "R2"): either counts as drawn.
    struct CellWord {
        int column;
        std::string word;
        std::vector<std::string> drawnAs;
    };
    std::vector<CellWord> words;
    std::vector<std::string> partsOfWords;
    for (int r = 0; r <= lastRow; ++r)
        for (int col = 0; col < c.columns; ++col) {
            std::istringstream in(table.row(r)->GetCellText(col));
            std::vector<std::string> cellWords;
            for (std::string word; in >> word;)
                cellWords.push_back(word);
            TFontProps* font = r == 0 ? bold : plain;
            for (std::size_t j = 0; j < cellWords.size(); ++j) {
                const std::string& word = cellWords[j];
                CellWord w{col, word, {word}};
                if (j > 0)
                    w.drawnAs.push_back(cellWords[j - 1] + word);
                if (j + 1 < cellWords.size())
                    w.drawnAs.push_back(word + cellWords[j + 1]);
                partsOfWords.insert(partsOfWords.end(), w.drawnAs.begin(), w.drawnAs.end());
                for (const std::string& part : hyphenParts(word)) {
                    widest[col] = std::max(widest[col], font->textWidth(part, 72) + extras);
                    widestBroken[col] = std::max(
                        widestBroken[col],
                        (numberOrDate(word) ? font->textWidth(part, 72) : narrowestInPieces(font, part)) + extras);
                    partsOfWords.push_back(part);
                }
                words.push_back(std::move(w));
            }
        }
    // Each column's width is rounded up to whole points.
    double neededAtMost = c.columns;
    double neededBrokenAtMost = c.columns;
    for (int col = 0; col < c.columns; ++col) {
        neededAtMost += widest[col];
        neededBrokenAtMost += widestBroken[col];
    }
    // The room as the engine has it, its margins in whole points.
    const double room = pageWidth - std::nearbyint(22 * 72 / 25.4) - std::nearbyint(15 * 72 / 25.4);
    const double smallest = std::min(1.0, 6.0 / c.fontPt);
    const bool wholeAtTheFloor = neededAtMost <= room / smallest;
    const auto inColumn = [&](const DrawnWord& w, int col) {
        return w.left >= columnLeft[static_cast<std::size_t>(col)] - 0.5 &&
               w.left < columnLeft[static_cast<std::size_t>(col) + 1];
    };
    bool anyBroken = false;
    for (const CellWord& cellWord : words) {
        const std::string& word = cellWord.word;
        const auto drawnInColumn = [&](const std::string& text) {
            return std::any_of(drawn.begin(), drawn.end(),
                               [&](const DrawnWord& w) { return w.text == text && inColumn(w, cellWord.column); });
        };
        const std::vector<std::string> parts = hyphenParts(word);
        if (std::any_of(cellWord.drawnAs.begin(), cellWord.drawnAs.end(), drawnInColumn) ||
            std::all_of(parts.begin(), parts.end(), drawnInColumn))
            continue;
        anyBroken = true;
        EXPECT_FALSE(numberOrDate(word)) << word << " is broken";
        EXPECT_FALSE(wholeAtTheFloor) << word << " is broken though the page drawn smaller down to " << smallest * 100
                                      << " % holds it whole (drawn at " << zoom * 100 << " %)";
    }
    if (anyBroken) {
        for (const DrawnWord& w : drawn)
            if (std::find(partsOfWords.begin(), partsOfWords.end(), w.text) == partsOfWords.end()) {
                EXPECT_GE(letterCount(w.text), 4u) << "a piece of a word: " << w.text;
            }
    }
    // As large as the words whole allow down to the floor; below it, as large as the words in pieces allow.
    const double wholeZoom = std::min(1.0, room / neededAtMost);
    const double largest = wholeZoom >= smallest ? wholeZoom : std::min(smallest, room / neededBrokenAtMost);
    EXPECT_GE(zoom, largest - 0.005) << "drawn smaller than its words need: at " << zoom * c.fontPt << " pt, not "
                                     << largest * c.fontPt << " pt";
    if (zoom * c.fontPt < 6 - 0.05) {
        EXPECT_TRUE(anyBroken) << "text under 6 pt with every word whole";
    }
}

TEST_P(ListPrintTest, WordsBreakOnlyWhereDrawingSmallerCannotHoldThem)
{
    const ListPrintCase& c = GetParam();
    const std::vector<std::string>& headings = c.keysAndHolders ? kKeysAndHoldersHeadings : kListHeadings;
    const auto cell = [&](int row, int column) {
        return c.keysAndHolders ? keysAndHoldersCell(row, column) : listCell(row, column);
    };
    TTable table;
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    for (int col = 0; col < c.columns; ++col)
        heading->SetCellText(col, headings[static_cast<std::size_t>(col) % headings.size()]);
    for (int r = 1; r <= c.rows; ++r)
        for (int col = 0; col < c.columns; ++col)
            table.GetRow(r)->SetCellText(col, cell(r, col));
    expectReadable(table, c);
}

// The keys-and-holders list of a client without locking systems, doors or remarks, as the program prints it (its 15
// columns on a landscape page at 12 pt): the headings over the columns left empty give their room, and where the
// page must be drawn a little smaller all the same, it is, rather than every holder and department wrapping onto a
// second line for a few hundredths of size. The headings over values stay whole.
TEST_F(ListPrints, ValuesStayOnOneLineBesideColumnsLeftEmpty)
{
    const std::vector<std::string> headings = {"Schlüssel", "Kenn",         "Schließanlage", "Schlüsseltyp", "Bestand",
                                               "Gesamt",    "Ausgabedatum", "Aktion",        "Anzahl",       "Besitzer",
                                               "Abteilung", "Nr.",          "Bemerkung",     "Tür",          "Gebäude"};
    TTable table;
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    for (std::size_t c = 0; c < headings.size(); ++c)
        heading->SetCellText(static_cast<int>(c), headings[c]);
    constexpr int kRows = 40;
    for (int r = 1; r <= kRows; ++r) {
        TTableRow* row = table.GetRow(r);
        const std::vector<std::string> values = {std::to_string(1000 + r),
                                                 "",
                                                 "",
                                                 "",
                                                 "0",
                                                 "1",
                                                 "17.12.2026",
                                                 "Ausgabe",
                                                 "1",
                                                 "Anna " + std::to_string(r * 331 % 100000),
                                                 "Abteilung " + std::to_string(r % 10),
                                                 std::to_string(10000 + r),
                                                 "",
                                                 "",
                                                 ""};
        for (std::size_t c = 0; c < values.size(); ++c)
            row->SetCellText(static_cast<int>(c), values[c]);
    }
    TRenderOrder order = renderOrder(TableToHtmlPage(&table, "Schlüssel und Besitzer"));
    order.landscape = true;
    const std::string boxes = tool("pdftotext", {"-bbox", "-f", "1", "-l", "1", render(order), "-"});
    const std::regex wordTag(R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="[^"]*">([^<]*)</word>)re");
    std::map<std::string, double> tops;
    std::vector<std::string> drawn;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), wordTag); it != std::sregex_iterator(); ++it) {
        drawn.push_back((*it)[4]);
        tops.emplace((*it)[4], std::stod((*it)[2]));
        EXPECT_LE(std::stod((*it)[3]), 842 - 15 * 72 / 25.4 + 0.5) << (*it)[4] << " stands beyond the page";
    }
    int rowsOnThePage = 0;
    for (int r = 1; r <= kRows; ++r) {
        const std::string key = std::to_string(1000 + r);
        if (!tops.count(key))
            continue;
        ++rowsOnThePage;
        // The holder's number and the person's number are the row's own: where they stand is the row's line.
        for (const std::string& word : {std::to_string(r * 331 % 100000), std::to_string(10000 + r)}) {
            ASSERT_TRUE(tops.count(word)) << word << " is not drawn whole";
            EXPECT_NEAR(tops[word], tops[key], 0.5) << word << " wraps below its row " << key;
        }
    }
    EXPECT_GE(rowsOnThePage, 30) << "rows of one line each";
    for (const char* h :
         {"Schlüssel", "Bestand", "Gesamt", "Ausgabedatum", "Aktion", "Anzahl", "Besitzer", "Abteilung", "Nr."})
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), h), drawn.end()) << "the heading " << h << " is broken";
    for (const std::string& w : drawn)
        if (std::find(headings.begin(), headings.end(), w) == headings.end() && !numberOrDate(w) && w != "Anna" &&
            w != "Abteilung" && w != "Ausgabe") {
            EXPECT_GE(letterCount(w), 4u) << "a piece of a heading: " << w;
        }
}

// Random lists of 16 to 30 columns of names, words long and short, numbers, dates, times, date-times, amounts and
// codes, as a register's own lists hold them.
TEST_F(ListPrints, RandomWideListsStayAsLargeAsTheirBrokenWordsAllow)
{
    std::mt19937 random(20261217);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<std::string> syllables = {"haupt", "ge", "bäu",  "de",  "schlüs", "sel", "ver", "wal", "tung",
                                                "an",    "la", "nord", "süd", "kel",    "ler", "mül", "ßen", "stra"};
    const auto name = [&](int syllableCount) {
        std::string word;
        for (int i = 0; i < syllableCount; ++i)
            word += syllables[static_cast<std::size_t>(pick(static_cast<int>(syllables.size())))];
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        return word;
    };
    const auto digits = [&](int count) {
        std::string number;
        for (int i = 0; i < count; ++i)
            number += static_cast<char>('0' + pick(10));
        return number;
    };
    const auto value = [&]() -> std::string {
        switch (pick(10)) {
        case 0:
            return digits(1 + pick(11));
        case 1:
            return digits(2) + "." + digits(2) + "." + "20" + digits(2);
        case 2:
            return "2026-" + digits(2) + "-" + digits(2) + "T" + digits(2) + ":" + digits(2);
        case 3:
            return digits(1) + "." + digits(3) + "," + digits(2);
        case 4:
            return "GS-" + digits(4 + pick(4));
        case 5:
            return name(1 + pick(2)) + ", " + name(1 + pick(2));
        case 6:
            return name(1 + pick(2)) + "-" + name(2 + pick(3));
        case 7:
            return name(3 + pick(5));
        case 8:
            return name(1) + " " + digits(2) + ":" + digits(2);
        default:
            return name(2 + pick(3)) + " " + name(1 + pick(3));
        }
    };
    for (int t = 0; t < 12; ++t) {
        ListPrintCase c{"Random", 16 + pick(15), pick(3) == 0, pick(2) == 0, pick(2) ? 12 : 9, 3};
        SCOPED_TRACE("table " + std::to_string(t) + ": " + std::to_string(c.columns) + " columns at " +
                     std::to_string(c.fontPt) + " pt" + (c.landscape ? ", landscape" : "") +
                     (c.listTemplate ? ", list template" : ""));
        TTable table;
        TTableRow* heading = table.GetRow(0);
        heading->Kind = kRowHeading;
        for (int col = 0; col < c.columns; ++col)
            heading->SetCellText(col, pick(2) ? kListHeadings[static_cast<std::size_t>(col) % kListHeadings.size()]
                                              : name(2 + pick(3)));
        for (int r = 1; r <= c.rows; ++r)
            for (int col = 0; col < c.columns; ++col)
                table.GetRow(r)->SetCellText(col, col == 0 ? digits(6) : value());
        expectReadable(table, c);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListPrintTest,
    ::testing::Values(
        ListPrintCase{"Page5", 5, false, false}, ListPrintCase{"Page10", 10, false, false},
        ListPrintCase{"Page15", 15, false, false}, ListPrintCase{"Page20", 20, false, false},
        ListPrintCase{"Page25", 25, false, false}, ListPrintCase{"Page30", 30, false, false},
        ListPrintCase{"Page5Landscape", 5, true, false}, ListPrintCase{"Page10Landscape", 10, true, false},
        ListPrintCase{"Page15Landscape", 15, true, false}, ListPrintCase{"Page20Landscape", 20, true, false},
        ListPrintCase{"Page30Landscape", 30, true, false}, ListPrintCase{"Template5", 5, false, true},
        ListPrintCase{"Template10", 10, false, true}, ListPrintCase{"Template15", 15, false, true},
        ListPrintCase{"Template20", 20, false, true}, ListPrintCase{"Template30", 30, false, true},
        ListPrintCase{"Template5Landscape", 5, true, true}, ListPrintCase{"Template15Landscape", 15, true, true},
        ListPrintCase{"Template30Landscape", 30, true, true},
        // An own template's smaller text: at 9 and 8 pt, upright and on a landscape page.
        ListPrintCase{"Page10At9pt", 10, false, false, 9}, ListPrintCase{"Page15At9pt", 15, false, false, 9},
        ListPrintCase{"Page15LandscapeAt9pt", 15, true, false, 9}, ListPrintCase{"Template10At8pt", 10, false, true, 8},
        ListPrintCase{"Template15LandscapeAt8pt", 15, true, true, 8},
        ListPrintCase{"Template20LandscapeAt8pt", 20, true, true, 8},
        // The keys-and-holders view's fifteen columns, as it prints them.
        ListPrintCase{"KeysAndHolders", 15, false, false, 12, 6, true},
        ListPrintCase{"KeysAndHoldersLandscape", 15, true, false, 12, 6, true},
        ListPrintCase{"KeysAndHoldersLandscapeAt9pt", 15, true, false, 9, 6, true},
        // Drawn smaller, a long list's pages hold more rows each: at the floor over several pages, and below it
        // on one (text under 3 pt, of which the text tool reads no more than 50,000 characters a page).
        ListPrintCase{"Page15LongList", 15, false, false, 12, 120},
        ListPrintCase{"Page30LongList", 30, false, false, 12, 80}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
