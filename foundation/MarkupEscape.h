#pragma once
// Entities for text written into XML and HTML. Every form turns "&", "<" and ">" into entities; the rest depends on
// the format the text goes into, so that each writer keeps the bytes its files always had.
#include <string>
#include <string_view>

struct TMarkupEscape {
    // What becomes of control characters (below U+0020).
    enum class Controls : unsigned char {
        Keep,           // pass unchanged
        DropButTab,     // dropped, except the tab (XML 1.0 element content cannot hold them)
        NulAndLineRefs, // NUL, LF and CR as "&#0;", "&#10;", "&#13;" (so a cell keeps its line breaks); others pass
    };
    bool apostrophe = true; // "'" as "&apos;"
    bool quote = true;      // '"' as "&quot;"
    Controls controls = Controls::Keep;
};

// The five entities of XML; every other character passes unchanged (UTF-8 byte by byte).
inline constexpr TMarkupEscape kEscapeXml{};
// "&", "<", ">" and the double quote: attribute values and texts of the spreadsheet writers and HTML titles.
inline constexpr TMarkupEscape kEscapeNoApostrophe{false, true, TMarkupEscape::Controls::Keep};
// "&", "<" and ">" only, control characters but the tab dropped: the runs of a Word document.
inline constexpr TMarkupEscape kEscapeWordText{false, false, TMarkupEscape::Controls::DropButTab};
// The five entities and NUL, LF and CR as character references: the cells of an HTML table.
inline constexpr TMarkupEscape kEscapeTableCell{true, true, TMarkupEscape::Controls::NulAndLineRefs};

void appendMarkupEscaped(std::string& out, std::string_view text, TMarkupEscape form = kEscapeXml);
void appendMarkupEscaped(std::u16string& out, std::u16string_view text, TMarkupEscape form = kEscapeXml);
std::string markupEscaped(std::string_view text, TMarkupEscape form = kEscapeXml);
std::u16string markupEscaped(std::u16string_view text, TMarkupEscape form = kEscapeXml);
