#include "import/ImportKwd2015Unit.h"

#include "foundation/BoxesAfterAccess.h"
#include "foundation/EncodingDetect.h"
#include "foundation/FileCtrl2.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/SLUnit.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "foundation/WaitPanelUnit.h"
#include "import/ImportTexts.h"
#include "import/ImportJournalUnit.h"
#include "import/ImportRecordIndex.h"
#include "import/KwdRecords.h"
#include "import/KwdTexts.h"
#include "import/PlanFileSeams.h"
#include "tables/FileRefusals.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/HistoryBracket.h"
#include "store/HistoryJournal.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"
#include "store/RecordLookups.h"
#include "store/RecordNames.h"
#include "store/SaveSteps.h"

#include <algorithm>
#include <bitset>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

constexpr std::uint16_t kCodePageUtf8 = 65001;
// The status value of a line that is not imported.
constexpr std::string_view kSkippedStatus = "30";
// Messages run after every 8th record and every 4th key of the link step.
constexpr int kPumpRecords = 8;
constexpr int kPumpKeys = 4;

// The pass's panel was cancelled, or the user left the running loop another way (a window closed).
bool loopStopped(const IWaitPanel& panel)
{
    return panel.cancelled() || runningLoopStopped();
}

std::vector<std::int32_t> kwdIdsOf(const TItemList& list)
{
    std::vector<std::int32_t> out;
    for (TItemValue v : list)
        out.push_back(static_cast<std::int32_t>(v));
    return out;
}

bool isBlank(std::string_view text)
{
    return trimBlanks(text).empty();
}

// A whole number as the file gives it; 0 for anything else.
std::int32_t kwdWholeNumber(std::string_view text)
{
    text = trimBlanks(text);
    if (text.empty())
        return 0;
    std::int64_t n = 0;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || n > 2147483647)
            return 0;
        n = n * 10 + (text[i] - '0');
    }
    if (n > 2147483647)
        return 0;
    return static_cast<std::int32_t>(negative ? -n : n);
}

constexpr const char* kImportRoutine = "ImportKwd2015Unit.ImportKwdPlanFile()";

// Why a file is not imported: the text the user reads and the status log keeps.
struct TKwdRefusal {
    Status code = Status::Ok;
    std::string reason;
    bool loadError = false; // shown under "Ladefehler!" rather than above "wurde nicht importiert"
};

// 1-based number of the line that holds the byte at offset: CR LF, CR and LF each end a line.
std::size_t kwdLineOfOffset(std::string_view text, std::size_t offset)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    return line;
}

// The file as UTF-8 text, read once: by byte-order mark, else UTF-8 when the bytes are well-formed UTF-8, else the
// ANSI code page. A file beyond the stated size is not read at all; a text holding a NUL is no KWD file.
TKwdRefusal readKwdText(const std::string& fileName, std::string& text)
{
    text.clear();
    std::error_code error;
    if (const std::uintmax_t size = std::filesystem::file_size(fileName, error); !error && size > kKwdMaxFileBytes)
        return {Status::InvalidLength, KwdTextParam(19, fileName, std::to_string(kKwdMaxFileBytes / (1024 * 1024)))};
    if (const Status loaded = loadFileToString(text, fileName); loaded != Status::Ok) {
        text.clear();
        return {loaded, KwdTextParam(18, fileName), true};
    }
    int markLength = 0;
    const BOMType type = detectTextEncoding(text, true, markLength);
    // As every text reader here: a cut-off last byte of UTF-16 text is dropped.
    if ((type == BOMType::bomUTF16LE || type == BOMType::bomUTF16BE) &&
        (text.size() - static_cast<std::size_t>(markLength)) % 2 != 0)
        text.pop_back();
    if (type != BOMType::bomNoBOM_useUtf8 && decodeTextByBOM(text) == BOMType::bomFileErr)
        return {Status::InvalidEncoding, KwdTextParam(20, fileName)};
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
        const std::size_t line = kwdLineOfOffset(text, zero);
        text.clear();
        return {Status::DataContainsZeros, KwdTextParam(21, fileName, std::to_string(line))};
    }
    return {};
}

// Shows and logs why the file is not imported: the box for the user, the error log for the administrator.
void refuseKwdFile(const std::string& fileName, const TKwdRefusal& refusal)
{
    logStatus(2, refusal.code, kImportRoutine, refusal.reason, fileName);
    LogFileRefused(fileName, refusal.reason);
    showError(refusal.loadError ? joinedMessages(KwdText(7), refusal.reason)
                                : joinedMessages(refusal.reason, KwdText(10)));
}

const std::string& kwdField(const TKwdRecord& r, int index)
{
    return r.field(index);
}

// The state of one KWD import: the file's text, and what each pass parses from it anew.
class TKwdImport
{
public:
    TKwdImport(std::string fileName, std::string text)
        : m_fileName(std::move(fileName)), m_text(std::move(text)), m_db(*MainDB)
    {
    }

    // One pass over the file; true when it ran to its end.
    bool RunKwdPasses(bool checkPass, IWaitPanel& panel);
    // The last pass found no header line.
    bool noHeader() const { return m_noHeader; }
    // The last pass found no record to import: no cylinder, key or locking group.
    bool noSets() const { return m_noSets; }
    // The last pass's save was refused and said so: nothing of the import is in the file.
    bool notSaved() const { return m_notSaved; }
    // The last pass got neither the write access nor the whole database, and said so: it wrote nothing.
    bool notStarted() const { return m_notStarted; }
    // The user stopped the last pass (the panel's Cancel, a window closed): nothing of it was saved.
    bool cancelled() const { return m_cancelled; }

private:
    bool ResolveKwdLockingSystem(const TKwdRecord& r);
    void MapKwdBuilding(const TKwdRecord& r);
    bool ImportKwdCylinder(const TKwdRecord& r);
    bool ImportKwdKey(std::size_t index);
    bool ImportKwdGroupRecord(const TKwdRecord& r);
    void ImportKwdCGroup(const TKwdRecord& r);
    void ImportKwdGroup(const std::string& code, const std::string& name, const std::string& k603,
                        const std::string& k605);
    void ReportUnknownKwdKind(char kind);
    // The box naming the file and why a record stops the pass, and its line in the error log.
    void refuseRecord(const std::string& reason);
    // False when the user stopped the pass on the way.
    bool LinkKwdGroupsToCylinders(IWaitPanel& panel);
    bool LinkKwdKeys(IWaitPanel& panel);
    void CreateDoorForCylinder(std::int32_t cylinder, const std::string& fullName, const std::string& prefix,
                               const std::string& position, const std::string& buildingCode);
    void linkDoorsToBuildings();

    std::int32_t FindKwdCylinder(const std::string& position, const std::string& name);
    std::int32_t FindKwdDoor(const std::string& position, const std::string& name);
    std::int32_t FindKwdKey(const std::string& number, const std::string& code);
    std::int32_t FindKwdGroup(const std::string& code, bool alsoByName);
    std::int32_t findByPositionOrName(std::uint8_t kind, const std::string& position, const std::string& name);
    std::vector<std::int32_t> inSystem(std::uint8_t kind);
    std::vector<std::int32_t> cylindersWithCode(const std::string& code);
    void writeLockingKind(std::int32_t id, const std::string& k605);
    // The index of the locking system's records of the kind, filled on its first lookup of the pass.
    TImportRecordIndex& indexOf(std::uint8_t kind);
    void indexKeys(std::uint8_t kind, std::int32_t id, TImportRecordIndex::TKeys& keys);
    // A record the pass made or wrote is found as it is now.
    void reindex(std::int32_t id);

    // Parses the file into the records (its progress on the panel) and indexes them; false without a header.
    bool parse(IWaitPanel& panel);
    // Forgets the records and their indexes.
    void release();

    std::string m_fileName;
    std::string m_text;
    TMiniDB& m_db;
    TKwdRecords m_records;
    TKwdCodeIndex m_codes;
    // The K records of a key number and locking code, in file order, without the lines of status 30 and those
    // without number: the lines one key merges.
    std::unordered_map<std::string, std::vector<std::size_t>> m_keyLines;
    // Building code -> building record; made anew for every import, so that no id of an earlier import or of
    // another client is linked.
    std::vector<std::pair<std::string, std::int32_t>> m_buildingMap;
    // Building and door of the doors made in the pass, which the door lists already; the building lists them when
    // the records are done.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_doorsOfBuildings;
    // The target locking system; 0 (records without one) while the file names none.
    std::int32_t m_keySystem = 0;
    bool m_check = true;
    bool m_noHeader = false;
    bool m_noSets = false;
    bool m_notSaved = false;
    bool m_notStarted = false;
    bool m_cancelled = false;
    bool m_positionsUnique = true;
    // The unknown kinds reported in this import: each once, so that a file alternating kinds gives no flood of
    // boxes.
    std::bitset<256> m_reportedKinds;
    int m_unnamedCounter = 0;
    // Cylinders and doors by position and by name, cylinders also by locking code, keys by number and code,
    // groups by code and by name: each record is read once per pass instead of once per line of the file.
    TImportRecordIndex m_cylinders{
        TImportRecordIndex::TOrder::ById,
        [this](std::int32_t id, TImportRecordIndex::TKeys& keys) { indexKeys(kKindCylinder, id, keys); }};
    TImportRecordIndex m_doors{
        TImportRecordIndex::TOrder::ById,
        [this](std::int32_t id, TImportRecordIndex::TKeys& keys) { indexKeys(kKindDoor, id, keys); }};
    TImportRecordIndex m_keys{
        TImportRecordIndex::TOrder::ById,
        [this](std::int32_t id, TImportRecordIndex::TKeys& keys) { indexKeys(kKindKey, id, keys); }};
    TImportRecordIndex m_groups{
        TImportRecordIndex::TOrder::ById,
        [this](std::int32_t id, TImportRecordIndex::TKeys& keys) { indexKeys(kKindGroup, id, keys); }};
};

bool TKwdImport::RunKwdPasses(bool checkPass, IWaitPanel& panel)
{
    m_check = checkPass;
    m_unnamedCounter = 0;
    m_notSaved = false;
    m_notStarted = false;
    m_cancelled = false;
    BeginImportJournalLines();
    if (!parse(panel))
        return false;
    // A plan without a set is refused whole: nothing of it, not even the locking system it names, goes in.
    if (m_noSets)
        return true;
    m_positionsUnique = KwdPositionsUnique(m_records, false);

    // Write access, the lock of the whole database and the reload come before the locking system and the
    // buildings are resolved: a record made before the reload would be lost with it. The passes' notices show once
    // both are given back.
    const TBoxesAfterAccess boxes;
    TPlanImportCutOff cutOff(m_db);
    TWriteAccess access(m_db);
    if (!access.held()) {
        release();
        ShowFileAccessBlockedMsg();
        m_notStarted = true;
        return false;
    }
    TRecordLockSet locks(m_db);
    if (const std::string conflict = locks.lockAll(); !conflict.empty()) {
        access.end();
        release();
        ShowExclusiveAccessRefused(conflict);
        m_notStarted = true;
        return false;
    }
    (void)m_db.reloadDB();
    // A refused save returns memory to the file as it is: the import says that nothing of it was saved, and why.
    const TActionSaves saves(m_db, TSaveAction::Import, true);
    TUpdateBracket update(m_db);
    cutOff.begun();
    THistoryBracket history;
    for (TImportRecordIndex* index : {&m_cylinders, &m_doors, &m_keys, &m_groups})
        index->reset();

    bool failed = false;
    for (const TKwdRecord& r : m_records)
        if (r.Kind == 'L') {
            failed = !ResolveKwdLockingSystem(r);
            break;
        }
    if (!failed)
        for (const TKwdRecord& r : m_records)
            if (r.Kind == 'B')
                MapKwdBuilding(r);

    panel.setProgressMax(static_cast<int>(m_records.size()) - 1);
    for (std::size_t i = 0; !failed && i < m_records.size(); ++i) {
        const TKwdRecord& r = m_records[i];
        if (!r.Consumed) {
            switch (r.Kind) {
            case 'A':
            case 'E':
            case 'F':
                failed = !ImportKwdGroupRecord(r);
                break;
            case 'D':
                failed = !ImportKwdCylinder(r);
                break;
            case 'K':
                failed = !ImportKwdKey(i);
                break;
            case 'B':
            case 'C':
            case 'L':
            case 'O':
                break;
            default:
                ReportUnknownKwdKind(r.Kind);
                break;
            }
        }
        if (!failed && i % kPumpRecords == 0) {
            panel.setProgressPos(static_cast<int>(i));
            ProcessMessagesCounted();
            if (loopStopped(panel))
                failed = m_cancelled = true;
        }
    }
    linkDoorsToBuildings();
    if (!failed) {
        bool haveA = false;
        for (const TKwdRecord& r : m_records)
            haveA = haveA || r.Kind == 'A';
        if (!haveA)
            for (const TKwdRecord& r : m_records)
                if (r.Kind == 'C')
                    ImportKwdCGroup(r);
        if (!m_check && !(LinkKwdGroupsToCylinders(panel) && LinkKwdKeys(panel)))
            failed = m_cancelled = true;
    }
    release();
    // A click on Cancel since the pass's last step still stops it: once the save begins there is none to click.
    if (!failed) {
        ProcessMessagesCounted();
        if (loopStopped(panel))
            failed = m_cancelled = true;
    }
    // The check keeps nothing (the import pass makes the locking system and buildings again, in its own save), and
    // a stopped pass keeps nothing either: a plan is never half imported.
    if (m_check || m_cancelled)
        update.abandon();
    // The save of a large plan takes a while of its own.
    endUpdateFollowedOnBar(update, panel);
    cutOff.over();
    locks.unlock();
    access.end();
    m_notSaved = saves.outcome().refused();
    if (m_notSaved) {
        tellOutcome(TMsgDlgType::Error, saves.refusalTold());
        return false;
    }
    return !failed;
}

// The number of a key line: field 301, or field 307 when that is blank.
const std::string& keyNumber(const TKwdRecord& r)
{
    return isBlank(kwdField(r, 1)) ? kwdField(r, 7) : kwdField(r, 1);
}

std::string keyLinesKey(std::string_view number, std::string_view code)
{
    return TImportRecordIndex::joinedKey({number, code});
}

bool TKwdImport::parse(IWaitPanel& panel)
{
    release();
    // Each pass reads the plan again: at many thousand sets a good part of its time, shown on the bar before the
    // records take it over.
    m_noHeader = !ParseKwdText(m_text, m_records, panelProgress(&panel));
    if (m_noHeader)
        return false;
    m_noSets = std::none_of(m_records.begin(), m_records.end(), [](const TKwdRecord& r) {
        return std::string_view("DKACEF").find(r.Kind) != std::string_view::npos;
    });
    m_codes = TKwdCodeIndex(m_records);
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const TKwdRecord& r = m_records[i];
        if (r.Kind == 'K' && kwdField(r, 14) != kSkippedStatus && !isBlank(keyNumber(r)))
            m_keyLines[keyLinesKey(keyNumber(r), kwdField(r, 17))].push_back(i);
    }
    return true;
}

void TKwdImport::release()
{
    m_codes = {};
    m_keyLines.clear();
    m_records.clear();
}

bool TKwdImport::ResolveKwdLockingSystem(const TKwdRecord& r)
{
    const std::string& name = kwdField(r, 3);
    if (name.empty()) {
        // A line without a single separator of the header was split by another one: most likely the whole file.
        refuseRecord(r.Values.empty() ? joinedMessages(KwdText(11), KwdTextParam(24, std::to_string(r.LineIndex + 1)))
                                      : KwdText(11));
        return false;
    }
    const std::int32_t record = KeySystemRecordByName(name);
    m_keySystem = record > 0 ? m_db.getKeySystem(record) : 0;
    if (m_keySystem == 0) {
        showError(CoreText(149));
        return false;
    }
    return true;
}

void TKwdImport::MapKwdBuilding(const TKwdRecord& r)
{
    const std::string& name = kwdField(r, 2);
    const std::string& code = kwdField(r, 3);
    if (name.empty() || code.empty())
        return;
    std::int32_t building = BuildingIdByName(name);
    if (building != 0)
        for (const auto& [mappedCode, mapped] : m_buildingMap)
            if (mapped == building)
                return;
    if (building == 0)
        building = m_db.newNamedRecord(kKindBuilding, name, "");
    if (building > 0)
        m_buildingMap.emplace_back(code, building);
}

std::vector<std::int32_t> TKwdImport::inSystem(std::uint8_t kind)
{
    TItemList ids;
    IdsInKeySystem(kind, m_keySystem, ids);
    return kwdIdsOf(ids);
}

// The keys of the lookups below; the records are those of the locking system, deleted ones too.
constexpr char kPositionKey = 'p';
constexpr char kActiveNameKey = 'n';
constexpr char kLockingCodeKey = 's';
constexpr char kNumberKey = 'k';
constexpr char kGroupCodeKey = 'c';
constexpr char kGroupNameKey = 'g';

std::string kwdKey(char lookup, std::string_view text, std::string_view more = {})
{
    return lookup + TImportRecordIndex::joinedKey({text, more});
}

void TKwdImport::indexKeys(std::uint8_t kind, std::int32_t id, TImportRecordIndex::TKeys& keys)
{
    if (m_db.kindOfId(id) != kind || m_db.getKeySystem(id) != m_keySystem)
        return;
    const bool active = m_db.isActive(id);
    if (kind == kKindKey) {
        keys.push_back(kwdKey(kNumberKey, m_db.getField(id, "k301"), m_db.getField(id, "k317")));
        return;
    }
    const std::string name = m_db.getField(id, "n");
    if (kind == kKindGroup) {
        const std::string code = m_db.getField(id, "k701");
        keys.push_back(kwdKey(kGroupCodeKey, code));
        if (code.empty() && active)
            keys.push_back(kwdKey(kGroupNameKey, name));
        return;
    }
    const std::string position = m_db.getField(id, "k205");
    if (!position.empty())
        keys.push_back(kwdKey(kPositionKey, position));
    if (active)
        keys.push_back(kwdKey(kActiveNameKey, position, name));
    if (kind == kKindCylinder)
        keys.push_back(kwdKey(kLockingCodeKey, m_db.getField(id, "k217")));
}

TImportRecordIndex& TKwdImport::indexOf(std::uint8_t kind)
{
    TImportRecordIndex& index = kind == kKindCylinder ? m_cylinders
                                : kind == kKindDoor   ? m_doors
                                : kind == kKindKey    ? m_keys
                                                      : m_groups;
    if (!index.filled()) {
        TItemList ids;
        (void)m_db.listIdsOfClass(kind, ids);
        index.fill(kwdIdsOf(ids));
    }
    return index;
}

void TKwdImport::reindex(std::int32_t id)
{
    for (TImportRecordIndex* index : {&m_cylinders, &m_doors, &m_keys, &m_groups})
        if (index->filled())
            index->put(id);
}

std::vector<std::int32_t> TKwdImport::cylindersWithCode(const std::string& code)
{
    return indexOf(kKindCylinder).find(kwdKey(kLockingCodeKey, code));
}

// By position first (deleted records too); else an active record of the name whose position is none or this one.
std::int32_t TKwdImport::findByPositionOrName(std::uint8_t kind, const std::string& position, const std::string& name)
{
    const TImportRecordIndex& index = indexOf(kind);
    if (!position.empty())
        if (const std::int32_t id = index.first(kwdKey(kPositionKey, position), {}))
            return id;
    if (name.empty())
        return 0;
    const std::string keys[] = {kwdKey(kActiveNameKey, "", name), kwdKey(kActiveNameKey, position, name)};
    return index.first(keys, {});
}

std::int32_t TKwdImport::FindKwdCylinder(const std::string& position, const std::string& name)
{
    return findByPositionOrName(kKindCylinder, position, name);
}

std::int32_t TKwdImport::FindKwdDoor(const std::string& position, const std::string& name)
{
    return findByPositionOrName(kKindDoor, position, name);
}

std::int32_t TKwdImport::FindKwdKey(const std::string& number, const std::string& code)
{
    return indexOf(kKindKey).first(kwdKey(kNumberKey, number, code), {});
}

std::int32_t TKwdImport::FindKwdGroup(const std::string& code, bool alsoByName)
{
    const TImportRecordIndex& index = indexOf(kKindGroup);
    if (const std::int32_t id = index.first(kwdKey(kGroupCodeKey, code), {}))
        return id;
    return alsoByName ? index.first(kwdKey(kGroupNameKey, code), {}) : 0;
}

void TKwdImport::writeLockingKind(std::int32_t id, const std::string& k605)
{
    if (isBlank(k605))
        m_db.deleteField(id, "k605");
    else
        m_db.setField(id, "k605", k605);
}

bool TKwdImport::ImportKwdCylinder(const TKwdRecord& r)
{
    if (kwdField(r, 15) == kSkippedStatus)
        return true;
    const std::string& count = kwdField(r, 12);
    const std::string& part1 = kwdField(r, 1);
    const std::string& part2 = kwdField(r, 2);
    const std::string& prefix = kwdField(r, 3);
    if (part1.empty() && part2.empty() && kwdWholeNumber(count) == 0)
        return true;
    const std::string& position = kwdField(r, 5);
    const std::string& spec = kwdField(r, 6).empty() ? kwdField(r, 58) : kwdField(r, 6);
    const std::int32_t existing = m_positionsUnique ? FindKwdCylinder(position, part1) : 0;
    std::string k603;
    std::string k605;
    if (!ResolveLockingCode(m_codes, kwdField(r, 17), k603, k605))
        return true;

    std::string name = part1;
    std::string second = part2 == part1 ? std::string() : part2;
    if (name.empty() && !second.empty())
        name = std::exchange(second, std::string());
    if (name.empty()) {
        name = KwdText(14) + std::to_string(++m_unnamedCounter);
        if (!k603.empty())
            name += " " + k603;
    }
    const std::string fullName = second.empty() ? name : AppendBracketSuffix(name, second);
    if (m_check)
        return true;

    std::int32_t cylinder = existing;
    if (cylinder == 0) {
        cylinder = m_db.newNamedRecord(kKindCylinder, name, second);
        if (cylinder <= 0)
            return false;
        m_db.setKeySystem(cylinder, m_keySystem);
        if (!(part1 + part2).empty())
            CreateDoorForCylinder(cylinder, fullName, prefix, position, kwdField(r, 18));
    }
    NewChangeRecord(CurrentChangeRecord(), kKindCylinder, fullName, position);
    if (existing == 0)
        MarkChangeRecordNew(CurrentChangeRecord().get(), count);
    m_db.deleteField(cylinder, "v");
    m_db.setField(cylinder, "k201", part1);
    m_db.setField(cylinder, "k202", part2);
    m_db.setField(cylinder, "k205", position);
    m_db.setField(cylinder, "k217", kwdField(r, 17));
    m_db.setField(cylinder, "k603", k603);
    writeLockingKind(cylinder, k605);
    std::string length;
    std::string finish;
    std::string type;
    SplitCylinderSpec(spec, length, finish, type);
    m_db.setField(cylinder, "pos", DigitsOfPosition(position));
    m_db.setField(cylinder, "len", length);
    m_db.setField(cylinder, "ofl", finish);
    m_db.setField(cylinder, "ctyp", type);
    if (!count.empty())
        changeCount(cylinder, count, "ccnt", "", CurrentChangeRecord().get());
    CommitChangeRecord(CurrentChangeRecord());
    reindex(cylinder);
    return true;
}

void TKwdImport::CreateDoorForCylinder(std::int32_t cylinder, const std::string& fullName, const std::string& prefix,
                                       const std::string& position, const std::string& buildingCode)
{
    const std::string doorName = trimStr(prefix + " " + fullName);
    if (FindKwdDoor(position, doorName) != 0)
        return;
    const std::int32_t door = m_db.newNamedRecord(kKindDoor, doorName, "");
    if (door <= 0)
        return;
    m_db.setField(door, "k205", position);
    // The door belongs to the import's locking system, where the next import of the file looks for it.
    m_db.setKeySystem(door, m_keySystem);
    reindex(door);
    m_db.link(door, cylinder, kKindDoor, kKindCylinder);
    if (buildingCode.empty())
        return;
    for (const auto& [code, building] : m_buildingMap)
        if (equalsIgnoringAsciiCase(code, buildingCode)) {
            m_db.addLinkOneWay(door, building, kKindBuilding);
            m_doorsOfBuildings.emplace_back(building, door);
            break;
        }
}

// A building of a large plan lists thousands of doors. The store adds an id to a long link list without reading
// the list only while it adds to that list in a row, so each building gets its doors in one run, in the order they
// were made: the same list, at the cost of the doors rather than their square.
void TKwdImport::linkDoorsToBuildings()
{
    std::stable_sort(m_doorsOfBuildings.begin(), m_doorsOfBuildings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [building, door] : m_doorsOfBuildings)
        m_db.addLinkOneWay(building, door, kKindDoor);
    m_doorsOfBuildings.clear();
}

bool TKwdImport::ImportKwdKey(std::size_t index)
{
    const TKwdRecord& r = m_records[index];
    const std::string number = keyNumber(r);
    if (kwdField(r, 14) == kSkippedStatus || isBlank(number))
        return true;
    const std::string code = kwdField(r, 17);
    std::int64_t total = 0;
    std::string names;
    for (std::size_t line : m_keyLines[keyLinesKey(number, code)]) {
        TKwdRecord& other = m_records[line];
        if (other.Consumed)
            continue;
        total += kwdWholeNumber(kwdField(other, 12));
        const std::string name = kwdField(other, 4) + ";";
        if (names.find(name) == std::string::npos)
            names += name;
        other.Consumed = true;
    }
    std::string k603;
    std::string k605;
    if (!ResolveLockingCode(m_codes, code, k603, k605)) {
        showInfo("Key \"" + number + "\" ohne bekannte SPos: " + code);
        return true;
    }
    const std::int32_t existing = m_positionsUnique ? FindKwdKey(number, code) : 0;
    if (m_check)
        return true;
    std::int32_t key = existing;
    if (key == 0) {
        key = m_db.newNamedRecord(kKindKey, number, "");
        if (key <= 0)
            return false;
        m_db.setKeySystem(key, m_keySystem);
    }
    m_db.deleteField(key, "v");
    m_db.setField(key, "k301", number);
    m_db.setField(key, "k304", names);
    m_db.setField(key, "k317", code);
    m_db.setField(key, "k603", k603);
    writeLockingKind(key, k605);
    if (const int keyType = KeyTypeOfLockingKind(k605); keyType > 0)
        m_db.setIntField(key, "kt", keyType);
    const std::string totalText = std::to_string(total);
    // The journal lists the names as a reader does ("A; B"), not with the separator the field keeps after each.
    std::string listed = names;
    while (!listed.empty() && listed.back() == ';')
        listed.pop_back();
    for (std::size_t at = listed.find(';'); at != std::string::npos; at = listed.find(';', at + 2))
        listed.insert(at + 1, " ");
    NewChangeRecord(CurrentChangeRecord(), kKindKey, number, listed);
    if (existing == 0)
        MarkChangeRecordNew(CurrentChangeRecord().get(), totalText);
    changeCount(key, totalText, "total", "cnt", CurrentChangeRecord().get());
    CommitChangeRecord(CurrentChangeRecord());
    reindex(key);
    return true;
}

bool TKwdImport::ImportKwdGroupRecord(const TKwdRecord& r)
{
    std::string code = kwdField(r, 1);
    std::string name;
    std::string k603;
    std::string k605;
    if (r.Kind == 'A') {
        name = kwdField(r, 2);
        if (!code.empty())
            name = trimStr(code + " " + name);
        if (trimStr(name).empty()) {
            refuseRecord(KwdText(12));
            return false;
        }
        k603 = kwdField(r, 3);
        k605 = kwdField(r, 5);
    } else {
        if (!ResolveLockingCode(m_codes, code, k603, k605) || k605 != "M")
            return true;
        name = code;
    }
    if (!m_check)
        ImportKwdGroup(code, name, k603, k605);
    return true;
}

void TKwdImport::ImportKwdCGroup(const TKwdRecord& r)
{
    if (kwdField(r, 10) != "6")
        return;
    const std::string& code = kwdField(r, 3);
    if (!m_check)
        ImportKwdGroup(code, code, code, code == "GHS" ? "GHS" : "GS");
}

void TKwdImport::ImportKwdGroup(const std::string& code, const std::string& name, const std::string& k603,
                                const std::string& k605)
{
    std::int32_t group = FindKwdGroup(code, true);
    if (group == 0) {
        group = m_db.newNamedRecord(kKindGroup, name, "");
        if (group <= 0)
            return;
        m_db.setKeySystem(group, m_keySystem);
    }
    m_db.deleteField(group, "v");
    m_db.setField(group, "k701", code);
    m_db.setField(group, "k702", name);
    m_db.setField(group, "k603", k603);
    writeLockingKind(group, k605);
    reindex(group);
}

bool TKwdImport::LinkKwdGroupsToCylinders(IWaitPanel& panel)
{
    const std::vector<std::int32_t> groups = inSystem(kKindGroup);
    panel.setProgressMax(static_cast<int>(groups.size()) - 1);
    int done = 0;
    std::vector<std::string> codes;
    for (std::int32_t group : groups) {
        const std::string code = m_db.getField(group, "k701");
        if (code.empty())
            continue;
        CollectGroupCodes(m_codes, code, codes);
        for (const std::string& member : codes)
            for (std::int32_t cylinder : cylindersWithCode(member))
                m_db.link(group, cylinder, kKindGroup, kKindCylinder);
        panel.setProgressPos(done++);
        ProcessMessagesCounted();
        if (loopStopped(panel))
            return false;
    }
    return true;
}

bool TKwdImport::LinkKwdKeys(IWaitPanel& panel)
{
    const std::vector<std::int32_t> keys = inSystem(kKindKey);
    panel.setProgressMax(static_cast<int>(keys.size()) - 1);
    int done = 0;
    for (std::int32_t key : keys) {
        const std::string code = m_db.getField(key, "k317");
        if (code.empty())
            continue;
        std::int32_t group = FindKwdGroup(code, false);
        if (group == 0)
            if (const std::string parent = ParentGroupCode(m_codes, code); !parent.empty())
                group = FindKwdGroup(parent, false);
        if (group != 0)
            m_db.link(key, group, kKindKey, kKindGroup);
        else
            for (std::int32_t cylinder : cylindersWithCode(code))
                m_db.link(key, cylinder, kKindKey, kKindCylinder);
        if (++done % kPumpKeys == 0) {
            panel.setProgressPos(done);
            ProcessMessagesCounted();
            if (loopStopped(panel))
                return false;
        }
    }
    return true;
}

void TKwdImport::refuseRecord(const std::string& reason)
{
    LogFileRefused(m_fileName, reason);
    showError(KwdTextParam(23, m_fileName, reason));
}

void TKwdImport::ReportUnknownKwdKind(char kind)
{
    const auto index = static_cast<unsigned char>(kind);
    if (kind == 'G' || kind == 'R' || !m_check || m_reportedKinds.test(index))
        return;
    m_reportedKinds.set(index);
    if (kind == 'S')
        showInfo(KwdText(16));
    else
        showInfo(joinedMessages(
            joinedMessages(KwdTextParam(1, kind ? std::string(1, kind) : std::string()), KwdText(2)), KwdText(3)));
    ProcessMessagesCounted();
}

} // namespace

bool ImportKwdPlanFile(const std::string& fileName)
{
    std::unique_ptr<IWaitPanel> panel = openWaitPanel(KwdText(5), CoreText(148));
    ProcessMessagesCounted();
    std::string text;
    if (const TKwdRefusal refusal = readKwdText(fileName, text); refusal.code != Status::Ok) {
        panel.reset();
        refuseKwdFile(fileName, refusal);
        return false;
    }
    if (!MainDB || !MainDB->isOpen()) {
        panel.reset();
        ShowCannotCreateDatabaseMsg(gPgmSet.dataPath);
        return false;
    }
    TKwdImport import(fileName, std::move(text));
    bool ran = false;
    bool checked = false;
    bool imported = false;
    {
        // The check pass saves too (the locking system the plan names): a log that takes no line of either pass is
        // told about once, for the whole import.
        const TActionSaves toldOnce(*MainDB, TSaveAction::Import, false);
        // The check panel's Cancel and the window's close button stop the check pass at its next record.
        const TLoopRun loop;
        // A pass's refusals and notices show once its wait panel is gone, not over it.
        std::optional<TBoxesAfterAccess> afterPanel;
        afterPanel.emplace();
        ran = import.RunKwdPasses(true, *panel);
        checked = ran && !import.noSets();
        panel.reset();
        afterPanel.reset();
        if (checked) {
            // Cancel here drops the whole pass: nothing of the plan is saved.
            panel = openWaitPanel(KwdText(8), CoreText(148));
            afterPanel.emplace();
            imported = import.RunKwdPasses(false, *panel);
            panel.reset();
            afterPanel.reset();
        }
    }
    // Nothing of the import is in the file: its save was refused, or it got no write access; each said so.
    const bool nothingSaved = import.notSaved() || import.notStarted();
    std::vector<std::string> journal;
    if (!ran && import.noHeader()) {
        refuseKwdFile(fileName, {Status::DataError, KwdTextParam(22, fileName)});
    } else if (!ran) {
        if (!import.notSaved())
            showError(KwdText(10));
    } else if (!checked) {
        // Nothing to import: the notice of a processed file over an empty journal would pass for an import.
        refuseKwdFile(fileName, {Status::DataError, KwdTextParam(25, fileName)});
    } else if (import.cancelled()) {
        ShowImportCancelledInfo();
    } else if (nothingSaved) {
        // Neither processed nor imported: no journal lists it, nothing is done.
        if (!import.notSaved())
            showError(KwdText(10));
    } else {
        if (!imported)
            showError(KwdText(9));
        MainDB->rebuildListTexts();
        journal = WriteImportJournal();
        ShowImportDoneInfo();
    }
    FreeImportJournalLines();
    if (!journal.empty()) {
        std::string path;
        // No path: the file has no places (ClientFolder) to keep a journal in.
        if (!SaveImportJournal(journal, path))
            showError(path.empty() ? ClientPlaceMissingText() : CoreText(134) + "\r" + path);
        ShowImportJournal(journal);
    }
    return checked && !nothingSaved && !import.cancelled();
}

bool ImportKwdFile()
{
    std::string fileName;
    if (!choosePlanFile({"KWD importieren", "KWD  (*.kwd)|*.kwd|all files|*.*", ".kwd", {}}, fileName))
        return false;
    return ImportKwdPlanFile(fileName);
}
