// Declarations turned into box properties and the inline style, with the reports of what a block or a span does
// not take.
#include "FontTestFonts.h"
#include "render/FontStoreUnit.h"
#include "render/StyleProps.h"
#include "render/XmlAsListUnit.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

// 72 units per inch, percentages of 400, em 8 points: the layout's context.
const TLengthContext kContext{72, 400, 8};

// One declaration string with the twelve sides it must give. Sides left as {} are expected to be
// 0, so a row about margins also checks that the border and padding were not touched.
struct BoxCase {
    const char* css;
    // top, right, bottom, left of margin, border and padding
    std::array<std::int32_t, 4> margin;
    std::array<std::int32_t, 4> border;
    std::array<std::int32_t, 4> padding;
};

// Carries no state of its own: each case builds a fresh box and error list, so no row depends on
// another.
class BlockDeclarations : public testing::TestWithParam<BoxCase>
{
};

TEST_P(BlockDeclarations, SetTheBoxSides)
{
    // One list takes the reports of both the parsing and the applying, so a single count at the
    // end covers the two steps.
    TErrorList errors;
    TNamedValues values(&errors);
    values.addNamedValues(GetParam().css, true);
    TBoxProps box;
    applyBlockDeclarations(values, kContext, &errors, box);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{box.marginTop, box.marginRight, box.marginBottom, box.marginLeft}), GetParam().margin);
    EXPECT_EQ((std::array{box.borderTop, box.borderRight, box.borderBottom, box.borderLeft}), GetParam().border);
    EXPECT_EQ((std::array{box.paddingTop, box.paddingRight, box.paddingBottom, box.paddingLeft}), GetParam().padding);
    // Holds for the odd rows too: a fifth padding value, the token x and the name marginx all pass
    // without a report.
    EXPECT_EQ(errors.count(), 0);
}

// Lengths come out in whole units of 1/72 inch: 2mm is 5.67 and gives 6, 5mm is 14.17 and gives
// 14, 1cm is 28.35 and gives 28, while 2em is twice the context's 8. A pixel counts as one unit.
// Two or three values spread over the sides as in CSS, so 1px 2px 3px gives the left side the
// right one's 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockDeclarations,
    testing::ValuesIn(std::vector<BoxCase>{
        {"border: 1px solid #808080", {}, {1, 1, 1, 1}, {}},
        {"border: 3px", {}, {1, 1, 1, 1}, {}}, // limited to one unit
        {"margin: 4px 8px", {4, 8, 4, 8}, {}, {}},
        {"margin: 1px 2px 3px", {1, 2, 3, 2}, {}, {}},
        {"padding: 1 2 3 4 5", {}, {}, {1, 2, 3, 4}},
        {"padding-left: 2mm", {}, {}, {0, 0, 0, 6}},
        {"margin: 1px; margin-left: 5mm", {1, 1, 1, 14}, {}, {}},
        {"margin: 7px 2em x 1cm", {7, 16, 0, 28}, {}, {}}, // a token that does not convert leaves its side
        {"border-top-width: 0", {}, {0, 0, 0, 0}, {}},     // border-width by the name rule: all four
        {"border-left: 1px; border-right: 0.4px", {}, {0, 0, 0, 1}, {}},
        {"marginx: 3px", {3, 3, 3, 3}, {}, {}},
        {"margin-top: 99999999999px", {INT_MAX, 0, 0, 0}, {}, {}}, // saturates
    }));

TEST(BlockDeclarationsMore, WidthsHeightAlignmentAndBorderLook)
{
    TErrorList errors;
    TNamedValues values(&errors);
    // 50% is taken of the context's 400, giving 200. The keyword max-content is accepted but
    // leaves the minimum width unresolved, and Middle shows that a capital letter does not matter.
    values.addNamedValues("width: 50%; max-width: 300; min-width: max-content; height: 1cm; text-align: center; "
                          "vertical-align: Middle; border: 1px solid #808080; border-style: dashed",
                          true);
    TBoxProps box;
    applyBlockDeclarations(values, kContext, &errors, box);
    EXPECT_TRUE(box.width.resolved);
    EXPECT_EQ(box.width.value, 200);
    EXPECT_EQ(box.maxWidth.value, 300);
    EXPECT_FALSE(box.minWidth.resolved);
    EXPECT_EQ(box.height, 28);
    EXPECT_EQ(box.textAlign, alignCenter);
    EXPECT_EQ(box.verticalAlign, valignMiddle);
    EXPECT_EQ(box.borderColor, (TCssColor{0x808080, 0, colorSet}));
    EXPECT_EQ(box.borderStyle, 6);

    // Applied to the same box, which still holds the grey from above, so finding red proves that
    // this second list wrote the colour.
    TNamedValues colour(&errors);
    colour.addNamedValues("border-color: red; border: 1px solid", true);
    applyBlockDeclarations(colour, kContext, &errors, box);
    EXPECT_EQ(box.borderColor.color, 0xFF0000u); // border with two tokens leaves the colour
    EXPECT_EQ(errors.count(), 0);
}

// The style and the error list live as long as one test, so successive calls of apply build on
// each other and the order of the checks within a test matters.
class SpanTest : public testing::Test
{
protected:
    // The declarations are parsed anew at each call; what carries over is the style and the
    // reports.
    void apply(const char* css)
    {
        TNamedValues values(&errors);
        values.addNamedValues(css, true);
        applySpanDeclarations(values, kContext, &errors, style);
    }
    // Dereferences the style's font, so it must not be called once a test has set that to null.
    const TFontPropsRec& font() const { return style.font->rec(); }

    // Declared before the store, which keeps working on this cache's pointer, and the store before
    // the style, whose font it supplies: members are built in this order and destroyed in reverse.
    std::unique_ptr<TFontCache> cache = makeTestFontCache();
    TFontStore store{cache.get()};
    TErrorList errors;
    TInlineStyle style{store.withFamily("Liberation Sans", nullptr), 0, 0, {}, {}};
};

TEST_F(SpanTest, FontProperties)
{
    apply("font-weight: 700");
    EXPECT_FALSE(font().bold);
    apply("font-weight: BOLD");
    EXPECT_TRUE(font().bold);
    apply("font-weight: normal; font-style: oblique");
    EXPECT_FALSE(font().bold);
    EXPECT_FALSE(font().italic);
    apply("font-style: italic");
    EXPECT_TRUE(font().italic);

    apply("font-size: 150%"); // of the reference width, not of the font size
    EXPECT_EQ(font().size, 600);
    // Em is the context's 8, not the 600 just set, hence 16.
    apply("font-size: 2em");
    EXPECT_EQ(font().size, 16);
    apply("font-size: 12");
    EXPECT_EQ(font().size, 12);
    apply("font-size: 10.5pt"); // ties to even
    EXPECT_EQ(font().size, 10);
    // A size of zero is ignored and the 10 from the step before stays.
    apply("font-size: 0");
    EXPECT_EQ(font().size, 10);

    // font-family is applied first, so the size written before it stays.
    apply("font-size: 9pt; font-family: NoSuch, 'Times New Roman'");
    EXPECT_EQ(font().family, "Liberation Serif");
    EXPECT_EQ(font().size, 9);
    // With no known name in the list the family found before is kept, and nothing is reported.
    apply("font-family: NoSuch");
    EXPECT_EQ(font().family, "Liberation Serif");
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(SpanTest, LineHeightColoursAndDisplay)
{
    // A plain factor is not taken; only the percentage below changes the line height, and one as
    // small as 0.5% leaves the 1.5 already set.
    apply("line-height: 1.5");
    EXPECT_EQ(style.lineHeight, 0);
    apply("line-height: 150%");
    EXPECT_FLOAT_EQ(style.lineHeight, 1.5f);
    apply("line-height: 0.5%");
    EXPECT_FLOAT_EQ(style.lineHeight, 1.5f);
    // Three hex digits are read as the number they spell, 0x000FFF, not doubled to six.
    apply("color: red; background: #FFF");
    EXPECT_EQ(style.color, (TCssColor{0xFF0000, 0, colorSet}));
    EXPECT_EQ(style.background, (TCssColor{0x000FFF, 0, colorSet}));
    // The rgb() form is not taken, so the red from the step before stays.
    apply("background-color: transparent; color: rgb(1,2,3)");
    EXPECT_EQ(style.background.state, colorTransparent);
    EXPECT_EQ(style.color.color, 0xFF0000u);
    // Width and margin do nothing for a span but pass silently, unlike the properties in the next
    // test.
    apply("display: inline; width: 5px; margin: 3px");
    EXPECT_EQ(style.display, displayInline);
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(SpanTest, NotTakenPropertiesAreReportedWithCode74)
{
    TNamedValues values(&errors);
    values.addNamedValues("display: block; box-sizing: border-box; max-width: 50px; min-width: 1px; "
                          "border-style: solid; font: 12px Arial",
                          true);
    TBoxProps box;
    // Each function reports what it does not take itself, even if the other one takes it: three
    // reports for the block, then five for the span. The order within each group is the function's
    // own, as display is written first but reported second.
    applyBlockDeclarations(values, kContext, &errors, box);
    applySpanDeclarations(values, kContext, &errors, style);
    EXPECT_EQ(box.maxWidth.value, 50);      // max-width is taken by the box...
    EXPECT_EQ(style.display, displayBlock); // ...and display by the inline style
    const std::vector<std::string> expected = {
        "Block: Style not taken: box-sizing",  "Block: Style not taken: display",  "Block: Style not taken: font",
        "Span: Style not taken: box-sizing",   "Span: Style not taken: max-width", "Span: Style not taken: min-width",
        "Span: Style not taken: border-style", "Span: Style not taken: font"};
    // Must stop the test on a mismatch, since the loop runs to the number of errors and would
    // index past the expected lines.
    ASSERT_EQ(errors.count(), static_cast<int>(expected.size()));
    for (int i = 0; i < errors.count(); ++i) {
        EXPECT_EQ(errors.line(i), expected[static_cast<std::size_t>(i)]);
        EXPECT_EQ(errors.getError(i)->code, Status::InvalidStyle);
    }
}

TEST_F(SpanTest, WithoutFontNothingIsApplied)
{
    style.font = nullptr;
    apply("color: red");
    EXPECT_EQ(style.color.state, colorNotSet);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.line(0), "B.rFontProps=nil");
    EXPECT_EQ(errors.getError(0)->code, Status::Error);

    // Reports into the same list, so its message is the second one.
    applyFontElement({std::string("Arial"), std::nullopt, std::nullopt}, kContext, &errors, style);
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.line(1), "No font");
}

TEST_F(SpanTest, FontElementAttributes)
{
    // The values are face, size and colour in that order. Spaces and quotes around the face are
    // stripped before the font is looked up.
    applyFontElement({std::string(" 'Courier New' "), std::string("3"), std::string("#00FF00")}, kContext, &errors,
                     style);
    EXPECT_EQ(font().family, "Liberation Mono");
    EXPECT_EQ(font().size, 3); // a CSS length, not the HTML scale of 1 to 7
    EXPECT_EQ(style.color.color, 0x00FF00u);
    applyFontElement({std::nullopt, std::string("12pt"), std::nullopt}, kContext, &errors, style);
    EXPECT_EQ(font().family, "Liberation Mono");
    EXPECT_EQ(font().size, 12);

    // From the element itself: entities decoded, an attribute not written changes nothing.
    TXmlList list;
    TXmlElement element(&list);
    // The face and size differ from the Liberation Mono at 12 set above, so both must come from
    // the element, while the green must survive because no colour is written.
    element.parseTagContent("font face=\"Times&#32;New Roman\" size=3");
    applyFontElement(element, kContext, &errors, style);
    EXPECT_EQ(font().family, "Liberation Serif");
    EXPECT_EQ(font().size, 3);
    EXPECT_EQ(style.color.color, 0x00FF00u);
    EXPECT_EQ(errors.count(), 0);
}

} // namespace
