#include "render/PageBreaks.h"

#include "render/CssValues.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{

// A row whose bottom lies this little below a page end still counts as fitting: the rounding of its parts' positions.
constexpr float kEndTolerance = 0.01f;
// A row laid out from its text stands where its table's row heights put it, up to the rounding of their sums.
constexpr float kSameTop = 0.5f;

} // namespace

void TPageBreaks::addExtent(float top, float bottom)
{
    if (!std::isfinite(top) || !std::isfinite(bottom) || !(bottom - top <= m_contentHeight))
        return;
    // Rows come mostly in the order of their tops: the insertion is then at the end.
    const auto at =
        std::upper_bound(m_kept.begin(), m_kept.end(), top, [](float y, const Extent& e) { return y < e.top; });
    m_kept.insert(at, Extent{top, bottom});
}

void TPageBreaks::addRows(const TDrawOrder& visits)
{
    const TBlockElement* tall = nullptr;    // the row taller than a page the visits are in
    const TBlockElement* copying = nullptr; // a row that may be drawn again as a head, while its visits go by
    std::vector<Copy> copy;
    Head blockHead{};
    for (const TDrawVisit& visit : visits) {
        TDrawElementBasis& element = *visit.element();
        auto* block = asBlock(&element);
        if (copying)
            copy.push_back({visit, element.y});
        if (visit.kind() == TDrawVisit::blockEnd) {
            if (block == tall)
                tall = nullptr;
            if (block == copying) {
                if (block->tagId() == tagTr) {
                    rowCopied(*copying, std::move(copy));
                } else {
                    // A head block: known whole by now, and so is its parent's extent.
                    blockHead.copy = std::move(copy);
                    m_heads.push_back(std::move(blockHead));
                    m_repeating.insert(block);
                }
                copy.clear();
                copying = nullptr;
            }
            if (block && block->tagId() == tagTable) {
                if (const auto found = m_pending.find(block); found != m_pending.end()) {
                    PendingTable table = std::move(found->second);
                    m_pending.erase(found);
                    const std::size_t before = m_heads.size();
                    addTableRows(table.rows);
                    // Each head takes the drawing orders of its rows.
                    for (std::size_t h = before; h < m_heads.size(); ++h)
                        for (auto& [row, rowCopy] : table.copies)
                            if (row->y >= m_heads[h].top - kSameTop && row->y < m_heads[h].bottom - kSameTop) {
                                m_heads[h].copy.insert(m_heads[h].copy.end(), rowCopy.begin(), rowCopy.end());
                                m_repeating.insert(row);
                            }
                }
            }
            continue;
        }
        if (element.page != 0)
            continue;
        if (!block) {
            // Inside a row taller than a page, each line of it stays whole where it can.
            if (tall && element.height > 0)
                addExtent(element.y, element.y + static_cast<float>(element.height * drawnZoomOf(element)));
            continue;
        }
        const double zoom = drawnZoomOf(*block);
        const float bottom = block->y + static_cast<float>(block->outerHeight * zoom);
        if (block->tagId() != tagTr) {
            const TBoxProps& box = block->box();
            if (box.repeatsAsHead && !copying && block->parent) {
                const TBlockElement& holder = *block->parent;
                copying = block;
                copy.push_back({visit, element.y});
                blockHead = {
                    block->y, bottom, holder.y + static_cast<float>(holder.outerHeight * drawnZoomOf(holder)), {}};
            }
            const std::optional<float> rowTop = box.keepWithRowAbove ? rowAbove(block->y) : std::nullopt;
            if (rowTop && bottom - *rowTop <= m_contentHeight)
                addExtent(*rowTop, bottom);
            else if (box.breakInside == breakAvoid)
                addExtent(block->y, bottom);
            if (!tall)
                continue;
        } else {
            if (copying && copying->tagId() != tagTr)
                m_repeating.insert(block); // a row of a head block: drawn again with it
            const bool laidOutAlone = block->parent && block->parent->streamedRows();
            if (!laidOutAlone) { // a row laid out from its text came with its table's rows
                m_rowTopsSorted = m_rowTopsSorted && (m_rowTops.empty() || m_rowTops.back() <= block->y);
                m_rowTops.push_back(block->y);
            }
            if (!copying && (block->rowRole == TRowRole::head || block->rowRole == TRowRole::groupFirst ||
                             (laidOutAlone && insideHead(block->y)))) {
                copying = block;
                copy.push_back({visit, element.y});
            }
            if (const TBlockElement* table = block->parent;
                table && table->tagId() == tagTable && !table->streamedRows())
                m_pending[table].rows.push_back({block->y, bottom, block->rowRole});
        }
        if (!tall && block->tagId() == tagTr) {
            if (bottom - block->y <= m_contentHeight) {
                addExtent(block->y, bottom);
                continue;
            }
            tall = block;
        } else if (block->tagId() == tagTr) {
            addExtent(block->y, bottom);
        }
        // The row taller than a page and every block in it: framed on each page that shows a part of it.
        m_cutIndex.emplace(block, m_cut.size());
        m_cut.push_back({block, tall, block->y, bottom, zoom});
    }
}

void TPageBreaks::rowCopied(const TBlockElement& row, std::vector<Copy> copy)
{
    const TBlockElement* table = row.parent;
    if (table && !table->streamedRows()) {
        if (const auto found = m_pending.find(table); found != m_pending.end())
            found->second.copies.emplace_back(&row, std::move(copy));
        return;
    }
    // A row laid out from its text: its table's heads are known.
    for (Head& head : m_heads) {
        if (row.y >= head.top - kSameTop && row.y < head.bottom - kSameTop) {
            head.copy.insert(head.copy.end(), copy.begin(), copy.end());
            m_repeating.insert(&row);
        }
    }
}

bool TPageBreaks::insideHead(float y) const
{
    return std::any_of(m_heads.begin(), m_heads.end(),
                       [y](const Head& head) { return y >= head.top - kSameTop && y < head.bottom - kSameTop; });
}

std::optional<float> TPageBreaks::rowAbove(float y)
{
    if (!m_rowTopsSorted) {
        std::sort(m_rowTops.begin(), m_rowTops.end());
        m_rowTopsSorted = true;
    }
    const auto above = std::lower_bound(m_rowTops.begin(), m_rowTops.end(), y);
    if (above == m_rowTops.begin())
        return std::nullopt;
    return *std::prev(above);
}

void TPageBreaks::addTableRows(const std::vector<TRowExtent>& rows)
{
    for (const TRowExtent& row : rows) {
        m_rowTopsSorted = m_rowTopsSorted && (m_rowTops.empty() || m_rowTops.back() <= row.top);
        m_rowTops.push_back(row.top);
    }
    std::size_t first = 0; // the first row below the head
    while (first < rows.size() && rows[first].role == TRowRole::head)
        ++first;
    if (first > 0 && first < rows.size()) {
        // The head stays with the first row below it and stands again over the rest.
        addExtent(rows.front().top, rows[first].bottom);
        m_heads.push_back({rows.front().top, rows[first - 1].bottom, rows.back().bottom, {}});
    }
    for (std::size_t i = first; i < rows.size();) {
        std::size_t end = i + 1;
        if (rows[i].role == TRowRole::groupFirst)
            while (end < rows.size() && rows[end].role == TRowRole::groupMember)
                ++end;
        if (end - i > 1) {
            const float top = rows[i].top;
            const float bottom = rows[end - 1].bottom;
            if (bottom - top <= m_contentHeight)
                addExtent(top, bottom);
            else
                m_heads.push_back({top, rows[i].bottom, bottom, {}});
        }
        i = end;
    }
}

float TPageBreaks::bandEnd(float start, float height) const
{
    float end = start + height;
    for (;;) {
        // The highest top in (start, end) of what crosses end; what starts above it may cross it in turn.
        float lowest = end;
        auto it =
            std::lower_bound(m_kept.begin(), m_kept.end(), end, [](const Extent& e, float y) { return e.top < y; });
        while (it != m_kept.begin()) {
            --it;
            if (!(it->top > start))
                break;
            if (it->bottom > end + kEndTolerance)
                lowest = it->top;
        }
        if (lowest == end)
            return end;
        end = lowest;
    }
}

float TPageBreaks::giveBand(std::int32_t page, float start)
{
    Band band{start, start, 0, {}};
    // The heads of what goes on over the band's start, outer ones first; never more than half a page of them.
    for (std::size_t h = 0; h < m_heads.size(); ++h) {
        const Head& head = m_heads[h];
        if (!head.copy.empty() && head.bottom <= start + kEndTolerance && start < head.spanEnd - kEndTolerance) {
            band.repeated.push_back(h);
            band.heads += head.bottom - head.top;
        }
    }
    if (band.heads > m_contentHeight / 2) {
        band.repeated.clear();
        band.heads = 0;
    }
    std::stable_sort(band.repeated.begin(), band.repeated.end(),
                     [this](std::size_t a, std::size_t b) { return m_heads[a].top < m_heads[b].top; });
    band.end = bandEnd(start, m_contentHeight - band.heads);
    const float end = band.end;
    if (page < 1)
        return end;
    m_bands.resize(static_cast<std::size_t>(page), Band{start, end, 0, {}});
    m_bands[static_cast<std::size_t>(page) - 1] = std::move(band);
    return end;
}

float TPageBreaks::pageTop(std::int32_t page) const
{
    if (page < 1 || static_cast<std::size_t>(page) > m_bands.size())
        return m_topMargin;
    return m_topMargin + m_bands[static_cast<std::size_t>(page) - 1].heads;
}

void TPageBreaks::drawHeads(std::int32_t page, const std::function<void(const TDrawVisit&)>& draw) const
{
    if (page < 1 || static_cast<std::size_t>(page) > m_bands.size())
        return;
    float top = m_topMargin;
    for (const std::size_t h : m_bands[static_cast<std::size_t>(page) - 1].repeated) {
        const Head& head = m_heads[h];
        for (const Copy& c : head.copy) {
            // The element stands on this page for the time of its drawing, as far below the page's top as it
            // stood below the head's.
            TDrawElementBasis& e = *c.visit.element();
            const std::int32_t ownPage = e.page;
            const float ownY = e.y;
            e.page = page;
            e.y = c.y - head.top + top;
            draw(c.visit);
            e.page = ownPage;
            e.y = ownY;
        }
        top += head.bottom - head.top;
    }
}

void TPageBreaks::doneAbove(float y)
{
    while (!m_kept.empty() && m_kept.front().top < y)
        m_kept.pop_front();
}

bool TPageBreaks::partOf(const CutBlock& cut, std::int32_t page, TBlockPart& part) const
{
    if (page < 1 || static_cast<std::size_t>(page) > m_bands.size())
        return false;
    const Band& band = m_bands[static_cast<std::size_t>(page) - 1];
    const float shift = m_topMargin + band.heads - band.start;
    part.y = cut.top + shift;
    part.clipTop = m_topMargin + band.heads;
    part.clipBottom = band.end + shift;
    return true;
}

bool TPageBreaks::partOn(const TBlockElement& block, std::int32_t page, TBlockPart& part) const
{
    if (m_cutIndex.empty())
        return false;
    const auto found = m_cutIndex.find(&block);
    if (found == m_cutIndex.end())
        return false;
    const CutBlock& cut = m_cut[found->second];
    if (page < 1 || static_cast<std::size_t>(page) > m_bands.size() ||
        cut.bottom <= m_bands[static_cast<std::size_t>(page) - 1].end + kEndTolerance)
        return false;
    return partOf(cut, page, part);
}

void TPageBreaks::drawGoingOn(std::int32_t page, TOutputAdapter& adapter, bool frames) const
{
    if (m_cut.empty() || page < 1 || static_cast<std::size_t>(page) > m_bands.size())
        return;
    const float bandStart = m_bands[static_cast<std::size_t>(page) - 1].start;
    const auto drawOne = [&](const CutBlock& cut) {
        if (cut.block->page < 1 || cut.block->page >= page || !(cut.bottom > bandStart + kEndTolerance))
            return;
        TBlockPart part;
        if (!partOf(cut, page, part))
            return;
        adapter.zoom = cut.zoom;
        if (frames)
            cut.block->drawBorders(adapter, &part);
        else
            cut.block->drawBackground(adapter, &part);
    };
    // Backgrounds as the drawing order paints them (a row before its cells), frames the other way round.
    if (frames)
        std::for_each(m_cut.rbegin(), m_cut.rend(), drawOne);
    else
        std::for_each(m_cut.begin(), m_cut.end(), drawOne);
}

std::int32_t TPageBreaks::lastPageOf(const TBlockElement& row) const
{
    if (repeats(row))
        return std::numeric_limits<std::int32_t>::max();
    const auto found = m_cutIndex.find(&row);
    if (found == m_cutIndex.end())
        return 0;
    const CutBlock& cut = m_cut[found->second];
    std::int32_t last = row.page;
    if (last < 1)
        return std::numeric_limits<std::int32_t>::max();
    while (static_cast<std::size_t>(last) < m_bands.size() &&
           cut.bottom > m_bands[static_cast<std::size_t>(last)].start + kEndTolerance)
        ++last;
    // Below the bands given so far: a page still to come may show it.
    if (static_cast<std::size_t>(last) == m_bands.size() && cut.bottom > m_bands.back().end + kEndTolerance)
        return std::numeric_limits<std::int32_t>::max();
    return last;
}

void TPageBreaks::forget(const TBlockElement& row)
{
    if (m_cutIndex.find(&row) == m_cutIndex.end())
        return;
    std::erase_if(m_cut, [&row](const CutBlock& cut) { return cut.row == &row; });
    m_cutIndex.clear();
    for (std::size_t i = 0; i < m_cut.size(); ++i)
        m_cutIndex.emplace(m_cut[i].block, i);
}
