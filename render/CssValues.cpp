/*
 * Reads CSS property names and values into the numbers the layout works with. A length is handled
 * in two steps: its text is split into a number and a unit, and later a context turns these into
 * device units or points, with rounding to integers last. TCssLength keeps both stages of one
 * width value, so it must be parsed before it can be resolved. Keywords are looked up in tables
 * whose positions are the returned values, so the order of a table has to stay in step with the
 * enums in the header.
 */
#include "render/CssValues.h"

#include "foundation/TextChars.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace
{

struct TNamedId {
    std::string_view name;
    std::int32_t id;
};

// Names that are recognised whole; the side variants of margin, padding and border follow a rule instead.
constexpr std::array<TNamedId, 22> kWholeNames{{
    {"text-align", cssTextAlign},
    {"vertical-align", cssVerticalAlign},
    {"box-sizing", cssBoxSizing},
    {"width", cssWidth},
    {"max-width", cssMaxWidth},
    {"min-width", cssMinWidth},
    {"height", cssHeight},
    {"border", cssBorder},
    {"display", cssDisplay},
    {"font", cssFont},
    {"font-family", cssFontFamily},
    {"font-size", cssFontSize},
    {"font-weight", cssFontWeight},
    {"font-style", cssFontStyle},
    {"line-height", cssLineHeight},
    {"color", cssColor},
    {"background-color", cssBackgroundColor},
    {"background", cssBackground},
    {"page-break-before", cssPageBreakBefore},
    {"break-before", cssPageBreakBefore},
    {"page-break-inside", cssPageBreakInside},
    {"break-inside", cssPageBreakInside},
}};

// The order is that of the side ids, which follow their base id directly: "left" is at index 3, so
// "margin-left" becomes 11 + 4 = 15.
constexpr std::array<std::string_view, 4> kSides{"top", "right", "bottom", "left"};

std::int32_t sideOffset(std::string_view name)
{
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos)
        return 0;
    // Eight characters are more than the longest side name, so a longer suffix cannot be cut down
    // to a match: "top-width" becomes "top-widt" and gives 0.
    const std::string_view suffix = name.substr(dash + 1, 8);
    for (std::size_t i = 0; i < kSides.size(); ++i)
        if (suffix == kSides[i])
            return static_cast<std::int32_t>(i) + 1;
    return 0;
}

std::string trimmedLower(std::string_view text)
{
    return asciiLowerCopy(trimBlanks(text));
}

template <std::size_t N> std::int32_t indexIn(const std::array<std::string_view, N>& table, std::string_view word)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == word)
            return static_cast<std::int32_t>(i);
    return -1;
}

// The empty first entry moves "left" to index 1, so that an index is already the enum's value.
constexpr std::array<std::string_view, 5> kTextAlign{"", "left", "right", "center", "justify"};
constexpr std::array<std::string_view, 5> kVerticalAlign{"", "baseline", "top", "bottom", "middle"};
constexpr std::array<std::string_view, 12> kBorderStyles{"initial", "inherit", "none",   "hidden", "solid", "dotted",
                                                         "dashed",  "double",  "groove", "ridge",  "inset", "outset"};
constexpr std::array<std::string_view, 17> kDisplay{"initial",
                                                    "inherit",
                                                    "none",
                                                    "inline",
                                                    "block",
                                                    "contents",
                                                    "list-item",
                                                    "inline-block",
                                                    "inline-table",
                                                    "table",
                                                    "table-cell",
                                                    "table-column",
                                                    "table-column-group",
                                                    "table-footer-group",
                                                    "table-header-group",
                                                    "table-row",
                                                    "table-row-group"};
constexpr std::array<std::string_view, 9> kWidthKeywords{
    "none", "inherit", "initial", "unset", "revert", "min-content", "max-content", "fit-content", "intrinsic"};

struct TColorName {
    std::string_view name;
    std::string_view hex;
};

// The colours are kept as text because parseCssColor sends names and written "#" values through
// the same digit loop; "#0" gives 0 there.
constexpr std::array<TColorName, 11> kColorNames{{
    {"black", "#0"},
    {"white", "#FFFFFF"},
    {"gray", "#808080"},
    {"darkgray", "#A9A9A9"},
    {"lightgray", "#D3D3D3"},
    {"red", "#FF0000"},
    {"green", "#008000"},
    {"blue", "#0000FF"},
    {"yellow", "#FFFF00"},
    {"magenta", "#FF00FF"},
    {"cyan", "#00FFFF"},
}};

struct TUnitName {
    std::string_view name;
    std::int32_t unit;
};

constexpr std::array<TUnitName, 6> kUnitNames{{
    {"px", unitPx},
    {"cm", unitCm},
    {"mm", unitMm},
    {"in", unitIn},
    {"pt", unitPt},
    {"em", unitEm},
}};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The unit at the end of the text; the text keeps what stands before the unit.
std::int32_t cutUnit(std::string_view& text)
{
    if (text.empty())
        return unitInvalid;
    // A digit at the end settles it before any unit is looked for, so "1e3" is a plain number
    // without a unit.
    if (isDigit(text.back()))
        return unitNone;
    if (text.back() == '%') {
        text.remove_suffix(1);
        return unitPercent;
    }
    if (text.size() < 2)
        return unitInvalid;
    // Every name in the table has two letters, which is why two characters are compared and two
    // removed. The text is left uncut when none fits.
    const std::string ending = asciiLowerCopy(text.substr(text.size() - 2));
    for (const TUnitName& u : kUnitNames)
        if (ending == u.name) {
            text.remove_suffix(2);
            return u.unit;
        }
    return unitInvalid;
}

// A decimal number with "." as separator and an optional exponent; no locale takes part.
bool readFloat(std::string_view text, float& value)
{
    // from_chars accepts a leading minus but no plus, so the plus is taken off here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (char c : text)
        if (!isDigit(c) && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return false; // from_chars would also take "inf" and "nan"
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must use up the whole text: "1.2.3" stops at the second point and is refused. The
    // caller's value is written only after all checks have passed.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Sizes beyond the float range become infinite here and saturate later, when they become integers.
float narrowToFloat(double value)
{
    // Converting a double outside the float range is undefined behaviour, so such values are
    // caught before the cast.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

std::int32_t propertyId(std::string_view name)
{
    const std::string n = trimmedLower(name);
    if (n.size() < 2 || n.size() > 255)
        return cssUnknown;
    // Whole names go first because the rules below test only beginnings; a name listed in the
    // table never reaches them.
    for (const TNamedId& whole : kWholeNames)
        if (n == whole.name)
            return whole.id;
    if (n.starts_with("margin"))
        return cssMargin + sideOffset(n);
    if (n.starts_with("padding"))
        return cssPadding + sideOffset(n);
    // This name and "border-color" must be caught before the "border-" rule, which would find no
    // side in them and answer border-width.
    if (n == "border-style")
        return cssBorderStyle;
    if (n == "border-color")
        return cssBorderColor;
    if (n == "border-width")
        return cssBorderWidth;
    if (n.starts_with("border-"))
        return cssBorderWidth + sideOffset(n);
    return cssUnknown;
}

bool parseLength(std::string_view text, float& number, std::int32_t& unit)
{
    number = 0;
    // Blanks and semicolons are removed in any mix, as the unit is read from the very end: "12pt ;
    // " is read as "12pt".
    while (!text.empty() && (isBlankChar(text.back()) || text.back() == ';'))
        text.remove_suffix(1);
    unit = cutUnit(text);
    if (unit == unitInvalid)
        return false;
    // Trimming again allows a gap before the unit, as in "12 pt".
    return readFloat(trimBlanks(text), number);
}

bool lengthToDevice(float number, std::int32_t unit, const TLengthContext* context, float& device)
{
    if (unit == unitNone || unit == unitPx) {
        device = number;
        return true;
    }
    if (!context)
        return false;
    // Percentages are handled before the resolution is checked because they need only the
    // reference: 50 percent of 400 is 200, even with a resolution of 0.
    if (unit == unitPercent) {
        device = narrowToFloat(static_cast<double>(context->reference) * number / 100.0);
        return true;
    }
    if (context->resolution <= 0)
        return false;
    // The number is multiplied by units per inch first, and each case divides by how many of its
    // units make an inch. At 144 per inch, 36pt gives 144 * 36 / 72 = 72; at an em size of 8, 2em
    // gives 144 * 2 * 8 / 72 = 32.
    const double scaled = static_cast<double>(context->resolution) * number;
    switch (unit) {
    case unitCm:
        device = narrowToFloat(scaled / 2.54);
        return true;
    case unitMm:
        device = narrowToFloat(scaled / 25.4);
        return true;
    case unitIn:
        device = narrowToFloat(scaled);
        return true;
    case unitPt:
        device = narrowToFloat(scaled / 72.0);
        return true;
    case unitEm:
        device = narrowToFloat(scaled * context->emSize / 72.0);
        return true;
    default:
        return false;
    }
}

bool deviceToPoints(float number, std::int32_t unit, const TLengthContext* context, std::int32_t& points)
{
    // A number without a unit is taken as points here, whereas lengthToDevice takes it as device
    // units. "px" does go through device units: 96px at 96 per inch is 72 points.
    if (unit == unitNone || unit == unitPt) {
        points = roundToInt32(number);
        return true;
    }
    float device = 0;
    // The context is tested again after the conversion, since "px" succeeds without one but the
    // step to points divides by the resolution.
    if (!lengthToDevice(number, unit, context, device) || !context || context->resolution <= 0)
        return false;
    points = roundToInt32(static_cast<double>(device) * 72.0 / context->resolution);
    return true;
}

std::int32_t roundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    // nearbyint follows the current rounding mode; under the default one 2.5 becomes 2 and 3.5
    // becomes 4.
    const double r = std::nearbyint(value);
    // Both limits are exact as doubles, and comparing before the cast keeps it defined. The
    // infinities from narrowToFloat end here as the largest or smallest integer.
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

bool TCssLength::parse(std::string_view text)
{
    const std::string_view t = trimBlanks(text);
    if (!t.empty() && (isDigit(t.front()) || t.front() == '.')) {
        // The length is read into locals, so that a failure leaves the fields untouched.
        float n = 0;
        std::int32_t u = unitNone;
        if (!parseLength(t, n, u))
            return false;
        kind = kLength;
        unit = u;
        number = n;
        // A value resolved for the previous text must not survive a new one; resolve has to be
        // called again.
        resolved = 0;
        value = 0;
        return true;
    }
    std::int32_t index = widthInitial;
    const bool ok = parseWidthKeyword(t, index);
    kind = index;
    unit = unitNone;
    number = 0;
    resolved = 0;
    value = 0;
    return ok;
}

bool TCssLength::resolve(const TLengthContext* context)
{
    // The flag is cleared first, so after a failure value may still hold an old number but no
    // longer counts as resolved.
    resolved = 0;
    float device = 0;
    if (kind != kLength || !lengthToDevice(number, unit, context, device))
        return false;
    value = roundToInt32(device);
    resolved = 1;
    return true;
}

void TCssLength::setFixed(std::int32_t deviceUnits)
{
    // This has to be asked before resolved is set, because isGiven is true for anything resolved
    // and the kind would then never change. A kind such as inherit is kept, while none, initial
    // and unset become a length.
    if (!isGiven())
        kind = kLength;
    value = deviceUnits;
    resolved = 1;
}

bool TCssLength::isGiven() const
{
    return resolved != 0 || (kind != widthNone && kind != widthInitial && kind != widthUnset);
}

bool parseCssColor(std::string_view text, TCssColor& color)
{
    std::string_view t = trimBlanks(text);
    if (!t.starts_with('#')) {
        const std::string lower = asciiLowerCopy(t);
        if (lower == "transparent") {
            color.state = colorTransparent;
            return true;
        }
        // From here t is either the hex text of a known name or empty, which marks an unknown
        // word.
        t = {};
        for (const TColorName& c : kColorNames)
            if (lower == c.name)
                t = c.hex;
        if (t.empty())
            return false;
    }
    const std::string_view digits = t.substr(1);
    if (digits.empty())
        return false;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<std::uint32_t>(d);
        // Checking after each digit also prevents overflow: the value is at most 0xFFFFFF before
        // the next step, and 0xFFFFFF * 16 + 15 fits in 32 bits. Leading zeros do not count
        // against the limit.
        if (value > 0xFFFFFF)
            return false;
    }
    color.color = value;
    color.state = colorSet;
    return true;
}

std::int32_t parseTextAlign(std::string_view text)
{
    const std::int32_t i = indexIn(kTextAlign, trimmedLower(text));
    // Zero is the empty entry, found for an empty value, and -1 is an unknown word; both become
    // alignNone.
    return i > 0 ? i : alignNone;
}

std::int32_t parseVerticalAlign(std::string_view text)
{
    const std::int32_t i = indexIn(kVerticalAlign, trimmedLower(text));
    return i > 0 ? i : valignNone;
}

std::int32_t parseBreakInside(std::string_view text)
{
    const std::string word = trimmedLower(text);
    return word == "avoid" ? breakAvoid : (word == "auto" ? breakAuto : breakNone);
}

std::int32_t parseColumnSpan(std::string_view text)
{
    constexpr std::int32_t kWidest = 1000;
    text = trimBlanks(text);
    // The empty text needs its own test, as all_of is true for an empty range.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    std::int32_t span = 0;
    for (const char c : text)
        span = std::min(kWidest, span * 10 + (c - '0'));
    return std::max(span, 1);
}

bool parseBorderStyle(std::string_view text, std::int32_t& index)
{
    const std::int32_t i = indexIn(kBorderStyles, trimmedLower(text));
    index = i < 0 ? 0 : i;
    return i >= 0;
}

bool parseDisplay(std::string_view text, std::int32_t& index)
{
    const std::int32_t i = indexIn(kDisplay, trimmedLower(text));
    index = i < 0 ? 0 : i;
    return i >= 0;
}

bool parseWidthKeyword(std::string_view text, std::int32_t& index)
{
    const std::string word = trimmedLower(text);
    // An empty value is accepted here because the table has no empty entry and the lookup would
    // report it as unknown.
    if (word.empty()) {
        index = widthInitial;
        return true;
    }
    const std::int32_t i = indexIn(kWidthKeywords, word);
    index = i < 0 ? widthInitial : i;
    return i >= 0;
}
