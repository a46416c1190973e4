/*
 * Creates the global language objects and offers plain functions for translated, numbered and
 * table texts. gRootLanguages, gLngEnv and gTextTables point into one object, built on the first
 * call of globals(); the functions using them test for null and then fall back to the source text,
 * an empty result or lngNone. Line breaks and placeholders are filled in after translation, and a
 * record changed that way is marked lngFinal so that it is not translated again.
 */
#include "foundation/LngUnit.h"

namespace
{

// Start-up in the order the rest relies on: the user's language, the known languages, the environment, the tables.
struct LngUnitGlobals {
    LngUnitGlobals()
    {
        readUserLanguage();
        rootLanguages = std::make_unique<TRootLanguagesList>();
        environment = std::make_unique<TLngEnvironment>();
    }
    // Members are destroyed in reverse order: the tables, then the environment, then the
    // languages.
    std::unique_ptr<TRootLanguagesList> rootLanguages;
    std::unique_ptr<TLngEnvironment> environment;
    std::vector<std::unique_ptr<TMLStringList>> textTables;
};

LngUnitGlobals& globals()
{
    static LngUnitGlobals g;
    return g;
}

TLngStrRec finalIfReplaced(TLngStrRec rec, bool replaced)
{
    if (replaced)
        rec.Lng = lngFinal;
    return rec;
}

} // namespace

// These two have constant initial values, in place before any run-time initialisation, so whatever
// readUserLanguage() stores during globals() is not overwritten.
TLngId gUserLangId = lngNone;
std::uint16_t gUserSubLangId = 0;
TRootLanguagesList* gRootLanguages = globals().rootLanguages.get();
TLngEnvironment* gLngEnv = globals().environment.get();
std::vector<std::unique_ptr<TMLStringList>>* gTextTables = &globals().textTables;

// Unlike ensureCurrentLanguage(), this only reads: the default language is returned without being
// fixed as the current one.
TLngId lngCurrentLanguage()
{
    if (!gLngEnv)
        return lngNone;
    if (gLngEnv->userLanguage() != lngNone)
        return gLngEnv->userLanguage();
    if (gLngEnv->currentLanguage() != lngNone)
        return gLngEnv->currentLanguage();
    return gLngEnv->defaultLanguage();
}

std::string lngCurrentLanguageCode()
{
    return gRootLanguages ? gRootLanguages->codeOfId(lngCurrentLanguage()) : std::string();
}

TLngId lngEnglishVariant()
{
    return gUserLangId == lngEnglish && (gUserSubLangId == 1 || gUserSubLangId == 4) ? lngUSEnglish : lngEnglish;
}

TLngId lngResolveEnglish(TLngId id)
{
    return id == lngEnglish ? lngEnglishVariant() : id;
}

TLngStrRec lngGermanOrEnglish(std::string_view german, std::string_view english)
{
    const TLngId current = lngCurrentLanguage();
    if (current == lngGerman)
        return {std::string(german), lngGerman};
    if (current == lngEnglish)
        return {std::string(english), lngEnglish};
    if (!gLngEnv)
        return {std::string(english), lngEnglish};
    // Any other language, lngUSEnglish included, is looked up with the English text as source;
    // without a match the English text comes back.
    return gLngEnv->translate(english, lngEnglish);
}

std::string lngTranslated(std::string_view text, TLngId source)
{
    return gLngEnv ? gLngEnv->translate(text, source).Text : std::string(text);
}

bool lngReplacePlaceholder(std::string& text, std::string_view placeholder, std::string_view value)
{
    // An empty placeholder would be found at every position and the loop would not end.
    if (placeholder.empty())
        return false;
    bool replaced = false;
    std::size_t pos = 0;
    while ((pos = text.find(placeholder, pos)) != std::string::npos) {
        text.replace(pos, placeholder.size(), value);
        // Steps over the inserted value, so a value that itself contains "%1" is not replaced
        // again.
        pos += value.size();
        replaced = true;
    }
    return replaced;
}

std::string lngNumberedText(std::int32_t n)
{
    return gLngEnv ? gLngEnv->numberedText(n).Text : std::string();
}

// Line breaks come back as CR here, while lngNumberedText() leaves each "#13#" in the text.
TLngStrRec lngNumberedTextRec(std::int32_t n)
{
    return gLngEnv ? gLngEnv->numberedTextCR(n) : TLngStrRec{};
}

TLngStrRec lngNumberedTextRec1(std::int32_t n, std::string_view s)
{
    TLngStrRec r = lngNumberedTextRec(n);
    const bool replaced = lngReplacePlaceholder(r.Text, "%1", s);
    return finalIfReplaced(std::move(r), replaced);
}

std::string lngNumberedText1(std::int32_t n, std::string_view s)
{
    return lngNumberedTextRec1(n, s).Text;
}

std::string lngNumberedTextInt(std::int32_t n, long long i)
{
    return lngNumberedText1(n, std::to_string(i));
}

TLngStrRec lngNumberedTextRec2(std::int32_t n, std::string_view s1, std::string_view s2)
{
    TLngStrRec r = lngNumberedTextRec(n);
    bool replaced = lngReplacePlaceholder(r.Text, "%1", s1);
    // The call stands left of the ||, so "%2" is filled in even when "%1" was already replaced.
    replaced = lngReplacePlaceholder(r.Text, "%2", s2) || replaced;
    return finalIfReplaced(std::move(r), replaced);
}

// gTextTables owns the table; the returned pointer stays good when more tables are added.
TMLStringList* lngNewTextTable(TLngId sourceLanguage)
{
    if (!gTextTables)
        return nullptr;
    gTextTables->push_back(std::make_unique<TMLStringList>(sourceLanguage));
    return gTextTables->back().get();
}

void lngAddText(TMLStringList* table, std::string_view text, std::int32_t n)
{
    if (table)
        table->add(text, n);
}

TLngStrRec lngTableTextRec(const TMLStringList* table, std::int32_t n)
{
    if (!table)
        return {};
    const int index = table->indexOfNumber(n);
    if (index < 0)
        return {};
    const std::string source = table->text(index);
    TLngStrRec r =
        gLngEnv ? gLngEnv->translate(source, table->sourceLanguage) : TLngStrRec{source, table->sourceLanguage};
    // Only after the translation, since the lookup needs the source text as stored, with its
    // "#13#".
    const bool replaced = replaceLngLineBreaks(r.Text, "\r");
    return finalIfReplaced(std::move(r), replaced);
}

std::string lngTableText1(const TMLStringList* table, std::int32_t n, std::string_view s)
{
    std::string text = lngTableTextRec(table, n).Text;
    lngReplacePlaceholder(text, "%1", s);
    return text;
}

TLngUnitTexts::TLngUnitTexts(std::string_view sectionName, std::initializer_list<Entry> texts, TLngId source)
    : m_sectionName(sectionName), m_texts(texts), m_source(source)
{
}

// Built on the first call and reused afterwards. When no table can be made, m_table stays null and
// the next call tries again.
TMLStringList* TLngUnitTexts::table()
{
    if (m_table)
        return m_table;
    m_table = lngNewTextTable(m_source);
    if (!m_table)
        return nullptr;
    // One entry more than the texts, for the section name stored under number 0: three texts give
    // a capacity of 4.
    m_table->setCapacity(static_cast<int>(m_texts.size()) + 1);
    lngAddText(m_table, m_sectionName, 0);
    for (const Entry& e : m_texts)
        lngAddText(m_table, e.text, e.n);
    return m_table;
}
