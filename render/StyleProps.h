#pragma once
// What CSS declarations do to a block's box (widths, height, margins, borders, paddings, alignment) and to the
// inline style that flows through the text (font, line height, colours).
#include "foundation/ErrorUnit.h"
#include "render/CssNamedValues.h"
#include "render/CssValues.h"

#include <cstdint>
#include <optional>
#include <string>

class TFontProps;
class TXmlElement;

struct TBoxProps {
    TCssLength width;
    TCssLength minWidth;
    TCssLength maxWidth;
    std::int32_t height = 0; // device units, as all below
    std::int32_t marginTop = 0;
    std::int32_t marginRight = 0;
    std::int32_t marginBottom = 0;
    std::int32_t marginLeft = 0;
    std::int32_t borderTop = 0;
    std::int32_t borderRight = 0;
    std::int32_t borderBottom = 0;
    std::int32_t borderLeft = 0;
    std::int32_t paddingTop = 0;
    std::int32_t paddingRight = 0;
    std::int32_t paddingBottom = 0;
    std::int32_t paddingLeft = 0;
    std::int32_t borderStyle = 0;
    TCssColor borderColor;
    std::int32_t textAlign = 0;     // 0 none, 1 left, 2 right, 3 center, 4 justify
    std::int32_t verticalAlign = 0; // 0 none, 1 baseline, 2 top, 3 bottom, 4 middle
    std::int32_t columnSpan = 1;    // the table columns a cell stands in (its colspan)
    // page-break-before: avoid: no page end between the block and the table row above it.
    bool keepWithRowAbove = false;
    // page-break-inside: avoid keeps the block whole where it fits a page.
    std::int32_t breakInside = 0; // TCssBreak
    // display: table-header-group on a block outside a table: it stands again at the top of every later page the
    // block holding it goes on over (a receipt's number and person).
    bool repeatsAsHead = false;

    bool operator==(const TBoxProps&) const = default;
};

// Every draw element holds one: the pointer first leaves no padding.
struct TInlineStyle {
    TFontProps* font = nullptr; // belongs to the font store
    std::int32_t display = 0;
    float lineHeight = 0; // factor; 0 = none
    TCssColor color;
    TCssColor background;
};

// The four sides of a shorthand, top, right, bottom, left.
struct TBoxSides {
    std::int32_t* top;
    std::int32_t* right;
    std::int32_t* bottom;
    std::int32_t* left;
};

// Every "box-sizing" first, then the rest in list order; the border widths stay at most 1.
void applyBlockDeclarations(const TNamedValues& declarations, const TLengthContext& context, TErrorList* errors,
                            TBoxProps& box);
// Every "font-family" first, then the rest in list order.
void applySpanDeclarations(const TNamedValues& declarations, const TLengthContext& context, TErrorList* errors,
                           TInlineStyle& style);
// margin, border-width and padding with one to four values.
void parseBoxSides(const TNamedValue& declaration, const TLengthContext& context, TBoxSides sides);
// The attributes of a font element that change the style; an absent one changes nothing.
struct TFontElementAttributes {
    std::optional<std::string> face;  // entity-decoded
    std::optional<std::string> size;  // a CSS length; a plain number counts as points
    std::optional<std::string> color; // a CSS colour
};
// face through findFontFamily, size like font-size, color like color.
void applyFontElement(const TFontElementAttributes& attributes, const TLengthContext& context, TErrorList* errors,
                      TInlineStyle& style);
// The same with the entity-decoded attributes of a font element; an empty attribute counts as absent.
void applyFontElement(const TXmlElement& element, const TLengthContext& context, TErrorList* errors,
                      TInlineStyle& style);
