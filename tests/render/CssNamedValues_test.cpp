/*
 * Checks the list of CSS declarations: splitting text into names, values and tokens, replacing or
 * appending duplicates, and copying between lists. Problems go to the TErrorList given to the
 * constructor; with a null list they reach the plain message sink instead, which PlainMessages
 * catches for the length of a test.
 */
#include "render/CssNamedValues.h"

#include "foundation/ErrorUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_namedValueMessages;

void collectNamedValueMessage(const std::string& text)
{
    g_namedValueMessages.push_back(text);
}

// Catches what the error list's fallback would show in a box.
class PlainMessages
{
public:
    // Clearing comes first, since the texts are shared by all objects of this class and would
    // otherwise include those of an earlier test. For the same reason only one object should exist
    // at a time.
    PlainMessages()
    {
        g_namedValueMessages.clear();
        setPlainMessageSink(&collectNamedValueMessage);
    }
    ~PlainMessages() { setPlainMessageSink(nullptr); }
    const std::vector<std::string>& messages() const { return g_namedValueMessages; }
};

TEST(NamedValuesTest, SplitsDeclarationsAndTokens)
{
    TErrorList errors;
    TNamedValues values(&errors);
    // The pieces between ";;" and after the last ";" hold nothing but white space and must not
    // become declarations.
    values.addNamedValues(" margin : 1px  2px ; margin-left:5mm;;color:red\r\n;", true);
    ASSERT_EQ(values.count(), 3);
    const TNamedValue* margin = values.item(0);
    EXPECT_EQ(margin->propertyId(), cssMargin);
    EXPECT_EQ(margin->name(), "margin");
    // The value is trimmed at its ends only and keeps both inner spaces, while the tokens are
    // split at the whole run of spaces.
    EXPECT_EQ(margin->value(), "1px  2px");
    ASSERT_EQ(margin->tokenCount(), 2);
    EXPECT_EQ(margin->token(0), "1px");
    EXPECT_EQ(margin->token(1), "2px");
    // An index past the last token gives an empty string, so callers may ask without checking the
    // count.
    EXPECT_EQ(margin->token(2), "");

    const TNamedValue* left = values.item(1);
    EXPECT_EQ(left->propertyId(), cssMarginLeft);
    EXPECT_EQ(left->tokenCount(), 1);
    EXPECT_EQ(left->token(0), "5mm");
    const TLengthContext context{72, 0, 8};
    float device = 0;
    ASSERT_TRUE(left->tokenToDevice(0, &context, device));
    // 5 mm at 72 units per inch: 5 / 25.4 * 72 = 14.17.
    EXPECT_NEAR(device, 14.17f, 0.01f);

    EXPECT_EQ(values.item(2)->value(), "red");
    EXPECT_EQ(errors.count(), 0);
}

TEST(NamedValuesTest, ReplaceUpdatesTheFirstDeclarationAndUnknownNamesAreReported)
{
    TErrorList errors;
    TNamedValues values(&errors);
    // "Color" is found as the same property as "color", so the third declaration changes the first
    // instead of adding one.
    values.addNamedValues("color: red; foo: 1; Color: blue", true);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.item(0)->value(), "blue");
    EXPECT_EQ(values.item(0)->name(), "color");
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.getError(0)->code, Status::UnknownStyle);
    EXPECT_EQ(errors.line(0), "Unknown style: foo");

    values.addNamedValues("color: green", false); // without replace a second declaration is appended
    ASSERT_EQ(values.count(), 2);
    // Of two declarations with the same property the earlier one is found, so the appended green
    // does not show here.
    EXPECT_EQ(values.findById(cssColor)->value(), "blue");

    EXPECT_EQ(values.addDeclaration(" : 1px", true), nullptr); // an empty name adds nothing, silently
    // A known name without a colon still creates a declaration, only one without tokens.
    EXPECT_EQ(values.addDeclaration("width", true)->tokenCount(), 0);
    EXPECT_EQ(errors.count(), 1);
}

TEST(NamedValuesTest, CopiesAreAppendedWithoutReplacing)
{
    TErrorList errors;
    TNamedValues rule(&errors);
    rule.addNamedValues("padding: 1px 2px 3px; color: red", true);
    TNamedValues all(&errors);
    all.addNamedValues("color: blue", true);
    // Both lists contain a color. Copying does not merge them: blue stays first, and padding and
    // red follow in the order of their source.
    rule.appendCopiesTo(all);
    ASSERT_EQ(all.count(), 3);
    EXPECT_EQ(all.item(0)->value(), "blue");
    EXPECT_EQ(all.item(1)->tokenCount(), 3);
    EXPECT_EQ(all.item(1)->token(2), "3px");
    // A copy belongs to the list it was added to, not to the one it came from.
    EXPECT_EQ(all.item(1)->owner(), &all);
    EXPECT_EQ(all.item(2)->value(), "red");
}

TEST(NamedValuesTest, WithoutErrorListReportsCode16ThenContinues)
{
    // Has to exist before the list is used, or the messages would bypass the collector.
    PlainMessages box;
    TNamedValues values(nullptr);
    values.addNamedValues("color: red; foo: 1", true);
    EXPECT_EQ(values.count(), 1);
    // The missing list is reported first, then the unknown name; parsing goes on in between, so
    // color is stored all the same.
    ASSERT_EQ(box.messages().size(), 2u);
    EXPECT_EQ(box.messages()[0], "Error tracker missing\rError tracker missing in TNamedValues.addNamedValues()");
    EXPECT_EQ(box.messages()[1], "Unknown style\rUnknown style: foo");
}

} // namespace
