// The user's language from the POSIX locale, as the Windows primary language and sub-language ids the language
// files and settings are keyed by.
#include "foundation/LngUnit.h"

#include <cstdlib>
#include <string>

namespace
{

struct LanguageId {
    std::string_view iso;
    TLngId primary;
};

// Searched from the top by exact, lower-case code; "nb", "nn" and "no" share one primary id.
constexpr LanguageId kLanguages[] = {
    {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},  {"el", 8},  {"en", 9},
    {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"hu", 14}, {"is", 15}, {"it", 16}, {"ja", 17}, {"ko", 18},
    {"nl", 19}, {"nb", 20}, {"nn", 20}, {"no", 20}, {"pl", 21}, {"pt", 22}, {"rm", 23}, {"ro", 24}, {"ru", 25},
    {"hr", 26}, {"sk", 27}, {"sq", 28}, {"sv", 29}, {"th", 30}, {"tr", 31}, {"ur", 32}, {"id", 33}, {"uk", 34},
    {"be", 35}, {"sl", 36}, {"et", 37}, {"lv", 38}, {"lt", 39}, {"fa", 41}, {"vi", 42}, {"hy", 43}, {"az", 44},
    {"eu", 45}, {"mk", 47}, {"af", 54}, {"ka", 55}, {"hi", 57}, {"ms", 62}, {"kk", 63}, {"sw", 65},
};

struct EnglishRegion {
    std::string_view country;
    std::uint16_t sub;
};

// Windows sub-languages of English; the US (1) and Canada (4) use the US variant.
constexpr EnglishRegion kEnglishRegions[] = {
    {"US", 1},  {"GB", 2},  {"AU", 3},  {"CA", 4},  {"NZ", 5},  {"IE", 6},  {"ZA", 7},  {"JM", 8},
    {"BZ", 10}, {"TT", 11}, {"ZW", 12}, {"PH", 13}, {"IN", 16}, {"MY", 17}, {"SG", 18},
};

} // namespace

// Splits the name into language and country and looks both up: "en_GB.UTF-8" is cut to "en_GB" and
// gives English with sub-language 2. Both globals are reset first, so a name with an unlisted
// language, such as "C", leaves lngNone and 0 and nothing of an earlier call.
void readUserLanguageFrom(std::string_view localeName)
{
    gUserLangId = lngNone;
    gUserSubLangId = 0;
    // "ll_CC.codeset@modifier"
    const std::size_t cut = localeName.find_first_of(".@");
    const std::string_view base = localeName.substr(0, cut);
    const std::size_t sep = base.find_first_of("_-");
    const std::string_view language = base.substr(0, sep);
    const std::string_view country = sep == std::string_view::npos ? std::string_view() : base.substr(sep + 1);
    for (const LanguageId& l : kLanguages)
        if (l.iso == language) {
            gUserLangId = l.primary;
            // Any language found starts with sub-language 1. Just English is refined by country
            // below; an English locale with an unlisted or absent country keeps the 1.
            gUserSubLangId = 1;
            break;
        }
    if (gUserLangId == lngEnglish)
        for (const EnglishRegion& r : kEnglishRegions)
            if (r.country == country)
                gUserSubLangId = r.sub;
}

// The first variable that is set and not empty decides, in the order POSIX gives them precedence.
// A later one is not tried even when the first names an unlisted language.
void readUserLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            readUserLanguageFrom(value);
            return;
        }
    }
    // An empty name matches no language, so this clears both globals.
    readUserLanguageFrom({});
}
