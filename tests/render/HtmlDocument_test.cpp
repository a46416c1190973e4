/*
 * Checks how THtml turns a text into a flat list of tags and text runs, links each entry to its
 * parent, judges the structure and works out styles. The calls build on one another: parseHtml
 * fills the element list, collectStyleSheets reads the sheets that list names, and computeStyle
 * then leaves its result in the element's computedStyle. Structure and sheet errors both end up in
 * the error list of the element list. Helpers flatten lists and styles into strings, so one
 * comparison covers content and order at once.
 */
#include "render/HtmlUnit.h"

#include "foundation/ErrorUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "render/CssFilesUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// "name:class>parent" for every tag, "#text:class>parent" for text runs; end tags get a leading "/".
std::string nestingDump(const TXmlList& list)
{
    std::string out;
    for (const auto& e : list) {
        if (!out.empty())
            out += " ";
        out += e->kind == tText ? "#" + e->text() : (e->kind == tEndTag ? "/" : "") + e->name();
        out += ":" + std::to_string(e->nestingClass);
        // The "!" sets a standalone tag apart from a start tag of the same name, which would
        // otherwise read alike.
        if (e->kind == tStandalone)
            out += "!";
        // Entries at the top of the list have no parent and show "-".
        out += ">" + (e->parent ? e->parent->name() : std::string("-"));
    }
    return out;
}

TEST(HtmlNestingTest, ClassesAndParents)
{
    THtml html;
    TScriptedDialogHost host;
    // Declared after the host, so it is destroyed first and never points at a dead host.
    TScopedDialogHost scope(&host);
    // The second p has no end tag: it comes out as standalone "p:4!>div", and its text "c" hangs
    // on the div, not on the p. The first p is closed, so "a", br and b have it as parent.
    ASSERT_TRUE(html.parseHtml("<html><body><div><p>a<br><b>b</b></p><p>c</div><table><tr><td>x</td></tr></table>"
                               "<hr/><h2>h</h2></body></html>"));
    EXPECT_EQ(nestingDump(*html.elementList()),
              "html:3>- body:3>html div:3>body p:3>div #a:1>p br:1!>p b:1>p #b:1>p /b:1>p /p:5>p p:4!>div #c:1>div "
              "/div:5>div table:3>body tr:3>table td:2>tr #x:1>td /td:5>td /tr:5>tr /table:5>table hr:4!>body "
              "h2:3>body #h:1>h2 /h2:5>h2 /body:5>body /html:5>html");
    EXPECT_TRUE(host.requests().empty());
}

TEST(HtmlNestingTest, SelfClosedBlocksOpenAContainerThatStaysOpen)
{
    THtml html;
    // Neither the ?xml entry nor the self-closed div is ever ended, so each stays the parent of
    // what follows: div lies in ?xml, span in div.
    ASSERT_TRUE(html.parseHtml("<?xml version=\"1.0\"?><div/><span>s</span>"));
    EXPECT_EQ(nestingDump(*html.elementList()), "?xml:3!>- div:3>?xml span:1>div #s:1>div /span:1>div");
}

// The message is compared whole, both with structureError() and with the line in the error list,
// so its "\r" separators count too.
struct StructureCase {
    std::string html;
    std::string message; // empty: accepted
};

class HtmlStructureTest : public ::testing::TestWithParam<StructureCase>
{
};

// The engine opens no box: the structure error is an entry of the document's error list, and its text is kept
// for the caller to show.
TEST_P(HtmlStructureTest, UnclosedStartTagsOtherThanPAndVoidTagsAreErrors)
{
    TScriptedDialogHost host;
    TScopedDialogHost scope(&host);
    THtml html;
    const bool ok = html.parseHtml(GetParam().html);
    EXPECT_EQ(ok, GetParam().message.empty()) << GetParam().html;
    EXPECT_TRUE(host.requests().empty());
    EXPECT_EQ(html.structureError(), GetParam().message);
    // Dereferences the element list, which is null after an empty text, so a case with empty html
    // cannot be added to the table below.
    const TErrorList& errors = *html.elementList()->errors();
    if (GetParam().message.empty()) {
        EXPECT_EQ(errors.count(), 0);
    } else {
        // Must stop the test on failure, since the next lines read entry 0.
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.getError(0)->code, Status::StructureError);
        EXPECT_EQ(errors.line(0), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, HtmlStructureTest,
                         ::testing::ValuesIn(std::vector<StructureCase>{
                             {"<html><body><p>x</body></html>", ""},
                             {"<html><body>a<br>b<img src=x><hr></body></html>", ""},
                             {"<html><head><meta charset=utf-8><link href=a></head></html>", ""},
                             {"<!DOCTYPE html><html></html>", ""},
                             {"</p>x</b><1>", ""}, // unpaired end tags, invalid tags, stray text
                             {"<div/>", ""},
                             {"<html><body><b>x</body></html>", "HTML structure error\rTag: b\rLine: 1"},
                             {"<table><tr><td>x</tr></table>", "HTML structure error\rTag: td\rLine: 1"},
                             {"<html>\r\n<body>\r\n<Foo>\r\n</body></html>", "HTML structure error\rTag: Foo\rLine: 3"},
                             {"<div><span>x</div>", "HTML structure error\rTag: span\rLine: 1"},
                             {"<div>", "HTML structure error\rTag: div\rLine: 1"},
                         }));

// A plain TEST beside the parameterised suite of the same name: it has no GetParam, and the
// "Documents/" prefix keeps the two suites apart.
TEST(HtmlStructureTest, VoidTagsBecomeStandaloneAndEmptyTextDropsTheList)
{
    THtml html;
    ASSERT_TRUE(html.parseHtml("<br><img src=x><p>"));
    // An unclosed p counts as standalone as well, so the check holds for all three tags.
    for (const auto& e : *html.elementList())
        EXPECT_EQ(e->kind, tStandalone) << e->name();
    EXPECT_EQ(html.elementList()->document(), &html);
    ASSERT_TRUE(html.parseHtml(""));
    EXPECT_EQ(html.elementList(), nullptr);
    // Must cope with the missing list: it returns without creating any style files, not even the
    // built-in one.
    html.collectStyleSheets();
    EXPECT_EQ(html.styleFiles(), nullptr);
}

TEST(HtmlStructureTest, FindTag)
{
    THtml html;
    ASSERT_TRUE(html.parseHtml("<html><head></head><body></body></html>"));
    // The position is read as the start of the search and written with the hit; a negative start
    // searches from the beginning. The list is html 0, head 1, /head 2, body 3 and so on.
    std::int32_t position = -5;
    const TXmlElement* head = html.findTag(tagHead, position);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(position, 1);
    // The search includes the position itself, so the caller steps past a hit to find the next
    // one. From 2 it meets the end tag; from 3 nothing matches and the position stays 3.
    ++position;
    EXPECT_EQ(html.findTag(tagHead, position)->kind, tEndTag);
    EXPECT_EQ(position, 2);
    ++position;
    EXPECT_EQ(html.findTag(tagHead, position), nullptr);
    EXPECT_EQ(position, 3);
}

// The values of one property in a computed style, in order.
std::vector<std::string> valuesOf(const TNamedValues* style, std::int32_t id)
{
    // A null style gives an empty result, and repeated declarations are all kept, so tests can see
    // which ones matched and in what order.
    std::vector<std::string> values;
    if (style)
        for (const auto& v : *style)
            if (v->propertyId() == id)
                values.push_back(v->value());
    return values;
}

// Throws because ASSERT macros work only in functions returning void. findTag also matches end
// tags, so the result is a start tag only when that comes first from the given position.
TXmlElement& firstStart(THtml& html, std::int32_t tagId, std::int32_t from = 0)
{
    TXmlElement* e = html.findTag(tagId, from);
    if (!e)
        throw std::runtime_error("tag not found");
    return *e;
}

// Googletest builds a new fixture for each test, so sheets written by one test are not seen by
// another.
class HtmlStyleTest : public ::testing::Test
{
protected:
    void write(const std::string& name, const std::string& css) { testsupport::writeFileBytes(m_dir.file(name), css); }
    testsupport::TempDir m_dir;
};

TEST_F(HtmlStyleTest, BuiltInSheetAloneWithoutHead)
{
    THtml html;
    ASSERT_TRUE(html.parseHtml("<html><body><p>x</p><span>y</span></body></html>"));
    html.collectStyleSheets();
    ASSERT_EQ(html.styleFiles()->count(), 1);
    TXmlElement& p = firstStart(html, tagP);
    html.computeStyle(p);
    EXPECT_EQ(valuesOf(p.computedStyle.get(), cssMarginTop), std::vector<std::string>{"0.5em"});
    EXPECT_EQ(valuesOf(p.computedStyle.get(), cssMarginBottom), std::vector<std::string>{"0.5em"});
    TXmlElement& span = firstStart(html, tagSpan);
    html.computeStyle(span);
    // When no rule matches, computedStyle stays null instead of pointing to an empty list.
    EXPECT_EQ(span.computedStyle, nullptr);
    TXmlElement& body = firstStart(html, tagBody);
    html.computeStyle(body);
    EXPECT_EQ(valuesOf(body.computedStyle.get(), cssColor), std::vector<std::string>{"black"});
    EXPECT_EQ(html.elementList()->errors()->count(), 0);
}

TEST_F(HtmlStyleTest, SheetsInHeadOrderLaterOnesWin)
{
    write("linked.css", "p { margin-top: 0; color: green }");
    THtml html;
    // Two links lead nowhere and are skipped, and the style element in the body is not collected,
    // so gray never appears.
    ASSERT_TRUE(html.parseHtml("<html><head><style>p{color:red}</style><link type=text/css href=\"" +
                               m_dir.file("linked.css") +
                               "\"><link href=\"missing.css\"><link href=\"/no/such/sheet.css\">"
                               "<style>p{color:blue}</style></head><body><style>p{color:gray}</style><p>x</p>"
                               "</body></html>"));
    html.collectStyleSheets();
    EXPECT_EQ(html.styleFiles()->count(), 4); // built-in, style, linked file, style
    TXmlElement& p = firstStart(html, tagP);
    html.computeStyle(p);
    // Earlier values are not removed: the built-in "0.5em" stays in front, and the winning value
    // is the last one.
    EXPECT_EQ(valuesOf(p.computedStyle.get(), cssMarginTop), (std::vector<std::string>{"0.5em", "0"}));
    EXPECT_EQ(valuesOf(p.computedStyle.get(), cssColor), (std::vector<std::string>{"red", "green", "blue"}));
}

TEST_F(HtmlStyleTest, RelativeLinksNeedABaseFile)
{
    write("rel.css", "p { color: red }");
    const std::string doc = "<html><head><link rel=stylesheet href=\"rel.css\"></head><body><p>x</p></body></html>";
    THtml withoutBase;
    ASSERT_TRUE(withoutBase.parseHtml(doc));
    withoutBase.collectStyleSheets();
    EXPECT_EQ(withoutBase.styleFiles()->count(), 1);

    THtml withBase;
    // Only the folder matters here: page.html is never written, yet rel.css is found beside it.
    withBase.setBaseFileName(m_dir.file("page.html"));
    ASSERT_TRUE(withBase.parseHtml(doc));
    withBase.collectStyleSheets();
    ASSERT_EQ(withBase.styleFiles()->count(), 2);
    TXmlElement& p = firstStart(withBase, tagP);
    withBase.computeStyle(p);
    EXPECT_EQ(valuesOf(p.computedStyle.get(), cssColor), std::vector<std::string>{"red"});
}

TEST_F(HtmlStyleTest, NoSpecificityAndTheStyleAttributeReplacesTheFirstDeclaration)
{
    THtml html;
    ASSERT_TRUE(html.parseHtml("<html><head><style>p{color:red} .x{color:blue} #id{margin:1px} p{color:green}"
                               "</style></head><body><p class=x id=other style=\"color: black\">x</p></body></html>"));
    html.collectStyleSheets();
    TXmlElement& p = firstStart(html, tagP);
    html.computeStyle(p);
    ASSERT_NE(p.computedStyle, nullptr);
    // The class rule keeps its place between the two p rules: sheet order alone decides.
    EXPECT_EQ(valuesOf(p.computedStyle.get(), cssColor), (std::vector<std::string>{"red", "blue", "green"}));
    EXPECT_EQ(valuesOf(p.computedStyle.get(), cssMargin), std::vector<std::string>{"1px"});
    // What the draw elements do with the computed style:
    p.computedStyle->addNamedValues(p.getAttribute("style", true), true);
    // Only "red", the first color, is replaced; the later two stay behind it.
    EXPECT_EQ(valuesOf(p.computedStyle.get(), cssColor), (std::vector<std::string>{"black", "blue", "green"}));

    html.computeStyle(p); // a new computation starts afresh
    EXPECT_EQ(valuesOf(p.computedStyle.get(), cssColor), (std::vector<std::string>{"red", "blue", "green"}));
}

TEST_F(HtmlStyleTest, NothingWithoutSheetsOrOwningDocument)
{
    THtml html;
    ASSERT_TRUE(html.parseHtml("<html><body><p>x</p></body></html>"));
    TXmlElement& p = firstStart(html, tagP);
    html.computeStyle(p); // sheets not collected yet
    EXPECT_EQ(p.computedStyle, nullptr);

    html.collectStyleSheets();
    // This list belongs to no THtml, so its element gets no style, although html has its sheets by
    // now.
    TXmlList loose;
    loose.parse("<p>x</p>", true);
    html.computeStyle(*loose.item(0));
    EXPECT_EQ(loose.item(0)->computedStyle, nullptr);
}

TEST_F(HtmlStyleTest, SheetErrorsGoToTheElementList)
{
    // Starts with a UTF-8 byte order mark, which must not add an error of its own. The escape ends
    // at "p" because that is no hex digit; a selector starting with a to f would be swallowed into
    // it.
    write("bad.css", "\xEF\xBB\xBFp { foo: 1 }");
    THtml html;
    ASSERT_TRUE(html.parseHtml("<html><head><link href=\"" + m_dir.file("bad.css") +
                               "\"><style>div{bar:2}</style></head></html>"));
    html.collectStyleSheets();
    const TErrorList& errors = *html.elementList()->errors();
    // The document holds neither a p nor a div and no style is computed, so both errors come from
    // reading the sheets, in head order.
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.line(0), "Unknown style: foo");
    EXPECT_EQ(errors.line(1), "Unknown style: bar");
}

} // namespace
