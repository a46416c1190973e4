/*
 * Turns a key plan held as a table into doors, cylinders, keys, groups and buildings in the
 * database, and links them. RunPlanImport opens the data file, takes the write access and the
 * record locks, and lets one TPlanImport work inside an update bracket that is either saved or
 * abandoned. The importer goes through the data rows first and remembers which door, cylinder and
 * key came of each row; the matrix columns are read after that, because their marks refer to those
 * rows. Existing records are found through indexes that are filled on first use and kept current
 * as records are written, so a later row finds what an earlier one made.
 */
#include "import/ImportPlanRun.h"

#include "foundation/BoxesAfterAccess.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "foundation/Utf16.h"
#include "foundation/WaitPanelUnit.h"
#include "import/ImportJournalUnit.h"
#include "import/ImportRecordIndex.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"
#include "store/RecordLookups.h"
#include "store/SaveOutcome.h"
#include "store/SaveSteps.h"
#include "store/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The language-file text telling that doors of one name with different positions are made twice.
constexpr int kDoubleDoorsText = 26;
// "Bitte warten", on the wait panel while the rows are imported.
constexpr int kPleaseWaitText = 45;

// "Neue Tür angelegt:" and its kin with the item's name and position, in the user's language.
std::string newItemNotice(std::string_view heading, const std::string& name, const std::string& position)
{
    return TranslateFromGerman(heading).Text + "\r" + name + "\r" + TranslateFromGerman("Position").Text + ": " +
           position;
}

bool sameTextNoCase(std::string_view a, std::string_view b)
{
    return lngUpperText(a) == lngUpperText(b);
}

// A whole number, or 0 for anything else.
long long planWholeNumber(std::string_view text)
{
    // The whole text has to be a number: "12" gives 12, while "12 pcs", " 12", "+12" and a number
    // too large for long long give 0. A minus sign is accepted, so callers that need a count test
    // for more than 0 or clamp.
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty() ? value : 0;
}

// Compares whole entries between semicolons, so "1; 4" matches and "14" does not. The last entry
// has no semicolon behind it and is still tested before the loop gives up.
bool listsFour(std::string_view list)
{
    while (true) {
        const std::size_t semi = list.find(';');
        if (trimBlanks(list.substr(0, semi)) == "4")
            return true;
        if (semi == std::string_view::npos)
            return false;
        list.remove_prefix(semi + 1);
    }
}

std::u16string sanitized(std::string_view text)
{
    return SanitizedName(utf8ToUtf16(text));
}

// The view owns nothing: the UTF-16 text must live as long as the result is used. It lets a
// sanitized text go into a key built from bytes.
std::string_view bytesOf(const std::u16string& text)
{
    return {reinterpret_cast<const char*>(text.data()), text.size() * 2};
}

// The keys of the lookups: by position, and by name (any case; cylinders with length and type).
std::string positionKey(std::string_view position)
{
    // The leading "p" and the "n" of the name keys keep the two apart in one index: a door at
    // position "12" is not found when a door named "12" is looked up.
    return "p" + TImportRecordIndex::joinedKey({position});
}

std::string nameKey(std::string_view name)
{
    return "n" + TImportRecordIndex::joinedKey({lngUpperText(name)});
}

// The index and the lookup both build their keys here, so a change applies to both sides at once.
// The length is compared in its sanitized form, the name and the type without regard to case.
std::string planCylinderKey(std::string_view name, std::string_view length, std::string_view type)
{
    const std::u16string wantedLength = sanitized(length);
    return "n" + TImportRecordIndex::joinedKey({lngUpperText(name), bytesOf(wantedLength), lngUpperText(type)});
}

// The state of one import run. It keeps references to the sheet, the options, the database and the
// panel, which must outlive it, and its index callbacks capture this, so the object has to stay
// where it was built.
class TPlanImport
{
public:
    TPlanImport(const TPlanSheet& sheet, const TPlanImportOptions& options, TMiniDB& db, std::int32_t ticket,
                const IWaitPanel& panel)
        : m_sheet(sheet), m_opt(options), m_db(db), m_ticket(ticket), m_panel(panel)
    {
    }

    // Stops early when the user stops the run (stopped()); the caller then drops it whole.
    void run();
    bool stopped() const { return m_panel.cancelled() || runningLoopStopped(); }

private:
    // A negative index means that the sheet lacks the column; index 0 counts as present here.
    bool has(int col) const { return m_sheet.Terms.ColIndex[static_cast<std::size_t>(col)] >= 0; }
    // The cleaned cell of an information column; empty without the column.
    std::string cell(int col, int row) const
    {
        const int c = m_sheet.Terms.ColIndex[static_cast<std::size_t>(col)];
        return c >= 0 ? m_sheet.cellText(c, row) : std::string();
    }
    // The lines of an information column's cell, for a memo; empty without the column.
    std::string lines(int col, int row) const
    {
        const int c = m_sheet.Terms.ColIndex[static_cast<std::size_t>(col)];
        return c >= 0 ? m_sheet.cellLines(c, row) : std::string();
    }
    // The callers take a result of 0 or less as a row that the plan does not have.
    int gsRow(int which) const { return m_sheet.Terms.GsIndex[static_cast<std::size_t>(which)]; }

    // The row importers return the record's id, or 0 when the row yields none. With write false
    // they stop after the lookup and leave the door, cylinder or key untouched. They set multiple
    // when a position fits several records, and do not clear it.
    std::int32_t importDoorRow(int row, bool& multiple, bool write);
    std::int32_t importCylinderRow(int row, bool& multiple, bool write);
    std::int32_t importSingleKeyRow(int row, bool write);
    bool importCoLockingColumn(int col);
    std::int32_t importGroupKeyColumn(int col);

    std::int32_t findDoor(const std::string& name, const std::string& position, std::int32_t building, bool& multiple);
    std::int32_t findCylinderByName(const std::string& name, const std::string& length, const std::string& type);
    std::int32_t findCylinderByPos(const std::string& position, bool& multiple);
    std::int32_t findKeyByName(const std::string& name);
    std::int32_t findOrCreateKeyGroup(const std::string& name);
    std::int32_t buildingForRow(int row);
    // The first active building whose display name is the text (trimmed, any case).
    std::int32_t buildingByName(const std::string& text);
    std::string doorName(int row) const;

    void activate(std::int32_t id) { m_db.deleteField(id, "v"); }
    // Id 0 answers false without reading the database, so a row without a cylinder can be passed
    // in as it is.
    bool takesNoKeys(std::int32_t cylinder) { return cylinder && listsFour(m_db.getField(cylinder, "dnl")); }
    // The remark cell's lines join the memo; lines the memo holds already in that order are not added again.
    void addRemark(std::int32_t id, const std::string& text)
    {
        if (text.empty())
            return;
        // A single line is left to AddRemarkLine; the search below is for blocks of several lines.
        if (text.find('\n') == std::string::npos) {
            AddRemarkLine(id, text);
            return;
        }
        TStringList lines;
        lines.setCaseSensitive(true);
        lines.setCommaText(m_db.getField(id, "r"));
        std::vector<std::string> added;
        // Cuts the text at its line feeds: "a\nb" gives "a" and "b". The piece after the last line
        // feed is added too, even when it is empty.
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find('\n', start);
            added.push_back(text.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        const int count = static_cast<int>(added.size());
        // Looks for the new lines as one unbroken block. A memo of a, b, c already holds b, c,
        // found at index 1, so nothing is written; a, c is not found in one piece and both lines
        // are appended.
        for (int at = 0; at + count <= lines.count(); ++at) {
            int same = 0;
            while (same < count && lines[at + same] == added[static_cast<std::size_t>(same)])
                ++same;
            if (same == count)
                return;
        }
        for (const std::string& line : added)
            lines.add(line);
        m_db.setField(id, "r", lines.commaText());
    }
    // With add, the count joins what the record already carries: 3 stored and 2 new give 5.
    // Without it the new count replaces the old one. A stored text that is no number counts as 0.
    void pendingCount(std::int32_t id, long long count, bool add)
    {
        if (add)
            count += planWholeNumber(m_db.getField(id, "imptotal"));
        m_db.setField(id, "imptotal", std::to_string(count));
    }

    const TPlanSheet& m_sheet;
    const TPlanImportOptions& m_opt;
    TMiniDB& m_db;
    std::int32_t m_ticket;
    const IWaitPanel& m_panel;
    // The building that applies to rows whose building cell is empty; 0 when there is none to
    // carry on.
    std::int32_t m_lastBuilding = 0;
    // The doors written by the rows of this run, which tells a name repeated within the plan from
    // a door that was in the file before.
    std::vector<std::int32_t> m_touchedDoors;
    // Keeps the notice about double doors to one showing per run.
    bool m_doubleDoorsShown = false;
    // These three are indexed by sheet row and hold record ids, 0 for none. The row pass fills
    // them and the matrix pass reads them.
    std::vector<std::int32_t> m_rowDoor;
    std::vector<std::int32_t> m_rowCylinder;
    std::vector<std::int32_t> m_rowKey;

    // The index, filled on its first lookup; a record the import made or wrote is put back.
    TImportRecordIndex& filled(TImportRecordIndex& index, std::uint8_t kind);
    static std::int32_t reindexed(TImportRecordIndex& index, std::int32_t id);
    // Names may repeat between locking systems, so cylinders and keys of another system stay out
    // of the indexes and cannot be matched.
    bool ofSystem(std::int32_t id) { return m_db.isActive(id) && m_db.getKeySystem(id) == m_opt.KeySystemID; }
    // The active doors, and the active cylinders and keys of the locking system, each read once per import.
    TImportRecordIndex m_doors{TImportRecordIndex::TOrder::ById,
                               [this](std::int32_t id, TImportRecordIndex::TKeys& keys) {
                                   if (!m_db.isActive(id))
                                       return;
                                   keys.push_back(positionKey(m_db.getField(id, "pos")));
                                   keys.push_back(nameKey(m_db.getField(id, "n")));
                               }};
    TImportRecordIndex m_cylinders{TImportRecordIndex::TOrder::ById,
                                   [this](std::int32_t id, TImportRecordIndex::TKeys& keys) {
                                       if (!ofSystem(id))
                                           return;
                                       keys.push_back(positionKey(m_db.getField(id, "pos")));
                                       keys.push_back(planCylinderKey(m_db.getField(id, "n"), m_db.getField(id, "len"),
                                                                      m_db.getField(id, "ctyp")));
                                   }};
    // Holds one sort of key, the upper-cased display name, so it needs no prefix. buildingByName
    // must fold its text with the same function.
    TImportRecordIndex m_buildings{TImportRecordIndex::TOrder::ById,
                                   [this](std::int32_t id, TImportRecordIndex::TKeys& keys) {
                                       if (m_db.isActive(id))
                                           keys.push_back(upperCaseQuick(m_db.getDisplayName(id)));
                                   }};
    TImportRecordIndex m_keys{TImportRecordIndex::TOrder::ById,
                              [this](std::int32_t id, TImportRecordIndex::TKeys& keys) {
                                  if (ofSystem(id))
                                      keys.push_back(nameKey(m_db.getField(id, "n")));
                              }};
};

// Lists the ids of the whole class; the index's own callback then decides which records get keys.
// The kind has to be the one the index was declared for, since nothing here checks that the two
// belong together.
TImportRecordIndex& TPlanImport::filled(TImportRecordIndex& index, std::uint8_t kind)
{
    if (!index.filled()) {
        TItemList ids;
        (void)m_db.listIdsOfClass(kind, ids);
        std::vector<std::int32_t> list;
        list.reserve(static_cast<std::size_t>(ids.count()));
        for (TItemValue id : ids)
            list.push_back(static_cast<std::int32_t>(id));
        index.fill(list);
    }
    return index;
}

// Call it after the last field of a key is written, because the record is read again for its keys.
// An index not yet filled is left alone, as its first filling will read the record anyway. The id
// is handed through, 0 included, so that callers can return the result directly.
std::int32_t TPlanImport::reindexed(TImportRecordIndex& index, std::int32_t id)
{
    if (id && index.filled())
        index.put(id);
    return id;
}

// Without a door name the room stands in: number "101" and room "Office" give "101 Office".
// Trimming removes the joining blank when one of the two is missing, and leaves an empty name when
// both are.
std::string TPlanImport::doorName(int row) const
{
    std::string name = cell(pcDoor, row);
    if (name.empty())
        name = std::string(trimBlanks(cell(pcRoomNo, row) + " " + cell(pcRoom, row)));
    return name;
}

// The cell decides: a name finds or creates that building and makes it the current one, an empty
// cell carries the current one on or takes the default, and "-" puts the row in no building and
// ends the carrying on.
std::int32_t TPlanImport::buildingForRow(int row)
{
    if (m_sheet.Terms.ColIndex[pcBuilding] <= 0)
        return m_opt.DefaultBuilding;
    const std::string text = cell(pcBuilding, row);
    if (text == "-") {
        m_lastBuilding = 0;
        return 0;
    }
    if (text.empty())
        return m_lastBuilding ? m_lastBuilding : m_opt.DefaultBuilding;
    std::int32_t building = buildingByName(text);
    if (!building) {
        building = m_db.newRecord(kKindBuilding);
        if (building)
            m_db.setField(building, "n", text);
        // Puts a new building into the index at once, so that the next row with this name finds it
        // instead of creating a second one.
        reindexed(m_buildings, building);
    }
    m_lastBuilding = building;
    return building;
}

std::int32_t TPlanImport::buildingByName(const std::string& text)
{
    // A blank text would otherwise be looked up as an empty key, so it answers 0 before the index
    // is touched.
    const std::string wanted = upperCaseQuick(trimStr(text));
    return wanted.empty() ? 0 : filled(m_buildings, kKindBuilding).first(wanted, {});
}

// A door in the wanted building wins; one without a building is the fallback when a building is
// wanted, and doors of other buildings are passed over. With building 7 and candidates in none, 9
// and 7, the third is returned; without the third, the first. With building 0, the doors without a
// building are the exact matches.
std::int32_t TPlanImport::findDoor(const std::string& name, const std::string& position, std::int32_t building,
                                   bool& multiple)
{
    const TImportRecordIndex& doors = filled(m_doors, kKindDoor);
    std::int32_t chosen = 0;
    std::int32_t fallback = 0;
    if (!position.empty()) {
        for (const std::int32_t door : doors.find(positionKey(position))) {
            const std::int32_t doorBuilding = BuildingOfItem(door);
            if (doorBuilding == building) {
                // Only a door that would be chosen itself makes the position ambiguous.
                if (chosen) {
                    std::string text = PlanUnitText(2);
                    lngReplacePlaceholder(text, "%1", position);
                    showError(text + "\r" + m_db.getDisplayName(chosen) + "\r" + m_db.getDisplayName(door));
                    multiple = true;
                    return 0;
                }
                chosen = door;
            } else if (doorBuilding == 0 && building != 0 && !chosen) {
                fallback = door;
            }
        }
    }
    // Names are allowed to repeat, so the first door in the right building is taken without an
    // error, unlike with positions.
    if (!name.empty() && !chosen) {
        for (const std::int32_t door : doors.find(nameKey(name))) {
            const std::int32_t doorBuilding = BuildingOfItem(door);
            if (doorBuilding == building) {
                chosen = door;
                break;
            }
            if (doorBuilding == 0 && building != 0 && !fallback)
                fallback = door;
        }
    }
    return chosen ? chosen : fallback;
}

// Finds or creates the door of a row and fills in its fields. The lookup goes by position or by
// name, as the options say, and passes the other one empty so that findDoor uses a single
// criterion.
std::int32_t TPlanImport::importDoorRow(int row, bool& multiple, bool write)
{
    const std::string name = doorName(row);
    if (name.empty())
        return 0;
    // A positive cylinder count marks the row as a real door, even when its name is also that of a
    // building.
    const bool hasCount = has(pcCylinderCount) && planWholeNumber(cell(pcCylinderCount, row)) > 0;
    const std::int32_t building = buildingForRow(row);
    if (!hasCount && buildingByName(name) != 0)
        return 0; // a building heading inside the plan
    const std::string position = cell(pcPosition, row);
    std::int32_t door =
        m_opt.SeekByPos ? findDoor({}, position, building, multiple) : findDoor(name, {}, building, multiple);
    if (multiple)
        return 0;
    // With double doors wanted, a name met again in this run at another position becomes a door of
    // its own. Rows "Cellar" at "1" and "Cellar" at "2" make two doors: the second row finds the
    // first door among the touched ones, sees "1" against "2" and drops the match. A door not yet
    // touched in this run is reused and takes over the new position.
    if (!m_opt.SeekByPos && door && m_opt.WantDoubleDoors &&
        std::find(m_touchedDoors.begin(), m_touchedDoors.end(), door) != m_touchedDoors.end() &&
        m_db.getField(door, "pos") != position) {
        door = 0;
        if (!m_doubleDoorsShown) {
            m_doubleDoorsShown = true;
            showInfo(lngNumberedText1(kDoubleDoorsText, name));
        }
    }
    if (!write)
        return door;
    if (!door) {
        door = m_db.newRecord(kKindDoor);
        if (!door)
            return 0;
        m_db.setField(door, "n", name);
        if (m_opt.InformAboutNewItems)
            showInfo(newItemNotice("Neue Tür angelegt:", name, position));
    }
    m_touchedDoors.push_back(door);
    activate(door);
    // When the column exists, the plan decides: position and floor are overwritten even by an
    // empty cell. Room and room number only fill fields that are still empty.
    if (has(pcPosition))
        m_db.setField(door, "pos", position);
    if (const std::string room = cell(pcRoom, row); !room.empty())
        m_db.setFieldIfEmpty(door, "rom", room);
    if (const std::string roomNo = cell(pcRoomNo, row); !roomNo.empty())
        m_db.setFieldIfEmpty(door, "romn", roomNo);
    if (has(pcFloor))
        m_db.setField(door, "flr", cell(pcFloor, row));
    addRemark(door, lines(pcDoorRemark, row));
    // Without cylinders there is no other record to carry the length, so it goes to the door.
    if (m_opt.CylinderNaming == cnNoCylinders)
        if (const std::string length = CylinderLengthText(m_sheet, row); !length.empty())
            m_db.setField(door, "len", length);
    // A door that already belongs to a building keeps it; this gives a building to new doors and
    // to those found as a fallback.
    if (building && !BuildingOfItem(door))
        m_db.link(door, building, kKindDoor, kKindBuilding);
    // Comes after the name and position are written, since both are keys of the index.
    return reindexed(m_doors, door);
}

std::int32_t TPlanImport::findCylinderByName(const std::string& name, const std::string& length,
                                             const std::string& type)
{
    return filled(m_cylinders, kKindCylinder).first(planCylinderKey(name, length, type), {});
}

// A position shared by several cylinders of the system cannot be resolved; the message names the
// first two, and multiple makes run() stop.
std::int32_t TPlanImport::findCylinderByPos(const std::string& position, bool& multiple)
{
    const std::vector<std::int32_t>& ids = filled(m_cylinders, kKindCylinder).find(positionKey(position));
    if (ids.size() > 1) {
        std::string text = PlanUnitText(1);
        lngReplacePlaceholder(text, "%1", position);
        showError(text + "\r" + m_db.getDisplayName(ids[0]) + "\r" + m_db.getDisplayName(ids[1]));
        multiple = true;
        return 0;
    }
    return ids.empty() ? 0 : ids.front();
}

// Builds the cylinder's name from the columns that the naming option asks for, then finds or
// creates the record. A name that stays empty, or an option without cylinders, gives 0.
std::int32_t TPlanImport::importCylinderRow(int row, bool& multiple, bool write)
{
    const std::string length = CylinderLengthText(m_sheet, row);
    const std::string closing = cell(pcClosing, row);
    const std::string door = doorName(row);
    std::string base;
    switch (m_opt.CylinderNaming) {
    case cnClosingAndLength:
    case cnClosingAndDoor:
        base = closing;
        break;
    case cnDoorName:
        base = door;
        break;
    case cnCylinderColumn:
    case cnCylinderColumnAndLength:
        base = cell(pcCylinder, row);
        break;
    default:
        return 0;
    }
    bool unknown = false;
    // The substitute word serves only namings made of two parts, where the length or door still
    // tells cylinders apart. In the other namings it is dropped again below and the row makes no
    // cylinder.
    if (base.empty()) {
        base = PlanTranslate("unbekannt");
        unknown = true;
    }
    std::string name;
    // Closing "A1" with length "30 / 35" becomes "A1  30 / 35", joined by two blanks. Without a
    // length, trimming leaves "A1".
    switch (m_opt.CylinderNaming) {
    case cnClosingAndLength:
    case cnCylinderColumnAndLength:
        name = std::string(trimBlanks(base + "  " + length));
        break;
    case cnClosingAndDoor:
        name = std::string(trimBlanks(base + "  " + door));
        break;
    default:
        name = unknown ? std::string() : base;
        break;
    }
    if (name.empty())
        return 0;
    long long count = 0;
    // A negative count is raised to 0 and so treated like an empty cell.
    if (has(pcCylinderCount))
        count = std::max(0LL, planWholeNumber(cell(pcCylinderCount, row)));
    // A row that neither names its cylinder nor orders one is no cylinder row. Without a count
    // column this cannot be told, and the row goes on.
    if (unknown && count == 0 && has(pcCylinderCount))
        return 0;
    const std::string position = cell(pcPosition, row);
    const std::string type = cell(pcCylinderType, row);
    std::int32_t cyl = m_opt.SeekByPos ? findCylinderByPos(position, multiple) : findCylinderByName(name, length, type);
    if (multiple)
        return 0;
    // The option holds back new cylinders only; one that exists is still updated by a row with
    // count 0.
    if (!cyl && has(pcCylinderCount) && count == 0 && m_opt.IgnoreZeroCount)
        return 0;
    if (!write)
        return cyl;
    if (!cyl) {
        cyl = m_db.newRecord(kKindCylinder);
        if (!cyl)
            return 0;
        m_db.setField(cyl, "n", name);
        // The locking system has to be set before reindexed() runs, or the callback would leave
        // the cylinder out and the next equal row would create another one.
        m_db.setKeySystem(cyl, m_opt.KeySystemID);
        if (m_opt.InformAboutNewItems)
            showInfo(newItemNotice("Neuer Zylinder angelegt:", name, position));
    }
    activate(cyl);
    // The position fills an empty field and leaves an existing one alone. The cells below
    // overwrite, but only when they hold something, so an empty cell erases nothing.
    if (!position.empty())
        m_db.setFieldIfEmpty(cyl, "pos", position);
    if (!type.empty())
        m_db.setField(cyl, "ctyp", type);
    if (const std::string surface = cell(pcSurface, row); !surface.empty())
        m_db.setField(cyl, "ofl", surface);
    if (!closing.empty())
        m_db.setField(cyl, "k603", closing);
    addRemark(cyl, lines(pcCylinderRemark, row));
    if (!length.empty())
        m_db.setField(cyl, "len", length);
    // A cylinder repeated over several rows gets here once per row: with AddCounts, counts 2 and 3
    // add up to 5 on top of any total it already carried; without it, the last positive count
    // stands.
    if (count > 0)
        pendingCount(cyl, count, m_opt.AddCounts);
    return reindexed(m_cylinders, cyl);
}

std::int32_t TPlanImport::findKeyByName(const std::string& name)
{
    return filled(m_keys, kKindKey).first(nameKey(name), {});
}

// Handles the key that a row names itself, as opposed to the group keys in the matrix columns. It
// is found by name alone within the locking system.
std::int32_t TPlanImport::importSingleKeyRow(int row, bool write)
{
    if (!has(pcSingleKey))
        return 0;
    const std::string name = cell(pcSingleKey, row);
    if (name.empty())
        return 0;
    long long count = 0;
    if (has(pcKeyCount))
        count = planWholeNumber(cell(pcKeyCount, row));
    // As with cylinders, a count of 0 can prevent a new key but not the update of an existing one.
    std::int32_t key = findKeyByName(name);
    if (!key && has(pcKeyCount) && count == 0 && m_opt.IgnoreZeroCount)
        return 0;
    if (!write)
        return key;
    if (!key) {
        key = m_db.newRecord(kKindKey);
        if (!key)
            return 0;
        m_db.setField(key, "n", name);
        m_db.setKeySystem(key, m_opt.KeySystemID);
        // Set on creation only, so a key that is found keeps the type it has.
        m_db.setField(key, "kt", "1");
    }
    activate(key);
    if (has(pcPosition))
        m_db.setField(key, "pos", cell(pcPosition, row));
    if (const std::string closing = cell(pcClosing, row); !closing.empty())
        m_db.setField(key, "k603", closing);
    addRemark(key, lines(pcKeyRemark, row));
    if (count > 0)
        pendingCount(key, count, m_opt.AddCounts);
    return reindexed(m_keys, key);
}

bool TPlanImport::importCoLockingColumn(int col)
{
    std::vector<int> iRows;
    std::vector<std::pair<int, char>> centralRows;
    // All cells are classified before anything is written, because one foreign mark further down
    // still turns the column over to the group key import.
    for (int r = m_sheet.FirstDataRow; r <= m_sheet.lastRow(); ++r) {
        const std::uint8_t c = ClassifyMatrixCell(m_sheet.Grid.cell(col, r));
        if (c == kCellEmpty)
            continue;
        if (c == 'I')
            iRows.push_back(r);
        else if (c == 'M' || c == 'Z')
            centralRows.emplace_back(r, static_cast<char>(c));
        else
            return false;
    }
    if (centralRows.empty())
        return false;
    if (iRows.empty())
        return true;
    TItemList keys;
    TItemList cylinders;
    // Rows that yielded no key or no cylinder hold 0 and are left out of the lists.
    for (int r : iRows)
        if (const std::int32_t key = m_rowKey[static_cast<std::size_t>(r)])
            keys.add(key);
    for (const auto& [r, letter] : centralRows)
        if (const std::int32_t cyl = m_rowCylinder[static_cast<std::size_t>(r)]) {
            m_db.setField(cyl, "k605", std::string(1, letter));
            cylinders.add(cyl);
        }
    // Several rows may have led to the same record; without this the same pair would be linked
    // repeatedly.
    keys.removeDuplicates();
    cylinders.removeDuplicates();
    for (int k = 0; k < keys.count(); ++k)
        for (int c = 0; c < cylinders.count(); ++c)
            m_db.link(static_cast<std::int32_t>(cylinders.get(c)), static_cast<std::int32_t>(keys.get(k)),
                      kKindCylinder, kKindKey);
    return true;
}

// Makes the key that heads a matrix column, from the heading rows above the data. It returns 0
// when the plan has no such row, the cell is empty, or the key is not to be created.
std::int32_t TPlanImport::importGroupKeyColumn(int col)
{
    if (gsRow(pgGroupKey) <= 0)
        return 0;
    std::string name = m_sheet.cellText(col, gsRow(pgGroupKey));
    if (name.empty())
        return 0;
    // The group goes in front to tell equal key names apart: "North" and "GK1" give "North - GK1".
    // When both headings share one row, the text would only be doubled, so it stays as it is.
    if (gsRow(pgGroup) > 0 && gsRow(pgGroup) != gsRow(pgGroupKey))
        if (const std::string group = m_sheet.cellText(col, gsRow(pgGroup)); !group.empty())
            name = group + " - " + name;
    // Stays empty unless a positive count is found, so an empty text stands for "no count" in the
    // checks below.
    std::string countText;
    if (gsRow(pgKeyCount) > 0)
        if (const long long n = planWholeNumber(m_sheet.cellText(col, gsRow(pgKeyCount))); n > 0)
            countText = std::to_string(n);
    std::int32_t key = findKeyByName(name);
    if (!key && gsRow(pgKeyCount) > 0 && countText.empty() && m_opt.IgnoreZeroCount)
        return 0;
    // A lone "." without a count does not create a key, though an existing key of that name is
    // still used.
    if (!key && name == "." && countText.empty())
        return 0;
    if (!key) {
        key = m_db.newNamedRecord(kKindKey, name, {});
        if (!key)
            return 0;
        m_db.setKeySystem(key, m_opt.KeySystemID);
    }
    activate(key);
    // The column's count replaces the stored one here, whatever AddCounts says.
    if (!countText.empty())
        m_db.setField(key, "imptotal", countText);
    // The type comes from its own heading row, failing that from the key's name, and failing both
    // it is 2. It is written only where the key has no type yet.
    int type = 0;
    if (gsRow(pgKeyType) > 0)
        type = KeyTypeOfText(m_sheet.cellText(col, gsRow(pgKeyType)));
    if (type <= 0)
        type = KeyTypeOfText(lngUpperText(name));
    if (type <= 0)
        type = 2;
    m_db.setFieldIfEmpty(key, "kt", std::to_string(type));
    return reindexed(m_keys, key);
}

// Reads the groups of the system anew on each call, so groups made for earlier columns are seen
// without an index. A group matches by its exact k702 text or by its display name in any case.
std::int32_t TPlanImport::findOrCreateKeyGroup(const std::string& name)
{
    TItemList ids;
    IdsInKeySystem(kKindGroup, m_opt.KeySystemID, ids);
    for (int i = 0; i < ids.count(); ++i) {
        const auto id = static_cast<std::int32_t>(ids.get(i));
        if (m_db.getField(id, "k702") == name || sameTextNoCase(m_db.getDisplayName(id), name)) {
            activate(id);
            return id;
        }
    }
    const std::int32_t group = m_db.newRecord(kKindGroup);
    if (!group)
        return 0;
    m_db.setField(group, "n", name);
    m_db.setKeySystem(group, m_opt.KeySystemID);
    // Keeps the plan's text apart from the name, so that the group can still be matched by it if
    // its display name differs.
    m_db.setField(group, "k702", name);
    return group;
}

// Works through the rows, then the matrix columns, then applies the totals. A stop by the user
// returns in the middle and leaves partial changes behind, which the caller must abandon.
void TPlanImport::run()
{
    const auto rows = static_cast<std::size_t>(m_sheet.Grid.rowCount());
    m_rowDoor.assign(rows, 0);
    m_rowCylinder.assign(rows, 0);
    m_rowKey.assign(rows, 0);
    bool multiple = false;
    // Row 0 is not read as data, and a first data row of 0 or less skips the loop altogether.
    for (int r = std::max(1, m_sheet.FirstDataRow); r <= m_sheet.lastRow() && m_sheet.FirstDataRow > 0; ++r) {
        // Messages are handled on every eighth row, which is also when a click on Cancel can take
        // effect.
        if (r % 8 == 0) {
            ProcessMessagesCounted();
            if (stopped())
                return;
        }
        // The door comes before the cylinder because an ambiguous position must end the pass
        // before anything more of the row is written.
        const std::int32_t door = importDoorRow(r, multiple, true);
        if (multiple)
            break;
        std::int32_t cyl = importCylinderRow(r, multiple, true);
        if (multiple)
            break;
        const std::int32_t key = importSingleKeyRow(r, true);
        m_rowDoor[static_cast<std::size_t>(r)] = door;
        m_rowCylinder[static_cast<std::size_t>(r)] = cyl;
        m_rowKey[static_cast<std::size_t>(r)] = key;
        // Either the door collects cylinders, or setSingleLink is used, which takes the write
        // ticket as well.
        if (door && cyl) {
            if (m_opt.MultiCylsPerDoor)
                m_db.link(door, cyl, kKindDoor, kKindCylinder);
            else
                (void)m_db.setSingleLink(door, cyl, kKindDoor, kKindCylinder, m_ticket);
        }
        // Only the local id is cleared: the key then goes to the door instead, while m_rowCylinder
        // keeps the cylinder. That is why the matrix pass has to ask again.
        if (takesNoKeys(cyl))
            cyl = 0;
        if (cyl && key)
            m_db.link(cyl, key, kKindCylinder, kKindKey);
        else if (!cyl && door && key)
            m_db.link(door, key, kKindDoor, kKindKey);
    }
    m_touchedDoors.clear();

    // An ambiguous position that ended the rows also skips the matrix, as the remaining rows have
    // no records to link.
    if (m_sheet.FirstGsCol > 0 && !multiple) {
        for (int c = m_sheet.FirstGsCol; c <= m_sheet.lastCol(); ++c) {
            if ((c - m_sheet.FirstGsCol) % 8 == 7) {
                ProcessMessagesCounted();
                if (stopped())
                    return;
            }
            // Must be tried first, since importGroupKeyColumn does not look at the marks and could
            // create a key for such a column.
            if (importCoLockingColumn(c))
                continue;
            const std::int32_t key = importGroupKeyColumn(c);
            const long long type = key ? planWholeNumber(m_db.getField(key, "kt")) : 0;
            std::string groupName;
            // Groups are linked to cylinders, so an import without cylinders makes none. Without a
            // group heading, a key of type 2 lends its own name to its group.
            if (m_opt.CylinderNaming != cnNoCylinders) {
                if (gsRow(pgGroup) > 0)
                    groupName = m_sheet.cellText(c, gsRow(pgGroup));
                if (groupName.empty() && type == 2 && key)
                    groupName = m_db.getField(key, "n");
            }
            const std::int32_t group = groupName.empty() ? 0 : findOrCreateKeyGroup(groupName);
            if (!key && !group)
                continue;
            if (key && group)
                m_db.link(group, key, kKindGroup, kKindKey);
            if (!group && type == 5)
                continue; // a general master key gets no matrix links
            // Each mark links the column to its row's record: the key to the door when there is no
            // usable cylinder, the key to the cylinder when there is no group, and otherwise the
            // cylinder to the group, to which the key was linked above.
            for (int r = m_sheet.FirstDataRow; r <= m_sheet.lastRow(); ++r) {
                if (!IsMatrixMark(ClassifyMatrixCell(m_sheet.Grid.cell(c, r))))
                    continue;
                std::int32_t cyl = m_rowCylinder[static_cast<std::size_t>(r)];
                if (takesNoKeys(cyl))
                    cyl = 0;
                const std::int32_t door = m_rowDoor[static_cast<std::size_t>(r)];
                if (!cyl) {
                    if (door && key)
                        m_db.link(door, key, kKindDoor, kKindKey);
                } else if (!group) {
                    if (key)
                        m_db.link(cyl, key, kKindCylinder, kKindKey);
                } else {
                    m_db.link(cyl, group, kKindCylinder, kKindGroup);
                }
            }
        }
    }
    ProcessMessagesCounted();
    // Run after both passes, when the counts of all rows and columns are on the records.
    ApplyImportedKeyTotals(m_opt.AddToOldCount);
    ApplyImportedCylinderTotals(m_opt.AddToOldCount);
}

} // namespace

// Tells whether the sheet has the columns that the naming needs. A name made of two parts needs
// both; for a length, one of the two length columns is enough, and for a door name, the door or
// either room column will do.
bool NamingColumnsPresent(const TPlanTerms& terms, int naming)
{
    const auto& c = terms.ColIndex;
    const bool length = c[pcLengthA] >= 0 || c[pcLengthB] >= 0;
    switch (naming) {
    case cnClosingAndLength:
        return c[pcClosing] > 0 && length;
    case cnDoorName:
        return c[pcDoor] >= 0 || c[pcRoom] >= 0 || c[pcRoomNo] >= 0;
    case cnClosingAndDoor:
        return c[pcClosing] > 0 && c[pcDoor] > 0;
    case cnCylinderColumn:
        return c[pcCylinder] >= 0;
    case cnCylinderColumnAndLength:
        return c[pcCylinder] >= 0 && length;
    default:
        return true;
    }
}

// With both columns, "30" and "35" give "30 / 35", and "30" beside an empty cell gives "30 / -".
// With a single column, its text is returned alone.
std::string CylinderLengthText(const TPlanSheet& sheet, int row)
{
    const int colA = sheet.Terms.ColIndex[pcLengthA];
    const int colB = sheet.Terms.ColIndex[pcLengthB];
    std::string a = colA >= 0 ? sheet.cellText(colA, row) : std::string();
    std::string b = colB >= 0 ? sheet.cellText(colB, row) : std::string();
    if (colA >= 0 && colB >= 0) {
        if (a.empty())
            a = "-";
        if (b.empty())
            b = "-";
    }
    // Reached with a lone second column, as two existing columns have had their gaps filled with
    // "-".
    if (a.empty() && !b.empty()) {
        a = b;
        b.clear();
    }
    if (!b.empty()) {
        std::string result = a.empty() ? b : a + " / " + b;
        // Two empty cells have become "- / -" by now; like two zeros, that means no length, and
        // callers test for an empty text.
        if (result == "- / -" || result == "0 / 0")
            result.clear();
        return result;
    }
    return a;
}

// Runs the whole import and reports its end. The order matters: write access, then all record
// locks, then a reload so that the run works on the file's present state, and the reverse on the
// way out before any closing message is shown.
TPlanImportOutcome RunPlanImport(const TPlanSheet& sheet, const TPlanImportOptions& options)
{
    if (!NamingColumnsPresent(sheet.Terms, options.CylinderNaming)) {
        showError(PlanUnitText(17));
        return TPlanImportOutcome::NotStarted;
    }
    // MainDB is tested again after OpenDataFile, since a reported success is not taken as proof of
    // an open database.
    if (!MainDB || !MainDB->isOpen()) {
        if (!OpenDataFile() || !MainDB || !MainDB->isOpen()) {
            ShowCannotCreateDatabaseMsg(gPgmSet.dataPath);
            return TPlanImportOutcome::NotStarted;
        }
    }
    TMiniDB& db = *MainDB;
    // The rows' errors and notices show once the whole-database lock and the access are given back; the user may
    // leave them (one per new door or cylinder) on any of them.
    std::optional<TBoxesAfterAccess> boxes;
    // Held in an optional so that it can be ended by reset() at a chosen point, after the locks
    // and access are gone, rather than at the end of the function.
    boxes.emplace();
    TPlanImportCutOff cutOff(db);
    TWriteAccess access(db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return TPlanImportOutcome::NotStarted;
    }
    TRecordLockSet locks(db);
    // The result names whoever stands in the way; empty means that all locks are held. On a
    // refusal both lock and access are given back before the message, so that nobody waits for the
    // user to close it.
    if (const std::string other = locks.lockAll(); !other.empty()) {
        locks.unlock();
        access.end();
        ShowExclusiveAccessRefused(other);
        return TPlanImportOutcome::NotStarted;
    }
    (void)db.reloadDB();
    // A refused save returns memory to the file as it is: the import says that nothing of it was saved, and why.
    const TActionSaves saves(db, TSaveAction::Import, true);
    bool cancelled = false;
    {
        // The bracket, the loop guard, the panel and the importer end with this block, while the
        // locks and the access are still held.
        TUpdateBracket update(db);
        cutOff.begun();
        // Its Cancel and the window's close button stop the run; a plan is never half imported, so the whole run
        // is dropped then.
        const TLoopRun loop;
        const auto wait = openWaitPanel(CoreText(kPleaseWaitText), CoreText(148));
        ProcessMessagesCounted();
        TPlanImport run(sheet, options, db, access.ticket(), *wait);
        run.run();
        // A click on Cancel since the run's last step still stops it: once the save begins there is none to click.
        ProcessMessagesCounted();
        // Copied out, as the importer and the panel it asks are gone after the block.
        cancelled = run.stopped();
        if (cancelled)
            update.abandon();
        else
            endUpdateFollowedOnBar(update, *wait);
    }
    cutOff.over();
    locks.unlock();
    access.end();
    ProcessMessagesCounted();
    // Asked before the save outcome, because an abandoned run has no save to report on.
    if (cancelled) {
        // Its notices tell of records the file does not hold.
        boxes->forget();
        boxes.reset();
        ShowImportCancelledInfo();
        return TPlanImportOutcome::Cancelled;
    }
    // A refused save has undone the records in memory, so the caller is told the same as if the
    // import had not started.
    if (saves.outcome().refused()) {
        // Its notices of new doors and cylinders tell of records the file does not hold.
        boxes->forget();
        boxes.reset();
        tellOutcome(TMsgDlgType::Error, saves.refusalTold());
        return TPlanImportOutcome::NotStarted;
    }
    // Refreshes the list texts before the notices appear, and only for a run that was really
    // saved.
    db.rebuildListTexts();
    boxes.reset();
    // Said also when the user left the notices: the import is done and saved all the same.
    ShowImportDoneInfo();
    return TPlanImportOutcome::Imported;
}
