/*
 * Keeps the fonts of one output adapter as shared objects, finds their files in the font index and
 * turns em measures into device units. A change of one property copies the current record, alters
 * it and goes through changed, which answers with the current font, an equal stored one or a new
 * one. A font resolves its index entry and its metrics on first demand and remembers both,
 * failures included. The store owns its fonts and hands out plain pointers; entries and metrics
 * belong to the index, which must therefore outlive the store.
 */
#include "render/FontStoreUnit.h"

#include "foundation/TextChars.h"

const TFontCacheEntry* TFontProps::cacheEntry(bool fallback) const
{
    TFontCache& cache = m_owner->cache();
    if (!m_entrySearched) {
        m_entry = cache.find(m_rec.family, m_rec.bold, m_rec.italic);
        m_entrySearched = true;
    }
    // The fallback's entry is not stored in m_entry, so a later call without fallback still learns
    // that the font's own family is missing.
    if (m_entry || !fallback)
        return m_entry;
    return cache.find(kFallbackFontFamily, m_rec.bold, m_rec.italic);
}

std::string TFontProps::fontFileName(bool fallback) const
{
    const TFontCacheEntry* entry = cacheEntry(fallback);
    return entry ? entry->fileName : std::string();
}

const TFontMetrics* TFontProps::metrics() const
{
    if (!m_metricsSearched) {
        // Asks with the fallback, so a missing family is measured with the face that
        // fontFileName(true) names.
        const TFontCacheEntry* entry = cacheEntry(true);
        m_metrics = entry ? m_owner->cache().metricsOf(*entry) : nullptr;
        m_metricsSearched = true;
    }
    return m_metrics;
}

double TFontProps::textWidth(std::string_view text, int resolution) const
{
    if (text.empty())
        return 0;
    const TFontMetrics* m = metrics();
    if (!m)
        return -1;
    // Points are 1/72 inch: a text 2 em wide at size 12 and 600 units per inch gives 2 * 12 * 600
    // / 72 = 200.
    return m->textWidthEm(text) * m_rec.size * resolution / 72.0;
}

double TFontProps::textHeight(std::string_view, int resolution, bool withDescender) const
{
    const TFontMetrics* m = metrics();
    if (!m)
        return -1;
    const double em = m->ascentEm() + (withDescender ? m->descentEm() : 0.0);
    return em * m_rec.size * resolution / 72.0;
}

TFontStore::TFontStore(TFontCache* cache) : m_cache(cache ? cache : &systemFontCache()) {}

TFontProps* TFontStore::findOrCreateCachedFont(const TFontPropsRec& rec)
{
    // The whole record is compared, size included, and the oldest equal font wins.
    for (const auto& font : m_fonts) {
        if (font->m_rec == rec)
            return font.get();
    }
    return forceNewCachedFont(rec);
}

TFontProps* TFontStore::forceNewCachedFont(const TFontPropsRec& rec)
{
    auto font = std::make_unique<TFontProps>(this, rec);
    // Runs before the new font joins m_fonts, so it cannot match itself. Size is left out of the
    // comparison because one font file serves all sizes.
    for (const auto& other : m_fonts) {
        const TFontPropsRec& o = other->m_rec;
        if (o.family == rec.family && o.bold == rec.bold && o.italic == rec.italic && o.underline == rec.underline &&
            o.strikethrough == rec.strikethrough) {
            // Taken without fallback, as m_entry requires. This may trigger the other font's
            // search, and a null result is kept as an answer too.
            font->m_entry = other->cacheEntry(false);
            font->m_entrySearched = true;
            font->pdfIndex = other->pdfIndex;
            break;
        }
    }
    m_fonts.push_back(std::move(font));
    // The vector holds pointers, so its growth does not move the fonts callers already have.
    return m_fonts.back().get();
}

TFontProps* TFontStore::newDefaultFont()
{
    TFontPropsRec rec;
    rec.size = kDefaultFontSize;
    m_fonts.push_back(std::make_unique<TFontProps>(this, rec));
    return m_fonts.back().get();
}

TFontProps* TFontStore::pageStartFont()
{
    if (!m_pageStartFont) {
        TFontPropsRec rec;
        rec.size = kDefaultFontSize;
        m_pageStartFont = std::make_unique<TFontProps>(this, rec);
    }
    return m_pageStartFont.get();
}

void TFontStore::resetPdfIndices()
{
    for (const auto& font : m_fonts)
        font->pdfIndex = -1;
    // This font is not in m_fonts, so the loop above misses it.
    if (m_pageStartFont)
        m_pageStartFont->pdfIndex = -1;
}

TFontProps* TFontStore::changed(TFontProps* current, TFontPropsRec rec)
{
    if (current && current->m_rec == rec)
        return current;
    return findOrCreateCachedFont(rec);
}

TFontProps* TFontStore::withFamily(std::string_view family, TFontProps* current)
{
    TFontPropsRec rec = current ? current->rec() : TFontPropsRec();
    rec.family = std::string(family);
    // A font built from no current one starts with size 0, which would measure as nothing.
    if (rec.size == 0)
        rec.size = kDefaultFontSize;
    return changed(current, std::move(rec));
}

TFontProps* TFontStore::withSize(std::int32_t size, TFontProps* current)
{
    if (size < 1)
        return current;
    TFontPropsRec rec = current ? current->rec() : TFontPropsRec();
    rec.size = size;
    return changed(current, std::move(rec));
}

TFontProps* TFontStore::withBold(bool bold, TFontProps* current)
{
    TFontPropsRec rec = current ? current->rec() : TFontPropsRec();
    rec.bold = bold;
    return changed(current, std::move(rec));
}

TFontProps* TFontStore::withItalic(bool italic, TFontProps* current)
{
    TFontPropsRec rec = current ? current->rec() : TFontPropsRec();
    rec.italic = italic;
    return changed(current, std::move(rec));
}

TFontProps* TFontStore::withUnderline(bool underline, TFontProps* current)
{
    TFontPropsRec rec = current ? current->rec() : TFontPropsRec();
    rec.underline = underline;
    return changed(current, std::move(rec));
}

std::string findFontFamily(std::string_view fontFamilyValue, TFontCache& cache)
{
    std::size_t start = 0;
    // The last part sets start to size + 1, which ends the loop; an empty list makes one pass with
    // an empty part.
    while (start <= fontFamilyValue.size()) {
        const std::size_t end = std::min(fontFamilyValue.find(',', start), fontFamilyValue.size());
        std::string_view part = trimBlanks(fontFamilyValue.substr(start, end - start));
        start = end + 1;
        if (!part.empty() && (part.front() == '"' || part.front() == '\'')) {
            part.remove_prefix(1);
            if (!part.empty() && (part.back() == '"' || part.back() == '\''))
                part.remove_suffix(1);
            // Trims again for blanks inside the quotes.
            part = trimBlanks(part);
        }
        if (part.empty())
            continue;
        // Asks for the regular face, so a family installed just in bold or italic does not count.
        // With the default aliases, "'Missing', Arial" gives "Liberation Sans" where that is
        // installed and Arial and Missing are not.
        if (const TFontCacheEntry* entry = cache.find(part, false, false))
            return entry->family;
    }
    return {};
}

std::string findFontFamily(std::string_view fontFamilyValue)
{
    return findFontFamily(fontFamilyValue, systemFontCache());
}

std::int32_t fontSizeOf(const TFontProps* font)
{
    if (!font || font->rec().size <= 0)
        return kDefaultFontSize;
    return font->rec().size;
}
