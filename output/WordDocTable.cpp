// A table put in place of the selection, its columns fitted to their texts and to the page's text width as the PDF
// lists fit theirs: words whole, the table set smaller before any word breaks.
#include "output/WordDocInternal.h"
#include "output/WordDocOLEUnit.h"

#include "render/FontCache.h"
#include "render/FontStoreUnit.h"
#include "render/TableReflowUnit.h"
#include "tables/TableUnit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The part of the styles between the two "docDefaults" tags; empty when there is none.
std::string_view docDefaultsOf(const std::string& styles)
{
    const std::size_t defaults = styles.find("docDefaults");
    const std::size_t defaultsEnd =
        defaults == std::string::npos ? defaults : styles.find("docDefaults", defaults + 11);
    if (defaults == std::string::npos || defaultsEnd == std::string::npos)
        return {};
    return std::string_view(styles).substr(defaults, defaultsEnd - defaults);
}

// The document's default font size in half points (styles part, "docDefaults"); 24 (12 pt, what word processors
// take without one) when it names none.
int defaultFontHalfPoints(const std::string& styles)
{
    const std::string_view defaults = docDefaultsOf(styles);
    for (std::size_t at = defaults.find(":sz "); at != std::string_view::npos; at = defaults.find(":sz ", at + 4)) {
        const std::size_t e = defaults.find('>', at);
        if (e == std::string_view::npos)
            break;
        const std::string_view tag = defaults.substr(at, e - at);
        const std::size_t val = tag.find("val=\"");
        if (val == std::string_view::npos)
            continue;
        const int size = std::atoi(std::string(tag.substr(val + 5)).c_str());
        if (size >= 8 && size <= 144)
            return size;
    }
    return 24;
}

// The document's default font family (its "ascii" face); empty when the defaults name none.
std::string defaultFontFamily(const std::string& styles)
{
    const std::string_view defaults = docDefaultsOf(styles);
    const std::size_t fonts = defaults.find(":rFonts ");
    if (fonts == std::string_view::npos)
        return {};
    const std::size_t e = defaults.find('>', fonts);
    if (e == std::string_view::npos)
        return {};
    const std::string_view tag = defaults.substr(fonts, e - fonts);
    const std::size_t ascii = tag.find(":ascii=\"");
    if (ascii == std::string_view::npos)
        return {};
    const std::size_t from = ascii + 8;
    const std::size_t to = tag.find('"', from);
    return to == std::string_view::npos ? std::string() : std::string(tag.substr(from, to - from));
}

// The smallest font a list's table is set in, as the PDF lists are drawn no smaller: 6 pt.
constexpr int kSmallestHalfPoints = 12;
// The word processor's own left and right cell margins at the document's font size.
constexpr int kCellMargin = 108;
// A broken word's pieces have at least this many characters.
constexpr std::size_t kShortestPiece = 4;

// The faces a table's texts are measured in: the document's default family, else Arial (what the index sends to a
// metric-compatible face); regular for values, bold for headings. Where no font is installed a character counts
// 0.6 of the font size, a bold one a tenth more (wider than an average digit or letter of the common faces).
class TTableFaces
{
public:
    explicit TTableFaces(const std::string& family)
    {
        TFontCache& cache = systemFontCache();
        for (const bool bold : {false, true}) {
            const TFontCacheEntry* entry = family.empty() ? nullptr : cache.find(family, bold, false);
            if (!entry)
                entry = cache.find(kFallbackFontFamily, bold, false);
            m_faces[bold ? 1 : 0] = entry ? cache.metricsOf(*entry) : nullptr;
        }
    }

    // The widths of the characters of a text in em of the font size, with the width up to each.
    void measure(std::string_view text, bool bold, std::vector<std::size_t>& ends, std::vector<double>& upTo)
    {
        ends.clear();
        upTo.assign(1, 0.0);
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t next = i + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            ends.push_back(next);
            upTo.push_back(upTo.back() + characterWidth(text.substr(i, next - i), bold));
            i = next;
        }
    }
    double hyphen(bool bold) { return characterWidth("-", bold); }

private:
    // A long list repeats the same few characters: each is measured once.
    double characterWidth(std::string_view character, bool bold)
    {
        const TFontMetrics* face = m_faces[bold ? 1 : 0];
        if (!face)
            return bold ? 0.66 : 0.6;
        double& known = character.size() == 1 ? m_ascii[bold ? 1 : 0][static_cast<unsigned char>(character[0])]
                                              : m_others[bold ? 1 : 0][std::string(character)];
        if (known <= 0)
            known = face->textWidthEm(character);
        return known;
    }

    std::array<const TFontMetrics*, 2> m_faces{};
    std::array<std::array<double, 256>, 2> m_ascii{}; // 0 until measured
    std::array<std::unordered_map<std::string, double>, 2> m_others;
};

bool isLetter(unsigned char c)
{
    return c >= 0x80 || std::isalpha(c) != 0;
}

// Where a line may wrap inside a word besides the blanks: after a hyphen between letters ("Nord-Süd", never
// "S1-07"). The ends of the word's parts.
std::vector<std::size_t> wordParts(std::string_view word)
{
    std::vector<std::size_t> ends;
    if (!isNumberLike(word))
        for (std::size_t i = 1; i + 1 < word.size(); ++i)
            if (word[i] == '-' && isLetter(static_cast<unsigned char>(word[i - 1])) &&
                isLetter(static_cast<unsigned char>(word[i + 1])))
                ends.push_back(i + 1);
    ends.push_back(word.size());
    return ends;
}

// Where a word part breaks into pieces of at least four characters, each with the hyphen that shows at its end no
// wider than room (em): as few pieces as can be, each as long as fits. The character indexes after which it breaks;
// empty when it fits whole or cannot break so.
std::vector<std::size_t> piecesWithin(const std::vector<double>& upTo, double hyphen, double room)
{
    const std::size_t n = upTo.size() - 1;
    if (upTo[n] <= room || n < 2 * kShortestPiece)
        return {};
    // fits[i]: the characters from i on break into pieces that fit.
    std::vector<bool> fits(n + 1, false);
    fits[n] = true;
    for (std::size_t i = n - kShortestPiece + 1; i-- > 0;)
        for (std::size_t j = i + kShortestPiece; j <= n && !fits[i]; ++j)
            fits[i] =
                fits[j] && upTo[j] - upTo[i] + (j < n ? hyphen : 0.0) <= room && (j == n || n - j >= kShortestPiece);
    if (!fits[0])
        return {};
    std::vector<std::size_t> breaks;
    for (std::size_t i = 0; i < n;) {
        std::size_t next = n;
        while (!(fits[next] && (next == n || n - next >= kShortestPiece) && next - i >= kShortestPiece &&
                 upTo[next] - upTo[i] + (next < n ? hyphen : 0.0) <= room))
            --next;
        if (next < n)
            breaks.push_back(next);
        i = next;
    }
    return breaks;
}

// The narrowest a word part gets broken into pieces of at least four characters (the widest piece with its hyphen);
// a shorter part whole.
double narrowestPiece(const std::vector<double>& upTo, double hyphen)
{
    const std::size_t n = upTo.size() - 1;
    if (n < 2 * kShortestPiece)
        return upTo[n];
    // best[i]: the narrowest the characters from i on get.
    std::vector<double> best(n + 1, 0.0);
    for (std::size_t i = n - kShortestPiece + 1; i-- > 0;) {
        double narrowest = upTo[n] - upTo[i];
        for (std::size_t j = i + kShortestPiece; j + kShortestPiece <= n; ++j)
            narrowest = std::min(narrowest, std::max(upTo[j] - upTo[i] + hyphen, best[j]));
        best[i] = narrowest;
    }
    return best[0];
}

// What a column's cells need in em of the font size: the widest line, the widest word (lines wrap at blanks and
// after a hyphen between letters), and the widest piece of a word broken into pieces of at least four characters (a
// number or a date whole).
struct TEmNeeds {
    double line = 0;
    double word = 0;
    double piece = 0;
    bool any = false; // a cell with text
};

void addCell(TEmNeeds& need, const std::string& text, bool bold, TTableFaces& faces, bool pieces)
{
    need.any = true;
    std::vector<std::size_t> ends;
    std::vector<double> upTo;
    const double hyphen = faces.hyphen(bold);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        faces.measure(line, bold, ends, upTo);
        need.line = std::max(need.line, upTo.back());
        std::size_t wordStart = 0;
        while (wordStart <= line.size()) {
            std::size_t wordEnd = line.find(' ', wordStart);
            if (wordEnd == std::string_view::npos)
                wordEnd = line.size();
            const std::string_view word = line.substr(wordStart, wordEnd - wordStart);
            const bool whole = isNumberLike(word);
            std::size_t partStart = 0;
            for (const std::size_t partEnd : wordParts(word)) {
                const std::string_view part = word.substr(partStart, partEnd - partStart);
                faces.measure(part, bold, ends, upTo);
                need.word = std::max(need.word, upTo.back());
                if (pieces)
                    need.piece = std::max(need.piece, whole ? upTo.back() : narrowestPiece(upTo, hyphen));
                partStart = partEnd;
            }
            wordStart = wordEnd + 1;
        }
        start = end + 1;
    }
}

// The heading rows' needs and the values' per column.
struct TColumnEms {
    std::vector<TEmNeeds> headings;
    std::vector<TEmNeeds> values;
};

TColumnEms columnEms(const TTable& table, int columns, TTableFaces& faces, bool pieces)
{
    TColumnEms ems{std::vector<TEmNeeds>(static_cast<std::size_t>(columns)),
                   std::vector<TEmNeeds>(static_cast<std::size_t>(columns))};
    for (int r = 0; r < table.count(); ++r) {
        const TTableRow* row = table.row(r);
        const bool heading = row->Kind == kRowHeading;
        for (int c = 0; c < row->count() && c < columns; ++c) {
            const std::string text = row->cell(c)->GetText();
            if (!text.empty())
                addCell((heading ? ems.headings : ems.values)[static_cast<std::size_t>(c)], text, heading, faces,
                        pieces);
        }
    }
    return ems;
}

// How a table is set: the font size, the cell margins and the slack each column keeps, in twips, and whether words
// may break.
struct TTableSize {
    int halfPoints = 24;
    int margin = kCellMargin;
    int slack = 0;
    bool breaks = false;

    int twips(double em) const { return static_cast<int>(std::ceil(em * halfPoints * 10)); }
    // A cell's outer width for content of the given width; 0 for no content.
    int outer(double em, bool any) const { return any ? twips(em) + 2 * margin + slack : 0; }
    int room(int width) const { return width - 2 * margin - slack; }
};

// The size at halfPoints of a document whose font has documentHalfPoints: the margins drawn smaller with the text,
// and a quarter of the font size of slack for the word processor's own measure.
TTableSize sizeAt(int halfPoints, int documentHalfPoints, bool breaks)
{
    TTableSize size;
    size.halfPoints = halfPoints;
    size.margin = kCellMargin * halfPoints / documentHalfPoints;
    size.slack = halfPoints * 10 / 4;
    size.breaks = breaks;
    return size;
}

TCellNeeds cellNeedsAt(const TEmNeeds& need, const TTableSize& size)
{
    const int whole = size.outer(need.word, need.any);
    const int broken = size.breaks ? size.outer(need.piece, need.any) : whole;
    // A word part between hyphens is measured whole already; words break into pieces of four characters or more.
    return {size.outer(need.line, need.any), whole, whole, broken};
}

// The column widths in twips within the page's text width, found as the PDF lists find theirs: the lines whole when
// they fit, the room left shared evenly; else the headings wrap, then the values. Where the words do not fit whole,
// the table is set smaller (font and cell margins) until they do, down to 6 pt; only at that size do words break,
// into pieces of four characters or more. What still does not fit is narrowed evenly. size holds how the table is
// set.
std::vector<int> columnWidths(const TTable& table, int columns, int available, int documentHalfPoints,
                              TTableFaces& faces, TTableSize& size)
{
    const int floor = std::min(documentHalfPoints, kSmallestHalfPoints);
    TColumnEms ems = columnEms(table, columns, faces, false);
    const auto wholeFits = [&](const TTableSize& at) {
        long whole = 0;
        for (std::size_t c = 0; c < ems.headings.size(); ++c)
            whole += std::max(cellNeedsAt(ems.headings[c], at).minimum, cellNeedsAt(ems.values[c], at).minimum);
        return whole <= available;
    };
    int halfPoints = documentHalfPoints;
    while (halfPoints > floor && !wholeFits(sizeAt(halfPoints, documentHalfPoints, false)))
        --halfPoints;
    size = sizeAt(halfPoints, documentHalfPoints, false);
    if (!wholeFits(size)) {
        size.breaks = true;
        ems = columnEms(table, columns, faces, true);
    }
    std::vector<TColumnStages> stages;
    for (std::size_t c = 0; c < ems.headings.size(); ++c)
        stages.push_back(columnStages(cellNeedsAt(ems.headings[c], size), cellNeedsAt(ems.values[c], size)));
    const TColumnWidths fit =
        fitColumnWidths(std::move(stages), static_cast<std::size_t>(columns), available, available, nullptr);
    std::vector<int> widths(fit.widths.begin(), fit.widths.end());
    const int narrowest = 2 * size.margin + size.slack;
    long total = 0;
    for (int& width : widths)
        total += width = std::max(width, narrowest);
    if (total > available)
        for (int& width : widths)
            width = static_cast<int>(static_cast<long>(width) * available / total);
    return widths;
}

// The cell's text as runs' text elements: where the table is set at its smallest and a word does not fit its
// column, optional hyphens split it into pieces of four characters or more that do, so that the word processor
// breaks it there rather than anywhere.
std::string cellTextXml(const std::string& prefix, const std::string& text, bool bold, const TTableSize& size,
                        int width, TTableFaces& faces)
{
    if (!size.breaks)
        return textElement(prefix, text);
    const double room = static_cast<double>(size.room(width)) / (size.halfPoints * 10);
    const double hyphen = faces.hyphen(bold);
    std::vector<std::size_t> ends;
    std::vector<double> upTo;
    std::vector<std::size_t> cuts; // byte offsets in text
    std::size_t wordStart = 0;
    while (wordStart < text.size()) {
        std::size_t wordEnd = text.find_first_of(" \r\n\t", wordStart);
        if (wordEnd == std::string::npos)
            wordEnd = text.size();
        const std::string_view word = std::string_view(text).substr(wordStart, wordEnd - wordStart);
        if (!word.empty() && !isNumberLike(word)) {
            std::size_t partStart = 0;
            for (const std::size_t partEnd : wordParts(word)) {
                faces.measure(word.substr(partStart, partEnd - partStart), bold, ends, upTo);
                for (const std::size_t piece : piecesWithin(upTo, hyphen, room))
                    cuts.push_back(wordStart + partStart + ends[piece - 1]);
                partStart = partEnd;
            }
        }
        wordStart = wordEnd + 1;
    }
    if (cuts.empty())
        return textElement(prefix, text);
    std::string x;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        x += textElement(prefix, std::string_view(text).substr(from, cut - from)) + "<" + prefix + ":softHyphen/>";
        from = cut;
    }
    return x + textElement(prefix, std::string_view(text).substr(from));
}

std::string tableXml(const TTable& table, int columns, const std::string& prefix, int available, int documentHalfPoints,
                     const std::string& family)
{
    const std::string& w = prefix;
    TTableFaces faces(family);
    TTableSize set;
    const std::vector<int> widths = columnWidths(table, columns, available, documentHalfPoints, faces, set);
    // A table set smaller than the document's font says so in every run, and draws its cell margins smaller too.
    const bool smaller = set.halfPoints != documentHalfPoints;
    const std::string size = !smaller ? std::string()
                                      : "<" + w + ":sz " + w + ":val=\"" + std::to_string(set.halfPoints) + "\"/><" +
                                            w + ":szCs " + w + ":val=\"" + std::to_string(set.halfPoints) + "\"/>";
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
    x += "</" + w + ":tblBorders><" + w + ":tblLayout " + w + ":type=\"fixed\"/>";
    if (smaller) {
        const std::string margin = std::to_string(set.margin);
        x += "<" + w + ":tblCellMar><" + w + ":left " + w + ":w=\"" + margin + "\" " + w + ":type=\"dxa\"/><" + w +
             ":right " + w + ":w=\"" + margin + "\" " + w + ":type=\"dxa\"/></" + w + ":tblCellMar>";
    }
    x += "</" + w + ":tblPr><" + w + ":tblGrid>";
    for (const int width : widths)
        x += "<" + w + ":gridCol " + w + ":w=\"" + std::to_string(width) + "\"/>";
    x += "</" + w + ":tblGrid>";
    for (int r = 0; r < table.count(); ++r) {
        const TTableRow* row = table.row(r);
        const bool heading = row->Kind == kRowHeading;
        x += "<" + w + ":tr>";
        for (int c = 0; c < columns; ++c) {
            const int width = widths[static_cast<std::size_t>(c)];
            x += "<" + w + ":tc><" + w + ":tcPr><" + w + ":tcW " + w + ":w=\"" + std::to_string(width) + "\" " + w +
                 ":type=\"dxa\"/></" + w + ":tcPr>";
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
                x += cellTextXml(prefix, text, heading, set, width, faces) + "</" + w + ":r></" + w + ":p>";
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
    const std::string tbl =
        worddoc::tableXml(*table, columns, m_prefix, worddoc::textWidthTwips(xml, m_prefix),
                          worddoc::defaultFontHalfPoints(styles), worddoc::defaultFontFamily(styles));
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
