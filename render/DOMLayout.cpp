// The three layout requests on the draw-element tree: measuring content, resolving block widths, wrapping lines.
#include "render/DOMUnit.h"

#include "render/CssNamedValues.h"
#include "render/ElementPool.h"
#include "render/HtmlEntities.h"
#include "render/HtmlUnit.h"
#include "render/ImageFile.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "render/StreamedRows.h"
#include "render/TableReflowUnit.h"
#include "render/XmlAsListUnit.h"

#include "foundation/TextChars.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace
{

// Overwrites the result of the last item and adds it to the running figures of the line: widths
// add up, while widest and tallest keep the maximum. Items 40, 5 and 60 wide give a summed width
// of 105 and a widest item of 60. The running figures must be zeroed before the first item, as
// TFullLineForText::execRequest does.
void keepItem(TRequest& request, float width, float height)
{
    request.resultWidth = width;
    request.resultHeight = height;
    request.summedWidth += width;
    request.widestItem = std::max(request.widestItem, width);
    request.tallestItem = std::max(request.tallestItem, height);
}

// The element's computed style with its "style" attribute added with replacement (get() is nullptr when both are
// empty). It stays on the element only while it is applied: every layout works it out anew, and a long document
// would otherwise keep a copy of its rules' declarations per element.
class TAppliedDeclarations
{
public:
    // The computed style comes first and the attribute second, so the attribute replaces a value
    // that both give. The pointer from get() ends with this object, and the element must outlive
    // it. Two of these on one element at a time would not work, since the first to go drops the
    // declarations of both.
    explicit TAppliedDeclarations(TXmlElement& element) : m_element(element)
    {
        if (THtml* document = element.owner() ? element.owner()->document() : nullptr)
            document->computeStyle(element);
        const std::string inlineStyle = element.getAttribute("style", true);
        if (!inlineStyle.empty()) {
            if (!element.computedStyle)
                element.computedStyle = std::make_unique<TNamedValues>(element.errors());
            element.computedStyle->addNamedValues(inlineStyle, true);
        }
    }
    ~TAppliedDeclarations() { m_element.computedStyle.reset(); }
    TAppliedDeclarations(const TAppliedDeclarations&) = delete;
    TAppliedDeclarations& operator=(const TAppliedDeclarations&) = delete;

    TNamedValues* get() const { return m_element.computedStyle.get(); }

private:
    TXmlElement& m_element;
};

// The heading test is a range check, so it needs the tag numbers from tagH1 to tagH6 to follow one
// another without a foreign tag between them.
bool isSizedBlockTag(std::int32_t tag)
{
    return tag == tagDiv || tag == tagP || (tag >= tagH1 && tag <= tagH6);
}

// About how many visits the block's content adds to the drawing order: two for a block, one for an inline element.
std::size_t drawVisitsBelow(const TBlockElement& block)
{
    // Walks the tree with a work list instead of recursion, so depth costs no stack. The block
    // itself is not counted: a block holding two words and a div with one word gives 1 + 1 + 2 + 1
    // = 5.
    std::size_t visits = 0;
    std::vector<const TBlockElement*> open{&block};
    while (!open.empty()) {
        const TElementsOfBlock* children = open.back()->children();
        open.pop_back();
        for (int i = 0; children && i < children->count(); ++i) {
            const auto* child = asBlock(children->item(i));
            visits += child ? 2 : 1;
            if (child)
                open.push_back(child);
        }
    }
    return visits;
}

// Returns 0 for an empty, unreadable or unconvertible length. The callers take 0 as "not given",
// so an attribute of 0 has the same effect as none.
std::int32_t lengthAttribute(const std::string& text, const TLengthContext& context)
{
    float number = 0;
    std::int32_t unit = 0;
    float device = 0;
    if (text.empty() || !parseLength(text, number, unit) || !lengthToDevice(number, unit, &context, device))
        return 0;
    return roundToInt32(device);
}

// The file a src attribute names: a file URI is turned into a path.
std::string imageFileName(const TXmlElement& element)
{
    const std::string raw = element.getAttribute("src", false);
    if (raw.size() >= 7 && asciiLowerCopy(raw.substr(0, 7)) == "file://") {
        std::string path;
        const std::string rest = raw.substr(7);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            // Both hex digits must be there, otherwise the percent sign is copied as it stands. In
            // "a%20b" the sign is at index 1, the two digits become one space, and i moves to 3 so
            // that the loop goes on with "b".
            if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
                path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                path += rest[i];
            }
        }
        // Nine characters go, not ten, so the slash stays and the path remains absolute:
        // "localhost/tmp/a.png" becomes "/tmp/a.png".
        if (path.rfind("localhost/", 0) == 0)
            path.erase(0, 9);
        return path;
    }
    return element.getAttribute("src", true);
}

} // namespace

// Inline elements act on the first request only.

void TWort::execRequest(TRequest& request)
{
    if (request.command != TRequest::calcMinMaxWidth || !request.adapter)
        return;
    // The font must be set before measuring, because the adapter measures with its current font.
    // The style was put on the word by TElementsOfBlock::buildFullLines just before.
    request.adapter->SetFont(style.font, false);
    width = static_cast<float>(std::max(0.0, request.adapter->textWidth(text)));
    // Measured on a fixed sample instead of the word itself, so words in the same font get the
    // same height whatever letters they have.
    height = static_cast<float>(std::max(0.0, request.adapter->textHeight("Xg", true)));
    keepItem(request, width, height);
}

void TWhiteSpace::execRequest(TRequest& request)
{
    if (request.command != TRequest::calcMinMaxWidth || !request.adapter)
        return;
    request.adapter->SetFont(style.font, false);
    width = static_cast<float>(std::max(0.0, request.adapter->textWidth(" ")));
    // A blank has width but no height, so it never makes a line taller than its words do.
    height = 0;
    keepItem(request, width, height);
}

void TBR::execRequest(TRequest& request)
{
    if (request.command != TRequest::calcMinMaxWidth || !request.adapter)
        return;
    request.adapter->SetFont(style.font, false);
    // A break has the height of a text line and no width, so a line holding nothing else still
    // takes up room. The summed and widest figures are left alone, as it adds nothing to them.
    width = 0;
    height = static_cast<float>(std::max(0.0, request.adapter->textHeight("Xg", true)));
    request.resultWidth = 0;
    request.resultHeight = height;
    request.tallestItem = std::max(request.tallestItem, height);
}

TImg::TImg(TBlockElement* parentBlock, TXmlElement* sourceElement) : TDrawElementBasis(parentBlock, sourceElement) {}

TImg::~TImg() = default;

void TImg::execRequest(TRequest& request)
{
    if (request.command != TRequest::calcMinMaxWidth || !source)
        return;
    // keepItem below raises widestItem by the picture. A picture with a percentage max-width puts
    // this earlier value back at the end, while its full width still counts in summedWidth.
    const float widestBefore = request.widestItem;
    // The picture is loaded once and kept for later layouts. A failed load is remembered in
    // unreadable, so it is reported once and not tried again at each measuring. The error code
    // argument keeps the file check from throwing.
    if (!image && !unreadable) {
        const std::string fileName = imageFileName(*source);
        std::error_code ec;
        if (!fileName.empty() && std::filesystem::is_regular_file(fileName, ec)) {
            image = TImageFile::load(fileName);
            // A logo left out without a word would pass for a complete receipt.
            if (!image) {
                unreadable = true;
                addError(errors(), Status::FileReadError, "Picture not readable: " + fileName);
            }
        }
    }
    // Start again from nothing at each measuring: fitIntoLine shrinks width and height in place,
    // and a new layout with more room must be able to show the picture larger again.
    width = 0;
    height = 0;
    maxWidthShare = 0;
    if (image) {
        float cssWidth = 0;
        float cssHeight = 0;
        float maxWidth = 0;
        const TAppliedDeclarations applied(*source);
        if (TNamedValues* declarations = applied.get()) {
            for (const auto& d : *declarations) {
                float number = 0;
                std::int32_t unit = 0;
                float device = 0;
                const bool isWidth = d->name() == "width";
                const bool isMaxWidth = d->name() == "max-width";
                if ((!isWidth && !isMaxWidth && d->name() != "height") || !parseLength(d->value(), number, unit))
                    continue;
                // A percentage of the room the picture's line has, known only once it is wrapped.
                if (isMaxWidth && unit == unitPercent) {
                    // Kept as a share for fitIntoLine: 50 percent becomes 0.5. A negative
                    // percentage becomes 0, which counts as no limit given.
                    maxWidthShare = std::max(0.0f, number / 100.0f);
                    continue;
                }
                if (!lengthToDevice(number, unit, &request.lengthContext, device))
                    continue;
                (isWidth ? cssWidth : isMaxWidth ? maxWidth : cssHeight) = device;
            }
        }
        // The width and height attributes only fill in what the declarations left at zero or
        // below.
        if (cssWidth <= 0)
            cssWidth = static_cast<float>(lengthAttribute(source->getAttribute("width", true), request.lengthContext));
        if (cssHeight <= 0)
            cssHeight =
                static_cast<float>(lengthAttribute(source->getAttribute("height", true), request.lengthContext));
        width = static_cast<float>(image->width());
        height = static_cast<float>(image->height());
        // With both sizes given the proportions may change; with one, the other follows. A picture
        // of 200 by 100 with a width of 50 gets a height of 100 * 50 / 200 = 25. The other side
        // has to be worked out before width or height is overwritten, and the tests above zero
        // keep the division valid.
        if (cssWidth > 0 && cssHeight > 0) {
            width = cssWidth;
            height = cssHeight;
        } else if (cssWidth > 0 && width > 0) {
            height = height * cssWidth / width;
            width = cssWidth;
        } else if (cssHeight > 0 && height > 0) {
            width = width * cssHeight / height;
            height = cssHeight;
        }
        if (maxWidth > 0)
            fitInto(maxWidth);
    }
    keepItem(request, width, height);
    // With a percentage max-width the picture takes what room there is: it asks for none.
    if (maxWidthShare > 0)
        request.widestItem = widestBefore;
}

// Called with the room of the line once that is known. The share is capped at 1, so even a
// max-width of 150 percent does not let the picture outgrow its line: room 400 gives 200 at a
// share of 0.5 and 400 at 1.5.
void TImg::fitIntoLine(float room)
{
    fitInto(room * (maxWidthShare > 0 ? std::min(1.0f, maxWidthShare) : 1.0f));
}

void TImg::fitInto(float room)
{
    // Only ever shrinks. Without positive room the picture keeps its size, and past this test
    // width is greater than a positive room, so the division below cannot be by zero.
    if (room <= 0 || width <= room)
        return;
    height = height * room / width;
    width = room;
}

// A span has no extent of its own. What it does to the text after it happens in
// TElementsOfBlock::buildFullLines, where its style becomes the current one.
void TSpan::execRequest(TRequest&) {}

// An element of no other kind takes no room and leaves the running figures as they are. It is
// reported while measuring, not in the two later requests, so one layout names it once; a script
// element is passed over silently.
void TOther::execRequest(TRequest& request)
{
    if (request.command != TRequest::calcMinMaxWidth)
        return;
    request.resultWidth = 0;
    request.resultHeight = 0;
    if (source && !source->nameIs("script"))
        addError(errors(), Status::FunctionCall, "Unknown tag name: " + source->name());
}

// Blocks.

std::int32_t TBlockElement::tagId() const
{
    // digestSource and releaseSources set source to null, and from then on the stored number has
    // to answer. Code that needs the tag should ask here instead of reading the element.
    return source ? source->tagId : m_tagId;
}

bool TBlockElement::isBody() const
{
    return tagId() == tagBody;
}

// The three requests build on each other and must come in this order: measuring fills m_resolver,
// setBlockWidth turns it into innerWidth, and createWrappedLines breaks the text to that width.
// The request object is shared by the whole walk over the tree, so each step puts back the
// lengthContext.reference it changed before its siblings are reached.
void TBlockElement::execRequest(TRequest& request)
{
    if (source && source->kind == tEndTag) {
        addError(errors(), Status::InternalError, "execRequest() on BlockElement tEndTag");
        return;
    }
    switch (request.command) {
    case TRequest::calcMinMaxWidth:
        calcMinMaxWidth(request);
        break;
    case TRequest::setBlockWidth:
        setBlockWidth(request);
        break;
    case TRequest::createWrappedLines:
        createWrappedLines(request);
        break;
    default:
        addError(errors(), Status::InternalError, "TBlockElement.execRequest()  Keine Cmd-Aktion");
    }
}

// Works out the block's style and box from its declarations and attributes, lets the children
// measure themselves, and stores the narrowest and widest content in m_resolver. The style in the
// adapter is the one inherited from the parent; it is replaced for the children and restored
// afterwards.
void TBlockElement::calcMinMaxWidth(TRequest& request)
{
    TOutputAdapter* adapter = request.adapter;
    if (!adapter)
        return;
    // Drops what an earlier layout left behind. The table is built anew in setBlockWidth, so
    // nothing may use it between the two requests.
    m_table.reset();
    innerHeight = outerHeight = cssHeight = 0;
    TBoxProps props;
    m_resolver.clear();
    // Copied while the reference is still the parent's, because the block's own lengths relate to
    // the room around it. The children get the block's own width as reference further down.
    lengthContext = request.lengthContext;

    const TInlineStyle saved = adapter->style;
    style = saved;
    TFontStore& fonts = adapter->fontStore();
    if (isBody()) {
        (void)parseCssColor("#0", props.borderColor);
        style.display = 4;
        (void)parseCssColor("#0", style.color);
        (void)parseCssColor("#FFFFFF", style.background);
        if (!style.font)
            style.font = fonts.withFamily(kFallbackFontFamily, fonts.newDefaultFont());
    } else {
        // The rest of the style is inherited, but a background is not: the block starts
        // transparent until its own declarations say otherwise.
        style.background = TCssColor{0, 0, colorTransparent};
    }
    if (!style.font)
        style.font = fonts.newDefaultFont();

    if (source || m_digest) {
        // Held in an optional outside the if, so the declarations live until this part is done;
        // the pointer taken from it next is valid only that long.
        std::optional<TAppliedDeclarations> applied;
        if (source)
            applied.emplace(*source);
        TNamedValues* declarations = source ? applied->get() : m_digest->declarations.get();
        // Reads the attribute from the element while there is one, and from the digest made of it
        // afterwards, so the code below works the same way for both.
        const auto attribute = [this](std::string_view name, const std::string& digested) {
            return source ? source->getAttribute(name, true) : digested;
        };
        if (declarations) {
            applySpanDeclarations(*declarations, lengthContext, errors(), style);
            applyBlockDeclarations(*declarations, lengthContext, errors(), props);
        }
        const TSourceDigest none;
        const TSourceDigest& digest = m_digest ? *m_digest : none;
        const std::string width = attribute("width", digest.width);
        if (!props.width.isGiven() && !width.empty()) {
            if (props.width.parse(width))
                (void)props.width.resolve(&lengthContext);
        }
        if (props.height == 0)
            props.height = lengthAttribute(attribute("height", digest.height), lengthContext);
        if (props.verticalAlign == 0)
            props.verticalAlign = parseVerticalAlign(attribute("valign", digest.valign));
        const std::string align = attribute("align", digest.align);
        if (!align.empty())
            props.textAlign = parseTextAlign(align);
        if (tagId() == tagTd || tagId() == tagTh)
            props.columnSpan = parseColumnSpan(attribute("colspan", digest.colspan));
        if (tagId() == tagTh) {
            if (props.textAlign == 0)
                props.textAlign = 3;
            style.font = fonts.withBold(true, style.font);
        }
    }
    if (!style.font || style.font->rec().family.empty())
        style.font = fonts.withFamily(kFallbackFontFamily, style.font);
    cssHeight = std::max(0, props.height);

    // Extras are the margins, borders and paddings to the left and right together. With a border
    // of 1 and a padding of 5 on each side they come to 12, which separates the inner from the
    // outer width.
    m_resolver.setExtras(props.marginLeft + props.borderLeft + props.paddingLeft + props.marginRight +
                         props.borderRight + props.paddingRight);
    const std::int32_t reference = request.lengthContext.reference;
    // These blocks fill the room offered when no width is given: with a reference of 600 and
    // extras of 20 the content gets 580. Other blocks are left to be sized by their content.
    if (isSizedBlockTag(tagId()) && !props.width.isGiven()) {
        m_resolver.setOwnWidth(reference - m_resolver.extras());
        props.maxWidth.setFixed(reference);
    }
    if (isBody()) {
        // Equal minimum and maximum pin the body to the output's width less its own extras: 800
        // with extras of 40 leaves 760, whatever its content asks for.
        props.minWidth.setFixed(adapter->contentWidth - m_resolver.extras());
        props.maxWidth.setFixed(adapter->contentWidth - m_resolver.extras());
    }
    setBox(props);

    // The content figures of this block are not known yet, so this is a provisional width for the
    // children's relative lengths. setBlockWidth resolves again once they are.
    request.lengthContext.reference = m_resolver.resolve(TWidthResolver::minimum);
    adapter->style = style;
    // The children report back through these fields. Zeroed here, they also give the right answer
    // for a block without children.
    request.summedWidth = request.widestItem = request.tallestItem = 0;
    if (m_children)
        m_children->execRequest(request);
    // Rounded up: a box as wide as its content must hold it, or the widest text of a table column would wrap.
    m_resolver.setMinContent(roundToInt32(std::ceil(request.widestItem)));
    m_resolver.setMaxContent(roundToInt32(std::ceil(request.summedWidth)));
    request.lengthContext.reference = reference;
    adapter->style = saved;
    if (request.releaseSources)
        releaseSources();
}

// Replaces the element by a digest of its style and the five attributes that measuring reads, then
// releases it. On false the element stays and the block is measured from it as usual. It refuses a
// block without an owning list and one with a child that still has its element.
bool TBlockElement::digestSource()
{
    TXmlList* list = source ? source->owner() : nullptr;
    if (!list)
        return false;
    for (int i = 0; m_children && i < m_children->count(); ++i)
        if (m_children->item(i)->source)
            return false;
    TXmlElement& tag = *source;
    TSourceDigest digest;
    if (THtml* document = list->document()) {
        document->computeStyle(tag);
        // Moved out instead of copied. If the digest is given up below, the style goes with it,
        // but measuring computes it again from the element.
        digest.declarations = std::move(tag.computedStyle);
    }
    const std::string inlineStyle = tag.getAttribute("style", true);
    if (!inlineStyle.empty()) {
        // Read into a list of its own first: an error in it must be reported when the block is measured.
        TErrorList check;
        if (!digest.declarations)
            digest.declarations = std::make_unique<TNamedValues>(tag.errors());
        // The check list is local, so the declarations must report to the old list again before
        // either return; otherwise they would keep a pointer to a list that is gone.
        TErrorList* const reportTo = digest.declarations->errors();
        digest.declarations->setErrors(&check);
        digest.declarations->addNamedValues(inlineStyle, true);
        digest.declarations->setErrors(reportTo);
        if (check.count() > 0)
            return false;
    }
    digest.width = tag.getAttribute("width", true);
    digest.height = tag.getAttribute("height", true);
    digest.valign = tag.getAttribute("valign", true);
    digest.align = tag.getAttribute("align", true);
    digest.colspan = tag.getAttribute("colspan", true);
    m_digest = shareDigest(std::move(digest));
    list->release(source);
    source = nullptr;
    return true;
}

// Must come last in measuring: the style of spans and the size of pictures are read from their
// elements. A block measured again afterwards has neither attributes nor declarations to go by
// unless it has a digest.
void TBlockElement::releaseSources()
{
    TXmlList* list = source ? source->owner() : nullptr;
    if (!list)
        return;
    // The child blocks freed theirs when they were measured.
    for (int i = 0; m_children && i < m_children->count(); ++i) {
        TDrawElementBasis* child = m_children->item(i);
        if (child->source && !asBlock(child)) {
            list->release(child->source);
            child->source = nullptr;
        }
    }
    list->release(source);
    source = nullptr;
    // The emptied slabs serve the flow lists being built; more than a few would stay resident unused.
    constexpr std::size_t kSparesKept = 4;
    if (elementpool::spareSlabCount() > kSparesKept)
        elementpool::releaseSpareSlabs(kSparesKept);
}

// Turns the measured figures into the real width and hands it down: the children see this block's
// inner width as their reference, so each nested level is sized against the content box around it.
void TBlockElement::setBlockWidth(TRequest& request)
{
    const std::int32_t offered = request.lengthContext.reference;
    innerWidth = m_resolver.resolve(TWidthResolver::minimum);
    outerWidth = innerWidth + m_resolver.extras();
    // A table spreads its width over its columns before its cells are given theirs: a table in a cell then takes
    // the width its cell got.
    if (tagId() == tagTable) {
        m_table = std::make_unique<TDomTable>();
        m_table->build(*this);
        m_table->reflow(*this, offered, request.adapter);
        // Resolved a second time because the reflow has worked on this block since, and the cells
        // must be given the width that holds after it.
        innerWidth = m_resolver.resolve(TWidthResolver::minimum);
        outerWidth = innerWidth + m_resolver.extras();
    }
    request.lengthContext.reference = innerWidth;
    if (m_children)
        m_children->execRequest(request);
    request.lengthContext.reference = offered;
}

// Wraps the content to innerWidth and derives the heights from the result. Needs setBlockWidth
// first. The adapter's style and the request's table fields are changed for the content only and
// restored for whatever follows the block.
void TBlockElement::createWrappedLines(TRequest& request)
{
    const std::int32_t reference = request.lengthContext.reference;
    TOutputAdapter* adapter = request.adapter;
    TInlineStyle saved;
    if (adapter) {
        saved = adapter->style;
        adapter->style = style;
    }
    request.lengthContext.reference = innerWidth;
    request.outerWidth = request.outerHeight = 0;
    // Only the block's own runs: a block inside it has a width of its own. The pieces of broken words belong to
    // the nearest table, which is laid out anew together with its cells.
    const bool breakWordsAnywhereBefore = request.breakWordsAnywhere;
    auto* const wordPiecesBefore = request.wordPieces;
    TTablePlacement* const placingBefore = request.placing;
    request.breakWordsAnywhere = breakWordsAnywhere;
    if (m_table) {
        // The pieces and the drawing order of an earlier wrapping belong to lines that are about
        // to be replaced, so both go before new ones are made.
        m_table->wordPieces.clear();
        request.wordPieces = &m_table->wordPieces;
        m_table->placement.reset();
        float x = 0;
        float y = 0;
        // Its content goes where TBlockElement::draw puts it; a table aligned to the middle or bottom of its own
        // content needs its whole height first.
        if (request.placeRoot && !m_streamed && m_children && m_children->fullLines() && box().verticalAlign != 3 &&
            box().verticalAlign != 4 && placeInTree(*this, *request.placeRoot, request.placeX, request.placeY, x, y)) {
            m_table->placement = std::make_unique<TTablePlacement>();
            TTablePlacement& placement = *m_table->placement;
            placement.lines = m_children->fullLines();
            placement.originX = x;
            placement.originY = y;
            // x and y are the block's outer corner; with the left and top extras added they become
            // the corner of its content.
            placement.x = x + static_cast<float>(leftExtras());
            placement.y = y + static_cast<float>(topExtras());
            placement.availableWidth = static_cast<float>(innerWidth);
            // Room for the whole order at once: a long table's order grown by doubling would hold its old copy
            // beside the new one.
            placement.visits.reserve(drawVisitsBelow(*this));
            request.placing = &placement;
        }
    }
    if (m_children)
        m_children->execRequest(request);
    request.breakWordsAnywhere = breakWordsAnywhereBefore;
    request.wordPieces = wordPiecesBefore;
    request.placing = placingBefore;
    const std::int32_t content = m_children ? roundToInt32(m_children->contentHeight) : 0;
    // A given height is a minimum, not a limit: with a height of 100, content of 80 gives 100 and
    // content of 120 gives 120.
    innerHeight = std::max(0, cssHeight > 0 ? std::max(content, cssHeight) : content);
    outerHeight = innerHeight + verticalExtras();
    // The cells have their heights only after the children were wrapped, so the rows cannot be
    // evened out earlier.
    if (m_table)
        m_table->equaliseRowHeights(*this);
    request.lengthContext.reference = reference;
    if (adapter)
        adapter->style = saved;
    request.outerWidth = flowWidth();
    request.outerHeight = flowHeight();
}

// The flow.

TElementsOfBlock::~TElementsOfBlock()
{
    // Freed level by level: a block's children move to the work list before the block goes, so no destructor
    // recurses however deep the tree is.
    std::vector<std::unique_ptr<TDrawElementBasis>> pending = std::move(m_items);
    while (!pending.empty()) {
        std::unique_ptr<TDrawElementBasis> element = std::move(pending.back());
        pending.pop_back();
        auto* block = asBlock(element.get());
        if (TElementsOfBlock* children = block ? block->children() : nullptr) {
            for (auto& child : children->m_items)
                pending.push_back(std::move(child));
            // Leaves the block an empty list, so its destructor finds nothing more to free when
            // element goes out of scope.
            children->m_items.clear();
        }
    }
}

// Gives the inline children their style and sorts all children into lines and blocks.
// adapter.style serves as the current style: an opening span changes it, its end tag puts it back,
// and each inline element between them takes a copy.
void TElementsOfBlock::buildFullLines(TOutputAdapter& adapter)
{
    m_items.shrink_to_fit(); // complete now; the flow lists built next reuse what it gives back
    m_fullLines = std::make_unique<TFullLines>(this, m_owner && m_owner->tagId() == tagTr);
    // A table's streamed rows take their places among its other children.
    TStreamedRows* streamed = m_owner ? m_owner->streamedRows() : nullptr;
    std::size_t nextGroup = 0;
    // Adds the groups due before the given child. nextGroup only moves forward, so the groups must
    // be sorted by beforeChild. Groups at 0, 2 and 2 among three children give: group, child,
    // child, group, group, child.
    const auto addGroupsBefore = [&](std::size_t child) {
        for (; streamed && nextGroup < streamed->groups().size() &&
               static_cast<std::size_t>(streamed->groups()[nextGroup].beforeChild) <= child;
             ++nextGroup)
            m_fullLines->addRowGroup(*streamed, static_cast<std::int32_t>(nextGroup));
    };
    std::size_t child = 0;
    for (const auto& owned : m_items) {
        addGroupsBefore(child++);
        TDrawElementBasis* element = owned.get();
        if (auto* span = isKind(element, TDrawKind::span) ? static_cast<TSpan*>(element) : nullptr) {
            if (span->source && span->source->kind == tEndTag) {
                // The end tag returns to the style saved at its start tag, which also undoes
                // changes by spans left open inside it. Without a matching start the current style
                // simply goes on.
                TXmlElement* start = span->source->startPartner;
                if (auto* opening =
                        start ? (isKind(start->drawElement, TDrawKind::span) ? static_cast<TSpan*>(start->drawElement)
                                                                             : nullptr)
                              : nullptr)
                    adapter.style = opening->savedStyle;
                span->style = adapter.style;
            } else {
                span->savedStyle = adapter.style;
                span->style = adapter.style;
                TFontStore& fonts = adapter.fontStore();
                const TLengthContext context = m_owner ? m_owner->lengthContext : TLengthContext{};
                if (span->source) {
                    switch (span->source->tagId) {
                    case tagB:
                        span->style.font = fonts.withBold(true, span->style.font);
                        break;
                    case tagI:
                        span->style.font = fonts.withItalic(true, span->style.font);
                        break;
                    case tagU:
                        span->style.font = fonts.withUnderline(true, span->style.font);
                        break;
                    case tagFont:
                        applyFontElement(*span->source, context, span->errors(), span->style);
                        break;
                    default:
                        break;
                    }
                    // Applied after the tag's own effect, so declarations can override what a tag
                    // such as b or font has set.
                    const TAppliedDeclarations applied(*span->source);
                    if (TNamedValues* declarations = applied.get())
                        applySpanDeclarations(*declarations, context, span->errors(), span->style);
                }
                adapter.style = span->style;
            }
        } else if (!asBlock(element)) {
            // Blocks are left out, as calcMinMaxWidth works out their style.
            element->style = adapter.style;
        }
        m_fullLines->addElement(element);
    }
    // Groups that stand behind the last child have not been reached by the loop.
    addGroupsBefore(m_items.size());
    m_fullLines->shrinkToFit();
}

void TElementsOfBlock::execRequest(TRequest& request)
{
    // The lines are built anew at each measuring, and the other two requests reuse them. If one of
    // those comes first there are no lines: it is reported, and the figures are zeroed so that the
    // caller does not read those of an earlier item.
    if (request.command == TRequest::calcMinMaxWidth && request.adapter)
        buildFullLines(*request.adapter);
    if (!m_fullLines) {
        request.resultWidth = request.resultHeight = request.summedWidth = request.widestItem = 0;
        request.tallestItem = request.outerWidth = request.outerHeight = 0;
        addError(m_owner ? m_owner->errors() : nullptr, Status::InternalError,
                 "TElementsOfBlock.execRequest() ERROR ElementsOfBlock.FullLines == nil");
        return;
    }
    m_fullLines->execRequest(request, m_owner ? m_owner->errors() : nullptr);
    if (request.command == TRequest::createWrappedLines) {
        contentWidth = request.outerWidth;
        contentHeight = request.outerHeight;
    }
}

// Empties the slots but does not remove them, so the count and the positions of the other children
// stay the same. No line may still hold a pointer to a freed element; the caller below empties its
// own list first.
void TElementsOfBlock::freeItems(const std::vector<const TDrawElementBasis*>& elements)
{
    for (auto& item : m_items)
        if (item && std::find(elements.begin(), elements.end(), item.get()) != elements.end())
            item.reset();
}

// Sorts the children into items, each a run of text or a single block. Text, a block and more text
// give three items. A text line opened but never filled is dropped when a block follows, so it
// adds no empty line.
void TFullLines::addElement(TDrawElementBasis* element)
{
    if (auto* block = asBlock(element)) {
        if (!m_items.empty() && m_items.back().text && m_items.back().text->elements.empty())
            m_items.pop_back();
        m_items.push_back(Item{nullptr, block});
        return;
    }
    if (m_items.empty() || !m_items.back().text)
        m_items.push_back(Item{std::make_unique<TFullLineForText>(this), nullptr});
    TFullLineForText& line = *m_items.back().text;
    if (isKind(element, TDrawKind::lineBreak)) {
        // After text a break only ends the line; in an empty line it is kept to give that line its
        // height. So a word, two breaks and a word make three lines, the middle one blank.
        if (line.elements.empty())
            line.elements.push_back(element);
        m_items.push_back(Item{std::make_unique<TFullLineForText>(this), nullptr});
        return;
    }
    // Blanks at the start of a line are dropped, so they neither indent it nor make a line of
    // their own.
    if (isKind(element, TDrawKind::blank) && line.elements.empty())
        return;
    line.elements.push_back(element);
}

// The item has neither text nor block, so a loop over the items has to test rows first, as
// execRequest does before it would follow the block pointer.
void TFullLines::addRowGroup(TStreamedRows& rows, std::int32_t group)
{
    if (!m_items.empty() && m_items.back().text && m_items.back().text->elements.empty())
        m_items.pop_back();
    m_items.push_back(Item{nullptr, nullptr, group, &rows});
}

void TFullLines::shrinkToFit()
{
    m_items.shrink_to_fit();
    for (Item& item : m_items)
        if (item.text)
            item.text->elements.shrink_to_fit();
}

// Passes the request to each item and combines the answers. In a row the items stand side by side,
// so widths add up and the tallest counts; elsewhere they are stacked and it is the other way
// round. Widths of 100 and 60 give 160 in a row and 100 in a stack.
void TFullLines::execRequest(TRequest& request, TErrorList* errors)
{
    if (request.command < TRequest::calcMinMaxWidth || request.command > TRequest::createWrappedLines) {
        addError(errors, Status::InternalError, "TFullLines.execRequest()  Keine Cmd-Aktion");
        return;
    }
    float summed = 0, widest = 0, tallest = 0, outerWidth = 0, outerHeight = 0;
    // Nested flows see the same request, so the placement is used only by the lines it was made
    // for.
    TTablePlacement* const placing =
        request.command == TRequest::createWrappedLines && request.placing && request.placing->lines == this
            ? request.placing
            : nullptr;
    for (Item& item : m_items) {
        if (item.rows) {
            item.rows->execGroup(request, item.rowGroup, {summed, widest, tallest, outerWidth, outerHeight});
            continue;
        }
        if (item.text)
            item.text->execRequest(request, errors);
        else
            item.block->execRequest(request);
        // Only after the item was wrapped, since its place depends on the size it has now.
        if (placing)
            placing->place(item, *m_owner->owner(), errors);
        if (request.command == TRequest::calcMinMaxWidth) {
            if (m_horizontal) {
                // The cells of a row stand side by side as the table reflow sums them, each rounded up and with its
                // paddings and borders: a table in a cell asks for that much room.
                if (item.block) {
                    const TWidthResolver& cell = item.block->widthResolver();
                    const std::int32_t minimum = cell.minContent() + cell.extras();
                    // The wider figure never falls below the minimum: a cell with content of 50
                    // and extras of 12 counts 62 even if its maximum resolves to 40.
                    summed += static_cast<float>(std::max(minimum, cell.resolveOuter(TWidthResolver::maximum)));
                    widest += static_cast<float>(minimum);
                } else {
                    summed += request.summedWidth;
                    widest += request.widestItem;
                }
                tallest = std::max(tallest, request.tallestItem);
            } else {
                summed = std::max(summed, request.summedWidth);
                widest = std::max(widest, request.widestItem);
                tallest += request.tallestItem;
            }
        } else if (request.command == TRequest::createWrappedLines) {
            if (m_horizontal) {
                outerWidth += request.outerWidth;
                outerHeight = std::max(outerHeight, request.outerHeight);
            } else {
                outerWidth = std::max(outerWidth, request.outerWidth);
                outerHeight += request.outerHeight;
            }
        }
    }
    // Written back only now, because each item overwrote the request's fields with its own
    // figures.
    if (request.command == TRequest::calcMinMaxWidth) {
        request.summedWidth = summed;
        request.widestItem = widest;
        request.tallestItem = tallest;
    } else if (request.command == TRequest::createWrappedLines) {
        request.outerWidth = outerWidth;
        request.outerHeight = outerHeight;
    }
}

// Measures the elements of one line of the source, or wraps them into as many lines as the width
// needs. Setting the block width does nothing here: text has no width of its own and takes the
// reference when it is wrapped.
void TFullLineForText::execRequest(TRequest& request, TErrorList* errors)
{
    switch (request.command) {
    case TRequest::calcMinMaxWidth:
        wrappedLines.reset();
        request.summedWidth = request.widestItem = request.tallestItem = 0;
        for (TDrawElementBasis* element : elements)
            element->execRequest(request);
        break;
    case TRequest::setBlockWidth:
        break;
    case TRequest::createWrappedLines: {
        TWrappedLines wrapping(request.adapter, request.lengthContext.reference, errors);
        // Without permission to break words anywhere it passes null instead of the list that would
        // take the pieces.
        for (TDrawElementBasis* element : elements)
            wrapping.addTextElement(element, request.breakWordsAnywhere ? request.wordPieces : nullptr);
        wrapping.alignLineBottoms();
        wrapping.measure(request.outerWidth, request.outerHeight);
        // Taken before the wrapping is moved into wrappedLines on the next line.
        const std::vector<const TDrawElementBasis*> wordsInPieces = wrapping.takeWordsInPieces();
        wrappedLines = std::make_unique<TWrappedLineList>(std::move(wrapping));
        // A final layout gives up the elements, so these lines cannot be wrapped a second time.
        // Swapping with an empty vector frees the memory, which clear() would keep, and it removes
        // the pointers before freeItems deletes some of the words.
        if (request.finalLayout) {
            std::vector<TDrawElementBasis*>().swap(elements);
            // A word the lines show in pieces is drawn by no pass: laid out once, it goes (a narrow list's
            // broken words would otherwise be held twice).
            if (!wordsInPieces.empty() && m_owner->owner())
                m_owner->owner()->freeItems(wordsInPieces);
        }
        break;
    }
    default:
        addError(errors, Status::InternalError, "TFullLineForText.execRequest()  Keine Cmd-Aktion");
    }
}
