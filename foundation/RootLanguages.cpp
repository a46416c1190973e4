/*
 * Keeps a table of languages in memory and answers lookups by code, by id and by position. The
 * constructor fills the table, and later additions go to its end through the same method. Codes
 * are normalised both when stored and when searched, so a plain comparison is enough. Searches run
 * from the first row and stop at the first match, which makes row order part of the result.
 */
#include "foundation/RootLanguages.h"

#include "foundation/TextChars.h"

namespace
{

} // namespace

std::string normaliseLanguageCode(std::string_view code)
{
    // Blanks go before the cut, or they would use up the three places: "  de" gives "de", not "
    // d".
    std::string result(trimBlanks(code).substr(0, 3));
    // Only ASCII letters change ('d', 100, becomes 'D', 68); bytes of multi-byte characters stay
    // as they are.
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return result;
}

TRootLanguagesList::TRootLanguagesList()
{
    fillTable();
}

void TRootLanguagesList::fillTable()
{
    // The order matters: the code of an id is that of its first row, so "US" must come before "EN". Lines marked
    // "US" in a language file are stored as English; the hidden byte of that row carries the US variant's id.
    addLanguage("//", "Remark", "", lngRemark);
    addLanguage("US", "US-English", "", lngEnglish, lngUSEnglish);
    addLanguage("BR", "Portuguese", "Português brasileiro", lngBrazilian);
    addLanguage("EO", "Esperanto", "", lngEsperanto);
    addLanguage("E_", "Developer English", "", lngDeveloperEnglish);
    addLanguage("DE", "German", "Deutsch", lngGerman);
    addLanguage("EN", "English", "", lngEnglish);
    addLanguage("ES", "Spanish", "Español", 10);
    addLanguage("FR", "French", "Français", 12);
    addLanguage("IT", "Italian", "Italiano", 16);
    addLanguage("NL", "Dutch", "Nederlands", 19);
    addLanguage("PT", "Portuguese", "Português", 22);
    addLanguage("AF", "Afrikaans", "", 54);
    addLanguage("SV", "Swedish", "Svenska", 29);
    addLanguage("CS", "Czech", "Český", 5);
    addLanguage("TR", "Turkish", "Türkçe", 31);
    addLanguage("EL", "Greek", "", 8);
    addLanguage("SQ", "Albanian", "Shqip", 28);
    addLanguage("ZH", "Chinese", "\xE4\xB8\xAD\xE6\x96\x87", 4);
}

void TRootLanguagesList::addLanguage(std::string_view code, std::string_view englishName, std::string_view nativeName,
                                     TLngId id, std::uint8_t hidden)
{
    std::string stored = normaliseLanguageCode(code);
    if (stored.empty())
        return;
    auto row = std::make_unique<TRootLanguage>();
    row->code = std::move(stored);
    row->englishName = std::string(englishName);
    row->nativeName = nativeName.empty() ? row->englishName : std::string(nativeName);
    row->id = id;
    row->hidden = hidden;
    // Duplicates are not refused: a second row with the same code is counted, but findCode keeps
    // returning the earlier one. Rows are allocated singly, so pointers handed out stay valid when
    // the vector grows.
    m_rows.push_back(std::move(row));
}

const TRootLanguage* TRootLanguagesList::findCode(std::string_view code) const
{
    const std::string wanted = normaliseLanguageCode(code);
    if (wanted.empty())
        return nullptr;
    for (const auto& row : m_rows)
        if (row->code == wanted)
            return row.get();
    return nullptr;
}

TLngId TRootLanguagesList::idOfCode(std::string_view code) const
{
    const TRootLanguage* row = findCode(code);
    return row ? row->id : lngNone;
}

std::string TRootLanguagesList::codeOfId(TLngId id) const
{
    for (const auto& row : m_rows)
        if (row->id == id)
            return row->code;
    return {};
}

const TRootLanguage* TRootLanguagesList::row(int index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= count())
        return nullptr;
    return m_rows[static_cast<std::size_t>(index)].get();
}
