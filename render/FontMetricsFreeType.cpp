// FreeType behind the font-metrics interface and the font index.
#include "render/FontMetrics.h"

#include "foundation/TextChars.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <array>
#include <limits>
#include <unordered_map>

namespace
{

// One FreeType library for the process; every open face keeps it alive, so faces never outlive it.
std::shared_ptr<FT_LibraryRec_> freeTypeLibrary()
{
    // Made once, on first use. A failed start leaves an empty pointer that is not tried again, so
    // every later OpenFace has a null face and counts as no font.
    static std::shared_ptr<FT_LibraryRec_> library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            return std::shared_ptr<FT_LibraryRec_>();
        return std::shared_ptr<FT_LibraryRec_>(lib, [](FT_Library l) { FT_Done_FreeType(l); });
    }();
    return library;
}

// An open face with the library it came from; the face goes first.
struct OpenFace {
    std::shared_ptr<FT_LibraryRec_> library;
    FT_Face face = nullptr;

    explicit OpenFace(const std::string& fileName) : library(freeTypeLibrary())
    {
        // Index 0 takes the first face of the file. A failure throws nothing: it leaves face null,
        // and isTrueType then answers false.
        if (library && FT_New_Face(library.get(), fileName.c_str(), 0, &face) != 0)
            face = nullptr;
    }
    // The body runs before the members are destroyed, so the face is closed while library still
    // holds FreeType open.
    ~OpenFace()
    {
        if (face)
            FT_Done_Face(face);
    }
    OpenFace(const OpenFace&) = delete;
    OpenFace& operator=(const OpenFace&) = delete;

    // Scalable TrueType outlines only: the PDF writer embeds nothing else.
    bool isTrueType() const
    {
        // The test of units_per_EM also guards the divisions in FreeTypeMetrics, which rely on it.
        if (!face || !FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0)
            return false;
        // With no buffer and a length of 0, FreeType just reports the table's size. An OpenType
        // font with CFF outlines passes the tests above but has no glyf table, so it is turned
        // away here.
        FT_ULong length = 0;
        return FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &length) == 0 && length > 0;
    }
};

// Reads the vertical measures once in the constructor and the glyph advances on demand,
// remembering them per code point. The face handed in must have passed isTrueType, as
// FreeTypeSource::open makes sure, because the constructor uses it unchecked and divides by its
// units per em.
class FreeTypeMetrics : public TFontMetrics
{
public:
    explicit FreeTypeMetrics(std::unique_ptr<OpenFace> face) : m_face(std::move(face))
    {
        const FT_Face f = m_face->face;
        const double em = f->units_per_EM;
        m_ascent = f->ascender / em;
        // FreeType's descender is negative below the baseline, so the sign is turned: -434 in an
        // em of 2048 units becomes about 0.212.
        m_descent = -f->descender / em;
        // A font without underline values gets the same thickness and position as
        // TFixedFontMetrics.
        m_underlineThickness = f->underline_thickness > 0 ? f->underline_thickness / em : 0.05;
        m_underlinePosition = f->underline_position != 0 ? -f->underline_position / em : 0.1;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        // The OS/2 position is the top edge of the stroke, so half the stroke's size is taken off
        // to reach its middle: position 530 and size 102 in 2048 units give 479 / 2048, about
        // 0.234. Without the table or a positive position, 0.3 of the ascent is used.
        m_strikeout = (os2 && os2->yStrikeoutPosition > 0) ? (os2->yStrikeoutPosition - os2->yStrikeoutSize / 2.0) / em
                                                           : m_ascent * 0.3;
    }

    // Advances in the thousandths of an em that the PDF's width table holds (libharu cuts off the rest), so
    // that a measured line is exactly as long as the line a viewer draws.
    double textWidthEm(std::string_view utf8) const override
    {
        // Whole thousandths are summed and divided once at the end, so no rounding error builds up
        // over a long text.
        long thousandths = 0;
        for (std::size_t i = 0; i < utf8.size();) {
            const Utf8Sequence seq = wellFormedUtf8At(utf8, i);
            // A byte that starts no well-formed sequence adds no width; stepping over it by one
            // keeps the loop moving.
            if (seq.length == 0) {
                ++i;
                continue;
            }
            i += seq.length;
            thousandths += advanceOf(seq.codePoint);
        }
        return thousandths / 1000.0;
    }
    double ascentEm() const override { return m_ascent; }
    double descentEm() const override { return m_descent; }
    double underlinePositionEm() const override { return m_underlinePosition; }
    double underlineThicknessEm() const override { return m_underlineThickness; }
    double strikeoutPositionEm() const override { return m_strikeout; }

private:
    long advanceOf(char32_t codePoint) const
    {
        if (codePoint < kDirectAdvances) {
            // A reference, so that the first lookup of a character writes its result into the
            // table.
            long& direct = m_directAdvances[codePoint];
            if (direct == kUnknownAdvance)
                direct = advanceFromFace(codePoint);
            return direct;
        }
        const auto found = m_advances.find(codePoint);
        if (found != m_advances.end())
            return found->second;
        const long thousandths = advanceFromFace(codePoint);
        m_advances.emplace(codePoint, thousandths);
        return thousandths;
    }

    long advanceFromFace(char32_t codePoint) const
    {
        const FT_UInt glyph = FT_Get_Char_Index(m_face->face, codePoint);
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE gives plain font units, so no size has to be set on the face. A glyph
        // whose advance cannot be read counts as 0 wide.
        if (FT_Get_Advance(m_face->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
            advance = 0;
        // Multiplying before the integer division keeps the precision, and the fraction is
        // dropped: 1139 of 2048 units give 556, not 556.15.
        return static_cast<long>(advance) * 1000 / m_face->face->units_per_EM;
    }

    // Latin text, the bulk of every document, is measured through a plain table instead of the hash map.
    static constexpr char32_t kDirectAdvances = 0x250;
    // Zero cannot mark an empty slot, because a combining mark may really have no advance.
    static constexpr long kUnknownAdvance = std::numeric_limits<long>::min();

    std::unique_ptr<OpenFace> m_face;
    double m_ascent = 0;
    double m_descent = 0;
    double m_underlinePosition = 0;
    double m_underlineThickness = 0;
    double m_strikeout = 0;
    // Mutable, so that the const measuring methods can fill both tables.
    mutable std::array<long, kDirectAdvances> m_directAdvances = directAdvancesUnknown();
    mutable std::unordered_map<char32_t, long> m_advances;

    static std::array<long, kDirectAdvances> directAdvancesUnknown()
    {
        std::array<long, kDirectAdvances> advances;
        advances.fill(kUnknownAdvance);
        return advances;
    }
};

// Keeps no state: each call opens a face of its own, which closes with the last reference to the
// returned metrics.
class FreeTypeSource : public TFontMetricsSource
{
public:
    std::shared_ptr<const TFontMetrics> open(const std::string& fileName) override
    {
        auto face = std::make_unique<OpenFace>(fileName);
        if (!face->isTrueType())
            return nullptr;
        return std::make_shared<FreeTypeMetrics>(std::move(face));
    }
};

class FixedSource : public TFontMetricsSource
{
public:
    std::shared_ptr<const TFontMetrics> open(const std::string&) override
    {
        static const auto metrics = std::make_shared<TFixedFontMetrics>();
        return metrics;
    }
};

} // namespace

std::shared_ptr<TFontMetricsSource> freeTypeMetricsSource()
{
    return std::make_shared<FreeTypeSource>();
}

std::shared_ptr<TFontMetricsSource> fixedMetricsSource()
{
    return std::make_shared<FixedSource>();
}

std::optional<TFontFaceInfo> readFontFaceInfo(const std::string& fileName)
{
    const OpenFace face(fileName);
    if (!face.isTrueType() || !face.face->family_name)
        return std::nullopt;
    // The names are copied into strings because FreeType's own go away with the face at the end of
    // this function.
    TFontFaceInfo info;
    info.family = face.face->family_name;
    info.styleName = face.face->style_name ? face.face->style_name : "";
    info.bold = (face.face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    info.italic = (face.face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    return info;
}

double TFixedFontMetrics::textWidthEm(std::string_view utf8) const
{
    // Counts well-formed characters and skips stray bytes, as FreeTypeMetrics does: "abc" gives
    // 1.5 em.
    int glyphs = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Sequence seq = wellFormedUtf8At(utf8, i);
        i += seq.length == 0 ? 1 : seq.length;
        if (seq.length != 0)
            ++glyphs;
    }
    return glyphs * 0.5;
}
