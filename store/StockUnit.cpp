/*
 * Works out how many pieces of a record are in stock and carries out changes to those figures. A
 * cylinder's stock is derived each time from its total, its linked doors and the issued pieces in
 * "own"; other kinds keep theirs in "cnt". TCylinderStockChange collects planned door links and
 * totals, and accepted() must run before they are written, because it compares the plan with what
 * the database holds now. Further down, pieces move between a split copy and its mother under the
 * write access, counts on cabinet links are kept and checked, and stamp entries are read from and
 * written to "embs". The data is reached through stockDb(), which is null while no database is
 * open.
 */
#include "store/StockUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace
{

constexpr int kTextStockBelowZero = 111;

TMiniDB* stockDb()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

// A whole decimal text with an optional "-"; nothing for empty text, blanks or anything else.
std::optional<std::int32_t> decimal(std::string_view text)
{
    std::int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (text.empty())
        return std::nullopt;
    auto [end, error] = std::from_chars(first, last, value);
    // "12 " stops the parser at the blank, so end falls short of last and the text is refused. A
    // number beyond 32 bits comes back as an error instead of being cut to fit.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

// Makes missing and damaged text the same 0. Where the difference matters, as for "min" or a
// cabinet link's count, decimal() is asked directly.
std::int32_t decimalOr0(std::string_view text)
{
    return decimal(text).value_or(0);
}

// Kind 0 means the caller does not know the kind, so it is looked up.
std::uint8_t kindOf(TMiniDB& db, std::int32_t id, std::uint8_t kind)
{
    return kind != 0 ? kind : db.getClass(id);
}

// The pieces out of stock: the quantities of the holdings of holder types 4 to 7 (letters E to H) in "own". An
// entry whose "=" stands before its third character is damaged and counts nothing.
std::int32_t issuedQuantity(TMiniDB& db, std::int32_t id)
{
    const std::string own = db.getField(id, "own");
    std::int32_t sum = 0;
    std::size_t start = 0;
    // "E12=3|x;H7=2;A4=9" gives 5: E is type 4 and counts 3, the part from "|" on being cut off; H
    // is type 7 and counts 2; A is type 0 and is passed over. Empty entries have no "=" and add
    // nothing.
    while (start <= own.size()) {
        std::size_t end = own.find(';', start);
        if (end == std::string::npos)
            end = own.size();
        const std::string_view entry(own.data() + start, end - start);
        const std::size_t equals = entry.find('=');
        if (equals != std::string_view::npos && equals >= 2) {
            const int holderType = static_cast<unsigned char>(entry[0]) - 65;
            if (holderType >= 4 && holderType <= 7) {
                std::string_view quantity = entry.substr(equals + 1);
                quantity = quantity.substr(0, quantity.find('|'));
                sum += decimalOr0(quantity);
            }
        }
        start = end + 1;
    }
    return sum;
}

void addToCabinetLinkAttr(std::int32_t record, std::int32_t cabinet, std::int32_t delta, std::string_view name)
{
    TMiniDB* db = stockDb();
    if (!db || db->getClass(cabinet) != kKindCabinet)
        return;
    // Only a count that is already there is changed. A link without one stays without, which
    // CabinetLinkSumsDiffer takes as a sign that the sum cannot be compared.
    const std::optional<std::int32_t> value = decimal(db->getLinkAttr(record, cabinet, name));
    if (!value)
        return;
    (void)db->setLinkAttr(record, cabinet, name, std::to_string(*value + delta));
}

} // namespace

// ---- totals and counts ----

std::string TotalOrCcnt(std::int32_t id)
{
    TMiniDB* db = stockDb();
    if (!db)
        return {};
    // Only an empty "total" falls back to "ccnt"; a stored "0" stands.
    std::string total = db->getField(id, "total");
    return total.empty() ? db->getField(id, "ccnt") : total;
}

// A record with neither figure counts as one piece, while unreadable text counts as 0. Without an
// open database the text is empty too, so the answer is 1 then as well.
std::int32_t StockTotal(std::int32_t id)
{
    const std::string text = TotalOrCcnt(id);
    return text.empty() ? 1 : decimalOr0(text);
}

std::int32_t CylinderAvailable(std::int32_t cylinder, bool notBelowZero)
{
    TMiniDB* db = stockDb();
    if (!db)
        return 0;
    // A total of 10 with 7 doors and 4 pieces issued gives -1. The shortage is passed on as it is
    // unless notBelowZero asks for 0.
    const std::int64_t available =
        std::int64_t{StockTotal(cylinder)} - db->countLinks(cylinder, kKindDoor) - issuedQuantity(*db, cylinder);
    if (notBelowZero && available < 0)
        return 0;
    return static_cast<std::int32_t>(available);
}

std::string TotalText(std::int32_t id)
{
    TMiniDB* db = stockDb();
    if (!db)
        return {};
    // Only a cylinder falls back to "ccnt"; for other kinds an empty "total" stays empty.
    return db->getClass(id) == kKindCylinder ? TotalOrCcnt(id) : db->getField(id, "total");
}

std::string StockCountText(std::int32_t id, std::uint8_t kind)
{
    TMiniDB* db = stockDb();
    if (!db)
        return {};
    if (kindOf(*db, id, kind) == kKindCylinder)
        return std::to_string(CylinderAvailable(id, false));
    // The text is handed back as stored, so an empty count stays empty here where StockCount makes
    // it 0.
    return db->getField(id, "cnt");
}

std::int32_t StockCount(std::int32_t id, std::uint8_t kind)
{
    TMiniDB* db = stockDb();
    if (!db)
        return 0;
    if (kindOf(*db, id, kind) == kKindCylinder)
        return CylinderAvailable(id, false);
    return decimalOr0(db->getField(id, "cnt"));
}

// Does nothing for a cylinder: its stock follows from total, doors and issued pieces, so there is
// no count to store.
void SetStockCount(std::int32_t id, std::string_view text, std::uint8_t kind)
{
    TMiniDB* db = stockDb();
    if (!db || kindOf(*db, id, kind) == kKindCylinder)
        return;
    db->setField(id, "cnt", text);
}

bool BelowMinimumStock(std::int32_t id, bool oneMore)
{
    TMiniDB* db = stockDb();
    if (!db)
        return false;
    // An empty, unreadable or negative "min" means the record has no minimum.
    std::optional<std::int32_t> minimum = decimal(db->getField(id, "min"));
    if (!minimum || *minimum < 0)
        return false;
    // With a minimum of 5, a stock of 5 is not below it; with oneMore the limit is 6 and the same
    // stock is. The sum in 64 bits cannot overflow at the largest minimum.
    const std::int64_t limit = std::int64_t{*minimum} + (oneMore ? 1 : 0);
    return StockCount(id, 0) < limit;
}

bool WarnNegativeStock(std::int32_t /*id*/)
{
    return true;
}

std::string StockBelowZeroQuestion()
{
    std::string text = CoreText(kTextStockBelowZero);
    lngReplacePlaceholder(text, "#13#", "\r");
    return text;
}

bool StockBelowZeroAccepted(std::int32_t id, std::int64_t newStock, std::string_view preface)
{
    if (newStock >= 0 || !WarnNegativeStock(id))
        return true;
    std::string text = StockBelowZeroQuestion();
    if (!preface.empty())
        text = std::string(preface) + "\r" + text;
    // Any answer other than Yes refuses the change.
    return askErrorYesCancel(text) == mrYes;
}

// Adds up over several calls; a negative number stands for doors taken away.
void TCylinderStockChange::gainDoors(std::int32_t cylinder, int doors)
{
    m_cylinders[cylinder].doors += doors;
}

void TCylinderStockChange::setTotal(std::int32_t cylinder, std::string total)
{
    TPlanned& planned = m_cylinders[cylinder];
    // Marks the total as planned even when its text is empty, since an empty total counts as one
    // piece and may differ from the stored one. A later call replaces an earlier one.
    planned.totalSet = true;
    planned.total = std::move(total);
}

void TCylinderStockChange::setLinks(std::int32_t record, std::uint8_t recordKind, std::uint8_t linkKind,
                                    const TItemList& ids)
{
    TMiniDB* db = stockDb();
    const bool cylinderOwner = recordKind == kKindCylinder && linkKind == kKindDoor;
    if (!db || !(cylinderOwner || (recordKind == kKindDoor && linkKind == kKindCylinder)))
        return;
    // Record 0 is not stored yet and has no links, so each id counts as added.
    TItemList now;
    if (record != 0)
        db->getLinks(record, linkKind, now);
    // A partner linked now and not in ids is a link removed, one in ids and not linked now a link added.
    const auto count = [&](std::int32_t partner, int doors) { gainDoors(cylinderOwner ? record : partner, doors); };
    // A cylinder linked to doors 3 and 4 that gets 4, 5 and 6 gains two and loses one, +1 for
    // itself. Seen from a door, each cylinder added or removed gets its own +1 or -1.
    for (TItemValue partner : ids)
        if (now.indexOf(partner) < 0)
            count(static_cast<std::int32_t>(partner), 1);
    for (TItemValue partner : now)
        if (ids.indexOf(partner) < 0)
            count(static_cast<std::int32_t>(partner), -1);
}

std::int64_t TCylinderStockChange::availableAfter(std::int32_t cylinder) const
{
    const auto found = m_cylinders.find(cylinder);
    // Cylinder 0 is one not stored yet: it starts as one piece without doors.
    const std::int64_t now = cylinder == 0 ? 1 : CylinderAvailable(cylinder, false);
    if (found == m_cylinders.end())
        return now;
    const TPlanned& planned = found->second;
    std::int64_t available = now - planned.doors;
    if (planned.totalSet) {
        // The old total is already part of now, so only the difference is added. With total 5 and
        // 3 doors, now is 2; one more door and a total of "8" give 2 - 1 + (8 - 5) = 4.
        const std::string total = trimStr(planned.total);
        available += std::int64_t{total.empty() ? 1 : decimalOr0(total)} - (cylinder == 0 ? 1 : StockTotal(cylinder));
    }
    return available;
}

bool TCylinderStockChange::accepted() const
{
    for (const auto& [cylinder, planned] : m_cylinders) {
        const std::int64_t after = availableAfter(cylinder);
        const std::int64_t before = cylinder == 0 ? 0 : CylinderAvailable(cylinder, false);
        // Only a plan that lowers the stock asks: a cylinder going from -2 to -1 passes silently,
        // one going from -2 to -3 does not. The first refusal ends the check, so later cylinders
        // are not asked about.
        if (after < before && !StockBelowZeroAccepted(cylinder, after))
            return false;
    }
    return true;
}

// ---- split copies ----

bool MoveDaughterQuantity(std::int32_t daughter, std::int32_t amount)
{
    if (amount == 0)
        return true;
    TMiniDB* db = stockDb();
    if (!db || db->motherOf(daughter) <= 0)
        return false;
    // Taken before the reload, so that the figures read afterwards are those the new ones are
    // worked out from.
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowWriteAccessRefused();
        return false;
    }
    (void)db->reloadDB();
    // Declared after access and therefore destroyed before it: the bracket closes while the write
    // access is still held.
    TUpdateBracket update(*db);
    // The mother as the file now has it: another workstation may have moved the copy meanwhile.
    const std::int32_t mother = db->motherOf(daughter);
    bool done = mother > 0;
    if (done) {
        TRecordLockSet locks(*db);
        if (locks.lockRecords({mother, daughter}).empty()) {
            // Moving 3 to a copy with count 2 and total 5 from a mother with count 10 gives 5, 8
            // and 7. The mother's "total" is left alone. A negative amount moves pieces back.
            const std::int64_t daughterCount = std::int64_t{StockCount(daughter, 0)} + amount;
            const std::int64_t daughterTotal = std::int64_t{decimalOr0(TotalText(daughter))} + amount;
            const std::int64_t motherCount = std::int64_t{StockCount(mother, 0)} - amount;
            SetStockCount(daughter, std::to_string(daughterCount), 0);
            db->setField(daughter, "total", std::to_string(daughterTotal));
            SetStockCount(mother, std::to_string(motherCount), 0);
        }
    }
    return done;
}

std::int32_t ReturnDaughterQuantity(std::int32_t daughter, std::int32_t n)
{
    TMiniDB* db = stockDb();
    if (!db || db->motherOf(daughter) <= 0)
        return 0;
    // A copy with no stock (or less than none) has nothing to give back.
    const std::int32_t pieces = std::max(0, std::min(n, StockCount(daughter, 0)));
    (void)MoveDaughterQuantity(daughter, -pieces);
    // Read again after the move: the result is the copy's remaining total, not the number of
    // pieces returned.
    return decimalOr0(db->getField(daughter, "total"));
}

// ---- cabinet links ----

void AddCabinetLinkCt(std::int32_t record, std::int32_t cabinet, std::int32_t delta)
{
    addToCabinetLinkAttr(record, cabinet, delta, "ct");
}

void AddCabinetLinkTl(std::int32_t record, std::int32_t cabinet, std::int32_t delta)
{
    addToCabinetLinkAttr(record, cabinet, delta, "tl");
}

std::string CabinetPosition(std::int32_t key, std::int32_t cabinet)
{
    TMiniDB* db = stockDb();
    if (!db)
        return {};
    std::string position = db->getLinkAttr(key, cabinet, "po");
    // "cabpos" names no cabinet, so it is used only when this cabinet is the key's only one.
    if (position.empty() && cabinet > 0 && db->onlyLink(key, kKindCabinet) == cabinet)
        position = db->getField(key, "cabpos");
    return position;
}

std::int32_t FindKeyAtCabinetPosition(std::int32_t cabinet, std::string_view position, std::int32_t excludedKey)
{
    TMiniDB* db = stockDb();
    if (!db)
        return 0;
    TItemList keys;
    db->getLinks(cabinet, kKindKey, keys);
    for (TItemValue value : keys) {
        const auto key = static_cast<std::int32_t>(value);
        // The texts are compared exactly, so an empty position finds the first key that has none.
        if (key != excludedKey && CabinetPosition(key, cabinet) == position)
            return key;
    }
    return 0;
}

int CabinetLinkSumsDiffer(std::int32_t record, std::string_view ctText, std::string_view tlText, std::int32_t& ctSum,
                          std::int32_t& tlSum)
{
    ctSum = 0;
    tlSum = 0;
    TMiniDB* db = stockDb();
    if (!db || (ctText.empty() && tlText.empty()))
        return 0;
    TItemList cabinets;
    db->getLinks(record, kKindCabinet, cabinets);
    if (cabinets.count() == 0)
        return 0;
    // A sum is compared only when each link carries its count. With "2" and "3" a text of "5"
    // agrees; with "2" and an empty one nothing is reported, though ctSum still comes back as 2.
    bool everyCt = true;
    bool everyTl = true;
    for (TItemValue value : cabinets) {
        const auto cabinet = static_cast<std::int32_t>(value);
        const std::string ct = db->getLinkAttr(record, cabinet, "ct");
        const std::string tl = db->getLinkAttr(record, cabinet, "tl");
        everyCt = everyCt && !ct.empty();
        everyTl = everyTl && !tl.empty();
        ctSum += decimalOr0(ct);
        tlSum += decimalOr0(tl);
    }
    int differs = 0;
    if (!ctText.empty() && everyCt && decimalOr0(ctText) != ctSum)
        differs |= kCtSumDiffers;
    if (!tlText.empty() && everyTl && decimalOr0(tlText) != tlSum)
        differs |= kTlSumDiffers;
    return differs;
}

// ---- stamp numbers ----

namespace
{

struct StampEntry {
    std::string number;
    std::string text;
};

// Splits "embs" into entries that own their strings, as the field's text is gone on return. Empty
// entries are dropped, but one with a text and no number is kept, so SetStampEntry does not lose
// it when it rewrites the field.
std::vector<StampEntry> readStamps(TMiniDB& db, std::int32_t key)
{
    const std::string embs = db.getField(key, "embs");
    std::vector<StampEntry> entries;
    std::size_t start = 0;
    while (start < embs.size()) {
        std::size_t end = embs.find(kStampEntryEnd, start);
        if (end == std::string::npos)
            end = embs.size();
        const std::string_view entry(embs.data() + start, end - start);
        if (!entry.empty()) {
            // Only the first separator splits; further ones belong to the text.
            const std::size_t separator = entry.find(kStampTextSeparator);
            if (separator == std::string_view::npos)
                entries.push_back({std::string(entry), {}});
            else
                entries.push_back({std::string(entry.substr(0, separator)), std::string(entry.substr(separator + 1))});
        }
        start = end + 1;
    }
    return entries;
}

} // namespace

void FillStampList(std::int32_t key, TStringList& list)
{
    list.beginUpdate();
    list.clear();
    if (TMiniDB* db = stockDb())
        for (const StampEntry& entry : readStamps(*db, key))
            if (!entry.number.empty())
                (void)list.add(entry.number);
    list.endUpdate();
}

void SetStampEntry(std::int32_t key, std::string_view number, std::string_view text)
{
    TMiniDB* db = stockDb();
    if (!db)
        return;
    std::vector<StampEntry> entries = readStamps(*db, key);
    // Numbers match regardless of case, and each matching entry is updated.
    const std::string wanted = upperCaseQuick(std::string(number));
    bool matched = false;
    bool changed = false;
    std::string embs;
    for (StampEntry& entry : entries) {
        if (upperCaseQuick(entry.number) == wanted) {
            matched = true;
            entry.number = std::string(number);
            // An empty text does not erase the stored one; if the number is known, the field is
            // then not written at all.
            if (!text.empty()) {
                entry.text = std::string(text);
                changed = true;
            }
        }
        embs += entry.number + kStampTextSeparator + entry.text + kStampEntryEnd;
    }
    // An unknown number is appended at the end, even with an empty text.
    if (!matched) {
        embs += std::string(number) + kStampTextSeparator + std::string(text) + kStampEntryEnd;
        changed = true;
    }
    if (changed)
        db->setField(key, "embs", embs);
}
