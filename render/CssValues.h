#pragma once
// The values of the engine's small CSS subset: property ids, lengths with their units and conversion to device
// units and points, colours and the keyword tables. Device units are those of the output adapter (the PDF adapter
// has 72 per inch, so "px" and unit-less lengths are points there).
#include <cstdint>
#include <string_view>

// Property ids; 0 means a name the engine does not know.
enum TCssPropertyId : std::int32_t {
    cssUnknown = 0,
    cssTextAlign = 1,
    cssVerticalAlign = 2,
    cssBoxSizing = 3,
    cssWidth = 4,
    cssMaxWidth = 5,
    cssMinWidth = 6,
    cssHeight = 7,
    cssBorder = 8,
    cssBorderStyle = 9,
    cssBorderColor = 10,
    cssMargin = 11,
    cssMarginTop = 12,
    cssMarginRight = 13,
    cssMarginBottom = 14,
    cssMarginLeft = 15,
    cssBorderWidth = 16,
    cssBorderTop = 17,
    cssBorderRight = 18,
    cssBorderBottom = 19,
    cssBorderLeft = 20,
    cssPadding = 21,
    cssPaddingTop = 22,
    cssPaddingRight = 23,
    cssPaddingBottom = 24,
    cssPaddingLeft = 25,
    cssDisplay = 26,
    cssFont = 27,
    cssFontFamily = 28,
    cssFontSize = 29,
    cssFontWeight = 30,
    cssFontStyle = 31,
    cssLineHeight = 32,
    cssColor = 33,
    cssBackgroundColor = 34,
    cssBackground = 35,
    cssPageBreakBefore = 36,
    cssPageBreakInside = 37,
};

// The id of a property name (trimmed, ASCII letters lowered). The side variants of margin, padding and border are
// found by rule: any name beginning with "margin" is margin, and a suffix after the first "-" that is exactly a
// side adds 1 to 4, so "marginx" is margin and "border-top-width" is border-width.
std::int32_t propertyId(std::string_view name);

// Length units, read from the end of a value.
enum TCssUnit : std::int32_t {
    unitNone = 0, // the value ends with a digit: device units
    unitInvalid = 1,
    unitPercent = 2,
    unitPx = 3, // device units
    unitCm = 4,
    unitMm = 5,
    unitIn = 6,
    unitPt = 7,
    unitEm = 8,
};

// What a conversion needs: device units per inch, the reference length for percentages (device units) and the em
// size in points. The layout always uses an em size of 8 points, whatever the font.
struct TLengthContext {
    std::int32_t resolution = 72;
    std::int32_t reference = 0;
    std::int32_t emSize = 8;
};

// The number and unit of a length text such as "12.5pt", "50%" or "3"; false (number 0) for an invalid unit or
// a number that does not read. The decimal separator is "." whatever the locale.
[[nodiscard]] bool parseLength(std::string_view text, float& number, std::int32_t& unit);
// Device units of a length; false without a context where one is needed, for a resolution of 0 or less, or for
// an invalid unit. Unit-less and "px" lengths need no context.
[[nodiscard]] bool lengthToDevice(float number, std::int32_t unit, const TLengthContext* context, float& device);
// Whole points of a length, rounded to the nearest integer with ties to even.
[[nodiscard]] bool deviceToPoints(float number, std::int32_t unit, const TLengthContext* context, std::int32_t& points);

// A floating size as a 32-bit integer: rounded with ties to even, saturated at the integer's limits, 0 for NaN.
std::int32_t roundToInt32(double value);

// One "width", "min-width" or "max-width" value: a width keyword (kind 0 to 8, see parseWidthKeyword) or a length
// (kind 9), resolved to device units against a length context.
struct TCssLength {
    static constexpr std::int32_t kLength = 9;

    std::int32_t kind = 0;
    std::int32_t unit = unitNone;
    std::uint8_t resolved = 0;
    std::int32_t value = 0; // device units, rounded; valid when resolved
    float number = 0;

    bool operator==(const TCssLength&) const = default;

    // A text beginning with a digit or "." is a length, anything else a width keyword (an unknown word gives
    // false and kind initial). A length that does not read gives false and leaves the value as it was.
    [[nodiscard]] bool parse(std::string_view text);
    // Converts a length to device units; false (and not resolved) for a keyword or a failed conversion.
    [[nodiscard]] bool resolve(const TLengthContext* context);
    // A resolved length of the given device units; the kind becomes a length unless the value was already given.
    void setFixed(std::int32_t deviceUnits);
    // Resolved, or a keyword other than none, initial and unset.
    bool isGiven() const;
};

// A colour as 0xRRGGBB with its state.
enum TCssColorState : std::int32_t { colorNotSet = 0, colorTransparent = 1, colorSet = 2 };

struct TCssColor {
    std::uint32_t color = 0;
    std::uint8_t reserved = 0;
    std::uint8_t state = colorNotSet; // a TCssColorState; one byte, as every element of a document holds two

    bool operator==(const TCssColor&) const = default;
};

// "transparent", eleven colour names, or "#" and one hexadecimal number up to 0xFFFFFF ("#FFF" is 0x000FFF, as the
// templates expect). false leaves the colour as it was; rgb() and other forms are refused.
[[nodiscard]] bool parseCssColor(std::string_view text, TCssColor& color);

// Keyword tables; every lookup trims and lowers the value and compares whole words.
// text-align: left 1, right 2, center 3, justify 4; anything else 0.
std::int32_t parseTextAlign(std::string_view text);
// vertical-align: baseline 1, top 2, bottom 3, middle 4; anything else 0.
std::int32_t parseVerticalAlign(std::string_view text);
// The words of page-break-before and page-break-inside (and of break-before, break-inside) the page ends heed.
enum TCssBreak : std::int32_t { breakNone = 0, breakAvoid = 1, breakAuto = 2 };
std::int32_t parseBreakInside(std::string_view text);
// A table cell's colspan: a whole number from 1 to 1000 (as browsers cap it); 1 for anything else.
std::int32_t parseColumnSpan(std::string_view text);
// border-style: initial 0 ... outset 11. An unknown word gives false and index 0.
[[nodiscard]] bool parseBorderStyle(std::string_view text, std::int32_t& index);
// display: initial 0 ... table-row-group 16. An unknown word gives false and index 0.
[[nodiscard]] bool parseDisplay(std::string_view text, std::int32_t& index);
// width keywords: none 0, inherit 1, initial 2, unset 3, revert 4, min-content 5, max-content 6, fit-content 7,
// intrinsic 8. An empty value gives 2 and true; an unknown word gives false and index 2.
[[nodiscard]] bool parseWidthKeyword(std::string_view text, std::int32_t& index);

// Indices of the keyword tables that callers test for.
enum TWidthKeyword : std::int32_t {
    widthNone = 0,
    widthInherit = 1,
    widthInitial = 2,
    widthUnset = 3,
};
enum TDisplay : std::int32_t {
    displayInitial = 0,
    displayInherit = 1,
    displayNone = 2,
    displayInline = 3,
    displayBlock = 4,
};
enum TBorderStyle : std::int32_t {
    borderInitial = 0,
    borderInherit = 1,
    borderNone = 2,
    borderHidden = 3,
    borderSolid = 4
};
enum TTextAlign : std::int32_t { alignNone = 0, alignLeft = 1, alignRight = 2, alignCenter = 3, alignJustify = 4 };
enum TVerticalAlign : std::int32_t {
    valignNone = 0,
    valignBaseline = 1,
    valignTop = 2,
    valignBottom = 3,
    valignMiddle = 4
};
