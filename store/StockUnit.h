#pragma once
// The counting arithmetic of keys, key rings and cylinders, shared by the handover, stock, inventory and cabinet
// views and by the imports: a record's total, its stock count (pieces not handed out), the computed availability of
// cylinders, the minimum-stock test, quantities moved between a record and its split copies, the per-cabinet counts
// kept on cabinet links, and the stamp numbers of a key. Every routine reads MainDB; without an open database the
// readers answer empty or 0 and the writers change nothing.
//
// Fields (decimal texts): "total" pieces owned (keys, key rings, cylinders), "ccnt" cylinder pieces read only when
// "total" is empty, "cnt" stock count of keys and key rings, "min" minimum stock of keys, "embs" stamp numbers.
// Cylinders have no stored stock count. Cabinet link attributes on the record's side: "ct" pieces assigned to the
// cabinet, "tl" the cabinet views' second count, "po" the key's hook position.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class TItemList;
class TStringList;

// ---- totals and counts (a kind of 0 reads the record's own kind) ----

// "total", else "ccnt".
std::string TotalOrCcnt(std::int32_t id);
// TotalOrCcnt as a number: 1 when empty, 0 when not a number.
std::int32_t StockTotal(std::int32_t id);
// StockTotal minus the linked doors minus the pieces held by key holders, lost, retired or on key rings. With
// notBelowZero a negative result becomes 0.
std::int32_t CylinderAvailable(std::int32_t cylinder, bool notBelowZero);
// Cylinders TotalOrCcnt, other records "total".
std::string TotalText(std::int32_t id);
// Cylinders their availability in decimal (may be negative), other records "cnt".
std::string StockCountText(std::int32_t id, std::uint8_t kind);
// Cylinders their availability, other records "cnt" as a number (0 when empty or not a number).
std::int32_t StockCount(std::int32_t id, std::uint8_t kind);
// Writes "cnt"; cylinders have no stored count and are left alone.
void SetStockCount(std::int32_t id, std::string_view text, std::uint8_t kind);
// False when "min" is empty, not a number or negative; else StockCount < minimum (+ 1 with oneMore).
bool BelowMinimumStock(std::int32_t id, bool oneMore);
// Whether to ask before a stock count goes below zero; asked for every record.
bool WarnNegativeStock(std::int32_t id);
// The question every change asks before a stock goes below zero: core text 111 ("Der neue Bestand wird negativ ...
// Trotzdem fortsetzen?"), its line break made.
std::string StockBelowZeroQuestion();
// The one check of every change that lowers a stock (a handover, a retirement, new marked copies, a lowered total):
// when the new stock is below zero and the record is asked for, the question as an error box with Yes and Cancel,
// with preface as a line of its own before it when given. True when the stock stays at zero or above, when nothing
// is asked, or when the user answered Yes. Asked before the change takes its write access.
bool StockBelowZeroAccepted(std::int32_t id, std::int64_t newStock, std::string_view preface = {});

// A planned change of cylinder stock, gathered before the change takes its write access: the doors a cylinder gains
// (a door holds one piece) or loses, and the total it is given. Id 0 stands for a cylinder the change creates.
// Every path that links doors to cylinders or lowers a cylinder's total gathers its change here and asks through
// accepted(), so that no such path takes an availability below zero unasked.
class TCylinderStockChange
{
public:
    void gainDoors(std::int32_t cylinder, int doors);
    void setTotal(std::int32_t cylinder, std::string total);
    // The record's links of linkKind become ids: counted where a door meets a cylinder, ignored otherwise.
    void setLinks(std::int32_t record, std::uint8_t recordKind, std::uint8_t linkKind, const TItemList& ids);
    // StockBelowZeroAccepted for each cylinder whose availability the change lowers below zero, in id order; false
    // at the first that is not accepted. A cylinder already below zero is asked only when the change lowers it more.
    bool accepted() const;
    // The availability the change leaves the cylinder.
    std::int64_t availableAfter(std::int32_t cylinder) const;

private:
    struct TPlanned {
        int doors = 0;
        bool totalSet = false;
        std::string total;
    };
    std::map<std::int32_t, TPlanned> m_cylinders;
};

// ---- split copies ----

// Moves a signed amount of stock from the daughter's mother to the daughter under the write access, with both
// records locked: the daughter's "cnt" and "total" grow by it, the mother's "cnt" shrinks by it (the mother's total
// stays). False without mother or when the write access is refused (the blocked-access message is shown); true
// otherwise, also when another workstation holds one of the two records (nothing changes then). Amount 0: true.
bool MoveDaughterQuantity(std::int32_t daughter, std::int32_t amount);
// Gives up to n pieces of the daughter's stock back to its mother; answers the daughter's "total" afterwards
// (0 when not a number). 0 without mother.
std::int32_t ReturnDaughterQuantity(std::int32_t daughter, std::int32_t n);

// ---- cabinet links ----

// Adds the signed delta to the "ct" (or "tl") attribute of the record's link to the cabinet when the partner is a
// cabinet and the attribute holds a number; an empty or non-numeric attribute is left alone.
void AddCabinetLinkCt(std::int32_t record, std::int32_t cabinet, std::int32_t delta);
void AddCabinetLinkTl(std::int32_t record, std::int32_t cabinet, std::int32_t delta);
// The link's "po"; when empty, the key's own "cabpos" if the key lies in exactly this one cabinet; else empty.
std::string CabinetPosition(std::int32_t key, std::int32_t cabinet);
// The first key of the cabinet (other than excludedKey) whose CabinetPosition equals position exactly; 0 when none.
std::int32_t FindKeyAtCabinetPosition(std::int32_t cabinet, std::string_view position, std::int32_t excludedKey);
constexpr int kCtSumDiffers = 1;
constexpr int kTlSumDiffers = 2;
// Sums "ct" and "tl" over the record's cabinet links. Bit kCtSumDiffers when ctText is given, every cabinet link
// has a "ct" and ctText's number differs from the sum; kTlSumDiffers likewise. 0 when both texts are empty (sums
// stay 0) and for a record without cabinets.
int CabinetLinkSumsDiffer(std::int32_t record, std::string_view ctText, std::string_view tlText, std::int32_t& ctSum,
                          std::int32_t& tlSum);

// ---- stamp numbers ("embs": number, char 11, text, char 9 per entry) ----

constexpr char kStampTextSeparator = '\x0B';
constexpr char kStampEntryEnd = '\t';

// Clears the list and adds the stamp number of every entry that has one.
void FillStampList(std::int32_t key, TStringList& list);
// Gives the entry of that number (compared without letter case) the given spelling and, when text is not empty, the
// text; appends a new entry when none matched. Stored only when a text was set or an entry appended.
void SetStampEntry(std::int32_t key, std::string_view number, std::string_view text);
