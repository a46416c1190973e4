#include "store/HistoryUnit.h"

#include "store/CoreLogs.h"

#include "foundation/CommaText.h"
#include "foundation/DateClock.h"
#include "foundation/ErrorUnit.h"
#include "foundation/FileFaultText.h"
#include "foundation/HeldLocks.h"
#include "foundation/LngUnit.h"
#include "foundation/LogLineCodec.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/HistoryJournal.h"
#include "store/HistoryPrivate.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/SandboxUnit.h"
#include "store/SaveOutcome.h"
#include "store/SaveSteps.h"
#include "store/StoredValue.h"
#include "store/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

TLogFilesList* gHistoryLog = nullptr;

namespace
{

std::unique_ptr<TLogFilesList> g_ownedLog;
std::string g_dataFolder;
std::string g_prefix(kHistoryDefaultPrefix);

bool defaultPump()
{
    ProcessMessagesCounted();
    return true;
}

THistoryPump g_pump = &defaultPump;

void applyLocation()
{
    if (gHistoryLog)
        gHistoryLog->setLocation(g_dataFolder, g_prefix, kHistoryExtension, false);
}

// The name in the encoding of stored values, so that every workstation writes the same bytes for it and reads
// back what another one wrote.
std::string headName(std::string_view name)
{
    std::string plain(name);
    for (char& c : plain)
        if (c == ';')
            c = ',';
    return encodeStoredValue(plain);
}

// The common start of every writer's line: "a=<action>,d=<now>".
std::string startLine(std::string_view action, std::string& stamp)
{
    stamp = HistoryNowStamp();
    std::string line;
    AppendHistoryItem(line, "a", action);
    AppendHistoryItem(line, "d", stamp);
    return line;
}

void appendHead(std::string& line, std::uint8_t kind, std::int32_t id, std::string_view name)
{
    std::string head;
    HistoryHead(head, kind, id, name);
    AppendHistoryItem(line, "o", head);
}

void appendUser(std::string& line)
{
    AppendOptionalHistoryItem(line, "u", storeSession().gHistoryUser);
}

void appendUtc(std::string& line)
{
    std::string utc;
    todayAsBase32(utc);
    AppendHistoryItem(line, "utc", utc);
}

bool writeDated(const TUpdateBracket& change, const std::string& stamp, const std::string& line)
{
    return AddHistoryLine(change, std::string_view(stamp).substr(0, 4), line);
}

} // namespace

// ---- module-private helpers shared by the history files ----

namespace historydetail
{

bool runPump()
{
    return g_pump ? g_pump() : defaultPump();
}

int yearOfKey(std::string_view key)
{
    key = key.substr(0, 4);
    int year = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), year);
    if (ec != std::errc() || end != key.data() + key.size())
        return 0;
    return year;
}

std::vector<std::string_view> headItems(std::string_view head)
{
    std::vector<std::string_view> items;
    while (!head.empty()) {
        const std::size_t semicolon = head.starts_with("n=") ? std::string_view::npos : head.find(';');
        items.push_back(head.substr(0, semicolon));
        head = semicolon == std::string_view::npos ? std::string_view() : head.substr(semicolon + 1);
    }
    return items;
}

} // namespace historydetail

// ---- unit life ----

void HistoryUnitStartup()
{
    if (gHistoryLog)
        return;
    g_ownedLog = std::make_unique<TLogFilesList>();
    gHistoryLog = g_ownedLog.get();
    historydetail::resetYears();
    applyLocation();
    // A sandbox copy takes the year files through the backup, which writes buffered lines first.
    setSandboxHistoryBackup([](const std::string& folder) { return BackupHistory(folder); });
}

void HistoryUnitShutdown()
{
    if (!gHistoryLog)
        return;
    gHistoryLog->flushAll(true, true);
    // Lines that neither their log nor the journal took are gone with the process: the error log keeps them as they
    // would have stood in their file, so that they can be added by hand, and the next start says where they are.
    std::size_t lost = 0;
    std::string listedIn; // the error logs that took them, one a line
    bool listedNowhere = false;
    if (!gHistoryLog->disabled())
        for (int i = 0; i < gHistoryLog->count(); ++i) {
            const TLogFile* file = gHistoryLog->file(i);
            if (file->bufferedBytes() == 0)
                continue;
            for (const std::string& line : file->bufferedLines()) {
                const std::string errorLog = LogError("History line not written (lost): " + file->fileName(), line);
                listedNowhere = listedNowhere || errorLog.empty();
                if (!errorLog.empty() && ("\r" + listedIn + "\r").find("\r" + errorLog + "\r") == std::string::npos)
                    listedIn += (listedIn.empty() ? "" : "\r") + errorLog;
                ++lost;
            }
        }
    if (lost > 0)
        TellAtNextStart(LostHistoryLinesTold(lost, listedNowhere ? std::string() : listedIn));
    // Sandboxes made from now on copy the year files themselves: this unit's backup has nothing to write with.
    setSandboxHistoryBackup({});
    gHistoryLog = nullptr;
    g_ownedLog.reset();
    g_dataFolder.clear();
    g_prefix = std::string(kHistoryDefaultPrefix);
    storeSession().gHistoryUser.clear();
    historydetail::resetYears();
}

void FlushHistoryLogs()
{
    if (gHistoryLog)
        gHistoryLog->flushAll(true, false);
}

bool HistoryLinesBuffered()
{
    // A switched-off log (the demo state) keeps its lines in memory for good: nothing waits to be written.
    if (!gHistoryLog || gHistoryLog->disabled())
        return false;
    for (int i = 0; i < gHistoryLog->count(); ++i)
        if (gHistoryLog->file(i)->bufferedBytes() > 0)
            return true;
    return false;
}

namespace
{

constexpr int kTextHistoryLinesKept = 398;
constexpr int kTextHistoryLinesInMemory = 399;

void tellUnwrittenLines(bool kept, const std::vector<std::string>& files)
{
    std::string fileNames;
    for (const std::string& file : files)
        fileNames += (fileNames.empty() ? "" : "\r") + FileWithFaultText(file, logAppendFault(file));
    std::string text = lngNumberedText1(kept ? kTextHistoryLinesKept : kTextHistoryLinesInMemory, fileNames);
    lngReplacePlaceholder(text, "#13#", "\r");
    logStatus(3, Status::FileWriteError, "HistoryUnit.KeepUnwrittenHistoryLines()",
              kept ? "(kept in the journal)" : "(waiting in memory)", fileNames);
    if (text.empty()) // no language file
        text = errorText(Status::FileWriteError) + "\r" + fileNames;
    // Told with the save outcomes of the user action under way: its box of the same log says it once.
    tellLinesOfNoChange(text, files);
}

} // namespace

bool KeepUnwrittenHistoryLines(bool tellIfNot, bool ending)
{
    if (!HistoryLinesBuffered())
        return false;
    // The log's buffer holds lines of no change only (a change's lines wait in its save's journal): a bracket of the
    // client's database around them is no reason to wait.
    if (!ending && gHistoryLog->updateCount() > 0)
        return true;
    // The lines counted here, per file: a wait for the write access runs the message pump, and lines added meanwhile
    // are not in the journal, so they stay buffered.
    struct TCounted {
        TLogFile* file;
        std::size_t lines;
        std::uint64_t generation;
    };
    std::vector<THistoryJournalLine> lines;
    std::vector<TCounted> files;
    std::vector<std::string> fileNames;
    std::map<std::string, TLogAppendLeft> leftIn; // where a failed append may have left some of them
    for (int i = 0; i < gHistoryLog->count(); ++i) {
        TLogFile* file = gHistoryLog->file(i);
        // Tried again first, silently: an unreadable file was named when its line was added.
        if (file->bufferedBytes() == 0 || file->flush(true))
            continue;
        if (file->leftInFile().from >= 0)
            leftIn[file->key()] = file->leftInFile();
        std::vector<std::string> buffered = file->bufferedLines();
        files.push_back({file, buffered.size(), file->bufferGeneration()});
        for (std::string& line : buffered)
            lines.push_back({file->key(), std::move(line)});
        fileNames.push_back(file->fileName());
    }
    if (files.empty())
        return false;
    // Once in the journal, the lines are written from there only: each reaches its log once.
    const bool kept = MainDB && keepSavedHistoryLines(*MainDB, std::move(lines), leftIn);
    if (kept)
        for (const TCounted& counted : files)
            // A buffer emptied meanwhile (written) holds none of the counted lines any more.
            if (counted.file->bufferGeneration() == counted.generation)
                (void)counted.file->takeBufferedLines(counted.lines);
    if (kept || tellIfNot)
        tellUnwrittenLines(kept, fileNames);
    return !kept;
}

void setHistoryPump(THistoryPump pump)
{
    g_pump = pump ? pump : &defaultPump;
}

// ---- location ----

void OpenHistoryLog(const std::string& dataFolder)
{
    historydetail::resetYears();
    g_dataFolder = dataFolder;
    applyLocation();
}

void SetHistoryLogName(std::string_view prefix)
{
    historydetail::resetYears();
    g_prefix = std::string(prefix);
    applyLocation();
}

const std::string& HistoryDataFolder()
{
    return g_dataFolder;
}
const std::string& HistoryLogPrefix()
{
    return g_prefix;
}

std::string HistoryFileName(std::string_view yearKey)
{
    return gHistoryLog ? gHistoryLog->buildFileName(yearKey) : std::string();
}

// ---- writing ----

namespace
{

// A line of a year not listed yet (its file new, or only in memory) is listed at once.
void listYearOf(std::string_view yearKey)
{
    const std::vector<int>& years = HistoryYears();
    if (years.empty())
        return;
    int year = historydetail::yearOfKey(yearKey);
    if (year == 0)
        year = HistoryCurrentYear();
    if (std::find(years.begin(), years.end(), year) == years.end())
        RefreshHistoryYears();
}

} // namespace

bool AddHistoryLine(const TUpdateBracket& change, std::string_view yearKey, std::string_view line)
{
    if (!gHistoryLog)
        return false;
    TMiniDB& db = change.db();
    // A line written after its change's save (or without one) would stand in the history whatever the save did.
    if (!change.open()) {
        logStatus(3, Status::Error, "AddHistoryLine()", "(its change's bracket has ended: not written)",
                  std::string(line.substr(0, line.find(','))));
        return false;
    }
    reachHistoryLineAsked(yearKey, line);
    // The line waits in the save's journal and reaches the log after the data file, or goes with a save that fails.
    if (joinHistoryJournal(db, yearKey, line))
        return true;
    // A database that never saves its change keeps no line of it either; a switched-off log (time travel) holds its
    // lines in memory, and a database without a file has no journal to wait in.
    if (!gHistoryLog->disabled() && !db.fileName().empty() && db.loadState() != TMiniDB::kLoadOk) {
        logStatus(3, Status::Error, "AddHistoryLine()", "(saving is disabled: not written)", db.fileName());
        reachAskedLinesDropped();
        return false;
    }
    return AddHistoryLineOfNoChange(yearKey, line, true);
}

bool AddHistoryLineOfNoChange(std::string_view yearKey, std::string_view line, bool encipher)
{
    if (!gHistoryLog)
        return false;
    gHistoryLog->beginUpdate();
    bool added = gHistoryLog->addLine(yearKey, line, encipher);
    gHistoryLog->endUpdate();
    // Outside an outer bracket the line must have reached the disk.
    if (added && gHistoryLog->updateCount() == 0) {
        const TLogFile* file = gHistoryLog->findOrAdd(yearKey, false);
        added = file && file->bufferedBytes() == 0;
    }
    listYearOf(yearKey);
    if (!added)
        (void)KeepUnwrittenHistoryLines(true);
    return added;
}

bool WriteHistoryLinesNow(std::string_view yearKey, const std::vector<std::string>& lines, std::int64_t ownFrom,
                          TLogAppendLeft* left)
{
    if (left)
        *left = {};
    TLogFile* file = gHistoryLog ? gHistoryLog->findOrAdd(yearKey, true) : nullptr;
    // A change of every key of a large client has as many lines: the save's progress follows them.
    if (!file || !file->appendLinesNow(lines, true, &reachHistoryLine, ownFrom, left))
        return false;
    listYearOf(yearKey);
    return true;
}

void AppendHistoryItem(std::string& line, std::string_view key, std::string_view value)
{
    std::string item(key);
    item += '=';
    item += value;
    if (!line.empty())
        line += ',';
    line += commaTextQuote(item);
}

void AppendOptionalHistoryItem(std::string& line, std::string_view key, std::string_view value)
{
    if (!value.empty())
        AppendHistoryItem(line, key, value);
}

void HistoryHead(std::string& head, std::int64_t kind, std::int64_t id, std::string_view name)
{
    head = "c=" + std::to_string(kind) + ";i=" + std::to_string(id) + ";n=" + headName(name);
}

void HistoryHeadOfItem(std::string& head, std::int32_t id)
{
    if (!MainDB) {
        HistoryHead(head, 0, id, {});
        return;
    }
    HistoryHead(head, MainDB->getClass(id), id, MainDB->getDisplayName(id));
}

void ParseHistoryHead(std::string_view head, THistoryDataTermRec& rec)
{
    rec = {};
    for (const std::string_view item : historydetail::headItems(head)) {
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = item.substr(0, eq);
        const std::string_view value = item.substr(eq + 1);
        if (key == "c") {
            std::int64_t kind = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), kind);
            rec.itemClass = (ec == std::errc() && end == value.data() + value.size()) ? kind : 0;
        } else if (key == "i") {
            rec.id = IdFromText(value);
        } else if (key == "n") {
            rec.name = decodeStoredValue(value);
        }
    }
}

void SetHistoryUser(std::int32_t userId, std::string_view userName)
{
    if (userId == 0 && userName.empty()) {
        storeSession().gHistoryUser.clear();
        return;
    }
    storeSession().gHistoryUser = "i=" + std::to_string(userId) + ";n=" + headName(userName);
}

std::string HistoryNowStamp()
{
    std::string stamp;
    nowStampNbsp(stamp);
    return stamp;
}

bool HistoryLogNew(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                   std::string_view stock)
{
    std::string stamp;
    std::string line = startLine("New", stamp);
    appendHead(line, kind, id, name);
    appendUser(line);
    AppendOptionalHistoryItem(line, "stock", stock);
    appendUtc(line);
    return writeDated(change, stamp, line);
}

bool HistoryLogDelete(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name)
{
    std::string stamp;
    std::string line = startLine("Del", stamp);
    appendHead(line, kind, id, name);
    appendUser(line);
    appendUtc(line);
    return writeDated(change, stamp, line);
}

bool HistoryLogTotal(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                     std::int64_t count, std::string_view stock)
{
    std::string stamp;
    std::string line = startLine("Total", stamp);
    appendHead(line, kind, id, name);
    appendUser(line);
    AppendHistoryItem(line, "cnt", std::to_string(count));
    AppendHistoryItem(line, "stock", stock);
    appendUtc(line);
    return writeDated(change, stamp, line);
}

bool HistoryLogInventory(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                         std::string_view stock, std::string_view remark)
{
    std::string stamp;
    std::string line = startLine("Inv", stamp);
    appendUtc(line);
    appendHead(line, kind, id, name);
    appendUser(line);
    AppendHistoryItem(line, "stock", stock);
    AppendOptionalHistoryItem(line, "r", remark);
    return writeDated(change, stamp, line);
}

bool HistoryLogRename(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view oldName,
                      std::string_view newName)
{
    std::string stamp;
    std::string line = startLine("Ren", stamp);
    appendHead(line, kind, id, newName);
    AppendHistoryItem(line, "oldName", oldName);
    appendUser(line);
    appendUtc(line);
    return writeDated(change, stamp, line);
}

bool HistoryLogLogin(std::uint8_t kind, std::int32_t id, std::string_view name)
{
    std::string stamp;
    std::string line = startLine("Login", stamp);
    appendHead(line, kind, id, name);
    appendUser(line);
    appendUtc(line);
    return AddHistoryLineOfNoChange(std::string_view(stamp).substr(0, 4), line, true);
}

// ---- references ----

std::int32_t HistoryReference(int year, int index)
{
    if (index < 0 || index > kHistoryMaxIndex || year < 0 || year >= 4096)
        return 0;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(year) << kHistoryIndexBits) |
                                     static_cast<std::uint32_t>(index));
}

bool IsValidHistoryReference(std::int32_t reference)
{
    return reference > kHistoryRefFloor;
}

int HistoryReferenceYear(std::int32_t reference)
{
    return static_cast<int>(static_cast<std::uint32_t>(reference) >> kHistoryIndexBits);
}

int HistoryReferenceIndex(std::int32_t reference)
{
    return static_cast<int>(static_cast<std::uint32_t>(reference) & kHistoryMaxIndex);
}
