// A table put in place of the selection, its columns fitted to their texts and to the page's text width as the PDF
// lists fit theirs.
#include "output/WordDocInternal.h"
#include "output/WordDocOLEUnit.h"

#include "render/TableReflowUnit.h"
#include "tables/TableUnit.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace worddoc
{

namespace
{

// The width the page leaves for text, in twentieths of a point (A4 with 2 cm margins when the story names none).
int textWidthTwips(const std::string& xml, const std::string& prefix)
{
    int width = 11906;
    int left = 1134;
    int right = 1134;
    const std::size_t size = xml.rfind("<" + prefix + ":pgSz");
    if (size != std::string::npos) {
        const std::size_t e = tagEnd(xml, size);
        if (e != std::string::npos)
            width = std::atoi(attributeOf(std::string_view(xml).substr(size, e - size), prefix + ":w").c_str());
    }
    const std::size_t margin = xml.rfind("<" + prefix + ":pgMar");
    if (margin != std::string::npos) {
        const std::size_t e = tagEnd(xml, margin);
        if (e != std::string::npos) {
            const std::string_view tag = std::string_view(xml).substr(margin, e - margin);
            left = std::atoi(attributeOf(tag, prefix + ":left").c_str());
            right = std::atoi(attributeOf(tag, prefix + ":right").c_str());
        }
    }
    const int text = width - left - right;
    return text > 1000 ? text : 9638;
}

std::size_t characterCount(std::string_view text)
{
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// The document's default font size in half points (styles part, "docDefaults"); 24 (12 pt, what word processors
// take without one) when it names none.
int defaultFontHalfPoints(const std::string& styles)
{
    const std::size_t defaults = styles.find("docDefaults");
    const std::size_t defaultsEnd =
        defaults == std::string::npos ? defaults : styles.find("docDefaults", defaults + 11);
    if (defaults == std::string::npos || defaultsEnd == std::string::npos)
        return 24;
    for (std::size_t at = styles.find(":sz ", defaults); at != std::string::npos && at < defaultsEnd;
         at = styles.find(":sz ", at + 4)) {
        const std::size_t e = tagEnd(styles, at);
        if (e == std::string::npos)
            break;
        const std::string_view tag = std::string_view(styles).substr(at, e - at);
        const std::size_t val = tag.find("val=\"");
        if (val == std::string_view::npos)
            continue;
        const int size = std::atoi(std::string(tag.substr(val + 5)).c_str());
        if (size >= 8 && size <= 144)
            return size;
    }
    return 24;
}

// The smallest font a list's table is set in when its columns do not fit the page at the document's size.
constexpr int kSmallestHalfPoints = 10;
constexpr int kNarrowestColumn = 400;

// How many characters a text needs on one line, with its words whole (reckoned without wrapping at hyphens), and
// with its words broken into pieces of four (a number or a date whole).
TCellNeeds charactersNeeded(const std::string& text)
{
    TCellNeeds need;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        need.maximum = std::max(need.maximum, static_cast<std::int32_t>(characterCount(line)));
        std::size_t wordStart = 0;
        while (wordStart <= line.size()) {
            std::size_t wordEnd = line.find(' ', wordStart);
            if (wordEnd == std::string_view::npos)
                wordEnd = line.size();
            const std::string_view word = line.substr(wordStart, wordEnd - wordStart);
            const auto n = static_cast<std::int32_t>(characterCount(word));
            const bool whole = isNumberLike(word);
            // A word of eight characters or more breaks into as many pieces of four or more as it holds, the
            // widest as narrow as they can share it.
            const std::int32_t broken = whole || n < 8 ? n : (n + n / 4 - 1) / (n / 4);
            need.minimum = std::max(need.minimum, n);
            need.hyphens = need.minimum;
            need.broken = std::max(need.broken, broken);
            wordStart = wordEnd + 1;
        }
        start = end + 1;
    }
    return need;
}

// Each column's stages of giving way, in twips, as the PDF lists reckon them: the heading rows' needs apart from
// the values'. A character is reckoned at 0.6 of the font size (wider than an average digit or letter of the
// common faces), a heading's bold at a tenth more.
std::vector<TColumnStages> columnStagesOf(const TTable& table, int columns, int fontHalfPoints)
{
    constexpr int kCellPadding = 2 * 108 + 60; // the word processor's own left and right cell margins, and slack
    const int perCharacter = fontHalfPoints * 6;
    std::vector<TCellNeeds> headings(static_cast<std::size_t>(columns));
    std::vector<TCellNeeds> values(static_cast<std::size_t>(columns));
    for (int r = 0; r < table.count(); ++r) {
        const TTableRow* row = table.row(r);
        const bool heading = row->Kind == kRowHeading;
        const int per = heading ? perCharacter * 11 / 10 : perCharacter;
        for (int c = 0; c < row->count() && c < columns; ++c) {
            const std::string text = row->cell(c)->GetText();
            if (text.empty())
                continue;
            const TCellNeeds chars = charactersNeeded(text);
            TCellNeeds& need = (heading ? headings : values)[static_cast<std::size_t>(c)];
            need.maximum = std::max(need.maximum, chars.maximum * per + kCellPadding);
            need.minimum = std::max(need.minimum, chars.minimum * per + kCellPadding);
            need.hyphens = std::max(need.hyphens, chars.hyphens * per + kCellPadding);
            need.broken = std::max(need.broken, chars.broken * per + kCellPadding);
        }
    }
    std::vector<TColumnStages> stages;
    for (std::size_t c = 0; c < headings.size(); ++c) {
        TColumnStages column = columnStages(headings[c], values[c]);
        for (std::int32_t& width : column)
            width = std::max(width, kNarrowestColumn);
        stages.push_back(column);
    }
    return stages;
}

// The column widths in twips within the page's text width, found as the PDF lists find theirs: the lines whole
// when they fit, the room left shared evenly; else the headings wrap, then the values. Where the words whole leave
// the table too wide, the font gets smaller (fontHalfPoints then holds the size the table is set in); only at the
// smallest size a list's table gets do words break, the headings' first, then the values'; what still does not fit
// is narrowed evenly.
std::vector<int> columnWidths(const TTable& table, int columns, int available, int& fontHalfPoints)
{
    for (;;) {
        // Words break only once the font is as small as a list's table gets: until then it gets smaller instead.
        const TTableRoom room{available, fontHalfPoints > kSmallestHalfPoints ? 0.0 : 1.0};
        const TColumnWidths fit =
            fitColumnWidths(columnStagesOf(table, columns, fontHalfPoints), static_cast<std::size_t>(columns),
                            available, available, nullptr, nullptr, room);
        if (fit.tableWidth <= available || fontHalfPoints <= kSmallestHalfPoints) {
            std::vector<int> widths(fit.widths.begin(), fit.widths.end());
            if (fit.tableWidth > available)
                for (int& width : widths)
                    width = static_cast<int>(static_cast<long>(width) * available / fit.tableWidth);
            return widths;
        }
        const long smaller = static_cast<long>(fontHalfPoints) * available / fit.tableWidth;
        fontHalfPoints = std::max(kSmallestHalfPoints, static_cast<int>(std::min<long>(smaller, fontHalfPoints - 1)));
    }
}

std::string tableXml(const TTable& table, int columns, const std::string& prefix, int available, int fontHalfPoints)
{
    const std::string& w = prefix;
    int halfPoints = fontHalfPoints;
    const std::vector<int> widths = columnWidths(table, columns, available, halfPoints);
    // A table set smaller than the document's font says so in every run.
    const std::string size = halfPoints == fontHalfPoints
                                 ? std::string()
                                 : "<" + w + ":sz " + w + ":val=\"" + std::to_string(halfPoints) + "\"/><" + w +
                                       ":szCs " + w + ":val=\"" + std::to_string(halfPoints) + "\"/>";
    long total = 0;
    for (const int width : widths)
        total += width;
    // Fixed widths: a word processor that fits the table to its contents itself measures with its own faces and
    // narrows columns until their numbers break.
    std::string x = "<" + w + ":tbl><" + w + ":tblPr><" + w + ":tblW " + w + ":w=\"" + std::to_string(total) + "\" " +
                    w + ":type=\"dxa\"/><" + w + ":tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        x += "<" + w + ":" + side + " " + w + ":val=\"single\" " + w + ":sz=\"4\" " + w + ":space=\"0\" " + w +
             ":color=\"auto\"/>";
    x += "</" + w + ":tblBorders><" + w + ":tblLayout " + w + ":type=\"fixed\"/></" + w + ":tblPr><" + w + ":tblGrid>";
    for (const int width : widths)
        x += "<" + w + ":gridCol " + w + ":w=\"" + std::to_string(width) + "\"/>";
    x += "</" + w + ":tblGrid>";
    for (int r = 0; r < table.count(); ++r) {
        const TTableRow* row = table.row(r);
        const bool heading = row->Kind == kRowHeading;
        x += "<" + w + ":tr>";
        for (int c = 0; c < columns; ++c) {
            x += "<" + w + ":tc><" + w + ":tcPr><" + w + ":tcW " + w + ":w=\"" +
                 std::to_string(widths[static_cast<std::size_t>(c)]) + "\" " + w + ":type=\"dxa\"/></" + w + ":tcPr>";
            const TTableCell* cell = c < row->count() ? row->cell(c) : nullptr;
            const std::string text = cell ? cell->GetText() : std::string();
            if (text.empty()) {
                x += "<" + w + ":p/>";
            } else {
                x += "<" + w + ":p>";
                if (cell->IsRightAligned())
                    x += "<" + w + ":pPr><" + w + ":jc " + w + ":val=\"right\"/></" + w + ":pPr>";
                x += "<" + w + ":r>";
                if (heading)
                    x += "<" + w + ":rPr><" + w + ":b/><" + w + ":bCs/>" + size + "</" + w + ":rPr>";
                else if (!size.empty())
                    x += "<" + w + ":rPr>" + size + "</" + w + ":rPr>";
                x += textElement(prefix, text) + "</" + w + ":r></" + w + ":p>";
            }
            x += "</" + w + ":tc>";
        }
        x += "</" + w + ":tr>";
    }
    return x + "</" + w + ":tbl>";
}

} // namespace

} // namespace worddoc

bool TWordOLE::InsertTable(const TTable* table)
{
    if (!table)
        return true;
    if (!m_open)
        return fail(TWordError::NoDocument);
    const int columns = table->MaxRowLength();
    const int rows = table->count();
    if (columns <= 0 || rows <= 0)
        return false;
    std::string& xml = m_members[m_main].bytes;
    std::string styles;
    for (const Member& member : m_members)
        if (member.name == "word/styles.xml")
            styles = member.bytes;
    const std::string tbl = worddoc::tableXml(*table, columns, m_prefix, worddoc::textWidthTwips(xml, m_prefix),
                                              worddoc::defaultFontHalfPoints(styles));
    std::size_t insertAt = std::string::npos;
    if (m_hasSelection) {
        for (const worddoc::Paragraph& p : worddoc::scanParagraphs(xml, m_prefix)) {
            if (p.start != m_selection || m_selStart + m_selLength > p.merged.size())
                continue;
            // The table goes where the selection stood: before the paragraph, or after it when text precedes.
            const bool textBefore =
                p.merged.substr(0, m_selStart).find_first_not_of(std::string(" ") + worddoc::kSeparator) !=
                std::string::npos;
            const std::string nothing;
            std::vector<worddoc::Edit> edits;
            worddoc::replacementEdits(p, {worddoc::Hit{m_selStart, m_selLength, &nothing}}, m_prefix, edits);
            const std::ptrdiff_t delta = worddoc::applyEdits(xml, edits);
            insertAt = textBefore ? static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p.end) + delta) : p.start;
            break;
        }
    }
    if (insertAt == std::string::npos) {
        // No selection: Word's selection stands at the start of the document.
        const std::size_t body = xml.find("<" + m_prefix + ":body");
        const std::size_t bodyEnd = body == std::string::npos ? body : worddoc::tagEnd(xml, body);
        if (bodyEnd == std::string::npos)
            return fail(TWordError::Unreadable);
        insertAt = bodyEnd + 1;
    }
    xml.insert(insertAt, tbl);
    m_hasSelection = false;
    return true;
}
