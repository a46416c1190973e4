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
#include <limits>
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

// An element's start tag found by its local name, whatever its prefix.
struct TFoundTag {
    std::size_t at = std::string_view::npos; // its "<"
    std::string_view text;                   // from "<" to ">"
    std::string prefix;                      // "w" of "<w:rFonts"; empty without one
    bool found() const { return at != std::string_view::npos; }
};

TFoundTag findTag(std::string_view xml, std::string_view localName, std::size_t from = 0)
{
    for (std::size_t pos = xml.find(localName, from); pos != std::string_view::npos;
         pos = xml.find(localName, pos + 1)) {
        const std::size_t after = pos + localName.size();
        if (pos == 0 || after >= xml.size() ||
            (xml[after] != ' ' && xml[after] != '/' && xml[after] != '>' && xml[after] != '\t' && xml[after] != '\r' &&
             xml[after] != '\n'))
            continue;
        std::size_t open = pos - 1;
        if (xml[open] == ':') {
            open = xml.find_last_of("<> \t\r\n\"", pos - 1);
            if (open == std::string_view::npos || xml[open] != '<')
                continue;
        } else if (xml[open] != '<') {
            continue;
        }
        const std::size_t close = xml.find('>', pos);
        if (close == std::string_view::npos)
            return {};
        const std::string prefix = pos - open > 1 ? std::string(xml.substr(open + 1, pos - open - 2)) : std::string();
        return {open, xml.substr(open, close + 1 - open), prefix};
    }
    return {};
}

std::string qualified(const std::string& prefix, std::string_view name)
{
    return prefix.empty() ? std::string(name) : prefix + ":" + std::string(name);
}

// The text from an element's start tag to its end tag (the whole element); empty when it is not closed.
std::string_view elementOf(std::string_view xml, const TFoundTag& tag, std::string_view localName)
{
    if (!tag.found())
        return {};
    if (tag.text.size() >= 2 && tag.text[tag.text.size() - 2] == '/')
        return tag.text;
    const std::string close = "</" + qualified(tag.prefix, localName) + ">";
    const std::size_t end = xml.find(close, tag.at);
    return end == std::string_view::npos ? std::string_view() : xml.substr(tag.at, end + close.size() - tag.at);
}

// The font a story's text is set in as far as the run properties name it: a face, or a theme's font ("minorHAnsi"),
// and a size in half points (0 where not named).
struct TRunFont {
    std::string family;
    std::string themeFont;
    int halfPoints = 0;
};

// What the run properties inside scope name, over what font holds already.
void readRunFont(std::string_view scope, TRunFont& font)
{
    const TFoundTag fonts = findTag(scope, "rFonts");
    if (fonts.found()) {
        // A theme's font takes precedence over the face named beside it, as word processors read it.
        const std::string theme = attributeOf(fonts.text, qualified(fonts.prefix, "asciiTheme"));
        const std::string ascii = attributeOf(fonts.text, qualified(fonts.prefix, "ascii"));
        if (!theme.empty()) {
            font.themeFont = theme;
            font.family.clear();
        } else if (!ascii.empty()) {
            font.family = ascii;
            font.themeFont.clear();
        }
    }
    const TFoundTag size = findTag(scope, "sz");
    if (size.found()) {
        const int halfPoints = std::atoi(attributeOf(size.text, qualified(size.prefix, "val")).c_str());
        if (halfPoints >= 8 && halfPoints <= 144)
            font.halfPoints = halfPoints;
    }
}

// The face a theme gives its major or minor font ("majorHAnsi", "minorAscii" ...); empty when it names none.
std::string themeFace(std::string_view theme, std::string_view themeFont)
{
    const std::string_view scheme = themeFont.starts_with("major")   ? "majorFont"
                                    : themeFont.starts_with("minor") ? "minorFont"
                                                                     : std::string_view();
    if (scheme.empty())
        return {};
    const std::string_view fonts = elementOf(theme, findTag(theme, scheme), scheme);
    const TFoundTag latin = findTag(fonts, "latin");
    return latin.found() ? attributeOf(latin.text, "typeface") : std::string();
}

// The face and size a table's paragraphs are set in without formatting of their own: the document's defaults, then
// its default paragraph style's, a theme's font looked up in the theme. 12 pt (what word processors take without
// one) and no face when none is named.
struct TDocumentFont {
    std::string family;
    int halfPoints = 24;
};

TDocumentFont documentFont(const std::string& styles, const std::string& theme)
{
    TRunFont font;
    const TFoundTag defaults = findTag(styles, "docDefaults");
    readRunFont(elementOf(styles, defaults, "docDefaults"), font);
    for (TFoundTag style = findTag(styles, "style"); style.found();
         style = findTag(styles, "style", style.at + style.text.size())) {
        const std::string isDefault = attributeOf(style.text, qualified(style.prefix, "default"));
        if (attributeOf(style.text, qualified(style.prefix, "type")) != "paragraph" ||
            (isDefault != "1" && isDefault != "true" && isDefault != "on"))
            continue;
        readRunFont(elementOf(styles, style, "style"), font);
        break;
    }
    TDocumentFont result;
    result.family = font.themeFont.empty() ? font.family : themeFace(theme, font.themeFont);
    if (font.halfPoints > 0)
        result.halfPoints = font.halfPoints;
    return result;
}

// The smallest font a list's table is set in while its words fit whole or in pieces, as the PDF lists are drawn no
// smaller: 6 pt. A list too wide even with its words in pieces goes further, as far as the pieces need.
constexpr int kSmallestHalfPoints = 2 * kSmallestTextPt;
// Nothing is set smaller than 1 pt: a table wider than that still is narrowed evenly.
constexpr int kLowestHalfPoints = 2;
// The word processor's own left and right cell margins at the document's font size.
constexpr int kCellMargin = 108;
// A broken word's pieces have at least this many letters (punctuation not counted), as the PDF's.
constexpr std::size_t kShortestPiece = 4;

// The faces a table's texts are measured in: the document's face, or Arial (what the index sends to a
// metric-compatible face) where it names none; regular for values, bold for headings. A face named but not installed
// is set by the word processor in one of its own choosing: each character then counts as wide as in the widest of
// the common faces. Where no font is installed a character counts 0.6 of the font size, a bold one a tenth more
// (wider than an average digit or letter of the common faces).
class TTableFaces
{
public:
    explicit TTableFaces(const std::string& family)
    {
        TFontCache& cache = systemFontCache();
        for (const bool bold : {false, true}) {
            std::vector<const TFontMetrics*>& faces = m_faces[bold ? 1 : 0];
            const TFontCacheEntry* named = family.empty() ? nullptr : cache.find(family, bold, false);
            if (named) {
                faces.push_back(cache.metricsOf(*named));
            } else {
                for (const std::string_view stand :
                     {kFallbackFontFamily, std::string_view("DejaVu Sans"), std::string_view("DejaVu Serif")}) {
                    if (const TFontCacheEntry* entry = cache.find(stand, bold, false))
                        faces.push_back(cache.metricsOf(*entry));
                    if (family.empty())
                        break;
                }
            }
            std::erase(faces, nullptr);
        }
    }

    // The characters of a text with their widths in em of the font size and their letters.
    TWordCharacters characters(std::string_view text, bool bold)
    {
        return wordCharacters(text, [this, bold](std::string_view c) { return characterWidth(c, bold); });
    }
    double width(std::string_view text, bool bold)
    {
        const TWordCharacters measured = characters(text, bold);
        return measured.width(0, measured.count());
    }
    double hyphen(bool bold) { return characterWidth("-", bold); }

private:
    // A long list repeats the same few characters: each is measured once.
    double characterWidth(std::string_view character, bool bold)
    {
        const std::vector<const TFontMetrics*>& faces = m_faces[bold ? 1 : 0];
        if (faces.empty())
            return bold ? 0.66 : 0.6;
        double& known = character.size() == 1 ? m_ascii[bold ? 1 : 0][static_cast<unsigned char>(character[0])]
                                              : m_others[bold ? 1 : 0][std::string(character)];
        if (known <= 0)
            for (const TFontMetrics* face : faces)
                known = std::max(known, face->textWidthEm(character));
        return known;
    }

    std::array<std::vector<const TFontMetrics*>, 2> m_faces;
    std::array<std::array<double, 256>, 2> m_ascii{}; // 0 until measured
    std::array<std::unordered_map<std::string, double>, 2> m_others;
};

// Where a line may wrap inside a word besides the blanks, by the PDF lists' rule (hyphenMayEndLine): after the
// hyphens between names, a figure staying whole with the letters it joins ("Werkstatt-/Halle-14-Tor", "S1-07",
// "K-47585-Ü"). The counts of characters of the word's parts, the last one the word's.
std::vector<std::size_t> wordParts(std::string_view word, const TWordCharacters& characters)
{
    std::vector<std::size_t> ends = hyphenEnds(word, characters);
    ends.push_back(characters.count());
    return ends;
}

// Whether the characters from..to of the word are a figure, which never breaks into pieces.
bool partIsFigure(std::string_view word, const TWordCharacters& characters, std::size_t from, std::size_t to)
{
    const std::size_t first = from == 0 ? 0 : characters.ends[from - 1];
    return to > from && isNumberLike(word.substr(first, characters.ends[to - 1] - first));
}

// The width of the characters from..to as one piece of a broken word: with the hyphen that shows at its end unless
// it ends the part.
double pieceWidth(const TWordCharacters& characters, std::size_t from, std::size_t to, std::size_t end, double hyphen)
{
    return characters.width(from, to) + (to < end ? hyphen : 0.0);
}

// Where the characters from..to of a word break into pieces of at least four letters, each with its hyphen no wider
// than room (em): as few pieces as can be, each as long as fits. The character counts after which it breaks; empty
// when it fits whole or cannot break so.
std::vector<std::size_t> piecesWithin(const TWordCharacters& characters, std::size_t from, std::size_t to,
                                      double hyphen, double room)
{
    if (characters.width(from, to) <= room || characters.letters(from, to) < 2 * kShortestPiece)
        return {};
    const auto fits = [&](std::size_t i, std::size_t j) {
        return characters.letters(i, j) >= kShortestPiece && pieceWidth(characters, i, j, to, hyphen) <= room;
    };
    // rest[i]: the characters from i on break into pieces that fit.
    std::vector<char> rest(to - from + 1, 0);
    rest[to - from] = 1;
    for (std::size_t i = to; i-- > from;)
        for (std::size_t j = i + 1; j <= to && !rest[i - from]; ++j)
            rest[i - from] = rest[j - from] && fits(i, j);
    if (!rest[0])
        return {};
    std::vector<std::size_t> breaks;
    for (std::size_t i = from; i < to;) {
        std::size_t next = to;
        while (!(rest[next - from] && fits(i, next)))
            --next;
        if (next < to)
            breaks.push_back(next);
        i = next;
    }
    return breaks;
}

// The narrowest the characters from..to of a word get broken into pieces of at least four letters (the widest piece
// with its hyphen); a part of fewer than eight letters whole.
double narrowestPiece(const TWordCharacters& characters, std::size_t from, std::size_t to, double hyphen)
{
    if (characters.letters(from, to) < 2 * kShortestPiece)
        return characters.width(from, to);
    // best[i]: the narrowest the characters from i on get; infinite where they cannot end in a piece of four.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<double> best(to - from + 1, kNone);
    best[to - from] = 0;
    for (std::size_t i = to; i-- > from;)
        for (std::size_t j = i + 1; j <= to; ++j) {
            const std::size_t letters = characters.letters(i, j);
            if (letters >= kShortestPiece && best[j - from] < kNone)
                best[i - from] =
                    std::min(best[i - from], std::max(pieceWidth(characters, i, j, to, hyphen), best[j - from]));
            // A longer piece splits into two narrower ones.
            if (letters >= 2 * kShortestPiece)
                break;
        }
    return best[0] < kNone ? best[0] : characters.width(from, to);
}

// What a column's cells need in em of the font size: the widest line, the widest word part (lines wrap at blanks
// and after hyphens), and the widest piece of a word broken into pieces of at least four letters (a word with a digit
// whole).
struct TEmNeeds {
    double line = 0;
    double word = 0;
    double piece = 0;
    bool any = false; // a cell with text
};

void addCell(TEmNeeds& need, const std::string& text, bool bold, TTableFaces& faces, bool pieces)
{
    need.any = true;
    const double hyphen = faces.hyphen(bold);
    // Lines end where the cell's text breaks them (textElement), so that a column is as wide as its widest line.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && lineEndAt(text, end) == 0)
            ++end;
        const std::string_view line = std::string_view(text).substr(start, end - start);
        need.line = std::max(need.line, faces.width(line, bold));
        std::size_t wordStart = 0;
        while (wordStart <= line.size()) {
            std::size_t wordEnd = line.find(' ', wordStart);
            if (wordEnd == std::string_view::npos)
                wordEnd = line.size();
            const std::string_view word = line.substr(wordStart, wordEnd - wordStart);
            const TWordCharacters characters = faces.characters(word, bold);
            std::size_t from = 0;
            for (const std::size_t to : wordParts(word, characters)) {
                need.word = std::max(need.word, characters.width(from, to));
                if (pieces)
                    need.piece = std::max(need.piece, partIsFigure(word, characters, from, to)
                                                          ? characters.width(from, to)
                                                          : narrowestPiece(characters, from, to, hyphen));
                from = to;
            }
            wordStart = wordEnd + 1;
        }
        start = end + std::max<std::size_t>(lineEndAt(text, end), 1);
    }
}

// A cell's text as the table prints it: a date and its time one figure, and no blanks at the start of a line, which
// the PDF lists do not draw either (a grid's cells begin with one): a word processor would indent the line by them
// and, where the figure after them then no longer fits, cut the figure.
std::string printedText(const TTableCell* cell)
{
    if (!cell)
        return {};
    const std::string joined = DateAndTimeJoined(cell->GetText());
    std::string text;
    text.reserve(joined.size());
    bool lineStart = true;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (const std::size_t lineEnd = lineEndAt(joined, i)) {
            text.append(joined, i, lineEnd);
            i += lineEnd - 1;
            lineStart = true;
        } else if (!(lineStart && joined[i] == ' ')) {
            text += joined[i];
            lineStart = false;
        }
    }
    return text;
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
            const std::string text = printedText(row->cell(c));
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

// The size at halfPoints of a document whose font has documentHalfPoints, with a quarter of the font size of slack
// for the word processor's own measure. At the document's size the cells keep the word processor's own margins; set
// smaller, the table writes margins of its own that leave each column, with the slack, the PDF lists' padding of
// half the font size each side, so that a list is set no smaller than the PDF's.
TTableSize sizeAt(int halfPoints, int documentHalfPoints, bool breaks)
{
    TTableSize size;
    size.halfPoints = halfPoints;
    size.slack = halfPoints * 10 / 4;
    size.margin = halfPoints == documentHalfPoints ? kCellMargin : (halfPoints * 10 - size.slack) / 2;
    size.breaks = breaks;
    return size;
}

TCellNeeds cellNeedsAt(const TEmNeeds& need, const TTableSize& size)
{
    const int whole = size.outer(need.word, need.any);
    const int broken = size.breaks ? size.outer(need.piece, need.any) : whole;
    // A word part between hyphens is measured whole already; words break into pieces of four letters or more.
    return {size.outer(need.line, need.any), whole, whole, broken};
}

// A column whose words break although the columns beside it could give it the room to keep them whole gets that
// room: taken from the columns that break theirs either way, down to their narrowest in pieces, and from what the
// others hold beyond their words, the most from the widest. The columns needing the least come first, so that as
// many columns as can keep their words whole (one common bound for the widest left "Hauptschlü-/ssel" beside a
// column that broke "Schließanlagenverwaltung" anyway).
void keepWordsWholeWhereRoomServes(const TColumnEms& ems, const TTableSize& size, std::vector<int>& widths)
{
    const std::size_t count = std::min(widths.size(), ems.headings.size());
    std::vector<int> whole(count);
    std::vector<int> floor(count); // the narrowest a column may go: its words whole, or in pieces where they break
    for (std::size_t c = 0; c < count; ++c) {
        const TEmNeeds& heading = ems.headings[c];
        const TEmNeeds& values = ems.values[c];
        whole[c] = std::max(size.outer(heading.word, heading.any), size.outer(values.word, values.any));
        floor[c] = widths[c] >= whole[c]
                       ? whole[c]
                       : std::max(size.outer(heading.piece, heading.any), size.outer(values.piece, values.any));
    }
    std::vector<std::size_t> breaking;
    for (std::size_t c = 0; c < count; ++c)
        if (widths[c] < whole[c])
            breaking.push_back(c);
    std::stable_sort(breaking.begin(), breaking.end(),
                     [&](std::size_t a, std::size_t b) { return whole[a] - widths[a] < whole[b] - widths[b]; });
    for (const std::size_t taker : breaking) {
        const int deficit = whole[taker] - widths[taker];
        const auto spareAbove = [&](int level) {
            long spare = 0;
            for (std::size_t c = 0; c < count; ++c)
                if (c != taker)
                    spare += std::max(0, widths[c] - std::max(floor[c], level));
            return spare;
        };
        if (spareAbove(0) < deficit)
            continue;
        // The highest level the other columns come down to that frees the room.
        int low = 0;
        int high = *std::max_element(widths.begin(), widths.end());
        while (low < high) {
            const int mid = low + (high - low + 1) / 2;
            if (spareAbove(mid) >= deficit)
                low = mid;
            else
                high = mid - 1;
        }
        int freed = 0;
        for (std::size_t c = 0; c < count; ++c)
            if (c != taker && widths[c] > std::max(floor[c], low + 1)) {
                freed += widths[c] - std::max(floor[c], low + 1);
                widths[c] = std::max(floor[c], low + 1);
            }
        // The last twips from the columns at the level itself.
        for (std::size_t c = 0; c < count && freed < deficit; ++c)
            if (c != taker && widths[c] > floor[c] && widths[c] >= low + 1) {
                --widths[c];
                ++freed;
            }
        widths[taker] += freed;
        floor[taker] = whole[taker];
    }
}

// The column widths in twips within the page's text width, found by the PDF lists' rule (fitColumnWidths): the lines
// whole when they fit, the room left shared evenly; else the headings wrap, then the values. Where the words do not
// fit whole, the table is set smaller (font and cell margins) until they do, down to 6 pt; only at that size do words
// break, into pieces of four letters or more, and a list that does not fit even so is set only as much smaller as
// its pieces need. A word with a digit is never narrower than itself. size holds how the table is set.
std::vector<int> columnWidths(const TTable& table, int columns, int available, int documentHalfPoints,
                              TTableFaces& faces, TTableSize& size)
{
    const int floor = std::min(documentHalfPoints, kSmallestHalfPoints);
    TColumnEms ems = columnEms(table, columns, faces, false);
    const auto fitAt = [&](const TTableSize& at) {
        std::vector<TColumnStages> stages;
        for (std::size_t c = 0; c < ems.headings.size(); ++c)
            stages.push_back(columnStages(cellNeedsAt(ems.headings[c], at), cellNeedsAt(ems.values[c], at)));
        return fitColumnWidths(std::move(stages), static_cast<std::size_t>(columns), available, available, nullptr);
    };
    // The largest size from `from` down to `lowest` at which the table fits: a zoom below 1 says how much smaller it
    // must be set, and the size that gives, rounded down to half points, is tried next.
    TColumnWidths fit;
    const auto largestFitting = [&](int from, int lowest, bool breaks) {
        int halfPoints = from;
        for (;;) {
            size = sizeAt(halfPoints, documentHalfPoints, breaks);
            fit = fitAt(size);
            if (fit.zoom >= 1.0 || halfPoints <= lowest)
                return;
            // Below the document's size the margins are narrower than the word processor's own: the zoom of the
            // document's size says nothing of the sizes under it but the next.
            const int scaled =
                halfPoints == documentHalfPoints ? halfPoints - 1 : static_cast<int>(std::floor(halfPoints * fit.zoom));
            halfPoints = std::max(lowest, std::min(halfPoints - 1, scaled));
        }
    };
    largestFitting(documentHalfPoints, floor, false);
    if (fit.zoom < 1.0) {
        ems = columnEms(table, columns, faces, true);
        largestFitting(floor, kLowestHalfPoints, true);
    }
    std::vector<int> widths(fit.widths.begin(), fit.widths.end());
    if (size.breaks && fit.zoom >= 1.0)
        keepWordsWholeWhereRoomServes(ems, size, widths);
    const int narrowest = 2 * size.margin + size.slack;
    long total = 0;
    for (int& width : widths)
        total += width = std::max(width, narrowest);
    // Wider than the page even at the lowest size: narrowed evenly, the word processor breaking where it must.
    if (total > available)
        for (int& width : widths)
            width = static_cast<int>(static_cast<long>(width) * available / total);
    return widths;
}

// The cell's text as runs' text elements, in a run of the properties given. In a word with a figure, after each
// hyphen where the lists' rule lets a line end, a blank too narrow to see: LibreOffice cut such a name that begins a
// line anywhere rather than after its hyphen ("Werkstatt-Halle-14-" / "Tor"), and the column holds each part whole.
// Where the table is set at its smallest and a word does not fit its column, optional hyphens split it into pieces of
// four letters or more that do, so that the word processor breaks it there rather than anywhere; a figure stays whole.
std::string cellTextXml(const std::string& prefix, const std::string& text, bool bold, const std::string& runProps,
                        const std::string& blankProps, const TTableSize& size, int width, TTableFaces& faces)
{
    const double room = static_cast<double>(size.room(width)) / (size.halfPoints * 10);
    const double hyphen = faces.hyphen(bold);
    std::vector<TextCut> cuts;
    std::size_t wordStart = 0;
    while (wordStart < text.size()) {
        const std::size_t wordEnd = wordEndFrom(text, wordStart);
        const std::string_view word = std::string_view(text).substr(wordStart, wordEnd - wordStart);
        if (!word.empty() && (size.breaks || word.find('-') != std::string_view::npos)) {
            const TWordCharacters characters = faces.characters(word, bold);
            // Only a word with a figure holds non-breaking hyphens; LibreOffice wraps the others after their hyphens.
            const bool figure = isNumberLike(word);
            std::size_t from = 0;
            for (const std::size_t to : wordParts(word, characters)) {
                if (size.breaks && !partIsFigure(word, characters, from, to))
                    for (const std::size_t piece : piecesWithin(characters, from, to, hyphen, room))
                        cuts.push_back({wordStart + characters.ends[piece - 1], TextCut::Kind::OptionalHyphen});
                if (to < characters.count() && figure)
                    cuts.push_back({wordStart + characters.ends[to - 1], TextCut::Kind::NarrowBlank});
                from = to;
            }
        }
        wordStart = wordEnd + std::max<std::size_t>(lineEndAt(text, wordEnd), 1);
    }
    return textElement(prefix, text, cuts, runProps, blankProps);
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
    // The heading rows the table starts with stand again at the top of every page the table continues on.
    const int repeated = table.HeaderRowCount();
    for (int r = 0; r < table.count(); ++r) {
        const TTableRow* row = table.row(r);
        const bool heading = row->Kind == kRowHeading;
        x += "<" + w + ":tr>";
        if (r < repeated)
            x += "<" + w + ":trPr><" + w + ":tblHeader/></" + w + ":trPr>";
        for (int c = 0; c < columns; ++c) {
            const int width = widths[static_cast<std::size_t>(c)];
            x += "<" + w + ":tc><" + w + ":tcPr><" + w + ":tcW " + w + ":w=\"" + std::to_string(width) + "\" " + w +
                 ":type=\"dxa\"/></" + w + ":tcPr>";
            const TTableCell* cell = c < row->count() ? row->cell(c) : nullptr;
            const std::string text = printedText(cell);
            if (text.empty()) {
                x += "<" + w + ":p/>";
            } else {
                x += "<" + w + ":p>";
                if (cell->IsRightAligned())
                    x += "<" + w + ":pPr><" + w + ":jc " + w + ":val=\"right\"/></" + w + ":pPr>";
                const std::string bold = heading ? "<" + w + ":b/><" + w + ":bCs/>" : std::string();
                const std::string runProps =
                    bold.empty() && size.empty() ? std::string() : "<" + w + ":rPr>" + bold + size + "</" + w + ":rPr>";
                // The narrow blank: one hundredth of a blank's width, in the run's size so that the line keeps its
                // height.
                const std::string blankProps =
                    "<" + w + ":rPr>" + bold + "<" + w + ":w " + w + ":val=\"1\"/>" + size + "</" + w + ":rPr>";
                x += "<" + w + ":r>" + runProps +
                     cellTextXml(prefix, text, heading, runProps, blankProps, set, width, faces) + "</" + w + ":r></" +
                     w + ":p>";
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
    std::string theme;
    for (const Member& member : m_members) {
        if (member.name == "word/styles.xml")
            styles = member.bytes;
        else if (theme.empty() && member.name.starts_with("word/theme/") && member.name.ends_with(".xml"))
            theme = member.bytes;
    }
    const worddoc::TDocumentFont font = worddoc::documentFont(styles, theme);
    const std::string tbl = worddoc::tableXml(*table, columns, m_prefix, worddoc::textWidthTwips(xml, m_prefix),
                                              font.halfPoints, font.family);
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
