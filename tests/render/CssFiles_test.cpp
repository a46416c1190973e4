/*
 * Checks how style sheet text becomes rules and how selectors match elements of a parsed HTML
 * document. TStyleFiles hands its error list to the sheets it creates, and each sheet splits its
 * text into rules with selectors and declarations. Unknown properties end up in the error list;
 * when there is none, messages go to the plain message sink, which is global and must be reset
 * after use. SelectorMatchTest skips sheets and tests selectors directly.
 */
#include "render/CssFilesUnit.h"

#include "foundation/ErrorUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "render/HtmlUnit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// The sink is a plain function pointer without room for context, so the collected texts have to
// live at namespace level.
std::vector<std::string> g_plainMessages;

void collectPlainMessage(const std::string& text)
{
    g_plainMessages.push_back(text);
}

TEST(StyleSheetTest, RulesAndGroups)
{
    TErrorList errors;
    TStyleFiles files(&errors);
    TStyleFile* sheet = files.addFile();
    sheet->parseCssText("p { margin-top: 12px }\n td , th{color:red;}");
    ASSERT_EQ(sheet->count(), 2);
    EXPECT_EQ(sheet->rule(0).selectors()->count(), 1);
    ASSERT_NE(sheet->rule(0).declarations(), nullptr);
    EXPECT_EQ(sheet->rule(0).declarations()->item(0)->propertyId(), cssMarginTop);
    ASSERT_EQ(sheet->rule(1).selectors()->count(), 2);
    // chain(1) is the second selector of the comma list, and at(0) is its only part. The missing
    // space in "th{" and the extra ones around the comma must not get into the name.
    EXPECT_EQ(sheet->rule(1).selectors()->chain(1).selectors().at(0)->elementName, "th");
    EXPECT_EQ(sheet->rule(1).declarations()->item(0)->value(), "red");
    EXPECT_EQ(sheet->owner(), &files);
    EXPECT_EQ(errors.count(), 0);
}

TEST(StyleSheetTest, RulesWithoutSelectorsAreDroppedAndEmptyDeclarationsKeepNone)
{
    TErrorList errors;
    TStyleFiles files(&errors);
    TStyleFile* sheet = files.addFile();
    // Read in order: a lone comma names no element, so its rule is dropped; "p {}" is kept; then
    // come a stray brace and a rule that never closes.
    sheet->parseCssText(" , { color: red } p {} } div { width: 5px ");
    ASSERT_EQ(sheet->count(), 1); // the stray "}" and the unclosed rule add nothing
    // A rule without declarations has a null pointer here, not an empty list, so callers must test
    // it before use.
    EXPECT_EQ(sheet->rule(0).declarations(), nullptr);
    EXPECT_EQ(sheet->rule(0).selectors()->chain(0).selectors().at(0)->elementName, "p");
}

TEST(StyleSheetTest, DoubleQuotesHideBracesAndRepeatedPropertiesKeepTheLaterValue)
{
    TErrorList errors;
    TStyleFiles files(&errors);
    TStyleFile* sheet = files.addFile();
    // Were the quoted brace taken as the end of the rule, everything after "a" would be lost. Of
    // the four declarations two remain: foo is unknown, and the second color overwrites the first
    // in its place.
    sheet->parseCssText("p { font-family: \"a}b\"; color: red; foo: 1; color: blue } div{}");
    ASSERT_EQ(sheet->count(), 2);
    const TNamedValues* p = sheet->rule(0).declarations();
    ASSERT_EQ(p->count(), 2);
    EXPECT_EQ(p->item(0)->value(), "\"a}b\"");
    EXPECT_EQ(p->item(1)->value(), "blue");
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.getError(0)->code, Status::UnknownStyle);
    EXPECT_EQ(errors.line(0), "Unknown style: foo");
}

TEST(StyleSheetTest, OneElementSelectorParts)
{
    const TOneElemSelector full("a.b.c:hover");
    EXPECT_EQ(full.elementName, "a");
    // The first dot ends the element name; later dots stay in the class, which is therefore one
    // string and not a list of two classes.
    EXPECT_EQ(full.className, "b.c");
    EXPECT_EQ(full.pseudoClass, "hover");
    const TOneElemSelector id("#main");
    EXPECT_EQ(id.id, "main");
    EXPECT_EQ(id.elementName, "");
    const TOneElemSelector hash("#");
    // With nothing after the hash there is no id, and the sign itself is taken as an element name.
    EXPECT_EQ(hash.elementName, "#");
}

TEST(StyleSheetTest, WithoutErrorListReportsCode16AndStillParses)
{
    g_plainMessages.clear();
    setPlainMessageSink(&collectPlainMessage);
    TStyleFiles files(nullptr);
    TStyleFile* sheet = files.addFile();
    sheet->parseCssText("p { color: red }");
    // This rule is built directly and never added to the sheet, so the sheet still counts one rule
    // below.
    TStyleRule rule(sheet);
    rule.defineDeclaration("margin: 1px");
    // Reset before the checks, because a failing ASSERT would leave the test with the sink still
    // set.
    setPlainMessageSink(nullptr);
    EXPECT_EQ(sheet->count(), 1);
    ASSERT_NE(rule.declarations(), nullptr);
    // One message per entry point, each naming the method that missed the list; the properties
    // themselves are known and add none.
    const std::vector<std::string> expected{
        "Error tracker missing\rError tracker missing in TStyleFile.parseCssText()",
        "Error tracker missing\rError tracker missing in TStyleRule.defineDeclaration()",
    };
    EXPECT_EQ(g_plainMessages, expected);
}

// Matching against a parsed document, whose parents are block containers only.
class SelectorMatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests address elements by number: p 0 is inside the div, p 1 has the class "warn
        // big", and p 2 has a class that is "a&b" once decoded.
        ASSERT_TRUE(m_html.parseHtml("<html><body><div class=\"warn\"><p>x<span><b>y</b></span></p></div>"
                                     "<p class=\"warn big\">z</p><p class=\"a&amp;b\">w</p></body></html>"));
    }
    // The n-th start tag of that name.
    const TXmlElement& element(const std::string& name, int n = 0)
    {
        // n-- stands last in the condition, so only tags of the right name are counted. For n = 1
        // the first p lowers it to 0 and is passed over, and the second p is returned.
        for (const auto& e : *m_html.elementList())
            if (e->kind != tEndTag && e->kind != tText && e->nameIs(name) && n-- == 0)
                return *e;
        throw std::runtime_error("no element " + name);
    }
    bool matches(const std::string& selector, const std::string& name, int n = 0)
    {
        return TMultipleSelectors(selector).matches(element(name, n));
    }
    THtml m_html;
};

TEST_F(SelectorMatchTest, ChainsClassesNamesIdsAndPseudoClasses)
{
    // Each row gives a selector, the element name with its number, and the expected answer. The b
    // element lies in a span inside p 0: as the span is no block container, b counts as a direct
    // child of p, so "p b" matches and "span b" does not.
    struct {
        const char* selector;
        const char* element;
        int n;
        bool matches;
    } const cases[] = {
        {"p", "p", 0, true},          {"P", "p", 0, false}, // element names are compared as written
        {"div p", "p", 0, true},      {"div p", "p", 1, false},
        {"html div p", "p", 0, true}, {"div div p", "p", 0, false},
        {"p b", "b", 0, true},        {"span b", "b", 0, false}, // an inline element is never a parent
        {"div\tb", "b", 0, true},     {".warn", "div", 0, true},
        {".warn", "p", 1, false}, // the class must be the whole attribute
        {".warn.big", "p", 1, false}, {"p.warn", "p", 1, false},
        {".a&b", "p", 2, true},                                // the attribute is decoded
        {"div.warn p", "p", 0, true}, {"#main", "b", 0, true}, // an id alone matches everything
        {":hover", "span", 0, true},  {"a:hover", "p", 0, false},
        {"body > p", "p", 1, false}, // ">" is read as an element name
        {"td, p", "p", 1, true},      {" , ", "p", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.selector, c.element, c.n), c.matches) << c.selector << " on " << c.element << c.n;
}

} // namespace
