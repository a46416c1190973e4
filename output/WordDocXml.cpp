// The main story's XML text: its paragraphs scanned (runs, texts, tabs and breaks) and edits put in place.
#include "output/WordDocInternal.h"

#include "foundation/MarkupEscape.h"
#include "render/TableReflowUnit.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace worddoc
{

namespace
{

// Writes one to four bytes, the lead byte telling the length and each later byte carrying six
// bits: U+00FC gives 0xC3 (0xC0 | 3) and 0xBC (0x80 | 0x3C). The last branch checks no upper
// bound; unescapeXml turns away values above 0x10FFFF before it calls.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// XML character data with its entities and character references resolved.
std::string unescapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // A single pass, so what an entity resolves to is not read again: an escaped ampersand
    // followed by "lt;" ends as those four characters, not as a less-than sign.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t semi = text.find(';', i);
        // The semicolon must come within ten characters, which is enough for "#x10FFFF". A bare
        // ampersand is thus not paired with a distant semicolon but copied as it stands.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // A malformed or out-of-range number, such as "#12a", leaves the ampersand in place;
            // the loop then copies the rest as plain text, so no character is lost.
            if (digits.empty() || *end || cp == 0 || cp > 0x10FFFF) {
                out += text[i];
                continue;
            }
            appendUtf8(out, static_cast<std::uint32_t>(cp));
        } else {
            out += text[i];
            continue;
        }
        i = semi;
    }
    return out;
}

} // namespace

// Expects i at the tag's opening bracket. A closing bracket inside a quoted attribute value does
// not count, and a quote of the other kind does not end the value. The result npos means the tag
// is never closed; scanParagraphs stops there.
std::size_t tagEnd(const std::string& xml, std::size_t i)
{
    char quote = 0;
    for (std::size_t k = i + 1; k < xml.size(); ++k) {
        const char c = xml[k];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return k;
        }
    }
    return std::string::npos;
}

// Takes either kind of quote and spaces around the equals sign. An empty result stands for a
// missing attribute as well as for an empty value, so a caller cannot tell the two apart.
std::string attributeOf(std::string_view tag, std::string_view name)
{
    for (std::size_t pos = tag.find(name); pos != std::string_view::npos; pos = tag.find(name, pos + 1)) {
        // White space must stand before the name, or "val" would match the tail of "w:val"; a
        // prefixed attribute has to be asked for with its prefix. A longer name that merely starts
        // the same fails at the test for the equals sign.
        if (pos == 0 || (tag[pos - 1] != ' ' && tag[pos - 1] != '\t' && tag[pos - 1] != '\n' && tag[pos - 1] != '\r'))
            continue;
        std::size_t k = pos + name.size();
        while (k < tag.size() && tag[k] == ' ')
            ++k;
        if (k >= tag.size() || tag[k] != '=')
            continue;
        ++k;
        while (k < tag.size() && tag[k] == ' ')
            ++k;
        if (k >= tag.size() || (tag[k] != '"' && tag[k] != '\''))
            continue;
        const std::size_t end = tag.find(tag[k], k + 1);
        if (end == std::string_view::npos)
            return {};
        return unescapeXml(tag.substr(k + 1, end - k - 1));
    }
    return {};
}

// Walks the text tag by tag without building a tree. The positions stored are byte offsets into
// xml and hold only until it is edited. A piece's text is already unescaped, so its length can
// differ from that of its element's content.
std::vector<Paragraph> scanParagraphs(const std::string& xml, const std::string& prefix)
{
    const std::string pTag = prefix + ":p";
    const std::string rTag = prefix + ":r";
    const std::string tTag = prefix + ":t";
    const std::string tabTag = prefix + ":tab";
    const std::string brTag = prefix + ":br";
    const std::string crTag = prefix + ":cr";
    const std::string tClose = "</" + tTag;
    std::vector<Paragraph> done;
    // Paragraphs can nest, as a text box inside a run holds its own, so the unfinished ones form a
    // stack and a piece goes to the innermost. One that is never closed does not reach done.
    std::vector<Paragraph> open;
    int runDepth = 0;
    std::size_t i = 0;
    while ((i = xml.find('<', i)) != std::string::npos) {
        if (xml.compare(i, 4, "<!--") == 0) {
            const std::size_t e = xml.find("-->", i + 4);
            i = e == std::string::npos ? xml.size() : e + 3;
            continue;
        }
        if (xml.compare(i, 9, "<![CDATA[") == 0) {
            const std::size_t e = xml.find("]]>", i + 9);
            i = e == std::string::npos ? xml.size() : e + 3;
            continue;
        }
        const std::size_t e = tagEnd(xml, i);
        if (e == std::string::npos)
            break;
        const bool closing = i + 1 < xml.size() && xml[i + 1] == '/';
        const bool empty = xml[e - 1] == '/';
        const std::size_t ns = i + (closing ? 2 : 1);
        std::size_t ne = ns;
        while (ne < e && xml[ne] != ' ' && xml[ne] != '/' && xml[ne] != '\t' && xml[ne] != '\r' && xml[ne] != '\n')
            ++ne;
        // The whole name is compared, up to a blank or slash, so that "w:pPr" is not taken for
        // "w:p".
        const std::string_view name(xml.data() + ns, ne - ns);
        if (name == pTag) {
            if (closing) {
                if (!open.empty()) {
                    open.back().end = e + 1;
                    done.push_back(std::move(open.back()));
                    open.pop_back();
                }
            } else if (!empty) {
                open.emplace_back();
                open.back().start = i;
            }
        } else if (name == rTag) {
            // Held at zero, so that a stray closing tag cannot push the count below it and hide
            // the pieces of the next run.
            if (!empty)
                runDepth = std::max(0, runDepth + (closing ? -1 : 1));
        } else if (name == tTag && !closing) {
            TextPiece piece;
            piece.elemStart = i;
            if (empty) {
                piece.elemEnd = e + 1;
            } else {
                // The content is taken in one step up to the closing tag, so it is not scanned for
                // tags itself. Where that tag is missing the scan ends, and paragraphs still open
                // are dropped.
                const std::size_t close = xml.find(tClose, e + 1);
                const std::size_t closeEnd = close == std::string::npos ? close : xml.find('>', close);
                if (closeEnd == std::string::npos)
                    break;
                piece.text = unescapeXml(std::string_view(xml).substr(e + 1, close - e - 1));
                piece.elemEnd = closeEnd + 1;
            }
            const std::size_t next = piece.elemEnd;
            if (!open.empty() && runDepth > 0)
                open.back().pieces.push_back(std::move(piece));
            i = next;
            // Tab stops in paragraph properties share their element name with the tab character;
            // for a paragraph outside any run, asking for an open run tells them apart.
            continue;
        } else if (!closing && runDepth > 0 && !open.empty() && (name == tabTag || name == brTag || name == crTag)) {
            TextPiece piece;
            piece.elemStart = i;
            piece.elemEnd = e + 1;
            piece.separator = name == tabTag ? '\t' : '\n';
            open.back().pieces.push_back(std::move(piece));
        }
        i = e + 1;
    }
    // An inner paragraph closes before the one around it, so done is in closing order until sorted
    // into document order.
    std::sort(done.begin(), done.end(), [](const Paragraph& a, const Paragraph& b) { return a.start < b.start; });
    for (Paragraph& p : done) {
        // merged and pieceOf grow in step, one entry per byte: the pieces "ab", a tab and "c" give
        // pieceOf 0, 0, 1, 2. replacementEdits goes back from a hit to its elements this way, so
        // kSeparator has to stay a single byte.
        for (std::size_t k = 0; k < p.pieces.size(); ++k) {
            const TextPiece& piece = p.pieces[k];
            if (piece.separator) {
                p.merged += kSeparator;
                p.pieceOf.push_back(k);
            } else {
                p.merged += piece.text;
                p.pieceOf.insert(p.pieceOf.end(), piece.text.size(), k);
            }
        }
    }
    return done;
}

// Returns the line end's length in bytes, 0 where none stands at i. CR LF counts as one end of 2
// bytes, so it yields one break and not two.
std::size_t lineEndAt(std::string_view text, std::size_t i)
{
    if (i >= text.size())
        return 0;
    switch (text[i]) {
    case '\r':
        return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    case '\n':
    case '\v':
    case '\f':
        return 1;
    default:
        break;
    }
    // A text joined by other line ends than CR LF (pasted from a word processor, read from another system) must not
    // run its lines together: the vertical tab and form feed cannot stand in XML at all, and a word processor shows
    // NEL and the separators as a blank or nothing.
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("\xC2\x85"))
        return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9"))
        return 3;
    return 0;
}

// Returns i itself when a blank or line end stands there, so a caller that loops has to make its
// own step forward, as textElement does.
std::size_t wordEndFrom(std::string_view text, std::size_t i)
{
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && lineEndAt(text, i) == 0)
        ++i;
    return i;
}

std::string textElement(const std::string& prefix, std::string_view text)
{
    return textElement(prefix, text, {}, {}, {});
}

// The result belongs inside an open run: at each tab, break or special hyphen the text element is
// closed, the mark inserted and a new element opened. The cuts must be sorted by position, and one
// at or past the text's end is not applied. runProps and blankProps go in as raw markup,
// unescaped.
std::string textElement(const std::string& prefix, std::string_view text, const std::vector<TextCut>& cuts,
                        const std::string& runProps, const std::string& blankProps)
{
    // Without the preserve attribute a reader may drop blanks at an element's ends, and the
    // splitting below can put blanks there.
    const std::string open = "<" + prefix + ":t xml:space=\"preserve\">";
    const std::string close = "</" + prefix + ":t>";
    std::string out = open;
    // A word processor wraps a line after any hyphen: in a word with a digit only those between names stay so
    // (hyphenMayEndLine, the PDF lists' rule); the others are non-breaking, as a figure broken ("2030-10-09",
    // "[Z-7]", "K-47585-Ü") reads as other values.
    std::size_t wordStart = 0;
    std::size_t wordEnd = 0;
    bool figure = false;
    auto cut = cuts.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (; cut != cuts.end() && cut->at <= i; ++cut) {
            // With sorted cuts, only one inside a line end of several bytes can lie behind i, as
            // the loop jumps over those bytes; it is dropped.
            if (cut->at < i)
                continue;
            // An optional hyphen stays within the run. The other kind ends the run, puts one blank
            // in a run with blankProps and opens a third with runProps, so the run's closing tag
            // after this text still has its partner.
            if (cut->kind == TextCut::Kind::OptionalHyphen)
                out += close + "<" + prefix + ":softHyphen/>" + open;
            else
                out += close + "</" + prefix + ":r><" + prefix + ":r>" + blankProps + "<" + prefix +
                       ":t xml:space=\"preserve\"> </" + prefix + ":t></" + prefix + ":r><" + prefix + ":r>" +
                       runProps + open;
        }
        const char c = text[i];
        // The word is measured once, at its first byte, and the verdict serves all its hyphens. A
        // blank gives an empty word, so wordEnd is moved one past it to have the next byte
        // measured afresh.
        if (i >= wordEnd) {
            wordStart = i;
            wordEnd = wordEndFrom(text, i);
            figure = wordEnd > i && isNumberLike(text.substr(i, wordEnd - i));
            wordEnd = std::max(wordEnd, i + 1);
        }
        if (const std::size_t lineEnd = lineEndAt(text, i)) {
            // A break of the run, not a new paragraph: a value's place and a list's cell are one paragraph each.
            i += lineEnd - 1;
            out += close + "<" + prefix + ":br/>" + open;
        } else if (c == '-' && figure &&
                   !hyphenMayEndLine(text.substr(wordStart, wordEnd - wordStart), i - wordStart)) {
            out += close + "<" + prefix + ":noBreakHyphen/>" + open;
        } else if (c == '\t') {
            out += close + "<" + prefix + ":tab/>" + open;
        } else {
            appendMarkupEscaped(out, std::string_view(&text[i], 1), kEscapeWordText);
        }
    }
    return out + close;
}

// The hits must be in ascending order, must not overlap, and each must be at least one byte long
// and lie within merged. The edits are only collected here; their offsets are those of the scanned
// text, for applyEdits to use.
void replacementEdits(const Paragraph& p, const std::vector<Hit>& hits, const std::string& prefix,
                      std::vector<Edit>& edits)
{
    std::vector<std::string> texts(p.pieces.size());
    std::vector<bool> changed(p.pieces.size(), false);
    std::size_t h = 0;
    for (std::size_t j = 0; j < p.merged.size();) {
        if (h < hits.size() && hits[h].pos == j) {
            // The value goes wholly into the piece where the hit starts, and later pieces lose
            // their covered bytes. With "Dear {na" and "me}!", a hit at 5 of length 6 and the
            // value "Ann", the pieces become "Dear Ann" and "!".
            texts[p.pieceOf[j]] += *hits[h].value;
            for (std::size_t k = p.pieceOf[j]; k <= p.pieceOf[j + hits[h].length - 1]; ++k)
                changed[k] = true;
            j += hits[h].length;
            ++h;
            continue;
        }
        if (!p.pieces[p.pieceOf[j]].separator)
            texts[p.pieceOf[j]] += p.merged[j];
        ++j;
    }
    // Elements no hit touched are not rewritten and keep their markup byte for byte; a tab or
    // break is left standing even where a hit covers it.
    for (std::size_t k = 0; k < p.pieces.size(); ++k)
        if (changed[k] && !p.pieces[k].separator)
            edits.push_back({p.pieces[k].elemStart, p.pieces[k].elemEnd, textElement(prefix, texts[k])});
}

// Returns by how many bytes xml grew, negative if it shrank: 10 bytes replaced by 14 and 8 by 5
// give 1. The edits must not overlap, and the caller's vector comes back reordered.
std::ptrdiff_t applyEdits(std::string& xml, std::vector<Edit>& edits)
{
    // Working from the back keeps the offsets of the edits still to come valid, since a
    // replacement moves only what follows it.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
    std::ptrdiff_t delta = 0;
    for (const Edit& e : edits) {
        xml.replace(e.start, e.end - e.start, e.text);
        delta += static_cast<std::ptrdiff_t>(e.text.size()) - static_cast<std::ptrdiff_t>(e.end - e.start);
    }
    return delta;
}

} // namespace worddoc
