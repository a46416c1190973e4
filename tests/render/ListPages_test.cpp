// Lists on the own engine's pages, end to end: words kept whole where they fit, a table wider than the page drawn
// smaller while the rest of its document keeps its size, rows never torn across a page end and a row taller than a
// page cut between its lines, pictures and spanning cells keeping their table at its size. Read back with the
// poppler tools (words with their pages and boxes) and as pictures.
#include "foundation/MsgDlgUnit.h"
#include "foundation/Utf16.h"
#include "render/HtmlToPdf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string listTool(const std::string& name, const std::vector<std::string>& arguments)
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

int listPageCount(const std::string& file)
{
    const std::string info = listTool("pdfinfo", {file});
    std::smatch pages;
    return std::regex_search(info, pages, std::regex("Pages: +(\\d+)")) ? std::stoi(pages[1]) : 0;
}

// The height of a word's box in the text tool's boxes.
double listWordHeight(const std::string& boxes, const std::string& word)
{
    std::smatch m;
    const std::regex box("<word xMin=\"[-0-9.]+\" yMin=\"([-0-9.]+)\" xMax=\"[-0-9.]+\" yMax=\"([-0-9.]+)\">" + word +
                         "</word>");
    return std::regex_search(boxes, m, box) ? std::stod(m[2]) - std::stod(m[1]) : 0;
}

TRenderOrder listRenderOrder(std::string html)
{
    TRenderOrder order;
    order.html = std::move(html);
    order.marginTop = 16;
    order.marginRight = 15;
    order.marginBottom = 16;
    order.marginLeft = 22;
    return order;
}

class ListPagesTest : public ::testing::Test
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

class ListPageTest : public ListPagesTest, public ::testing::WithParamInterface<ListPageCase>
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
    TRenderOrder order = listRenderOrder(html);
    order.landscape = true;
    const std::string file = render(order);
    EXPECT_EQ(order.errorText, "");

    const std::string boxes = listTool("pdftotext", {"-bbox", file, "-"});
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
TEST_F(ListPagesTest, OnlyATableWiderThanThePageIsDrawnSmaller)
{
    const auto boxesOf = [&](const std::string& html, double& right) {
        TRenderOrder order = listRenderOrder(html);
        const std::string boxes = listTool("pdftotext", {"-bbox", render(order), "-"});
        right = 0;
        const std::regex rightEdge(R"re(xMax="([^"]*)")re");
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), rightEdge); it != std::sregex_iterator(); ++it)
            right = std::max(right, std::stod((*it)[1]));
        return boxes;
    };
    const std::string head = "<html><head><style>body {font-family:Arial; font-size:12pt;} td {padding-right:4pt;}"
                             "</style></head><body><p>Titel</p>";
    double right = 0;
    const double plain = listWordHeight(boxesOf(head + "</body></html>", right), "Titel");
    ASSERT_GT(plain, 0);
    const std::string narrow = head + "<table style=\"width:10px\"><tr><td>Kennung</td><td>Schl\xC3\xBCsselverwaltung"
                                      "</td></tr></table></body></html>";
    const std::string narrowBoxes = boxesOf(narrow, right);
    EXPECT_NEAR(listWordHeight(narrowBoxes, "Titel"), plain, 0.01) << "overflowing its CSS width only";
    EXPECT_NEAR(listWordHeight(narrowBoxes, "Kennung"), plain, 0.01) << "overflowing its CSS width only";
    std::string wide = head + "<table><tr>";
    for (int c = 0; c < 14; ++c)
        wide += "<td>Kennung</td><td>4711000012</td>";
    wide += "</tr></table></body></html>";
    const std::string wideBoxes = boxesOf(wide, right);
    EXPECT_NEAR(listWordHeight(wideBoxes, "Titel"), plain, 0.01) << "the title keeps its size";
    EXPECT_GT(listWordHeight(wideBoxes, "Kennung"), 0);
    EXPECT_LT(listWordHeight(wideBoxes, "Kennung"), plain * 0.9) << "the table is drawn smaller";
    EXPECT_LE(right, 595 - 15 * 72 / 25.4 + 0.5);
}

// A list too wide for its page is drawn smaller alone: the title above it, a 7 pt paragraph, the text after it and
// a small table keep their size, whether the list fits at its own floor (6 pt) or must break its words and be drawn
// smaller still. What follows the list stands below its last row, and a long list's pages each hold as many of its
// drawn-smaller rows as they can, its rows laid out from their text or from a tree (a cell with a span).
TEST_F(ListPagesTest, AWideListDrawsTheRestOfItsDocumentAtItsOwnSize)
{
    struct Word {
        std::string text;
        int page;
        double left, top, right, bottom;
    };
    const auto drawn = [&](const std::string& body) {
        TRenderOrder order = listRenderOrder("<html><head><style>body {font-family:Arial; font-size:12pt;} td,th "
                                             "{padding-right:6pt;}</style></head><body>" +
                                             body + "</body></html>");
        const std::string file = render(order);
        std::vector<Word> words;
        const std::regex word(
            R"re(<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">([^<]*)</word>)re");
        std::istringstream lines(listTool("pdftotext", {"-bbox", file, "-"}));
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
    for (int page = 1, pages = listPageCount(file); page <= pages; ++page) {
        const std::string n = std::to_string(page);
        const std::string boxes = listTool("pdftotext", {"-bbox", "-f", n, "-l", n, file, "-"});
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
TEST_F(ListPagesTest, NoListRowIsTornAcrossAPageEnd)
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
        TRenderOrder order = listRenderOrder(html);
        order.landscape = c.landscape;
        const std::string file = render(order);
        const std::vector<BoxedWord> words = boxedWords(file);
        ASSERT_GT(listPageCount(file), 2);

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
TEST_F(ListPagesTest, ARowTallerThanAPageIsCutBetweenItsLinesAndFramedOnBothParts)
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
        TRenderOrder order = listRenderOrder(html);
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
            listTool("pdftoppm", {"-r", "288", "-gray", "-png", "-singlefile", "-f", std::to_string(page), "-l",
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
TEST_F(ListPagesTest, APictureOrASpanningCellKeepsTheTableOnItsPageAtItsSize)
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
        TRenderOrder order = listRenderOrder("<html><head><style>body {font-family:Arial; font-size:12pt;} td,th "
                                             "{padding-right:1em;}</style></head><body><p>Titel</p>" +
                                             table + "</body></html>");
        return render(order);
    };
    const auto titleHeight = [](const std::string& boxes) { return listWordHeight(boxes, "Titel"); };
    const double plain = titleHeight(listTool("pdftotext", {"-bbox", page(""), "-"}));
    ASSERT_GT(plain, 0);
    const double right = 595 - 15 * 72 / 25.4;
    const std::regex word(R"re(<word xMin="([^"]*)" yMin="[^"]*" xMax="([^"]*)" yMax="[^"]*">([^<]*)</word>)re");
    std::map<std::string, double> pictureWidths;
    for (const Case& c : cases) {
        const std::string file = page(c.table);
        const std::string boxes = listTool("pdftotext", {"-bbox", file, "-"});
        EXPECT_NEAR(titleHeight(boxes), plain, 0.01) << c.name << ": the page is drawn smaller";
        if (!c.words.empty()) {
            EXPECT_NEAR(listWordHeight(boxes, c.words.front()), plain, 0.01)
                << c.name << ": the table is drawn smaller";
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
        const std::string images = listTool("pdfimages", {"-list", file});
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

} // namespace
