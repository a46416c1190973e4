// Reading: one pass over the whole text with positions; each element's content is parsed by a recursive call,
// bounded by kXmlMaxDepth.
#include "store/XmlUnit.h"

#include "foundation/EncodingDetect.h"
#include "foundation/StatusMsgList.h"
#include "foundation/TextChars.h"
#include "foundation/TextEncoding.h"
#include "foundation/Utf16.h"
#include "platform/CodePage.h"

#include <filesystem>

namespace
{

// The angle brackets make a search match whole names only: "<b>" is not found within "<br>".
constexpr std::u16string_view kHtmlVoidTags = u"<br><img><meta><base><link><hr>";

std::u16string lowerAscii(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        c = asciiLower(c);
    return out;
}

bool hasNonBlank(std::u16string_view s)
{
    return !trimBlanks(s).empty();
}

} // namespace

namespace
{

// "&#n;" or "&#xh;" (0..65535) at pos: the character and the length of the reference; 0 when there is none. A
// reference is short, so the search for its ";" never runs through the rest of a long text.
std::size_t numericReferenceAt(std::u16string_view s, std::size_t pos, char16_t& unit)
{
    constexpr std::size_t kLongest = 9; // "&#x" + 5 digits + ";" or "&#" + 6 digits + ";"
    if (s.substr(pos, 2) != u"&#")
        return 0;
    std::size_t i = pos + 2;
    unsigned base = 10;
    if (i < s.size() && (s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    }
    const std::size_t digitsStart = i;
    unsigned value = 0;
    // For "&#65;" the loop stops at the ";" with value 65 and the function returns 5, the length
    // of the whole reference.
    for (; i < s.size() && i - pos < kLongest && s[i] != u';'; ++i) {
        const char16_t c = s[i];
        const int digit = digitValue(c, static_cast<int>(base));
        if (digit < 0)
            return 0;
        value = value * base + static_cast<unsigned>(digit);
        // Testing after each digit keeps value from overflowing. "&#x1F600;" goes past one UTF-16
        // unit and therefore stays in the text as written.
        if (value > 0xFFFF)
            return 0;
    }
    // Reached with no digits, at the end of the text, or at the length limit without a ";": none
    // of these is a reference.
    if (i == digitsStart || i >= s.size() || s[i] != u';')
        return 0;
    unit = static_cast<char16_t>(value);
    return i + 1 - pos;
}

} // namespace

std::u16string decodeXmlReferences(std::u16string_view text)
{
    if (text.find(u'&') == std::u16string_view::npos)
        return std::u16string(text);
    std::u16string numeric;
    numeric.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char16_t unit = 0;
        // Length 0 means that no reference starts here, and the unit is copied as it is.
        if (const std::size_t length = numericReferenceAt(text, i, unit)) {
            numeric += unit;
            i += length;
        } else {
            numeric += text[i++];
        }
    }
    static constexpr std::pair<std::u16string_view, char16_t> kNamed[] = {
        {u"&apos;", u'\''}, {u"&gt;", u'>'}, {u"&lt;", u'<'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}};
    std::u16string out;
    out.reserve(numeric.size());
    for (std::size_t i = 0; i < numeric.size();) {
        bool replaced = false;
        if (numeric[i] == u'&') {
            for (const auto& [entity, ch] : kNamed) {
                if (std::u16string_view(numeric).substr(i, entity.size()) == entity) {
                    out += ch;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += numeric[i++];
    }
    return out;
}

// Builds the tree by mutual recursion: parseElement reads one element's content and hands each
// start tag to parseChild, which calls parseElement for the new node. Each call returns the
// position where its caller goes on. Names and the error flag go to the document. The text is held
// as a view, so the caller must keep it alive during the parse.
class XmlParser
{
public:
    XmlParser(TOlvarXmlFile& doc, std::u16string_view text) : m_doc(doc), m_s(text) {}

    // Parses the content of node, whose start tag's inner text is tagText, from pos; the position after it.
    std::size_t parseElement(TOlvarXmlNode& node, std::u16string_view tagText, std::size_t pos, int depth)
    {
        node.children.clear();
        node.text.clear();
        node.attributeText.clear();
        node.attributes.reset();
        node.isEmpty = false;
        if (!tagText.empty() && tagText.front() == u'/') {
            m_doc.parseError = true;
            setHeader(node, tagText);
            if (m_doc.htmlMode)
                addHtmlNote(node, u"Unexpected tag: " + std::u16string(tagText));
            return pos;
        }
        // In HTML mode the void tags end here even without a "/". They have no end tag, so the
        // text after them would otherwise become their content.
        const bool emptyElement = setHeader(node, tagText);
        if (emptyElement || (m_doc.htmlMode && kHtmlVoidTags.find(u'<' + lowerAscii(node.nodeNameW()) + u'>') !=
                                                   std::u16string_view::npos)) {
            node.isEmpty = true;
            return pos;
        }

        // pieceStart marks the text not yet taken over and moves past each piece of markup. In
        // "<a>x<b>y</b>z</a>" the element a gets the text "xz": the pieces are joined, and their
        // place among the children is not kept.
        std::size_t pieceStart = pos;
        while (pos < m_s.size()) {
            if (m_s[pos] != u'<') {
                ++pos;
                continue;
            }
            appendPiece(node, pieceStart, pos);
            const std::u16string_view rest = m_s.substr(pos);
            // CDATA and comments are tested before ordinary tags because they may contain ">",
            // which would end a tag too early. The 9 and 4 skipped are the lengths of their
            // opening marks.
            if (rest.substr(1, 8) == u"![CDATA[") {
                pos = skipTo(pos + 9, u"]]>", &node.text);
            } else if (rest.substr(1, 3) == u"!--") {
                pos = skipTo(pos + 4, u"-->", nullptr);
            } else {
                std::size_t close = m_s.find(u'>', pos + 1);
                if (close == std::u16string_view::npos)
                    close = m_s.size();
                const std::u16string_view tag = trimBlanks(m_s.substr(pos + 1, close - pos - 1));
                pos = std::min(close + 1, m_s.size());
                if (tag.empty() || tag.front() == u'!' || tag.front() == u'?') {
                    // declaration, document type or processing instruction
                } else if (tag == u"/" || (tag.front() == u'/' && tag.substr(1) == node.nodeNameW())) {
                    return pos;
                } else if (tag.front() == u'/') {
                    // A wrong end tag does not close the element: in "<b>x</c>y</b>" b is read on
                    // to its own end tag and gets "xy". HTML mode also leaves a note and a child
                    // named "/c" in the tree.
                    m_doc.parseError = true;
                    if (m_doc.htmlMode) {
                        addHtmlNote(node,
                                    u"Unexpected end tag " + std::u16string(tag) + u", need /" + node.nodeNameW());
                        auto child = std::make_unique<TOlvarXmlNode>(&m_doc, &node);
                        setHeader(*child, tag);
                        node.children.push_back(std::move(child));
                    }
                } else if (depth + 1 >= kXmlMaxDepth) {
                    // Too deep to build: the tag is skipped, its content goes to this element.
                    m_doc.parseError = true;
                } else {
                    pos = parseChild(node, tag, pos, depth);
                }
            }
            pieceStart = pos;
        }
        // The root ends here, as does an element still open when the text runs out; parseError is
        // not set for that.
        appendPiece(node, pieceStart, pos);
        return pos;
    }

    // Name and attribute text of a start tag's inner text; true for an empty-element tag.
    bool setHeader(TOlvarXmlNode& node, std::u16string_view tagText)
    {
        bool empty = false;
        if (!tagText.empty() && tagText.back() == u'/' && tagText != u"/") {
            empty = true;
            tagText.remove_suffix(1);
        }
        // Trimmed again because a blank may stand before the removed slash: for "br /" the name is
        // "br", not "br" with empty attributes behind it.
        tagText = trimBlanks(tagText);
        std::size_t blank = 0;
        while (blank < tagText.size() && !isBlankChar(tagText[blank]))
            ++blank;
        node.nameIndex = m_doc.nameIndex(tagText.substr(0, blank));
        // The attribute text is stored raw; attributeList splits and decodes it on first use.
        node.attributeText = std::u16string(trimBlanks(tagText.substr(blank)));
        return empty;
    }

private:
    std::size_t parseChild(TOlvarXmlNode& node, std::u16string_view tag, std::size_t pos, int depth)
    {
        // The caller has checked the depth. With the root at 0, the deepest element built is at
        // 255.
        auto child = std::make_unique<TOlvarXmlNode>(&m_doc, &node);
        pos = parseElement(*child, tag, pos, depth + 1);
        // HTML elements with both text and children get their text moved into a last child:
        // "<p>a<b>c</b></p>" becomes p with the children b and span, the span holding "a".
        if (m_doc.htmlMode && !child->children.empty() && hasNonBlank(child->text)) {
            auto span = std::make_unique<TOlvarXmlNode>(&m_doc, child.get());
            span->nameIndex = m_doc.nameIndex(std::u16string_view(u"span"));
            span->text = std::move(child->text);
            child->text.clear();
            child->children.push_back(std::move(span));
        }
        // An empty element says nothing and is dropped, except a top element: "<Plan/>" is a document all the same.
        const bool keep = m_doc.htmlMode || depth == 0 || !child->attributeText.empty() || !child->text.empty() ||
                          !child->children.empty();
        // Dropping works from the inside out: in "<r><a><b/></a></r>" b goes first, which leaves a
        // empty, so a goes too and only the top element r stays.
        if (keep) {
            node.children.push_back(std::move(child));
            // Runs for kept elements only, inner ones before outer ones. During the call the
            // element is already among its parent's children, but a parent other than the root is
            // not yet attached to its own.
            if (m_doc.elementHook)
                m_doc.elementHook(*node.children.back());
        }
        return pos;
    }

    // Literal text up to the end mark (appended when target is given); the position after the mark.
    std::size_t skipTo(std::size_t from, std::u16string_view mark, std::u16string* target)
    {
        from = std::min(from, m_s.size());
        std::size_t end = m_s.find(mark, from);
        // Without an end mark everything up to the end of the text is taken, and the returned
        // position is limited to that end.
        if (end == std::u16string_view::npos)
            end = m_s.size();
        if (target)
            target->append(m_s.substr(from, end - from));
        return std::min(end + mark.size(), m_s.size());
    }

    void appendPiece(TOlvarXmlNode& node, std::size_t from, std::size_t to)
    {
        // Control characters such as tabs and line ends are cut at both ends, but spaces stay.
        // This happens before decoding, so a line break written as "&#10;" at the edge of a text
        // survives.
        while (from < to && m_s[from] <= 31)
            ++from;
        while (to > from && m_s[to - 1] <= 31)
            --to;
        if (from < to)
            node.text += decodeXmlReferences(m_s.substr(from, to - from));
    }

    void addHtmlNote(TOlvarXmlNode& node, const std::u16string& note)
    {
        auto div = std::make_unique<TOlvarXmlNode>(&m_doc, &node);
        div->nameIndex = m_doc.nameIndex(std::u16string_view(u"div"));
        div->text = note;
        node.children.push_back(std::move(div));
    }

    TOlvarXmlFile& m_doc;
    std::u16string_view m_s;
};

TOlvarXmlNode* TOlvarXmlNode::addChild(std::string_view tagText)
{
    if (!document)
        return nullptr;
    auto child = std::make_unique<TOlvarXmlNode>(document, this);
    // The parser gets no text because only its setHeader is used. No content is parsed, and
    // elementHook is not called for the new child.
    XmlParser parser(*document, std::u16string_view());
    const std::u16string tag = utf8ToUtf16(tagText);
    if (parser.setHeader(*child, tag))
        child->isEmpty = true;
    children.push_back(std::move(child));
    markModified();
    return children.back().get();
}

void TOlvarXmlFile::parseText(std::u16string_view text)
{
    // The caches can hold bare pointers into the old tree, so they are reset before that tree is
    // freed.
    resetCaches();
    parseError = false;
    m_root = std::make_unique<TOlvarXmlNode>(this, nullptr);
    // Whatever stands before the first "<" or after the last ">" is ignored: "x <a>1</a> y" is
    // parsed as "<a>1</a>". Without such a pair only an empty root results.
    const std::size_t first = text.find(u'<');
    const std::size_t last = text.rfind(u'>');
    const std::u16string_view content =
        (first == std::u16string_view::npos || last == std::u16string_view::npos || last < first)
            ? std::u16string_view()
            : text.substr(first, last - first + 1);
    XmlParser parser(*this, content);
    parser.parseElement(*m_root, u"_Root", 0, 0);
    // Cleared last, since an elementHook that changes nodes sets the flag during the parse.
    modified = false;
}

void TOlvarXmlFile::parseBytes(std::string_view bytes, std::uint16_t codePage)
{
    if (codePage == kCodePageUtf16LE) {
        parseText(utf16LEBytesToUnits(bytes));
        return;
    }
    if (codePage == kCodePageUtf8) {
        parseText(utf8ToUtf16(bytes));
        return;
    }
    std::u16string text = toUnicodeCP(bytes, codePage);
    // An empty result from non-empty bytes counts as a failed conversion, and the ANSI code page
    // is tried instead.
    if (text.empty() && !bytes.empty())
        text = toUnicodeCP(bytes, 0);
    parseText(text);
}

Status TOlvarXmlFile::load(const std::string& fileName)
{
    if (fileName.empty())
        return Status::FilenameMissing;
    // A call without a name leaves the document as it was; after this point every failure leaves
    // it empty.
    clear();
    std::error_code error;
    if (!std::filesystem::exists(fileName, error)) {
        logStatus(2, Status::CannotOpenFile, "TOlvarXmlFile.load()", {}, fileName);
        return Status::CannotOpenFile;
    }
    std::string bytes;
    const Status status = loadFileToString(bytes, fileName);
    if (!isOk(status)) {
        m_fileInfo = {};
        logStatus(3, status, "TOlvarXmlFile.load()", {}, fileName);
        return status;
    }
    int markLength = 0;
    const BOMType bom = detectBOM(bytes, markLength);
    const std::string_view body = std::string_view(bytes).substr(static_cast<std::size_t>(markLength));
    if (bom == BOMType::bomUTF16LE) {
        parseText(utf16LEBytesToUnits(body));
    } else if (bom == BOMType::bomUTF16BE) {
        // An odd last byte is cut off, so 5 bytes become 4, and each pair is then swapped to suit
        // the little-endian conversion.
        std::string swapped(body.substr(0, body.size() & ~std::size_t{1}));
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        parseText(utf16LEBytesToUnits(swapped));
    } else {
        // The byte-order mark decides first, then a declared charset. If neither gives a code
        // page, well-formed UTF-8 is taken as such: the bytes C3 A9 are read as UTF-8, while a
        // lone E9 is not well-formed and leaves 0, the ANSI code page.
        std::uint16_t codePage = 0;
        if (bom == BOMType::bomUTF8)
            codePage = kCodePageUtf8;
        else if (const std::string declared = findDeclaredCharset(body); !declared.empty())
            codePage = charsetNameToCodePage(declared);
        if (codePage == 0 && isWellFormedUtf8(body))
            codePage = kCodePageUtf8;
        // UTF-8 and UTF-16 are not checked for support because parseBytes converts them without a
        // system code page.
        if (codePage != 0 && codePage != kCodePageUtf8 && codePage != kCodePageUtf16LE &&
            !isCodePageSupported(codePage))
            codePage = 0;
        parseBytes(body, codePage);
    }
    m_fileName = fileName;
    getFileSizeAndTime(fileName, m_fileInfo);
    // Malformed content also ends with Ok; only parseError tells the caller about it.
    return Status::Ok;
}
