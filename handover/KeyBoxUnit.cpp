// The stock overview's list. One pass over the candidates filters, one sort orders them; rows, colours and sums
// follow the record's first row, so a record shown in several rows counts once.
#include "handover/KeyBoxUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "tables/SearchLikeGoogleUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/KeyTypes.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"
#include "store/TextHelpers.h"
#include "handover/TransferTexts.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace
{

// Built on the first call and shared by later ones. KeyBoxText and BuildKeyBoxList ask for the
// texts by number, so an entry must keep its number when its wording changes.
TLngUnitTexts& keyBoxTexts()
{
    static TLngUnitTexts table("KeyBoxUnit", {
                                                 {1, "Typ"},
                                                 {2, "verfügbar"},
                                                 {3, "Keine entsprechenden Schlüssel gefunden"},
                                                 {4, "ohne Anlage"},
                                                 {5, "alle Anlagen"},
                                                 {6, "%1 Einträge gefunden."},
                                                 {7, "Summe aller Exemplare: %1"},
                                                 {8, "Keine entsprechenden Zylinder gefunden"},
                                                 {9, "Schließung"},
                                                 {10, "verfügbare Schlüssel"},
                                                 {12, "Schlüssel aufrufen"},
                                                 {13, "Zylinder aufrufen"},
                                                 {14, "Länge"},
                                                 {15, "Summe verfügbarer Exemplare: %1"},
                                                 {16, "Schlüssel unter Mindestbestand"},
                                                 {17, "ausgegebene Schlüssel"},
                                                 {18, "verlorene Schlüssel"},
                                                 {19, "defekte Schlüssel"},
                                                 {20, "verfügbare Zylinder"},
                                                 {21, "ausgemusterte Zylinder"},
                                                 {22, "1 Eintrag gefunden."},
                                             });
    return table;
}

// True only when the whole trimmed text is one number: "12" passes, "12a" stops before the end and
// fails, and "+5" fails because from_chars takes no plus sign. After false, value must not be
// used: "12a" has already put 12 into it.
bool parseWhole(std::string_view text, long long& value)
{
    text = trimBlanks(text);
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool hasHoldingOfType(const TOwnersInfoList& holdings, std::int32_t holderType)
{
    return std::any_of(holdings.begin(), holdings.end(),
                       [holderType](const auto& h) { return h->holderType == holderType; });
}

// The holdings the categories look at, every holder type: read once a record, since a key issued to everyone has as
// many as the client has persons.
std::unique_ptr<TOwnersInfoList> holdingsOf(std::int32_t id)
{
    return LoadHoldersOf(id, 0, true);
}

// The one rule for each category, used for the list and for single records. The holdings are
// filled in only when a rule asks for them, so the caller may get the pointer back still null;
// when it is set, the caller can use the list again instead of reading it twice.
bool categoryHolds(TMiniDB& db, int category, std::int32_t id, std::unique_ptr<TOwnersInfoList>& holdings)
{
    const auto holdsType = [&](std::int32_t holderType) {
        if (!holdings)
            holdings = holdingsOf(id);
        return hasHoldingOfType(*holdings, holderType);
    };
    switch (category) {
    case kbAllKeys:
    case kbAllCylinders:
        return true;
    case kbAvailableKeys:
        // The class is looked up because the candidates of a key list may be key rings as well as
        // keys.
        return StockCount(id, db.getClass(id)) > 0;
    case kbAvailableCylinders:
        return StockCount(id, kKindCylinder) > 0;
    case kbBelowMinimum:
        return BelowMinimumStock(id, true);
    case kbIssuedKeys:
        // A key on a key ring alone is not issued: it needs a person link and a person's holding.
        return db.hasLinks(id, kKindPerson) && holdsType(kHolderPerson);
    case kbLostKeys:
        return holdsType(kHolderLost);
    // Both categories test the same holder type; only the class of the candidates tells defective
    // keys from retired cylinders.
    case kbDefectiveKeys:
    case kbRetiredCylinders:
        return holdsType(kHolderRetired);
    // The separator entry kbNothing and unknown numbers end here and hold no record.
    default:
        return false;
    }
}

// The distinct persons holding the record, in holding order, with their holdings' remarks.
using TPersonHolders = std::vector<std::pair<std::int32_t, std::vector<std::string>>>;

// Groups by person: holdings of persons 7, 9, 7 with remarks a, b, c become (7: a, c), (9: b). Ids
// and remarks are copied, so the result outlives the holdings.
TPersonHolders personHolders(const TOwnersInfoList& holdings)
{
    TPersonHolders holders;
    // A key issued to everyone has as many holders as holdings: each is found by its id, not by a look along the list.
    std::unordered_map<std::int32_t, std::size_t> placeOf;
    for (const auto& h : holdings) {
        // Other holder types, and person holdings without a positive id, give no holder.
        if (h->holderType != kHolderPerson || h->holderId <= 0)
            continue;
        const auto holder = static_cast<std::int32_t>(h->holderId);
        // An id seen before keeps its old index, as try_emplace leaves an existing entry alone;
        // holders.size() is stored only for a new id, whose entry is appended right after. An
        // index is kept rather than a pointer because the vector may move its entries as it grows.
        const auto [place, added] = placeOf.try_emplace(holder, holders.size());
        if (added)
            holders.emplace_back(holder, std::vector<std::string>{});
        holders[place->second].second.push_back(h->remark);
    }
    return holders;
}

std::string blank(const std::string& text)
{
    return " " + text;
}

// One remark for several holdings: the several-text when they differ.
std::string commonRemark(const std::vector<std::string>& remarks)
{
    if (remarks.empty())
        return {};
    // Comparing with the first remark is enough. An empty remark counts as a text of its own: "a"
    // and "" differ and give the several-text.
    for (const std::string& r : remarks)
        if (r != remarks.front())
            return KeyBoxSeveralText();
    return remarks.front();
}

TSearchLikeGoogle phraseOf(const std::string& text, bool sanitized)
{
    TSearchLikeGoogle phrase;
    if (sanitized)
        phrase.TermTransform = [](const std::u16string& s) { return SanitizedName(s); };
    phrase.SetPhrase(trimBlanks(text));
    return phrase;
}

} // namespace

std::string KeyBoxText(int n)
{
    return keyBoxTexts().text(n);
}

std::vector<int> KeyBoxCategories(bool minimumStockSetting)
{
    std::vector<int> list{kbAllKeys, kbAvailableKeys};
    if (minimumStockSetting)
        list.push_back(kbBelowMinimum);
    // The separator parts the key categories from the cylinder ones; its caption is the empty text
    // KeyBoxCategoryText returns by default.
    list.insert(list.end(), {kbIssuedKeys, kbLostKeys, kbDefectiveKeys, kbNothing, kbAllCylinders, kbAvailableCylinders,
                             kbRetiredCylinders});
    return list;
}

std::string KeyBoxCategoryText(int category)
{
    switch (category) {
    case kbAllKeys:
        return TextKeys().Text;
    case kbAvailableKeys:
        return KeyBoxText(10);
    case kbBelowMinimum:
        return KeyBoxText(16);
    case kbIssuedKeys:
        return KeyBoxText(17);
    case kbLostKeys:
        return KeyBoxText(18);
    case kbDefectiveKeys:
        return KeyBoxText(19);
    case kbAllCylinders:
        return TextLockCylinders().Text;
    case kbAvailableCylinders:
        return KeyBoxText(20);
    case kbRetiredCylinders:
        return KeyBoxText(21);
    default:
        return {};
    }
}

// Applies the list's rule to one record but checks neither its class nor whether it is active:
// kbAllKeys accepts any id once a database is open. The caller must pass a record that fits the
// category. Without a database the answer is false.
bool KeyBoxCategoryHolds(int category, std::int32_t id)
{
    TMiniDB* db = transfer::openDatabase();
    std::unique_ptr<TOwnersInfoList> holdings;
    return db && categoryHolds(*db, category, id, holdings);
}

std::string KeyBoxStockSeparator()
{
    return " " + CoreText(97) + " ";
}

std::string KeyBoxSeveralText()
{
    return " (" + TranslateFromGerman("mehrere").Text + ")";
}

// With the separator " von ", count "3" and total "7" give "3 von   7 ", and total "12" gives "3
// von 12 ". An empty total becomes "0" first and is then padded like any other single character.
std::string KeyBoxStockText(const std::string& count, const std::string& total, const std::string& separator)
{
    std::string shownTotal = total.empty() ? "0" : total;
    if (shownTotal.size() == 1)
        shownTotal = "  " + shownTotal;
    return (count.empty() ? "0" : count) + separator + shownTotal + " ";
}

// A refused call leaves the remembered time alone, so frequent calls cannot put off the next
// reload: after a reload at second 0, calls at 4 and 10 are refused and one at 11 passes.
bool TReloadThrottle::due()
{
    const auto now = m_clock ? m_clock() : std::chrono::steady_clock::now();
    // m_started is needed because m_last starts at the clock's epoch, which may lie less than 10
    // seconds back and would then block the first reload.
    if (m_started && now - m_last <= std::chrono::seconds(10))
        return false;
    m_started = true;
    m_last = now;
    return true;
}

// Fixes the column numbers first, since headings and cells are addressed by them, then filters the
// candidates, sorts the kept ones and turns each into one or more rows. With kbNothing or without
// a database the headings and the sum text are still filled, so the window gets a complete, empty
// list.
TKeyBoxList BuildKeyBoxList(const TKeyBoxFilter& filter)
{
    TKeyBoxList list;
    const int category = filter.category;
    list.cylinders = category >= kKeyBoxFirstCylinderCategory;

    // Columns.
    int column = 5;
    // Columns 0 to 4 are fixed, the rest move up as optional ones appear. Issued keys with a
    // minimum column get minimum 5, holders 6, cabinet 7, hook 8 and remark 9; a cylinder list
    // gets cabinet 5, hook 6 and remark 7.
    if (!list.cylinders && filter.minimumColumn)
        list.minimumColumn = column++;
    if (category == kbIssuedKeys)
        list.holdersColumn = column++;
    list.cabinetColumn = column++;
    list.hookColumn = column++;
    list.remarkColumn = column;
    // The remark is the last column and so sets the size. A new column must take its number before
    // it, or its heading and cells would lie outside the vectors.
    list.headings.resize(static_cast<std::size_t>(list.remarkColumn + 1));
    auto heading = [&list](int col, std::string text) {
        list.headings[static_cast<std::size_t>(col)] = std::move(text);
    };
    heading(0, blank(list.cylinders ? TextLockCylinders().Text : TextKeys().Text));
    heading(1, blank(KeyBoxText(9)));
    heading(2, blank(list.cylinders ? KeyBoxText(14) : KeyBoxText(1)));
    heading(3, blank(CoreText(1)));
    heading(kKeyBoxStockColumn, KeyBoxText(2) + " ");
    if (list.minimumColumn >= 0)
        heading(list.minimumColumn, "min. ");
    if (list.holdersColumn >= 0)
        heading(list.holdersColumn, blank(TextHolders().Text));
    heading(list.cabinetColumn, blank(TextKeyCabinet().Text));
    heading(list.hookColumn, blank(CoreText(99)));
    heading(list.remarkColumn, blank(CoreText(10)));

    TMiniDB* db = transfer::openDatabase();
    if (db && category != kbNothing) {
        // Candidates.
        TItemList candidates;
        (void)db->listActiveIdsOfClass(list.cylinders ? kKindCylinder : kKindKey, candidates);
        // Key rings join the keys as candidates and pass through the same filters, sort and sums.
        if (!list.cylinders && filter.withKeyRings) {
            TItemList rings;
            (void)db->listActiveIdsOfClass(kKindKeyRing, rings);
            for (TItemValue v : rings)
                (void)candidates.add(v);
        }
        const TSearchLikeGoogle name = phraseOf(filter.name, false);
        const TSearchLikeGoogle lockCode = phraseOf(filter.lockCode, false);
        // A length left in the filter has no effect on a key list, whose phrase is built from an
        // empty text.
        const TSearchLikeGoogle length = phraseOf(list.cylinders ? filter.length : std::string(), true);

        struct TKept {
            std::string sortKey;
            std::int32_t id = 0;
            TPersonHolders holders; // for the holders column, from the holdings the category read
        };
        // The sort key is worked out once a record here, not at each comparison of the sort.
        std::vector<TKept> kept;
        for (TItemValue v : candidates) {
            const auto id = static_cast<std::int32_t>(v);
            const std::string displayName = db->getDisplayName(id);
            if (!name.Matches(displayName))
                continue;
            if (lockCode.TermCount > 0 && !lockCode.Matches(db->getField(id, "k603")))
                continue;
            if (length.TermCount > 0 && !length.Matches(db->getField(id, "len")))
                continue;
            // kKeyBoxWithoutSystem needs no case of its own: it is 0 and so keeps the records
            // whose system is 0. Only kKeyBoxAllSystems switches the test off.
            if (filter.keySystem != kKeyBoxAllSystems && db->getKeySystem(id) != filter.keySystem)
                continue;
            if (filter.keyGroup != 0 && !db->isLinked(id, kKindGroup, filter.keyGroup))
                continue;
            if (filter.building != 0 && !hasDoorInBuilding(*db, id, filter.building, nullptr))
                continue;
            // The category comes last because it may read all holdings of the record; records
            // dropped by the tests above are spared that. The pointer is fresh for each record, so
            // no holdings carry over to the next one.
            std::unique_ptr<TOwnersInfoList> holdings;
            if (!categoryHolds(*db, category, id, holdings))
                continue;
            TPersonHolders holders;
            // Uses the holdings the category test has read, if any. Otherwise the temporary list
            // lives until the end of this statement, which is long enough because personHolders
            // copies what it returns.
            if (list.holdersColumn >= 0)
                holders = personHolders(holdings ? *holdings : *holdingsOf(id));
            kept.push_back({padNumbersForSort(displayName), id, std::move(holders)});
        }
        // Padded numbers let a plain text comparison put "K2" before "K10". The stable sort keeps
        // records of the same name in candidate order.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.sortKey < b.sortKey; });

        // Rows.
        const std::string separator = KeyBoxStockSeparator();
        const std::string several = KeyBoxSeveralText();
        for (TKept& record : kept) {
            const std::int32_t id = record.id;
            const std::uint8_t kind = db->getClass(id);
            TKeyBoxRow base;
            base.record = id;
            // Every row is a copy of base, so each has a cell for every heading; those not set
            // stay empty.
            base.cells.resize(list.headings.size());
            // Writes to base only. Rows copied from it do not follow later changes, so shared
            // cells must be filled before the first copy is made.
            auto cell = [&base](int col) -> std::string& { return base.cells[static_cast<std::size_t>(col)]; };
            cell(0) = blank(db->getDisplayName(id));
            cell(1) = blank(db->getField(id, "k603"));
            cell(2) = blank(list.cylinders ? db->getField(id, "len") : KeyTypeAbbrev(id));
            cell(3) = blank(KeySystemNameOfItem(id));
            const std::string minimum = db->getField(id, "min");
            if (list.minimumColumn >= 0)
                cell(list.minimumColumn) = minimum + " ";
            // The memo's lines stay in the cell, so that an export of the grid carries them; the grid draws them
            // on one line.
            cell(list.remarkColumn) = blank(RemarkLinesText(id));

            TItemList cabinets;
            db->getLinks(id, kKindCabinet, cabinets);
            std::vector<std::int32_t> cabinetIds;
            // Only links to records of the cabinet class count, as the number of ids decides below
            // between a name, the several-text and several rows.
            for (TItemValue c : cabinets)
                if (db->getClass(static_cast<std::int32_t>(c)) == kKindCabinet)
                    cabinetIds.push_back(static_cast<std::int32_t>(c));
            // A copy of the record: clang before 16 cannot capture a structured binding.
            auto placeIn = [&, record = id](TKeyBoxRow& row, std::int32_t cabinet) {
                row.cells[static_cast<std::size_t>(list.cabinetColumn)] = blank(db->getDisplayName(cabinet));
                row.cells[static_cast<std::size_t>(list.hookColumn)] = blank(CabinetPosition(record, cabinet));
            };
            // One cabinet shows its name and hook. With several the hook stays empty, unless the
            // rows are split by cabinet and placeIn fills both cells for each row.
            if (cabinetIds.size() == 1)
                placeIn(base, cabinetIds.front());
            else if (cabinetIds.size() > 1)
                cell(list.cabinetColumn) = several;

            // Each branch below must leave at least one row, since rows.front() is taken
            // afterwards without a check.
            std::vector<TKeyBoxRow> rows;
            // The holders column goes first: where it is present, cabinetsMultiLine has no effect
            // and several cabinets stay one several-text.
            if (list.holdersColumn >= 0) {
                const TPersonHolders holders = std::move(record.holders);
                if (filter.holdersMultiLine && !holders.empty()) {
                    for (const auto& [holder, remarks] : holders) {
                        TKeyBoxRow row = base;
                        row.holder = holder;
                        row.cells[static_cast<std::size_t>(list.holdersColumn)] = blank(db->getDisplayName(holder));
                        // In a person's row the remark of the holdings replaces the record's memo
                        // set in base. Two holdings with remarks "a" and "a" show "a", with "a"
                        // and "b" the several-text.
                        row.cells[static_cast<std::size_t>(list.remarkColumn)] = blank(commonRemark(remarks));
                        rows.push_back(std::move(row));
                    }
                } else {
                    // In the single row the holder id is set only for exactly one person; for none
                    // or several it stays 0. The remark cell keeps the record's memo.
                    if (holders.size() == 1) {
                        base.holder = holders.front().first;
                        cell(list.holdersColumn) = blank(db->getDisplayName(base.holder));
                    } else if (holders.size() > 1) {
                        cell(list.holdersColumn) = several;
                    }
                    rows.push_back(base);
                }
            } else if (filter.cabinetsMultiLine && cabinetIds.size() > 1) {
                for (std::int32_t cabinet : cabinetIds) {
                    TKeyBoxRow row = base;
                    placeIn(row, cabinet);
                    rows.push_back(std::move(row));
                }
            } else {
                rows.push_back(base);
            }

            // Stock, colours and sums on the first row.
            TKeyBoxRow& first = rows.front();
            const std::int32_t count = StockCount(id, kind);
            // Written after the rows were copied, so only the first one shows the stock: a key in
            // three cabinets has one filled stock cell and two empty ones.
            first.cells[kKeyBoxStockColumn] = KeyBoxStockText(StockCountText(id, kind), TotalText(id), separator);
            ++list.records;
            long long total = 0;
            // A total that is no whole number adds nothing to the sum, though the record is
            // counted and its text is shown.
            if (parseWhole(TotalText(id), total))
                list.sumTotal += total;
            // Negative stock is coloured but not subtracted: stocks of 5 and -2 give 5 available.
            // Zero gets no colour.
            if (count > 0) {
                list.sumAvailable += count;
                first.stockColour = kStockPositiveColour;
            } else if (count < 0) {
                first.stockColour = kStockNegativeColour;
            }
            if (list.minimumColumn >= 0 && BelowMinimumStock(id, false))
                first.minimumColour = kStockNegativeColour;
            // The flag is true by default, so it is cleared on all rows but the first.
            for (std::size_t i = 1; i < rows.size(); ++i)
                rows[i].firstOfRecord = false;
            for (TKeyBoxRow& row : rows)
                list.rows.push_back(std::move(row));
        }
    }
    // Only exactly one record takes the singular text; none takes the plural with 0. Two records
    // with totals 7 and 3, of which 4 are available, read in German "2 Einträge gefunden. Summe
    // aller Exemplare: 10, Summe verfügbarer Exemplare: 4".
    list.sumText = (list.records == 1 ? keyBoxTexts().text(22) : keyBoxTexts().text1(6, std::to_string(list.records))) +
                   " " + keyBoxTexts().text1(7, std::to_string(list.sumTotal)) + ", " +
                   keyBoxTexts().text1(15, std::to_string(list.sumAvailable));
    return list;
}
