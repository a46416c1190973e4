/*
 * Finds records and key holdings that contain a typed term. PrepareFindTerm normalises the term,
 * and SearchDatabase then hands it to a TSearch, which builds one search text per record or
 * holding and lets MatchSnippet look for the term in it. Hits pass FindHitVisible before they are
 * listed and collect in one vector, so the order of the calls in SearchDatabase is the order of
 * the result. MatchSnippet upper-cases only the text, so the term has to be prepared beforehand
 * with the same options.
 */
#include "frames/FindFormUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KeyTypes.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"
#include "store/UserVisibility.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <functional>

namespace
{

constexpr char kFormatMode = '(';
constexpr int kCoreTextDoor = 3;
constexpr int kTextHoldingHit = 6;
constexpr int kPlaceBefore = 15;
constexpr int kPlaceAround = 30;
constexpr std::string_view kSeparators = "'+,-./:;\\|~";

// Works byte by byte, which leaves UTF-8 letters intact because the blank and the separators are
// plain ASCII. The field separator is not among kSeparators, so stripped search texts still keep
// their values apart.
std::string withoutChars(std::string_view text, const TFindOptions& options)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (options.ignoreSpaces && c == ' ')
            continue;
        if (options.ignoreSeparators && kSeparators.find(c) != std::string_view::npos)
            continue;
        result += c;
    }
    return result;
}

// True for the second and later bytes of a UTF-8 character, 0x80 to 0xBF. For the bytes C3 A4, C3
// gives 0xC0 and is a start, A4 gives 0x80 and is a continuation.
bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The place of the hit from the text the term was found in (its own case where upper-casing kept the lengths).
std::string placeOfHit(const std::string& upper, const std::string& original, std::size_t at, std::size_t termLength)
{
    // The offset was measured in the upper-cased text, so it fits the original only while both
    // have the same length.
    const std::string& source = upper.size() == original.size() ? original : upper;
    // The comparison comes before the subtraction because the offset is unsigned: a hit at 10
    // starts the place at 0 instead of wrapping around.
    std::size_t start = at > static_cast<std::size_t>(kPlaceBefore) ? at - kPlaceBefore : 0;
    while (start > 0 && isContinuation(source[start]))
        --start;
    // The end counts from the start of the place, not from the hit. A term of 5 bytes at 40 gives
    // 25 to 60, so 15 bytes follow it; at 4 it gives 0 to 35, so 26 follow.
    std::size_t end = std::min(source.size(), start + termLength + kPlaceAround);
    while (end < source.size() && isContinuation(source[end]))
        ++end;
    std::string place = source.substr(start, end - start);
    std::replace(place.begin(), place.end(), kFindFieldSeparator, ' ');
    return place;
}

// Collects the values of one record or holding into the single string that MatchSnippet searches.
// Empty values add nothing, not even separators.
class TSearchText
{
public:
    void add(std::string_view value)
    {
        if (value.empty())
            return;
        m_text += value;
        m_text += kFindFieldSeparator;
        m_text += kFindFieldSeparator;
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// Puts a remark on one line: CR is dropped and LF becomes a blank, so "a\r\nb" turns into "a b"
// and a term can match across the line break.
std::string remarkLine(TMiniDB& db, std::int32_t id)
{
    std::string remarks = db.getRemarks(id);
    std::string line;
    for (char c : remarks) {
        if (c == '\r')
            continue;
        line += c == '\n' ? ' ' : c;
    }
    return std::string(trimBlanks(line));
}

// With a non-empty "saco" on the logged-in user, a key stays visible only if one of its cabinets
// is linked to that user. A key that lies in no cabinet is therefore hidden too.
bool cabinetRestrictionHides(TMiniDB& db, std::int32_t key)
{
    const std::int32_t user = storeSession().LoggedInUserId;
    if (user == 0 || db.getField(user, "saco").empty())
        return false;
    TItemList cabinets;
    db.getLinks(key, kKindCabinet, cabinets);
    for (int i = 0; i < cabinets.count(); ++i)
        if (db.isLinked(static_cast<std::int32_t>(cabinets.get(i)), kKindUser, user))
            return false;
    return true;
}

class TSearch
{
public:
    TSearch(TMiniDB& db, std::string_view term, const TFindOptions& options)
        : m_db(db), m_term(term), m_options(options)
    {
    }

    // The callbacks supply what differs between the kinds: which ids count, what is searched and
    // how a hit is named. Visibility and name are worked out only for records that match.
    void records(std::uint8_t kind, const std::string& type, const std::function<bool(std::int32_t)>& wanted,
                 const std::function<void(std::int32_t, TSearchText&)>& fill,
                 const std::function<std::string(std::int32_t)>& name)
    {
        TItemList ids;
        (void)m_db.listActiveIdsOfClass(kind, ids);
        for (int i = 0; i < ids.count(); ++i) {
            const auto id = static_cast<std::int32_t>(ids.get(i));
            if (!wanted(id))
                continue;
            TSearchText text;
            fill(id, text);
            std::string place;
            if (MatchSnippet(m_term, text.text(), m_options, place) && FindHitVisible(m_db, id))
                add(type, name(id), place, TFindResult{id, 0, {}, false});
        }
    }

    // Compares the whole number with the term, not a part of it, and reports the holder as the
    // record. The return leaves only the callback for the current key, so a key gives at most one
    // hit and the next key is still examined.
    void documentNumbers(const std::string& type)
    {
        forEachKey([&](std::int32_t, const TOwnersInfoList& holdings) {
            for (const auto& holding : holdings) {
                if (holding->documentNumber != m_term)
                    continue;
                const auto holder = static_cast<std::int32_t>(holding->holderId);
                if (FindHitVisible(m_db, holder))
                    add(type, m_db.formatItem(holder, false, kFormatMode), holding->documentNumber,
                        TFindResult{holder, 0, {}, false});
                return;
            }
        });
    }

    // Reports the key together with the holder and document number of the first holding that
    // matches; further matching holdings of the same key are not listed.
    void markingsAndRemarks(const std::string& type)
    {
        forEachKey([&](std::int32_t key, const TOwnersInfoList& holdings) {
            for (const auto& holding : holdings) {
                TSearchText text;
                text.add(holding->copyId);
                text.add(holding->remark);
                std::string place;
                if (!MatchSnippet(m_term, text.text(), m_options, place))
                    continue;
                add(type, m_db.formatItem(key, true, kFormatMode), place,
                    TFindResult{key, static_cast<std::int32_t>(holding->holderId),
                                holding->documentNumber.substr(0, kFindDocumentNumberMax), true});
                return;
            }
        });
    }

    std::vector<TFindHit> hits;

private:
    // Walks the active keys, not the key rings, and tests visibility before loading the holders.
    // The holdings are freed after each call, so the callback must copy what it wants to keep.
    void forEachKey(const std::function<void(std::int32_t, const TOwnersInfoList&)>& work)
    {
        TItemList keys;
        (void)m_db.listActiveIdsOfClass(kKindKey, keys);
        for (int i = 0; i < keys.count(); ++i) {
            const auto key = static_cast<std::int32_t>(keys.get(i));
            if (!FindHitVisible(m_db, key))
                continue;
            const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(key, 0, true);
            if (holdings && !holdings->empty())
                work(key, *holdings);
        }
    }

    void add(const std::string& type, const std::string& name, const std::string& place, TFindResult result)
    {
        hits.push_back(TFindHit{type, blankPlusTrimRight(name), blankPlusTrimRight(place), std::move(result)});
    }

    TMiniDB& m_db;
    std::string m_term;
    TFindOptions m_options;
};

} // namespace

// One object for the whole program, created at the first call. Callers get a reference, while
// TSearch works on its own copy.
TFindOptions& findOptions()
{
    static TFindOptions options;
    return options;
}

// With both options set, "ab-1 c" becomes "AB1C". A term made only of ignored separators passes
// the first test but ends up empty, which the search treats as no hits.
std::string PrepareFindTerm(std::string_view term, const TFindOptions& options)
{
    if (!hasVisibleChar(term))
        return {};
    return upperCaseQuick(withoutChars(term, options));
}

// Tries the text as stored first, so that the place keeps its blanks and punctuation, and strips
// it only if that fails. With separators ignored, the term "AB1" misses "AB-1", then matches the
// stripped text, and the place reads "ab1" for a stored "ab-1". The place is written only on
// success.
bool MatchSnippet(std::string_view term, std::string_view text, const TFindOptions& options, std::string& place)
{
    if (term.empty())
        return false;
    std::string original(text);
    std::string upper = upperCaseQuick(original);
    std::size_t at = upper.find(term);
    if (at == std::string::npos) {
        if (!options.ignoreSpaces && !options.ignoreSeparators)
            return false;
        original = withoutChars(text, options);
        upper = upperCaseQuick(original);
        at = upper.find(term);
        if (at == std::string::npos)
            return false;
    }
    place = placeOfHit(upper, original, at, term.size());
    return true;
}

bool FindHitVisible(TMiniDB& db, std::int32_t id)
{
    if (id == 0)
        return false;
    // Has to stay ahead of the restrictions: a key saved in this session is listed even if it lies
    // in none of the user's cabinets.
    if (viewState().gSessionItems().indexOf(static_cast<TItemValue>(id)) >= 0)
        return true;
    // Both lists may be null, and an empty one restricts nothing, so the lookup per item is
    // skipped in either case.
    const TItemList* systems = storeSession().HiddenKeySystemsOfUser;
    const TItemList* buildings = storeSession().HiddenBuildingsOfUser;
    if (systems && systems->count() > 0 && KeySystemHiddenForUser(KeySystemOfItem(id)))
        return false;
    if (buildings && buildings->count() > 0 && !ItemAllowedForUser(id))
        return false;
    const std::uint8_t kind = db.getClass(id);
    // The cabinet restriction concerns keys and key rings only; other kinds are visible once they
    // get here.
    return !((kind == kKindKey || kind == kKindKeyRing) && cabinetRestrictionHides(db, id));
}

std::vector<TFindHit> SearchDatabase(TMiniDB& db, std::string_view preparedTerm, const TFindOptions& options)
{
    TSearch search(db, preparedTerm, options);
    if (preparedTerm.empty())
        return {};
    const auto all = [](std::int32_t) { return true; };
    // Makes a reader for one field code. The code is kept as a pointer, so it has to outlive the
    // search, as string literals do.
    const auto field = [&db](const char* code) {
        return [&db, code](std::int32_t id) { return db.getField(id, code); };
    };
    const auto formatted = [&db](std::int32_t id) { return db.formatItem(id, true, kFormatMode); };

    // Buildings whose formatted text is empty are skipped, since they would give a hit without a
    // name.
    search.records(
        kKindBuilding, " " + TextBuilding().Text, [&](std::int32_t id) { return !formatted(id).empty(); },
        [&](std::int32_t id, TSearchText& text) {
            text.add(formatted(id));
            text.add(db.getField(id, "Adr"));
            text.add(KeyTypeAbbrev(id));
            text.add(remarkLine(db, id));
        },
        formatted);
    search.records(
        kKindDoor, " " + CoreText(kCoreTextDoor), all,
        [&](std::int32_t id, TSearchText& text) {
            for (const char* code : {"n", "flr", "romn", "rom", "cyl", "len", "pos"})
                text.add(db.getField(id, code));
            text.add(remarkLine(db, id));
        },
        field("n"));
    search.records(
        kKindCylinder, " " + TextCylinder().Text, all,
        [&](std::int32_t id, TSearchText& text) {
            // Both names form one value, so a term may run across them: "A1" and "left" are
            // searched as "A1 left". The hit itself is named by "n" alone.
            std::string name = db.getField(id, "n");
            const std::string second = db.getField(id, "n2");
            if (!second.empty())
                name += " " + second;
            text.add(name);
            for (const char* code : {"pos", "len", "k603"})
                text.add(db.getField(id, code));
            text.add(remarkLine(db, id));
        },
        field("n"));
    const std::string keyType = " " + TextKey().Text;
    // Two passes under the same type text, so all key hits come before the key ring hits.
    for (std::uint8_t kind : {kKindKey, kKindKeyRing})
        search.records(
            kind, keyType, all,
            [&](std::int32_t id, TSearchText& text) {
                text.add(formatted(id));
                text.add(KeyTypeAbbrev(id));
                text.add(remarkLine(db, id));
            },
            formatted);
    search.records(
        kKindPerson, " " + TextHolders().Text, [&](std::int32_t id) { return !db.getField(id, "n").empty(); },
        [&](std::int32_t id, TSearchText& text) {
            for (const char* code : {"n", "Abt", "Nr", "Firm", "Room", "Adr", "Tel", "eMail"})
                text.add(db.getField(id, code));
            text.add(remarkLine(db, id));
        },
        field("n"));
    const std::string holdingType = " " + lngNumberedText(kTextHoldingHit);
    search.documentNumbers(holdingType);
    search.markingsAndRemarks(holdingType);
    // The vector is a member of a local object, so without the move it would be copied on return.
    return std::move(search.hits);
}
