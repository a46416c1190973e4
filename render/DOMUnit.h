#pragma once
// The draw-element tree the layout works on: one block per block container or cell of the HTML, and the inline
// elements (words, blanks, line breaks, pictures, style spans) in the order of the text. Inline runs are wrapped
// into output lines here too.
#include "foundation/ErrorUnit.h"
#include "render/ElementPool.h"
#include "render/StyleProps.h"
#include "render/WidthResolver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TBlockElement;
class TDrawElementBasis;
class TDomTable;
class TFullLines;
class TWort;
class TImageFile;
class TOutputAdapter;
class TNamedValues;
struct TTablePlacement;
class TStreamedRows;
class TTreeShares;
class TXmlElement;

// What measuring reads of a block's start tag: the declarations that apply to it (its style rules and its "style"
// attribute; nullptr when there are none) and the attributes that size and align it. Blocks whose tags read alike
// share one, so that a long table's cells need not keep their start tags until the whole tree is measured.
struct TSourceDigest {
    TSourceDigest();
    ~TSourceDigest();
    TSourceDigest(TSourceDigest&&) noexcept;
    TSourceDigest& operator=(TSourceDigest&&) noexcept;

    std::unique_ptr<TNamedValues> declarations;
    std::string width;
    std::string height;
    std::string valign;
    std::string align;
    std::string colspan;
};

// One layout request sent down the tree.
struct TRequest {
    enum Command : std::int32_t { calcMinMaxWidth = 0, setBlockWidth = 1, createWrappedLines = 2 };

    std::int32_t command = calcMinMaxWidth;
    TOutputAdapter* adapter = nullptr;
    TLengthContext lengthContext;
    float resultWidth = 0; // the last element measured
    float resultHeight = 0;
    float summedWidth = 0; // all inline elements side by side
    float widestItem = 0;
    float tallestItem = 0;
    float outerWidth = 0; // results of createWrappedLines
    float outerHeight = 0;
    bool breakWordsAnywhere = false; // the runs of the block being wrapped wrap or break a too wide word inside it
    std::vector<std::unique_ptr<TWort>>* wordPieces = nullptr; // where the pieces go (the enclosing table's)
    // calcMinMaxWidth: each block frees its own source and its inline elements' once measured (nothing reads them
    // later, and a long document's elements need not wait for the whole tree).
    bool releaseSources = false;
    // createWrappedLines of a tree laid out once: a run's list of elements goes once its lines hold them.
    bool finalLayout = false;
    // createWrappedLines: where the position pass will put this block (drawn from that corner), when a table whose
    // place is known by then may be positioned row by row as its rows are wrapped, each row's lines freed once its
    // drawing order is made: a long table's lines are then never all held at once. Null: every table waits for the
    // position pass.
    const TBlockElement* placeRoot = nullptr;
    float placeX = 0;
    float placeY = 0;
    TTablePlacement* placing = nullptr; // the table being placed row by row
};

// How the position pass stores a position: a table drawn smaller than it is laid out (a list too wide for its page)
// has its content laid out at its size and drawn smaller towards its corner, so that the rest of the document keeps
// its size. Positions are stored as the page shows them: offset + laid-out position x scale.
struct TDrawnScale {
    // In double: a long list's positions run into the millions, where a float's offset would lose a row's fraction.
    double offsetX = 0;
    double offsetY = 0;
    double scale = 1;

    float x(float laidOut) const { return static_cast<float>(offsetX + laidOut * scale); }
    float y(float laidOut) const { return static_cast<float>(offsetY + laidOut * scale); }
    // The scale inside a block laid out at (laidOutX, laidOutY) and drawn zoom times smaller from its corner.
    TDrawnScale inside(float laidOutX, float laidOutY, double zoom) const
    {
        const double s = scale * zoom;
        return {offsetX + laidOutX * (scale - s), offsetY + laidOutY * (scale - s), s};
    }
};

// One drawing pass over the tree.
struct TDrawOrderRec {
    enum Mode : std::int32_t { position = 0, paginate = 1, draw = 2 };

    TOutputAdapter* adapter = nullptr;
    std::int32_t mode = position;
    std::int32_t page = 1;
    float topMargin = 0;
    float pageContentHeight = 0;
    float bandStart = 0;
    float bandEnd = 0;
    float nextBandStart = 0; // 0 = nothing left
    TDrawnScale scale;       // the position pass: where the positions being stored are drawn
};

// The part of a block that one page shows where a page end cuts the block (a table row taller than a page): where
// the whole block would stand on this page (above the page for a part after the first) and the stretch of the page
// it is cut to. Each part draws its background and its whole frame.
struct TBlockPart {
    float y = 0;
    float clipTop = 0;
    float clipBottom = 0;
};

// One step of the drawing order: an inline element, a block before its content (its background) or a block after
// its content (its borders). The paginate and draw passes run over this flat list instead of the tree, so that a
// page costs only what is on it.
// The kind sits in the element pointer's two low bits (draw elements are aligned wider): a long list's order holds
// over a million visits.
class TDrawVisit
{
public:
    enum Kind : std::uint8_t { inlineElement = 0, blockStart = 1, blockEnd = 2 };

    TDrawVisit() = default;
    TDrawVisit(TDrawElementBasis* element, Kind kind) : m_bits(reinterpret_cast<std::uintptr_t>(element) | kind) {}

    TDrawElementBasis* element() const { return reinterpret_cast<TDrawElementBasis*>(m_bits & ~kKindBits); }
    Kind kind() const { return static_cast<Kind>(m_bits & kKindBits); }

private:
    static constexpr std::uintptr_t kKindBits = 3;
    std::uintptr_t m_bits = 0;
};
using TDrawOrder = std::vector<TDrawVisit, TLargeListAllocator<TDrawVisit>>;

// The lines' release while the drawing order is made: their heap goes back to the system a few times on the way,
// where it would otherwise stay resident, freed, beside the growing order.
class TLinesRelease
{
public:
    // visits: about how long the order gets; the heap is given back a few times on the way.
    explicit TLinesRelease(std::size_t visits = 0) : m_visitsPerReturn(visits / kReturns) {}
    void blockDone(std::size_t visitsMade);

private:
    static constexpr std::size_t kReturns = 4;
    std::size_t m_visitsPerReturn;
    std::size_t m_returnedAt = 0;
};

// A long document makes millions of elements: they come from the element pool.
// What a draw element is, for the paths that ask it of every element (a long list's layout asks millions of times,
// where a type test costs more than the rest of the step).
enum class TDrawKind : std::uint8_t { other, block, word, blank, lineBreak, picture, span };

class TDrawElementBasis : public TPooledObject
{
public:
    TDrawElementBasis(TBlockElement* parent, TXmlElement* source);
    virtual ~TDrawElementBasis();
    TDrawElementBasis(const TDrawElementBasis&) = delete;
    TDrawElementBasis& operator=(const TDrawElementBasis&) = delete;

    virtual void execRequest(TRequest& request);
    virtual void draw(TDrawOrderRec& order, float x, float y);
    virtual TDrawKind kind() const { return TDrawKind::other; }
    // Wrapped into a line of the given room: an element that can be drawn narrower (a picture) takes no more than
    // that; a word or a blank stays as it is.
    virtual void fitIntoLine(float) {}

    TErrorList* errors() const;

    float width = 0;
    float height = 0;
    float xOffset = 0; // inside the wrapped line
    float yOffset = 0;
    std::int32_t page = 0; // from the paginate pass
    float x = 0;           // absolute; after pagination relative to the page
    float y = 0;
    TXmlElement* source = nullptr;
    TBlockElement* parent = nullptr;
    TInlineStyle style;
};

class TWort : public TDrawElementBasis
{
public:
    // Soft hyphens (U+00AD) are removed from the text.
    TWort(TBlockElement* parent, TXmlElement* source, std::string_view text);
    void execRequest(TRequest& request) override;
    void draw(TDrawOrderRec& order, float x, float y) override;
    TDrawKind kind() const override { return TDrawKind::word; }
    // Where the character starting at from ends: a UTF-8 sequence and the marks and joined sequences after it.
    static std::size_t characterEnd(std::string_view text, std::size_t from);
    std::string text;
};

class TWhiteSpace : public TDrawElementBasis
{
public:
    using TDrawElementBasis::TDrawElementBasis;
    void execRequest(TRequest& request) override;
    void draw(TDrawOrderRec& order, float x, float y) override;
    TDrawKind kind() const override { return TDrawKind::blank; }
};

class TBR : public TDrawElementBasis
{
public:
    using TDrawElementBasis::TDrawElementBasis;
    void execRequest(TRequest& request) override;
    void draw(TDrawOrderRec& order, float x, float y) override;
    TDrawKind kind() const override { return TDrawKind::lineBreak; }
};

class TImg : public TDrawElementBasis
{
public:
    TImg(TBlockElement* parent, TXmlElement* source);
    ~TImg() override;
    void execRequest(TRequest& request) override;
    void draw(TDrawOrderRec& order, float x, float y) override;
    TDrawKind kind() const override { return TDrawKind::picture; }
    // A picture wider than the room its line has (or than its percentage max-width of that room) is drawn that
    // wide, its proportions kept: it never stands beyond its cell or the page.
    void fitIntoLine(float room) override;
    // No wider than room, its proportions kept.
    void fitInto(float room);
    std::unique_ptr<TImageFile> image;
    bool unreadable = false; // the file exists but holds no picture the engine can show (reported once)
    float maxWidthShare = 0; // a percentage max-width as a share of the line's room; 0 for none
};

// Start and end tags of span, b, i, u and font.
class TSpan : public TDrawElementBasis
{
public:
    using TDrawElementBasis::TDrawElementBasis;
    void execRequest(TRequest& request) override;
    void draw(TDrawOrderRec& order, float x, float y) override;
    TDrawKind kind() const override { return TDrawKind::span; }
    TInlineStyle savedStyle;
};

class TOther : public TDrawElementBasis
{
public:
    using TDrawElementBasis::TDrawElementBasis;
    void execRequest(TRequest& request) override;
    void draw(TDrawOrderRec& order, float x, float y) override;
};

// The children of a block, owned, in document order.
class TElementsOfBlock : public TPooledObject
{
public:
    explicit TElementsOfBlock(TBlockElement* owner) : m_owner(owner) {}
    TBlockElement* owner() const { return m_owner; }

    ~TElementsOfBlock();
    void add(std::unique_ptr<TDrawElementBasis> element) { m_items.push_back(std::move(element)); }
    int count() const { return static_cast<int>(m_items.size()); }
    // Null in the place of a child freed once drawn.
    TDrawElementBasis* item(int i) const { return m_items.at(static_cast<std::size_t>(i)).get(); }
    // Frees the child and all below it, its place left empty: only once nothing reads it any more (the pages that
    // show it are drawn).
    void freeItem(int i) { m_items.at(static_cast<std::size_t>(i)).reset(); }
    // Frees those of the children given, their places left empty.
    void freeItems(const std::vector<const TDrawElementBasis*>& elements);

    // calcMinMaxWidth rebuilds the full lines first; createWrappedLines keeps the content size.
    void execRequest(TRequest& request);
    TFullLines* fullLines() const { return m_fullLines.get(); }
    // The drawing order, once made, needs them no more.
    void releaseFullLines() { m_fullLines.reset(); }

    float contentWidth = 0;
    float contentHeight = 0;

private:
    void buildFullLines(TOutputAdapter& adapter);

    TBlockElement* m_owner;
    std::vector<std::unique_ptr<TDrawElementBasis>> m_items;
    std::unique_ptr<TFullLines> m_fullLines;
};

// What a table row is to the page ends: a row of the table's head (thead), repeated at the top of every later page
// the table goes on over; the first or a further row of a group kept whole on its page (a tbody with
// page-break-inside: avoid), whose first row is repeated where the group is taller than a page; or a plain row.
enum class TRowRole : std::uint8_t { plain, head, groupFirst, groupMember };

class TBlockElement : public TDrawElementBasis
{
public:
    TBlockElement(TBlockElement* parent, TXmlElement* source);
    ~TBlockElement() override;

    void execRequest(TRequest& request) override;
    void draw(TDrawOrderRec& order, float x, float y) override;
    TDrawKind kind() const override { return TDrawKind::block; }
    // The background over the outer box, when its colour is set, and the borders: what the block itself draws
    // before and after its content; of a block cut by page ends, the part the page shows.
    void drawBackground(TOutputAdapter& adapter, const TBlockPart* part = nullptr) const;
    void drawBorders(TOutputAdapter& adapter, const TBlockPart* part = nullptr) const;
    // Appends the block, its content in the order the draw pass takes it, and the block's end (to a
    // std::vector<TDrawVisit> or a TDrawOrder). With release each block's lines go once appended: a long
    // document's order then grows while its lines shrink, instead of beside all of them.
    template <class Visits> void appendDrawOrder(Visits& visits, TLinesRelease* release = nullptr);
    // The widest and the summed height of the text lines, nested blocks by their own lines.
    void contentExtent(float& width, float& height) const;
    // The tag of the source element; kept when the parsed document is freed after measuring.
    std::int32_t tagId() const;
    bool isBody() const;
    TWidthResolver& widthResolver() { return m_resolver; }
    // The rows and cells of a table block, once its width is set.
    TDomTable* domTable() const { return m_table.get(); }
    // The block's margins, borders, paddings and CSS widths as measured. Blocks of equal style share one (a long
    // table's cells would otherwise hold thousands of equal copies).
    const TBoxProps& box() const { return *m_box; }
    // Margin + border + padding per side, from the box (a long table holds a block per cell).
    std::int32_t leftExtras() const { return m_box->marginLeft + m_box->borderLeft + m_box->paddingLeft; }
    std::int32_t rightExtras() const { return m_box->marginRight + m_box->borderRight + m_box->paddingRight; }
    std::int32_t topExtras() const { return m_box->marginTop + m_box->borderTop + m_box->paddingTop; }
    std::int32_t bottomExtras() const { return m_box->marginBottom + m_box->borderBottom + m_box->paddingBottom; }
    std::int32_t verticalExtras() const { return topExtras() + bottomExtras(); }
    // The table columns a cell stands in (1 for any other block).
    std::size_t columnSpan() const { return static_cast<std::size_t>(m_box->columnSpan); }
    // A CSS width the table reflow fixes on its table.
    void fixBoxWidth(std::int32_t width);
    // How much smaller the block and its content are drawn than laid out (a table too wide for its room; 1 for
    // every other block), and the room it then takes in the flow of its parent.
    double drawnZoom() const;
    float flowWidth() const;
    float flowHeight() const;

    // Appends to the children, creating the list on first use.
    void addChild(std::unique_ptr<TDrawElementBasis> element);
    TElementsOfBlock* children() const { return m_children.get(); }
    // Where the errors of a tree whose source elements are freed go; set on the root.
    TErrorList* errorsWithoutSource() const;
    void setErrorsWithoutSource(TErrorList* errors);
    // Keeps what measuring reads of the start tag (shared through the root) and frees the tag. Refused, the tag
    // kept, where measuring it would report an error (it must come in its place among the others) or where an
    // element inside the block may still look up its tag: any child that keeps an element of its own.
    bool digestSource();
    const TSourceDigest* sourceDigest() const { return m_digest; }
    // Takes a digest made for an equal tag in its place and frees nothing: the caller owns the tag.
    void useDigest(const TSourceDigest* digest);
    // A table whose rows stay source text until each is laid out and drawn in turn (null for every other block).
    TStreamedRows* streamedRows() const { return m_streamed.get(); }
    void setStreamedRows(std::unique_ptr<TStreamedRows> rows);
    // The children list, made empty where there is none yet.
    TElementsOfBlock& ensureChildren();

    std::int32_t innerWidth = 0;
    std::int32_t outerWidth = 0;
    std::int32_t innerHeight = 0;
    std::int32_t outerHeight = 0;
    std::int32_t cssHeight = 0;
    TLengthContext lengthContext;
    // Set by the table reflow on a cell narrower than its longest word: its text runs then wrap such a word after
    // its hyphens, or break it, inside the cell instead of running out of it.
    bool breakWordsAnywhere = false;
    TRowRole rowRole = TRowRole::plain; // of a table row

private:
    std::int32_t m_tagId;
    const TBoxProps* m_box;
    const TSourceDigest* m_digest = nullptr; // in place of the freed start tag
    // What the tree's blocks share (boxes, digests, where errors go without a source), kept by its root only.
    std::unique_ptr<TTreeShares> m_shares;

    TTreeShares& shares();
    void setBox(const TBoxProps& box);
    // The root's copy of the digest, one per distinct digest.
    const TSourceDigest* shareDigest(TSourceDigest digest);

    void calcMinMaxWidth(TRequest& request);
    void releaseSources();
    void setBlockWidth(TRequest& request);
    void createWrappedLines(TRequest& request);

    std::unique_ptr<TElementsOfBlock> m_children;
    std::unique_ptr<TDomTable> m_table;
    std::unique_ptr<TStreamedRows> m_streamed;
    TWidthResolver m_resolver;
};

// The element as the kind it is, or null (in place of a type test).
inline TBlockElement* asBlock(TDrawElementBasis* element)
{
    return element && element->kind() == TDrawKind::block ? static_cast<TBlockElement*>(element) : nullptr;
}
inline const TBlockElement* asBlock(const TDrawElementBasis* element)
{
    return element && element->kind() == TDrawKind::block ? static_cast<const TBlockElement*>(element) : nullptr;
}
inline const TWort* asWord(const TDrawElementBasis* element)
{
    return element && element->kind() == TDrawKind::word ? static_cast<const TWort*>(element) : nullptr;
}
inline bool isKind(const TDrawElementBasis* element, TDrawKind kind)
{
    return element && element->kind() == kind;
}

// One output line of a wrapped inline run; the elements are not owned.
class TWrappedTextLine
{
public:
    std::vector<TDrawElementBasis*> elements;
    float lineWidth = 0;  // sum of the element widths
    float tallest = 0;    // tallest element
    float textHeight = 0; // of the last word or line break
    float lineHeightFactor = 0;

    // The tallest element, or text height x factor when both are given (not for the last line of a run).
    float lineHeight(bool lastLine) const;
};

// The output lines of one inline run, as wrapped: all a run keeps for the passes after the layout (a long table holds
// one per cell, so what the wrapping needs stays with TWrappedLines).
class TWrappedLineList : public TPooledObject
{
public:
    TWrappedLineList() = default;
    // Takes the lines over.
    explicit TWrappedLineList(TWrappedLineList&& wrapped) noexcept : m_lines(std::move(wrapped.m_lines)) {}

    // Sets every element's y offset so that the elements of a line stand on its bottom.
    void alignLineBottoms();
    // The widest line and the sum of the line heights.
    void measure(float& width, float& height) const;

    int count() const { return static_cast<int>(m_lines.size()); }
    const TWrappedTextLine& line(int i) const { return m_lines.at(static_cast<std::size_t>(i)); }

protected:
    std::vector<TWrappedTextLine> m_lines; // by value: most runs are one line
};

// Wraps one inline run at an available width.
class TWrappedLines : public TWrappedLineList
{
public:
    TWrappedLines(TOutputAdapter* adapter, std::int32_t availableWidth, TErrorList* errors);

    // Breaks before an element that does not fit any more, unless the line is still of width 0; blanks at the
    // start of a line are dropped. A block is refused. With pieces (and an adapter), a word wider than the available
    // width starts a new line and is laid out in pieces as the lines allow (wordLineEnds): after its hyphens, and a
    // part too wide for a line alone in pieces of four characters or more; the lines show the pieces, which are
    // kept in pieces (it must outlive the lines), in place of the word. A number or a date stays whole, and so does
    // a word that cannot break.
    void addTextElement(TDrawElementBasis* element, std::vector<std::unique_ptr<TWort>>* pieces = nullptr);

    std::int32_t availableWidth() const { return m_availableWidth; }
    TOutputAdapter* adapter() const { return m_adapter; }
    // The words the lines show in pieces instead, handed over.
    std::vector<const TDrawElementBasis*> takeWordsInPieces() { return std::move(m_wordsInPieces); }

private:
    void appendToLine(TDrawElementBasis* element);
    // False when the word stays whole.
    bool addWordInPieces(const TWort& word, std::vector<std::unique_ptr<TWort>>& pieces);

    TOutputAdapter* m_adapter;
    std::int32_t m_availableWidth;
    TErrorList* m_errors;
    std::vector<const TDrawElementBasis*> m_wordsInPieces;
};

// One run of inline elements between blocks or line breaks; the elements are not owned.
class TFullLineForText : public TPooledObject
{
public:
    explicit TFullLineForText(TFullLines* owner) : m_owner(owner) {}
    void execRequest(TRequest& request, TErrorList* errors);

    std::vector<TDrawElementBasis*> elements;
    std::unique_ptr<TWrappedLineList> wrappedLines;

private:
    TFullLines* m_owner;
};

// The flow items of one block: inline runs and child blocks, in order.
class TFullLines : public TPooledObject
{
public:
    struct Item {
        std::unique_ptr<TFullLineForText> text;
        TBlockElement* block = nullptr; // owned by the block's children
        std::int32_t rowGroup = -1;     // else a group of the table's streamed rows
        TStreamedRows* rows = nullptr;  // owned by the table
    };

    TFullLines(TElementsOfBlock* owner, bool horizontal) : m_owner(owner), m_horizontal(horizontal) {}

    void addElement(TDrawElementBasis* element);
    // The place of a group of streamed rows among the items, as a block would take it.
    void addRowGroup(TStreamedRows& rows, std::int32_t group);
    // Gives back what the lists reserved beyond their elements (a long table holds some ten of them per row).
    void shrinkToFit();
    void execRequest(TRequest& request, TErrorList* errors);
    // Positions, paginates or draws the items from the content origin.
    void draw(TDrawOrderRec& order, float x, float y, float availableWidth, const TBoxProps& box, TErrorList* errors);
    // One item of draw(), at (x, y), which then stand where the next item goes.
    static void drawItem(const Item& item, TDrawOrderRec& order, float& x, float& y, float availableWidth,
                         const TBoxProps& box, TErrorList* errors);
    // Moves (x, y) past the item as draw() does; false for a run without wrapped lines.
    static bool advancePast(const Item& item, float& x, float& y);
    template <class Visits> void appendDrawOrder(Visits& visits, TLinesRelease* release);
    template <class Visits> static void appendItemDrawOrder(const Item& item, Visits& visits, TLinesRelease* release);

    const std::vector<Item>& items() const { return m_items; }
    bool horizontal() const { return m_horizontal; }
    TElementsOfBlock* owner() const { return m_owner; }

private:
    TElementsOfBlock* m_owner;
    bool m_horizontal;
    std::vector<Item> m_items;
};

// A table positioned row by row while its rows are wrapped (TRequest::placeRoot): where the position pass puts the
// table, where its next item goes, and the drawing order of the items placed so far, which stands for the table's
// content once its lines are freed.
struct TTablePlacement {
    const TFullLines* lines = nullptr; // the table's own items
    float originX = 0;                 // the table's corner, as the position pass will find it
    float originY = 0;
    float x = 0; // where the next item goes
    float y = 0;
    float availableWidth = 0;
    std::size_t nextRow = 0;
    TDrawOrder visits;

    // Positions the item just wrapped (a row made as high as its tallest cell first), appends its drawing order
    // and frees its lines.
    void place(const TFullLines::Item& item, TBlockElement& table, TErrorList* errors);
};

// How much smaller the element is drawn than laid out: the zooms of the tables drawn smaller that hold it (or that
// it is), 1 for most.
double drawnZoomOf(const TDrawElementBasis& element);

// Where the position pass from root at (rootX, rootY) puts the block, worked out from the blocks before it, which
// must be wrapped; false where the block's place depends on what comes after it (a block above it aligned to the
// middle or bottom of its content), where it stands in a table drawn smaller, or the block is not below root.
bool placeInTree(const TBlockElement& block, const TBlockElement& root, float rootX, float rootY, float& x, float& y);
