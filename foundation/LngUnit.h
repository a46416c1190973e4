#pragma once
// Texts and their translation. Every text the program shows is written in German; at display time it is looked up
// in the loaded language files and replaced by its translation. Each unit keeps its texts in a numbered table
// (entry 0 = the unit's section name) and reads text n through its accessor (TLngUnitTexts).
#include "foundation/LngEnvironment.h"
#include "foundation/LngStrRec.h"
#include "foundation/RootLanguages.h"
#include "foundation/TextTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern TLngEnvironment* gLngEnv;
extern TRootLanguagesList* gRootLanguages;
extern std::vector<std::unique_ptr<TMLStringList>>* gTextTables; // every unit table, for the whole run
extern TLngId gUserLangId;                                       // the user's primary language id
extern std::uint16_t gUserSubLangId;                             // the user's sub-language

// Sets gUserLangId and gUserSubLangId from LC_ALL, LC_MESSAGES or LANG (in that order of precedence).
void readUserLanguage();
// The same from one locale name such as "en_CA.UTF-8"; unknown or "C" gives 0.
void readUserLanguageFrom(std::string_view localeName);

// The user language when set, else the current language when set, else the default language (not stored).
TLngId lngCurrentLanguage();
std::string lngCurrentLanguageCode();
// 161 for a user whose English is that of the US or Canada, else 9.
TLngId lngEnglishVariant();
TLngId lngResolveEnglish(TLngId id);
TLngStrRec lngGermanOrEnglish(std::string_view german, std::string_view english);
// The text in the language in use, translated from its source language; unchanged without a language environment.
std::string lngTranslated(std::string_view text, TLngId source = lngGerman);

// Numbered texts of the language files ("ID=" in a block's remark).
std::string lngNumberedText(std::int32_t n); // "#13#" left as it is
TLngStrRec lngNumberedTextRec(std::int32_t n);
TLngStrRec lngNumberedTextRec1(std::int32_t n, std::string_view s);
std::string lngNumberedText1(std::int32_t n, std::string_view s);
std::string lngNumberedTextInt(std::int32_t n, long long i);
TLngStrRec lngNumberedTextRec2(std::int32_t n, std::string_view s1, std::string_view s2);

// Every occurrence of the placeholder, left to right; inserted text is not searched again.
bool lngReplacePlaceholder(std::string& text, std::string_view placeholder, std::string_view value);

// Unit text tables.
TMLStringList* lngNewTextTable(TLngId sourceLanguage);
void lngAddText(TMLStringList* table, std::string_view text, std::int32_t n);
TLngStrRec lngTableTextRec(const TMLStringList* table, std::int32_t n);
std::string lngTableText1(const TMLStringList* table, std::int32_t n, std::string_view s);

// A unit's text table and its accessors; the table is built on the first request for one of its texts.
//   static TLngUnitTexts texts("MsgDlgUnit", {{1, "Ja"}, {2, "Nein"}});
//   texts.text(1);
class TLngUnitTexts
{
public:
    struct Entry {
        std::int32_t n;
        std::string_view text; // literals: the table keeps its own copy once built
    };
    TLngUnitTexts(std::string_view sectionName, std::initializer_list<Entry> texts, TLngId source = lngGerman);

    TMLStringList* table();
    TLngStrRec rec(std::int32_t n) { return lngTableTextRec(table(), n); }
    std::string text(std::int32_t n) { return rec(n).Text; }
    std::string text1(std::int32_t n, std::string_view s) { return lngTableText1(table(), n, s); }

private:
    std::string m_sectionName;
    std::vector<Entry> m_texts;
    TLngId m_source;
    TMLStringList* m_table = nullptr;
};
