#pragma once
// Measures of one font face, in em (1 em = the font size), behind a small interface: the layout measures words
// and line heights through it, FreeType answers for installed TrueType files, and a fixed fake lets layout tests
// run on numbers that do not depend on the fonts of the machine.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TFontMetrics
{
public:
    virtual ~TFontMetrics() = default;
    // The sum of the glyph advances of the UTF-8 text, without kerning; a character the font lacks counts with
    // the advance of the font's missing-glyph shape, as the PDF viewer draws it. FreeType gives the advances in
    // whole thousandths of an em, as the PDF's width table stores them.
    virtual double textWidthEm(std::string_view utf8) const = 0;
    // Height above the baseline and depth below it (positive).
    virtual double ascentEm() const = 0;
    virtual double descentEm() const = 0;
    // Underline: distance of its middle below the baseline, and its thickness; strikeout: height of its middle.
    virtual double underlinePositionEm() const = 0;
    virtual double underlineThicknessEm() const = 0;
    virtual double strikeoutPositionEm() const = 0;
};

// One installed font file as the font index sees it.
struct TFontFaceInfo {
    std::string family; // as the font names itself
    std::string styleName;
    bool bold = false;
    bool italic = false;
};

class TFontMetricsSource
{
public:
    virtual ~TFontMetricsSource() = default;
    // The metrics of the face in a font file; nullptr when the file cannot be read as a font.
    virtual std::shared_ptr<const TFontMetrics> open(const std::string& fileName) = 0;
};

// FreeType: opens each file once and keeps it open while a metrics object refers to it.
std::shared_ptr<TFontMetricsSource> freeTypeMetricsSource();
// Family, style and the bold and italic flags of a TrueType file; nothing for a file that is no TrueType font.
std::optional<TFontFaceInfo> readFontFaceInfo(const std::string& fileName);

// Every glyph 0.5 em wide, ascent 0.75 em, descent 0.25 em; for tests of the layout.
class TFixedFontMetrics : public TFontMetrics
{
public:
    double textWidthEm(std::string_view utf8) const override;
    double ascentEm() const override { return 0.75; }
    double descentEm() const override { return 0.25; }
    double underlinePositionEm() const override { return 0.1; }
    double underlineThicknessEm() const override { return 0.05; }
    double strikeoutPositionEm() const override { return 0.25; }
};

// Answers the fixed metrics for every file name.
std::shared_ptr<TFontMetricsSource> fixedMetricsSource();
