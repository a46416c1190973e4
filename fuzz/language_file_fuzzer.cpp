// Any bytes as a language file (the program's "Clavora.lng", the locking-plan import's keyword file): read by its
// byte-order mark, parsed into blocks, and every text of it looked up as the program looks up texts - exactly, by
// its core, upper-cased, by number - and translated. Nothing may crash, read outside its text or loop.
#include "FuzzFiles.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

const std::string& languageFile()
{
    static const std::string path = fuzzTempFolder() + "Clavora.lng";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    writeFuzzFile(languageFile(), std::string_view(reinterpret_cast<const char*>(data), size));

    TLngEnvironment environment;
    const TLngFile* file = environment.loadFile(languageFile(), size % 2 == 0);
    if (!file)
        return 0;
    environment.setUserLanguage(lngEnglish);
    environment.setCurrentLanguage(lngEnglish);
    for (int g = 0; g < file->groupCount(); ++g) {
        const TTranslationsGroup* group = file->group(g);
        if (!group)
            continue;
        (void)environment.numberedTextCRLF(group->id());
        (void)group->bestPhrase();
        for (int p = 0; p < group->phraseCount(); ++p) {
            const TLngPhrase* phrase = group->phrase(p);
            if (!phrase)
                continue;
            (void)environment.translate(phrase->text(), phrase->language);
            (void)environment.translate(" " + phrase->core() + ":", lngGerman);
            (void)environment.translateTo(phrase->upperText(), lngGerman, lngBrazilian, lngEnglish);
        }
    }
    return 0;
}
