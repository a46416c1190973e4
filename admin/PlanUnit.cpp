/*
 * Builds the locking plan of one key system as a grid: doors and cylinders are the rows, info
 * texts fill the leading columns, and each key column carries marks in the rows its key opens.
 * build runs in a fixed order: clear, sorted rows into m_rows, info cells, key columns, marks,
 * removal of unused columns, selection. Two links tie the grid to the records: entry i of m_rows
 * is shown in grid row kFirstDataRow + i, and a key column holds its key's id as the object of its
 * cell in row 0. The search methods move the current cell and then call click, which remembers ids
 * instead of positions, so that the next build can find the same key and row again.
 */
#include "admin/PlanUnit.h"

#include "admin/AdminVisibility.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/SemicolonList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/GroupQueries.h"
#include "store/ItemKinds.h"
#include "store/KeyTypes.h"
#include "store/LinkQueries.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "store/RecordNames.h"
#include "store/StockUnit.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace plan
{

namespace
{

constexpr int kCoreTextDoor = 3;
constexpr int kCoreTextRoomNr = 121;
constexpr int kCoreTextRoom = 87;
// Sorts behind letters and digits.
const std::string kFiller = "\xFF";

// The steps of a build in thousandths of its work, as measured on a large plan: the rows found and sorted, their
// info cells filled, the key columns laid out, then each row's marks.
constexpr std::int64_t kPlanStepsAll = 1000;
constexpr std::int64_t kStepRows = 450;
constexpr std::int64_t kStepFilled = 800;
constexpr std::int64_t kStepKeys = 820;

TLngUnitTexts& planTexts()
{
    // Created at the first call. Some literals are split right after an escaped byte because a
    // following letter such as "a" or "c" is a hex digit and would be read as part of the escape.
    static TLngUnitTexts table("PlanUnit",
                               {
                                   {0, "PlanUnit"},
                                   {kTextLength, "L\xC3\xA4nge"},
                                   {kTextPieces, "Stk"},
                                   {kTextPos, "Pos"},
                                   {kTextNoAssignments, "keine Zuordnungen zu dieser Schlie\xC3\x9f"
                                                        "anlage gefunden"},
                                   {kTextLocking, "Schlie\xC3\x9fung"},
                                   {kTextZya, "ZYA"},
                                   {kTextSla, "SLA"},
                                   {kTextType, "Typ"},
                                   {kTextColour, "F\xC3\xA4rbung"},
                                   {kTextNoCentralCylinder, "In dieser Ansicht wurde kein Zentralzylinder gefunden."},
                                   {kTextKeyNotInView, "Der Schl\xC3\xBCssel ist in dieser Ansicht "
                                                       "nicht vorhanden."},
                                   {kTextCylinderNotInView, "Der Zylinder ist in dieser Ansicht nicht "
                                                            "vorhanden."},
                                   {kTextNoCoLocking, "In dieser Ansicht wurde keine Mitschlie\xC3\x9fung gefunden."},
                                   {kTextTooWideForWorkbook, "Der Schlie\xC3\x9fplan hat %1 Schl\xC3\xBCssel, eine "
                                                             "Excel-Datei fasst aber h\xC3\xB6"
                                                             "chstens %2 Spalten. "
                                                             "Als CSV-Datei l\xC3\xA4sst er sich exportieren."},
                               });
    return table;
}

std::string headerOf(int col)
{
    switch (col) {
    case pcPos:
        return PlanText(kTextPos);
    case pcDoor:
        return CoreText(kCoreTextDoor);
    case pcRoomNr:
        return CoreText(kCoreTextRoomNr);
    case pcRoom:
        return CoreText(kCoreTextRoom);
    case pcCylinder:
        return TextCylinder().Text;
    case pcLocking:
        return PlanText(kTextLocking);
    case pcZya:
        return PlanText(kTextZya);
    case pcType:
        return PlanText(kTextType);
    case pcColour:
        return PlanText(kTextColour);
    case pcLength:
        return PlanText(kTextLength);
    case pcSingleKey:
        return TextKey().Text;
    case pcSla:
        return PlanText(kTextSla);
    default:
        return {};
    }
}

// "kt" as a number; empty or not numeric counts as 0.
int keyType(const std::string& kt)
{
    // More than six characters count as 0 too, which keeps std::stoi below from overflowing:
    // "000005" gives 5, "1234567" gives 0.
    if (kt.empty() || !std::all_of(kt.begin(), kt.end(), [](char c) { return c >= '0' && c <= '9'; }) || kt.size() > 6)
        return 0;
    return std::stoi(kt);
}

// Id 0 stands for no record and gives an empty text, so callers can pass the missing door or
// cylinder of a row unchecked.
std::string field(std::int32_t id, std::string_view name)
{
    return id != 0 ? MainDB->getField(id, name) : std::string();
}

std::string displayName(std::int32_t id)
{
    return id != 0 ? MainDB->getDisplayName(id) : std::string();
}

// The door's first linked cylinder, in link order, that is active and belongs to the key system; 0
// when there is none. Further cylinders of the same door are not reported here; buildRows gives
// them rows of their own when no building is chosen.
std::int32_t firstCylinderInSystem(std::int32_t door, std::int32_t keySystem)
{
    TItemList cylinders;
    MainDB->getLinks(door, kKindCylinder, cylinders);
    for (TItemValue value : cylinders) {
        const auto cylinder = static_cast<std::int32_t>(value);
        if (MainDB->isActive(cylinder) && MainDB->getKeySystemInt(cylinder) == keySystem)
            return cylinder;
    }
    return 0;
}

// A row with its sort text, made once before sorting because it takes several record reads, and
// its place of insertion, which decides between equal texts.
struct TSortedRow {
    std::string text;
    int order = 0;
    TPlanRow row;
};

// Joins the parts of a row into one text, the chosen criterion first and the names behind it to
// order rows that share it. When the leading part is empty, kFiller takes its place and moves the
// row to the end of the plan.
std::string sortText(const TPlanOptions& options, const TPlanRow& row)
{
    const std::string cylPos = padNumbersForSort(field(row.CylinderId, "pos"));
    const std::string doorPos = padNumbersForSort(field(row.DoorId, "pos"));
    const std::string cylName = row.CylinderId != 0 ? SortKeyFor(kKindCylinder, displayName(row.CylinderId)) : "";
    const std::string doorName = row.DoorId != 0 ? SortKeyFor(kKindDoor, displayName(row.DoorId)) : "";
    switch (options.sort) {
    case TPlanSort::DoorName:
        return (doorName.empty() ? kFiller : doorName) + " " + cylName;
    case TPlanSort::RoomNr: {
        const std::string room = padNumbersForSort(field(row.DoorId, "romn"));
        return (room.empty() ? kFiller : room) + " " + doorName + cylName;
    }
    case TPlanSort::Position:
    default:
        // With the door column shown the door's position leads and the cylinder's follows, so rows
        // are grouped by door; without it the cylinder leads in both position and name.
        if (options.shown[pcDoor]) {
            const std::string pos = doorPos + cylPos;
            return (pos.empty() ? kFiller : pos) + doorName + cylName;
        }
        const std::string pos = cylPos + doorPos;
        return (pos.empty() ? kFiller : pos) + cylName + doorName;
    }
}

} // namespace

std::string PlanText(int n)
{
    return planTexts().text(n);
}

// The text has two placeholders: text1 fills in the number of keys, and %2 is replaced afterwards.
std::string TooWideForWorkbookText(int keys, int maxColumns)
{
    std::string text = planTexts().text1(kTextTooWideForWorkbook, std::to_string(keys));
    lngReplacePlaceholder(text, "%2", std::to_string(maxColumns));
    return text;
}

// One set of options for the whole process, handed out by reference: a change made by one caller
// is seen by the next.
TPlanOptions& planOptions()
{
    static TPlanOptions options;
    return options;
}

// Writes the letters of the shown columns in alphabetical order, whatever the order of the
// columns. K is left out of the letter list because it stands for sorting by door name: columns
// with the letters C and A, sorted by door name, give "ACK".
std::string PlanViewText(const TPlanOptions& options)
{
    std::string text;
    for (char letter : std::string_view("ABCDEFGHIJLM"))
        for (int col = 0; col < kPlanColumnCount; ++col)
            if (kPlanViewLetters[static_cast<std::size_t>(col)] == letter &&
                options.shown[static_cast<std::size_t>(col)])
                text += letter;
    if (options.sort == TPlanSort::DoorName)
        text += 'K';
    return text;
}

// The counterpart of PlanViewText. An empty text leaves the options as they are; otherwise the
// first semicolon item decides on every column, so a missing letter hides its column. "AC" shows
// just the columns with the letters A and C and, lacking K, sorts by position.
void ApplyPlanView(std::string_view stored, TPlanOptions& options)
{
    if (stored.empty())
        return;
    std::string item;
    std::string rest(stored);
    nextSemicolonItem(item, rest);
    for (int col = 0; col < kPlanColumnCount; ++col)
        options.shown[static_cast<std::size_t>(col)] =
            item.find(kPlanViewLetters[static_cast<std::size_t>(col)]) != std::string::npos;
    options.sort = item.find('K') != std::string::npos ? TPlanSort::DoorName : TPlanSort::Position;
}

TPlanMatrix::TPlanMatrix() : cells(5, 4, 1, kFirstDataRow)
{
    // -1 marks a column that is not shown; fillRow tests for it before writing.
    column.fill(-1);
}

// Null for header rows and for grid rows beyond the plan, which exist when the grid is kept at its
// minimum height. The pointer leads into m_rows and is valid only until the next clear or build.
const TPlanRow* TPlanMatrix::planRow(int row) const
{
    const int index = row - kFirstDataRow;
    return index >= 0 && index < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<std::size_t>(index)] : nullptr;
}

// The id that build stored in the column's top cell; 0 outside the key columns.
std::int32_t TPlanMatrix::keyOfColumn(int col) const
{
    return isKeyColumn(col) ? static_cast<std::int32_t>(cells.object(col, 0)) : 0;
}

// Gives the shown columns consecutive grid positions. With three shown they become 0 to 2,
// infoCount is 3, grid column 3 carries the labels of the key header rows, and the keys start at
// column 4. The caller's options are not changed, as the corrections below work on a copy.
void TPlanMatrix::setupInfoColumns(const TPlanOptions& options)
{
    std::array<bool, kPlanColumnCount> shown = options.shown;
    // The SLA text belongs to the single key named in the column beside it, so it is not shown
    // alone. This has to come before the next test: if SLA was the only choice, nothing is left
    // and the cylinder column steps in.
    if (!shown[pcSingleKey])
        shown[pcSla] = false;
    if (std::none_of(shown.begin(), shown.end(), [](bool on) { return on; }))
        shown[pcCylinder] = true;
    infoCount = 0;
    for (int col = 0; col < kPlanColumnCount; ++col)
        column[static_cast<std::size_t>(col)] = shown[static_cast<std::size_t>(col)] ? infoCount++ : -1;
    // Leaves room for the info columns, the label column and at least one key column, before the
    // first two kinds are made fixed.
    if (cells.colCount() < infoCount + 2)
        cells.setColCount(infoCount + 2);
    cells.setFixedCols(infoCount + 1);
    for (int col = 0; col < kPlanColumnCount; ++col)
        if (column[static_cast<std::size_t>(col)] >= 0)
            cells.setCell(column[static_cast<std::size_t>(col)], 2, blankPlusTrimRight(headerOf(col)));
    cells.setCell(infoCount, 0, blankPlusTrimRight(PlanText(kTextPieces)));
    cells.setCell(infoCount, 1, blankPlusTrimRight(TextKey().Text));
}

// Empties rows and columns before setting up the new layout, so that no cell or key id of the
// previous plan stays behind.
void TPlanMatrix::clear(const TPlanOptions& options)
{
    const TGridUpdate update(cells);
    m_rows.clear();
    noResultsText.clear();
    cells.setRowCount(0);
    cells.setColCount(0);
    cells.setRowCount(4);
    cells.setFixedRows(kFirstDataRow);
    setupInfoColumns(options);
}

// Collects the door rows first, then the cylinders that no door row has taken. A null buildings
// means no restriction; a list, even an empty one, admits only doors of those buildings and leaves
// out the separate cylinder rows.
void TPlanMatrix::buildRows(const TPlanOptions& options, std::int32_t keySystem,
                            const std::vector<std::int32_t>* buildings)
{
    std::vector<TSortedRow> sorted;
    auto add = [&](const TPlanRow& row) {
        sorted.push_back({sortText(options, row), static_cast<int>(sorted.size()), row});
    };
    TItemList doors;
    MainDB->listActiveIdsOfClass(kKindDoor, doors);
    std::vector<std::int32_t> doorIds;
    for (TItemValue value : doors)
        doorIds.push_back(static_cast<std::int32_t>(value));
    // Sorting by id makes the insertion order, and with it the order of rows with equal sort text,
    // independent of how the database lists its records.
    std::sort(doorIds.begin(), doorIds.end());
    for (std::int32_t door : doorIds) {
        if (!ViewShowsItem(door))
            continue;
        if (buildings && std::find(buildings->begin(), buildings->end(), BuildingOfItem(door)) == buildings->end())
            continue;
        const std::int32_t cylinder = firstCylinderInSystem(door, keySystem);
        // A door belongs to the plan through its cylinder or through its own key system; in the
        // latter case it can have a row with cylinder 0.
        if (cylinder != 0 || MainDB->getKeySystemInt(door) == keySystem)
            add({cylinder, door, true});
    }
    if (!buildings) {
        std::unordered_set<std::int32_t> inRows;
        for (const TSortedRow& r : sorted)
            inRows.insert(r.row.CylinderId);
        TItemList cylinders;
        MainDB->listActiveIdsOfClass(kKindCylinder, cylinders);
        std::vector<std::int32_t> cylinderIds;
        for (TItemValue value : cylinders)
            cylinderIds.push_back(static_cast<std::int32_t>(value));
        std::sort(cylinderIds.begin(), cylinderIds.end());
        for (std::int32_t cylinder : cylinderIds) {
            if (MainDB->getKeySystemInt(cylinder) != keySystem || !ViewShowsItem(cylinder))
                continue;
            if (inRows.count(cylinder) > 0)
                continue;
            // The linked door, possibly 0, supplies texts only: with FromDoor false, build later
            // asks for the keys of the cylinder and not of the door.
            add({cylinder, MainDB->firstLink(cylinder, kKindDoor), false});
        }
    }
    // Case-insensitive; of equal texts the later row comes first.
    std::sort(sorted.begin(), sorted.end(), [](const TSortedRow& a, const TSortedRow& b) {
        const int c = compareIgnoringAsciiCase(a.text, b.text);
        // The order numbers are all different, so the result is fixed although std::sort is not
        // stable: of two equal texts with orders 4 and 7, 7 comes first.
        return c != 0 ? c < 0 : a.order > b.order;
    });
    m_rows.clear();
    for (const TSortedRow& r : sorted)
        m_rows.push_back(r.row);
}

void TPlanMatrix::fillRow(int row, const TPlanRow& r, bool severalBuildings, TGroupLinks& links)
{
    // A hidden column's text is never made: each costs a read of the door or cylinder, on every row.
    auto put = [&](int col, const auto& text) {
        if (column[static_cast<std::size_t>(col)] >= 0)
            cells.setCell(column[static_cast<std::size_t>(col)], row, blankPlusTrimRight(text()));
    };
    const std::int32_t cyl = r.CylinderId;
    const std::int32_t door = r.DoorId;
    // The position shown follows the same preference as the position sort: the door's when its
    // column is visible, otherwise the cylinder's. A row without a cylinder takes the door's in
    // either case.
    const bool doorFirst = door != 0 && column[pcDoor] >= 0;
    put(pcPos, [&] { return field(doorFirst || cyl == 0 ? door : cyl, "pos"); });
    if (door != 0)
        put(pcDoor, [&] { return severalBuildings ? MainDB->formatItem(door, false, '(') : displayName(door); });
    put(pcRoomNr, [&] { return field(door, "romn"); });
    put(pcRoom, [&] { return door != 0 ? RoomText(door) : std::string(); });
    // A door without a linked cylinder shows the text of its own "cyl" field instead.
    put(pcCylinder, [&] { return cyl != 0 ? displayName(cyl) : field(door, "cyl"); });
    put(pcLocking, [&] { return field(cyl, "k603"); });
    put(pcZya, [&] { return cyl != 0 ? TotalOrCcnt(cyl) : std::string(); });
    put(pcType, [&] { return field(cyl, "ctyp"); });
    put(pcColour, [&] { return field(cyl, "ofl"); });
    put(pcLength, [&] { return field(cyl != 0 ? cyl : door, "len"); });
    // The key search serves two columns, so it runs once for both and is skipped when both are
    // hidden.
    if (cyl != 0 && (column[pcSingleKey] >= 0 || column[pcSla] >= 0)) {
        int count = 0;
        const std::int32_t key = FirstSingleLockKey(cyl, count, links);
        if (key != 0) {
            put(pcSingleKey, [&] {
                std::string name = MainDB->isActive(key) ? displayName(key) : std::string();
                // The dots tell that the name is only the first of several. With a count of 3 the
                // cell reads like "K1, ..." and the SLA cell stays empty, since one key's number
                // would not speak for the others.
                if (count >= 2)
                    name += ", ...";
                return name;
            });
            put(pcSla, [&] { return count == 1 ? field(key, "total") : std::string(); });
        }
    }
}

// Rebuilds the whole grid. An invalid key system or a missing database leaves it cleared, because
// clear runs before that test, so an old plan never stays on view.
void TPlanMatrix::build(const TPlanOptions& options, std::int32_t keySystem, std::int32_t building,
                        const TWorkProgress& progress)
{
    const TGridUpdate update(cells);
    clear(options);
    if (keySystem <= 0 || !MainDB)
        return;
    (void)MainDB->reloadDB();
    auto report = [&progress](std::int64_t done) {
        if (progress)
            progress(done, kPlanStepsAll);
    };

    std::vector<std::int32_t> buildingList;
    const bool withBuilding = building != 0;
    if (withBuilding) {
        std::unique_ptr<TItemList> list = getLinks11(*MainDB, building, true);
        if (list)
            for (TItemValue value : *list)
                buildingList.push_back(static_cast<std::int32_t>(value));
    }
    const bool severalBuildings = !withBuilding || buildingList.size() > 1;
    // The list is passed whenever a building was asked for, even if it came back empty: the plan
    // then has no rows, whereas nullptr would show every building.
    buildRows(options, keySystem, withBuilding ? &buildingList : nullptr);
    report(kStepRows);
    // The group links and key types read once: the rows of a large plan ask for the same groups and keys again and
    // again (a master key for every row).
    TGroupLinks links(*MainDB);
    cells.setRowCount(std::max(4, kFirstDataRow + static_cast<int>(m_rows.size())));
    const auto rowCount = static_cast<std::int64_t>(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Spreads the rows evenly over this step: of 200 rows, the one with index 100 reports 450
        // + 350 * 100 / 200 = 625. The division is reached only when there are rows, so rowCount
        // is not 0 here.
        report(kStepRows + (kStepFilled - kStepRows) * static_cast<std::int64_t>(i) / rowCount);
        fillRow(kFirstDataRow + static_cast<int>(i), m_rows[i], severalBuildings, links);
    }
    report(kStepFilled);

    // Key columns: group keys first, then (with "Einzelschlüssel") the others, each by their sort text.
    struct TKeyCol {
        std::string sortText;
        std::int32_t id;
    };
    std::vector<TKeyCol> groupKeys;
    std::vector<TKeyCol> otherKeys;
    TItemList keys;
    MainDB->listActiveIdsOfClass(kKindKey, keys);
    std::vector<std::int32_t> keyIds;
    for (TItemValue value : keys)
        keyIds.push_back(static_cast<std::int32_t>(value));
    // Together with the stable sorts below, this puts keys with equal sort text in the order of
    // their ids.
    std::sort(keyIds.begin(), keyIds.end());
    for (std::int32_t key : keyIds) {
        if (MainDB->getKeySystemInt(key) != keySystem || !ViewShowsItem(key))
            continue;
        std::string text = displayName(key);
        ApplySortKey(kKindKey, text);
        const int type = keyType(links.keyTypeText(key));
        // Types 2 to 6 always get a column. Any other type, including the 0 that keyType gives for
        // an empty or unreadable text, gets one only when single keys are asked for.
        if (type >= 2 && type <= 6)
            groupKeys.push_back({text, key});
        else if (options.singleKeys)
            otherKeys.push_back({text, key});
    }
    auto bySortText = [](const TKeyCol& a, const TKeyCol& b) {
        return compareIgnoringAsciiCase(a.sortText, b.sortText) < 0;
    };
    std::stable_sort(groupKeys.begin(), groupKeys.end(), bySortText);
    std::stable_sort(otherKeys.begin(), otherKeys.end(), bySortText);
    // From here on groupKeys holds all the keys to be shown, in column order.
    groupKeys.insert(groupKeys.end(), otherKeys.begin(), otherKeys.end());

    const int firstKeyCol = infoCount + 1;
    cells.setColCount(std::max(infoCount + 2, firstKeyCol + static_cast<int>(groupKeys.size())));
    const int lastRow = cells.rowCount() - 1;
    for (std::size_t i = 0; i < groupKeys.size(); ++i) {
        const int col = firstKeyCol + static_cast<int>(i);
        const std::int32_t key = groupKeys[i].id;
        // This id is the only link from a column to its key: keyOfColumn, the marks below,
        // restoreSelection and selectKeyColumn all read it.
        cells.setObject(col, 0, key);
        cells.setCell(col, 0, blankPlusTrimRight(field(key, "total")));
        cells.setCell(col, 1, blankPlusTrimRight(displayName(key)));
        // A key of type 5 is marked in all rows in advance, without looking at its links. The
        // marks loop may later replace an X by the mark of a row's cylinder. A plan without rows
        // gets none, so its blank filler rows stay empty.
        if (links.keyTypeText(key) == "5")
            for (int row = kFirstDataRow; row <= lastRow && !m_rows.empty(); ++row)
                cells.setCell(col, row, "X");
    }
    // Only a plan with neither rows nor keys counts as without result. Returning here skips
    // restoreSelection, so the remembered ids survive and can be found again in a later plan.
    if (m_rows.empty() && groupKeys.empty()) {
        noResultsText = PlanText(kTextNoAssignments);
        report(kPlanStepsAll);
        return;
    }
    report(kStepKeys);

    // A key's first column, and whether its own locking kind is "I" (asked in the co-locking rows).
    std::unordered_map<std::int32_t, int> columnOfKey;
    // Runs from right to left so that the leftmost column is written last and wins if an id occurs
    // twice.
    for (int col = cells.colCount() - 1; col >= firstKeyCol; --col)
        columnOfKey[static_cast<std::int32_t>(cells.object(col, 0))] = col;
    std::unordered_map<std::int32_t, bool> coLockingKey;
    auto isCoLockingKey = [&coLockingKey](std::int32_t key) {
        const auto known = coLockingKey.find(key);
        return known != coLockingKey.end()
                   ? known->second
                   : coLockingKey.emplace(key, MainDB->getField(key, "k605") == "I").first->second;
    };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        report(kStepKeys + (kPlanStepsAll - kStepKeys) * static_cast<std::int64_t>(i) / rowCount);
        const TPlanRow& r = m_rows[i];
        const int row = kFirstDataRow + static_cast<int>(i);
        std::string mark = "X";
        // A door row collects the keys that open the door, so it can have marks without any
        // cylinder; its mark is then the plain X.
        std::unique_ptr<TItemList> rowKeys =
            r.FromDoor ? KeysOpeningItem(r.DoorId, false, false, links) : KeysOfItemWithGroups(r.CylinderId, links);
        if (r.CylinderId != 0) {
            const std::string kind = MainDB->getField(r.CylinderId, "k605");
            if (kind == "I" || kind == "M" || kind == "Z")
                mark = kind;
        }
        if (!rowKeys)
            continue;
        const bool coLocking = mark == "I" || mark == "M";
        for (TItemValue value : *rowKeys) {
            const auto key = static_cast<std::int32_t>(value);
            const auto found = columnOfKey.find(key);
            // Keys of the row without a column, such as hidden single keys or keys of another
            // system, are passed over. The test for 0 keeps a column without a key from being
            // marked.
            if (key == 0 || found == columnOfKey.end())
                continue;
            // In a row of kind "I" or "M" only keys whose own "k605" is "I" get that letter. For a
            // cylinder of kind "M", such a key shows "M" and any other key "X"; with kind "Z"
            // every key of the row shows "Z".
            cells.setCell(found->second, row, coLocking && !isCoLockingKey(key) ? "X" : mark);
        }
    }
    if (!options.unusedKeys)
        removeUnusedKeyColumns();
    // Must follow the removal of columns, which shifts the positions that the selection is set to.
    restoreSelection();
    report(kPlanStepsAll);
}

// Drops the key columns without a mark. The info columns and the label column are never flagged,
// so they stay even when empty.
void TPlanMatrix::removeUnusedKeyColumns()
{
    const TGridUpdate update(cells);
    const int firstKeyCol = infoCount + 1;
    // Only the cells that hold something are visited: a plan of single keys is mostly empty cells.
    std::vector<bool> unused(static_cast<std::size_t>(cells.colCount()), false);
    std::fill(unused.begin() + std::min(firstKeyCol, cells.colCount()), unused.end(), true);
    // Rows 0 and 1 are left out because they hold the key's number and name, which would make
    // every column look used.
    for (int row = 2; row < cells.rowCount(); ++row)
        for (const TGridCells::TStoredCell& c : cells.storedCells(row))
            if (!c.text.empty())
                unused[static_cast<std::size_t>(c.col)] = false;
    // The count includes the columns before the keys, so these are taken off. With infoCount 3 and
    // 10 columns, 4 of the 6 key columns unused: 6 columns stay, kept is 2 and the width is max(5,
    // 4 + 2) = 6. With all 6 unused, kept is 0 and the width is 5.
    const int kept = static_cast<int>(std::count(unused.begin(), unused.end(), false)) - firstKeyCol;
    cells.removeColumns(unused);
    // Without a kept column an empty one stands in.
    cells.setColCount(std::max(infoCount + 2, firstKeyCol + kept));
}

// Looks for the remembered key and row in the new plan and falls back to the first key column and
// the first data row. Both are searched by id, as positions change with sorting, filters and
// hidden columns.
void TPlanMatrix::restoreSelection()
{
    int col = infoCount + 1;
    for (int c = infoCount + 1; c < cells.colCount(); ++c)
        if (rememberedKey != 0 && cells.object(c, 0) == rememberedKey) {
            col = c;
            break;
        }
    int row = kFirstDataRow;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const TPlanRow& r = m_rows[i];
        // A door row is recognised by its door, a cylinder row by its cylinder. An id of 0 means
        // nothing is remembered and must not match a row that lacks that record.
        if (r.FromDoor ? (rememberedDoor != 0 && r.DoorId == rememberedDoor)
                       : (rememberedCylinder != 0 && r.CylinderId == rememberedCylinder)) {
            row = kFirstDataRow + static_cast<int>(i);
            break;
        }
    }
    cells.setCol(col);
    cells.setRow(row);
    // Replaces the remembered ids by what is now selected: a key or row that is gone from the plan
    // is forgotten here.
    click();
}

// Names the door of the row, or its cylinder when there is no door, and on a further line the key
// of the column. Empty without a database.
std::string TPlanMatrix::hintOf(int col, int row) const
{
    std::string hint;
    auto line = [&hint](const TLngStrRec& word, std::int32_t id) {
        if (!hint.empty())
            hint += "\n";
        hint += word.Text + ": " + MainDB->getDisplayName(id);
    };
    if (!MainDB)
        return hint;
    if (const TPlanRow* r = planRow(row)) {
        if (r->DoorId != 0)
            line(TextDoor(), r->DoorId);
        else if (r->CylinderId != 0)
            line(TextCylinder(), r->CylinderId);
    }
    // The header rows name their key as well; a blank filler row below them does not.
    if (const std::int32_t key = keyOfColumn(col); key != 0 && (row < kFirstDataRow || planRow(row)))
        line(TextKey(), key);
    return hint;
}

// Takes the ids from the current cell, so it has to run after setCol and setRow. A position
// without a key or plan row stores 0.
void TPlanMatrix::click()
{
    rememberedKey = keyOfColumn(cells.col());
    const TPlanRow* r = planRow(cells.row());
    rememberedDoor = r ? r->DoorId : 0;
    rememberedCylinder = r ? r->CylinderId : 0;
}

bool TPlanMatrix::findCoLocking()
{
    // Searches the marks in the grid from top to bottom, so keys without a column are not found.
    // Columns up to infoCount are skipped, since an info text may itself be "I".
    for (int row = kFirstDataRow; row < cells.rowCount(); ++row)
        for (const TGridCells::TStoredCell& c : cells.storedCells(row))
            if (c.col > infoCount && c.text == "I") {
                cells.setCol(c.col);
                cells.setRow(row);
                click();
                return true;
            }
    return false;
}

// Asks the cylinder records instead of the marks, so a central cylinder is found even if no shown
// key opens it. Only the row changes; the column stays selected.
bool TPlanMatrix::findCentralCylinder()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].CylinderId != 0 && MainDB->getField(m_rows[i].CylinderId, "k605") == "Z") {
            cells.setRow(kFirstDataRow + static_cast<int>(i));
            click();
            return true;
        }
    return false;
}

// Changes the column and keeps the row. When the key has no column, or is 0, the selection stays
// as it was and the answer is false.
bool TPlanMatrix::selectKeyColumn(std::int32_t key)
{
    for (int col = infoCount + 1; col < cells.colCount(); ++col)
        if (key != 0 && cells.object(col, 0) == key) {
            cells.setCol(col);
            click();
            return true;
        }
    return false;
}

bool TPlanMatrix::selectCylinderRow(std::int32_t cylinder)
{
    // A cylinder linked to several doors can stand in several rows; the topmost one is selected.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (cylinder != 0 && m_rows[i].CylinderId == cylinder) {
            cells.setRow(kFirstDataRow + static_cast<int>(i));
            click();
            return true;
        }
    return false;
}

} // namespace plan
