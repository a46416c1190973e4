#pragma once
// The fonts of one output adapter: every distinct family, weight, slant, decoration and size is one cached font
// object, looked up once in the font index and registered once in the PDF document.
#include "render/FontCache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TFontPropsRec {
    std::string family;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    std::int32_t size = 0; // points

    bool operator==(const TFontPropsRec&) const = default;
};

// The family every measurement and embedding falls back to when a font's own family is not installed.
inline constexpr std::string_view kFallbackFontFamily = "Arial";
inline constexpr std::int32_t kDefaultFontSize = 12;

class TFontStore;

class TFontProps
{
public:
    TFontProps(TFontStore* owner, TFontPropsRec rec) : m_owner(owner), m_rec(std::move(rec)) {}

    TFontStore* owner() const { return m_owner; }
    const TFontPropsRec& rec() const { return m_rec; }
    std::int32_t pdfIndex = -1; // -1 until registered in the current document

    // The font's index entry (family, bold, italic); with fallback a family that is not found is looked up as
    // "Arial" with the same flags. nullptr when neither is installed.
    const TFontCacheEntry* cacheEntry(bool fallback) const;
    std::string fontFileName(bool fallback) const;
    // Device units at the resolution (units per inch): 0 for an empty text, -1 without a font file.
    double textWidth(std::string_view text, int resolution) const;
    // The font's ascent, with the descent when asked, in device units; -1 without a font file.
    double textHeight(std::string_view text, int resolution, bool withDescender) const;
    // Measures of the font's file (with the fallback); nullptr without one.
    const TFontMetrics* metrics() const;

private:
    friend class TFontStore;
    TFontStore* m_owner;
    TFontPropsRec m_rec;
    mutable const TFontCacheEntry* m_entry = nullptr; // found on demand, without fallback
    mutable bool m_entrySearched = false;
    // Every word is measured through these: looked up once (the index keeps the measures as long as it lives).
    mutable const TFontMetrics* m_metrics = nullptr;
    mutable bool m_metricsSearched = false;
};

class TFontStore
{
public:
    // The fonts are looked up in the given index; nullptr means the process's index.
    explicit TFontStore(TFontCache* cache = nullptr);
    TFontStore(const TFontStore&) = delete;
    TFontStore& operator=(const TFontStore&) = delete;

    TFontCache& cache() const { return *m_cache; }

    // The font with an equal record, made when there is none.
    TFontProps* findOrCreateCachedFont(const TFontPropsRec& rec);
    // A new font; a font of the same family and flags lends its index entry and PDF index.
    TFontProps* forceNewCachedFont(const TFontPropsRec& rec);
    // Size 12, no family.
    TFontProps* newDefaultFont();
    // Size 12, no family, and no lookup answers it: a device makes it current on each new page, so that the first
    // font set there is set, whichever it is. One for the store, however many pages.
    TFontProps* pageStartFont();
    void resetPdfIndices();

    // The font that differs from the current one only in that property; the current one when nothing changes.
    // withFamily also gives size 12 to a font without a size; withSize ignores sizes below 1.
    TFontProps* withFamily(std::string_view family, TFontProps* current);
    TFontProps* withSize(std::int32_t size, TFontProps* current);
    TFontProps* withBold(bool bold, TFontProps* current);
    TFontProps* withItalic(bool italic, TFontProps* current);
    TFontProps* withUnderline(bool underline, TFontProps* current);

    const std::vector<std::unique_ptr<TFontProps>>& fonts() const { return m_fonts; }

private:
    TFontProps* changed(TFontProps* current, TFontPropsRec rec);

    TFontCache* m_cache;
    std::vector<std::unique_ptr<TFontProps>> m_fonts;
    std::unique_ptr<TFontProps> m_pageStartFont; // outside m_fonts, so never found
};

// The first family of a CSS font-family list that is installed (aliases included), as the index spells it;
// empty when none is.
std::string findFontFamily(std::string_view fontFamilyValue, TFontCache& cache);
std::string findFontFamily(std::string_view fontFamilyValue);
// The font's size; 12 without a font or for a size of 0 or less.
std::int32_t fontSizeOf(const TFontProps* font);
