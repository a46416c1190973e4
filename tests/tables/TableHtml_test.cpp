// The HTML writer byte for byte: CR LF line ends, one TAB between written cells, the section tags.
#include "tables/TableUnit.h"

#include "foundation/CacheUnit.h"
#include "foundation/WaitPanelUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using HtmlRows = std::vector<std::vector<std::string>>;

// Appends rows of one kind. Asking for the row at index count() creates it, so repeated calls
// build up a table of mixed kinds in call order.
void addRows(TTable& t, std::int32_t kind, const HtmlRows& rows)
{
    for (const auto& cells : rows) {
        TTableRow* row = t.GetRow(t.count());
        row->Kind = kind;
        // Empty strings are set as well, which keeps the later cells in their columns. The block
        // rows below depend on that, since the position of a cell decides how it is written.
        for (std::size_t c = 0; c < cells.size(); ++c)
            row->SetCellText(static_cast<int>(c), cells[c]);
    }
}

const std::string kPageHead = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\">\r\n";
const std::string kStyle = "<style type=\"text/css\">body {font-family:Arial,Helvetica; font-size:12pt;} "
                           "td,th {vertical-align:top; padding-right:1em;}</style>\r\n</head>\r\n<body>\r\n";
const std::string kPageEnd = "</body></html>";
const std::string kTable = "<table width=\"100%\">\r\n";
const std::string kThLeft = "<th style=\"text-align:left;\">";
const std::string kThRight = "<th style=\"text-align:right;\">";
const std::string kTdRight = "<td style=\"text-align:right;\">";

// build fills an empty table. The expected text serves twice, once alone and once framed as a
// page.
struct HtmlCase {
    const char* name;
    std::function<void(TTable&)> build;
    std::string expected; // TableToHtml with width="100%"
};

std::ostream& operator<<(std::ostream& os, const HtmlCase& c)
{
    return os << c.name;
}

// The expected texts are put together from the constants above during static initialisation. That
// runs from top to bottom within a file, so those constants must stay above this table, and the
// table above the line that instantiates the tests.
const std::vector<HtmlCase> kHtmlCases = {
    {"Empty", [](TTable&) {}, ""},
    {"HeadingThenBody",
     [](TTable& t) {
         // Set on the column, this aligns both the heading cell and the body cells to the right.
         t.Cols->GetCol(1)->RightAligned = true;
         addRows(t, kRowHeading, {{"Name", "Anzahl"}});
         addRows(t, kRowBody, {{"Key A", "3"}, {"Key B", "12"}});
     },
     kTable + "<thead>\r\n<tr>" + kThLeft + "Name</th>\t" + kThRight + "Anzahl</th></tr>\r\n</thead>\r\n" +
         "<tbody>\r\n<tr><td>Key A</td>\t" + kTdRight + "3</td></tr>\r\n<tr><td>Key B</td>\t" + kTdRight +
         "12</td></tr>\r\n</tbody>\r\n</table>\r\n"},
    {"BodyOnly",
     [](TTable& t) {
         addRows(t, kRowBody, {{"a"}});
         t.GetRow(1); // a row without cells writes nothing
         // A cell set as a number is aligned to the right without any column setting.
         t.GetRow(2)->SetCellInt(0, 7);
     },
     kTable + "<tbody>\r\n<tr><td>a</td></tr>\r\n<tr>" + kTdRight + "7</td></tr>\r\n</tbody>\r\n</table>\r\n"},
    {"HeadingBetweenBodyRows",
     [](TTable& t) {
         addRows(t, kRowBody, {{"a"}});
         // A change of row kind closes the open section and starts a new one, so the second body
         // part gets its own tbody inside the same table.
         addRows(t, kRowHeading, {{"H"}});
         addRows(t, kRowBody, {{"b"}});
     },
     kTable + "<tbody>\r\n<tr><td>a</td></tr>\r\n</tbody>\r\n<thead>\r\n<tr>" + kThLeft +
         "H</th></tr>\r\n</thead>\r\n<tbody>\r\n<tr><td>b</td></tr>\r\n</tbody>\r\n</table>\r\n"},
    {"BlockRowSplitsTables",
     [](TTable& t) {
         addRows(t, kRowHeading, {{"H"}});
         addRows(t, kRowBody, {{"a"}});
         // A block row ends the table, and the body row after it opens a new one without repeating
         // the heading. The empty first cell means the div gets no class.
         addRows(t, kRowHtmlBlock, {{"", "<b>Summe</b>"}});
         addRows(t, kRowBody, {{"b"}});
     },
     kTable + "<thead>\r\n<tr>" + kThLeft + "H</th></tr>\r\n</thead>\r\n<tbody>\r\n<tr><td>a</td></tr>\r\n" +
         "</tbody>\r\n</table>\r\n<div><b>Summe</b></div>\r\n" + kTable +
         "<tbody>\r\n<tr><td>b</td></tr>\r\n</tbody>\r\n</table>\r\n"},
    {"BlockRowForms",
     [](TTable& t) {
         // The first cell names the class of the div and the second holds markup that is written
         // as it stands.
         addRows(t, kRowHtmlBlock, {{"sum", "<i>x</i>"}});
         // Content that is already a div, in upper case too, gets no second one around it, and the
         // class "sum" is not used.
         addRows(t, kRowHtmlBlock, {{"sum", "<DIV id=\"d\">y</DIV>"}});
         // The third cell is plain text, so its special characters are escaped, unlike the markup
         // of the second cell.
         addRows(t, kRowHtmlBlock, {{"", "", "a<b & \"c\""}});
         // A class alone, with no content after it, writes nothing.
         addRows(t, kRowHtmlBlock, {{"sum", "", ""}});
         addRows(t, kRowFooter, {{"footer rows are not written"}});
     },
     "<div class=\"sum\"><i>x</i></div>\r\n<DIV id=\"d\">y</DIV>\r\n<div>a&lt;b &amp; &quot;c&quot;</div>\r\n"},
    {"HiddenColumnsAndLongRows",
     [](TTable& t) {
         // The hidden column leaves no TAB behind either, so A and C are separated by a single
         // one.
         t.Cols->GetCol(1)->Hidden = true;
         addRows(t, kRowHeading, {{"A", "B", "C"}});
         // The fourth cell has no heading above it and is still written.
         addRows(t, kRowBody, {{"1", "2", "3", "4"}});
     },
     kTable + "<thead>\r\n<tr>" + kThLeft + "A</th>\t" + kThLeft + "C</th></tr>\r\n</thead>\r\n<tbody>\r\n" +
         "<tr><td>1</td>\t<td>3</td>\t<td>4</td></tr>\r\n</tbody>\r\n</table>\r\n"},
    {"LineEndsAndEscapes",
     [](TTable& t) {
         addRows(t, kRowHeading, {{"two\r\nlines", "lone\nfeed"}});
         // The length is given because a plain literal would end at the NUL. CR LF, a lone CR and
         // a lone LF each become one br, so two LF in a row give two. An entity typed into a cell
         // is escaped and shows as typed.
         addRows(t, kRowBody,
                 {{"two\r\nlines", "lone\nfeed", "it's <b>&\"", std::string("nul\0!", 5), "cr\rend\n\nblank",
                   "&#10;typed"}});
     },
     kTable + "<thead>\r\n<tr>" + kThLeft + "two<br>lines</th>\t" + kThLeft + "lone<br>feed</th></tr>\r\n" +
         "</thead>\r\n<tbody>\r\n<tr><td>two<br>lines</td>\t<td>lone<br>feed</td>\t" +
         "<td>it&apos;s &lt;b&gt;&amp;&quot;</td>\t<td>nul&#0;!</td>\t<td>cr<br>end<br><br>blank</td>\t" +
         "<td>&amp;#10;typed</td></tr>\r\n</tbody>\r\n</table>\r\n"},
};

class TableHtmlCase : public ::testing::TestWithParam<HtmlCase>
{
};

} // namespace

TEST_P(TableHtmlCase, WritesTheExpectedBytes)
{
    TTable t;
    GetParam().build(t);
    EXPECT_EQ(TableToHtml(&t, "width=\"100%\""), GetParam().expected);
    // With an empty title the title tag is left out altogether. The page sets the full table width
    // itself, which is why the same expected text fits.
    EXPECT_EQ(TableToHtmlPage(&t, ""), kPageHead + kStyle + GetParam().expected + kPageEnd);
}

INSTANTIATE_TEST_SUITE_P(Tables, TableHtmlCase, ::testing::ValuesIn(kHtmlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableHtml, PageTitleKeepsApostrophes)
{
    TTable t;
    // The title leaves apostrophes alone, whereas table cells turn them into an entity. The table
    // is empty, so nothing stands between the style part and the end of the page.
    EXPECT_EQ(TableToHtmlPage(&t, "Keys & 'Doors' <1> \"x\""),
              kPageHead + "<title>Keys &amp; 'Doors' &lt;1&gt; &quot;x&quot;</title>\r\n" + kStyle + kPageEnd);
    EXPECT_EQ(HtmlEscapeTitle("Schlüssel's"), "Schlüssel's");
}

TEST(TableHtml, AttributesAndRowCount)
{
    TTable t;
    addRows(t, kRowBody, {{"a"}});
    addRows(t, kRowFooter, {{"f"}});
    EXPECT_EQ(TableToHtml(&t, ""), "<table>\r\n<tbody>\r\n<tr><td>a</td></tr>\r\n</tbody>\r\n</table>\r\n");
    // Blanks and line ends after the attributes are trimmed, and one blank is put between them and
    // the tag name.
    EXPECT_EQ(TableToHtml(&t, "border=1 \r\n"),
              "<table border=1>\r\n<tbody>\r\n<tr><td>a</td></tr>\r\n</tbody>\r\n</table>\r\n");

    TGrowingString out;
    // The count takes in the footer row although no HTML is written for it.
    EXPECT_EQ(t.WriteHtmlTables("", out), 2);
    EXPECT_EQ(TableToHtml(nullptr, ""), "");
    // Without a table there is not even an empty page frame.
    EXPECT_EQ(TableToHtmlPage(nullptr, "x"), "");
}

TEST(TableHtml, PageFontSize)
{
    TTable t;
    TGrowingString out;
    t.WriteHtmlPage("", out, 9);
    EXPECT_NE(std::string(out.content()).find("font-size:9pt;}"), std::string::npos);
}

namespace
{

// The print's panel without a bar of its own (maximum 0), lending it to the writing of the list.
class BarlessPanel : public IWaitPanel
{
public:
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int n) override { max = n; }
    void setProgressPos(int n) override { positions.push_back(n); }
    // Never asks to stop, so the writing runs through to the end.
    bool cancelled() const override { return false; }
    int progressMax() const override { return max; }

    int max = 0;
    std::vector<int> positions;
};

} // namespace

// Writing out a list of many rows moves the bar of the panel standing over its print from empty on, rising, and leaves
// it full, not at the share of the last row begun; the text is the same as without a panel. A short list, written in
// no time, leaves the panel as it was: no bar that would stand still through the rest of the print.
TEST(TableHtmlProgress, WritingALongListMovesTheStandingBar)
{
    const auto listOf = [](int count) {
        auto table = std::make_unique<TTable>();
        HtmlRows rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({"Schlüssel " + std::to_string(i), "Anna " + std::to_string(i)});
        addRows(*table, kRowBody, rows);
        return table;
    };
    const auto longList = listOf(3000);
    // Written before any panel exists, as the reference for the text written under one.
    const std::string alone = TableToHtmlPage(longList.get(), "Liste");
    {
        BarlessPanel panel;
        EXPECT_EQ(TableToHtmlPage(longList.get(), "Liste"), alone);
        // Ends the test when there are too few reports, which also keeps front() and back() below
        // from being called on an empty vector.
        ASSERT_GE(panel.positions.size(), 90u) << "the bar stood still while the list was written";
        // Equal neighbours pass; only a step backwards fails.
        EXPECT_TRUE(std::is_sorted(panel.positions.begin(), panel.positions.end()));
        EXPECT_EQ(panel.positions.front(), 0);
        EXPECT_EQ(panel.positions.back(), 100);
        // The panel started with a maximum of 0, so the writer itself must have set the scale of
        // 100.
        EXPECT_EQ(panel.max, 100);
    }
    // Only 500 rows and 3000 rows are pinned down; where between them the bar starts to be used is
    // left open. Each length gets a new panel, so no reports carry over.
    for (const int count : {1, 500}) {
        const auto shortList = listOf(count);
        BarlessPanel panel;
        (void)TableToHtml(shortList.get(), "");
        EXPECT_TRUE(panel.positions.empty()) << count << " rows";
        EXPECT_EQ(panel.max, 0) << count << " rows";
    }
}

// A date and the time after it become one figure (one blank that does not break between them); nothing else does.
TEST(TableHtml, ADateAndItsTimeAreJoinedAndNothingElse)
{
    // The UTF-8 bytes of U+00A0. They are kept in a string of their own because a hex escape takes
    // in the digits that follow, so "\xA006" would be read as one number.
    const std::string nbsp = "\xC2\xA0";
    // Several blanks shrink to one, and seconds are optional. The date must use the same separator
    // throughout, and its year may have two digits. The hour may have one digit, the minutes need
    // exactly two: 6:05 is joined, 6:5 and 06:545 are not. A line break between date and time also
    // keeps them apart.
    const std::pair<std::string, std::string> cases[] = {
        {" 18.12.2026 06:54", " 18.12.2026" + nbsp + "06:54"},
        {"2026-12-18  07:05:30", "2026-12-18" + nbsp + "07:05:30"},
        {"(12/18/2026 6:05), Ausgabe", "(12/18/2026" + nbsp + "6:05), Ausgabe"},
        {"am 18.12.26 06:54 Uhr", "am 18.12.26" + nbsp + "06:54 Uhr"},
        {"Zeile\n18.12.2026 06:54", "Zeile\n18.12.2026" + nbsp + "06:54"},
        {"18.12.2026 Ausgabe 06:54", "18.12.2026 Ausgabe 06:54"},
        {"06:54 18.12.2026", "06:54 18.12.2026"},
        {"Raum 12 06:54", "Raum 12 06:54"},
        {"18.12-2026 06:54", "18.12-2026 06:54"},
        {"18.12.2026 6:5", "18.12.2026 6:5"},
        {"18.12.2026 06:545", "18.12.2026 06:545"},
        {"18.12.2026\n06:54", "18.12.2026\n06:54"},
    };
    for (const auto& [text, joined] : cases)
        EXPECT_EQ(DateAndTimeJoined(text), joined) << text;
}
