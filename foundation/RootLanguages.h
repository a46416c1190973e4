#pragma once
// The languages the program knows by code: the rows of the language menu and the codes of language-file lines.
#include "foundation/LngStrRec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TRootLanguage
{
public:
    std::string code;       // at most 3 characters, trimmed and upper-cased
    std::string nativeName; // the English name when none is given
    std::string englishName;
    TLngId id = lngNone;
    std::uint8_t hidden = 0; // non-zero keeps the row out of the language menu
};

class TRootLanguagesList
{
public:
    TRootLanguagesList(); // filled with the known languages
    TRootLanguagesList(const TRootLanguagesList&) = delete;
    TRootLanguagesList& operator=(const TRootLanguagesList&) = delete;

    // An empty native name means "same as the English name"; a code empty after trimming adds nothing.
    void addLanguage(std::string_view code, std::string_view englishName, std::string_view nativeName, TLngId id,
                     std::uint8_t hidden = 0);

    const TRootLanguage* findCode(std::string_view code) const;
    TLngId idOfCode(std::string_view code) const;
    // The code of the first row with that id; the order of rows decides (9 gives "US").
    std::string codeOfId(TLngId id) const;

    int count() const { return static_cast<int>(m_rows.size()); }
    const TRootLanguage* row(int index) const;

private:
    void fillTable();

    std::vector<std::unique_ptr<TRootLanguage>> m_rows;
};

// Trimmed (bytes <= 32 off both ends), ASCII upper-cased and cut to 3 characters: the form codes are kept in.
std::string normaliseLanguageCode(std::string_view code);
