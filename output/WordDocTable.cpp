// A table put in place of the selection, its columns fitted to their texts and to the page's text width.
#include "output/WordDocInternal.h"
#include "output/WordDocOLEUnit.h"

#include "tables/TableUnit.h"

#include <algorithm>
#include <cstdlib>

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

// The widest line of each column, as a width in twips; the whole scaled down to the text width when wider.
std::vector<int> columnWidths(const TTable& table, int columns, int available)
{
    constexpr int kTwipsPerCharacter = 115; // an average character at 11 pt
    constexpr int kCellPadding = 230;
    constexpr int kMinimum = 400;
    std::vector<int> widths(static_cast<std::size_t>(columns), kMinimum);
    for (int r = 0; r < table.count(); ++r) {
        const TTableRow* row = table.row(r);
        for (int c = 0; c < row->count() && c < columns; ++c) {
            const std::string text = row->cell(c)->GetText();
            std::size_t longest = 0;
            std::size_t start = 0;
            while (start <= text.size()) {
                std::size_t end = text.find_first_of("\r\n", start);
                if (end == std::string::npos)
                    end = text.size();
                longest = std::max(longest, characterCount(std::string_view(text).substr(start, end - start)));
                start = end + 1;
            }
            const int w = static_cast<int>(longest) * kTwipsPerCharacter + kCellPadding;
            widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)], w);
        }
    }
    long total = 0;
    for (const int w : widths)
        total += w;
    if (total > available)
        for (int& w : widths)
            w = std::max(kMinimum / 2, static_cast<int>(static_cast<long>(w) * available / total));
    return widths;
}

std::string tableXml(const TTable& table, int columns, const std::string& prefix, int available)
{
    const std::string& w = prefix;
    const std::vector<int> widths = columnWidths(table, columns, available);
    std::string x = "<" + w + ":tbl><" + w + ":tblPr><" + w + ":tblW " + w + ":w=\"0\" " + w + ":type=\"auto\"/><" + w +
                    ":tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        x += "<" + w + ":" + side + " " + w + ":val=\"single\" " + w + ":sz=\"4\" " + w + ":space=\"0\" " + w +
             ":color=\"auto\"/>";
    x +=
        "</" + w + ":tblBorders><" + w + ":tblLayout " + w + ":type=\"autofit\"/></" + w + ":tblPr><" + w + ":tblGrid>";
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
                    x += "<" + w + ":rPr><" + w + ":b/><" + w + ":bCs/></" + w + ":rPr>";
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
    const std::string tbl = worddoc::tableXml(*table, columns, m_prefix, worddoc::textWidthTwips(xml, m_prefix));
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
