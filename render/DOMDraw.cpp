// The three drawing passes over the laid-out tree: absolute positions, pages, drawing calls.
#include "render/DOMUnit.h"

#include "render/OutputAdapterForCanvasUnit.h"
#include "render/StreamedRows.h"
#include "render/TableReflowUnit.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{

// Position, page or draw one element; answers true when it should draw itself now.
bool passCommon(TDrawElementBasis& e, TDrawOrderRec& order, float x, float y)
{
    switch (order.mode) {
    case TDrawOrderRec::position:
        e.x = order.scale.x(x + e.xOffset);
        e.y = order.scale.y(y + e.yOffset);
        return false;
    case TDrawOrderRec::paginate:
        if (e.page != 0)
            return false;
        if (e.y >= order.bandStart && e.y < order.bandEnd) {
            e.page = order.page;
            e.y = e.y - order.bandStart + order.topMargin;
        } else if (order.nextBandStart == 0 || e.y < order.nextBandStart) {
            order.nextBandStart = e.y;
        }
        return false;
    default:
        return e.page == order.page && order.adapter;
    }
}

} // namespace

void TWort::draw(TDrawOrderRec& order, float atX, float atY)
{
    if (!passCommon(*this, order, atX, atY))
        return;
    order.adapter->SetFont(style.font, true);
    order.adapter->SetTextColor(style.color);
    order.adapter->DrawText(x, y, text);
}

void TWhiteSpace::draw(TDrawOrderRec& order, float atX, float atY)
{
    passCommon(*this, order, atX, atY);
}

void TBR::draw(TDrawOrderRec& order, float atX, float atY)
{
    passCommon(*this, order, atX, atY);
}

void TImg::draw(TDrawOrderRec& order, float atX, float atY)
{
    if (passCommon(*this, order, atX, atY) && image)
        order.adapter->DrawImage(image.get(), x, y, width, height);
}

void TSpan::draw(TDrawOrderRec& order, float atX, float atY)
{
    passCommon(*this, order, atX, atY);
}

void TOther::draw(TDrawOrderRec& order, float atX, float atY)
{
    passCommon(*this, order, atX, atY);
}

double TBlockElement::drawnZoom() const
{
    return m_table ? m_table->zoom : 1.0;
}

float TBlockElement::flowWidth() const
{
    return static_cast<float>(outerWidth * drawnZoom());
}

float TBlockElement::flowHeight() const
{
    return static_cast<float>(outerHeight * drawnZoom());
}

double drawnZoomOf(const TDrawElementBasis& element)
{
    double zoom = 1.0;
    if (const TBlockElement* block = asBlock(&element))
        zoom = block->drawnZoom();
    for (const TBlockElement* up = element.parent; up; up = up->parent)
        zoom *= up->drawnZoom();
    return zoom;
}

void TBlockElement::draw(TDrawOrderRec& order, float atX, float atY)
{
    bool drawHere = false;
    // In the position pass the content is laid out from the block's corner as laid out; what is stored is where
    // the page shows it.
    float laidOutX = x;
    float laidOutY = y;
    const TDrawnScale outside = order.scale;
    if (order.mode == TDrawOrderRec::position) {
        laidOutX = atX;
        laidOutY = atY;
        x = outside.x(atX);
        y = outside.y(atY);
        if (const double zoom = drawnZoom(); zoom < 1.0)
            order.scale = outside.inside(atX, atY, zoom);
    } else {
        drawHere = passCommon(*this, order, x, y);
    }
    if (drawHere)
        drawBackground(*order.adapter);
    float contentX = laidOutX + static_cast<float>(leftExtras());
    float contentY = laidOutY + static_cast<float>(topExtras());
    if (order.mode == TDrawOrderRec::position && (box().verticalAlign == 3 || box().verticalAlign == 4)) {
        float width = 0, height = 0;
        contentExtent(width, height);
        // The box's height is the content's rounded to whole units and may lie a fraction below it; content is
        // only ever moved down, never above its box (where the paginate pass would see it as a new page's top).
        const float room = std::max(0.0f, static_cast<float>(innerHeight) - height);
        contentY += box().verticalAlign == 3 ? room : room / 2;
    }
    const TTablePlacement* placed = m_table ? m_table->placement.get() : nullptr;
    if (placed) {
        // Its content was positioned as it was wrapped, from the corner worked out then.
        if (order.mode == TDrawOrderRec::position && (x != placed->originX || y != placed->originY))
            addError(errors(), Status::InternalError, "table placed apart from its position");
    } else if (m_children && m_children->fullLines()) {
        m_children->fullLines()->draw(order, contentX, contentY, static_cast<float>(innerWidth), box(), errors());
    }
    order.scale = outside;
    if (drawHere)
        drawBorders(*order.adapter);
}

void TBlockElement::drawBackground(TOutputAdapter& adapter, const TBlockPart* part) const
{
    if (style.background.state != colorSet)
        return;
    if (!part) {
        adapter.SetFillColor(style.background);
        adapter.DrawRect(x, y, static_cast<float>(outerWidth), static_cast<float>(outerHeight));
        return;
    }
    const double zoom = adapter.zoom > 0 ? adapter.zoom : 1.0;
    const float top = std::max(part->y, part->clipTop);
    const float bottom = std::min(part->y + static_cast<float>(outerHeight * zoom), part->clipBottom);
    if (!(bottom > top))
        return;
    adapter.SetFillColor(style.background);
    adapter.DrawRect(x, top, static_cast<float>(outerWidth), static_cast<float>((bottom - top) / zoom));
}

void TLinesRelease::blockDone(std::size_t visitsMade)
{
    // A few returns per order: each walks the whole heap, and a long list's order holds about a million visits.
    if (m_visitsPerReturn == 0 || visitsMade < m_returnedAt + m_visitsPerReturn)
        return;
    m_returnedAt = visitsMade;
#ifdef __GLIBC__
    (void)::malloc_trim(0);
#endif
}

static_assert(alignof(TDrawElementBasis) >= 4, "a drawing visit keeps its kind in the pointer's low bits");

template <class Visits> void TBlockElement::appendDrawOrder(Visits& visits, TLinesRelease* release)
{
    visits.push_back({this, TDrawVisit::blockStart});
    if (TTablePlacement* placed = m_table ? m_table->placement.get() : nullptr) {
        visits.insert(visits.end(), placed->visits.begin(), placed->visits.end());
        if (release) {
            TDrawOrder().swap(placed->visits);
            if (m_children)
                m_children->releaseFullLines();
        }
    } else if (m_children && m_children->fullLines()) {
        m_children->fullLines()->appendDrawOrder(visits, release);
        if (release) {
            m_children->releaseFullLines();
            release->blockDone(visits.size());
        }
    }
    visits.push_back({this, TDrawVisit::blockEnd});
}

void TBlockElement::drawBorders(TOutputAdapter& adapter, const TBlockPart* part) const
{
    const TBoxProps& b = box();
    if (b.borderTop <= 0 && b.borderRight <= 0 && b.borderBottom <= 0 && b.borderLeft <= 0)
        return;
    // The corner is where the page shows it; the box's measures are drawn at the block's size.
    const auto drawn = [&adapter](std::int32_t length) { return static_cast<float>(length * adapter.zoom); };
    const float left = x + drawn(b.marginLeft);
    float top = (part ? part->y : y) + drawn(b.marginTop);
    const float right = left + drawn(b.borderLeft + b.paddingLeft + innerWidth + b.paddingRight + b.borderRight);
    float bottom = top + drawn(b.borderTop + b.paddingTop + innerHeight + b.paddingBottom);
    if (part) {
        // Each part framed whole: its cut edges close it where the page's stretch ends.
        top = std::max(top, part->clipTop);
        bottom = std::min(bottom, part->clipBottom);
        if (!(bottom > top))
            return;
    }
    adapter.SetStrokeColor(b.borderColor);
    if (b.borderTop > 0)
        adapter.DrawLine(left, top, right, top);
    if (b.borderRight > 0)
        adapter.DrawLine(right, top, right, bottom);
    if (b.borderBottom > 0)
        adapter.DrawLine(left, bottom, right, bottom);
    if (b.borderLeft > 0)
        adapter.DrawLine(left, top, left, bottom);
}

void TBlockElement::contentExtent(float& width, float& height) const
{
    width = 0;
    height = 0;
    // A block gets its children list with its first child: an empty cell has none and simply no content.
    if (!m_children)
        return;
    if (!m_children->fullLines()) {
        addError(errors(), Status::InternalError, "TBlockElement(o).Elements.FullLines=nil");
        return;
    }
    for (const TFullLines::Item& item : m_children->fullLines()->items()) {
        float w = 0, h = 0;
        if (item.rows) {
            w = item.rows->group(item.rowGroup).extentWidth;
            h = item.rows->group(item.rowGroup).extentHeight;
        } else if (item.block) {
            if (item.block->children())
                item.block->contentExtent(w, h);
        } else if (item.text->wrappedLines) {
            item.text->wrappedLines->measure(w, h);
        } else {
            addError(errors(), Status::InternalError, "MyWrappedLines==nil");
        }
        width = std::max(width, w);
        height += h;
    }
}

void TFullLines::draw(TDrawOrderRec& order, float x, float y, float availableWidth, const TBoxProps& box,
                      TErrorList* errors)
{
    for (const Item& item : m_items)
        drawItem(item, order, x, y, availableWidth, box, errors);
}

bool TFullLines::advancePast(const Item& item, float& x, float& y)
{
    if (item.rows) {
        // Row by row, as the rows themselves are positioned when they are drawn.
        for (const std::int32_t height : item.rows->group(item.rowGroup).heights)
            y += static_cast<float>(height);
        return true;
    }
    if (item.block) {
        if (item.block->tagId() == tagTd || item.block->tagId() == tagTh)
            x += static_cast<float>(item.block->outerWidth);
        else
            y += item.block->flowHeight();
        return true;
    }
    const TWrappedLineList* lines = item.text->wrappedLines.get();
    if (!lines)
        return false;
    for (int i = 0; i < lines->count(); ++i)
        y += lines->line(i).lineHeight(i + 1 == lines->count());
    return true;
}

void TFullLines::drawItem(const Item& item, TDrawOrderRec& order, float& x, float& y, float availableWidth,
                          const TBoxProps& box, TErrorList* errors)
{
    if (item.rows) {
        // The rows are positioned from here when they are drawn.
        if (order.mode == TDrawOrderRec::position) {
            TStreamedRows::Group& group = item.rows->group(item.rowGroup);
            group.x = x;
            group.y = y;
            group.scale = order.scale;
        }
        (void)advancePast(item, x, y);
        return;
    }
    if (item.block) {
        const float room = availableWidth - item.block->flowWidth();
        const float offset = box.textAlign == 2 ? room : (box.textAlign == 3 ? room / 2 : 0);
        item.block->draw(order, x + offset, y);
        (void)advancePast(item, x, y);
        return;
    }
    const TWrappedLineList* lines = item.text->wrappedLines.get();
    if (!lines) {
        addError(errors, Status::FunctionCall, "TWrappedLines{==NIL!}.drawLines()");
        return;
    }
    for (int i = 0; i < lines->count(); ++i) {
        const TWrappedTextLine& line = lines->line(i);
        const float room = availableWidth - line.lineWidth;
        const float offset = box.textAlign == 2 ? room : (box.textAlign == 3 ? room / 2 : 0);
        for (TDrawElementBasis* element : line.elements)
            element->draw(order, x + offset, y);
        y += line.lineHeight(i + 1 == lines->count());
    }
}

bool placeInTree(const TBlockElement& block, const TBlockElement& root, float rootX, float rootY, float& x, float& y)
{
    if (&block == &root) {
        x = rootX;
        y = rootY;
        return true;
    }
    const TBlockElement* parent = block.parent;
    const TFullLines* lines = parent && parent->children() ? parent->children()->fullLines() : nullptr;
    float parentX = 0;
    float parentY = 0;
    // As TBlockElement::draw goes from the parent's corner to its content and TFullLines::draw through the items;
    // inside a table drawn smaller a position is stored drawn smaller, which the position pass works out.
    if (!lines || parent->box().verticalAlign == 3 || parent->box().verticalAlign == 4 || parent->drawnZoom() < 1.0 ||
        !placeInTree(*parent, root, rootX, rootY, parentX, parentY))
        return false;
    float contentX = parentX + static_cast<float>(parent->leftExtras());
    float contentY = parentY + static_cast<float>(parent->topExtras());
    const auto availableWidth = static_cast<float>(parent->innerWidth);
    for (const TFullLines::Item& item : lines->items()) {
        if (item.block == &block) {
            const float room = availableWidth - block.flowWidth();
            const float offset = parent->box().textAlign == 2 ? room : (parent->box().textAlign == 3 ? room / 2 : 0);
            x = contentX + offset;
            y = contentY;
            return true;
        }
        if (!TFullLines::advancePast(item, contentX, contentY))
            return false;
    }
    return false;
}

void TTablePlacement::place(const TFullLines::Item& item, TBlockElement& table, TErrorList* errors)
{
    if (item.block && item.block->tagId() == tagTr && table.domTable()) {
        const auto& rows = table.domTable()->rows();
        if (nextRow < rows.size() && rows[nextRow].row == item.block)
            TDomTable::equaliseRow(rows[nextRow++]);
    }
    TDrawOrderRec order;
    order.mode = TDrawOrderRec::position;
    // The table stands in nothing drawn smaller (placeInTree): its corner is where the page shows it.
    if (const double zoom = table.drawnZoom(); zoom < 1.0)
        order.scale = TDrawnScale{}.inside(originX, originY, zoom);
    TFullLines::drawItem(item, order, x, y, availableWidth, table.box(), errors);
    // No heap given back on the way: what a row frees, the next row's lines take.
    TLinesRelease release;
    TFullLines::appendItemDrawOrder(item, visits, &release);
}

template <class Visits> void TFullLines::appendDrawOrder(Visits& visits, TLinesRelease* release)
{
    // The same order as draw() takes; a run without wrapped lines was reported by the position pass.
    for (const Item& item : m_items)
        appendItemDrawOrder(item, visits, release);
}

template <class Visits> void TFullLines::appendItemDrawOrder(const Item& item, Visits& visits, TLinesRelease* release)
{
    if (item.rows) {
        item.rows->group(item.rowGroup).orderPosition = visits.size();
        return;
    }
    if (item.block) {
        item.block->appendDrawOrder(visits, release);
        return;
    }
    if (const TWrappedLineList* lines = item.text->wrappedLines.get()) {
        for (int i = 0; i < lines->count(); ++i)
            for (TDrawElementBasis* element : lines->line(i).elements)
                visits.push_back({element, TDrawVisit::inlineElement});
    }
}

template void TBlockElement::appendDrawOrder(std::vector<TDrawVisit>&, TLinesRelease*);
template void TBlockElement::appendDrawOrder(TDrawOrder&, TLinesRelease*);
