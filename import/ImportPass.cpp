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
#include "tables/FieldCatalogue.h"
#include "shell/KeyPieces.h"
#include "shell/KeySystemList.h"
#include "shell/Services.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"
#include "store/HistoryBracket.h"
#include "store/HolderLists.h"
#include "store/KeySystems.h"
#include "store/KeyTypes.h"
#include "store/KindWords.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"
#include "store/StockUnit.h"
#include "store/TextHelpers.h"

#include <QtDebug>

#include <algorithm>
#include <charconv>
#include <set>

namespace
{

constexpr int kPersons = 5;
constexpr int kKeys = 4;
constexpr int kDoors = 3;
constexpr int kBuildings = 2;
constexpr int kCylinders = 6;
constexpr int kKeyGroups = 7;
constexpr int kCabinets = 8;
constexpr int kKeySystems = 9;
constexpr int kUsers = 1;
constexpr int kHandovers = 15;
constexpr int kRenaming = 65;
constexpr int kLockingFunctions = 68;

struct TRowKindSteps {
    TImportRowKindStep step;
    TImportRowKindStep check;
};

std::array<TRowKindSteps, 256>& rowKindSteps()
{
    static std::array<TRowKindSteps, 256> steps;
    return steps;
}

std::string cut(std::string_view s, std::size_t n)
{
    return std::string(s.substr(0, n));
}

bool isNumber(std::string_view text, std::int64_t& value)
{
    text = trimBlanks(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The right a record kind needs to be written.
TUserAuthIndex rightOfKind(int kind)
{
    switch (kind) {
    case kPersons:
        return UserCanEditPersons;
    case kKeys:
    case 14: // key rings
        return UserCanEditKeys;
    case kHandovers:
        return UserCanKeyIssue;
    case kDoors:
        return UserCanEditDoors;
    case kUsers:
        return UserCanEditUsers;
    case kBuildings:
    case kCylinders:
    case kKeyGroups:
    case kCabinets:
    case kKeySystems:
    case kLockingFunctions:
        return UserCanEditSystems;
    default:
        return UserCan_Last_AllesVerboten;
    }
}

bool rightDenied(int kind, bool silent)
{
    if (!gUserAuth)
        return true;
    return silent ? gUserAuth->RightForItem(rightOfKind(kind), 0) == false
                  : gUserAuth->RightDeniedFor(rightOfKind(kind), 0, false);
}

const TField* fieldOfColumn(const TImportModel& model, int col)
{
    return reinterpret_cast<const TField*>(model.grid().object(col, 0));
}

std::string pseudoCode(const TField& field)
{
    const std::string& code = field.DBField;
    if (code.size() >= 2 && code.front() == '(' && code.back() == ')')
        return code.substr(1, code.size() - 2);
    return {};
}

void showRowError(TImportPassContext& context, const std::string& error)
{
    context.model.grid().setRow(context.row);
    const std::string text = importText1(22, std::to_string(context.row)) + "\r" + error;
    ImportRowFailed(context, text);
    if (!context.quiet)
        showError(text);
}

// Restores the program's date format when the pass ends.
class TDateFormatScope
{
public:
    explicit TDateFormatScope(const std::string& sample)
        : m_order(gDateOrder), m_sep(gDateSep), m_formatter(gPackedDateToText)
    {
        setDateFormatFromSample(sample);
    }
    ~TDateFormatScope()
    {
        gDateOrder = m_order;
        gDateSep = m_sep;
        gPackedDateToText = m_formatter;
    }
    TDateFormatScope(const TDateFormatScope&) = delete;
    TDateFormatScope& operator=(const TDateFormatScope&) = delete;

private:
    char m_order;
    char m_sep;
    PackedDateFormatter m_formatter;
};

// The pass's lookups, made on the first.
TSeekLookups& lookupsOf(TImportPassContext& context)
{
    if (!context.seekLookups)
        context.seekLookups = std::make_unique<TSeekLookups>(*MainDB);
    return *context.seekLookups;
}

// Tells the lookups of the records a row found or made when the row is done, however it ends: the row may have
// renamed, reactivated or moved them.
class TRowRecordsChanged
{
public:
    TRowRecordsChanged(TImportPassContext& context, const TSeekItemsArray& items) : m_context(context), m_items(items)
    {
    }
    TRowRecordsChanged(const TRowRecordsChanged&) = delete;
    TRowRecordsChanged& operator=(const TRowRecordsChanged&) = delete;
    ~TRowRecordsChanged()
    {
        if (m_context.checkOnly || !m_context.seekLookups)
            return;
        for (const TSeekItem& item : m_items)
            if (item.found != 0)
                m_context.seekLookups->recordChanged(item.found);
    }

private:
    TImportPassContext& m_context;
    const TSeekItemsArray& m_items;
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
    if (field.Class == kRenaming && recordKind > 0)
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
    if (item.dbId < 0)
        return 0;
    if (item.dbId > 0) {
        if (db->kindOfId(item.dbId) == item.kind && db->lineOfId(item.dbId) >= 0)
            item.found = item.dbId;
        return item.found;
    }
    TSeekLookups& lookups = lookupsOf(context);
    item.found = lookups.find(item, false);
    if (item.found == 0 && item.kind == kDoors && context.overwriteDoors && item.building > 0) {
        item.found = lookups.find(item, true);
        if (item.found != 0 && !context.checkOnly) {
            db->link(item.found, item.building, kDoors, kBuildings);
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
    if ((item.kind == kDoors || item.kind == kPersons) && item.building > 0)
        (void)db->setSingleLink(id, item.building, item.kind, kBuildings, context.ticket);
    if ((item.kind == kKeys || item.kind == kCylinders || item.kind == kKeyGroups) && item.keySystem > 0)
        db->setKeySystem(id, item.keySystem);
    if (!item.extId.empty())
        db->setField(id, "extID", item.extId);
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
    const std::string pseudo = pseudoCode(field);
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
        TStringList lines;
        lines.setCommaText(BrTextToLines(value, true));
        std::string text;
        for (int i = 0; i < lines.count(); ++i)
            text += (i ? "\r\n" : "") + lines[i];
        db->setField(id, "r", text);
        return true;
    }
    if (pseudo == "total") {
        if (!isNumber(value, number))
            number = 0;
        db->setIntField(id, "total", number);
        if (kind == kKeys)
            db->setIntField(id, "cnt", number - CountIssuedQuantity(id));
        else if (kind == kCylinders)
            db->deleteField(id, "ccnt");
        return true;
    }
    if (pseudo == "cnt") {
        if (!isNumber(value, number))
            number = 0;
        SetStockCount(id, std::to_string(number), kind);
        if (kind == kKeys)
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
        const std::string text(trimBlanks(std::string_view(grid.cell(col, context.row))));
        const int ref = context.refClassOf(*field);
        TSeekItem& item = items[static_cast<std::size_t>(ref != 0 ? ref : field->Class)];
        const std::string pseudo = pseudoCode(*field);
        const std::string& code = field->DBField;
        bool done = true;
        if (pseudo == "DbID") {
            std::int64_t n = 0;
            item.dbId = isNumber(text, n) && n >= INT32_MIN && n <= INT32_MAX ? static_cast<std::int32_t>(n) : 0;
        } else if (code == "extID") {
            item.extId = cut(text, 63);
        } else if (pseudo == "ks") {
            std::int32_t number = FindKeySystemByName(text);
            if (number == 0 && !text.empty() && context.canCreate[kKeySystems] && !context.checkOnly)
                number = KeySystemNumberOfName(text);
            for (TSeekItem& each : items)
                each.keySystem = number;
            if (number == 0 && !text.empty()) {
                if (context.checkOnly) {
                    if (!context.canCreate[kKeySystems])
                        context.globalMessage = importText1(19, text);
                } else {
                    context.rowError = importText1(19, text);
                }
            }
        } else if (ref == kBuildings) {
            std::int32_t house = text.empty() ? 0 : lookupsOf(context).buildingByName(text);
            if (house == 0 && !text.empty() && context.canCreate[kBuildings] && !context.checkOnly) {
                house = MainDB->newNamedRecord(kBuildings, text, "");
                lookupsOf(context).recordChanged(house);
            }
            for (TSeekItem& each : items)
                each.building = house;
            if (house == 0 && !text.empty() && !context.canCreate[kBuildings])
                context.rowError = importText1(20, text);
        } else if (ref != 0 && startsWithIgnoringAsciiCase(field->Check, "name:")) {
            const std::string nameCode = field->Check.substr(5);
            std::string name = text;
            if (nameCode == "(n12)")
                item.name2 = cut(SplitBracketSuffix(name), 127);
            item.name = cut(name, 127);
            done = false; // the link itself is written in the second loop
        } else if (field->Virtual) {
            context.values[item.kind][code] = text;
        } else if (code == "n") {
            item.name = cut(text, 127);
        } else if (code == "n2") {
            item.name2 = cut(text, 127);
        } else if (pseudo == "n12") {
            std::string name = text;
            item.name2 = cut(SplitBracketSuffix(name), 127);
            item.name = cut(name, 127);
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
    const auto& values = context.values[kKeys];
    const auto get = [&](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    };
    const std::string hook = get("Hook"), qty = get("CabQty"), max = get("CabMax");
    const TSeekItem& cabinet = items[kCabinets];
    if ((!hook.empty() || !qty.empty() || !max.empty()) && !SeekItemHasData(cabinet)) {
        error = importText(30);
        return false;
    }
    const std::int32_t key = items[kKeys].found;
    if (context.checkOnly || cabinet.found == 0 || key == 0)
        return true;
    TMiniDB& db = *MainDB;
    if (!db.isLinked(key, kCabinets, cabinet.found))
        db.link(key, cabinet.found, kKeys, kCabinets);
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
    const auto& values = context.values[kKeys];
    const auto emboss = values.find("keyemboss");
    const std::int32_t key = items[kKeys].found;
    if (context.checkOnly || emboss == values.end() || emboss->second.empty() || key == 0)
        return;
    const auto hook = values.find("Hook");
    if (IKeyPieces* pieces = service<IKeyPieces>())
        (void)pieces->PlaceImportedPiece(key, emboss->second, items[kCabinets].found,
                                         hook == values.end() ? std::string_view() : std::string_view(hook->second));
}

// Links every key of the system with the key locking to every cylinder of the system with the cylinder locking.
void linkLockingFunctions(TImportPassContext& context, std::int32_t system, const std::string& keyLocking,
                          const std::string& cylLocking)
{
    TMiniDB& db = *MainDB;
    TSeekLookups& lookups = lookupsOf(context);
    const std::vector<std::int32_t> keys = lookups.withLocking(kKeys, system, keyLocking);
    const std::vector<std::int32_t> cyls = lookups.withLocking(kCylinders, system, cylLocking);
    for (std::int32_t key : keys)
        for (std::int32_t cyl : cyls)
            if (!db.isLinked(key, kCylinders, cyl))
                db.link(key, cyl, kKeys, kCylinders);
}

// The persons the rows marked as listed; the marks are removed.
std::set<std::int32_t> takeListedMarks(TMiniDB& db)
{
    TItemList persons;
    db.listIdsOfClass(kPersons, persons);
    std::set<std::int32_t> listed;
    for (int i = 0; i < persons.count(); ++i) {
        const auto id = static_cast<std::int32_t>(persons.get(i));
        if (!db.getField(id, "fromImport").empty()) {
            db.deleteField(id, "fromImport");
            listed.insert(id);
        }
    }
    return listed;
}

// Tells the window when the pass starts working through the rows and when it is done, also when it ends early.
class TPassRunning
{
public:
    explicit TPassRunning(const TImportSeams& seams) : m_seams(seams) {}
    TPassRunning(const TPassRunning&) = delete;
    TPassRunning& operator=(const TPassRunning&) = delete;
    ~TPassRunning() { stop(); }
    void start()
    {
        if (!m_running && m_seams.passRunning)
            m_seams.passRunning(true);
        m_running = true;
    }
    void stop()
    {
        if (m_running && m_seams.passRunning)
            m_seams.passRunning(false);
        m_running = false;
    }

private:
    const TImportSeams& m_seams;
    bool m_running = false;
};

} // namespace

bool ImportRow(TImportPassContext& context)
{
    TImportModel& model = context.model;
    TGridCells& grid = model.grid();
    const std::vector<int> cols = context.columns();
    bool visible = false;
    for (int col : cols)
        visible = visible || hasVisibleChar(grid.cell(col, context.row));
    if (!visible)
        return true;
    if (context.row % 4 == 0) {
        grid.setRow(context.row);
        if (model.seams.scrollToRow)
            model.seams.scrollToRow(context.row);
        if (model.seams.pump)
            model.seams.pump();
    }
    for (auto& list : context.values)
        list.clear();
    TSeekItemsArray items;
    for (std::size_t k = 0; k < items.size(); ++k) {
        items[k].kind = static_cast<std::uint8_t>(k);
        items[k].keySystem = context.keySystem;
        items[k].building = context.building;
    }
    const TRowRecordsChanged rowRecords(context, items);
    context.rowError.clear();
    std::vector<bool> handled(cols.size(), false);
    if (!readRowKeys(context, items, cols, handled))
        return false;

    // Person name parts.
    const auto& personValues = context.values[kPersons];
    const auto p1 = personValues.find("persname1"), p2 = personValues.find("persname2");
    if (p1 != personValues.end() || p2 != personValues.end()) {
        const std::string first = p1 == personValues.end() ? std::string() : p1->second;
        const std::string last = p2 == personValues.end() ? std::string() : p2->second;
        items[kPersons].name = cut(first.empty() ? last : last + ", " + first, 127);
    }
    // A template user whose rights the row's user gets.
    std::int32_t templateUser = 0;
    if (const auto t = context.values[kUsers].find("template"); t != context.values[kUsers].end()) {
        const std::string wanted = lngUpperText(trimBlanks(std::string_view(t->second)));
        TItemList users;
        MainDB->listActiveIdsOfClass(kUsers, users);
        for (int i = 0; i < users.count() && templateUser == 0; ++i)
            if (lngUpperText(trimBlanks(
                    std::string_view(MainDB->getField(static_cast<std::int32_t>(users.get(i)), "n")))) == wanted)
                templateUser = static_cast<std::int32_t>(users.get(i));
        if (templateUser == 0)
            qDebug("User not found: %s", t->second.c_str());
    }

    // Records the row names but may not create must exist.
    for (int k = 1; k <= 255; ++k) {
        TSeekItem& item = items[static_cast<std::size_t>(k)];
        if (k == context.kind || !SeekItemHasData(item) || context.canCreate[static_cast<std::size_t>(k)])
            continue;
        if (FindSeekItem(context, item) == 0) {
            showRowError(context, importText1(23, ItemKindWord(k, false).Text));
            return false;
        }
    }
    const TRowKindSteps& kindSteps = rowKindSteps()[static_cast<std::size_t>(context.kind & 0xFF)];
    if (kindSteps.check && !kindSteps.check(context, items))
        return false;
    if (!context.checkOnly) {
        for (int k = 1; k <= 255; ++k) {
            TSeekItem& item = items[static_cast<std::size_t>(k)];
            if (SeekItemHasData(item) && FindSeekItem(context, item) == 0 &&
                context.canCreate[static_cast<std::size_t>(k)])
                CreateSeekItem(context, item);
        }
        TMiniDB& db = *MainDB;
        if (context.recordKind > 0) {
            TSeekItem& item = items[static_cast<std::size_t>(context.recordKind)];
            auto& values = context.values[static_cast<std::size_t>(context.recordKind)];
            if (const auto n = values.find("newName"); n != values.end() && !n->second.empty()) {
                item.name = cut(n->second, 127);
            }
            if (const auto s = values.find("newSystem"); s != values.end() && item.found != 0) {
                const std::int32_t number = FindKeySystemByName(s->second);
                if (number > 0 && number != db.getKeySystem(item.found))
                    db.setKeySystem(item.found, number);
            }
        }
        if (context.kind == kLockingFunctions) {
            const auto& values = context.values[kLockingFunctions];
            const auto kl = values.find("KeyLocking"), cl = values.find("CylLocking");
            if (kl != values.end() && cl != values.end() && !kl->second.empty() && !cl->second.empty())
                linkLockingFunctions(context, items[kLockingFunctions].keySystem, kl->second, cl->second);
        }
        int lastKind = -1;
        for (std::size_t ci = 0; ci < cols.size(); ++ci) {
            const TField* field = fieldOfColumn(model, cols[ci]);
            if (handled[ci] || !field || field->ReadOnly || field->Virtual)
                continue;
            const int ref = context.refClassOf(*field);
            const int itemKind = ref != 0 ? ref : field->Class;
            const std::string text(trimBlanks(std::string_view(grid.cell(cols[ci], context.row))));
            WriteMappedValue(context, items[static_cast<std::size_t>(itemKind)].found, *field, text, items);
            lastKind = itemKind;
        }
        // A renaming row's record is the chosen kind's, also when no column reached the second loop (old and new
        // name alone).
        const int namedKind = context.kind == kRenaming ? context.recordKind : lastKind;
        if (namedKind > 0) {
            TSeekItem& item = items[static_cast<std::size_t>(namedKind)];
            if (item.found != 0 && (item.dbId != 0 || !item.extId.empty() || context.kind == kRenaming)) {
                if (!db.isActive(item.found))
                    db.deleteField(item.found, "v");
                if (!item.name.empty())
                    db.setField(item.found, "n", item.name);
                if (!item.name2.empty())
                    db.setField(item.found, "n2", item.name2);
            }
        }
        const TSeekItem& person = items[kPersons];
        if (context.kind == kPersons && person.found != 0) {
            if (context.building == 0 && person.building > 0 &&
                db.onlyLink(person.found, kBuildings) != person.building)
                (void)db.setSingleLink(person.found, person.building, kPersons, kBuildings, context.ticket);
            if (context.removeUnlistedPersons)
                db.setField(person.found, "fromImport", "1");
        }
        const TSeekItem& house = items[kBuildings];
        if (context.kind == kBuildings && house.found != 0 && context.keySystem == 0 && house.keySystem > 0)
            db.setKeySystem(house.found, house.keySystem);
        if (context.kind == kUsers && templateUser != 0 && items[kUsers].found != 0)
            for (const char* code : {"rg", "cnvks", "cnvb"})
                db.setField(items[kUsers].found, code, db.getField(templateUser, code));
    }
    if (context.kind == kKeys) {
        std::string error;
        const bool cabinetOk = keyCabinetValues(context, items, error);
        if (cabinetOk)
            placeEmbossedPiece(context, items);
        if (!cabinetOk) {
            grid.setRow(context.row);
            if (context.checkOnly) {
                const std::string text = importText1(22, std::to_string(context.row)) + "\r" + error;
                if (!context.quiet && askOkCancel(text) != mrOk) {
                    ImportRowFailed(context, text);
                    return false;
                }
            } else {
                showRowError(context, error);
                return false;
            }
        }
    }
    if (kindSteps.step && !kindSteps.step(context, items))
        return false;
    for (int col : cols)
        if (fieldOfColumn(model, col))
            grid.setObject(col, context.row, kProcessedMark);
    return true;
}

bool RunImportPass(TImportModel& model, bool checkOnly, bool quiet)
{
    TMiniDB* db = MainDB;
    if (!db || !db->isOpen()) {
        if (!quiet)
            ShowCannotCreateDatabaseMsg(db ? db->folder() : std::string());
        return false;
    }
    model.passFailures.clear();
    TImportPassContext context(model);
    context.checkOnly = checkOnly;
    context.quiet = quiet;
    model.clearMarks();
    context.kind = model.kind();
    if (context.kind <= 0 || context.kind > 255)
        return false;
    const auto& mapping = model.mapping();
    const bool anyField = std::any_of(mapping.begin(), mapping.end(),
                                      [](const TImportMapEntry& e) { return e.type == TImportMapEntry::Type::Field; });
    if (mapping.empty()) {
        if (!quiet)
            showError(TranslateFromGerman("Spalte hinzufügen").Text);
        return false;
    }
    if (model.grid().colCount() < static_cast<int>(mapping.size()) || !model.tableLoaded()) {
        if (!quiet) {
            std::string text = TranslateFromGerman("Spalte entfernen").Text;
            if (model.tableLoaded()) {
                std::string counts =
                    TranslateFromGerman("Die Zuordnung hat %1 Einträge, die Tabelle nur %2 Spalten.").Text;
                lngReplacePlaceholder(counts, "%1", std::to_string(mapping.size()));
                lngReplacePlaceholder(counts, "%2", std::to_string(model.grid().colCount()));
                text += "\r" + counts;
            }
            showError(text);
        }
        return false;
    }
    if (!anyField) {
        if (!quiet)
            showError(importText(24));
        return false;
    }
    context.recordKind = context.kind == kRenaming ? model.recordKind : 0;
    if (context.kind == kRenaming && context.recordKind == 0) {
        if (!quiet)
            showWarning(importText(27));
        return false;
    }
    // Every mapped field must belong to the kind of the rows.
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        const TField* field = mapping[i].field;
        if (mapping[i].type == TImportMapEntry::Type::Field && field && field->Class != context.kind) {
            if (!quiet)
                showError(importText1(22, "1") + "\r" + TranslateFromGerman(field->Caption).Text + ": " +
                          importText1(23, ItemKindWord(context.kind, false).Text));
            return false;
        }
    }
    // The right to write the rows' records. Handover rows ask each order's own right (issue, return, loss, defect)
    // when it is carried out, so that a user with the return right alone can import returns.
    const int rightKind = context.kind == kRenaming ? context.recordKind : context.kind;
    if (context.kind != kHandovers && rightDenied(rightKind, quiet))
        return false;

    const TImportOptions& options = model.options;
    for (int k : {kDoors, kKeys, kPersons, kCylinders, kKeyGroups, kCabinets, 14})
        context.canCreate[static_cast<std::size_t>(k)] = true;
    context.canCreate[kBuildings] = options.createBuildings;
    context.canCreate[kDoors] = options.createDoors;
    context.canCreate[kKeys] = options.createKeys;
    context.canCreate[kPersons] = options.createPersons;
    context.canCreate[kCylinders] = options.createCylinders;
    context.canCreate[kKeySystems] = options.createKeySystems;
    // Renaming changes stored records only: an old name that is not stored is the row's error, never a new record.
    if (context.kind == kRenaming)
        context.canCreate[static_cast<std::size_t>(context.recordKind & 0xFF)] = false;
    // A kind whose right the user lacks cannot be created either.
    for (int k = 1; k <= 255; ++k)
        if (context.canCreate[static_cast<std::size_t>(k)] && rightDenied(k, true))
            context.canCreate[static_cast<std::size_t>(k)] = false;
    context.overwriteDoors = options.overwriteDoors;
    context.removeUnlistedPersons = options.removeUnlistedPersons && context.kind == kPersons;
    context.fictitiousDate = options.fictitiousDate;
    context.keySystem = model.keySystem;
    context.building = model.building;
    TDateFormatScope dateFormat(model.dateFormat);

    TWriteAccess access(*db);
    if (!access.held()) {
        if (!quiet)
            ShowFileAccessBlockedMsg();
        return false;
    }
    context.ticket = access.ticket();
    TRecordLockSet locks(*db);
    if (const std::string holder = locks.lockAll(); !holder.empty()) {
        access.end();
        if (!quiet)
            ShowExclusiveAccessRefused(holder);
        return false;
    }
    (void)db->reloadDB();
    bool failed = false;
    TPassRunning running(model.seams);
    {
        TUpdateBracket update(*db);
        THistoryBracket history;
        running.start();
        if (model.seams.scrollToRow)
            model.seams.scrollToRow(model.firstDataRow());
        // Only this pass's rows count as listed, not marks an earlier pass left in the file.
        if (context.removeUnlistedPersons && !checkOnly)
            (void)takeListedMarks(*db);

        // The repeat layout.
        int n = static_cast<int>(mapping.size());
        int r = -1;
        for (int i = 0; i < n; ++i)
            if (mapping[static_cast<std::size_t>(i)].type == TImportMapEntry::Type::Repeat) {
                r = i;
                break;
            }
        if (r == n - 1) {
            r = -1;
            --n;
        }
        const int width = r >= 0 ? n - r - 1 : 0;
        const int groups = r >= 0 ? (model.grid().colCount() - r) / width : 1;

        TGridCells& grid = model.grid();
        const int first = model.firstDataRow();
        const int total = grid.rowCount() - first;
        for (int row = first; row < grid.rowCount(); ++row) {
            context.row = row;
            bool rowOk = true;
            for (int g = 0; g < groups && rowOk; ++g) {
                if (r >= 0) {
                    context.repeatStart = r;
                    context.groupFirst = r + g * width;
                    context.groupLast = context.groupFirst + width - 1;
                }
                rowOk = ImportRow(context);
            }
            if (!rowOk)
                failed = true;
            else if (!failed && r >= 0)
                for (int c = 0; c < grid.colCount(); ++c)
                    grid.setObject(c, row, kProcessedMark);
            if (model.seams.progress && total > 0)
                model.seams.progress((row - first + 1) * 100 / total);
        }

        if (context.kind == kPersons && context.removeUnlistedPersons && !checkOnly) {
            // The marks go whatever the outcome: left behind, they would make the next pass keep these persons.
            const std::set<std::int32_t> listed = takeListedMarks(*db);
            if (failed) {
                // Persons named only in a failing row would go as well.
                if (quiet)
                    LogError("Unlisted persons kept: rows failed", model.fileName());
            } else {
                if (listed.empty()) {
                    LogError("Import file contains no data", model.fileName());
                } else {
                    TItemList all;
                    db->listActiveIdsOfClass(kPersons, all);
                    for (int i = 0; i < all.count(); ++i) {
                        const auto id = static_cast<std::int32_t>(all.get(i));
                        if (!listed.count(id) && !db->hasLinks(id, kKeys))
                            db->deleteRecord(id);
                    }
                }
            }
        }
        if (context.kind == kRenaming && !checkOnly) {
            TItemList ids;
            db->listIdsOfClass(static_cast<std::uint8_t>(context.recordKind), ids);
            for (int i = 0; i < ids.count(); ++i) {
                const auto id = static_cast<std::int32_t>(ids.get(i));
                const std::string ext = db->getField(id, "newExtID");
                if (!ext.empty()) {
                    db->setField(id, "extID", ext);
                    db->deleteField(id, "newExtID");
                }
            }
        }
        if (!checkOnly)
            db->rebuildListTexts();
    }
    locks.unlock();
    access.end();
    model.grid().setRow(model.firstDataRow());
    if (model.seams.scrollToRow)
        model.seams.scrollToRow(model.firstDataRow());

    if (!checkOnly) {
        model.recordKind = 0;
        if (model.seams.refreshViews)
            model.seams.refreshViews();
    }
    running.stop();
    if (context.kind == kPersons && context.removeUnlistedPersons && !checkOnly && failed && !quiet)
        showWarning(importText(33));
    if (context.rowsWithoutPerson > 0 && !quiet)
        showError(importText1(28, std::to_string(context.rowsWithoutPerson)));
    if (context.rowsWithoutDate > 0) {
        const std::string text = importText1(29, std::to_string(context.rowsWithoutDate));
        if (!quiet)
            showError(text);
        if (!context.fictitiousDate) {
            failed = true;
            model.passFailures.push_back(text);
        }
    }
    if (!context.globalMessage.empty() && !quiet)
        showError(context.globalMessage);
    return !failed;
}
