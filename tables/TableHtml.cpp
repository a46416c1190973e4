// The HTML form of a table: the rows as table elements, and a whole page around them for the PDF road and the
// preview. The bytes are fixed (CR LF line ends, one TAB between written cells): templates and stored pages
// depend on them.
#include "foundation/CacheUnit.h"
#include "foundation/MarkupEscape.h"
#include "foundation/StringCuts.h"
#include "foundation/Utf16.h"
#include "foundation/WaitPanelUnit.h"
#include "tables/TableUnit.h"

#include <string>

namespace
{

constexpr std::int32_t kPageGrowStep = 100000;
// Below this many rows a list is written out in well under a second.
constexpr int kLongList = 2000;

void replaceAll(std::string& s, std::string_view from, std::string_view to)
{
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

struct HtmlSections {
    bool table = false;
    bool head = false;
    bool body = false;
};

void closeAll(HtmlSections& open, TGrowingString& out)
{
    if (open.head) {
        out.appendStr("</thead>\r\n");
        open.head = false;
    }
    if (open.body) {
        out.appendStr("</tbody>\r\n");
        open.body = false;
    }
    if (open.table) {
        out.appendStr("</table>\r\n");
        open.table = false;
    }
}

void openTable(HtmlSections& open, std::string_view attributes, TGrowingString& out)
{
    std::string start = "<table ";
    start += attributes;
    while (!start.empty() && static_cast<unsigned char>(start.back()) < 33)
        start.pop_back();
    start += ">\r\n";
    out.appendStr(start);
    open.table = true;
}

void writeCells(const TTableRow& row, const TTableCols& cols, bool heading, TGrowingString& out)
{
    if (row.count() == 0)
        return;
    std::string line = "<tr>";
    bool first = true;
    for (int i = 0; i < row.count(); ++i) {
        if (!cols.IsVisible(i))
            continue;
        if (!first)
            line += '\t';
        first = false;
        const TTableCell* cell = row.cell(i);
        const bool right = cell && cell->IsRightAligned();
        std::string text = htmlEscapeCellText(DateAndTimeJoined(cell ? cell->GetText() : std::string()));
        // Every line end a cell holds breaks its line, whoever wrote it: a remark's lines come joined by LF, a
        // file's text may hold CR LF or a lone CR.
        for (const std::string_view lineEnd : {"&#13;&#10;", "&#13;", "&#10;"})
            replaceAll(text, lineEnd, "<br>");
        if (heading) {
            line += right ? "<th style=\"text-align:right;\">" : "<th style=\"text-align:left;\">";
            line += text;
            line += "</th>";
        } else {
            line += right ? "<td style=\"text-align:right;\">" : "<td>";
            line += text;
            line += "</td>";
        }
    }
    line += "</tr>\r\n";
    out.appendStr(line);
}

void writeHtmlBlock(const TTableRow& row, TGrowingString& out)
{
    std::string content = row.GetCellText(1);
    if (content.empty())
        content = htmlEscapeCellText(row.GetCellText(2));
    if (content.empty())
        return;
    if (isPrefixOf("<div", lowerCaseQuick(content.substr(0, 4)))) {
        out.append2(content, "\r\n");
        return;
    }
    const std::string cssClass = row.GetCellText(0);
    if (cssClass.empty())
        out.append3("<div>", content, "</div>\r\n");
    else
        out.appendStr("<div class=\"" + cssClass + "\">" + content + "</div>\r\n");
}

} // namespace

namespace
{

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Groups of digits joined by one kind of separator, as many groups as given and each at most four digits long.
bool digitGroups(std::string_view text, std::string_view separators, std::size_t groups)
{
    char separator = 0;
    std::size_t digits = 0;
    std::size_t found = 1;
    for (const char c : text) {
        if (isAsciiDigit(c)) {
            if (++digits > 4)
                return false;
        } else if (separators.find(c) != std::string_view::npos && digits > 0 && (!separator || c == separator)) {
            separator = c;
            digits = 0;
            ++found;
        } else {
            return false;
        }
    }
    return digits > 0 && found == groups;
}

// "18.12.2026", "12/18/2026", "2026-12-18", "18.12.26"; a bracket may open before it.
bool isDateWord(std::string_view word)
{
    while (!word.empty() && (word.front() == '(' || word.front() == '['))
        word.remove_prefix(1);
    return digitGroups(word, "./-", 3);
}

// "06:54", "6:54:10"; punctuation may close after it.
bool isTimeWord(std::string_view word)
{
    while (!word.empty() && std::string_view(",;)]").find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isAsciiDigit(word[i]))
            return false;
    // Minutes, and seconds after them: two digits each.
    const std::string_view rest = word.substr(colon);
    if (rest.size() != 3 && rest.size() != 6)
        return false;
    for (std::size_t at = 0; at < rest.size(); at += 3)
        if (rest[at] != ':' || !isAsciiDigit(rest[at + 1]) || !isAsciiDigit(rest[at + 2]))
            return false;
    return true;
}

bool isWordEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string DateAndTimeJoined(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 4);
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != ' ') {
            if (isWordEnd(text[i]))
                wordStart = i + 1;
            out += text[i++];
            continue;
        }
        std::size_t blanksEnd = i;
        while (blanksEnd < text.size() && text[blanksEnd] == ' ')
            ++blanksEnd;
        std::size_t nextEnd = blanksEnd;
        while (nextEnd < text.size() && !isWordEnd(text[nextEnd]))
            ++nextEnd;
        if (i > wordStart && nextEnd > blanksEnd && isDateWord(text.substr(wordStart, i - wordStart)) &&
            isTimeWord(text.substr(blanksEnd, nextEnd - blanksEnd)))
            out += "\xC2\xA0";
        else
            out.append(text.substr(i, blanksEnd - i));
        i = blanksEnd;
        wordStart = blanksEnd;
    }
    return out;
}

std::string htmlEscapeCellText(std::string_view text)
{
    return utf16ToUtf8(markupEscaped(utf8ToUtf16(text), kEscapeTableCell));
}

std::string HtmlEscapeTitle(std::string_view title)
{
    return markupEscaped(title, kEscapeNoApostrophe);
}

int TTable::WriteHtmlTables(std::string_view tableAttributes, TGrowingString& out) const
{
    HtmlSections open;
    int rows = 0;
    // A list of many thousand rows takes seconds to write out: the bar standing over its print moves meanwhile. A short
    // one leaves it alone, as the render leaves it for a short document: it would only make the bar flicker, or give a
    // panel without a bar one that then stands still.
    const TStandingPanelBarsKept barsKept(count() < kLongList);
    TStandingPanelBar bar;
    const TWorkProgress progress = bar.progress();
    for (int i = 0; i < count(); ++i) {
        if (progress)
            progress(i, count());
        ++rows;
        const TTableRow* r = row(i);
        if (!r)
            continue;
        if (open.head && r->Kind != kRowHeading) {
            out.appendStr("</thead>\r\n");
            open.head = false;
        }
        if (open.body && r->Kind != kRowBody) {
            out.appendStr("</tbody>\r\n");
            open.body = false;
        }
        switch (r->Kind) {
        case kRowBody:
            if (open.body && r->StartsGroup) {
                out.appendStr("</tbody>\r\n");
                open.body = false;
            }
            if (!open.body) {
                if (!open.table)
                    openTable(open, tableAttributes, out);
                // A group's rows move to the next page together where they do not fit the rest of this one.
                out.appendStr(r->StartsGroup ? "<tbody style=\"page-break-inside:avoid;\">\r\n" : "<tbody>\r\n");
                open.body = true;
            }
            writeCells(*r, *Cols, false, out);
            break;
        case kRowHeading:
            if (!open.head) {
                if (!open.table)
                    openTable(open, tableAttributes, out);
                out.appendStr("<thead>\r\n");
                open.head = true;
            }
            writeCells(*r, *Cols, true, out);
            break;
        case kRowHtmlBlock:
            closeAll(open, out);
            writeHtmlBlock(*r, out);
            break;
        default:
            break;
        }
    }
    closeAll(open, out);
    return rows;
}

void TTable::WriteHtmlPage(std::string_view title, TGrowingString& out, int fontSizePt) const
{
    out.appendStr("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\">\r\n");
    if (!title.empty())
        out.append3("<title>", HtmlEscapeTitle(title), "</title>\r\n");
    out.append3("<style type=\"text/css\">body {font-family:Arial,Helvetica; font-size:", std::to_string(fontSizePt),
                "pt;} td,th {vertical-align:top; padding-right:1em;}</style>\r\n</head>\r\n<body>\r\n");
    WriteHtmlTables("width=\"100%\"", out);
    out.appendStr("</body></html>");
}

std::string TableToHtmlPage(const TTable* table, std::string_view title)
{
    if (!table)
        return {};
    TGrowingString out(kPageGrowStep, kCodePageUtf8);
    table->WriteHtmlPage(title, out, 12);
    return out.takeString();
}

std::string TableToHtml(const TTable* table, std::string_view tableAttributes)
{
    if (!table)
        return {};
    TGrowingString out(TGrowingMem::kDefaultGrowStep, kCodePageUtf8);
    table->WriteHtmlTables(tableAttributes, out);
    return out.takeString();
}
