#pragma once
// The rows of a long table kept as their source text: the layout measures them one by one for the column widths
// and their heights, and the drawing lays each out again, positions it, gives it its pages and frees it once they
// are drawn. A list's layout then holds a page's worth of rows, not a tree of all of them.
#include "render/DOMUnit.h"
#include "render/PageBreaks.h"
#include "render/TableReflowUnit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class THtml;
class TXmlElement;
class TXmlList;

// The words and blanks of a text run, appended to the block in text order. With detach the words keep no link to
// the run (it is freed next); they report their errors through their block.
void addTextWords(TBlockElement& block, TXmlElement& text, bool detach);

class TStreamedRows
{
public:
    // A run of rows between the table's other children (the inline tags around its rows).
    struct Group {
        std::int32_t beforeChild = 0; // the table's child it stands before (the count of children: at the end)
        std::size_t first = 0;        // its first row
        std::size_t count = 0;
        std::vector<std::int32_t> heights; // each row's outer height, once wrapped
        float extentWidth = 0;             // what the rows' lines take, as TBlockElement::contentExtent sums them
        float extentHeight = 0;
        float x = 0; // the table's content corner where the group starts, from the position pass, as laid out
        float y = 0;
        TDrawnScale scale;             // where the rows' positions are drawn (the table's, drawn smaller)
        std::size_t orderPosition = 0; // where its rows go in the drawing order
    };

    // One row laid out and positioned for the drawing: the row, its drawing order and the pieces of words it broke.
    struct LaidOutRow {
        LaidOutRow();
        ~LaidOutRow();
        LaidOutRow(LaidOutRow&&) noexcept;
        LaidOutRow& operator=(LaidOutRow&&) noexcept;
        std::unique_ptr<TXmlList> tags; // only where a tag could not be digested
        std::unique_ptr<TBlockElement> row;
        std::vector<std::unique_ptr<TWort>> pieces;
        TDrawOrder visits;
    };

    TStreamedRows(TBlockElement& table, THtml& document);
    ~TStreamedRows();
    TStreamedRows(const TStreamedRows&) = delete;
    TStreamedRows& operator=(const TStreamedRows&) = delete;

    // Whether the table's rows can stay text: every child of the table that is a block is a row whose cells hold
    // only text and line breaks, and the tags' style attributes read without error (a row built again must report
    // nothing new).
    static bool canStream(const TXmlList& list, const TXmlElement& table);

    // The row from start to end (0-based, end excluded) of the document's source text; children: the table's
    // children so far.
    void addRow(std::int32_t start, std::int32_t end, std::int32_t children, TRowRole role = TRowRole::plain);
    TRowRole role(std::size_t row) const { return m_spans.at(row).role; }
    std::size_t rowCount() const { return m_spans.size(); }
    const std::vector<Group>& groups() const { return m_groups; }
    Group& group(std::int32_t index) { return m_groups.at(static_cast<std::size_t>(index)); }
    TBlockElement& table() const { return m_table; }

    // A layout request on a group of rows, folded into the table's flow results as TFullLines folds its items.
    struct Fold {
        float& summed;
        float& widest;
        float& tallest;
        float& outerWidth;
        float& outerHeight;
    };
    void execGroup(TRequest& request, std::int32_t group, const Fold& fold);

    const TColumnGather& columns() const { return m_columns; }
    // Every column's narrowest with all words broken into pieces (stageValuesBroken), from every row measured
    // again.
    void measureBreaks(std::vector<TColumnStages>& stages, TOutputAdapter& adapter);
    void setColumnWidths(std::vector<std::int32_t> widths, TOutputAdapter* adapter);
    // All rows' outer heights.
    std::int64_t heightSum() const;
    // Every row's extent where the drawing puts it, in order, once the rows are wrapped and their groups placed.
    std::vector<TRowExtent> rowExtents() const;

    // Lays the row out as the table's wrapping did and positions it at (x, y), laid out, which then stand below
    // it; its positions are stored as scale draws them.
    LaidOutRow layOutRow(std::size_t row, float& x, float& y, const TDrawnScale& scale = {});

private:
    enum class Pass { measure, wrap, draw };
    struct Built {
        std::unique_ptr<TXmlList> tags;
        std::unique_ptr<TBlockElement> row;
    };
    Built build(std::size_t row);
    void measure(TBlockElement& row, TRequest& request);
    // Width, wrapped lines and the table's row height; the request says where the wrapped lines go.
    void wrap(TBlockElement& row, TRequest& request, std::vector<std::unique_ptr<TWort>>& pieces);
    TBlockElement& root() const;

    TBlockElement& m_table;
    THtml& m_document;
    struct Span {
        std::int32_t start;
        std::int32_t end;
        TRowRole role;
    };
    std::vector<Span> m_spans;
    std::vector<Group> m_groups;
    // The digests of the rows' tags by their text (a cell's after its row's), made in the first measuring while
    // the tags' ancestors are there to match the style rules against.
    std::unordered_map<std::string, const TSourceDigest*> m_digests;
    TColumnGather m_columns;
    std::vector<std::int32_t> m_widths;
    // What the table's requests held when they reached its rows, for every later layout of a row.
    TLengthContext m_measureContext;
    TInlineStyle m_measureStyle;
    TLengthContext m_widthContext;
    TLengthContext m_wrapContext;
    TInlineStyle m_wrapStyle;
    bool m_breakWordsAnywhere = false;
    bool m_finalLayout = false;
    TOutputAdapter* m_adapter = nullptr;
};
