/*
 * Holds the set-up of a table import: the kind of record, the fields given to the columns, the
 * table itself in a grid, and the profile file that stores these choices. The mapping is a plain
 * list that entryOfColumn lays over the grid's columns; row 0 shows the outcome as headings and
 * the table's own lines start at row 1. prepare has to fill the key systems, buildings and date
 * formats before loadProfile, which can only pick from those lists. Within loadProfile the kind
 * comes before the fields, because selecting a kind empties the mapping.
 */
#include "import/ImportUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/SLUnit.h"
#include "foundation/StoppableWait.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "import/ImportTexts.h"
#include "tables/ExcelUnit.h"
#include "tables/FieldCatalogue.h"
#include "tables/FileRefusals.h"
#include "shell/KeySystemList.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>

namespace
{

constexpr int kKindRenaming = 65;

std::int64_t profileNumber(std::string_view text, bool& ok)
{
    text = trimBlanks(text);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: "12a", "+5", an empty text and a value too large for 64
    // bits all give 0 with ok false, while " 12 " and "-3" pass.
    ok = !text.empty() && ec == std::errc() && end == text.data() + text.size();
    return ok ? value : 0;
}

// Names compare without regard to case, beyond ASCII too ("Gebäude" and "GEBÄUDE").
bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TImportMapEntry ignoreEntry()
{
    return {TImportMapEntry::Type::Ignore, nullptr, importText(6)};
}

TImportMapEntry repeatEntry()
{
    return {TImportMapEntry::Type::Repeat, nullptr, importText(8)};
}

// A file not loaded: quiet, the error log alone says why; else the box too.
void refuseFile(const std::string& fileName, const std::string& reason, bool quiet)
{
    if (quiet)
        LogFileRefused(fileName, reason);
    else
        ShowFileRefused(fileName, reason);
}

} // namespace

// This is the number a profile stores for a column. An ignored column gives 0, which
// importMapEntryOfId turns back into an ignored one.
std::int32_t TImportMapEntry::id() const
{
    switch (type) {
    case Type::Field:
        return field ? field->ID : 0;
    case Type::Repeat:
        return kRepeatMarkerId;
    case Type::Ignore:
        break;
    }
    return 0;
}

TImportMapEntry importMapEntryOfId(const TFields& catalogue, std::string_view id)
{
    bool ok = false;
    const std::int64_t n = profileNumber(id, ok);
    if (ok && n == kRepeatMarkerId)
        return repeatEntry();
    // The upper bound matters because of the 16-bit cast below: 65540 would wrap to 4 and name
    // another field. A number without a field still yields an entry, so that the columns after it
    // keep their places.
    if (!ok || n <= 0 || n > 65535)
        return ignoreEntry();
    const TField* field = catalogue.FindById(static_cast<std::uint16_t>(n));
    if (!field)
        return ignoreEntry();
    return {TImportMapEntry::Type::Field, field, TranslateFromGerman(field->Caption).Text};
}

// Only the address of the catalogue is kept, so the catalogue has to outlive the model.
TImportModel::TImportModel(const TFields& catalogue) : m_catalogue(&catalogue)
{
    setHeadlines(true);
}

// ---- set-up -----------------------------------------------------------------------------------------------------

std::vector<TImportChoice> TImportModel::kindChoices()
{
    // The numbers go to selectKind and into the profile as PrimaryContentClass. Order and captions
    // may change, but a changed number would give saved profiles another meaning.
    return {{CoreText(90), 0},
            {ItemKindWord(4, true).Text, 4},
            {CoreText(133), 5},
            {ItemKindWord(3, true).Text, 3},
            {ItemKindWord(2, true).Text, 2},
            {ItemKindWord(6, true).Text, 6},
            {CoreText(131), 7},
            {CoreText(92), kKindHandover},
            {ItemKindWord(1, true).Text, 1},
            {importText(25), kKindRenaming},
            {importText(32), 68}};
}

std::vector<TImportChoice> TImportModel::recordKindChoices()
{
    return {{ItemKindWord(4, true).Text, 4}, {ItemKindWord(6, true).Text, 6},
            {ItemKindWord(3, true).Text, 3}, {CoreText(133), 5},
            {ItemKindWord(8, true).Text, 8}, {ItemKindWord(2, true).Text, 2}};
}

void TImportModel::prepare()
{
    keySystems.clear();
    keySystems.push_back({CoreText(89), 0});
    if (const auto list = KeySystemChoiceList(false))
        for (int i = 0; i < list->count(); ++i)
            if (list->objectInt(i) > 0)
                keySystems.push_back({list->strings(i), static_cast<std::int32_t>(list->objectInt(i))});
    // A key system chosen earlier may be missing from the new list; the choice then falls back to
    // 0 rather than name an entry that is not there.
    if (std::none_of(keySystems.begin(), keySystems.end(), [&](const auto& c) { return c.value == keySystem; }))
        keySystem = 0;
    fillBuildings();
    // Filled only once, so a format chosen since then survives a later prepare. The list needs at
    // least two entries, as US English takes the second.
    if (dateFormats.empty()) {
        fillDateFormatChoices(dateFormats);
        dateFormat = dateFormats[lngResolveEnglish(lngCurrentLanguage()) == lngUSEnglish ? 1 : 0];
    }
    m_importEnabled = false;
}

void TImportModel::fillBuildings()
{
    buildings.clear();
    buildings.push_back({CoreText(89), 0});
    if (const auto list = NewBuildingList(false, false))
        for (int i = 0; i < list->count(); ++i)
            buildings.push_back({list->strings(i), static_cast<std::int32_t>(list->objectInt(i))});
    if (std::none_of(buildings.begin(), buildings.end(), [&](const auto& c) { return c.value == building; }))
        building = 0;
}

bool TImportModel::selectDateFormat(std::string_view sample)
{
    if (sample.empty())
        return false;
    // Only the first letter counts, in either case: the sample "dd.mm.yyyy" picks the first format
    // that begins with a D.
    const char order = asciiUpper(sample.front());
    for (const std::string& s : dateFormats)
        if (!s.empty() && asciiUpper(s.front()) == order) {
            dateFormat = s;
            return true;
        }
    return false;
}

// ---- kind and mapping -------------------------------------------------------------------------------------------

void TImportModel::selectKind(int kind)
{
    m_kind = kind;
    m_mapping.clear();
    m_stock.clear();
    // The kind is passed on as 8 bits, hence the bound. Outside it the stock stays empty and
    // addEntry finds nothing to add.
    if (kind > 0 && kind <= 255) {
        TStringList fields;
        m_catalogue->FillFieldList(static_cast<std::uint8_t>(kind), false, true, true, true, fields);
        for (int i = 0; i < fields.count(); ++i)
            m_stock.push_back(
                {TImportMapEntry::Type::Field, static_cast<const TField*>(fields.objects(i)), fields.strings(i)});
        m_stock.push_back(ignoreEntry());
        if (kind == kKindHandover)
            m_stock.push_back(repeatEntry());
    }
    // Only a renaming uses a second kind, so a choice left from one must not reach another import.
    if (kind != kKindRenaming)
        recordKind = 0;
    showColumnHeadings();
    changed();
}

// Adds to the mapping without clearing it, which is left to the caller, as is showing the
// headings. "12;0;" gives field 12 and an ignored column; the last semicolon adds nothing, but an
// empty item between two semicolons counts as an ignored column.
void TImportModel::setMappingFromIdList(std::string_view ids)
{
    while (!ids.empty()) {
        const auto semi = ids.find(';');
        const std::string_view item = ids.substr(0, semi);
        m_mapping.push_back(importMapEntryOfId(*m_catalogue, item));
        if (semi == std::string_view::npos)
            break;
        ids.remove_prefix(semi + 1);
    }
    changed();
}

std::string TImportModel::mappingIdList() const
{
    std::string ids;
    for (const TImportMapEntry& e : m_mapping)
        ids += std::to_string(e.id()) + ";";
    return ids;
}

void TImportModel::addEntry(int stockIndex)
{
    if (stockIndex < 0 || stockIndex >= static_cast<int>(m_stock.size()))
        return;
    // A copy: the entry stays in the stock, so one field can be given to several columns.
    m_mapping.push_back(m_stock[static_cast<std::size_t>(stockIndex)]);
    showColumnHeadings();
    changed();
}

void TImportModel::deleteEntry(int mappingIndex)
{
    if (mappingIndex < 0 || mappingIndex >= static_cast<int>(m_mapping.size()))
        return;
    m_mapping.erase(m_mapping.begin() + mappingIndex);
    showColumnHeadings();
    changed();
}

// Swaps the entry with the one delta places away and returns where it now stands, or its old index
// when the target lies outside the list. With a delta beyond 1 the entries between the two do not
// move.
int TImportModel::moveEntry(int mappingIndex, int delta)
{
    const int target = mappingIndex + delta;
    const int n = static_cast<int>(m_mapping.size());
    if (mappingIndex < 0 || mappingIndex >= n || target < 0 || target >= n)
        return mappingIndex;
    std::swap(m_mapping[static_cast<std::size_t>(mappingIndex)], m_mapping[static_cast<std::size_t>(target)]);
    showColumnHeadings();
    changed();
    return target;
}

void TImportModel::clearMapping()
{
    m_mapping.clear();
    showColumnHeadings();
    changed();
}

// Walks the columns from the left, as the entry of a column depends on the repeat marker. With A,
// B, marker, C, D the columns get A, B, C, D, C, D and so on. With no marker, or nothing after it,
// the columns past the last entry get null. The pointer leads into the mapping and holds only
// until that changes.
const TImportMapEntry* TImportModel::entryOfColumn(int col) const
{
    const int n = static_cast<int>(m_mapping.size());
    int r = -1;
    // Only the first marker repeats; a later one is handed out like any other entry.
    for (int i = 0; i < n; ++i)
        if (m_mapping[static_cast<std::size_t>(i)].type == TImportMapEntry::Type::Repeat) {
            r = i;
            break;
        }
    int i = 0;
    for (int c = 0; c <= col; ++c) {
        if (i == r)
            ++i;
        // Past the end the walk goes back to the entry behind the marker. The last test keeps a
        // marker in last place from sending it to an entry that does not exist.
        if (i >= n && r >= 0 && r + 1 < n)
            i = r + 1;
        if (c == col)
            return i < n ? &m_mapping[static_cast<std::size_t>(i)] : nullptr;
        ++i;
    }
    return nullptr;
}

void TImportModel::showColumnHeadings()
{
    TGridUpdate update(m_grid);
    for (int c = 0; c < m_grid.colCount(); ++c) {
        const TImportMapEntry* e = entryOfColumn(c);
        if (e) {
            m_grid.setCell(c, 0, " " + e->caption);
            // Ignored and repeat entries have no field, so their heading carries 0, as that of an
            // unmapped column does.
            m_grid.setObject(c, 0, reinterpret_cast<TGridObject>(e->field));
        } else {
            m_grid.setCell(c, 0, " " + importText(7));
            m_grid.setObject(c, 0, 0);
        }
    }
}

// ---- the table --------------------------------------------------------------------------------------------------

void TImportModel::setHeadlines(bool on)
{
    m_headlines = on;
    if (m_grid.rowCount() < 2)
        m_grid.setRowCount(2);
    // Row 0, the mapping's headings, is always fixed; row 1 joins it when the table's first line
    // is a headline. The two rows ensured above leave room for both.
    m_grid.setFixedRows(on ? 2 : 1);
    changed();
}

void TImportModel::clearTable()
{
    TGridUpdate update(m_grid);
    m_grid.setRowCount(2);
    m_grid.setColCount(1);
    for (int r = 0; r < 2; ++r) {
        m_grid.setCell(0, r, {});
        m_grid.setObject(0, r, 0);
    }
    m_fileName.clear();
    showColumnHeadings();
    changed();
}

// Starts below row 0, whose objects are the fields of the headings and not marks.
void TImportModel::clearMarks()
{
    for (int r = 1; r < m_grid.rowCount(); ++r)
        for (int c = 0; c < m_grid.colCount(); ++c)
            m_grid.setObject(c, r, 0);
}

bool TImportModel::loadTable(const std::string& fileName, bool quiet)
{
    std::error_code ec;
    // An empty name stays empty and is refused below as a missing file.
    const std::string absolute = fileName.empty() ? fileName : std::filesystem::absolute(fileName, ec).string();
    // The read and the copy into the grid take seconds on a large table: one wait over both shows itself and may be
    // stopped (the reader's own waits are part of it).
    std::optional<TStoppableWait> wait(std::in_place, readingFileWaitText(absolute));
    TReadExcel reader;
    const bool read = !absolute.empty() && reader.OpenFile(absolute);
    // A file that cannot be read, or has no rows, is turned away before the grid is touched, so a
    // table loaded earlier stays.
    const bool opened = read && reader.lastRow() >= 0;
    if (!opened)
        wait.reset(); // its panel goes before the refusal shows
    m_unreadFile = opened ? std::string() : fileName;
    if (!opened) {
        refuseFile(fileName,
                   read ? FileReasonText(TFileReason::EmptyTable)
                        : SheetFaultText(absolute.empty() ? TSheetFault::Missing : reader.Fault),
                   quiet);
        return false;
    }
    TGridUpdate update(m_grid);
    m_grid.setRowCount(2);
    m_grid.setColCount(1);
    m_grid.setCell(0, 1, {});
    m_grid.setObject(0, 1, 0);
    // The line breaks stay: in the remark each starts a line, in every other column it is a blank (the passes).
    const bool copied = reader.CopyToGrid(&m_grid, 0, 1, false, TReadExcel::TLineBreaks::Kept);
    // Asked before the reset, which destroys the wait. A stop is dealt with first, whatever the
    // copy returned.
    const bool stopped = wait->stopped();
    wait.reset();
    if (stopped) {
        // A copy stopped half-way leaves none of its rows.
        clearTable();
        m_unreadFile = fileName;
        refuseFile(fileName, SheetFaultText(TSheetFault::Stopped), quiet);
        return false;
    }
    if (!copied) {
        // The table loaded before is gone from the grid: its name and the passes over it go too.
        m_unreadFile = fileName;
        m_fileName.clear();
        showColumnHeadings();
        changed();
        return false;
    }
    m_grid.setFixedRows(m_headlines ? 2 : 1);
    clearMarks();
    m_fileName = fileName;
    showColumnHeadings();
    changed();
    return true;
}

// ---- profiles ---------------------------------------------------------------------------------------------------

bool TImportModel::loadProfile(const std::string& fileName, bool loadDataWithoutAsking, bool quiet)
{
    TStringList lines;
    const bool isProfile = endsWithIgnoringAsciiCase(fileName, ".ipo");
    m_unreadFile.clear();
    // A name that does not end in .ipo is refused without being opened.
    const Status loaded =
        isProfile ? loadFileToStringlist(fileName, &lines, true, true, 0, LineEnds::CrOrLf) : Status::DataError;
    if (loaded != Status::Ok) {
        m_unreadFile = fileName;
        refuseFile(fileName, isProfile ? FileStatusText(loaded) : FileReasonText(TFileReason::NotAProfile), quiet);
        return false;
    }
    // The first line with the name counts. The value is all that follows the first "=", so it may
    // contain further ones, and its blanks are kept for the caller to trim. present tells an empty
    // value from a missing line.
    const auto value = [&](std::string_view name, bool& present) {
        for (int i = 0; i < lines.count(); ++i) {
            const std::string& line = lines.strings(i);
            const auto eq = line.find('=');
            if (eq != std::string::npos &&
                equalsIgnoringAsciiCase(trimBlanks(std::string_view(line).substr(0, eq)), name)) {
                present = true;
                return line.substr(eq + 1);
            }
        }
        present = false;
        return std::string();
    };
    bool present = false;
    bool ok = false;

    // Cleared here as well because selectKind, which also does it, is not called when the kind is
    // missing or out of range; the fields below would then be added to the old ones.
    m_mapping.clear();
    const std::int64_t kind = profileNumber(value("PrimaryContentClass", present), ok);
    if (ok && kind > 0 && kind <= 255)
        selectKind(static_cast<int>(kind));
    // A missing, malformed or zero number leaves the key system as it was.
    const std::int64_t system = profileNumber(value("KeySystemID", present), ok);
    bool systemUnknown = false;
    if (ok && system > 0) {
        // The choices are those of this client and user: a system the profile names that is not among them is said,
        // never exchanged for "laut Tabelle" without a word (the rows would make keys anew under their own systems).
        keySystem = 0;
        for (const TImportChoice& c : keySystems)
            if (c.value == system)
                keySystem = c.value;
        systemUnknown = keySystem == 0;
    }
    const std::int64_t house = profileNumber(value("BuildingID", present), ok);
    if (ok && house > 0)
        for (const TImportChoice& c : buildings)
            if (c.value == house)
                building = c.value;
    // A building name overrules the number: when no building bears it, the choice becomes 0 even
    // if BuildingID was found. Of several with the same name the last one is taken.
    const std::string houseName = value("BuildingName", present);
    if (present) {
        building = 0;
        for (const TImportChoice& c : buildings)
            if (c.value > 0 && sameTextIgnoringCase(c.caption, trimBlanks(std::string_view(houseName))))
                building = c.value;
    }
    setMappingFromIdList(value("Fields", present));
    const std::string sample = value("DateFormat", present);
    if (present)
        selectDateFormat(trimBlanks(sample));
    recordKind = 0;
    // Only the number 1 turns this on. A missing line turns it off, so the setting does not carry
    // over from a profile loaded before.
    options.removeUnlistedPersons = profileNumber(value("RemoveUnlistedPersons", present), ok) == 1 && ok;

    bool result = true;
    if (systemUnknown) {
        const std::string text = importText1(34, std::to_string(system));
        if (quiet) {
            // Nobody can choose the system of an unattended import: it does not run under another one.
            LogError(text, fileName);
            result = false;
        } else {
            showWarning(text);
        }
    }
    const std::string dataFile = value("DataFileName", present);
    if (present && !trimBlanks(dataFile).empty()) {
        const bool load =
            loadDataWithoutAsking || askYesNo(importText(26) + "\r" + std::string(trimBlanks(dataFile))) == mrYes;
        if (load) {
            std::filesystem::path path(std::string(trimBlanks(dataFile)));
            // A relative name is taken from the profile's folder, not the working directory:
            // "liste.xlsx" in a profile under "D:/import" means "D:/import/liste.xlsx".
            if (path.is_relative())
                path = std::filesystem::path(fileName).parent_path() / path;
            // The profile names the table to read: it is only ever read as a table, and where it was found is logged.
            const std::string resolved = path.lexically_normal().string();
            LogOk("Import profile data file:", resolved);
            // loadTable stands first so that it runs even when the key system has already failed;
            // the earlier failure still decides the result.
            result = loadTable(resolved, quiet) && result;
        }
    }
    const std::int64_t headers = profileNumber(value("ContainsColumnHeader", present), ok);
    // A missing line keeps the present setting; one that is there but holds no number above 0
    // turns the headlines off.
    if (present)
        setHeadlines(ok && headers > 0);
    showColumnHeadings();
    m_importEnabled = false;
    m_profileName = fileName;
    return result;
}

std::string TImportModel::profileText() const
{
    std::string text;
    // A table whose name is text 21 in brackets has no file to open later, so the profile names
    // none.
    const bool withDataFile = tableLoaded() && m_fileName != "(" + importText(21) + ")";
    // Marks the text as UTF-8 when the file name needs it. The mark has to be the first bytes of
    // the file, so it goes in before any line.
    if (withDataFile && !isAscii(m_fileName))
        text += "\xEF\xBB\xBF";
    if (withDataFile)
        text += "DataFileName=" + m_fileName + "\r\n";
    text += std::string("ContainsColumnHeader=") + (m_headlines ? "1" : "0") + "\r\n";
    if (!dateFormat.empty())
        text += "DateFormat=" + dateFormat + "\r\n";
    text += "PrimaryContentClass=" + std::to_string(m_kind) + "\r\n";
    // Written for kind 5 only; loadProfile reads the missing line as off.
    if (m_kind == 5 && options.removeUnlistedPersons)
        text += "RemoveUnlistedPersons=1\r\n";
    text += "KeySystemID=" + std::to_string(keySystem) + "\r\n";
    text += "BuildingID=" + std::to_string(building) + "\r\n";
    text += "Fields=" + mappingIdList() + "\r\n";
    return text;
}

bool TImportModel::saveProfile(const std::string& fileName)
{
    if (m_mapping.empty()) {
        showError(importText(24));
        return false;
    }
    const std::string text = profileText();
    // Binary because the text already ends its lines with CR LF; text mode on Windows would add
    // another CR to each.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing writes out what is still buffered, so a full disk may show only here; the stream is
    // therefore tested again afterwards.
    if (out)
        out.close();
    if (!out) {
        showError(CoreText(134) + "\r" + fileName);
        return false;
    }
    m_profileName = fileName;
    return true;
}

// One entry is enough, even one that ignores its column.
bool TImportModel::checkEnabled() const
{
    return tableLoaded() && !m_mapping.empty();
}
