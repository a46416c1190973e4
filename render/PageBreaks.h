#pragma once
// Where a page ends around table rows. A row that fits a page is never cut by a page end: the page ends above it
// and the row starts the next one whole. Only a row taller than a page is cut, between its lines (a line that fits
// a page moves whole too), and the row and every block in it draw their background and frame on each page that
// shows a part of them. The pagination of a tree and that of rows laid out from their text share this one rule.
//
// Rows that belong together move together as well: a table's head (thead) stands with its first row below it and
// again at the top of every later page the table's rows go on over; a group of rows kept whole (a tbody with
// page-break-inside: avoid) moves whole to the next page where it fits one, and where it does not, its first row
// stands again at the top of each page it goes on over; a block with page-break-before: avoid stays with the table
// row above it, and one with page-break-inside: avoid stays whole where it fits a page. A block with display:
// table-header-group (a head outside a table) stands again at the top of every later page its parent goes on over.
#include "render/DOMUnit.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A table row's extent on the pages before they are given, and what it is to the page ends.
struct TRowExtent {
    float top;
    float bottom;
    TRowRole role;
};

class TPageBreaks
{
public:
    TPageBreaks(float contentHeight, float topMargin) : m_contentHeight(contentHeight), m_topMargin(topMargin) {}

    // The table rows of a drawing order, positioned and without pages yet (their tops where the position pass put
    // them); the lines of a row taller than a page, and its blocks, with it.
    void addRows(const TDrawOrder& visits);
    // The rows of a table whose rows are laid out one by one as they are drawn, in order, before any of them comes
    // to addRows (which then takes only the drawing orders of its heads from them). The tree's tables are read
    // from their drawing order by addRows.
    void addTableRows(const std::vector<TRowExtent>& rows);
    // The band of the page (pages come in order from 1) from start on; answers where it ends: one page content height
    // below start, or higher, at the top of the first row or line that would cross that end though it fits a page.
    // Something below start always stays in the band.
    float giveBand(std::int32_t page, float start);
    // Where a given page's own content starts: below the top margin and the heads repeated on it.
    float pageTop(std::int32_t page) const;
    // Draws the heads repeated at the top of a given page, each step of their drawing order through draw.
    void drawHeads(std::int32_t page, const std::function<void(const TDrawVisit&)>& draw) const;
    // Whether later pages may draw the row again as a head: it is kept to the end.
    bool repeats(const TBlockElement& row) const { return m_repeating.count(&row) != 0; }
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
    float bandEnd(float start, float height) const;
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
        float heads = 0; // the height of the heads repeated above the band's content
        std::vector<std::size_t> repeated;
    };
    // A step of a head's drawing order and the top its element had before its page was given.
    struct Copy {
        TDrawVisit visit;
        float y;
    };
    // Rows drawn again at the top of every page whose band starts below them and above spanEnd.
    struct Head {
        float top;
        float bottom;
        float spanEnd;
        std::vector<Copy> copy;
    };
    // A table of the tree whose rows are being read from the drawing order.
    struct PendingTable {
        std::vector<TRowExtent> rows;
        std::vector<std::pair<const TBlockElement*, std::vector<Copy>>> copies; // of its heads' candidates
    };
    void addExtent(float top, float bottom);
    void rowCopied(const TBlockElement& row, std::vector<Copy> copy);
    // Whether a row laid out from its text at y belongs to a head known before it (a head block's table).
    bool insideHead(float y) const;
    bool partOf(const CutBlock& cut, std::int32_t page, TBlockPart& part) const;

    float m_contentHeight;
    float m_topMargin;
    std::deque<Extent> m_kept; // what a page end must not cut, by top
    std::vector<CutBlock> m_cut;
    std::unordered_map<const TBlockElement*, std::size_t> m_cutIndex;
    std::vector<Band> m_bands; // by page from 1
    std::vector<Head> m_heads;
    std::unordered_set<const TBlockElement*> m_repeating;
    std::unordered_map<const TBlockElement*, PendingTable> m_pending; // by table
    // The tops of the table rows met, for a block that stays with the row above it; sorted when asked.
    std::vector<float> m_rowTops;
    bool m_rowTopsSorted = true;
    std::optional<float> rowAbove(float y);
};
