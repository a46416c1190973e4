#include "render/HtmlRenderingUnit.h"

#include "foundation/ErrorUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "render/FontCache.h"
#include "render/FontMetrics.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "render/TableReflowUnit.h"
#include "render/XmlAsListUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// The tree as text: blocks as "name[...]" ("~td[...]" for a cell or row that kept only a digest of its tag), words as
// their text, blanks "_", line breaks "BR", spans "S", pictures "IMG", others "?name".
std::string treeDump(const TDrawElementBasis& element)
{
    if (const auto* block = dynamic_cast<const TBlockElement*>(&element)) {
        std::string name = block->source ? block->source->lowerName() : std::string("root");
        if (block->sourceDigest())
            name = block->tagId() == tagTr ? "~tr" : block->tagId() == tagTh ? "~th" : "~td";
        std::string out = name + "[";
        if (TElementsOfBlock* children = block->children())
            for (int i = 0; i < children->count(); ++i)
                out += (i ? " " : "") + treeDump(*children->item(i));
        return out + "]";
    }
    if (const auto* word = dynamic_cast<const TWort*>(&element))
        return word->text;
    if (dynamic_cast<const TWhiteSpace*>(&element))
        return "_";
    if (dynamic_cast<const TBR*>(&element))
        return "BR";
    if (dynamic_cast<const TSpan*>(&element))
        return "S";
    if (dynamic_cast<const TImg*>(&element))
        return "IMG";
    return "?" + element.source->lowerName();
}

std::string allErrors(const TErrorList* errors)
{
    std::string out;
    for (int i = 0; errors && i < errors->count(); ++i)
        out += errors->line(i) + "\n";
    return out;
}

struct TreeCase {
    const char* name;
    const char* html;
    Status status;
    const char* tree;         // the root's dump; empty when no tree is expected
    const char* errorMessage; // part of the error lines; empty for none
};

class TransferHtmlToDomTest : public ::testing::TestWithParam<TreeCase>
{
protected:
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
};

TEST_P(TransferHtmlToDomTest, CodeTreeAndMessage)
{
    const TreeCase& c = GetParam();
    auto* html = new THtml;
    (void)html->parseHtml(c.html);
    THtmlRenderer renderer;
    renderer.setHtml(html, true);
    const Status status = renderer.transferHtmlToDOM();
    EXPECT_EQ(code(status), code(c.status));
    EXPECT_EQ(renderer.treeReady(), isOk(c.status));
    if (*c.tree) {
        ASSERT_NE(renderer.root(), nullptr);
        EXPECT_EQ(treeDump(*renderer.root()), c.tree);
    }
    if (*c.errorMessage) {
        EXPECT_NE(allErrors(renderer.errors()).find(c.errorMessage), std::string::npos) << allErrors(renderer.errors());
    }
}

const TreeCase kTreeCases[] = {
    {"NoHtml", "<body>x</body>", Status::HtmlTagMissing, "", ""},
    {"HtmlWithoutEnd", "<html><body>x</body>", Status::EndTagMissing, "", ""},
    {"SecondBody", "<html><body>a</body><body>b</body></html>", Status::ForbiddenTag, "", ""},
    {"UnpairedBlockEnd", "<html><body>a</div>b</body></html>", Status::StartTagMissing, "root[html[body[a]]]",
     "div: tSomeBlockEnd ohne StartElem"},
    {"WordsAndBlanks", "<html><body>  a  b&amp;c\r\n d</body></html>", Status::Ok, "root[html[body[_ a _ b&c _ d]]]",
     ""},
    {"TextInTableDropped", "<html><body><table>x<tr>y<td>z</td></tr></table></body></html>", Status::Ok,
     "root[html[body[table[tr[td[z]]]]]]", ""},
    {"InlineKinds", "<html><body>a<br><b>b</b><img src=x.png><form>f</form></body></html>", Status::Ok,
     "root[html[body[a BR S b S IMG ?form f ?form]]]", ""},
    {"UnclosedPOpensNoScope", "<html><body><div><p>a</div>b</body></html>", Status::Ok,
     "root[html[body[div[p[] a] b]]]", ""},
    {"SoftHyphenRemoved", "<html><body>Schl\xC2\xAD\x30ssel</body></html>", Status::Ok, "root[html[body[Schl0ssel]]]",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, TransferHtmlToDomTest, ::testing::ValuesIn(kTreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransferHtmlToDom, BodyIsFoundAndTheTreeIsRebuiltOnEachCall)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope(&host);
    auto* html = new THtml;
    ASSERT_TRUE(html->parseHtml("<html><head><title>t</title></head><body><p>x</p></body></html>"));
    THtmlRenderer renderer;
    renderer.setHtml(html, true);
    ASSERT_TRUE(isOk(renderer.transferHtmlToDOM()));
    ASSERT_NE(renderer.body(), nullptr);
    EXPECT_EQ(treeDump(*renderer.body()), "body[p[x]]");
    EXPECT_EQ(renderer.body()->source->drawElement, renderer.body());
    ASSERT_TRUE(isOk(renderer.transferHtmlToDOM()));
    EXPECT_EQ(treeDump(*renderer.root()), "root[html[head[?title t ?title] body[p[x]]]]");
}

TEST(TransferHtmlToDom, WithoutDocumentOrWithEmptyList)
{
    THtmlRenderer renderer;
    EXPECT_EQ(code(renderer.transferHtmlToDOM()), code(Status::ObjectUndefined));
    auto* html = new THtml;
    ASSERT_TRUE(html->parseHtml("x"));
    renderer.setHtml(html, true);
    EXPECT_EQ(code(renderer.transferHtmlToDOM()), code(Status::HtmlTagMissing));
}

} // namespace

namespace
{

// A page whose margins may leave no room; fonts come from the fixed metrics.
class TBareAdapter : public TOutputAdapter
{
public:
    explicit TBareAdapter(TFontCache* cache) : TOutputAdapter(cache)
    {
        resolution = 72;
        pageWidth = 595;
        pageHeight = 842;
    }
    bool GotoPage(std::int32_t, bool) override { return true; }
    void DrawPages(const std::function<std::int32_t(TOutputAdapter&)>& pass) override { pageCount = pass(*this); }
};

class RendererRefusalTest : public ::testing::Test
{
protected:
    void load(const char* text)
    {
        auto* html = new THtml;
        (void)html->parseHtml(text);
        m_renderer.setHtml(html, true);
        m_adapter = new TBareAdapter(m_cache.get());
        m_renderer.setAdapter(m_adapter, true);
        ASSERT_TRUE(isOk(m_renderer.transferHtmlToDOM()));
    }

    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
    std::unique_ptr<TFontCache> m_cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    THtmlRenderer m_renderer;
    TBareAdapter* m_adapter = nullptr;
};

TEST_F(RendererRefusalTest, NoContentWidthIsRefused)
{
    load("<html><body>x</body></html>");
    m_adapter->setMargins(0, 110, 0, 110); // 2 x 312 points > 595
    EXPECT_FALSE(m_renderer.layout());
    EXPECT_NE(allErrors(m_renderer.errors()).find("STOP: Root.CalculatedClientWidth == 0"), std::string::npos);
}

TEST_F(RendererRefusalTest, NoContentHeightEndsThePagination)
{
    load("<html><body>x</body></html>");
    m_adapter->setMargins(150, 10, 150, 10);
    ASSERT_TRUE(m_renderer.layout());
    m_renderer.positionPass();
    EXPECT_FALSE(m_renderer.paginate());
}

TEST_F(RendererRefusalTest, WithoutBodyNothingIsLaidOut)
{
    load("<html><head></head></html>");
    m_adapter->setMargins(10, 10, 10, 10);
    EXPECT_FALSE(m_renderer.layout());
    EXPECT_FALSE(m_renderer.paginate());
}

TEST_F(RendererRefusalTest, WordWiderThanThePageAndDeepNestingEnd)
{
    // As deep as a document may nest: html and body, then divs.
    std::string deep = "<html><body>" + std::string(400, 'W');
    for (int i = 0; i < kMaxNestingDepth - 2; ++i)
        deep += "<div>";
    deep += "x";
    for (int i = 0; i < kMaxNestingDepth - 2; ++i)
        deep += "</div>";
    deep += "</body></html>";
    load(deep.c_str());
    m_adapter->setMargins(10, 10, 10, 10);
    ASSERT_TRUE(m_renderer.layout());
    m_renderer.positionPass();
    EXPECT_TRUE(m_renderer.paginate());
    EXPECT_GE(m_adapter->pageCount, 1);
}

// A tree far deeper than any document may build is still freed without recursion.
TEST(DrawTree, AVeryDeepTreeIsFreed)
{
    auto root = std::make_unique<TBlockElement>(nullptr, nullptr);
    TBlockElement* block = root.get();
    for (int i = 0; i < 200000; ++i) {
        auto child = std::make_unique<TBlockElement>(block, nullptr);
        TBlockElement* next = child.get();
        block->addChild(std::make_unique<TWort>(block, nullptr, "x"));
        block->addChild(std::move(child));
        block = next;
    }
    root.reset();
    SUCCEED();
}

// The paginate pass against the rule as written, band by band over every element without a page (a band ending
// above a table row that would cross its end): each element must end on the same page at the same y, also where
// tops lie above the band (negative margins) or at exactly 0.
struct PaginateCase {
    const char* name;
    std::string body;
    std::int32_t marginTop; // points
    bool topAboveTheBand;   // the case is meant to have a top above the first band, and one of exactly 0
    bool topOfZero;
};

std::string tableRows(int rows)
{
    std::string html = "<table>";
    for (int r = 1; r <= rows; ++r)
        html +=
            "<tr><td style=\"border:1px solid black\">Zeile " + std::to_string(r) + "</td><td>Text<br>zweite</td></tr>";
    return html + "</table>";
}

// The live elements of a document's list: tag names, end tags with "/", text runs "#".
std::string liveElements(const TXmlList& list)
{
    std::string out;
    for (int i = 0; i < list.count(); ++i)
        if (const TXmlElement* e = list.item(i))
            out += (out.empty() ? "" : " ") +
                   (e->kind == tText ? std::string("#") : (e->kind == tEndTag ? "/" : "") + e->name());
    return out;
}

// Built for one layout, the tree frees each text run and each block's end tag as it passes them, and the start tag of
// a finished row's cell that holds only text; a span's tags and its cell's stay for the measuring, and the html end
// tag bounds the walk.
TEST(TransferHtmlToDom, ReleasingFreesTextRunsAndBlockEndTagsAsBuilt)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope(&host);
    auto* html = new THtml;
    ASSERT_TRUE(html->parseHtml("<html><body><table>\r\n<tr><td>a</td>\t<td><b>b</b> c</td></tr>\r\n</table>"
                                "<p>d</p></body></html>"));
    THtmlRenderer renderer;
    renderer.setHtml(html, true);
    ASSERT_TRUE(isOk(renderer.transferHtmlToDOM(true)));
    EXPECT_EQ(liveElements(*html->elementList()), "html body table tr td b /b p /html");
    EXPECT_EQ(treeDump(*renderer.body()), "body[table[tr[~td[a] td[S b S _ c]]] p[d]]");
}

// Built for one layout, a long table keeps none of its cells' start tags until the whole tree is measured: each
// finished row's cells, then the row, keep only what measuring reads of them. A cell that still holds an element, or
// whose style would report an error, keeps its tag and so does its row; after end tags that cross, every tag stays.
struct RowTagsCase {
    const char* name;
    std::string head;
    std::string body;
    const char* live; // the live elements after the build
    const char* tree;
};

class RowTagsTest : public ::testing::TestWithParam<RowTagsCase>
{
protected:
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
};

TEST_P(RowTagsTest, FinishedRowsKeepNoTags)
{
    auto* html = new THtml;
    ASSERT_TRUE(
        html->parseHtml("<html><head>" + GetParam().head + "</head><body>" + GetParam().body + "</body></html>"));
    html->collectStyleSheets();
    THtmlRenderer renderer;
    renderer.setHtml(html, true);
    ASSERT_TRUE(isOk(renderer.transferHtmlToDOM(true)));
    EXPECT_EQ(liveElements(*html->elementList()), GetParam().live);
    EXPECT_EQ(treeDump(*renderer.body()), GetParam().tree);
}

const std::string kCellStyles = "<style>td {padding-right:1em} td.r {text-align:right}</style>";

INSTANTIATE_TEST_SUITE_P(
    Cases, RowTagsTest,
    ::testing::Values(
        RowTagsCase{
            "ListWithHeading", kCellStyles,
            "<table width=\"100%\"><thead><tr><th style=\"text-align:left;\">K</th>\t<th>N</th></tr></thead>"
            "<tbody><tr><td>a</td>\t<td class=\"r\">1</td></tr>\r\n<tr><td>b</td>\t<td width=\"20\">2</td>"
            "</tr></tbody></table>",
            "html head style /style body table thead /thead tbody /tbody /html",
            "body[table[?thead ~tr[~th[K] ~th[N]] ?thead ?tbody ~tr[~td[a] ~td[1]] ~tr[~td[b] ~td[2]] ?tbody]]"},
        RowTagsCase{"CellHoldingASpan", "",
                    "<table><tr><td>a</td><td><b>b</b></td></tr><tr><td>c</td><td>d</td></tr></table>",
                    "html head body table tr td b /b /html", "body[table[tr[~td[a] td[S b S]] ~tr[~td[c] ~td[d]]]]"},
        RowTagsCase{"StyleWithAnError", "",
                    "<table><tr><td style=\"colr:red\">a</td><td>b</td></tr><tr><td>c</td></tr></table>",
                    "html head body table tr td /html", "body[table[tr[td[a] ~td[b]] ~tr[~td[c]]]]"},
        RowTagsCase{"EndTagsCrossBefore", "", "<div><p>a</div> b</p><table><tr><td>c</td></tr></table>",
                    "html head body div p table tr td /html", "body[div[p[a] table[tr[td[c]]]] _ b]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cells whose tags read alike to the measuring share one digest of them; a class, a style or a width tells them apart.
TEST(TransferHtmlToDom, CellsReadAlikeShareOneDigest)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope(&host);
    auto* html = new THtml;
    const std::string row = "<tr><td>a</td><td class=\"r\">1</td><td style=\"text-align:center\">2</td>"
                            "<td width=\"20\">3</td><td height=\"20\">4</td></tr>";
    ASSERT_TRUE(
        html->parseHtml("<html><head>" + kCellStyles + "</head><body><table>" + row + row + "</table></body></html>"));
    html->collectStyleSheets();
    THtmlRenderer renderer;
    renderer.setHtml(html, true);
    ASSERT_TRUE(isOk(renderer.transferHtmlToDOM(true)));
    const TElementsOfBlock& rows = *static_cast<TBlockElement*>(renderer.body()->children()->item(0))->children();
    ASSERT_EQ(rows.count(), 2);
    const auto cell = [&rows](int r, int c) {
        return static_cast<TBlockElement*>(static_cast<TBlockElement*>(rows.item(r))->children()->item(c));
    };
    for (int c = 0; c < 5; ++c) {
        ASSERT_NE(cell(0, c)->sourceDigest(), nullptr) << c;
        EXPECT_EQ(cell(0, c)->sourceDigest(), cell(1, c)->sourceDigest()) << c;
        for (int other = 0; other < c; ++other)
            EXPECT_NE(cell(0, c)->sourceDigest(), cell(0, other)->sourceDigest()) << c << " " << other;
    }
}

// A page whose font changes report how many cells of the document are still held.
class TCellCountingAdapter : public TBareAdapter
{
public:
    using TBareAdapter::TBareAdapter;
    void SetFont(TFontProps* font, bool registerFont) override
    {
        if (list) {
            int cells = 0;
            for (int i = 0; i < list->count(); ++i)
                cells += list->item(i) && list->item(i)->tagId == tagTd && list->item(i)->kind != tEndTag ? 1 : 0;
            if (cells > 0)
                seen.push_back(cells);
        }
        TBareAdapter::SetFont(font, registerFont);
    }
    const TXmlList* list = nullptr;
    std::vector<int> seen; // live cells at each font change while there are any
};

// Each block frees its elements once measured: while the last cell's words are measured, the cells before it are
// gone already, not only after the whole tree is measured (the cells with a line break in them; the others freed
// their tags as their rows were built).
TEST(ReleasedDocument, EachBlockFreesItsElementsOnceMeasured)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    auto* document = new THtml;
    ASSERT_TRUE(document->parseHtml("<html><body>" + tableRows(20) + "</body></html>"));
    THtmlRenderer renderer;
    renderer.setHtml(document, true);
    auto* adapter = new TCellCountingAdapter(cache.get());
    adapter->setMargins(20, 20, 20, 20);
    renderer.setAdapter(adapter, true);
    ASSERT_TRUE(isOk(renderer.transferHtmlToDOM(true)));
    adapter->list = document->elementList();
    ASSERT_TRUE(renderer.layout(true));
    ASSERT_FALSE(adapter->seen.empty());
    EXPECT_EQ(adapter->seen.front(), 20);
    EXPECT_NE(std::find(adapter->seen.begin(), adapter->seen.end(), 1), adapter->seen.end());
}

// Freeing the document's elements, after measuring or as the tree is built and measured, changes nothing the later
// passes give: every element keeps its size, position and page, cells stay side by side, and the tree's errors
// reach the document's list as before. Where the blocks cannot free their own (end tags that cross, a span across
// cells, a self-closed block that the style rules see as a container) all wait for the whole tree.
struct ReleaseCase {
    const char* name;
    std::string head;
    std::string body;
    bool freedAsMeasured;
};

class ReleasedDocumentTest : public ::testing::TestWithParam<ReleaseCase>
{
protected:
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
};

TEST_P(ReleasedDocumentTest, LaysOutAndPaginatesAsTheKeptOne)
{
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    cache->addEntry({"Arial", "Regular", false, false, "/fonts/arial.ttf"});
    const std::string html = "<html><head>" + GetParam().head + "</head><body style=\"font-family:Arial\">" +
                             GetParam().body + "</body></html>";
    struct Run {
        THtmlRenderer renderer;
        TCellCountingAdapter* adapter = nullptr;
        std::vector<TDrawVisit> order;
    };
    const auto run = [&](Run& r, bool releaseAsBuilt, bool release) {
        r.adapter = new TCellCountingAdapter(cache.get());
        r.adapter->setMargins(20, 20, 20, 20);
        auto* document = new THtml;
        ASSERT_TRUE(document->parseHtml(html));
        document->collectStyleSheets();
        r.renderer.setHtml(document, true);
        r.renderer.setAdapter(r.adapter, true);
        ASSERT_TRUE(isOk(r.renderer.transferHtmlToDOM(releaseAsBuilt)));
        r.adapter->list = document->elementList();
        ASSERT_TRUE(r.renderer.layout(release));
        r.renderer.positionPass();
        ASSERT_TRUE(r.renderer.paginate());
        r.renderer.body()->appendDrawOrder(r.order);
    };
    Run kept;
    run(kept, false, false);
    EXPECT_GT(kept.renderer.document()->elementList()->count(), 0);
    EXPECT_GT(kept.adapter->pageCount, 1);
    Run afterMeasuring;
    run(afterMeasuring, false, true);
    Run asBuilt;
    run(asBuilt, true, true);
    ASSERT_FALSE(asBuilt.adapter->seen.empty());
    EXPECT_EQ(*std::min_element(asBuilt.adapter->seen.begin(), asBuilt.adapter->seen.end()) <
                  asBuilt.adapter->seen.front(),
              GetParam().freedAsMeasured);
    for (Run* released : {&afterMeasuring, &asBuilt}) {
        SCOPED_TRACE(released == &asBuilt ? "freed as built" : "freed after measuring");
        EXPECT_EQ(released->renderer.document()->elementList()->count(), 0);
        EXPECT_EQ(released->adapter->pageCount, kept.adapter->pageCount);
        ASSERT_EQ(released->order.size(), kept.order.size());
        for (std::size_t i = 0; i < kept.order.size(); ++i) {
            const TDrawElementBasis& a = *kept.order[i].element();
            const TDrawElementBasis& b = *released->order[i].element();
            EXPECT_EQ(b.source, nullptr) << "element " << i;
            EXPECT_EQ(std::vector<float>({b.x, b.y, b.width, b.height}),
                      std::vector<float>({a.x, a.y, a.width, a.height}))
                << "element " << i;
            EXPECT_EQ(b.page, a.page) << "element " << i;
        }
        TErrorList* errors = released->renderer.errors();
        ASSERT_NE(errors, nullptr);
        EXPECT_EQ(released->order.back().element()->errors(), errors);
        EXPECT_EQ(released->renderer.body()->errors(), errors);
        EXPECT_EQ(allErrors(errors), allErrors(kept.renderer.errors()));
    }
}

// A list as the program prints it: a heading row, cells styled by class, by their own style and by their attributes,
// some with a style that reports an error (they keep their tags until measured).
std::string styledListRows(int rows)
{
    std::string html = "<table width=\"100%\"><thead><tr><th style=\"text-align:left;\">Schlüssel</th>\t"
                       "<th style=\"text-align:right;\">Anzahl</th>\t<th>Tür</th></tr></thead>\n<tbody>\n";
    for (int r = 1; r <= rows; ++r) {
        const char* third = r % 7 == 0   ? " style=\"colr:red\""
                            : r % 5 == 0 ? " width=\"200\" valign=\"bottom\" align=\"center\" height=\"30\""
                                         : "";
        html += "<tr><td>S-" + std::to_string(r) + "</td>\t<td class=\"r\">" + std::to_string(r * 37) + "</td>\t<td" +
                third + ">Tür " + std::to_string(r) + "-" + std::to_string(r % 4) + "</td></tr>\n";
    }
    return html + "</tbody>\n</table>";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ReleasedDocumentTest,
    ::testing::Values(
        ReleaseCase{"StyledList",
                    "<style>td,th {vertical-align:top; padding-right:1em;} td.r {text-align:right}</style>",
                    styledListRows(90) + tableRows(10), true},
        ReleaseCase{"NestedList", "",
                    "<p style=\"text-align:center\">Kopf <b>fett</b> Text</p>" + tableRows(90) +
                        "<div style=\"border:1px solid black; height:40pt\">Ende<br>x<form>f</form></div>",
                    true},
        ReleaseCase{"SpanAcrossCells", "",
                    "<table><tr><td>a <b>fett</td><td>noch</b> b</td></tr></table>" + tableRows(90), false},
        ReleaseCase{"EndTagsCross", "", "<div><p>a</div> b</p>" + tableRows(90), false},
        ReleaseCase{"SelfClosedBlockAsContainer", "<style>div b {font-size:30pt}</style>",
                    "<div/><b>gross</b> klein" + tableRows(90), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A page that writes down what is drawn on it.
class TRecordingAdapter : public TBareAdapter
{
public:
    using TBareAdapter::TBareAdapter;
    bool GotoPage(std::int32_t index, bool) override
    {
        calls.push_back("page " + std::to_string(index));
        return true;
    }
    void DrawText(double x, double y, std::string_view text) override
    {
        calls.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::string(text));
    }
    void DrawLine(double x1, double y1, double x2, double y2) override
    {
        calls.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
                        std::to_string(y2));
    }
    std::vector<std::string> calls;
};

// Once positioned, the pages are given and drawn from the drawing order alone: freeing every block's flow lists and
// wrapped lines then draws the same pages.
TEST(ReleasedDocument, PagesDrawnAsBeforeWhenTheLinesAreFreed)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    cache->addEntry({"Arial", "Regular", false, false, "/fonts/arial.ttf"});
    const std::string html = "<html><body style=\"font-family:Arial\"><p style=\"text-align:center\">Kopf <b>fett</b> "
                             "Text</p>" +
                             tableRows(90) + "<div style=\"border:1px solid black\">Ende<br>x</div></body></html>";
    const auto draw = [&](bool releaseLines, THtmlRenderer& renderer) {
        auto* adapter = new TRecordingAdapter(cache.get());
        adapter->setMargins(20, 20, 20, 20);
        auto* document = new THtml;
        EXPECT_TRUE(document->parseHtml(html));
        document->collectStyleSheets();
        renderer.setHtml(document, true);
        renderer.setAdapter(adapter, true);
        EXPECT_TRUE(isOk(renderer.transferHtmlToDOM(true)));
        EXPECT_TRUE(renderer.layout(true));
        renderer.positionPass();
        if (releaseLines)
            renderer.releaseLines();
        EXPECT_TRUE(renderer.paginate());
        renderer.drawPages();
        return adapter->calls;
    };
    THtmlRenderer kept;
    THtmlRenderer released;
    const std::vector<std::string> before = draw(false, kept);
    const std::vector<std::string> after = draw(true, released);
    EXPECT_NE(std::find(before.begin(), before.end(), "page 1"), before.end());
    EXPECT_NE(std::find_if(before.begin(), before.end(), [](const std::string& c) { return c.ends_with(" Zeile"); }),
              before.end());
    EXPECT_EQ(after, before);
    int withLines = 0;
    int blocks = 0;
    std::vector<const TBlockElement*> open{released.root()};
    while (!open.empty()) {
        const TBlockElement* block = open.back();
        open.pop_back();
        ++blocks;
        if (TElementsOfBlock* children = block->children()) {
            withLines += children->fullLines() ? 1 : 0;
            for (int i = 0; i < children->count(); ++i)
                if (const auto* child = dynamic_cast<const TBlockElement*>(children->item(i)))
                    open.push_back(child);
        }
    }
    EXPECT_GT(blocks, 180);
    EXPECT_EQ(withLines, 0);
}

// The blanks between a table's cells and rows are never made as elements (a long table has one between every two
// cells); the tree, the measuring, the freeing and the pages are those of the document with every run made.
struct BlankRunCase {
    const char* name;
    std::string body;
    int runsNotMade;
};

class TDrawingCellCountingAdapter : public TRecordingAdapter
{
public:
    using TRecordingAdapter::TRecordingAdapter;
    void SetFont(TFontProps* font, bool registerFont) override
    {
        if (list) {
            int cells = 0;
            for (int i = 0; i < list->count(); ++i)
                cells += list->item(i) && list->item(i)->tagId == tagTd && list->item(i)->kind != tEndTag ? 1 : 0;
            calls.push_back("cells " + std::to_string(cells));
        }
        TRecordingAdapter::SetFont(font, registerFont);
    }
    const TXmlList* list = nullptr;
};

// The document as parsed, or with every text run made: its runs, its tree, what its pages show (with the cells
// still held at each font change, which tells when the blocks free their elements) and its errors.
struct TRendered {
    bool parsed = false;
    int runs = 0;
    std::string tree;
    std::vector<std::string> calls;
    std::string errors;
};

std::unique_ptr<TFontCache> arialCache()
{
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    cache->addEntry({"Arial", "Regular", false, false, "/fonts/arial.ttf"});
    return cache;
}

TRendered renderDocument(TFontCache& cache, const std::string& html, bool everyRun)
{
    TRendered out;
    auto* document = new THtml;
    if (everyRun) {
        auto* list = new TXmlList;
        list->parse(html, true);
        out.parsed = document->setElementList(list, true);
    } else {
        out.parsed = document->parseHtml(html);
    }
    document->collectStyleSheets();
    out.runs = static_cast<int>(std::count_if(document->elementList()->begin(), document->elementList()->end(),
                                              [](const auto& e) { return e && e->kind == tText; }));
    auto* adapter = new TDrawingCellCountingAdapter(&cache);
    adapter->setMargins(20, 20, 20, 20);
    adapter->list = document->elementList();
    THtmlRenderer renderer;
    renderer.setHtml(document, true);
    renderer.setAdapter(adapter, true);
    if (out.parsed && isOk(renderer.transferHtmlToDOM(true))) {
        out.tree = treeDump(*renderer.root());
        if (renderer.layout(true)) {
            renderer.positionPass();
            if (renderer.paginate())
                renderer.drawPages();
        }
    }
    out.calls = adapter->calls;
    out.errors = allErrors(renderer.errors());
    return out;
}

class BlankRunsTest : public ::testing::TestWithParam<BlankRunCase>
{
protected:
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
};

TEST_P(BlankRunsTest, TheDocumentIsDrawnAsWithEveryRunMade)
{
    const auto cache = arialCache();
    const std::string html = "<html><body style=\"font-family:Arial\">" + GetParam().body + "</body></html>";
    const TRendered parsed = renderDocument(*cache, html, false);
    const TRendered whole = renderDocument(*cache, html, true);
    ASSERT_TRUE(parsed.parsed && whole.parsed);
    ASSERT_NE(whole.tree, "");
    EXPECT_EQ(whole.runs - parsed.runs, GetParam().runsNotMade);
    EXPECT_EQ(parsed.tree, whole.tree);
    EXPECT_EQ(parsed.calls, whole.calls);
    EXPECT_EQ(parsed.errors, whole.errors);
}

// Tag soup of tables, rows, cells and blocks with blanks between them, some end tags crossed, some tags self-closed
// or left unpaired: held back or not, every document gives the tree, the pages and the errors of its every run.
TEST(BlankRuns, TagSoupIsDrawnAsWithEveryRunMade)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    const auto cache = arialCache();
    std::mt19937 random(11);
    const auto pick = [&random](std::initializer_list<const char*> choices) {
        return std::string(choices.begin()[random() % choices.size()]);
    };
    std::vector<std::string> tokens;
    const std::function<void(int)> content = [&](int depth) {
        for (int n = static_cast<int>(random() % 5); n > 0; --n) {
            const unsigned what = random() % 10;
            if (what < 4) {
                tokens.push_back(pick({" ", "\t", "\r\n  ", " \t "}));
            } else if (what < 5) {
                tokens.push_back(pick({"x", "<!-- c -->", "<br>", "<b>y</b>"}));
            } else if (what < 6) {
                tokens.push_back(pick({"<tr/>", "<td/>", "<div/>", "<p>", "<hr>", "</td>", "</tr>"}));
            } else if (depth < 5) {
                const std::string tag = pick({"table", "tr", "td", "th", "div", "p", "b", "TR", "tbody"});
                tokens.push_back("<" + tag + ">");
                content(depth + 1);
                tokens.push_back("</" + tag + ">");
            }
        }
    };
    int heldBack = 0;
    int drawn = 0;
    for (int document = 0; document < 400; ++document) {
        tokens.clear();
        content(0);
        // Crossing end tags: two of them change places.
        std::vector<std::size_t> ends;
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].starts_with("</"))
                ends.push_back(i);
        if (ends.size() >= 2 && random() % 2)
            std::swap(tokens[ends[random() % ends.size()]], tokens[ends[random() % ends.size()]]);
        std::string body;
        for (const std::string& token : tokens)
            body += token;
        const std::string html = "<html><body style=\"font-family:Arial\">" + body + "</body></html>";
        const TRendered parsed = renderDocument(*cache, html, false);
        const TRendered whole = renderDocument(*cache, html, true);
        SCOPED_TRACE(html);
        ASSERT_EQ(parsed.parsed, whole.parsed);
        ASSERT_EQ(parsed.tree, whole.tree);
        ASSERT_EQ(parsed.calls, whole.calls);
        ASSERT_EQ(parsed.errors, whole.errors);
        heldBack += whole.runs - parsed.runs;
        drawn += whole.calls.empty() ? 0 : 1;
    }
    // The soup reaches both ways: runs held back, and documents drawn.
    EXPECT_GT(heldBack, 100);
    EXPECT_GT(drawn, 100);
}

std::string paddedTable(int rows)
{
    std::string html = "<table>\r\n  <thead>\r\n  <tr><th>A</th>\t<th>B</th>\t<th>C</th></tr>\r\n  </thead><tbody>";
    for (int r = 1; r <= rows; ++r)
        html += "\r\n  <tr><td>Zeile " + std::to_string(r) + "</td>\t<td> b  c </td>\t<td><b>x</b> <i>y</i></td></tr>";
    return html + "\r\n</tbody></table>";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BlankRunsTest,
    ::testing::Values(
        // Per row the indent and two tabs; the header's tabs and the indents of thead, its row and its end.
        BlankRunCase{"PaddedTable", "Vor <b>a</b> <i>b</i>" + paddedTable(60) + " nach", 3 * 60 + 2 + 3},
        BlankRunCase{"TableInACell", "<table><tr><td>a <table><tr><td>b</td> </tr></table> c</td>\t</tr></table>", 2},
        BlankRunCase{"RunsAroundAComment", "<table><tr><td>a</td> <!-- x --> <td>b</td></tr></table>", 2},
        // The tree goes back to the div's container: the blank after the div's end is read there.
        BlankRunCase{"EndTagsCrossOutOfARow", "<div><table><tr></div> <td>x</td></tr></table>" + paddedTable(3), 0},
        // A self-closed row is the document's container but not the tree's.
        BlankRunCase{"SelfClosedRow", "<table><tr/> <tr><td>x</td></tr></table>" + paddedTable(3), 0},
        BlankRunCase{"RowWithoutBlocks", "<table><tr> <td>a</td></tr><tr><td>b</td> </tr></table>", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Every block of the tree, root first.
std::vector<const TBlockElement*> allBlocks(const TBlockElement* root)
{
    std::vector<const TBlockElement*> blocks;
    std::vector<const TBlockElement*> open{root};
    while (!open.empty()) {
        const TBlockElement* block = open.back();
        open.pop_back();
        blocks.push_back(block);
        if (TElementsOfBlock* children = block->children())
            for (int i = children->count() - 1; i >= 0; --i)
                if (const auto* child = dynamic_cast<const TBlockElement*>(children->item(i)))
                    open.push_back(child);
    }
    return blocks;
}

// A long table's cells hold one box per style, not a copy each: cells of one style share it, a cell of another
// style has its own with its own values, and the width the table reflow fixes on its table reaches the table alone.
TEST(BlockBoxes, BlocksOfOneStyleShareOneBox)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    std::string html = "<html><head><style>td {padding-right:12px;}</style></head><body><table width=\"300\">";
    for (int r = 0; r < 30; ++r)
        html += "<tr><td>Zeile</td><td style=\"text-align:right;\">" + std::to_string(r) +
                "</td><td style=\"padding-left:5px\">x</td></tr>";
    html += "</table></body></html>";
    auto* document = new THtml;
    ASSERT_TRUE(document->parseHtml(html));
    document->collectStyleSheets();
    THtmlRenderer renderer;
    renderer.setHtml(document, true);
    auto* adapter = new TBareAdapter(cache.get());
    adapter->setMargins(20, 20, 20, 20);
    renderer.setAdapter(adapter, true);
    ASSERT_TRUE(isOk(renderer.transferHtmlToDOM(true)));
    ASSERT_TRUE(renderer.layout(true));

    std::vector<const TBoxProps*> columns[3];
    const TBlockElement* table = nullptr;
    for (const TBlockElement* block : allBlocks(renderer.root())) {
        if (block->tagId() == tagTable)
            table = block;
        if (block->tagId() != tagTr)
            continue;
        ASSERT_EQ(block->children()->count(), 3);
        for (int c = 0; c < 3; ++c)
            columns[c].push_back(&static_cast<const TBlockElement*>(block->children()->item(c))->box());
    }
    ASSERT_EQ(columns[0].size(), 30u);
    struct Column {
        std::int32_t textAlign;
        std::int32_t paddingLeft;
    };
    const Column expected[3] = {{0, 0}, {2, 0}, {0, 5}};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(std::count(columns[c].begin(), columns[c].end(), columns[c].front()), 30);
        EXPECT_EQ(columns[c].front()->paddingRight, 12);
        EXPECT_EQ(columns[c].front()->textAlign, expected[c].textAlign);
        EXPECT_EQ(columns[c].front()->paddingLeft, expected[c].paddingLeft);
        EXPECT_FALSE(columns[c].front()->width.isGiven());
    }
    EXPECT_NE(columns[0].front(), columns[1].front());
    EXPECT_NE(columns[1].front(), columns[2].front());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->box().width.isGiven());
    EXPECT_EQ(table->box().width.value, 300);
}

// The lines can go block by block as the drawing order is made: the order is the one made from the kept lines, and
// no block keeps its lines.
TEST(ReleasedDocument, LinesFreedAsTheDrawingOrderIsMade)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    const auto order = [&](bool release, THtmlRenderer& renderer) {
        auto* adapter = new TBareAdapter(cache.get());
        adapter->setMargins(20, 20, 20, 20);
        auto* document = new THtml;
        EXPECT_TRUE(document->parseHtml("<html><body><p>Kopf <b>fett</b> Text</p>" + tableRows(40) +
                                        "<div>Ende<br>x</div></body></html>"));
        renderer.setHtml(document, true);
        renderer.setAdapter(adapter, true);
        EXPECT_TRUE(isOk(renderer.transferHtmlToDOM(true)));
        EXPECT_TRUE(renderer.layout(true));
        renderer.positionPass();
        std::vector<TDrawVisit> visits;
        TLinesRelease lines;
        renderer.body()->appendDrawOrder(visits, release ? &lines : nullptr);
        std::vector<std::pair<const TDrawElementBasis*, int>> out;
        for (const TDrawVisit& visit : visits)
            out.emplace_back(visit.element(), visit.kind());
        return out;
    };
    THtmlRenderer kept;
    THtmlRenderer released;
    const auto before = order(false, kept);
    const auto after = order(true, released);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_GT(before.size(), 200u);
    // Same elements in the same order: the trees are alike, so each visit is compared by its kind, word and place.
    const auto described = [](const std::vector<std::pair<const TDrawElementBasis*, int>>& visits) {
        std::vector<std::string> out;
        for (const auto& [element, kind] : visits) {
            const auto* word = dynamic_cast<const TWort*>(element);
            out.push_back(std::to_string(kind) + (word ? word->text : std::string("-")) + " " +
                          std::to_string(element->x) + "," + std::to_string(element->y));
        }
        return out;
    };
    EXPECT_EQ(described(after), described(before));
    int withLines = 0;
    int keptWithLines = 0;
    for (const TBlockElement* block : allBlocks(released.root()))
        withLines += block->children() && block->children()->fullLines() ? 1 : 0;
    for (const TBlockElement* block : allBlocks(kept.root()))
        keptWithLines += block->children() && block->children()->fullLines() ? 1 : 0;
    EXPECT_EQ(withLines, 0);
    // The blocks around the table keep theirs until the order is made; the table's rows freed theirs as they were
    // placed.
    EXPECT_GT(keptWithLines, 0);
}

// A table laid out once is positioned row by row as it is wrapped, each row's lines freed once its drawing order is
// made: no row holds its lines after the layout, and every element stands where the position pass of a tree laid
// out to be laid out again puts it, to the last bit (the PDF is the same), whatever comes before the table, a
// nested table included.
TEST(ReleasedDocument, ALongTableIsPlacedRowByRowAsItIsWrapped)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    const std::string html =
        "<html><body><p style=\"text-align:center\">Kopf <b>fett</b> Text</p><div style=\"padding:7pt; "
        "border:1px solid black; text-align:center\">Vorweg<br>zwei" +
        tableRows(60) + "</div><table><tr><td>x</td><td valign=\"bottom\">" + tableRows(3) + "</td><td>" +
        tableRows(4) + "</td></tr></table><div>Ende<br>x</div></body></html>";
    const auto order = [&](bool once, THtmlRenderer& renderer, int& rowsWithLines) {
        auto* adapter = new TBareAdapter(cache.get());
        adapter->setMargins(20, 20, 20, 20);
        auto* document = new THtml;
        EXPECT_TRUE(document->parseHtml(html));
        document->collectStyleSheets();
        renderer.setHtml(document, true);
        renderer.setAdapter(adapter, true);
        EXPECT_TRUE(isOk(renderer.transferHtmlToDOM(once)));
        EXPECT_TRUE(renderer.layout(once));
        rowsWithLines = 0;
        for (const TBlockElement* block : allBlocks(renderer.root()))
            rowsWithLines += block->tagId() == tagTr && block->children() && block->children()->fullLines() ? 1 : 0;
        renderer.positionPass();
        std::vector<TDrawVisit> visits;
        renderer.body()->appendDrawOrder(visits);
        std::vector<std::string> out;
        for (const TDrawVisit& visit : visits) {
            const auto* word = dynamic_cast<const TWort*>(visit.element());
            char place[64];
            std::snprintf(place, sizeof place, " %a,%a", static_cast<double>(visit.element()->x),
                          static_cast<double>(visit.element()->y));
            out.push_back(std::to_string(visit.kind()) + (word ? word->text : std::string("-")) + place);
        }
        return out;
    };
    THtmlRenderer again;
    THtmlRenderer once;
    int rowsAgain = 0;
    int rowsOnce = 0;
    const auto before = order(false, again, rowsAgain);
    const auto after = order(true, once, rowsOnce);
    EXPECT_GT(before.size(), 400u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(rowsAgain, 60 + 1 + 3 + 4);
    EXPECT_EQ(rowsOnce, 0);
    EXPECT_EQ(once.errors() ? once.errors()->count() : 0, again.errors() ? again.errors()->count() : 0);
}

// The table row a block lies in that lies in no other row; null outside rows.
const TBlockElement* outermostRow(const TBlockElement* block)
{
    const TBlockElement* row = nullptr;
    for (; block; block = block->parent)
        row = block->tagId() == tagTr ? block : row;
    return row;
}

// A long table's rows freed as the pages that show them are drawn: every page shows what it showed with the whole
// tree held (a heading row, rows over many pages, a row taller than a page whose broken word runs onto the next
// pages, a table inside a cell), no row is held after the last page that shows it, and the tree goes after the
// last page.
TEST(ReleasedDocument, RowsFreedAsTheirPagesAreDrawnDrawTheSamePages)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    const auto cache = arialCache();
    std::string longWord;
    // Drawn at half its size (the smallest before words break), the broken word still runs over a page.
    for (int i = 0; i < 2000; ++i)
        longWord += "Schlüsselbund";
    std::string html = "<html><body style=\"font-family:Arial\"><p>Vorweg</p><table width=\"100%\"><thead><tr>"
                       "<th>Nummer</th><th>Inhaber</th></tr></thead><tbody>";
    for (int r = 1; r <= 400; ++r) {
        html += "<tr><td>S-" + std::to_string(r) + "</td><td>";
        if (r == 40)
            html += longWord;
        else if (r == 90)
            html += tableRows(3);
        else
            html += "Müller, Jörg " + std::to_string(r);
        html += "</td></tr>";
    }
    html += "</tbody></table><div>Ende</div></body></html>";
    // Each page's calls; per page drawn the rows still held, those among them whose every element lies on pages
    // already drawn, and the pieces of broken words drawn on that page or later whose row is no longer held.
    struct TSeen {
        std::vector<int> rowsHeld;
        int rowsDone = 0;
        int piecesLeftOver = 0;
        int piecesBelowTheirRow = 0; // on a later page than their row starts
    };
    const auto draw = [&](bool releaseDrawn, TSeen& seen) {
        auto* adapter = new TRecordingAdapter(cache.get());
        adapter->setMargins(20, 20, 20, 20);
        auto* document = new THtml;
        EXPECT_TRUE(document->parseHtml(html));
        document->collectStyleSheets();
        THtmlRenderer renderer;
        renderer.setHtml(document, true);
        renderer.setAdapter(adapter, true);
        EXPECT_TRUE(isOk(renderer.transferHtmlToDOM(true)));
        EXPECT_TRUE(renderer.layout(true));
        renderer.positionPass();
        renderer.releaseLines();
        EXPECT_TRUE(renderer.paginate());
        // The pieces belong to their table, not to their cell: each with its row and page, read before anything
        // is freed.
        std::vector<std::pair<const TBlockElement*, std::int32_t>> pieces;
        for (const TBlockElement* table : allBlocks(renderer.root()))
            for (std::size_t i = 0; table->domTable() && i < table->domTable()->wordPieces.size(); ++i) {
                const TWort& piece = *table->domTable()->wordPieces[i];
                pieces.emplace_back(outermostRow(piece.parent), piece.page);
                seen.piecesBelowTheirRow += piece.page > outermostRow(piece.parent)->page ? 1 : 0;
            }
        renderer.drawPages(
            [&](std::int32_t page, std::int32_t) {
                std::vector<const TBlockElement*> held;
                for (const TBlockElement* block : allBlocks(renderer.root())) {
                    if (outermostRow(block) != block)
                        continue;
                    held.push_back(block);
                    std::int32_t last = 0;
                    for (const TBlockElement* inner : allBlocks(block)) {
                        last = std::max(last, inner->page);
                        for (int i = 0; inner->children() && i < inner->children()->count(); ++i)
                            if (const TDrawElementBasis* child = inner->children()->item(i))
                                last = std::max(last, child->page);
                    }
                    for (const auto& [row, piecePage] : pieces)
                        last = row == block ? std::max(last, piecePage) : last;
                    seen.rowsDone += last < page ? 1 : 0;
                }
                for (const auto& [row, piecePage] : pieces)
                    seen.piecesLeftOver +=
                        piecePage >= page && std::find(held.begin(), held.end(), row) == held.end() ? 1 : 0;
                seen.rowsHeld.push_back(static_cast<int>(held.size()));
            },
            releaseDrawn);
        EXPECT_EQ(renderer.root() == nullptr, releaseDrawn);
        return adapter->calls;
    };
    TSeen kept;
    TSeen released;
    const std::vector<std::string> before = draw(false, kept);
    const std::vector<std::string> after = draw(true, released);
    EXPECT_EQ(after, before);
    // The long word draws the pages at half their size: each holds twice the rows.
    ASSERT_GT(released.rowsHeld.size(), 3u);
    EXPECT_GT(std::count(before.begin(), before.end(), "page 1"), 0);
    EXPECT_NE(std::find_if(before.begin(), before.end(), [](const std::string& c) { return c.ends_with(" S-400"); }),
              before.end());
    EXPECT_GT(kept.rowsDone, 0);
    EXPECT_EQ(released.rowsDone, 0);
    EXPECT_GT(released.piecesBelowTheirRow, 0);
    EXPECT_EQ(released.piecesLeftOver, 0);
    EXPECT_EQ(kept.rowsHeld.front(), released.rowsHeld.front());
    EXPECT_LT(released.rowsHeld.back(), released.rowsHeld.front() / 4);
}

// A word the lines show in pieces is drawn by no pass: laid out once, the tree no longer holds it, and the pages
// are those of a tree laid out to be laid out again, which keeps it.
TEST(ReleasedDocument, AWordShownInPiecesGoesOnceLaidOut)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope{&host};
    const auto cache = arialCache();
    std::string longWord;
    for (int i = 0; i < 30; ++i)
        longWord += "Schlüsselbund";
    std::string html = "<html><body style=\"font-family:Arial\"><table width=\"100%\">";
    for (int r = 1; r <= 30; ++r)
        html += "<tr><td>S-" + std::to_string(r) + "</td><td>" + (r % 3 == 0 ? longWord : "kurz") + " Ende</td></tr>";
    html += "</table></body></html>";
    const auto draw = [&](bool once, int& wholeWords) {
        auto* adapter = new TRecordingAdapter(cache.get());
        adapter->setMargins(20, 20, 20, 20);
        auto* document = new THtml;
        EXPECT_TRUE(document->parseHtml(html));
        document->collectStyleSheets();
        THtmlRenderer renderer;
        renderer.setHtml(document, true);
        renderer.setAdapter(adapter, true);
        EXPECT_TRUE(isOk(renderer.transferHtmlToDOM(once)));
        EXPECT_TRUE(renderer.layout(once));
        wholeWords = 0;
        for (const TBlockElement* block : allBlocks(renderer.root()))
            for (int i = 0; block->children() && i < block->children()->count(); ++i)
                if (const auto* word = dynamic_cast<const TWort*>(block->children()->item(i)))
                    wholeWords += word->text == longWord ? 1 : 0;
        renderer.positionPass();
        EXPECT_TRUE(renderer.paginate());
        renderer.drawPages();
        return adapter->calls;
    };
    int keptWords = 0;
    int freedWords = 0;
    const std::vector<std::string> again = draw(false, keptWords);
    const std::vector<std::string> once = draw(true, freedWords);
    EXPECT_EQ(once, again);
    EXPECT_EQ(keptWords, 10);
    EXPECT_EQ(freedWords, 0);
    EXPECT_NE(std::find_if(once.begin(), once.end(), [](const std::string& c) { return c.ends_with(" S-30"); }),
              once.end());
}

class PaginateAsWrittenTest : public ::testing::TestWithParam<PaginateCase>
{
protected:
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
};

TEST_P(PaginateAsWrittenTest, SamePageAndYForEveryElement)
{
    const auto cache = arialCache();
    auto* adapter = new TBareAdapter(cache.get());
    adapter->marginTop = GetParam().marginTop;
    adapter->marginBottom = 20;
    adapter->marginLeft = adapter->marginRight = 20;
    adapter->contentWidth = adapter->pageWidth - 40;
    auto* html = new THtml;
    ASSERT_TRUE(html->parseHtml("<html><body style=\"font-family:Arial\">" + GetParam().body + "</body></html>"));
    html->collectStyleSheets();
    THtmlRenderer renderer;
    renderer.setHtml(html, true);
    renderer.setAdapter(adapter, true);
    ASSERT_TRUE(isOk(renderer.transferHtmlToDOM()));
    ASSERT_TRUE(renderer.layout());
    renderer.positionPass();

    std::vector<TDrawVisit> order;
    renderer.body()->appendDrawOrder(order);
    std::vector<TDrawElementBasis*> elements;
    std::vector<float> tops;
    std::vector<std::pair<float, float>> rows; // every table row's top and bottom
    for (const TDrawVisit& visit : order) {
        if (visit.kind() == TDrawVisit::blockEnd)
            continue;
        elements.push_back(visit.element());
        tops.push_back(visit.element()->y);
        if (const TBlockElement* block = asBlock(visit.element()); block && block->tagId() == tagTr)
            rows.emplace_back(block->y, block->y + static_cast<float>(block->outerHeight));
    }
    const float topMargin = static_cast<float>(adapter->marginTop);
    EXPECT_EQ(std::any_of(tops.begin(), tops.end(), [&](float y) { return y < topMargin; }),
              GetParam().topAboveTheBand);
    EXPECT_EQ(std::any_of(tops.begin(), tops.end(), [](float y) { return y == 0; }), GetParam().topOfZero);
    const float contentHeight = static_cast<float>(adapter->pageHeight - adapter->marginTop - adapter->marginBottom);
    std::vector<std::int32_t> pages(tops.size(), 0);
    std::vector<float> ys(tops);
    std::int32_t page = 1;
    for (float bandStart = topMargin;; ++page) {
        // The band ends above the highest row below its start that would cross its end though it fits a page.
        float bandEnd = bandStart + contentHeight;
        for (bool lowered = true; lowered;) {
            lowered = false;
            for (const auto& [top, bottom] : rows)
                if (top > bandStart && top < bandEnd && bottom > bandEnd + 0.01f && bottom - top <= contentHeight) {
                    bandEnd = top;
                    lowered = true;
                }
        }
        float next = 0;
        for (std::size_t i = 0; i < tops.size(); ++i) {
            if (pages[i] != 0)
                continue;
            if (tops[i] >= bandStart && tops[i] < bandEnd) {
                pages[i] = page;
                ys[i] = tops[i] - bandStart + topMargin;
            } else if (next == 0 || tops[i] < next) {
                next = tops[i];
            }
        }
        if (next == 0)
            break;
        ASSERT_NE(next, bandStart);
        bandStart = next;
    }

    ASSERT_TRUE(renderer.paginate());
    EXPECT_EQ(adapter->pageCount, page);
    EXPECT_GT(page, 1);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i]->page, pages[i]) << "element " << i << " at " << tops[i];
        EXPECT_EQ(elements[i]->y, ys[i]) << "element " << i << " at " << tops[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PaginateAsWrittenTest,
    ::testing::Values(PaginateCase{"TableRowsOverPages", "<p>Kopf</p>" + tableRows(120) + "<p>Ende</p>", 30, false,
                                   false},
                      PaginateCase{"NegativeMarginsReachAboveTheBand",
                                   "<div style=\"height:1500pt\">hoch</div><p style=\"margin-top:-1650pt\">zurück</p>" +
                                       tableRows(60) + "<p style=\"margin-top:-900pt\">weiter oben</p>",
                                   30, true, false},
                      PaginateCase{"TopOfZeroInTheFirstBand", tableRows(80), 0, false, true},
                      PaginateCase{"TopOfZeroAboveTheFirstBand",
                                   "<p style=\"margin-top:-40pt\">null</p>" + tableRows(80), 40, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
