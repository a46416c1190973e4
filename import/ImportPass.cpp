#include "import/ImportPass.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngFile.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "import/ImportTexts.h"
#include "import/SeekLookups.h"
#include "store/MiniDBTexts.h"
#include "tables/ExcelUnit.h"
#include "tables/FieldCatalogue.h"
#include "shell/KeyPieces.h"
#include "shell/KeySystemList.h"
#include "shell/Services.h"
#include "shell/UsersLogic.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/KeyTypes.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"
#include "store/TextHelpers.h"

#include <QtDebug>

#include <algorithm>
#include <charconv>

namespace
{

struct TRowKindSteps {
    TImportRowKindStep step;
    TImportRowKindStep check;
};

std::array<TRowKindSteps, 256>& rowKindSteps()
{
    static std::array<TRowKindSteps, 256> steps;
    return steps;
}

// Characters of a UTF-8 text.
std::size_t charCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The text of a name or an id the row gives, whole: a longer one than the record takes is the row's error, which
// names the column and the limit, and nothing is taken.
void takeWhole(TImportPassContext& context, std::string& into, std::string_view text, std::size_t limit,
               std::string_view column)
{
    if (const std::size_t chars = charCount(text); chars > limit) {
        if (context.rowError.empty()) {
            std::string error = importText1(38, column);
            lngReplacePlaceholder(error, "%2", std::to_string(chars));
            lngReplacePlaceholder(error, "%3", std::to_string(limit));
            context.rowError = error;
        }
        return;
    }
    into.assign(text);
}

bool isNumber(std::string_view text, std::int64_t& value)
{
    text = trimBlanks(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

const TField* fieldOfColumn(const TImportModel& model, int col)
{
    return reinterpret_cast<const TField*>(model.grid().object(col, 0));
}

std::string_view pseudoCode(const TField& field)
{
    const std::string_view code = field.DBField;
    if (code.size() >= 2 && code.front() == '(' && code.back() == ')')
        return code.substr(1, code.size() - 2);
    return {};
}

void showRowError(TImportPassContext& context, const std::string& error)
{
    context.model.grid().setRow(context.row);
    const std::string text = importText1(22, std::to_string(context.row)) + "\r" + error;
    ImportRowFailed(context, text);
    // The import pass holds the write access and the whole database: the box waits until they are given back.
    if (!context.quiet)
        showErrorWhenFree(text);
}

// The trimmed text of the row's cell for its field: a line break of the cell starts a new line of the remark and is a
// blank in every one-line field.
std::string cellValue(TImportPassContext& context, int col, const TField& field)
{
    const std::string& cell = context.model.grid().cell(col, context.row);
    if (pseudoCode(field) == "r")
        return std::string(trimBlanks(std::string_view(cell)));
    return std::string(trimBlanks(std::string_view(CellTextOnOneLine(cell))));
}

// The pass's lookups, made on the first.
TSeekLookups& lookupsOf(TImportPassContext& context)
{
    if (!context.seekLookups) {
        context.seekLookups = std::make_unique<TSeekLookups>(*MainDB);
        // Each row may make a record of the table's kind.
        if (context.kind > 0 && context.kind < 256 && context.kind != kImportRenaming &&
            context.kind != kImportLockingFunctions)
            context.seekLookups->expectNew(
                static_cast<std::uint8_t>(context.kind),
                static_cast<std::size_t>(std::max(0, context.model.grid().rowCount() - context.model.firstDataRow())));
    }
    return *context.seekLookups;
}

} // namespace

// The row's items: 256 with three strings each, 32 KB to build and to clear for every row, of which a row uses a
// few (its columns' kinds, the person's, those its lookups reached). The pass keeps one array and resets only the
// items the row before used.
struct TRowItems {
    TRowItems()
    {
        for (std::size_t k = 0; k < items.size(); ++k)
            items[k].kind = static_cast<std::uint8_t>(k);
    }
    void use(int kind)
    {
        const auto k = static_cast<std::size_t>(kind & 0xFF);
        if (!used[k]) {
            used[k] = true;
            kinds.push_back(k);
        }
    }
    // The kinds used so far, ascending, as the walks over all kinds met them.
    std::vector<std::size_t> usedKinds() const
    {
        std::vector<std::size_t> sorted = kinds;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    // Every item holds the row's locking system and building.
    void setKeySystem(std::int32_t number) { setEveryItem(&TSeekItem::keySystem, keySystem, number); }
    void setBuilding(std::int32_t house) { setEveryItem(&TSeekItem::building, building, house); }
    void setEveryItem(std::int32_t TSeekItem::*field, std::int32_t& held, std::int32_t value)
    {
        if (value == held)
            return;
        held = value;
        for (TSeekItem& item : items)
            item.*field = value;
    }

    TSeekItemsArray items;
    std::array<bool, 256> used{};
    std::vector<std::size_t> kinds;
    std::int32_t keySystem = 0;
    std::int32_t building = 0;
};

namespace
{

void useItem(TImportPassContext& context, int kind)
{
    if (context.rowItems)
        context.rowItems->use(kind);
}

// Tells the lookups of the records a row found or made when the row is done, however it ends: the row may have
// renamed, reactivated or moved them.
class TRowRecordsChanged
{
public:
    explicit TRowRecordsChanged(TImportPassContext& context) : m_context(context) {}
    TRowRecordsChanged(const TRowRecordsChanged&) = delete;
    TRowRecordsChanged& operator=(const TRowRecordsChanged&) = delete;
    ~TRowRecordsChanged()
    {
        if (m_context.checkOnly || !m_context.seekLookups || !m_context.rowItems)
            return;
        const TRowItems& row = *m_context.rowItems;
        for (std::size_t k : row.usedKinds())
            if (const std::int32_t found = row.items[k].found; found != 0)
                m_context.seekLookups->recordChanged(found);
    }

private:
    TImportPassContext& m_context;
};

} // namespace

void setImportRowKindStep(int kind, TImportRowKindStep step, TImportRowKindStep check)
{
    if (kind >= 0 && kind <= 255)
        rowKindSteps()[static_cast<std::size_t>(kind)] = {std::move(step), std::move(check)};
}

void ImportRowFailed(TImportPassContext& context, const std::string& text)
{
    context.model.passFailures.push_back(text);
    if (context.quiet)
        LogError(text, context.model.fileName());
}

void PutOffRow(TImportPassContext& context, std::function<bool(TImportPassContext&)> carryOut)
{
    context.putOffRows.push_back({context.row, context.repeatStart, context.groupFirst, context.groupLast,
                                  context.model.passFailures.size(), std::move(carryOut)});
}

bool SeekItemHasData(const TSeekItem& item)
{
    return !item.name.empty() || !item.extId.empty() || item.dbId != 0;
}

TImportPassContext::TImportPassContext(TImportModel& passModel) : model(passModel) {}

TImportPassContext::~TImportPassContext() = default;

std::vector<int> TImportPassContext::columns() const
{
    std::vector<int> cols;
    if (repeatStart < 0) {
        // A repeat marker in last place repeats nothing and heads no column: the column after the last field is
        // none of the row's.
        const auto& mapping = model.mapping();
        int n = static_cast<int>(mapping.size());
        if (n > 0 && mapping.back().type == TImportMapEntry::Type::Repeat)
            --n;
        for (int c = 0; c < n && c < model.grid().colCount(); ++c)
            cols.push_back(c);
        return cols;
    }
    for (int c = 0; c < repeatStart; ++c)
        cols.push_back(c);
    for (int c = groupFirst; c <= groupLast; ++c)
        cols.push_back(c);
    return cols;
}

int TImportPassContext::refClassOf(const TField& field) const
{
    if (field.Class == kImportRenaming && recordKind > 0)
        return recordKind;
    return field.RefClass;
}

std::int32_t FindSeekItem(TImportPassContext& context, TSeekItem& item)
{
    if (item.found != 0)
        return item.found;
    TMiniDB* db = MainDB;
    if (!db || item.kind == 0)
        return 0;
    useItem(context, item.kind);
    if (item.dbId < 0)
        return 0;
    if (item.dbId > 0) {
        if (db->kindOfId(item.dbId) == item.kind && db->lineOfId(item.dbId) >= 0)
            item.found = item.dbId;
        return item.found;
    }
    TSeekLookups& lookups = lookupsOf(context);
    item.found = lookups.find(item, false);
    if (item.found == 0 && item.kind == kKindDoor && context.overwriteDoors && item.building > 0) {
        item.found = lookups.find(item, true);
        if (item.found != 0 && !context.checkOnly) {
            db->link(item.found, item.building, kKindDoor, kKindBuilding);
            lookups.recordChanged(item.found);
        }
    }
    return item.found;
}

std::int32_t CreateSeekItem(TImportPassContext& context, TSeekItem& item)
{
    TMiniDB* db = MainDB;
    if (!db || item.kind == 0 || item.name.empty() || context.checkOnly)
        return 0;
    const std::int32_t id = db->newNamedRecord(item.kind, item.name, item.name2);
    if (id <= 0)
        return 0;
    useItem(context, item.kind);
    if ((item.kind == kKindDoor || item.kind == kKindPerson) && item.building > 0)
        (void)db->setSingleLink(id, item.building, item.kind, kKindBuilding, context.ticket);
    if ((item.kind == kKindKey || item.kind == kKindCylinder || item.kind == kKindGroup) && item.keySystem > 0)
        db->setKeySystem(id, item.keySystem);
    if (!item.extId.empty())
        db->setField(id, "extID", item.extId);
    if (item.kind == kKindKey || item.kind == kKindKeyRing)
        context.madeWithoutCount.insert(id);
    // The lookups learn of it when the row is done, as of every record the row found.
    item.found = id;
    return id;
}

bool WriteMappedValue(TImportPassContext& context, std::int32_t id, const TField& field, std::string_view value,
                      TSeekItemsArray& items)
{
    TMiniDB* db = MainDB;
    if (!db || id == 0 || field.DBField.empty() || value.empty())
        return false;
    const std::string_view pseudo = pseudoCode(field);
    if (pseudo.empty()) {
        if (equalsIgnoringAsciiCase(field.Check, "date")) {
            const TPackedDate date = textToPackedDate(value, true);
            // The parser checks the day against 31 only: 31.02. is no date either.
            if (date == 0 || packedDay(date) > daysInMonthOfPacked(date))
                return false;
            db->setField(id, field.DBField, packedDateToIsoText(date));
            return true;
        }
        db->setField(id, field.DBField, value);
        return true;
    }
    const std::uint8_t kind = db->kindOfId(id);
    std::int64_t number = 0;
    if (pseudo == "r") {
        // The remark is kept as the comma text of its lines, as the record pages store their memo: the cell's text
        // as it stands, a line for each line break of the cell and each "<BR>".
        std::string text(value);
        ReplaceAllText(text, "\n", "<BR>");
        db->setField(id, "r", BrTextToLines(text, true));
        return true;
    }
    if (pseudo == "total" || pseudo == "cnt")
        context.madeWithoutCount.erase(id); // the table's count stands
    if (pseudo == "total") {
        if (!isNumber(value, number))
            number = 0;
        db->setIntField(id, "total", number);
        if (kind == kKindKey)
            db->setIntField(id, "cnt", number - CountIssuedQuantity(id));
        else if (kind == kKindCylinder)
            db->deleteField(id, "ccnt");
        return true;
    }
    if (pseudo == "cnt") {
        if (!isNumber(value, number))
            number = 0;
        SetStockCount(id, std::to_string(number), kind);
        if (kind == kKindKey)
            db->setIntField(id, "total", CountIssuedQuantity(id) + number);
        return true;
    }
    if (pseudo == "kt") {
        const int type = ParseKeyType(value);
        if (type <= 0)
            return false;
        db->setIntField(id, "kt", type);
        return true;
    }
    if (pseudo == "LonelyRef" || pseudo == "MultiRef") {
        const std::int32_t rowRecord = items[field.Class].found;
        const int refKind = context.refClassOf(field);
        if (rowRecord == 0 || rowRecord == id || refKind == 0)
            return false;
        if (pseudo == "LonelyRef")
            return db->setSingleLink(rowRecord, id, field.Class, static_cast<std::uint8_t>(refKind), context.ticket);
        db->link(rowRecord, id, field.Class, static_cast<std::uint8_t>(refKind));
        return true;
    }
    return false;
}

namespace
{

// The first column loop: names, ids, locking system and building of the row's records. False with the row's error.
bool readRowKeys(TImportPassContext& context, TSeekItemsArray& items, const std::vector<int>& cols,
                 std::vector<bool>& handled)
{
    TGridCells& grid = context.model.grid();
    for (std::size_t ci = 0; ci < cols.size(); ++ci) {
        const int col = cols[ci];
        grid.setObject(col, context.row, 0);
        const TField* field = fieldOfColumn(context.model, col);
        if (!field)
            continue;
        const std::string text = cellValue(context, col, *field);
        const int ref = context.refClassOf(*field);
        TSeekItem& item = items[static_cast<std::size_t>((ref != 0 ? ref : field->Class) & 0xFF)];
        useItem(context, item.kind);
        const std::string_view pseudo = pseudoCode(*field);
        const std::string& code = field->DBField;
        bool done = true;
        if (pseudo == "DbID") {
            std::int64_t n = 0;
            item.dbId = isNumber(text, n) && n >= INT32_MIN && n <= INT32_MAX ? static_cast<std::int32_t>(n) : 0;
        } else if (code == "extID") {
            takeWhole(context, item.extId, text, kMaxImportedExtIdChars, field->Caption);
        } else if (pseudo == "ks") {
            std::int32_t number = FindKeySystemByName(text);
            if (number == 0 && !text.empty() && context.canCreate[kKindKeySystem] && !context.checkOnly)
                number = KeySystemNumberOfName(text);
            context.rowItems->setKeySystem(number);
            if (number == 0 && !text.empty()) {
                if (context.checkOnly) {
                    if (!context.canCreate[kKindKeySystem])
                        context.globalMessage = importText1(19, text);
                } else {
                    context.rowError = importText1(19, text);
                }
            }
        } else if (ref == kKindBuilding) {
            std::int32_t house = text.empty() ? 0 : lookupsOf(context).buildingByName(text);
            if (house == 0 && !text.empty() && context.canCreate[kKindBuilding] && !context.checkOnly) {
                house = MainDB->newNamedRecord(kKindBuilding, text, "");
                lookupsOf(context).recordChanged(house);
            }
            context.rowItems->setBuilding(house);
            if (house == 0 && !text.empty() && !context.canCreate[kKindBuilding])
                context.rowError = importText1(20, text);
        } else if (ref != 0 && startsWithIgnoringAsciiCase(field->Check, "name:")) {
            const std::string nameCode = field->Check.substr(5);
            std::string name = text;
            if (nameCode == "(n12)")
                takeWhole(context, item.name2, SplitBracketSuffix(name), kMaxImportedNameChars, field->Caption);
            takeWhole(context, item.name, name, kMaxImportedNameChars, field->Caption);
            done = false; // the link itself is written in the second loop
        } else if (field->Virtual) {
            context.values[item.kind][code] = text;
        } else if (code == "n") {
            takeWhole(context, item.name, text, kMaxImportedNameChars, field->Caption);
        } else if (code == "n2") {
            takeWhole(context, item.name2, text, kMaxImportedNameChars, field->Caption);
        } else if (pseudo == "n12") {
            std::string name = text;
            takeWhole(context, item.name2, SplitBracketSuffix(name), kMaxImportedNameChars, field->Caption);
            takeWhole(context, item.name, name, kMaxImportedNameChars, field->Caption);
        } else {
            done = false;
        }
        if (done) {
            handled[ci] = true;
            grid.setObject(col, context.row, kProcessedMark);
        }
        if (!context.rowError.empty()) {
            showRowError(context, context.rowError);
            return false;
        }
    }
    return true;
}

// Key-cabinet values of a key row; false with the error text.
bool keyCabinetValues(TImportPassContext& context, TSeekItemsArray& items, std::string& error)
{
    const auto& values = context.values[kKindKey];
    const auto get = [&](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    };
    const std::string hook = get("Hook"), qty = get("CabQty"), max = get("CabMax");
    const TSeekItem& cabinet = items[kKindCabinet];
    if ((!hook.empty() || !qty.empty() || !max.empty()) && !SeekItemHasData(cabinet)) {
        error = importText(30);
        return false;
    }
    const std::int32_t key = items[kKindKey].found;
    if (context.checkOnly || cabinet.found == 0 || key == 0)
        return true;
    TMiniDB& db = *MainDB;
    if (!db.isLinked(key, kKindCabinet, cabinet.found))
        db.link(key, cabinet.found, kKindKey, kKindCabinet);
    if (!hook.empty())
        db.setLinkAttr(key, cabinet.found, "po", hook);
    std::int64_t n = 0;
    if (isNumber(qty, n) && n >= 0)
        db.setLinkAttr(key, cabinet.found, "ct", std::to_string(n));
    if (trimBlanks(std::string_view(max)) == "*")
        db.setLinkAttr(key, cabinet.found, "tl", "");
    else if (isNumber(max, n) && n >= 0)
        db.setLinkAttr(key, cabinet.found, "tl", std::to_string(n));
    return true;
}

// The piece of the key with the row's marking, placed in the row's cabinet when it hangs nowhere yet.
void placeEmbossedPiece(TImportPassContext& context, TSeekItemsArray& items)
{
    const auto& values = context.values[kKindKey];
    const auto emboss = values.find("keyemboss");
    const std::int32_t key = items[kKindKey].found;
    if (context.checkOnly || emboss == values.end() || emboss->second.empty() || key == 0)
        return;
    const auto hook = values.find("Hook");
    if (IKeyPieces* pieces = service<IKeyPieces>())
        (void)pieces->PlaceImportedPiece(key, emboss->second, items[kKindCabinet].found,
                                         hook == values.end() ? std::string_view() : std::string_view(hook->second));
}

// Links every key of the system with the key locking to every cylinder of the system with the cylinder locking.
void linkImportLockingFunctions(TImportPassContext& context, std::int32_t system, const std::string& keyLocking,
                                const std::string& cylLocking)
{
    TMiniDB& db = *MainDB;
    TSeekLookups& lookups = lookupsOf(context);
    const std::vector<std::int32_t> keys = lookups.withLocking(kKindKey, system, keyLocking);
    const std::vector<std::int32_t> cyls = lookups.withLocking(kKindCylinder, system, cylLocking);
    for (std::int32_t key : keys)
        for (std::int32_t cyl : cyls)
            if (!db.isLinked(key, kKindCylinder, cyl))
                db.link(key, cyl, kKindKey, kKindCylinder);
}

// Whether the row shows anything in its columns; a blank row is skipped.
bool rowHasText(TImportPassContext& context, const std::vector<int>& cols)
{
    const TGridCells& grid = context.model.grid();
    return std::any_of(cols.begin(), cols.end(), [&](int col) { return hasVisibleChar(grid.cell(col, context.row)); });
}

// Every fourth row the grid shows the row and the window gets to draw.
void showRowProgress(TImportPassContext& context)
{
    if (context.row % 4 != 0)
        return;
    TImportModel& model = context.model;
    model.grid().setRow(context.row);
    if (model.seams.scrollToRow)
        model.seams.scrollToRow(context.row);
    if (model.seams.pump)
        model.seams.pump();
}

// A fresh row: no values, each item of its kind with the pass's locking system and building. Values are only
// entered for the kinds of the row's columns, which its items use.
TSeekItemsArray& startRow(TImportPassContext& context)
{
    if (!context.rowItems)
        context.rowItems = std::make_unique<TRowItems>();
    TRowItems& row = *context.rowItems;
    for (std::size_t k : row.kinds) {
        TSeekItem& item = row.items[k];
        item.name.clear();
        item.name2.clear();
        item.extId.clear();
        item.dbId = 0;
        item.found = 0;
        row.used[k] = false;
        context.values[k].clear();
    }
    row.kinds.clear();
    row.setKeySystem(context.keySystem);
    row.setBuilding(context.building);
    context.rowError.clear();
    return row.items;
}

// The key holder's name from its name parts, "last, first". The last name is the last-name column's, or where that
// gives none, the name column's; a first name alone is the name. False with the row's error when the name is longer
// than a name may be.
bool joinPersonName(TImportPassContext& context, TSeekItemsArray& items)
{
    const auto& personValues = context.values[kKindPerson];
    const auto p1 = personValues.find("persname1"), p2 = personValues.find("persname2");
    if (p1 == personValues.end() && p2 == personValues.end())
        return true;
    const std::string first = p1 == personValues.end() ? std::string() : p1->second;
    useItem(context, kKindPerson);
    TSeekItem& person = items[kKindPerson];
    const std::string last = p2 == personValues.end() || p2->second.empty() ? person.name : p2->second;
    const std::string name = first.empty() ? last : last.empty() ? first : last + ", " + first;
    takeWhole(context, person.name, name, kMaxImportedNameChars, importText(39));
    if (context.rowError.empty())
        return true;
    showRowError(context, context.rowError);
    return false;
}

// A renaming row's new name must fit as the names do. False with the row's error.
bool newNameFits(TImportPassContext& context, const std::vector<int>& cols)
{
    if (context.kind != kImportRenaming || context.recordKind <= 0)
        return true;
    const auto& values = context.values[static_cast<std::size_t>(context.recordKind)];
    const auto n = values.find("newName");
    if (n == values.end())
        return true;
    std::string caption = n->first;
    for (int col : cols)
        if (const TField* field = fieldOfColumn(context.model, col); field && field->DBField == "newName")
            caption = field->Caption;
    std::string fits;
    takeWhole(context, fits, n->second, kMaxImportedNameChars, caption);
    if (context.rowError.empty())
        return true;
    showRowError(context, context.rowError);
    return false;
}

// Whether the row's mapped columns show anything.
bool mappedColumnsShowText(TImportPassContext& context, const std::vector<int>& cols)
{
    const TGridCells& grid = context.model.grid();
    return std::any_of(cols.begin(), cols.end(), [&](int col) {
        return fieldOfColumn(context.model, col) && hasVisibleChar(grid.cell(col, context.row));
    });
}

// The record kinds a row of the table is about, which it names by name, external id or record number.
bool isRecordKindOfRows(int kind)
{
    return kind > 0 && kind < kKindHandover;
}

// A row of records that names none of them is an error: nothing of it would be imported. False with the row's error.
bool rowNamesItsRecord(TImportPassContext& context, TSeekItemsArray& items, const std::vector<int>& cols)
{
    if (!isRecordKindOfRows(context.kind) || !mappedColumnsShowText(context, cols))
        return true;
    useItem(context, context.kind);
    if (SeekItemHasData(items[static_cast<std::size_t>(context.kind)]))
        return true;
    showRowError(context, importText1(40, ItemKindWord(context.kind, false).Text));
    return false;
}

// Notes a row that names the same record as an earlier row of the table, by the matching rules: both rows go into
// that record, which the check pass tells.
void noteRowsOfOneRecord(TImportPassContext& context, TSeekItemsArray& items)
{
    if (!isRecordKindOfRows(context.kind))
        return;
    TSeekItem& item = items[static_cast<std::size_t>(context.kind)];
    if (!SeekItemHasData(item))
        return;
    int earlier = 0;
    if (const std::int32_t id = FindSeekItem(context, item); id != 0) {
        const auto [at, added] = context.rowOfRecord.emplace(id, context.row);
        if (!added && at->second != context.row)
            earlier = at->second;
    }
    std::vector<std::string> keys;
    if (earlier == 0) {
        SeekItemMatchKeys(item, true, keys);
        for (const std::string& key : keys)
            if (const auto at = context.rowOfNameKey.find(key); at != context.rowOfNameKey.end()) {
                earlier = at->second;
                break;
            }
    }
    if (earlier == 0) {
        SeekItemMatchKeys(item, false, keys);
        for (std::string& key : keys)
            context.rowOfNameKey.emplace(std::move(key), context.row);
        return;
    }
    if (!context.checkOnly)
        return;
    std::string note = importText1(41, std::to_string(context.row));
    lngReplacePlaceholder(note, "%2", std::to_string(earlier));
    lngReplacePlaceholder(note, "%3",
                          ItemKindWord(context.kind, false).Text + " \"" +
                              (item.name.empty() ? item.extId : item.name) + "\"");
    context.rowsMadeOne.push_back(note);
}

// The template user whose rights the row's user gets, or 0.
std::int32_t findTemplateUser(TImportPassContext& context)
{
    const auto& userValues = context.values[kKindUser];
    const auto t = userValues.find("template");
    if (t == userValues.end())
        return 0;
    std::int32_t templateUser = 0;
    const std::string wanted = lngUpperText(trimBlanks(std::string_view(t->second)));
    TItemList users;
    MainDB->listActiveIdsOfClass(kKindUser, users);
    for (int i = 0; i < users.count() && templateUser == 0; ++i)
        if (lngUpperText(
                trimBlanks(std::string_view(MainDB->getField(static_cast<std::int32_t>(users.get(i)), "n")))) == wanted)
            templateUser = static_cast<std::int32_t>(users.get(i));
    if (templateUser == 0)
        qDebug("User not found: %s", t->second.c_str());
    return templateUser;
}

// Records the row names but may not create must exist; false with the row's error.
bool namedRecordsExist(TImportPassContext& context, TSeekItemsArray& items)
{
    for (std::size_t k : context.rowItems->usedKinds()) {
        TSeekItem& item = items[k];
        if (k == 0 || static_cast<int>(k) == context.kind || !SeekItemHasData(item) || context.canCreate[k])
            continue;
        if (FindSeekItem(context, item) == 0) {
            showRowError(context, importText1(23, ItemKindWord(static_cast<int>(k), false).Text));
            return false;
        }
    }
    return true;
}

// Creates the records the row names that are not stored and may be created.
void createMissingRecords(TImportPassContext& context, TSeekItemsArray& items)
{
    for (std::size_t k : context.rowItems->usedKinds()) {
        TSeekItem& item = items[k];
        if (k != 0 && SeekItemHasData(item) && FindSeekItem(context, item) == 0 && context.canCreate[k])
            CreateSeekItem(context, item);
    }
}

// A renaming row's new name and new locking system for the record it names.
void applyRenaming(TImportPassContext& context, TSeekItemsArray& items)
{
    if (context.recordKind <= 0)
        return;
    useItem(context, context.recordKind);
    TSeekItem& item = items[static_cast<std::size_t>(context.recordKind)];
    auto& values = context.values[static_cast<std::size_t>(context.recordKind)];
    if (const auto n = values.find("newName"); n != values.end() && !n->second.empty())
        item.name = n->second; // its length was checked with the row's names
    if (const auto s = values.find("newSystem"); s != values.end() && item.found != 0) {
        const std::int32_t number = FindKeySystemByName(s->second);
        TMiniDB& db = *MainDB;
        if (number > 0 && number != db.getKeySystem(item.found))
            db.setKeySystem(item.found, number);
    }
}

// A locking-functions row links the keys of its key locking with the cylinders of its cylinder locking.
void linkRowLockingFunctions(TImportPassContext& context, TSeekItemsArray& items)
{
    const auto& values = context.values[kImportLockingFunctions];
    const auto kl = values.find("KeyLocking"), cl = values.find("CylLocking");
    if (kl != values.end() && cl != values.end() && !kl->second.empty() && !cl->second.empty())
        linkImportLockingFunctions(context, items[kImportLockingFunctions].keySystem, kl->second, cl->second);
}

// The second column loop: every mapped value the first loop left is written into its record. The kind of the last
// record written, -1 for none.
int writeRowValues(TImportPassContext& context, TSeekItemsArray& items, const std::vector<int>& cols,
                   const std::vector<bool>& handled)
{
    int lastKind = -1;
    for (std::size_t ci = 0; ci < cols.size(); ++ci) {
        const TField* field = fieldOfColumn(context.model, cols[ci]);
        if (handled[ci] || !field || field->ReadOnly || field->Virtual)
            continue;
        const int ref = context.refClassOf(*field);
        const int itemKind = ref != 0 ? ref : field->Class;
        const std::string text = cellValue(context, cols[ci], *field);
        WriteMappedValue(context, items[static_cast<std::size_t>(itemKind)].found, *field, text, items);
        lastKind = itemKind;
    }
    return lastKind;
}

// A record named by its id or external id (or renamed) takes the row's names and is active again.
void nameRowRecord(TImportPassContext& context, TSeekItemsArray& items, int lastKind)
{
    // A renaming row's record is the chosen kind's, also when no column reached the second loop (old and new name
    // alone).
    const int namedKind = context.kind == kImportRenaming ? context.recordKind : lastKind;
    if (namedKind <= 0)
        return;
    TSeekItem& item = items[static_cast<std::size_t>(namedKind)];
    if (item.found == 0 || (item.dbId == 0 && item.extId.empty() && context.kind != kImportRenaming))
        return;
    TMiniDB& db = *MainDB;
    if (!db.isActive(item.found))
        db.deleteField(item.found, "v");
    if (!item.name.empty())
        db.setField(item.found, "n", item.name);
    if (!item.name2.empty())
        db.setField(item.found, "n2", item.name2);
}

// What a row of persons, buildings or users sets beside its columns: the person's building and listed mark, the
// building's locking system, the rights of the template user.
void finishRowOfKind(TImportPassContext& context, TSeekItemsArray& items, std::int32_t templateUser)
{
    TMiniDB& db = *MainDB;
    const TSeekItem& person = items[kKindPerson];
    if (context.kind == kKindPerson && person.found != 0) {
        if (context.building == 0 && person.building > 0 && db.onlyLink(person.found, kKindBuilding) != person.building)
            (void)db.setSingleLink(person.found, person.building, kKindPerson, kKindBuilding, context.ticket);
        if (context.removeUnlistedPersons)
            db.setField(person.found, "fromImport", "1");
    }
    const TSeekItem& house = items[kKindBuilding];
    if (context.kind == kKindBuilding && house.found != 0 && context.keySystem == 0 && house.keySystem > 0)
        db.setKeySystem(house.found, house.keySystem);
    if (const std::int32_t user = items[kKindUser].found; context.kind == kKindUser && templateUser != 0 && user != 0) {
        // The template's rights string is bound to the template: made out for the row's user, or he gets none.
        db.setField(user, "rg", RebindRightsString(templateUser, user, db.getField(templateUser, "rg")));
        for (const char* code : {"cnvks", "cnvb"})
            db.setField(user, code, db.getField(templateUser, code));
    }
}

// The import pass's writing of a row: the records made, the values written, the records named.
void writeRow(TImportPassContext& context, TSeekItemsArray& items, const std::vector<int>& cols,
              const std::vector<bool>& handled, std::int32_t templateUser)
{
    createMissingRecords(context, items);
    applyRenaming(context, items);
    if (context.kind == kImportLockingFunctions)
        linkRowLockingFunctions(context, items);
    const int lastKind = writeRowValues(context, items, cols, handled);
    nameRowRecord(context, items, lastKind);
    finishRowOfKind(context, items, templateUser);
}

// A key row's cabinet and the piece placed in it. Cabinet values without a cabinet are asked about in the check pass
// (Cancel fails the row) and fail the row in the import pass.
bool keyRowCabinet(TImportPassContext& context, TSeekItemsArray& items)
{
    std::string error;
    if (keyCabinetValues(context, items, error)) {
        placeEmbossedPiece(context, items);
        return true;
    }
    context.model.grid().setRow(context.row);
    if (!context.checkOnly) {
        showRowError(context, error);
        return false;
    }
    const std::string text = importText1(22, std::to_string(context.row)) + "\r" + error;
    if (!context.quiet && askOkCancel(text) != mrOk) {
        ImportRowFailed(context, text);
        return false;
    }
    return true;
}

// The mapped cells of the row are marked as processed.
void markRowProcessed(TImportPassContext& context, const std::vector<int>& cols)
{
    for (int col : cols)
        if (fieldOfColumn(context.model, col))
            context.model.grid().setObject(col, context.row, kProcessedMark);
}

} // namespace

bool ImportRow(TImportPassContext& context)
{
    const std::vector<int> cols = context.columns();
    if (!rowHasText(context, cols))
        return true;
    showRowProgress(context);
    TSeekItemsArray& items = startRow(context);
    const TRowRecordsChanged rowRecords(context);
    std::vector<bool> handled(cols.size(), false);
    if (!readRowKeys(context, items, cols, handled) || !joinPersonName(context, items) || !newNameFits(context, cols) ||
        !rowNamesItsRecord(context, items, cols))
        return false;
    const std::int32_t templateUser = findTemplateUser(context);
    if (!namedRecordsExist(context, items))
        return false;
    noteRowsOfOneRecord(context, items);
    const TRowKindSteps& kindSteps = rowKindSteps()[static_cast<std::size_t>(context.kind & 0xFF)];
    if (kindSteps.check && !kindSteps.check(context, items))
        return false;
    if (!context.checkOnly) {
        writeRow(context, items, cols, handled, templateUser);
        // A record the row made is the one later rows of the same name go into.
        if (isRecordKindOfRows(context.kind))
            if (const std::int32_t made = items[static_cast<std::size_t>(context.kind)].found; made != 0)
                context.rowOfRecord.emplace(made, context.row);
    }
    if (context.kind == kKindKey && !keyRowCabinet(context, items))
        return false;
    if (kindSteps.step && !kindSteps.step(context, items))
        return false;
    markRowProcessed(context, cols);
    return true;
}
