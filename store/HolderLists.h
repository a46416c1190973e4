#pragma once
// Holder lists: who holds how many of a key or key ring, kept as text in the record's "own" field. Every handover
// changes such a list through ChangeHolding, the one writer; the deadlines view, the holder page, stock counts,
// documents and imports read it through TOwnersInfoList. A list is a short-lived working copy of MainDB's field.
//
// One holding in the text: holder letter ("A" + holder type), holder id, "=", then twelve "|"-separated fields:
// quantity|date|deadline|remark|document number|copy id|protocol id|time|cabinet id|GUID|receipt date|receipt GUID
// Holdings are separated by ";". Trailing empty fields are left out; texts contain neither separator.
#include "foundation/DateUnit.h"
#include "foundation/ErrorUnit.h"
#include "foundation/ItemListUnit.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TOwnersInfoList;
class TStringList;

// Holder types (handover endpoints). Holdings carry 4 to 7; 4 and 7 are mirrored by record links.
constexpr std::int32_t kHolderNotSet = 0;
constexpr std::int32_t kHolderSupplier = 1;
constexpr std::int32_t kHolderStock = 2;
constexpr std::int32_t kHolderCabinet = 3;
constexpr std::int32_t kHolderPerson = 4;
constexpr std::int32_t kHolderLost = 5;
constexpr std::int32_t kHolderRetired = 6;
constexpr std::int32_t kHolderKeyRing = 7;

struct THolderRef {
    std::int32_t holderType = kHolderNotSet;
    std::int64_t holderId = 0;
};

// The entry head of a holder: letter and decimal id ("E1234").
std::string HolderKeyOf(std::int32_t holderType, std::int64_t holderId);

// One holding. Plain data with the entry codec; the list owns it.
class TOwnerInfo
{
public:
    std::int64_t item = 0;            // the record whose "own" field holds this holding
    TOwnersInfoList* owner = nullptr; // observed
    std::string text;                 // the entry as last read or written
    std::string holderKey;            // "E1234"
    std::int32_t action = 0;          // 0: follows from the holder type
    std::int32_t holderType = kHolderNotSet;
    std::int64_t holderId = 0;
    std::int64_t cabinetId = 0; // where a take-back returns the key; 0 none
    std::string quantity;
    std::string date;     // yyyy-mm-dd
    std::string time;     // hh:nn:ss
    std::string deadline; // yyyy-mm-dd, empty for none
    std::string remark;
    std::string documentNumber;
    std::string copyId;
    std::string protocolId;
    std::string guid;
    std::string receiptDate;
    std::string receiptGuid;
    std::string laterFields; // what follows the twelve fields ("|" between its pieces), kept for the rewrite

    // The entry text. newGuid gives a holding without GUID a new one first; keep stores the result in text.
    std::string toText(bool newGuid, bool keep);
    // Reads one entry: Ok, DataError (no "=" at position 3 or later) or NoError (skipped by the filter or because
    // lost and retired holdings are not wanted).
    [[nodiscard]] Status parse(std::string_view entry, std::int64_t item, std::int64_t holderFilter, bool includeAll);
    // Every field but the owner.
    [[nodiscard]] std::unique_ptr<TOwnerInfo> Clone() const;
    // The action a document shows: the stored one, else the one that leads to this holder type.
    std::int32_t effectiveAction() const;

    // Document placeholders of one holding into values ("name=value" lines, replaced when present) and the ids of
    // item, holder and cabinet under their kinds (table cleared first). Nothing without a holding.
    static void fillPlaceholders(const TOwnerInfo* holding, bool defaultDeadline, TStringList& values,
                                 TIdsByKind& idsByKind);
};

// The holdings of one record. Owns them; sorted by date after every parse.
class TOwnersInfoList
{
public:
    std::int64_t item = 0;
    std::int64_t holderFilter = 0; // 0: all holders
    bool includeAll = false;       // lost and retired holdings read too
    Status status = Status::Ok;    // of the last parse: Ok, DataError or IncompleteData

    TOwnersInfoList() = default;
    TOwnersInfoList(const TOwnersInfoList&) = delete;
    TOwnersInfoList& operator=(const TOwnersInfoList&) = delete;

    // Reads a whole "own" text; bad entries are reported in "Error OwnerList.txt" in the data folder.
    bool parse(std::string_view text, std::int64_t item, std::int64_t holderFilter, bool includeAll);
    // Reads the item's "own" field of MainDB; false without a database or for item 0.
    bool load(std::int64_t item, std::int64_t holderFilter, bool includeAll);
    bool loadOf(std::int64_t item);
    // Every holding's entry (missing GUIDs given), joined by ";".
    std::string toText();
    // Writes the list back to the item under the write access and the item's record lock. Refused for an
    // incomplete list, and when the stored list changed since this one was read (another workstation's holdings
    // would be lost); true when the field holds this list afterwards.
    bool save();

    TOwnerInfo* findByText(std::string_view text) const;
    // Found through an index on long lists (a key issued to thousands), so that a handover does not search them.
    TOwnerInfo* findByGuid(std::string_view guid) const;
    bool containsHolder(std::string_view holderKey) const;
    TOwnerInfo* findBestMatch(std::string_view holderKey, std::string_view dateText,
                              std::string_view documentNumber) const;
    bool assignMissingGuids();
    bool hasHoldingWithoutGuid() const;
    void sortByDate();
    void sortByDeadline();

    // The holdings of one holder (any holder type) in list order.
    std::vector<TOwnerInfo*> holdingsOfHolder(std::int64_t holderId) const;
    // Moves a holding whose date changed, or which was added last, to where the sort by date puts it; the other
    // holdings are in date order.
    void settle(const TOwnerInfo* holding);

    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    TOwnerInfo* at(int index) const;
    TOwnerInfo* add(std::unique_ptr<TOwnerInfo> holding);
    TOwnerInfo* insert(int index, std::unique_ptr<TOwnerInfo> holding);
    int indexOf(const TOwnerInfo* holding) const;
    // Takes the holding out without freeing it (null when it is not in the list).
    std::unique_ptr<TOwnerInfo> extract(const TOwnerInfo* holding);
    void remove(const TOwnerInfo* holding);
    void clear();
    // The "own" text this list was read from: a save refuses when the stored value moved on meanwhile.
    const std::string& readText() const { return m_readText; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Made a copy of a kept list (store/HeldHolderLists.cpp): the version of the list it was copied from.
    void setKeptVersion(std::uint64_t version) { m_keptVersion = version; }
    std::uint64_t keptVersion() const { return m_keptVersion; }

private:
    void buildIndex() const;
    void indexAdded(TOwnerInfo* holding) const;
    void indexRemoved(const TOwnerInfo* holding) const;
    TOwnerInfo* scanForGuid(std::string_view guid) const;

    // A deque: a bulk change taking the holdings out one by one from the front moves none of the others.
    std::deque<std::unique_ptr<TOwnerInfo>> m_items;
    // Where indexOf found a holding last: the next one of a change going along the list lies beside it.
    mutable int m_lastFound = 0;
    std::string m_readText;
    std::uint64_t m_keptVersion = 0;
    // Built on the first look-up in a long list; a holding given a GUID later is found by a search and added.
    mutable bool m_indexed = false;
    mutable std::unordered_map<std::string, TOwnerInfo*> m_byGuid;
    mutable std::unordered_map<std::int64_t, std::vector<TOwnerInfo*>> m_byHolder; // in the order added
};

// A new list loaded with TOwnersInfoList::load (also when loading failed).
[[nodiscard]] std::unique_ptr<TOwnersInfoList> LoadHoldersOf(std::int64_t item, std::int64_t holderFilter,
                                                             bool includeAll);

// The one writer of holdings. matchExisting ends or changes the holding with matchGuid (else the best match of the
// holder by date and document number); otherwise a new holding is made. Dates are packed: date 0 keeps the date
// (today for a new holding); deadline 0 keeps it, a negative one removes it. Empty texts and cabinet 0 keep their
// fields; a remark or copy id starting with U+00FF replaces (or clears) instead of adding. guid receives the
// holding's GUID, empty when it was removed. The whole change runs under the write access after a reload, so it
// always applies to the current list. False when nothing could be written.
bool ChangeHolding(std::string& guid, std::int64_t item, bool matchExisting, THolderRef holderRef,
                   std::int64_t quantityChange, TPackedDate date, TPackedDate deadline, std::string_view remark,
                   std::string_view documentNumber, std::string_view copyId, std::string_view protocolId,
                   std::string_view time, std::int64_t cabinetId, std::string_view matchGuid);

// Takes back the last ChangeHolding of the item in the save under way (an update bracket), when its next change
// failed: the loss that ends a holding and cannot add the lost one. False when there is nothing to take back.
bool UndoLastHoldingChange(std::int64_t item);

// Gives the item's holdings without GUID one, saves, and answers the GUID of the holding whose text is holdingText.
bool AssignHoldingGuid(std::int64_t item, std::string_view holdingText, std::string& guid);

// ---- questions about holdings ----
std::string HolderDisplayText(THolderRef holderRef);
[[nodiscard]] std::unique_ptr<TItemList> HolderIdsOfType(std::int64_t item, std::int32_t holderType);
bool HasHoldingWithCopyId(std::int64_t item, std::string_view copyId);
std::int64_t CountHoldings(std::int64_t item, std::int32_t holderType, bool sumQuantities);
// The quantity out of stock: holdings of types 4 to 7.
std::int64_t CountIssuedQuantity(std::int64_t item);
void CollectCopyIds(std::int64_t item, TStringList& strings);
std::string HolderCopyIdsText(std::int64_t item, std::int64_t holderId);

// ---- record links of issued holdings ----
int RepairHolderLinks(std::int64_t item);
int RepairHolderLinksOfClass(std::uint8_t kind);
int RepairAllHolderLinks();

// The holdings of all active keys and key rings due by the limit (untilDate when 1 or more, else today + daysAhead),
// optionally only of persons of one department. Record order, then date order; empty without an open MainDB.
[[nodiscard]] std::unique_ptr<TOwnersInfoList> ListDueHoldings(int daysAhead, TPackedDate untilDate,
                                                               std::string_view department);
