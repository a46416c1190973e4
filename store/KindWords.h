#pragma once
// Words for the item kinds: the program's own, and the words a client chose for itself per language. A client's
// words live in the settings record's "ini" as "Class<kind>Name1<language code>" (singular) and "...Name2..."
// (plural), for example Class5Name1de.
#include "foundation/LngStrRec.h"
#include "foundation/SLUnit.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

class TStringList;

// The program's own word for the kind; "Class<kind>" (language 0) for kinds without one.
TLngStrRec ItemKindName(int kind, bool plural);
// The client's word for the current language when it has one (language 176: never translated again), else
// ItemKindName. An empty plural falls back to the program's plural, not to the client's singular.
TLngStrRec ItemKindWord(int kind, bool plural);

// ItemKindWord for callers that name the kinds of many rows: the client's words are read from the settings record
// once, when the table is made, and each kind's word is made once.
class TKindWords
{
public:
    TKindWords();
    TLngStrRec word(int kind, bool plural);

private:
    TLngStrRec lookUp(int kind, bool plural) const;

    std::string m_languageCode;
    TQStringList m_settings;                            // the settings record's "ini", empty without a database
    std::map<std::pair<int, bool>, TLngStrRec> m_words; // made so far
};

struct TKindNames {
    std::string singular;
    std::string plural;
    bool found = false;
};
// Both settings of the kind for the language code; found when either is not empty. Nothing without a database.
TKindNames LoadKindNames(int kind, std::string_view languageCode);
// Writes singular, then (when that worked) plural, under write access. False when write access is refused or the
// first write fails; nothing is done without a database or language code.
bool SaveKindNames(int kind, std::string_view languageCode, std::string_view singular, std::string_view plural);
// The names of the two settings.
std::string KindNameSetting(int kind, bool plural, std::string_view languageCode);

// Clears the items and fills them: the first text with object 2147483647 and the second with object 0 (each only
// when given), then the word of every kind byte of kinds with the kind as object.
void FillKindCombo(TStringList& items, std::string_view firstText, std::string_view secondText, std::string_view kinds,
                   bool plural);
