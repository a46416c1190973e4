/*
 * Turns parsed CSS declarations and the attributes of a font element into the fields of TBoxProps
 * and TInlineStyle. The two plural functions walk a list twice, so that one property takes effect
 * before the rest, and hand each declaration to a switch on its property. Lengths are converted
 * through the given context, and one that does not convert leaves its field alone. Inline styles
 * also need a font with an owning store, because a change of family, size, weight or slant asks
 * that store for another font.
 */
#include "render/StyleProps.h"

#include "foundation/TextChars.h"
#include "render/FontStoreUnit.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>
#include <array>

namespace
{

constexpr std::string_view kBlockNotTaken = "Block: Style not taken: ";
constexpr std::string_view kSpanNotTaken = "Span: Style not taken: ";

void reportNotTaken(TErrorList* errors, std::string_view prefix, const TNamedValue& declaration)
{
    addError(errors, Status::InvalidStyle, std::string(prefix) + declaration.name());
}

// Token i in device units, rounded; false leaves the target as it was.
bool tokenToDeviceInt(const TNamedValue& declaration, int i, const TLengthContext& context, std::int32_t& target)
{
    float device = 0;
    if (!declaration.tokenToDevice(i, &context, device))
        return false;
    target = roundToInt32(device);
    return true;
}

// A length in whole points (font sizes).
bool lengthToPoints(std::string_view text, const TLengthContext& context, std::int32_t& points)
{
    // Both steps must succeed: the text has to parse as a length, and that length has to convert
    // to points.
    float number = 0;
    std::int32_t unit = unitNone;
    return parseLength(text, number, unit) && deviceToPoints(number, unit, &context, points);
}

// Applies one declaration to the box, so a later one for the same field overrides an earlier one.
// Inline properties pass silently through the default case, as applySpanDeclaration deals with
// them. The border limit after the switch runs for every declaration, whichever property it holds.
void applyBlockDeclaration(const TNamedValue& d, const TLengthContext& context, TErrorList* errors, TBoxProps& box)
{
    const std::string first = d.token(0);
    switch (d.propertyId()) {
    case cssTextAlign:
        box.textAlign = parseTextAlign(first);
        break;
    case cssVerticalAlign:
        box.verticalAlign = parseVerticalAlign(first);
        break;
    case cssWidth:
    case cssMaxWidth:
    case cssMinWidth: {
        // One case serves three properties; the reference picks the field that is parsed and
        // resolved in place.
        TCssLength& length = d.propertyId() == cssWidth      ? box.width
                             : d.propertyId() == cssMaxWidth ? box.maxWidth
                                                             : box.minWidth;
        // A keyword or a length that does not convert stays unresolved; the layout then ignores it.
        (void)length.parse(first);
        (void)length.resolve(&context);
        break;
    }
    case cssHeight:
        tokenToDeviceInt(d, 0, context, box.height);
        break;
    // The first token is the width of all four sides and the third is the colour: "1px solid red"
    // takes 1px and red. With only two tokens no colour is read.
    case cssBorder: {
        std::int32_t width = 0;
        if (tokenToDeviceInt(d, 0, context, width))
            box.borderTop = box.borderRight = box.borderBottom = box.borderLeft = width;
        // The second token, the style, is not read here.
        if (d.tokenCount() >= 3)
            (void)parseCssColor(d.token(2), box.borderColor);
        break;
    }
    case cssBorderStyle:
        (void)parseBorderStyle(first, box.borderStyle);
        break;
    case cssBorderColor:
        (void)parseCssColor(first, box.borderColor);
        break;
    case cssMargin:
        parseBoxSides(d, context, {&box.marginTop, &box.marginRight, &box.marginBottom, &box.marginLeft});
        break;
    // These widths also meet the limit below the switch: converted widths of 3, 0, 2 and 0 end as
    // 1, 0, 1 and 0.
    case cssBorderWidth:
        parseBoxSides(d, context, {&box.borderTop, &box.borderRight, &box.borderBottom, &box.borderLeft});
        break;
    case cssPadding:
        parseBoxSides(d, context, {&box.paddingTop, &box.paddingRight, &box.paddingBottom, &box.paddingLeft});
        break;
    case cssMarginTop:
        tokenToDeviceInt(d, 0, context, box.marginTop);
        break;
    case cssMarginRight:
        tokenToDeviceInt(d, 0, context, box.marginRight);
        break;
    case cssMarginBottom:
        tokenToDeviceInt(d, 0, context, box.marginBottom);
        break;
    case cssMarginLeft:
        tokenToDeviceInt(d, 0, context, box.marginLeft);
        break;
    case cssBorderTop:
        tokenToDeviceInt(d, 0, context, box.borderTop);
        break;
    case cssBorderRight:
        tokenToDeviceInt(d, 0, context, box.borderRight);
        break;
    case cssBorderBottom:
        tokenToDeviceInt(d, 0, context, box.borderBottom);
        break;
    case cssBorderLeft:
        tokenToDeviceInt(d, 0, context, box.borderLeft);
        break;
    case cssPaddingTop:
        tokenToDeviceInt(d, 0, context, box.paddingTop);
        break;
    case cssPaddingRight:
        tokenToDeviceInt(d, 0, context, box.paddingRight);
        break;
    case cssPaddingBottom:
        tokenToDeviceInt(d, 0, context, box.paddingBottom);
        break;
    case cssPaddingLeft:
        tokenToDeviceInt(d, 0, context, box.paddingLeft);
        break;
    // Any value other than avoid clears the flag, so a later declaration can undo an earlier one.
    case cssPageBreakBefore:
        box.keepWithRowAbove = parseBreakInside(first) == breakAvoid;
        break;
    case cssPageBreakInside:
        box.breakInside = parseBreakInside(first);
        break;
    case cssDisplay: {
        // A head group outside a table: the block stands again at the top of every later page its parent goes on
        // over. Every other display is not the block's.
        constexpr std::int32_t kTableHeaderGroup = 14;
        // A display that cannot be parsed is reported like one that is not taken. Neither changes
        // repeatsAsHead.
        std::int32_t display = 0;
        if (parseDisplay(first, display) && display == kTableHeaderGroup)
            box.repeatsAsHead = true;
        else
            reportNotTaken(errors, kBlockNotTaken, d);
        break;
    }
    case cssBoxSizing:
    case cssFont:
        reportNotTaken(errors, kBlockNotTaken, d);
        break;
    default: // the inline-style properties
        break;
    }
    // Templates are laid out for hairline borders: a border is never wider than one device unit.
    for (std::int32_t* side : {&box.borderTop, &box.borderRight, &box.borderBottom, &box.borderLeft})
        *side = std::min(*side, 1);
}

// Applies one declaration to the inline style. The store's with functions take the current font
// and return the one to use next, so each font property builds on those applied before it.
void applySpanDeclaration(const TNamedValue& d, const TLengthContext& context, TErrorList* errors, TFontStore& store,
                          TInlineStyle& style)
{
    const std::string first = d.token(0);
    switch (d.propertyId()) {
    case cssDisplay: {
        std::int32_t display = 0;
        if (parseDisplay(first, display))
            style.display = display;
        break;
    }
    case cssFontFamily: {
        // The whole value is searched, not just the first token, because a family list such as
        // "Arial, sans-serif" has several parts. If no family is found, the current font stays.
        const std::string family = findFontFamily(d.value(), store.cache());
        if (!family.empty())
            style.font = store.withFamily(family, style.font);
        break;
    }
    case cssFontSize: {
        std::int32_t points = 0;
        if (lengthToPoints(first, context, points))
            style.font = store.withSize(points, style.font);
        break;
    }
    case cssFontWeight:
        // Only the word bold: 700 and the like turn bold off.
        style.font = store.withBold(asciiLowerCopy(first) == "bold", style.font);
        break;
    // Only the word italic counts, in upper or lower case; normal and oblique both turn italic
    // off.
    case cssFontStyle:
        style.font = store.withItalic(asciiLowerCopy(first) == "italic", style.font);
        break;
    case cssLineHeight: {
        float number = 0;
        std::int32_t unit = unitNone;
        // Only percentages from 1 upwards are taken, and they are stored as a factor: 150% becomes
        // 1.5. A plain number or a length in another unit leaves the line height as it was.
        if (d.tokenAsLength(0, number, unit) && unit == unitPercent && number >= 1)
            style.lineHeight = number / 100.0f;
        break;
    }
    case cssColor:
        (void)parseCssColor(first, style.color);
        break;
    // Only the first token is tried as a colour, so a colour further along in a background
    // shorthand is not read.
    case cssBackgroundColor:
    case cssBackground:
        (void)parseCssColor(first, style.background);
        break;
    // These are reported, while the properties in the default case, width and height among them,
    // pass without a report.
    case cssBoxSizing:
    case cssMaxWidth:
    case cssMinWidth:
    case cssBorderStyle:
    case cssFont:
        reportNotTaken(errors, kSpanNotTaken, d);
        break;
    default: // the box properties
        break;
    }
}

// The font's store, or a code-10 report naming what is missing.
TFontStore* fontStoreOf(const TInlineStyle& style, TErrorList* errors, std::string_view noFont)
{
    // The font is tested before its owner, which is reached through it. After a null result the
    // callers return with the style unchanged, colours included.
    if (!style.font) {
        addError(errors, Status::Error, noFont);
        return nullptr;
    }
    if (!style.font->owner()) {
        addError(errors, Status::Error, "B.rFontProps.rFontStore=nil");
        return nullptr;
    }
    return style.font->owner();
}

} // namespace

// Spreads one to four values over the sides as the CSS shorthand does. Two values 4px 8px use the
// row {0, 1, 0, 1}: top and bottom take 4px, right and left 8px. Without tokens nothing changes.
void parseBoxSides(const TNamedValue& declaration, const TLengthContext& context, TBoxSides sides)
{
    const int count = declaration.tokenCount();
    if (count == 0)
        return;
    // For each side the token it takes: 1 value all, 2 vertical/horizontal, 3 top/horizontal/bottom, 4 each.
    static constexpr std::array<std::array<int, 4>, 4> kTokenOfSide = {
        {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}}};
    // The count is at least 1 here, so the index stays within 0 to 3; tokens after the fourth are
    // ignored.
    const auto& pick = kTokenOfSide[static_cast<std::size_t>(std::min(count, 4) - 1)];
    // The order must match the columns of kTokenOfSide: top, right, bottom, left.
    std::int32_t* targets[] = {sides.top, sides.right, sides.bottom, sides.left};
    for (std::size_t side = 0; side < 4; ++side) {
        // A null target skips its side. A token that does not convert leaves its own side alone,
        // and the others are still set.
        if (targets[side])
            tokenToDeviceInt(declaration, pick[side], context, *targets[side]);
    }
}

// Box-sizing declarations go first and all others after them, each pass in list order. A list of
// width, box-sizing, height is applied as box-sizing, width, height; among equal properties the
// last one wins.
void applyBlockDeclarations(const TNamedValues& declarations, const TLengthContext& context, TErrorList* errors,
                            TBoxProps& box)
{
    for (const bool boxSizingPass : {true, false}) {
        for (const auto& d : declarations) {
            if ((d->propertyId() == cssBoxSizing) == boxSizingPass)
                applyBlockDeclaration(*d, context, errors, box);
        }
    }
}

void applySpanDeclarations(const TNamedValues& declarations, const TLengthContext& context, TErrorList* errors,
                           TInlineStyle& style)
{
    TFontStore* store = fontStoreOf(style, errors, "B.rFontProps=nil");
    if (!store)
        return;
    // The family is chosen first, so size, weight and slant apply to that family wherever it
    // stands in the list. With "font-size: 12pt; font-family: Arial" the font is switched to Arial
    // and then set to 12 points.
    for (const bool familyPass : {true, false}) {
        for (const auto& d : declarations) {
            if ((d->propertyId() == cssFontFamily) == familyPass)
                applySpanDeclaration(*d, context, errors, *store, style);
        }
    }
}

// Applies the attributes in the order that applySpanDeclarations uses, family before size. An
// absent attribute leaves its part of the style alone.
void applyFontElement(const TFontElementAttributes& attributes, const TLengthContext& context, TErrorList* errors,
                      TInlineStyle& style)
{
    TFontStore* store = fontStoreOf(style, errors, "No font");
    if (!store)
        return;
    if (attributes.face) {
        const std::string family = findFontFamily(trimBlanks(*attributes.face), store->cache());
        if (!family.empty())
            style.font = store->withFamily(family, style.font);
    }
    std::int32_t points = 0;
    // The size goes through the same length parsing as the CSS font-size; if that fails, the font
    // keeps its size.
    if (attributes.size && lengthToPoints(trimBlanks(*attributes.size), context, points))
        style.font = store->withSize(points, style.font);
    if (attributes.color)
        (void)parseCssColor(*attributes.color, style.color);
}

void applyFontElement(const TXmlElement& element, const TLengthContext& context, TErrorList* errors,
                      TInlineStyle& style)
{
    const auto attribute = [&](std::string_view name) -> std::optional<std::string> {
        std::string value = element.getAttribute(name, true);
        // An empty value counts as absent, so an attribute written without content does not reach
        // the parsers.
        if (value.empty())
            return std::nullopt;
        return value;
    };
    // The values are matched by position, so their order must stay that of the struct's fields:
    // face, size, color.
    applyFontElement(TFontElementAttributes{attribute("face"), attribute("size"), attribute("color")}, context, errors,
                     style);
}
