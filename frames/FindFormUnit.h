#pragma once
// The advanced search without its window: a plain substring search, without regard to case, through buildings,
// doors, cylinders, keys and key rings, key holders and the holdings of keys (document numbers, markings,
// remarks). Each hit carries its type, its name, the text around the hit and the record the caller shows. Hits the
// user's record lists leave out (hidden locking systems and buildings, the cabinet restriction "saco") are left out
// here as well; what the user saved since the login stays visible.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMiniDB;

// What the caller shows: the record; for a hit in a holding's marking or remark also the holder and the holding's
// document number (at most 31 characters).
struct TFindResult {
    std::int32_t recordId = 0;
    std::int32_t holderId = 0;
    std::string documentNumber;
    bool inHolding = false; // a hit in a holding's marking or remark: recordId is the key
};

struct TFindHit {
    std::string type;  // with one leading blank
    std::string name;  // blankPlusTrimRight
    std::string place; // the text around the hit, blankPlusTrimRight
    TFindResult result;
};

// The program-wide search options, set from the window's check boxes at the start of every search.
struct TFindOptions {
    bool ignoreSpaces = false;
    bool ignoreSeparators = false;
};
TFindOptions& findOptions();

inline constexpr std::size_t kFindDocumentNumberMax = 31;
// Field separator of the search texts: two of them end every value, so that a term never matches across fields.
inline constexpr char kFindFieldSeparator = '\x1e';

// The term as searched: blanks and separators removed as the options say, upper-cased. Empty when it has no
// character above code 32.
std::string PrepareFindTerm(std::string_view term, const TFindOptions& options);
// Looks for the prepared term in the search text; the place of the hit goes to place.
bool MatchSnippet(std::string_view term, std::string_view text, const TFindOptions& options, std::string& place);
// Every hit in the order of the window: buildings, doors, cylinders, keys and key rings, key holders, document
// numbers, holding markings and remarks.
std::vector<TFindHit> SearchDatabase(TMiniDB& db, std::string_view preparedTerm, const TFindOptions& options);
// Whether a hit on the record may be listed for the logged-in user.
bool FindHitVisible(TMiniDB& db, std::int32_t id);
