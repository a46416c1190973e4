#include "render/PageBreaks.h"

#include "render/OutputAdapterForCanvasUnit.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// A row whose bottom lies this little below a page end still counts as fitting: the rounding of its parts' positions.
constexpr float kEndTolerance = 0.01f;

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
    const TBlockElement* tall = nullptr; // the row taller than a page the visits are in
    for (const TDrawVisit& visit : visits) {
        TDrawElementBasis& element = *visit.element();
        auto* block = asBlock(&element);
        if (visit.kind() == TDrawVisit::blockEnd) {
            if (block == tall)
                tall = nullptr;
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
        if (!tall && block->tagId() != tagTr)
            continue;
        const double zoom = drawnZoomOf(*block);
        const float bottom = block->y + static_cast<float>(block->outerHeight * zoom);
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

float TPageBreaks::bandEnd(float start) const
{
    float end = start + m_contentHeight;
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
    const float end = bandEnd(start);
    if (page < 1)
        return end;
    m_bands.resize(static_cast<std::size_t>(page), Band{start, end});
    m_bands[static_cast<std::size_t>(page) - 1] = Band{start, end};
    return end;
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
    const float shift = m_topMargin - band.start;
    part.y = cut.top + shift;
    part.clipTop = m_topMargin;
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
