#include "render/HtmlRenderingUnit.h"

#include "foundation/WaitPanelUnit.h"
#include "render/ElementPool.h"
#include "render/HtmlEntities.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "render/PageBreaks.h"
#include "render/StreamedRows.h"
#include "render/TableSections.h"
#include "render/TableReflowUnit.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>

namespace
{

// True when a block inside this one would nest deeper than kMaxNestingDepth. End tags that cross each other can
// leave the tree deeper than the document's own nesting, so the tree is measured as well.
bool noRoomForChildBlock(const TBlockElement& block)
{
    int depth = 0;
    for (const TBlockElement* b = &block; b; b = b->parent)
        if (++depth > kMaxNestingDepth)
            return true;
    return false;
}

// Whether the parse kept any of the table's rows as text.
bool hasRowText(const TXmlList& list, const TXmlElement& table)
{
    for (int i = table.index() + 1; table.endPartner && i < table.endPartner->index(); ++i)
        if (const TXmlElement* e = list.item(i); e && e->kind == tRowText)
            return true;
    return false;
}

// Whether the block stands in a table: a table there is laid out with the row that holds it, not row by row.
bool insideTable(const TBlockElement& block)
{
    for (const TBlockElement* b = &block; b; b = b->parent)
        if (b->tagId() == tagTable || b->tagId() == tagTr || b->tagId() == tagTd || b->tagId() == tagTh)
            return true;
    return false;
}

// How many blocks deep the block stands (the root is 1).
int depthOf(const TBlockElement& block)
{
    int depth = 0;
    for (const TBlockElement* b = &block; b; b = b->parent)
        ++depth;
    return depth;
}

// Visits the block and everything below it, blocks included, without recursion (trees may be deep).
// A finished table row's cells, then the row, keep only what measuring reads of their start tags, which are freed:
// a long table's tags would otherwise wait for the whole tree. Only while the document's end tags nest so far, so
// that no element left refers to them; a cell that keeps an element inside it keeps its tag and its row's.
void digestRow(TBlockElement& row)
{
    TElementsOfBlock* cells = row.children();
    bool allDigested = true;
    for (int i = 0; cells && i < cells->count(); ++i) {
        auto* cell = asBlock(cells->item(i));
        allDigested = cell && cell->digestSource() && allDigested;
    }
    if (allDigested)
        row.digestSource();
    // The emptied slabs serve the next rows' blocks and words; more than a few would stay resident unused.
    constexpr std::size_t kSparesKept = 4;
    if (elementpool::spareSlabCount() > kSparesKept)
        elementpool::releaseSpareSlabs(kSparesKept);
}

template <typename Visit> void forEachDrawElement(TBlockElement& root, Visit visit)
{
    std::vector<TBlockElement*> blocks{&root};
    while (!blocks.empty()) {
        TBlockElement* block = blocks.back();
        blocks.pop_back();
        visit(static_cast<TDrawElementBasis&>(*block));
        if (TElementsOfBlock* children = block->children()) {
            for (int i = 0; i < children->count(); ++i) {
                TDrawElementBasis* child = children->item(i);
                if (!child) // a row freed once its pages were drawn
                    continue;
                if (auto* childBlock = asBlock(child))
                    blocks.push_back(childBlock);
                else
                    visit(*child);
            }
        }
    }
}

std::unique_ptr<TDrawElementBasis> inlineElementFor(TBlockElement& block, TXmlElement& e)
{
    if (e.tagId == tagBr)
        return std::make_unique<TBR>(&block, &e);
    if (e.tagId >= tagSpan && e.tagId <= tagFont)
        return std::make_unique<TSpan>(&block, &e);
    if (e.tagId == tagImg)
        return std::make_unique<TImg>(&block, &e);
    return std::make_unique<TOther>(&block, &e);
}

// Pagination. Every element without a page whose top lies in the band [start, end) takes the band's page and a top
// relative to it; the next band starts at the smallest top left over, where "0" means nothing is left. The band
// ends one content height below its start, or above a table row that would cross that end (TPageBreaks).

// A top of exactly 0 outside the first band, or one that is no number, makes the outcome depend on the order in
// which the tops are met: then the rule runs as written, each band over every element without a page.
// The elements only: an element's top stays as it is until it is given its page (a long list holds millions).
using TTops = std::vector<TDrawElementBasis*, TLargeListAllocator<TDrawElementBasis*>>;

bool needsRoundByRound(const TTops& open, float topMargin, float contentHeight)
{
    const bool zeroInFirstBand = topMargin <= 0 && 0 < topMargin + contentHeight;
    return std::any_of(open.begin(), open.end(), [&](const TDrawElementBasis* e) {
        return !std::isfinite(e->y) || (e->y == 0 && !zeroInFirstBand);
    });
}

void placeOnPage(TDrawElementBasis& e, std::int32_t page, float bandStart, float topMargin)
{
    e.page = page;
    e.y = e.y - bandStart + topMargin;
}

std::int32_t paginateRoundByRound(const TTops& open, float topMargin, TPageBreaks& breaks, bool& stuck)
{
    std::int32_t page = 1;
    float bandStart = topMargin;
    for (;;) {
        const float bandEnd = breaks.giveBand(page, bandStart);
        float nextBandStart = 0;
        for (TDrawElementBasis* e : open) {
            if (e->page != 0)
                continue;
            if (e->y >= bandStart && e->y < bandEnd)
                placeOnPage(*e, page, bandStart, breaks.pageTop(page));
            else if (nextBandStart == 0 || e->y < nextBandStart)
                nextBandStart = e->y;
        }
        if (nextBandStart == 0)
            return page;
        // An element above the band would be taken by the next round; one that no round can take would repeat
        // the band for ever.
        if (!std::isfinite(nextBandStart) || nextBandStart == bandStart) {
            stuck = true;
            return page;
        }
        bandStart = nextBandStart;
        ++page;
    }
}

// The same outcome from the tops in ascending order: the first band takes one run of them; every later band
// starts at the smallest top left and so takes the next run of what is left.
std::int32_t paginateByTops(TTops& tops, float topMargin, TPageBreaks& breaks, bool& stuck)
{
    const auto byTop = [](const TDrawElementBasis* a, const TDrawElementBasis* b) { return a->y < b->y; };
    std::sort(tops.begin(), tops.end(), byTop);

    float bandStart = topMargin;
    const float firstEnd = breaks.giveBand(1, bandStart);
    const auto topBelow = [](const TDrawElementBasis* e, float y) { return e->y < y; };
    const auto first = std::lower_bound(tops.begin(), tops.end(), bandStart, topBelow);
    const auto end = std::lower_bound(first, tops.end(), firstEnd, topBelow);
    for (auto it = first; it != end; ++it)
        placeOnPage(**it, 1, bandStart, breaks.pageTop(1));
    tops.erase(first, end);

    std::int32_t page = 1;
    for (std::size_t i = 0; i < tops.size();) {
        bandStart = tops[i]->y;
        const float bandEnd = breaks.giveBand(page + 1, bandStart);
        std::size_t j = i;
        while (j < tops.size() && tops[j]->y < bandEnd)
            ++j;
        ++page;
        if (j == i) { // the band is too short for its own start to lie in it
            stuck = true;
            return page;
        }
        for (; i < j; ++i)
            placeOnPage(*tops[i], page, bandStart, breaks.pageTop(page));
    }
    return page;
}

// A table row and the last page that shows any of it: once that page is drawn, nothing reads the row any more.
struct TRowToFree {
    std::int32_t lastPage = 0;
    TElementsOfBlock* owner = nullptr;
    int index = 0;
};

// Every table row of the tree (a row inside a row goes with it), in the order the pages drawn free them.
std::vector<TRowToFree> rowsByLastPage(TBlockElement& root, const TPageBreaks* breaks)
{
    std::vector<TRowToFree> rows;
    std::vector<TBlockElement*> blocks{&root};
    while (!blocks.empty()) {
        TElementsOfBlock* children = blocks.back()->children();
        blocks.pop_back();
        for (int i = 0; children && i < children->count(); ++i) {
            auto* block = asBlock(children->item(i));
            if (!block)
                continue;
            if (block->tagId() != tagTr) {
                blocks.push_back(block);
                continue;
            }
            std::int32_t lastPage = 0;
            forEachDrawElement(*block, [&lastPage](TDrawElementBasis& e) { lastPage = std::max(lastPage, e.page); });
            // A row cut by page ends draws its frame on every page it reaches, also below its last line.
            if (breaks)
                lastPage = std::max(lastPage, breaks->lastPageOf(*block));
            rows.push_back({lastPage, children, i});
        }
    }
    // The pieces of broken words belong to their table, not to their cell, and may stand on a later page than the
    // rest of their row: their row waits for them (each piece's parent is its cell).
    std::unordered_map<const TBlockElement*, std::size_t> rowIndex;
    forEachDrawElement(root, [&](TDrawElementBasis& e) {
        auto* block = asBlock(&e);
        if (!block || !block->domTable())
            return;
        for (const auto& piece : block->domTable()->wordPieces) {
            const TBlockElement* row = nullptr;
            for (const TBlockElement* b = piece->parent; b; b = b->parent)
                row = b->tagId() == tagTr ? b : row;
            if (!row)
                continue;
            if (rowIndex.empty()) {
                for (std::size_t i = 0; i < rows.size(); ++i)
                    rowIndex.emplace(static_cast<const TBlockElement*>(rows[i].owner->item(rows[i].index)), i);
            }
            if (const auto found = rowIndex.find(row); found != rowIndex.end())
                rows[found->second].lastPage = std::max(rows[found->second].lastPage, piece->page);
        }
    });
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.lastPage < b.lastPage; });
    return rows;
}

// whole: a head drawn again at a page's top, never a part of a block cut by a page end.
void drawVisit(const TDrawVisit& visit, TDrawOrderRec& order, TOutputAdapter& adapter, const TPageBreaks& breaks,
               bool whole = false)
{
    if (visit.element()->page != order.page)
        return;
    adapter.zoom = drawnZoomOf(*visit.element());
    if (visit.kind() == TDrawVisit::inlineElement) {
        visit.element()->draw(order, 0, 0);
        return;
    }
    const auto* block = static_cast<const TBlockElement*>(visit.element());
    TBlockPart part;
    const TBlockPart* cut = !whole && breaks.partOn(*block, order.page, part) ? &part : nullptr;
    if (visit.kind() == TDrawVisit::blockStart)
        block->drawBackground(adapter, cut);
    else
        block->drawBorders(adapter, cut);
}

} // namespace

THtmlRenderer::THtmlRenderer() = default;

THtmlRenderer::~THtmlRenderer()
{
    m_body = nullptr;
    m_root.reset(); // the tree refers to the document's elements
    dropDocument();
    dropAdapter();
}

void THtmlRenderer::dropDocument()
{
    if (m_ownsDocument)
        delete m_document;
    m_document = nullptr;
    m_ownsDocument = false;
}

void THtmlRenderer::dropAdapter()
{
    if (m_ownsAdapter)
        delete m_adapter;
    m_adapter = nullptr;
    m_ownsAdapter = false;
}

void THtmlRenderer::setAdapter(TOutputAdapter* adapter, bool owns)
{
    if (adapter != m_adapter)
        dropAdapter();
    m_adapter = adapter;
    m_ownsAdapter = owns;
}

void THtmlRenderer::setHtml(THtml* document, bool owns)
{
    if (document != m_document) {
        m_body = nullptr;
        m_root.reset();
        m_treeReady = false;
        dropDocument();
    }
    m_document = document;
    m_ownsDocument = owns;
    m_errors = document && document->elementList() ? document->elementList()->errors() : nullptr;
}

Status THtmlRenderer::transferHtmlToDOM(bool releaseParsed)
{
    m_treeReady = false;
    m_sourcesNested = false;
    m_linesReleased = false;
    m_streamed = false;
    m_breaks.reset();
    m_body = nullptr;
    m_root.reset();
    TXmlList* list = m_document ? m_document->elementList() : nullptr;
    if (!list)
        return Status::ObjectUndefined;
    m_errors = list->errors();
    for (const auto& owned : *list)
        if (owned)
            owned->drawElement = nullptr;
    Status result = Status::Ok;
    if (list->count() == 0)
        return result;

    std::int32_t position = 0;
    TXmlElement* html = m_document->findTag(tagHtml, position);
    if (!html) {
        addError(m_errors, Status::HtmlTagMissing, "");
        return Status::HtmlTagMissing;
    }
    if (!html->endPartner) {
        addError(m_errors, Status::EndTagMissing, html->name());
        return Status::EndTagMissing;
    }

    m_root = std::make_unique<TBlockElement>(nullptr, nullptr);
    TBlockElement* current = m_root.get();
    // Whether each element's enclosing containers, as the document worked them out, are its blocks in the tree
    // and each end tag closes an element of its own block: only then is a block's subtree done with its elements
    // once measured (end tags that cross each other, or a self-closed block, break it).
    bool nested = true;
    const int htmlEnd = html->endPartner->index();
    TTableSections sections;
    // Hundreds of thousands of elements for a long list: the bar standing over the document moves through them.
    TStandingPanelBar bar;
    const TWorkProgress progress = bar.progress();
    for (int i = html->index(); i < htmlEnd && current; ++i) {
        if (progress)
            progress(i - html->index(), htmlEnd - html->index());
        TXmlElement& e = *list->item(i);
        TBlockElement* before = current;
        TDrawElementBasis* made = nullptr;
        if (e.nestingClass == tSomeBlockEnd)
            nested = nested && e.startPartner && e.startPartner == e.parent;
        else
            nested = nested && e.parent == current->source &&
                     (e.kind != tEndTag || !e.startPartner || e.startPartner->parent == e.parent);
        if (e.kind == tRowText) {
            // A row the parse kept as text: its table lays it out when it is drawn.
            if (TStreamedRows* rows = current->streamedRows())
                rows->addRow(e.start - 1, e.end, current->children() ? current->children()->count() : 0,
                             sections.nextRow(*current));
            else
                addError(m_errors, Status::InternalError, "row kept as text outside its table");
            if (releaseParsed)
                list->release(&e);
            continue;
        }
        if (TStreamedRows* rows = current->streamedRows();
            rows && e.tagId == tagTr && e.kind == tStartTag && e.endPartner) {
            // The row stays text: its elements go at once, and the drawing builds it again.
            const int last = e.endPartner->index();
            rows->addRow(e.start - 1, e.endPartner->end, current->children() ? current->children()->count() : 0,
                         sections.nextRow(*current));
            for (int k = i; k <= last; ++k) {
                if (TXmlElement* part = list->item(k); part && part->kind == tText)
                    list->releaseTextRun(k);
                else if (part)
                    list->release(part);
            }
            i = last;
            continue;
        }
        if (e.nestingClass == tSomeBlockEnd) {
            if (!e.startPartner) {
                addError(m_errors, Status::StartTagMissing, e.name() + ": tSomeBlockEnd ohne StartElem");
                result = Status::StartTagMissing;
                current = nullptr;
            } else if (!e.startPartner->parent) {
                addError(m_errors, Status::StructureError, e.name() + ": tSomeBlockEnd ohne StartElem.ParentBlock");
                result = Status::StructureError;
                current = nullptr;
            } else {
                auto* ended = asBlock(e.startPartner->drawElement);
                current = asBlock(e.startPartner->parent->drawElement);
                if (releaseParsed)
                    list->release(&e); // nothing reads a block's end tag after this
                if (releaseParsed && nested && ended && ended->tagId() == tagTr)
                    digestRow(*ended);
            }
            continue;
        }
        if (e.nestingClass == tCellStart || e.nestingClass == tSomeBlockStart || e.nestingClass == tSomeBlockSingle) {
            if (noRoomForChildBlock(*current)) {
                addError(m_errors, Status::StructureError,
                         "HTML nested deeper than " + std::to_string(kMaxNestingDepth) + " elements\rTag: " + e.name() +
                             "\rLine: " + std::to_string(e.line));
                result = Status::StructureError;
                break;
            }
            auto block = std::make_unique<TBlockElement>(current, &e);
            // A table's rows and cells stand two levels below it.
            if (e.tagId == tagTable && e.kind == tStartTag && !m_document->sourceText().empty() &&
                depthOf(*current) + 3 <= kMaxNestingDepth && !insideTable(*current) &&
                TStreamedRows::canStream(*list, e) && (releaseParsed || hasRowText(*list, e))) {
                block->setStreamedRows(std::make_unique<TStreamedRows>(*block, *m_document));
                block->ensureChildren();
                m_streamed = true;
            }
            if (e.tagId == tagTr && e.kind == tStartTag && current->tagId() == tagTable)
                block->rowRole = sections.nextRow(*current);
            made = block.get();
            current->addChild(std::move(block));
            current = static_cast<TBlockElement*>(made);
        } else if (e.kind == tText) {
            const std::int32_t container = current->source ? current->source->tagId : std::int8_t{tagNone};
            if (!treeSkipsTextIn(container))
                addTextWords(*current, e, releaseParsed);
            if (releaseParsed)
                list->releaseTextRun(i);
            continue;
        } else {
            if (current->tagId() == tagTable)
                sections.tag(*current, e);
            auto element = inlineElementFor(*current, e);
            made = element.get();
            current->addChild(std::move(element));
        }
        e.drawElement = made;
        if (e.tagId == tagBody && e.kind != tEndTag) {
            auto* block = asBlock(made);
            if (!block) {
                addError(m_errors, Status::InternalError,
                         "not (xe.DrawElement is TBlockElement)\r" + e.name() + "\r" + std::to_string(e.index()));
                result = Status::InternalError;
                break;
            }
            if (m_body) {
                addError(m_errors, Status::ForbiddenTag, e.name());
                result = Status::ForbiddenTag;
                break;
            }
            m_body = block;
        }
        if (e.kind == tStandalone || e.kind == tEmptyTag)
            current = before;
    }
    m_treeReady = isOk(result);
    m_sourcesNested = m_treeReady && nested && releaseParsed;
    return result;
}

bool THtmlRenderer::layout(bool releaseDocument)
{
    if (!m_body || !m_adapter || !m_root || !m_treeReady)
        return false;
    if (m_adapter->contentWidth <= 0) {
        addError(m_errors, Status::InternalError, "STOP: Root.CalculatedClientWidth == 0");
        return false;
    }
    TRequest request;
    request.adapter = m_adapter;
    request.lengthContext = TLengthContext{m_adapter->resolution, m_adapter->contentWidth, 8};
    request.finalLayout = releaseDocument;
    // Rows laid out from their text have no tags: their errors go through the root.
    if (m_streamed && m_document && m_document->elementList())
        m_root->setErrorsWithoutSource(m_document->elementList()->errors());
    if (releaseDocument) {
        releaseTextRuns();
        if (m_sourcesNested && m_document && m_document->elementList()) {
            // Each block frees its elements once measured; errors then go through the root, as after measuring.
            m_root->setErrorsWithoutSource(m_document->elementList()->errors());
            request.releaseSources = true;
        }
    }
    if (releaseDocument) {
        // Laid out once: a table is positioned row by row as it is wrapped, from where positionPass() starts.
        request.placeRoot = m_body;
        request.placeX = static_cast<float>(m_adapter->marginLeft);
        request.placeY = static_cast<float>(m_adapter->marginTop);
    }
    // The passes over a long list's rows (the measuring, the widths with the breaks measured where words must break,
    // the wrapping) each move the bar over a part of what the layout is lent: the wrapping as far as the measuring.
    constexpr std::pair<std::int32_t, int> kPasses[] = {
        {TRequest::calcMinMaxWidth, 60}, {TRequest::setBlockWidth, 25}, {TRequest::createWrappedLines, 100}};
    for (const auto& [command, share] : kPasses) {
        const TLentProgress part(share);
        request.command = command;
        request.releaseSources = request.releaseSources && command == TRequest::calcMinMaxWidth;
        m_body->execRequest(request);
        if (releaseDocument && command == TRequest::calcMinMaxWidth)
            releaseDocumentElements();
    }
    // The slabs the document's elements emptied would stay resident, unused, through the drawing.
    if (releaseDocument)
        elementpool::releaseSpareSlabs();
    return true;
}

void THtmlRenderer::releaseTextRuns()
{
    TXmlList* list = m_document ? m_document->elementList() : nullptr;
    if (!list || !m_root)
        return;
    // Words and blanks report their errors through their block then; the measuring reads nothing else of a run.
    forEachDrawElement(*m_root, [](TDrawElementBasis& element) {
        if (element.source && element.source->kind == tText)
            element.source = nullptr;
    });
    // The runs' slabs empty whole; they go back to the system rather than wait as spares.
    const std::size_t sparesBefore = elementpool::spareSlabCount();
    list->removeTextRuns();
    elementpool::releaseSpareSlabs(sparesBefore);
}

void THtmlRenderer::releaseDocumentElements()
{
    TXmlList* list = m_document ? m_document->elementList() : nullptr;
    if (!list || !m_root)
        return;
    m_root->setErrorsWithoutSource(list->errors());
    forEachDrawElement(*m_root, [](TDrawElementBasis& element) { element.source = nullptr; });
    const std::size_t slabsBefore = elementpool::slabCount();
    list->clear();
    // The freed slabs would stay resident as spares while the rest of this document needs few: half of them are
    // kept for the next document's elements (the later passes add less than that half), the rest go back.
    elementpool::releaseSpareSlabs((slabsBefore - std::min(slabsBefore, elementpool::slabCount())) / 2);
}

void THtmlRenderer::positionPass()
{
    if (!m_body || !m_adapter)
        return;
    TDrawOrderRec order;
    order.adapter = m_adapter;
    order.mode = TDrawOrderRec::position;
    m_body->draw(order, static_cast<float>(m_adapter->marginLeft), static_cast<float>(m_adapter->marginTop));
}

bool THtmlRenderer::paginate()
{
    if (!m_body || !m_adapter)
        return false;
    const float contentHeight = m_adapter->layoutPageHeight();
    if (contentHeight <= 0) {
        addError(m_errors, Status::InternalError, "STOP: page content height <= 0");
        return false;
    }
    if (!m_linesReleased)
        makeDrawOrder();
    if (m_streamed)
        return true; // the pages are given as the rows are laid out again and drawn
    TTops open;      // the elements without a page, in drawing order
    open.reserve(m_drawOrder.size());
    for (const TDrawVisit& visit : m_drawOrder) {
        if (visit.kind() != TDrawVisit::blockEnd && visit.element()->page == 0)
            open.push_back(visit.element());
    }
    bool stuck = false;
    m_adapter->DrawPages([&](TOutputAdapter& adapter) {
        const float topMargin = static_cast<float>(adapter.marginTop);
        m_breaks = std::make_unique<TPageBreaks>(contentHeight, topMargin);
        m_breaks->addRows(m_drawOrder);
        return needsRoundByRound(open, topMargin, contentHeight)
                   ? paginateRoundByRound(open, topMargin, *m_breaks, stuck)
                   : paginateByTops(open, topMargin, *m_breaks, stuck);
    });
    if (stuck)
        addError(m_errors, Status::InternalError, "STOP: paginate band does not advance");
    return !stuck;
}

void THtmlRenderer::makeDrawOrder(bool releaseLines)
{
    m_drawOrder.clear();
    // Room for every element at once: a long list's order grown by doubling would hold its old copy beside the
    // new one.
    std::size_t visits = 0;
    forEachDrawElement(*m_body, [&visits](TDrawElementBasis& element) { visits += asBlock(&element) ? 2 : 1; });
    m_drawOrder.reserve(visits);
    TLinesRelease release(visits);
    m_body->appendDrawOrder(m_drawOrder, releaseLines ? &release : nullptr);
}

void THtmlRenderer::releaseLines()
{
    if (!m_root || !m_body)
        return;
    if (!m_linesReleased)
        makeDrawOrder(true);
    m_linesReleased = true;
    forEachDrawElement(*m_root, [](TDrawElementBasis& element) {
        if (auto* block = asBlock(&element); block && block->children())
            block->children()->releaseFullLines();
    });
    // The drawing takes nothing from the pool: the emptied slabs would stay resident unused.
    elementpool::releaseSpareSlabs();
}

void THtmlRenderer::drawPages(const std::function<void(std::int32_t page, std::int32_t pages)>& pageDone,
                              bool releaseDrawn)
{
    if (!m_body || !m_adapter)
        return;
    if (m_drawOrder.empty())
        makeDrawOrder();
    if (m_streamed) {
        drawStreamed(pageDone, releaseDrawn);
        return;
    }
    const std::int32_t pages = m_adapter->pageCount;
    // Each page's share of the drawing order, the order kept (a counting sort by page).
    std::vector<std::size_t> firstOfPage(static_cast<std::size_t>(std::max(pages, 0)) + 2, 0);
    auto pageOf = [pages](const TDrawVisit& visit) -> std::int32_t {
        const std::int32_t page = visit.element()->page;
        return page >= 1 && page <= pages ? page : 0;
    };
    for (const TDrawVisit& visit : m_drawOrder) {
        if (const std::int32_t page = pageOf(visit))
            ++firstOfPage[static_cast<std::size_t>(page) + 1];
    }
    for (std::size_t i = 1; i < firstOfPage.size(); ++i)
        firstOfPage[i] += firstOfPage[i - 1];
    TDrawOrder byPage(firstOfPage.back());
    {
        std::vector<std::size_t> next(firstOfPage);
        for (const TDrawVisit& visit : m_drawOrder) {
            if (const std::int32_t page = pageOf(visit))
                byPage[next[static_cast<std::size_t>(page)]++] = visit;
        }
    }
    m_drawOrder.clear();
    m_drawOrder.shrink_to_fit();

    if (!m_breaks) // drawn without a paginate pass: no page ends known
        m_breaks =
            std::make_unique<TPageBreaks>(m_adapter->layoutPageHeight(), static_cast<float>(m_adapter->marginTop));
    std::vector<TRowToFree> rows;
    if (releaseDrawn)
        rows = rowsByLastPage(*m_root, m_breaks.get());
    std::size_t nextRow = 0;
    // The heap the rows give back goes to the system a few times on the way, as the lines' release does.
    TLinesRelease heapReturns(static_cast<std::size_t>(std::max(pages, 0)));
    for (std::int32_t page = 1; page <= pages; ++page) {
        if (!m_adapter->GotoPage(page - 1, true))
            return;
        TDrawOrderRec order;
        order.adapter = m_adapter;
        order.mode = TDrawOrderRec::draw;
        order.page = page;
        const std::size_t end = firstOfPage[static_cast<std::size_t>(page) + 1];
        m_breaks->drawGoingOn(page, *m_adapter, false);
        m_breaks->drawHeads(page,
                            [&](const TDrawVisit& visit) { drawVisit(visit, order, *m_adapter, *m_breaks, true); });
        for (std::size_t i = firstOfPage[static_cast<std::size_t>(page)]; i < end; ++i)
            drawVisit(byPage[i], order, *m_adapter, *m_breaks);
        m_breaks->drawGoingOn(page, *m_adapter, true);
        m_adapter->PagesDrawn(page);
        if (pageDone)
            pageDone(page, pages);
        if (nextRow < rows.size() && rows[nextRow].lastPage <= page) {
            for (; nextRow < rows.size() && rows[nextRow].lastPage <= page; ++nextRow) {
                if (const auto* row = asBlock(rows[nextRow].owner->item(rows[nextRow].index)))
                    m_breaks->forget(*row);
                rows[nextRow].owner->freeItem(rows[nextRow].index);
            }
            // The emptied slabs serve the next pages' text; more than a few would stay resident unused.
            constexpr std::size_t kSparesKept = 4;
            if (elementpool::spareSlabCount() > kSparesKept)
                elementpool::releaseSpareSlabs(kSparesKept);
            heapReturns.blockDone(static_cast<std::size_t>(page));
        }
    }
    m_adapter->zoom = 1.0;
    m_breaks.reset();
    if (releaseDrawn) {
        // Nothing is left to draw: the PDF is written without the tree beside it.
        m_body = nullptr;
        m_root.reset();
        m_treeReady = false;
        elementpool::releaseSpareSlabs();
    }
}

namespace
{

// A streamed row between its layout and the drawing of its last page; position: where its group's rows go in the
// drawing order.
struct TRowOnPages {
    TStreamedRows::LaidOutRow laidOut;
    std::size_t position = 0;
};

} // namespace

void THtmlRenderer::drawStreamed(const std::function<void(std::int32_t page, std::int32_t pages)>& pageDone,
                                 bool releaseDrawn)
{
    // The groups of streamed rows in drawing order.
    struct GroupRef {
        TStreamedRows* rows;
        std::int32_t group;
    };
    std::vector<GroupRef> groups;
    forEachDrawElement(*m_body, [&groups](TDrawElementBasis& element) {
        auto* block = asBlock(&element);
        if (TStreamedRows* rows = block ? block->streamedRows() : nullptr)
            for (std::size_t g = 0; g < rows->groups().size(); ++g)
                groups.push_back({rows, static_cast<std::int32_t>(g)});
    });
    const auto positionOf = [](const GroupRef& g) { return g.rows->group(g.group).orderPosition; };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const GroupRef& a, const GroupRef& b) { return positionOf(a) < positionOf(b); });
    // The highest a row still to come can start: the top of the group's next row, or of a later group.
    std::vector<float> laterTop(groups.size() + 1, std::numeric_limits<float>::infinity());
    for (std::size_t g = groups.size(); g-- > 0;) {
        const TStreamedRows::Group& group = groups[g].rows->group(groups[g].group);
        laterTop[g] = std::min(laterTop[g + 1], group.scale.y(group.y));
    }

    const float contentHeight = m_adapter->layoutPageHeight();
    // The rest of the tree's drawing order, by the tops its elements have before they get their pages.
    const TDrawOrder& known = m_drawOrder;
    std::vector<float> tops(known.size());
    for (std::size_t i = 0; i < known.size(); ++i)
        tops[i] = known[i].element()->y;
    std::vector<std::size_t> remaining(known.size());
    std::iota(remaining.begin(), remaining.end(), std::size_t{0});
    std::stable_sort(remaining.begin(), remaining.end(),
                     [&tops](std::size_t a, std::size_t b) { return tops[a] < tops[b]; });
    std::size_t remainingFrom = 0; // remaining[remainingFrom..] have no band yet

    std::deque<TRowOnPages> rows;
    std::deque<TRowOnPages> heads;        // rows drawn and kept to be drawn again at the top of later pages
    std::vector<TDrawElementBasis*> open; // the laid-out rows' elements without a page
    TPageBreaks breaks(contentHeight, static_cast<float>(m_adapter->marginTop));
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (g == 0 || groups[g].rows != groups[g - 1].rows)
            breaks.addTableRows(groups[g].rows->rowExtents());
    breaks.addRows(known);
    bool stuck = false;
    bool aboveItsPage = false;
    TLinesRelease heapReturns(static_cast<std::size_t>(std::max(1.0f, m_body->outerHeight / contentHeight)));

    m_adapter->DrawPages([&](TOutputAdapter& adapter) -> std::int32_t {
        const float topMargin = static_cast<float>(adapter.marginTop);
        std::int32_t page = 1;
        float bandStart = topMargin;
        float bandEnd = topMargin + contentHeight;
        bool bandOpen = true;
        bool firstBand = true;
        float drawnBelow = -std::numeric_limits<float>::infinity(); // what the bands drawn so far took

        const auto drawPage = [&](std::vector<std::size_t>& knownOnPage) {
            if (!adapter.GotoPage(page - 1, true)) {
                stuck = true;
                return;
            }
            std::sort(knownOnPage.begin(), knownOnPage.end());
            TDrawOrderRec order;
            order.adapter = &adapter;
            order.mode = TDrawOrderRec::draw;
            order.page = page;
            std::size_t nextRow = 0;
            const auto drawRowsBefore = [&](std::size_t position) {
                for (; nextRow < rows.size() && rows[nextRow].position <= position; ++nextRow)
                    for (const TDrawVisit& visit : rows[nextRow].laidOut.visits)
                        drawVisit(visit, order, adapter, breaks);
            };
            breaks.drawGoingOn(page, adapter, false);
            breaks.drawHeads(page, [&](const TDrawVisit& visit) { drawVisit(visit, order, adapter, breaks, true); });
            for (const std::size_t i : knownOnPage) {
                drawRowsBefore(i);
                drawVisit(known[i], order, adapter, breaks);
            }
            drawRowsBefore(std::numeric_limits<std::size_t>::max());
            breaks.drawGoingOn(page, adapter, true);
            adapter.PagesDrawn(page);
            if (pageDone) {
                const auto estimate = static_cast<std::int32_t>(std::ceil(m_body->outerHeight / contentHeight));
                pageDone(page, std::max(page, estimate));
            }
            // A row goes once every page that shows any of it (its frame too) is drawn.
            const auto drawn = [&](const TRowOnPages& row) {
                return std::all_of(
                           row.laidOut.visits.begin(), row.laidOut.visits.end(),
                           [&](const TDrawVisit& v) { return v.element()->page >= 1 && v.element()->page <= page; }) &&
                       (!row.laidOut.row || breaks.repeats(*row.laidOut.row) ||
                        breaks.lastPageOf(*row.laidOut.row) <= page);
            };
            bool freed = false;
            while (!rows.empty() && drawn(rows.front())) {
                if (rows.front().laidOut.row)
                    breaks.forget(*rows.front().laidOut.row);
                if (rows.front().laidOut.row && breaks.repeats(*rows.front().laidOut.row))
                    heads.push_back(std::move(rows.front())); // drawn again on later pages
                rows.pop_front();
                freed = true;
            }
            if (freed) {
                // The emptied slabs serve the next rows; more than a few would stay resident unused.
                constexpr std::size_t kSparesKept = 4;
                if (elementpool::spareSlabCount() > kSparesKept)
                    elementpool::releaseSpareSlabs(kSparesKept);
                heapReturns.blockDone(static_cast<std::size_t>(page));
            }
        };
        const auto closeBand = [&] {
            // Above a row that would cross the band's end (every row that can reach the band is laid out by now).
            const float end = breaks.giveBand(page, bandStart);
            std::vector<std::size_t> knownOnPage;
            const auto take = [&](std::size_t i) {
                TDrawElementBasis& e = *known[i].element();
                if (e.page == 0)
                    placeOnPage(e, page, bandStart, breaks.pageTop(page));
                knownOnPage.push_back(i);
            };
            if (firstBand) {
                // The first band lies at the top margin; tops above it are left for the bands after it.
                const auto below = [&tops](std::size_t i, float y) { return tops[i] < y; };
                const auto first = std::lower_bound(remaining.begin(), remaining.end(), bandStart, below);
                const auto last = std::lower_bound(first, remaining.end(), end, below);
                std::for_each(first, last, take);
                remaining.erase(first, last);
            } else {
                for (; remainingFrom < remaining.size() && tops[remaining[remainingFrom]] < end; ++remainingFrom)
                    take(remaining[remainingFrom]);
                // Every band after the first takes all that lies above its end.
                breaks.doneAbove(end);
            }
            const auto stays = std::partition(open.begin(), open.end(), [&](const TDrawElementBasis* e) {
                return !(e->y < end && (!firstBand || e->y >= bandStart));
            });
            for (auto it = stays; it != open.end(); ++it)
                placeOnPage(**it, page, bandStart, breaks.pageTop(page));
            open.erase(stays, open.end());
            drawPage(knownOnPage);
            drawnBelow = end;
            firstBand = false;
            bandOpen = false;
        };
        // Gives out and draws every band that no row still to come (none above rowsFrom) can reach.
        const auto advance = [&](float rowsFrom) {
            while (!stuck) {
                if (bandOpen) {
                    if (bandEnd > rowsFrom)
                        return;
                    closeBand();
                    continue;
                }
                float next = std::numeric_limits<float>::infinity();
                if (remainingFrom < remaining.size())
                    next = tops[remaining[remainingFrom]];
                for (const TDrawElementBasis* e : open)
                    next = std::min(next, e->y);
                if (next == std::numeric_limits<float>::infinity() || next > rowsFrom)
                    return;
                ++page;
                bandStart = next;
                bandEnd = next + contentHeight;
                bandOpen = true;
                if (!(bandEnd > bandStart)) // the band is too short for its own start to lie in it
                    stuck = true;
            }
        };

        for (std::size_t g = 0; g < groups.size() && !stuck; ++g) {
            TStreamedRows& streamed = *groups[g].rows;
            const TStreamedRows::Group& group = streamed.group(groups[g].group);
            float x = group.x;
            float y = group.y;
            for (std::size_t k = 0; k < group.count && !stuck; ++k) {
                advance(std::min(group.scale.y(y), laterTop[g + 1]));
                TRowOnPages row;
                row.position = group.orderPosition;
                row.laidOut = streamed.layOutRow(group.first + k, x, y, group.scale);
                breaks.addRows(row.laidOut.visits);
                for (const TDrawVisit& visit : row.laidOut.visits) {
                    if (visit.kind() == TDrawVisit::blockEnd || visit.element()->page != 0)
                        continue;
                    aboveItsPage = aboveItsPage || visit.element()->y < drawnBelow;
                    open.push_back(visit.element());
                }
                rows.push_back(std::move(row));
            }
        }
        advance(std::numeric_limits<float>::infinity());
        return page;
    });
    if (stuck)
        addError(m_errors, Status::InternalError, "STOP: paginate band does not advance");
    if (aboveItsPage)
        addError(m_errors, Status::InternalError, "table row above its page");
    m_adapter->zoom = 1.0;
    rows.clear();
    heads.clear();
    m_drawOrder.clear();
    m_drawOrder.shrink_to_fit();
    if (releaseDrawn) {
        m_body = nullptr;
        m_root.reset();
        m_treeReady = false;
        // Nor does the PDF need the rows' text while it is written.
        if (m_document)
            m_document->keepSourceText(std::string());
        elementpool::releaseSpareSlabs();
    }
}
