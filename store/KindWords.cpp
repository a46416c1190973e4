/*
 * Finds the word to show for an item kind, where a client's own word for the current language goes
 * before the program's. Client words are settings whose names are built in one place, so that
 * reading, saving and the cached table agree on them. The table copies the settings when it is
 * made and then answers from that copy, while loading and saving go to the database directly.
 * Combo boxes are filled with the same words.
 */
#include "store/KindWords.h"

#include "foundation/LngUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

namespace
{

// Lies outside the byte range 0..255 of the kinds, so this entry cannot be mistaken for one.
constexpr std::intptr_t kAllEntry = 2147483647;

bool kindWordsDbOpen()
{
    return MainDB && MainDB->isOpen();
}

} // namespace

TLngStrRec ItemKindName(int kind, bool plural)
{
    // Kinds 5, 9, 12, 14, 61, 62 and 99 ignore the plural flag and give one word for both.
    switch (kind) {
    case 1:
        return plural ? TextUsers() : TextUser();
    case 2:
        return plural ? TextBuildings() : TextBuilding();
    case 3:
        return CoreTextRec(plural ? 5 : 3);
    case 4:
        return plural ? TextKeys() : TextKey();
    case 5:
        return PersonTerm;
    case 6:
        return plural ? TextCylinders() : TextCylinder();
    case 7:
        return CoreTextRec(plural ? 129 : 128);
    case 8:
        return plural ? TextCabinets() : TextCabinet();
    case 9:
        return CoreTextRec(1);
    case 12:
        return TranslateFromGerman("Einstellungen");
    case 14:
        return TranslateFromGerman("Schlüsselbund");
    case 61:
        return TranslateFromGerman("Grundriss");
    case 62:
        return TranslateFromGerman("Komponente");
    case 99:
        return TranslateFromGerman("(gelöscht)");
    default:
        return {"Class" + std::to_string(kind), lngNone};
    }
}

// Kind 5, plural, with "DE" gives "Class5Name2de". The code is put in lower case so that its
// spelling by the caller does not lead to a second setting.
std::string KindNameSetting(int kind, bool plural, std::string_view languageCode)
{
    return "Class" + std::to_string(kind) + (plural ? "Name2" : "Name1") + lowerCaseQuick(std::string(languageCode));
}

TKindNames LoadKindNames(int kind, std::string_view languageCode)
{
    TKindNames names;
    if (!kindWordsDbOpen() || languageCode.empty())
        return names;
    // Nothing is filled in from the program's words here: either name may be empty even when found
    // is true.
    names.singular = MainDB->getIniValue(0, KindNameSetting(kind, false, languageCode));
    names.plural = MainDB->getIniValue(0, KindNameSetting(kind, true, languageCode));
    names.found = !names.singular.empty() || !names.plural.empty();
    return names;
}

// The language code and the settings are fixed from here on. After a change of language or newly
// saved names a new table is needed. With no settings record the copy stays empty and the
// program's words are used.
TKindWords::TKindWords() : m_languageCode(lngCurrentLanguageCode())
{
    if (kindWordsDbOpen() && !m_languageCode.empty())
        if (const std::int32_t settings = MainDB->getSettingsRecord(false))
            m_settings.setCommaText(MainDB->getField(settings, "ini"));
}

TLngStrRec TKindWords::lookUp(int kind, bool plural) const
{
    const std::string own = m_settings.getValue(KindNameSetting(kind, plural, m_languageCode));
    return own.empty() ? ItemKindName(kind, plural) : TLngStrRec{own, lngFinal};
}

TLngStrRec TKindWords::word(int kind, bool plural)
{
    // The insertion reports whether the pair is new, so only the first request for a kind and
    // number form looks the word up.
    auto [known, first] = m_words.try_emplace({kind, plural});
    if (first)
        known->second = lookUp(kind, plural);
    return known->second;
}

// Makes a table for a single word and so reads the settings record on each call; loops over many
// rows should keep a TKindWords.
TLngStrRec ItemKindWord(int kind, bool plural)
{
    return TKindWords().word(kind, plural);
}

bool SaveKindNames(int kind, std::string_view languageCode, std::string_view singular, std::string_view plural)
{
    if (!kindWordsDbOpen() || languageCode.empty())
        return false;
    // Write access comes first, so a refusal leaves before the reload or any change. The update
    // bracket is declared after it and is therefore closed before the access is given up.
    TWriteAccess access(*MainDB);
    if (!access.held())
        return false;
    (void)MainDB->reloadDB();
    TUpdateBracket update(*MainDB);
    const bool written = MainDB->setIniValue(0, KindNameSetting(kind, false, languageCode), singular);
    if (written)
        (void)MainDB->setIniValue(0, KindNameSetting(kind, true, languageCode), plural);
    return written;
}

void FillKindCombo(TStringList& items, std::string_view firstText, std::string_view secondText, std::string_view kinds,
                   bool plural)
{
    items.beginUpdate();
    items.clear();
    if (!firstText.empty())
        items.addObjectInt(std::string(firstText), kAllEntry);
    if (!secondText.empty())
        items.addObjectInt(std::string(secondText), 0);
    // The text is a row of kind numbers, not letters: bytes 4 and 6 add keys and cylinders. The
    // unsigned cast keeps bytes above 127 from becoming negative kinds.
    for (char c : kinds) {
        const int kind = static_cast<unsigned char>(c);
        items.addObjectInt(ItemKindWord(kind, plural).Text, kind);
    }
    items.endUpdate();
}
