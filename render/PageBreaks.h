#pragma once
// Where a page ends around table rows. A row that fits a page is never cut by a page end: the page ends above it
// and the row starts the next one whole. Only a row taller than a page is cut, between its lines (a line that fits
// a page moves whole too), and the row and every block in it draw their background and frame on each page that
// shows a part of them. The pagination of a tree and that of rows laid out from their text share this one rule.
#include "render/DOMUnit.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

class TPageBreaks
{
public:
    TPageBreaks(float contentHeight, float topMargin) : m_contentHeight(contentHeight), m_topMargin(topMargin) {}

    // The table rows of a drawing order, positioned and without pages yet (their tops where the position pass put
    // them); the lines of a row taller than a page, and its blocks, with it.
    void addRows(const TDrawOrder& visits);
    // The band of the page (pages come in order from 1) from start on; answers where it ends: one page content height
    // below start, or higher, at the top of the first row or line that would cross that end though it fits a page.
    // Something below start always stays in the band.
    float giveBand(std::int32_t page, float start);
    // Every element above y has its page: no later band can end at what lies there (a long list's rows need not be
    // held for the whole document).
    void doneAbove(float y);
    // The part of a block cut by a page end that the page shows; false for a block that stands whole on its page.
    bool partOn(const TBlockElement& block, std::int32_t page, TBlockPart& part) const;
    // Draws the backgrounds (or, with frames, the borders) of the blocks that started on an earlier page and go on
    // over this one: the backgrounds before the page's own content, the frames after it.
    void drawGoingOn(std::int32_t page, TOutputAdapter& adapter, bool frames) const;
    // The last page that shows any of the row's frame: 0 for a row never cut, the largest number while a page still
    // to be given may show it.
    std::int32_t lastPageOf(const TBlockElement& row) const;
    // The row and the blocks in it are freed: nothing refers to them any more.
    void forget(const TBlockElement& row);

private:
    float bandEnd(float start) const;
    struct Extent {
        float top;
        float bottom;
    };
    // A block of a row taller than a page, as it stands before its pages are given.
    struct CutBlock {
        TBlockElement* block;
        const TBlockElement* row;
        float top;
        float bottom;
        double zoom;
    };
    struct Band {
        float start;
        float end;
    };
    void addExtent(float top, float bottom);
    bool partOf(const CutBlock& cut, std::int32_t page, TBlockPart& part) const;

    float m_contentHeight;
    float m_topMargin;
    std::deque<Extent> m_kept; // what a page end must not cut, by top
    std::vector<CutBlock> m_cut;
    std::unordered_map<const TBlockElement*, std::size_t> m_cutIndex;
    std::vector<Band> m_bands; // by page from 1
};
