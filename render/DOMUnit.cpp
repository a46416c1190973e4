/*
 * Builds the blocks and words of the draw-element tree and wraps inline runs into output lines.
 * Blocks keep plain pointers to boxes and start-tag digests in one store owned by the root, which
 * they reach by climbing their parents. Wrapping takes a run's elements one at a time, fits each
 * to the available width, cuts a too wide word where pieces are allowed, and appends to the last
 * line or a new one. Only when the run is complete can its lines be measured and their elements
 * set on the line bottoms.
 */
#include "render/DOMUnit.h"

#include "render/CssNamedValues.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "render/StreamedRows.h"
#include "render/TableReflowUnit.h"
#include "render/XmlAsListUnit.h"

#include "foundation/TextChars.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace
{

const char* requestName(std::int32_t command)
{
    switch (command) {
    case TRequest::calcMinMaxWidth:
        return "calcMinMaxWidth";
    case TRequest::setBlockWidth:
        return "setBlockWidth";
    case TRequest::createWrappedLines:
        return "createWrappedLines";
    default:
        return "unknown request";
    }
}

// Works on bytes: C2 only ever starts a sequence in UTF-8, so the pair C2 AD cannot be found
// inside another character.
std::string withoutSoftHyphens(std::string_view text)
{
    if (text.find("\xC2\xAD") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xAD) {
            // Steps onto the AD byte; the loop's own increment then passes it.
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Code points that belong to the character before them: combining marks, variation selectors, skin tones and the
// joiner (which also takes the code point after it).
bool joinsThePrevious(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0x200D;
}

} // namespace

TDrawElementBasis::TDrawElementBasis(TBlockElement* parentBlock, TXmlElement* sourceElement)
    : source(sourceElement), parent(parentBlock)
{
}

TDrawElementBasis::~TDrawElementBasis() = default;

TErrorList* TDrawElementBasis::errors() const
{
    if (source)
        return source->errors();
    if (parent)
        return parent->errors();
    // Reached only without a source and a parent. A block then answers with the list set on it,
    // any other element with null.
    const auto* block = asBlock(this);
    return block ? block->errorsWithoutSource() : nullptr;
}

void TDrawElementBasis::execRequest(TRequest& request)
{
    addError(errors(), Status::FunctionCall,
             std::string(requestName(request.command)) + ": ERR VIRTUAL TDrawElementBasis.execRequest()");
}

void TDrawElementBasis::draw(TDrawOrderRec&, float, float)
{
    addError(errors(), Status::FunctionCall, "ERR VIRTUAL TDrawElementBasis.draw()");
}

TWort::TWort(TBlockElement* parentBlock, TXmlElement* sourceElement, std::string_view wordText)
    : TDrawElementBasis(parentBlock, sourceElement), text(withoutSoftHyphens(wordText))
{
}

// An "e" followed by U+0301 (two bytes) ends at from + 3. The result is past from whenever from
// lies inside the text, so a caller stepping from end to end always gets on.
std::size_t TWort::characterEnd(std::string_view text, std::size_t from)
{
    if (from >= text.size())
        return text.size();
    // A byte that starts no sequence stands for itself.
    const Utf8Sequence first = utf8ShapeAt(text, from);
    std::size_t end = from + std::max<std::size_t>(first.length, 1);
    // After a joiner the next code point is taken whatever it is, even when the joiner is the
    // first character.
    bool joined = first.length != 0 && first.codePoint == 0x200D;
    while (end < text.size()) {
        const Utf8Sequence next = utf8ShapeAt(text, end);
        // A byte that starts no sequence ends the character here and is left to stand for itself.
        if (next.length == 0 || !(joined || joinsThePrevious(next.codePoint)))
            break;
        joined = next.codePoint == 0x200D;
        end += next.length;
    }
    return end;
}

namespace
{

// Every block points here until setBox(), so m_box is never null.
const TBoxProps kNoBox{};

// Boxes that compare equal must hash alike, so mix in only what the comparison reads. A field left
// out costs collisions, not correctness.
struct BoxHash {
    std::size_t operator()(const TBoxProps& b) const noexcept
    {
        std::size_t h = 0;
        // The multiplication makes the order count: margins 1, 0 and 0, 1 mix differently.
        const auto mix = [&h](std::int64_t v) { h = h * 1000003u ^ std::hash<std::int64_t>{}(v); };
        for (const TCssLength* l : {&b.width, &b.minWidth, &b.maxWidth}) {
            mix(l->kind);
            mix(l->value);
        }
        for (std::int32_t v :
             {b.height, b.marginTop, b.marginRight, b.marginBottom, b.marginLeft, b.borderTop, b.borderRight,
              b.borderBottom, b.borderLeft, b.paddingTop, b.paddingRight, b.paddingBottom, b.paddingLeft, b.borderStyle,
              b.textAlign, b.verticalAlign, b.columnSpan})
            mix(v);
        mix(b.borderColor.color);
        mix(b.keepWithRowAbove);
        mix(b.breakInside);
        mix(b.repeatsAsHead);
        return h;
    }
};

} // namespace

// Node-based: a box or a digest keeps its address while others are added.
class TTreeShares
{
public:
    TErrorList* errorsWithoutSource = nullptr;
    std::unordered_set<TBoxProps, BoxHash> boxes;
    std::unordered_map<std::string, TSourceDigest> digests; // by what measuring reads of them
};

// Defined here because destroying the unique_ptr member needs the full TNamedValues, which the
// header only declares.
TSourceDigest::TSourceDigest() = default;
TSourceDigest::~TSourceDigest() = default;
TSourceDigest::TSourceDigest(TSourceDigest&&) noexcept = default;
TSourceDigest& TSourceDigest::operator=(TSourceDigest&&) noexcept = default;

TBlockElement::TBlockElement(TBlockElement* parentBlock, TXmlElement* sourceElement)
    : TDrawElementBasis(parentBlock, sourceElement),
      m_tagId(sourceElement ? sourceElement->tagId : std::int8_t{tagNone}), m_box(&kNoBox)
{
}

TBlockElement::~TBlockElement() = default;

void TBlockElement::useDigest(const TSourceDigest* digest)
{
    // The tag must be copied before the source is dropped. From then on errors() goes through the
    // parent.
    if (source)
        m_tagId = source->tagId;
    source = nullptr;
    m_digest = digest;
}

void TBlockElement::setStreamedRows(std::unique_ptr<TStreamedRows> rows)
{
    m_streamed = std::move(rows);
}

TElementsOfBlock& TBlockElement::ensureChildren()
{
    if (!m_children)
        m_children = std::make_unique<TElementsOfBlock>(this);
    return *m_children;
}

// Made on first use and owned by the root, so pointers taken from the store must not outlive the
// root.
TTreeShares& TBlockElement::shares()
{
    TBlockElement* root = this;
    while (root->parent)
        root = root->parent;
    if (!root->m_shares)
        root->m_shares = std::make_unique<TTreeShares>();
    return *root->m_shares;
}

// Looks at this block only, without climbing: a block below the root gives null.
TErrorList* TBlockElement::errorsWithoutSource() const
{
    return m_shares ? m_shares->errorsWithoutSource : nullptr;
}

void TBlockElement::setErrorsWithoutSource(TErrorList* errors)
{
    shares().errorsWithoutSource = errors;
}

void TBlockElement::setBox(const TBoxProps& box)
{
    // An equal box already stored is reused. As other blocks may point to it, a stored box is
    // never changed in place.
    m_box = &*shares().boxes.insert(box).first;
    // The resolver reads the CSS widths when it resolves, from the box the block holds now.
    m_resolver.setCss(&m_box->width, &m_box->minWidth, &m_box->maxWidth);
}

// Without declarations, with width "50%" and nothing else, the key is "-|3:50%0:0:0:0:". The
// leading "d" or "-" keeps an empty declaration list apart from none.
const TSourceDigest* TBlockElement::shareDigest(TSourceDigest digest)
{
    // Each text with its length before it, so that no two digests make one key.
    std::string key = digest.declarations ? "d" : "-";
    const auto add = [&key](const std::string& text) { key += std::to_string(text.size()) + ':' + text; };
    if (digest.declarations)
        for (const auto& declaration : *digest.declarations) {
            add(declaration->name());
            add(declaration->value());
        }
    key += '|';
    for (const std::string* attribute : {&digest.width, &digest.height, &digest.valign, &digest.align, &digest.colspan})
        add(*attribute);
    auto& digests = shares().digests;
    const auto found = digests.find(key);
    if (found != digests.end())
        return &found->second;
    return &digests.emplace(std::move(key), std::move(digest)).first->second;
}

void TBlockElement::fixBoxWidth(std::int32_t width)
{
    // Changes a copy, since the box may be shared with other blocks.
    TBoxProps fixed = box();
    fixed.width.setFixed(width);
    setBox(fixed);
}

void TBlockElement::addChild(std::unique_ptr<TDrawElementBasis> element)
{
    if (!m_children)
        m_children = std::make_unique<TElementsOfBlock>(this);
    m_children->add(std::move(element));
}

float TWrappedTextLine::lineHeight(bool lastLine) const
{
    // Text 20 high with factor 1.5 gives 30; as the last line of the run it gives its tallest
    // element.
    if (!lastLine && textHeight > 0 && lineHeightFactor > 0)
        return textHeight * lineHeightFactor;
    return tallest;
}

TWrappedLines::TWrappedLines(TOutputAdapter* adapter, std::int32_t availableWidth, TErrorList* errors)
    : m_adapter(adapter), m_availableWidth(availableWidth), m_errors(errors)
{
}

void TWrappedLines::addTextElement(TDrawElementBasis* element, std::vector<std::unique_ptr<TWort>>* pieces)
{
    if (!element)
        return;
    if (asBlock(element)) {
        addError(m_errors, Status::InternalError, "in TWrappedLines.addTextElement() ist kein TBlockElement erlaubt");
        return;
    }
    // Must come before the width test below, which would otherwise see a picture at its full size.
    if (m_availableWidth > 0)
        element->fitIntoLine(static_cast<float>(m_availableWidth));
    if (pieces && m_adapter && m_availableWidth > 0 && element->width > static_cast<float>(m_availableWidth)) {
        if (const auto* word = asWord(element); word && !isNumberLike(word->text) && addWordInPieces(*word, *pieces)) {
            m_wordsInPieces.push_back(word);
            return;
        }
    }
    appendToLine(element);
}

// Ends count characters, while characters.ends turns them into byte offsets. For ten one-byte
// characters and a break after 4, the ends become 4 and 10 and the pieces bytes 0 to 4 and 4 to
// 10.
bool TWrappedLines::addWordInPieces(const TWort& word, std::vector<std::unique_ptr<TWort>>& pieces)
{
    const std::string_view text = word.text;
    const TWordCharacters characters = measureCharacters(word, *m_adapter);
    std::vector<std::size_t> ends =
        wordLineEnds(characters, hyphenEnds(text, characters), static_cast<double>(m_availableWidth));
    // Nothing has been changed yet, so the caller can still append the word whole.
    if (ends.empty())
        return false;
    ends.push_back(characters.count());
    // Measuring needs the word's font set on the adapter; the one before is put back after the
    // loop.
    TFontProps* const before = m_adapter->currentFont();
    m_adapter->SetFont(word.style.font, false);
    std::size_t from = 0;
    for (const std::size_t end : ends) {
        const std::size_t first = from == 0 ? 0 : characters.ends[from - 1];
        const std::size_t last = characters.ends[end - 1];
        std::string pieceText(text.substr(first, last - first));
        // Its room was measured with the hyphen it shows.
        if (pieceHyphen(characters, end, characters.count()))
            pieceText += '-';
        auto piece = std::make_unique<TWort>(word.parent, nullptr, pieceText);
        piece->style = word.style;
        piece->width = static_cast<float>(std::max(0.0, m_adapter->textWidth(piece->text)));
        piece->height = word.height;
        // Each piece starts a line of its own, unless the last line is still of width 0. What
        // follows the word may share the last piece's line.
        if (!m_lines.empty() && m_lines.back().lineWidth > 0)
            m_lines.emplace_back();
        appendToLine(piece.get());
        // The line holds a bare pointer, which stays valid because moving the unique_ptr does not
        // move the piece.
        pieces.push_back(std::move(piece));
        from = end;
    }
    m_adapter->style.font = before;
    return true;
}

void TWrappedLines::appendToLine(TDrawElementBasis* element)
{
    if (m_lines.empty())
        m_lines.emplace_back();
    TWrappedTextLine* line = &m_lines.back();
    // At width 100 with 70 taken, an element of 30 still fits and one of 40 starts a new line. On
    // a line of width 0 even a too wide element is placed, as a new line would give it no more
    // room.
    if (line->lineWidth > 0 && element->width > static_cast<float>(m_availableWidth) - line->lineWidth) {
        m_lines.emplace_back();
        line = &m_lines.back();
    }
    const bool blank = isKind(element, TDrawKind::blank);
    // Also drops a blank that has just opened this line because it did not fit; the next element
    // then starts the line.
    if (blank && line->lineWidth == 0)
        return;
    element->xOffset = line->lineWidth;
    line->lineWidth += element->width;
    line->elements.push_back(element);
    // Pictures raise only the tallest height; the line spacing follows the last word or line break
    // that has a height.
    if (element->height > 0 && (isKind(element, TDrawKind::word) || isKind(element, TDrawKind::lineBreak))) {
        line->textHeight = element->height;
        line->lineHeightFactor = element->style.lineHeight;
    }
    line->tallest = std::max(line->tallest, element->height);
}

// Call it once the run is wrapped, since a later element can raise the tallest height. With
// tallest 30, a word 12 high gets offset 18.
void TWrappedLineList::alignLineBottoms()
{
    for (const TWrappedTextLine& line : m_lines)
        for (TDrawElementBasis* element : line.elements)
            element->yOffset = line.tallest > element->height ? line.tallest - element->height : 0;
}

void TWrappedLineList::measure(float& width, float& height) const
{
    width = 0;
    height = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        width = std::max(width, m_lines[i].lineWidth);
        // Two lines of text 20 high at factor 1.5 add up to 30 + 20 = 50.
        height += m_lines[i].lineHeight(i + 1 == m_lines.size());
    }
}
