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

// A listed holding: what its row is made from when the row is read. The door is looked for once, here.
struct THolding {
    std::int32_t key = 0;
    std::int32_t holder = 0;
    std::int32_t door = 0;
    std::int32_t doorBuilding = 0;
    std::int32_t holderType = 0;
    std::string copyId;
    std::string date;
    std::string quantity;
    std::string remark;
};

void fillKeyHolderRow(TTableRow& row, const THolding& holding, const std::string& action)
{
    TMiniDB& db = *MainDB;
    const std::int32_t key = holding.key;
    const std::int32_t holder = holding.holder;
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
    row.SetCellText(cAction, action);
    setIntCell(row, cQuantity, holding.quantity);
    row.SetCellText(cHolder, holder != 0 ? db.getDisplayName(holder) : std::string());
    row.SetCellText(cDept, holder != 0 ? db.getField(holder, "Abt") : std::string());
    row.SetCellText(cNr, holder != 0 ? db.getField(holder, "Nr") : std::string());
    row.SetCellText(cRemark, holding.remark);
    const std::int32_t door = holding.door;
    row.SetCellText(cDoor, door != 0 ? db.getDisplayName(door) : std::string());
    row.SetCellText(cBuilding, holding.doorBuilding != 0 ? db.getDisplayName(holding.doorBuilding) : std::string());
    row.Tag1 = key;
    row.Tag2 = holder;
}

// The column exchanges of the person order, made one after the other.
constexpr std::pair<int, int> kHolderExchanges[] = {{0, 9}, {1, 10}, {2, 11}, {3, 6}, {4, 9}, {5, 10}};

// A group's first row shows its name in bold; later rows hide the cells that repeat it. The row before the first
// body row is the heading, whose tags are 0.
void markRow(TTableRow& row, bool first, bool byHolder)
{
    for (int col : {0, 1, 2}) {
        if (col == 1 && !byHolder)
            continue;
        row.GetCell(col)->HideText = !first;
    }
    row.GetCell(0)->Bold = first;
}

void markGroups(TTable& table, bool byHolder)
{
    std::int64_t previous = 0;
    for (int i = 0; i < table.count(); ++i) {
        TTableRow* row = table.row(i);
        const std::int64_t tag = byHolder ? row->Tag2 : row->Tag1;
        markRow(*row, i == 0 || tag != previous, byHolder);
        previous = tag;
    }
}

// The rows of the table after its heading, made from the holdings when read: in key order (the holdings' own) or
// in the order the person sort gave, with the groups' marks of each order asked for.
struct TKeysAndHoldersRows {
    std::vector<THolding> holdings;
    std::vector<std::int32_t> order; // holding of each body row once sorted by holders; empty: key order
    // The action words of the holder types, read from the core texts once for the list.
    std::string issueWord = actionWord(kHolderPerson);
    std::string lossWord = actionWord(kHolderLost);
    std::string defectWord = actionWord(kHolderRetired);
    bool keyMarks = false;
    bool byHolders = false; // columns exchanged, sorted by holders and marked so

    const THolding& at(std::size_t position) const
    {
        return holdings[order.empty() ? position : static_cast<std::size_t>(order[position])];
    }
};

class TKeysAndHoldersLayout
{
public:
    explicit TKeysAndHoldersLayout(std::shared_ptr<TKeysAndHoldersRows> rows) : m_rows(std::move(rows)) {}
    TKeysAndHoldersRows& rows() const { return *m_rows; }

    void operator()(int index, TTableRow& out) const
    {
        const TKeysAndHoldersRows& rows = *m_rows;
        const auto position = static_cast<std::size_t>(index - 1);
        if (index < 1 || position >= rows.holdings.size() || !MainDB)
            return;
        const THolding& holding = rows.at(position);
        fillKeyHolderRow(out, holding,
                         holding.holderType == kHolderLost      ? rows.lossWord
                         : holding.holderType == kHolderRetired ? rows.defectWord
                                                                : rows.issueWord);
        if (rows.keyMarks) {
            // Key marks follow the key order even after the person sort: they came with the rows.
            const std::size_t e = order(position);
            markRow(out, holding.key != (e == 0 ? 0 : rows.holdings[e - 1].key), false);
        }
        if (rows.byHolders) {
            for (const auto& [a, b] : kHolderExchanges)
                out.SwapCells(a, b);
            markRow(out, holding.holder != (position == 0 ? 0 : rows.at(position - 1).holder), true);
        }
    }

private:
    std::size_t order(std::size_t position) const
    {
        return m_rows->order.empty() ? position : static_cast<std::size_t>(m_rows->order[position]);
    }

    std::shared_ptr<TKeysAndHoldersRows> m_rows;
};

TKeysAndHoldersRows* laidOutRows(TTable& table)
{
    const TKeysAndHoldersLayout* layout =
        table.rowLayout() ? table.rowLayout().target<TKeysAndHoldersLayout>() : nullptr;
    return layout ? &layout->rows() : nullptr;
}

// Rows read before a change of order or marks are made again.
void relayOut(TTable& table)
{
    const TTable::TRowLayout layout = table.rowLayout();
    table.setRowLayout(table.count(), kColumnCount, layout);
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
    auto rows = std::make_shared<TKeysAndHoldersRows>();
    struct TKeyDoor {
        std::int32_t building;
        std::int32_t door;
        std::int32_t doorBuilding;
    };
    constexpr std::size_t kDoorsKept = 64;
    std::vector<TKeyDoor> doors;
    // Each key's share of the progress: the key and its holders, counted by its links to persons before its
    // holdings are read, so that the bar moves on through a key held by many.
    constexpr std::int64_t kHoldingsPerReport = 64;
    std::vector<std::int64_t> weights(progress ? candidates.size() : 0, 1);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        weights[i] += MainDB->countLinks(candidates[i], kKindPerson);
        total += weights[i];
    }
    std::int64_t done = 0;
    const auto count = static_cast<std::int64_t>(candidates.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t key = candidates[static_cast<std::size_t>(i)];
        const std::int64_t keyStart = done;
        if (progress) {
            progress(done, total);
            done += weights[static_cast<std::size_t>(i)];
        }
        if (keySystem != kAllKeySystems && MainDB->getKeySystemInt(key) != keySystem)
            continue;
        if (!ViewShowsItem(key))
            continue;
        const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(key, 0, true);
        // The door depends on the key and the holder's building alone: a key held by many looks for it once for
        // each building its holders are in.
        doors.clear();
        std::int64_t read = 0;
        for (const auto& holding : *holdings) {
            if (progress && ++read % kHoldingsPerReport == 0)
                progress(std::min(keyStart + read, done), total);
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
            THolding& listed = rows->holdings.emplace_back();
            listed.key = key;
            listed.holder = holder;
            listed.holderType = type;
            const std::int32_t holderBuilding = holder != 0 ? MainDB->firstLink(holder, kKindBuilding) : 0;
            const auto known = std::find_if(doors.begin(), doors.end(), [holderBuilding](const TKeyDoor& d) {
                return d.building == holderBuilding;
            });
            if (known != doors.end()) {
                listed.door = known->door;
                listed.doorBuilding = known->doorBuilding;
            } else {
                KeyDoorInBuilding(key, holderBuilding, listed.door, listed.doorBuilding);
                if (listed.doorBuilding == 0)
                    listed.doorBuilding = holderBuilding;
                if (doors.size() < kDoorsKept)
                    doors.push_back({holderBuilding, listed.door, listed.doorBuilding});
            }
            listed.copyId = holding->copyId;
            listed.date = holding->date;
            listed.quantity = holding->quantity;
            listed.remark = holding->remark;
        }
    }
    if (progress)
        progress(total, total);
    rows->holdings.shrink_to_fit();
    const auto rowCount = static_cast<int>(rows->holdings.size()) + 1;
    table.setRowLayout(rowCount, kColumnCount, TKeysAndHoldersLayout(std::move(rows)));
}

void MarkKeyGroups(TTable& table)
{
    TKeysAndHoldersRows* rows = laidOutRows(table);
    if (!rows || rows->byHolders) {
        markGroups(table, false);
        return;
    }
    markRow(*table.row(0), true, false);
    rows->keyMarks = true;
    relayOut(table);
}

void SortTableByHolders(TTable& table)
{
    SortTableByHolders(table, {});
}

void SortTableByHolders(TTable& table, const TWorkProgress& progress)
{
    TKeysAndHoldersRows* rows = laidOutRows(table);
    if (!rows || rows->byHolders) {
        for (const auto& [a, b] : kHolderExchanges)
            table.SwapColumns(a, b, true);
        table.MakeSortKeys(0, false, true);
        table.SortRows();
        markGroups(table, true);
        return;
    }
    TTableRow* heading = table.row(0);
    for (const auto& [a, b] : kHolderExchanges) {
        heading->SwapCells(a, b);
        table.Cols->SwapCols(a, b);
    }
    // The keys a held table's sort would give, the holder's name cell and the holder as the tie-breaker.
    std::vector<std::u16string> keys;
    keys.reserve(rows->holdings.size());
    TTableRow scratch(&table);
    // The keys take the first half of the progress, the sort the second.
    const auto n = static_cast<std::int64_t>(rows->holdings.size());
    const std::int64_t total = 2 * n;
    for (std::size_t position = 0; position < rows->holdings.size(); ++position) {
        if (progress)
            progress(static_cast<std::int64_t>(position), total);
        const THolding& holding = rows->at(position);
        scratch.SetCellText(0, holding.holder != 0 && MainDB ? MainDB->getDisplayName(holding.holder) : std::string());
        scratch.Tag2 = holding.holder;
        keys.push_back(TableRowSortKey(scratch, 0, false, true));
    }
    std::vector<std::int32_t> sorted(rows->holdings.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = static_cast<std::int32_t>(i);
    const auto less = [&keys](std::int32_t a, std::int32_t b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    };
    // Sorted in pieces that are then merged, as stable as one sort, so that the bar moves through a long sort too.
    constexpr std::size_t kPieces = 16;
    const std::size_t size = sorted.size();
    const std::size_t piece = std::max<std::size_t>(1, (size + kPieces - 1) / kPieces);
    const auto at = [&sorted](std::size_t i) { return sorted.begin() + static_cast<std::ptrdiff_t>(i); };
    std::int64_t steps = 0;
    const std::int64_t allSteps = 2 * static_cast<std::int64_t>(kPieces);
    const auto step = [&] {
        if (progress)
            progress(n + n * std::min(++steps, allSteps) / allSteps, total);
    };
    for (std::size_t from = 0; from < size; from += piece) {
        std::stable_sort(at(from), at(std::min(from + piece, size)), less);
        step();
    }
    for (std::size_t width = piece; width < size; width *= 2)
        for (std::size_t from = 0; from + width < size; from += 2 * width) {
            std::inplace_merge(at(from), at(from + width), at(std::min(from + 2 * width, size)), less);
            step();
        }
    keys = {};
    if (progress)
        progress(total, total);
    // The sort above ran over the rows as shown: map its positions back to holdings.
    std::vector<std::int32_t> order(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        order[i] = rows->order.empty() ? sorted[i] : rows->order[static_cast<std::size_t>(sorted[i])];
    rows->order = std::move(order);
    rows->byHolders = true;
    markRow(*heading, true, true);
    relayOut(table);
}

} // namespace keysandholders
