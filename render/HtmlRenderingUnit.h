#pragma once
// Turns a parsed HTML document into the draw-element tree that the layout and the drawing passes work on.
#include "foundation/ErrorUnit.h"
#include "render/DOMUnit.h"

#include <functional>
#include <memory>
#include <vector>

class THtml;
class TOutputAdapter;
class TPageBreaks;

class THtmlRenderer
{
public:
    THtmlRenderer();
    ~THtmlRenderer();
    THtmlRenderer(const THtmlRenderer&) = delete;
    THtmlRenderer& operator=(const THtmlRenderer&) = delete;

    // An object owned before and replaced is freed. Setting the document also takes its error list.
    void setAdapter(TOutputAdapter* adapter, bool owns);
    void setHtml(THtml* document, bool owns);

    // Builds the tree from the html element; Status::Ok, or the first structure fault found (the tree then ends
    // before it). With releaseParsed each text run is freed once its words are in the tree, and each block's end tag
    // once passed, so that a long document's elements and its tree are not held whole at once; the list is then only
    // fit for layout(true).
    Status transferHtmlToDOM(bool releaseParsed = false);
    // The three layout requests on the body; false when there is nothing to lay out or no room for it. With
    // releaseDocument the text runs are freed before measuring and the other elements as the tree is measured: a
    // block's own once it is measured, when the tree was built with releaseParsed from a document whose end tags
    // nest, else all of them after measuring (the later passes read only the tree, and a long document's elements
    // are a large share of its memory); its error list stays. The tree can then not be laid out again.
    bool layout(bool releaseDocument = false);
    // Frees the document's text runs; the tree keeps its words, and measuring reads nothing else of them.
    void releaseTextRuns();
    // Frees the document's elements; the tree keeps what the passes after measuring read of them.
    void releaseDocumentElements();
    // Absolute positions from the adapter's top left margin corner.
    void positionPass();
    // Gives every element its page through the adapter; false when the pages cannot hold any content. Sorts the
    // elements by their tops once instead of walking the tree once per page. A page ends above a table row that
    // would cross its end though it fits a page (TPageBreaks); the rows laid out from their text get their pages
    // by the same rule as they are drawn.
    bool paginate();
    // Makes the drawing order of the positioned tree and frees every block's flow lists and wrapped lines: paginate
    // and drawPages then read that order alone (a long list's lines are a large share of its memory while its pages
    // are given and drawn). The tree can then not be laid out or positioned again, and its pages are drawn once.
    void releaseLines();
    // Draws every page the paginate pass counted, each from its own share of the drawing order; pageDone hears of
    // each page drawn (its number from 1, the count of pages). With releaseDrawn each table row is freed once the
    // last page that shows any of it is drawn, and the rest of the tree after the last page (root() and body() are
    // then null): a long list's tree shrinks as its pages grow, and its PDF is written without it.
    void drawPages(const std::function<void(std::int32_t page, std::int32_t pages)>& pageDone = {},
                   bool releaseDrawn = false);

    THtml* document() const { return m_document; }
    TOutputAdapter* adapter() const { return m_adapter; }
    TErrorList* errors() const { return m_errors; }
    TBlockElement* root() const { return m_root.get(); }
    TBlockElement* body() const { return m_body; }
    bool treeReady() const { return m_treeReady; }

private:
    void dropDocument();
    void dropAdapter();
    // The body's drawing order, from its lines.
    void makeDrawOrder(bool releaseLines = false);
    // Gives pages and draws them while the streamed rows are laid out again one by one: a page is drawn once no
    // row still to come can reach it, and a row goes once the pages that show it are drawn.
    void drawStreamed(const std::function<void(std::int32_t page, std::int32_t pages)>& pageDone, bool releaseDrawn);

    THtml* m_document = nullptr;
    TOutputAdapter* m_adapter = nullptr;
    bool m_ownsDocument = false;
    bool m_ownsAdapter = false;
    TErrorList* m_errors = nullptr;
    std::unique_ptr<TBlockElement> m_root;
    TBlockElement* m_body = nullptr;
    bool m_treeReady = false;
    bool m_sourcesNested = false; // the blocks may free their elements once measured
    bool m_linesReleased = false; // the drawing order is all that is left of the lines
    bool m_streamed = false;      // a table's rows stay text until they are drawn
    TDrawOrder m_drawOrder;       // made by the paginate pass or releaseLines
    // Where the pages end around table rows, from the paginate pass through the drawing of the pages.
    std::unique_ptr<TPageBreaks> m_breaks;
};
