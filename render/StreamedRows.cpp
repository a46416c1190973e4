/*
 * Rebuilds a table's rows from their source text one at a time, so that a row's block tree exists
 * only while it is being worked on. addRow records each row's span and puts it in a group, and
 * build parses a span back into a row block. execGroup answers the table's layout requests for a
 * group: measuring first, then the block width, then wrapping. It keeps the contexts, styles and
 * flags of those requests, because measureBreaks and layOutRow replay them through measure and
 * wrap. Those two, and rowExtents, therefore depend on the earlier passes having run.
 */
#include "render/StreamedRows.h"

#include "foundation/ErrorUnit.h"
#include "foundation/WaitPanelUnit.h"
#include "render/CssNamedValues.h"
#include "render/HtmlEntities.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace
{

// Every byte up to 32 counts as blank, control characters included. Without the cast, a UTF-8 byte
// above 127 would be negative where char is signed and would pass for a blank.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// While a row is laid out again its errors go nowhere: the first layout of the same row reported them.
class TQuietErrors
{
public:
    explicit TQuietErrors(TBlockElement& root) : m_root(root), m_before(root.errorsWithoutSource())
    {
        m_root.setErrorsWithoutSource(&m_scratch);
    }
    // The former list goes back before m_scratch is destroyed, so the root is not left pointing at
    // a dead list.
    ~TQuietErrors() { m_root.setErrorsWithoutSource(m_before); }
    TQuietErrors(const TQuietErrors&) = delete;
    TQuietErrors& operator=(const TQuietErrors&) = delete;

private:
    TBlockElement& m_root;
    TErrorList* m_before;
    TErrorList m_scratch;
};

// The adapter's style as it was, once the row's layout is done.
class TKeptStyle
{
public:
    // A null adapter is accepted: nothing is kept and nothing is put back.
    explicit TKeptStyle(TOutputAdapter* adapter) : m_adapter(adapter)
    {
        if (m_adapter)
            m_style = m_adapter->style;
    }
    ~TKeptStyle()
    {
        if (m_adapter)
            m_adapter->style = m_style;
    }
    TKeptStyle(const TKeptStyle&) = delete;
    TKeptStyle& operator=(const TKeptStyle&) = delete;

private:
    TOutputAdapter* m_adapter;
    TInlineStyle m_style;
};

} // namespace

// Decodes the entities first, then cuts the text into alternating runs of blanks and other
// characters. A run of blanks becomes one TWhiteSpace however long it is: "ab", three spaces and
// "c" give a word, one blank and a word. An empty text adds nothing.
void addTextWords(TBlockElement& block, TXmlElement& text, bool detach)
{
    const std::string decoded = decodeEntities(text.text());
    std::size_t i = 0;
    while (i < decoded.size()) {
        std::size_t j = i;
        const bool blank = isBlank(decoded[i]);
        // The character at i matches its own kind, so j moves on by at least one and the outer
        // loop ends.
        while (j < decoded.size() && isBlank(decoded[j]) == blank)
            ++j;
        if (blank)
            block.addChild(std::make_unique<TWhiteSpace>(&block, &text));
        else
            block.addChild(std::make_unique<TWort>(&block, &text, std::string_view(decoded).substr(i, j - i)));
        // The block has taken over the new child, so it is fetched back as the last one.
        TDrawElementBasis* added = block.children()->item(block.children()->count() - 1);
        // Only the first piece is recorded in the run; later pieces leave the link as it is.
        if (!text.drawElement)
            text.drawElement = added;
        if (detach)
            added->source = nullptr;
        i = j;
    }
}

// These are defaulted here, not in the header, because the header only forward-declares TXmlList
// and destroying a unique_ptr to it needs the complete type.
TStreamedRows::LaidOutRow::LaidOutRow() = default;
TStreamedRows::LaidOutRow::~LaidOutRow() = default;
TStreamedRows::LaidOutRow::LaidOutRow(LaidOutRow&&) noexcept = default;
TStreamedRows::LaidOutRow& TStreamedRows::LaidOutRow::operator=(LaidOutRow&&) noexcept = default;

// Both are held by reference, so the table and the document must outlive this object.
TStreamedRows::TStreamedRows(TBlockElement& table, THtml& document) : m_table(table), m_document(document) {}

TStreamedRows::~TStreamedRows() = default;

// Walks the tags between the table's start and end with two markers, the open row and the open
// cell. For a row with one cell holding "a", a br and "b": tr sets row, td sets cell, the texts
// and the br are passed over, the cell's end clears cell, the row's end clears row, and one row is
// counted.
bool TStreamedRows::canStream(const TXmlList& list, const TXmlElement& table)
{
    if (!table.endPartner)
        return false;
    std::unordered_set<std::string> goodStyles;
    const TXmlElement* row = nullptr;
    const TXmlElement* cell = nullptr;
    std::size_t rows = 0;
    for (int i = table.index() + 1; i < table.endPartner->index(); ++i) {
        const TXmlElement* e = list.item(i);
        // A row kept as text counts as a row too, but only directly under the table and outside
        // any open row.
        if (e && e->kind == tRowText) {
            if (row || e->parent != &table)
                return false;
            ++rows;
            continue;
        }
        if (!e || e->kind == tText)
            continue;
        const bool blockOrCell = isBlockTag(e->tagId) || isCellTag(e->tagId);
        if (!row) {
            if (e->tagId == tagTr && e->kind == tStartTag && e->endPartner && e->parent == &table) {
                row = e;
                ++rows;
            } else if (blockOrCell || e->tagId == tagImg) {
                return false;
            } else {
                continue; // an inline tag of the table itself (thead, tbody), laid out as it is
            }
        } else if (!cell) {
            if (e == row->endPartner) {
                row = nullptr;
                continue;
            }
            // A cell must be closed and be a direct child of the row; anything else standing
            // between a row's cells, text aside, rules streaming out.
            if (!isCellTag(e->tagId) || e->kind != tStartTag || !e->endPartner || e->parent != row)
                return false;
            cell = e;
        } else {
            if (e == cell->endPartner) {
                cell = nullptr;
                continue;
            }
            if (e->tagId != tagBr || (e->kind != tStandalone && e->kind != tEmptyTag))
                return false;
            continue;
        }
        // Only the start tags of rows and cells get this far; every other branch has continued or
        // returned.
        if (!styleReadsWithoutError(e->getAttribute("style", true), goodStyles))
            return false;
    }
    // A row still open here did not meet its end tag within the table. A table without rows is not
    // streamed either.
    return !row && rows > 0;
}

// Rows must be added in document order. A new group starts whenever the count of children has
// changed: rows added with 0, 0 and 1 children make a group with first 0 and count 2, then one
// with first 2 and count 1. The rows of a group are therefore neighbours in m_spans.
void TStreamedRows::addRow(std::int32_t start, std::int32_t end, std::int32_t children, TRowRole role)
{
    if (m_groups.empty() || m_groups.back().beforeChild != children) {
        Group group;
        group.beforeChild = children;
        group.first = m_spans.size();
        m_groups.push_back(std::move(group));
    }
    ++m_groups.back().count;
    m_spans.push_back({start, end, role});
}

TBlockElement& TStreamedRows::root() const
{
    TBlockElement* block = &m_table;
    while (block->parent)
        block = block->parent;
    return *block;
}

// Parses one row's text into a fresh block tree. The row stays null when the text holds no tr
// start tag, so callers must test it. An index out of range throws.
TStreamedRows::Built TStreamedRows::build(std::size_t index)
{
    Built built;
    const Span span = m_spans.at(index);
    // The spans are offsets into the source text, which must therefore stay as it was when addRow
    // recorded them.
    const std::string_view text =
        std::string_view(m_document.sourceText())
            .substr(static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.end - span.start));
    auto tags = std::make_unique<TXmlList>();
    tags->setDocument(&m_document);
    tags->parse(text, true);
    TXmlElement* rowTag = nullptr;
    TBlockElement* cell = nullptr;
    std::vector<std::pair<TBlockElement*, std::string>> keyed; // the row's blocks and their digests' keys
    for (const auto& owned : *tags) {
        if (!owned)
            continue;
        TXmlElement& e = *owned;
        // Text outside a cell is dropped. The words are detached because the tag list is normally
        // freed when this method returns.
        if (e.kind == tText) {
            if (cell)
                addTextWords(*cell, e, true);
            continue;
        }
        // A tag's start and end count from 1 and include both ends: a tag from 1 to 4 is the four
        // characters at offset 0.
        const std::string_view tagText =
            text.substr(static_cast<std::size_t>(e.start - 1), static_cast<std::size_t>(e.end - e.start + 1));
        if (e.tagId == tagTr && e.kind == tStartTag && !built.row) {
            // The ancestors the style rules match against, as the document's own tags had them.
            e.parent = m_table.source;
            rowTag = &e;
            built.row = std::make_unique<TBlockElement>(&m_table, &e);
            keyed.emplace_back(built.row.get(), std::string(tagText));
        } else if (isCellTag(e.tagId) && e.kind == tStartTag && built.row) {
            e.parent = rowTag;
            built.row->addChild(std::make_unique<TBlockElement>(built.row.get(), &e));
            cell = static_cast<TBlockElement*>(built.row->children()->item(built.row->children()->count() - 1));
            // A cell's key is the row's tag text, a zero byte and its own tag text. The same td
            // under two different tr tags thus gets two digests, as style rules may look at the
            // row.
            std::string key = keyed.front().second;
            key += '\0';
            key += tagText;
            keyed.emplace_back(cell, std::move(key));
        } else if (e.tagId == tagBr && cell) {
            cell->addChild(std::make_unique<TBR>(cell, &e));
            cell->children()->item(cell->children()->count() - 1)->source = nullptr;
        } else if (e.kind == tEndTag && cell && e.tagId == cell->tagId()) {
            cell = nullptr;
        }
    }
    // The cells before their row, which keeps its tag while a cell does; equal tags share one digest.
    bool digested = true;
    for (auto it = keyed.rbegin(); it != keyed.rend(); ++it) {
        // A digest found here is reused; a new one is stored for every later row with the same tag
        // text.
        if (const auto found = m_digests.find(it->second); found != m_digests.end()) {
            it->first->useDigest(found->second);
        } else if (it->first->digestSource()) {
            m_digests.emplace(it->second, it->first->sourceDigest());
        } else {
            digested = false;
        }
    }
    // A single tag without a digest keeps the whole list alive, since its block still needs the
    // tag.
    if (!digested)
        built.tags = std::move(tags);
    return built;
}

// Replays the measuring with the context and style that execGroup kept. It overwrites the
// adapter's style, so the callers hold a TKeptStyle around it.
void TStreamedRows::measure(TBlockElement& row, TRequest& request)
{
    request.command = TRequest::calcMinMaxWidth;
    request.adapter = m_adapter;
    request.lengthContext = m_measureContext;
    if (m_adapter)
        m_adapter->style = m_measureStyle;
    row.execRequest(request);
}

// Follows measure with the same request. The table's column widths are assigned after the row's
// own width pass and before the lines are made, so the lines break at the common widths. The
// caller's vector owns the pieces of broken words and has to stay as long as the wrapped row is
// used.
void TStreamedRows::wrap(TBlockElement& row, TRequest& request, std::vector<std::unique_ptr<TWort>>& pieces)
{
    request.command = TRequest::setBlockWidth;
    request.lengthContext = m_widthContext;
    row.execRequest(request);
    TDomTable::assignWidths(TDomTable::rowOf(row), m_widths, m_adapter);
    request.command = TRequest::createWrappedLines;
    request.lengthContext = m_wrapContext;
    request.breakWordsAnywhere = m_breakWordsAnywhere;
    request.wordPieces = &pieces;
    request.placing = nullptr;
    request.placeRoot = nullptr;
    request.finalLayout = m_finalLayout;
    if (m_adapter)
        m_adapter->style = m_wrapStyle;
    row.execRequest(request);
}

// Runs one layout request over a group's rows. Widths fold as the largest and heights as the sum:
// rows 12 and 20 high add 32. Other commands do nothing.
void TStreamedRows::execGroup(TRequest& request, std::int32_t index, const Fold& fold)
{
    Group& g = group(index);
    m_adapter = request.adapter;
    switch (request.command) {
    case TRequest::calcMinMaxWidth: {
        m_measureContext = request.lengthContext;
        if (m_adapter)
            m_measureStyle = m_adapter->style;
        // The first group starts the column gathering afresh, so groups must be measured from 0
        // upwards, and measuring again does not add to old figures.
        if (index == 0)
            m_columns = TColumnGather();
        // Every pass over a long list's rows takes seconds: the bar standing over the document moves through it.
        TStandingPanelBar bar;
        const TWorkProgress progress = bar.progress();
        for (std::size_t i = g.first; i < g.first + g.count; ++i) {
            if (progress)
                progress(static_cast<std::int64_t>(i - g.first), static_cast<std::int64_t>(g.count));
            Built built = build(i);
            if (!built.row)
                continue;
            // The caller's own request runs here without TQuietErrors, so this first layout is the
            // one that reports a row's errors.
            built.row->execRequest(request);
            fold.summed = std::max(fold.summed, request.summedWidth);
            fold.widest = std::max(fold.widest, request.widestItem);
            fold.tallest += request.tallestItem;
            m_columns.addRow(TDomTable::rowOf(*built.row), m_adapter);
        }
        break;
    }
    // Only the context is kept; wrap gives each row its width when the row is built again.
    case TRequest::setBlockWidth:
        m_widthContext = request.lengthContext;
        break;
    case TRequest::createWrappedLines: {
        m_wrapContext = request.lengthContext;
        if (m_adapter)
            m_wrapStyle = m_adapter->style;
        m_breakWordsAnywhere = request.breakWordsAnywhere;
        m_finalLayout = request.finalLayout;
        // Wrapping can run more than once, so the results of an earlier run are cleared first.
        g.heights.clear();
        g.extentWidth = g.extentHeight = 0;
        const TKeptStyle kept(m_adapter);
        TStandingPanelBar bar;
        const TWorkProgress progress = bar.progress();
        for (std::size_t i = g.first; i < g.first + g.count; ++i) {
            if (progress)
                progress(static_cast<std::int64_t>(i - g.first), static_cast<std::int64_t>(g.count));
            Built built = build(i);
            if (!built.row) {
                // The zero keeps heights in step with the spans, which rowExtents pairs by
                // position.
                g.heights.push_back(0);
                continue;
            }
            TRequest row;
            {
                // Only the repeated measuring is silenced. The guard ends before wrap, whose
                // errors are new in this pass.
                const TQuietErrors quiet(root());
                measure(*built.row, row);
            }
            std::vector<std::unique_ptr<TWort>> pieces;
            wrap(*built.row, row, pieces);
            fold.outerWidth = std::max(fold.outerWidth, row.outerWidth);
            fold.outerHeight += row.outerHeight;
            // The fold sums the heights the request reported, while heights keeps what equaliseRow
            // returns; heightSum and rowExtents work from the latter.
            const std::int32_t height = TDomTable::equaliseRow(TDomTable::rowOf(*built.row));
            g.heights.push_back(height);
            if (built.row->children()) {
                float w = 0, h = 0;
                built.row->contentExtent(w, h);
                g.extentWidth = std::max(g.extentWidth, w);
                g.extentHeight += h;
            }
        }
        break;
    }
    default:
        break;
    }
}

// The same vector goes through every row, collecting one figure per column, and is written into
// the stages only at the end. The measuring pass must have run before.
void TStreamedRows::measureBreaks(std::vector<TColumnStages>& stages, TOutputAdapter& adapter)
{
    std::vector<std::int32_t> broken(stages.size(), 0);
    const TKeptStyle kept(&adapter);
    const TQuietErrors quiet(root());
    TStandingPanelBar bar;
    const TWorkProgress progress = bar.progress();
    for (std::size_t i = 0; i < m_spans.size(); ++i) {
        if (progress)
            progress(static_cast<std::int64_t>(i), static_cast<std::int64_t>(m_spans.size()));
        Built built = build(i);
        if (!built.row)
            continue;
        TRequest request;
        measure(*built.row, request);
        narrowestBroken(TDomTable::rowOf(*built.row), adapter, broken);
    }
    for (std::size_t c = 0; c < stages.size(); ++c)
        stages[c][stageValuesBroken] = broken[c];
}

// Summed in 64 bits, as a long list can exceed 32. Before wrapping the heights are empty and the
// sum is 0.
std::int64_t TStreamedRows::heightSum() const
{
    std::int64_t sum = 0;
    for (const Group& g : m_groups)
        for (const std::int32_t height : g.heights)
            sum += height;
    return sum;
}

// Adds up the heights unscaled and scales each edge by itself, so a row's bottom equals the next
// one's top exactly. With y 100 and heights 20 and 30 the edges are 100, 120 and 150, each put
// through the scale. A group not yet wrapped yields nothing.
std::vector<TRowExtent> TStreamedRows::rowExtents() const
{
    std::vector<TRowExtent> extents;
    extents.reserve(m_spans.size());
    for (const Group& g : m_groups) {
        // As layOutRow places them: each row's top where the one above it ends.
        float y = g.y;
        for (std::size_t k = 0; k < g.heights.size() && k < g.count; ++k) {
            const float top = g.scale.y(y);
            y += static_cast<float>(g.heights[k]);
            extents.push_back({top, g.scale.y(y), m_spans.at(g.first + k).role});
        }
    }
    return extents;
}

// Must be called before the rows are wrapped, since wrap hands these widths to every row.
void TStreamedRows::setColumnWidths(std::vector<std::int32_t> widths, TOutputAdapter* adapter)
{
    m_widths = std::move(widths);
    m_adapter = adapter;
}

// Repeats the measuring and wrapping for one row, then positions it. If no row can be built, the
// result is empty and x and y stay unchanged.
TStreamedRows::LaidOutRow TStreamedRows::layOutRow(std::size_t index, float& x, float& y, const TDrawnScale& scale)
{
    LaidOutRow laidOut;
    Built built = build(index);
    if (!built.row)
        return laidOut;
    built.row->rowRole = m_spans.at(index).role;
    const TKeptStyle kept(m_adapter);
    // Here the wrapping is silenced as well, because execGroup has already wrapped this row and
    // reported on it.
    const TQuietErrors quiet(root());
    TRequest request;
    measure(*built.row, request);
    wrap(*built.row, request, laidOut.pieces);
    (void)TDomTable::equaliseRow(TDomTable::rowOf(*built.row));
    TDrawOrderRec order;
    order.adapter = m_adapter;
    order.mode = TDrawOrderRec::position;
    order.scale = scale;
    const TFullLines::Item item{nullptr, built.row.get()};
    TFullLines::drawItem(item, order, x, y, static_cast<float>(m_table.innerWidth), m_table.box(), m_table.errors());
    built.row->appendDrawOrder(laidOut.visits);
    // Moving the pointer leaves the block at its address, so nothing that refers to it goes stale.
    laidOut.row = std::move(built.row);
    // LaidOutRow declares tags before row, so on destruction the row goes first and the tags it
    // may still use go last.
    laidOut.tags = std::move(built.tags);
    return laidOut;
}
