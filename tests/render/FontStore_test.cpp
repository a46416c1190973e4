// Cached fonts and measuring: one object per distinct record, the with-functions, the fallback to "Arial", and
// widths that agree with what libharu writes into the PDF.
#include "FontTestFonts.h"
#include "render/FontStoreUnit.h"

#include <gtest/gtest.h>
#include <hpdf.h>

namespace
{

// An index without installed fonts: "Body" and the fallback family, measured with the fixed metrics.
std::unique_ptr<TFontCache> fixedCache(bool withArial = true)
{
    // The empty configuration names no folders, and the fixed metrics stand in for real font
    // files, so the paths given below needn't exist.
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    cache->addEntry({"Body", "Regular", false, false, "/fonts/body.ttf"});
    // The fallback family has a bold face alone, so a test that relies on it has to ask for bold.
    if (withArial)
        cache->addEntry({"Arial", "Bold", true, false, "/fonts/arialbd.ttf"});
    return cache;
}

// Italic and underline keep the record's defaults; a test that needs them goes through the store's
// with-functions.
TFontPropsRec rec(std::string family, std::int32_t size, bool bold = false)
{
    TFontPropsRec r;
    r.family = std::move(family);
    r.size = size;
    r.bold = bold;
    return r;
}

TEST(FontStore, EqualRecordGivesTheSameFont)
{
    auto cache = fixedCache();
    // The store gets a bare pointer. The cache is declared first and therefore destroyed last,
    // after the store that uses it.
    TFontStore store(cache.get());
    TFontProps* a = store.findOrCreateCachedFont(rec("Body", 10));
    EXPECT_EQ(store.findOrCreateCachedFont(rec("Body", 10)), a);
    EXPECT_NE(store.findOrCreateCachedFont(rec("body", 10)), a); // family compared exactly
    EXPECT_NE(store.findOrCreateCachedFont(rec("Body", 10, true)), a);

    // Another size shares the index entry and the PDF index of the font it copies.
    a->pdfIndex = 3;
    // The index 3 must be set before this call, because the new size takes it over when it is
    // created.
    TFontProps* big = store.findOrCreateCachedFont(rec("Body", 20));
    EXPECT_NE(big, a);
    EXPECT_EQ(big->pdfIndex, 3);
    EXPECT_EQ(big->fontFileName(false), "/fonts/body.ttf");
    store.resetPdfIndices();
    EXPECT_EQ(a->pdfIndex, -1);
    EXPECT_EQ(big->pdfIndex, -1);
}

TEST(FontStore, WithFunctionsChangeOneProperty)
{
    auto cache = fixedCache();
    TFontStore store(cache.get());
    // With no font to start from, the size has to come from the default.
    TFontProps* plain = store.withFamily("Body", nullptr);
    EXPECT_EQ(plain->rec(), rec("Body", 12)); // no size yet: 12
    EXPECT_EQ(store.withFamily("Body", plain), plain);
    // A size of 0 or less changes nothing and gives back the very same font.
    EXPECT_EQ(store.withSize(0, plain), plain);
    EXPECT_EQ(store.withSize(-4, plain), plain);
    TFontProps* bold = store.withBold(true, plain);
    EXPECT_EQ(bold->rec(), rec("Body", 12, true));
    EXPECT_EQ(store.withBold(true, bold), bold);
    // Taking bold away again leads to the record of the first font, so the cached object itself
    // comes back, not an equal one.
    EXPECT_EQ(store.withBold(false, bold), plain);
    TFontProps* italicUnderlined = store.withUnderline(true, store.withItalic(true, plain));
    EXPECT_TRUE(italicUnderlined->rec().italic && italicUnderlined->rec().underline);
    EXPECT_EQ(store.withSize(9, bold)->rec(), rec("Body", 9, true));

    TFontProps* def = store.newDefaultFont();
    EXPECT_EQ(def->rec(), rec("", 12));
    // Default fonts aren't shared: two calls with equal records give two objects.
    EXPECT_NE(store.newDefaultFont(), def);
    EXPECT_EQ(fontSizeOf(nullptr), 12);
    // A record may hold size 0; fontSizeOf reports 12 for it, as it does for a null font.
    EXPECT_EQ(fontSizeOf(store.findOrCreateCachedFont(rec("Body", 0))), 12);
    EXPECT_EQ(fontSizeOf(store.withSize(7, def)), 7);
}

TEST(FontStore, FixedMetricsMeasureHalfAnEmPerGlyph)
{
    auto cache = fixedCache();
    TFontStore store(cache.get());
    TFontProps* font = store.findOrCreateCachedFont(rec("Body", 10));
    // Half of 10 points is 5 per glyph, so three glyphs give 15, and twice the resolution gives
    // 30.
    EXPECT_DOUBLE_EQ(font->textWidth("abc", 72), 15);
    EXPECT_DOUBLE_EQ(font->textWidth("äß€", 72), 15); // characters, not bytes
    EXPECT_DOUBLE_EQ(font->textWidth("abc", 144), 30);
    EXPECT_DOUBLE_EQ(font->textWidth("", 72), 0);
    // The flag chooses between two heights: without it three quarters of the size, 7.5, and with
    // it the full 10.
    EXPECT_DOUBLE_EQ(font->textHeight("Xg", 72, false), 7.5);
    EXPECT_DOUBLE_EQ(font->textHeight("Xg", 72, true), 10);
}

TEST(FontStore, MissingFamilyFallsBackToArialOrMeasuresMinusOne)
{
    auto cache = fixedCache();
    TFontStore store(cache.get());
    // Bold matters here, since the fallback is looked up with the same style and the index has
    // just the bold Arial.
    TFontProps* missing = store.findOrCreateCachedFont(rec("NoSuch", 10, true));
    EXPECT_EQ(missing->fontFileName(false), "");
    // With false the file name covers the font's own family alone, with true the fallback as well.
    EXPECT_EQ(missing->fontFileName(true), "/fonts/arialbd.ttf");
    EXPECT_DOUBLE_EQ(missing->textWidth("ab", 72), 10);

    auto bare = fixedCache(false);
    TFontStore bareStore(bare.get());
    TFontProps* lost = bareStore.findOrCreateCachedFont(rec("NoSuch", 10));
    // -1 marks a text that can't be measured because neither the family nor Arial is there. Empty
    // text is 0 wide even then.
    EXPECT_DOUBLE_EQ(lost->textWidth("ab", 72), -1);
    EXPECT_DOUBLE_EQ(lost->textHeight("ab", 72, true), -1);
    EXPECT_DOUBLE_EQ(lost->textWidth("", 72), 0);
}

// libharu's own width of a text in an embedded TrueType font, in points.
double libharuWidth(const std::string& fontFile, const std::string& text, double size)
{
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    // libharu knows the "UTF-8" encoder only after this call, so it has to come before
    // HPDF_GetFont.
    HPDF_UseUTFEncodings(doc);
    const char* name = HPDF_LoadTTFontFromFile(doc, fontFile.c_str(), HPDF_TRUE);
    HPDF_Font font = HPDF_GetFont(doc, name, "UTF-8");
    const HPDF_TextWidth w =
        HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(text.data()), static_cast<HPDF_UINT>(text.size()));
    // The font and its name belong to the document and end with it; the width was returned by
    // value and can still be used.
    HPDF_Free(doc);
    // libharu counts in thousandths of the font size: 500 at 12 points is 6 points.
    return w.width * size / 1000.0;
}

TEST(FontStore, FreeTypeWidthAgreesWithLibharu)
{
    auto cache = makeTestFontCache();
    TFontStore store(cache.get());
    for (const char* family : {"Liberation Sans", "Liberation Serif", "DejaVu Sans"}) {
        for (bool bold : {false, true}) {
            TFontProps* font = store.findOrCreateCachedFont(rec(family, 12, bold));
            for (const std::string text : {"Schlüsselübergabe", "Größe: ÄÖÜ äöü ß € „Zitat“", "Wij", "1"}) {
                // At 72 units per inch a device unit is a point, so both widths can be compared
                // directly.
                const double ours = font->textWidth(text, 72);
                const double theirs = libharuWidth(font->fontFileName(false), text, 12);
                EXPECT_NEAR(ours, theirs, 0.01) << family << " " << bold << " " << text;
            }
        }
    }
}

} // namespace
