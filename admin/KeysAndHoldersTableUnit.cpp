#include "admin/KeysAndHoldersTableUnit.h"

#include "admin/AdminVisibility.h"
#include "foundation/DateClock.h"
#include "foundation/ItemListUnit.h"
#include "foundation/SemicolonList.h"
#include "tables/TableUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/KeyTypes.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <memory>

namespace keysandholders
{

namespace
{

constexpr int kCoreActionWords = 47;
// Positions of the action words in core text 47.
constexpr int kWordIssue = 1;
constexpr int kWordDefect = 3;
constexpr int kWordLoss = 4;

enum Col {
    cKey,
    cMarking,
    cKeySystem,
    cKeyType,
    cStock,
    cTotal,
    cDate,
    cAction,
    cQuantity,
    cHolder,
    cDept,
    cNr,
    cRemark,
    cDoor,
    cBuilding
};

void setIntCell(TTableRow& row, int col, const std::string& text)
{
    if (text.empty())
        return;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    row.SetCellInt(col, ec == std::errc() && end == text.data() + text.size() ? value : 0);
}

std::string actionWord(std::int32_t holderType)
{
    int word = kWordIssue;
    if (holderType == kHolderLost)
        word = kWordLoss;
    else if (holderType == kHolderRetired)
        word = kWordDefect;
    return getNthItem(word, ';', CoreText(kCoreActionWords));
}

void fillKeyHolderRow(TTableRow& row, std::int32_t key, const TOwnerInfo& holding)
{
    TMiniDB& db = *MainDB;
    const auto holder = static_cast<std::int32_t>(holding.holderId);
    const std::int32_t holderBuilding = holder != 0 ? db.firstLink(holder, kKindBuilding) : 0;
    std::int32_t door = 0;
    std::int32_t doorBuilding = 0;
    KeyDoorInBuilding(key, holderBuilding, door, doorBuilding);
    if (doorBuilding == 0)
        doorBuilding = holderBuilding;

    row.SetCellText(cKey, db.getDisplayName(key));
    if (IsPlainInteger(holding.copyId))
        setIntCell(row, cMarking, holding.copyId);
    else
        row.SetCellText(cMarking, holding.copyId);
    row.SetCellText(cKeySystem, KeySystemNameOfItem(key));
    row.SetCellText(cKeyType, KeyTypeAbbrev(key));
    setIntCell(row, cStock, db.getField(key, "cnt"));
    setIntCell(row, cTotal, db.getField(key, "total"));
    row.GetCell(cDate);
    if (holding.date.size() == 10) {
        int y = 0, m = 0, d = 0;
        const std::string& t = holding.date;
        const bool parsed = std::from_chars(t.data(), t.data() + 4, y).ec == std::errc() &&
                            std::from_chars(t.data() + 5, t.data() + 7, m).ec == std::errc() &&
                            std::from_chars(t.data() + 8, t.data() + 10, d).ec == std::errc();
        const std::optional<TDateTime> date = parsed ? encodeDate(y, m, d) : std::nullopt;
        if (date)
            row.SetCellDate(cDate, *date);
        else
            row.SetCellText(cDate, t);
    }
    row.SetCellText(cAction, actionWord(holding.holderType));
    setIntCell(row, cQuantity, holding.quantity);
    row.SetCellText(cHolder, holder != 0 ? db.getDisplayName(holder) : std::string());
    row.SetCellText(cDept, holder != 0 ? db.getField(holder, "Abt") : std::string());
    row.SetCellText(cNr, holder != 0 ? db.getField(holder, "Nr") : std::string());
    row.SetCellText(cRemark, holding.remark);
    row.SetCellText(cDoor, door != 0 ? db.getDisplayName(door) : std::string());
    row.SetCellText(cBuilding, doorBuilding != 0 ? db.getDisplayName(doorBuilding) : std::string());
}

void markGroups(TTable& table, bool byHolder)
{
    std::int64_t previous = 0;
    for (int i = 0; i < table.count(); ++i) {
        TTableRow* row = table.row(i);
        const std::int64_t tag = byHolder ? row->Tag2 : row->Tag1;
        const bool first = i == 0 || tag != previous;
        previous = tag;
        for (int col : {0, 1, 2}) {
            if (col == 1 && !byHolder)
                continue;
            TTableCell* cell = row->GetCell(col);
            cell->HideText = !first;
        }
        row->GetCell(0)->Bold = first;
    }
}

} // namespace

bool IsPlainInteger(std::string_view text)
{
    if (text == "0")
        return true;
    if (text.empty())
        return false;
    std::string_view digits = text;
    if (digits.front() == '-')
        digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '0')
        return false;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    if (text.size() > 9) {
        std::int32_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size() && std::to_string(value) == text;
    }
    return true;
}

std::vector<std::string> KeysAndHoldersHeader()
{
    return {TextKey().Text,
            CoreText(115),
            CoreText(1),
            CoreText(8),
            CoreText(101),
            TranslateFromGerman("Gesamt").Text,
            TranslateFromGerman("Ausgabedatum").Text,
            TranslateFromGerman("Aktion").Text,
            CoreText(6),
            TextHolder().Text,
            CoreText(62),
            CoreText(61),
            CoreText(10),
            TextDoor().Text,
            TextBuilding().Text};
}

void BuildKeysAndHoldersTable(TTable& table, std::int32_t keySystem, bool showDefect, bool deptFilter,
                              const std::string& department, const TWorkProgress& progress)
{
    table.Clear(true);
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    const std::vector<std::string> captions = KeysAndHoldersHeader();
    for (int col = 0; col < kColumnCount; ++col) {
        heading->SetCellText(col, captions[static_cast<std::size_t>(col)]);
        if (col == cStock || col == cTotal || col == cQuantity)
            heading->GetCell(col)->RightAlign = true;
    }
    table.FixedRows = 1;
    if (!MainDB)
        return;
    std::vector<std::int32_t> candidates;
    for (std::uint8_t kind : {kKindKey, kKindKeyRing}) {
        TItemList ids;
        MainDB->listActiveIdsOfClass(kind, ids);
        std::vector<std::int32_t> sorted;
        for (TItemValue value : ids)
            sorted.push_back(static_cast<std::int32_t>(value));
        std::sort(sorted.begin(), sorted.end());
        candidates.insert(candidates.end(), sorted.begin(), sorted.end());
    }
    const auto count = static_cast<std::int64_t>(candidates.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t key = candidates[static_cast<std::size_t>(i)];
        if (progress)
            progress(i, count);
        if (keySystem != kAllKeySystems && MainDB->getKeySystemInt(key) != keySystem)
            continue;
        if (!ViewShowsItem(key))
            continue;
        const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(key, 0, true);
        for (const auto& holding : *holdings) {
            const std::int32_t type = holding->holderType;
            // Holdings of persons only: a key on a key ring is held by the ring's holder, listed with the ring.
            if (type != kHolderPerson && type != kHolderLost && type != kHolderRetired)
                continue;
            if (!showDefect && (type == kHolderLost || type == kHolderRetired))
                continue;
            const auto holder = static_cast<std::int32_t>(holding->holderId);
            if (deptFilter && type != kHolderRetired && (holder == 0 || MainDB->getField(holder, "Abt") != department))
                continue;
            if (holder != 0 && !ViewShowsItem(holder))
                continue;
            TTableRow* row = table.GetRow(table.count());
            fillKeyHolderRow(*row, key, *holding);
            row->Tag1 = key;
            row->Tag2 = holder;
        }
    }
    if (progress)
        progress(count, count);
    table.ShareEqualTexts();
}

void MarkKeyGroups(TTable& table)
{
    markGroups(table, false);
}

void SortTableByHolders(TTable& table)
{
    const std::pair<int, int> exchanges[] = {{0, 9}, {1, 10}, {2, 11}, {3, 6}, {4, 9}, {5, 10}};
    for (const auto& [a, b] : exchanges)
        table.SwapColumns(a, b, true);
    table.MakeSortKeys(0, false, true);
    table.SortRows();
    markGroups(table, true);
}

} // namespace keysandholders
