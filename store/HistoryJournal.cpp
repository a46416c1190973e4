#include "store/HistoryJournal.h"

#include "foundation/HeldLocks.h"
#include "foundation/LngUnit.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/LogLineCodec.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "platform/AtomicFile.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/SaveOutcome.h"
#include "store/SaveSteps.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <unistd.h>

namespace
{

constexpr std::string_view kTokenHeader = kHistoryJournalHeader;
constexpr std::string_view kJournalExtension = ".wph";
// The lines of one saved (or being saved) change.
struct TJournalGroup {
    std::string token;
    bool saved = false; // its save is known to have happened, whatever token the data file holds now
    std::vector<THistoryJournalLine> changes;
    std::vector<THistoryJournalLine> history;
    // The size of each log file before the group's lines were appended (a change log's key with "=" in front):
    // whether a line is there already is read from that offset on. A group of an earlier version has none, or sizes
    // taken with the piece of a line a log ended in (no kLineStartsKey). Where a failed append left the lines, the
    // end of its bytes too (its key with kLeftEndMark in front); where an append of them wrote nothing, that end is the
    // noted size itself.
    std::map<std::string, std::int64_t> logSizes;
    // A failed append changed what logSizes say of where its lines are: the journal on disk is written again.
    bool sizesChanged = false;
    // The keys of the logs an append of its lines was tried on in this run of appendGroups.
    std::set<std::string> tried{};
};

// The journal of the save under way.
struct TOpenJournal {
    TMiniDB* db = nullptr;
    std::string path;
    TJournalGroup current;
    // Groups of earlier saved changes that still wait for their logs.
    std::vector<TJournalGroup> carried;
    // A journal left behind was looked at: the file beside the data file is this save's to write (or to remove).
    bool settled = false;
    bool handover = false; // a handover's lines are in it: a refusal names the handover
};

TOpenJournal gJournal;

void noteToldGroups(const std::vector<TJournalGroup>& groups, const TJournalGroup* current = nullptr)
{
    for (const TJournalGroup& group : groups)
        noteToldGroup(group.token);
    if (current)
        noteToldGroup(current->token);
}

bool toldAlready(const std::vector<TJournalGroup>& groups)
{
    // A group of an earlier version carries no token: never known as told.
    return std::all_of(groups.begin(), groups.end(),
                       [](const TJournalGroup& group) { return !group.token.empty() && toldGroup(group.token); });
}

std::string journalPathOf(const TMiniDB& db)
{
    // Beside the file itself: a station that opens it by another name finds the journal of a save broken off.
    return db.fileName().empty() ? std::string() : db.fileItself() + std::string(kJournalExtension);
}

bool keepsJournal(const TMiniDB& db)
{
    return gHistoryLog && !gHistoryLog->disabled() && !db.fileName().empty() && db.loadState() == TMiniDB::kLoadOk;
}

std::string newToken()
{
    std::random_device random;
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
    return text;
}

// The line in hexadecimal, after the text: a line may hold any byte but a line break.
void addHex(std::string& text, std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::size_t at = text.size();
    text.resize(at + bytes.size() * 2);
    char* out = text.data() + at;
    for (const char c : bytes) {
        *out++ = kDigits[static_cast<unsigned char>(c) >> 4];
        *out++ = kDigits[static_cast<unsigned char>(c) & 15];
    }
}

bool bytesOfHex(std::string_view hex, std::string& bytes)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

// The file: per group a line with its token ("+" in front when its save is known to have happened), the sizes of its
// log files as "@" key TAB "#" size, then its lines as key TAB hex, a change-log line's key with "=" in front. A
// journal of one unmarked group and history lines only is also what earlier versions wrote; they pass over the size
// lines, which hold no hex.
constexpr char kSavedMark = '+';
constexpr char kChangeLogMark = '=';
constexpr char kLogSizeMark = '@';
constexpr char kLogSizeValueMark = '#';
// A group whose sizes this version noted: each is where the search for its lines starts (logSearchStart), never
// inside the piece of a line. Earlier versions pass over it as the size of a log they never write.
constexpr std::string_view kLineStartsKey = "!";
constexpr char kLeftEndMark = '>';

// Written piece by piece: the journal of a save of many records is never held whole.
bool addGroupText(TPieceWriter& out, const TJournalGroup& group)
{
    std::string& text = out.piece();
    if (group.saved)
        text += kSavedMark;
    text += group.token;
    text += '\n';
    for (const auto& [key, size] : group.logSizes) {
        text += kLogSizeMark;
        text += key;
        text += '\t';
        text += kLogSizeValueMark;
        text += std::to_string(size);
        text += '\n';
    }
    const auto addLine = [&](const THistoryJournalLine& l, bool change) {
        if (change)
            text += kChangeLogMark;
        text += l.year;
        text += '\t';
        addHex(text, l.line);
        text += '\n';
        return out.put();
    };
    for (std::size_t i = 0; i < group.changes.size(); ++i) {
        if (i % 1024 == 0)
            reachJournalLine(i, group.changes.size());
        if (!addLine(group.changes[i], true))
            return false;
    }
    for (const THistoryJournalLine& l : group.history)
        if (!addLine(l, false))
            return false;
    return out.put();
}

// Written beside and renamed over the journal: a journal on disk is always a whole one, the old one until the new
// one is complete.
bool writeJournalFile(const std::string& path, const std::vector<TJournalGroup>& carried, const TJournalGroup* current)
{
    const bool written = writeFileAtomicallyInPieces(path, [&](TPieceWriter& out) {
        for (const TJournalGroup& group : carried)
            if (!addGroupText(out, group))
                return false;
        return !current || addGroupText(out, *current);
    });
    if (written)
        return true;
    logStatus(3, Status::FileWriteError, "HistoryJournal.write()", {}, path);
    return false;
}

// False when there is no journal; a line that does not read holds nothing.
bool readJournalFile(const std::string& path, std::vector<TJournalGroup>& groups)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    for (std::string text; std::getline(in, text);) {
        const std::size_t tab = text.find('\t');
        if (tab == std::string::npos) {
            TJournalGroup& group = groups.emplace_back();
            group.saved = !text.empty() && text.front() == kSavedMark;
            group.token = text.substr(group.saved ? 1 : 0);
            continue;
        }
        if (!groups.empty() && text.front() == kLogSizeMark && tab + 1 < text.size() &&
            text[tab + 1] == kLogSizeValueMark) {
            std::int64_t size = 0;
            const char* digits = text.data() + tab + 2;
            const auto [end, ec] = std::from_chars(digits, text.data() + text.size(), size);
            if (ec == std::errc() && end == text.data() + text.size() && size >= 0)
                groups.back().logSizes[text.substr(1, tab - 1)] = size;
            continue;
        }
        THistoryJournalLine l;
        if (groups.empty() || !bytesOfHex(std::string_view(text).substr(tab + 1), l.line))
            continue;
        const bool change = text.front() == kChangeLogMark;
        l.year = text.substr(change ? 1 : 0, tab - (change ? 1 : 0));
        (change ? groups.back().changes : groups.back().history).push_back(std::move(l));
    }
    return true;
}

void removeJournalFile(const std::string& path)
{
    if (!path.empty() && ::unlink(path.c_str()) == 0)
        reachSaveStep(TSaveStep::JournalRemoved);
}

std::string changeLogSizeKey(const std::string& month)
{
    return kChangeLogMark + month;
}

// Notes for every log the group's lines go to that has none noted yet where the search for them may start; runs
// before they are appended. That is the log's size less the piece of a line it may end in: the group's first append
// cuts that piece back and writes its lines from there, so a size taken with the piece could lie past the first lines.
void noteLogSizes(TMiniDB& db, TJournalGroup& group)
{
    group.logSizes.try_emplace(std::string(kLineStartsKey), 1);
    IRecordChangeLog* log = db.changeLog();
    for (const THistoryJournalLine& l : group.changes)
        if (log && !group.logSizes.contains(changeLogSizeKey(l.year)))
            group.logSizes[changeLogSizeKey(l.year)] = log->searchStartOf(l.year);
    for (const THistoryJournalLine& l : group.history)
        if (!group.logSizes.contains(l.year))
            group.logSizes[l.year] = logSearchStart(HistoryFileName(l.year));
}

// The lines per log file, each file's in their order, the files in the order of their first line.
std::vector<std::pair<std::string, std::vector<std::string>>> linesByFile(const std::vector<THistoryJournalLine>& lines)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> byFile;
    for (const THistoryJournalLine& l : lines) {
        auto file = std::find_if(byFile.begin(), byFile.end(), [&](const auto& f) { return f.first == l.year; });
        if (file == byFile.end())
            file = byFile.insert(byFile.end(), {l.year, {}});
        file->second.push_back(l.line);
    }
    return byFile;
}

// Keeps of the lines those the log lacks: found is what it holds past the size noted for the group (the whole log
// for a group that noted none). False, the lines left as they are, when the log could not be searched: a line not
// known to be there is not written again, or it would stand twice.
bool keepLinesNotFound(std::vector<std::string>& lines, const std::vector<bool>& found)
{
    if (found.size() != lines.size())
        return false;
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!found[i])
            missing.push_back(std::move(lines[i]));
    lines = std::move(missing);
    return true;
}

std::int64_t notedSize(const TJournalGroup& group, const std::string& key)
{
    const auto size = group.logSizes.find(key);
    return size == group.logSizes.end() ? 0 : size->second;
}

// Where a kill may have cut the group's append to the log short: past the size noted before it. -1 when none was.
std::int64_t ownFromOf(const TJournalGroup& group, const std::string& key)
{
    const auto size = group.logSizes.find(key);
    return size == group.logSizes.end() ? -1 : size->second;
}

bool sizesOfEarlierVersion(const TJournalGroup& group)
{
    return !group.logSizes.contains(std::string(kLineStartsKey));
}

// The end of the bytes a failed append of the group's lines left in the log; -1 when not known.
std::int64_t leftEndOf(const TJournalGroup& group, const std::string& key)
{
    const auto end = group.logSizes.find(kLeftEndMark + key);
    return end == group.logSizes.end() ? -1 : end->second;
}

// What a failed append of the group's lines to the log of key left there, for the next settle. A group none of whose
// lines stood in that log before (allMissing) is looked for only where the append left bytes: where it wrote nothing
// (the log's lock not had, the append refused or cut back), in an empty span, so that its lines are written whole
// and an equal line another station appended since is never taken for one of them. A group some of whose lines stood
// there already is looked for from its noted size to the log's end once the append left more of them. A group of an
// earlier version keeps its sizes as that version noted them.
void noteFailedAppend(TJournalGroup& group, const std::string& key, const TLogAppendLeft& left, bool allMissing)
{
    if (sizesOfEarlierVersion(group))
        return;
    const std::string endKey = kLeftEndMark + key;
    if (allMissing && left.from >= 0) {
        group.logSizes[key] = left.from;
        group.logSizes[endKey] = left.to;
    } else if (allMissing) {
        group.logSizes[endKey] = notedSize(group, key);
    } else if (left.from < 0 || group.logSizes.erase(endKey) == 0) {
        return;
    }
    group.sizesChanged = true;
}

// Writes the journal as the groups now stand (under the write access its callers hold).
using TPersistJournal = std::function<bool()>;

// Whether the lines of the group the log of key holds are known to lie inside a span (reopenBeforeAppend).
bool knownOnlyInSpan(const TJournalGroup& group, const std::string& key)
{
    return !sizesOfEarlierVersion(group) && leftEndOf(group, key) >= 0;
}

// A group whose lines the log of key is known to hold only inside a span (or none of them) is about to be appended
// again: a kill during that append would leave lines past the span, which the next settle would not find and write
// twice. First the journal on disk drops the lines found (of fileKey's, in lines) and notes for the rest where the
// search for them starts now (start), to the log's end, as for a group never appended. False when it cannot be
// written: nothing is appended then.
bool reopenBeforeAppend(TJournalGroup& group, std::vector<THistoryJournalLine>& lines, const std::string& fileKey,
                        const std::string& key, const std::vector<bool>& found, std::int64_t start,
                        const TPersistJournal& persist)
{
    if (!knownOnlyInSpan(group, key))
        return true;
    std::vector<THistoryJournalLine> kept;
    std::size_t at = 0;
    for (THistoryJournalLine& l : lines)
        if (l.year != fileKey || !found[at++])
            kept.push_back(std::move(l));
    lines = std::move(kept);
    group.logSizes[key] = start;
    group.logSizes.erase(kLeftEndMark + key);
    group.sizesChanged = true;
    return persist();
}

// Appends a group's change-log lines (those the log lacks, when asked) at once: the journal may go only when they are
// on disk. A database without change log keeps no change-log lines.
bool appendGroupChanges(TMiniDB& db, TJournalGroup& group, bool onlyMissing, TKeptLines& failed,
                        const TPersistJournal& persist, std::size_t* written = nullptr)
{
    IRecordChangeLog* log = db.changeLog();
    if (!log || group.changes.empty())
        return true;
    // One append (and one sync) per month log, however many records the group changed.
    for (auto& [month, lines] : linesByFile(group.changes)) {
        const std::string key = changeLogSizeKey(month);
        const std::size_t all = lines.size();
        // Reopened, the group's lines still to write are none the log holds from its new search start on.
        const bool reopened = onlyMissing && knownOnlyInSpan(group, key);
        if (onlyMissing) {
            const std::vector<bool> found = log->findLines(month, notedSize(group, key), lines,
                                                           sizesOfEarlierVersion(group), leftEndOf(group, key));
            if (!keepLinesNotFound(lines, found) ||
                (!lines.empty() &&
                 !reopenBeforeAppend(group, group.changes, month, key, found, log->searchStartOf(month), persist))) {
                failed = {log->fileNameOf(month), true, 0, false};
                return false;
            }
        }
        TLogAppendLeft left;
        group.tried.insert(key);
        if (!lines.empty() && !log->appendLinesNow(month, lines, ownFromOf(group, key), &left)) {
            noteFailedAppend(group, key, left, reopened || lines.size() == all);
            failed = {log->fileNameOf(month), true, 0, false};
            return false;
        }
        if (written)
            *written += lines.size();
    }
    reachSaveStep(TSaveStep::ChangeLogWritten);
    return true;
}

// One append (and one sync) per year log, however many lines the group holds.
bool appendGroupHistory(TJournalGroup& group, bool onlyMissing, TKeptLines& failed, const TPersistJournal& persist,
                        std::size_t* written = nullptr)
{
    if (!gHistoryLog)
        return false;
    for (auto& [year, lines] : linesByFile(group.history)) {
        TLogFile* file = onlyMissing ? gHistoryLog->findOrAdd(year, true) : nullptr;
        const std::int64_t noted = notedSize(group, year);
        const std::size_t all = lines.size();
        const bool reopened = file && knownOnlyInSpan(group, year);
        if (file) {
            const std::vector<bool> found = sizesOfEarlierVersion(group)
                                                ? file->findLinesSinceEarlierSize(noted, lines)
                                                : file->findLines(noted, lines, leftEndOf(group, year));
            if (!keepLinesNotFound(lines, found) ||
                (!lines.empty() && !reopenBeforeAppend(group, group.history, year, year, found,
                                                       logSearchStart(HistoryFileName(year)), persist))) {
                failed = {HistoryFileName(year), false, 0, false};
                return false;
            }
        }
        if (lines.empty())
            continue;
        TLogAppendLeft left;
        group.tried.insert(year);
        if (!WriteHistoryLinesNow(year, lines, ownFromOf(group, year), &left)) {
            noteFailedAppend(group, year, left, reopened || lines.size() == all);
            failed = {HistoryFileName(year), false, 0, false};
            return false;
        }
        if (written)
            *written += lines.size();
        reachSaveStep(TSaveStep::HistoryLineWritten);
    }
    return true;
}

// Appends the groups' lines: every group's change-log lines first, in order, so that the change log never waits for
// a history log that takes no line; then their history lines. Each log stops at its first failure, keeping its
// lines in order. The current group (when given, last) writes all its lines, the others only those the logs lack.
bool appendGroups(TMiniDB& db, std::vector<TJournalGroup>& groups, TJournalGroup* current, TKeptLines& failed,
                  const TPersistJournal& persist)
{
    bool changesOk = true;
    for (TJournalGroup& group : groups)
        changesOk = changesOk && appendGroupChanges(db, group, true, failed, persist);
    std::size_t changesWritten = 0;
    if (current)
        changesOk = changesOk && appendGroupChanges(db, *current, false, failed, persist, &changesWritten);
    if (current && !changesOk && db.changeLog())
        failed.linesOfThisChange = current->changes.size() - changesWritten;
    TKeptLines historyFailed;
    bool historyOk = true;
    for (TJournalGroup& group : groups)
        historyOk = historyOk && appendGroupHistory(group, true, historyFailed, persist);
    std::size_t written = 0;
    if (current)
        historyOk = historyOk && appendGroupHistory(*current, false, historyFailed, persist, &written);
    if (current && !historyOk)
        historyFailed.linesOfThisChange = current->history.size() - written;
    if (changesOk && !historyOk)
        failed = historyFailed;
    // The logs of the current group that an earlier failure kept its lines from hold none of them either.
    if (current && !(changesOk && historyOk)) {
        const auto noteUntried = [current](const std::string& key) {
            if (current->tried.insert(key).second)
                noteFailedAppend(*current, key, {}, true);
        };
        if (db.changeLog())
            for (const THistoryJournalLine& l : current->changes)
                noteUntried(changeLogSizeKey(l.year));
        for (const THistoryJournalLine& l : current->history)
            noteUntried(l.year);
    }
    return changesOk && historyOk;
}

// The save's lines a log did not take are kept: told now, or with the rest of the user action under way.
void reportLinesNotWritten(const TKeptLines& failed, bool ofThisChange)
{
    logStatus(3, Status::FileWriteError, "HistoryJournal.append()", "(kept for the next opening)", failed.file);
    tellKeptLines(failed, ofThisChange);
}

bool anySizesChanged(const std::vector<TJournalGroup>& groups, const TJournalGroup* current = nullptr)
{
    return (current && current->sizesChanged) ||
           std::any_of(groups.begin(), groups.end(), [](const TJournalGroup& group) { return group.sizesChanged; });
}

// Settles a journal left behind; unsettled receives the groups of saved changes whose lines still could not all
// be appended (the journal then stays as it is). A save that carries them on tells the user only when its own append
// fails too: one box for both.
bool settleLeftJournal(TMiniDB& db, std::vector<TJournalGroup>& unsettled, bool report)
{
    const std::string path = journalPathOf(db);
    std::vector<TJournalGroup> groups;
    if (path.empty() || !readJournalFile(path, groups))
        return true;
    std::vector<TJournalGroup> due;
    const std::string saved = db.getHeaderValue(kTokenHeader);
    for (TJournalGroup& group : groups) {
        // A change that never reached the data file: neither do its lines.
        if (group.saved || (!group.token.empty() && group.token == saved)) {
            group.saved = true;
            due.push_back(std::move(group));
        }
    }
    TKeptLines failed;
    // The groups of changes never saved go as on a settle that succeeds.
    const auto persist = [&] { return writeJournalFile(path, due, nullptr); };
    if (!appendGroups(db, due, nullptr, failed, persist)) {
        if (anySizesChanged(due))
            (void)persist();
        const bool tell = report && !toldAlready(due);
        if (tell)
            noteToldGroups(due);
        unsettled = std::move(due);
        if (tell)
            reportLinesNotWritten(failed, false);
        else
            logStatus(3, Status::FileWriteError, "HistoryJournal.settle()", "(carried into the next journal)",
                      failed.file);
        return false;
    }
    removeJournalFile(path);
    return true;
}

// Settles the journal left beside db's data file once per journal; the write access must be held.
void settleOnce(TMiniDB& db)
{
    if (gJournal.settled)
        return;
    gJournal.settled = true;
    (void)settleLeftJournal(db, gJournal.carried, false);
}

} // namespace

bool completeHistoryJournal(TMiniDB& db)
{
    if (!keepsJournal(db) || ::access(journalPathOf(db).c_str(), F_OK) != 0)
        return true;
    TWriteAccess access(db);
    if (!access.held())
        return true; // left for an opening that gets the access
    (void)db.reloadDB();
    std::vector<TJournalGroup> unsettled;
    return settleLeftJournal(db, unsettled, true);
}

bool beginHistoryJournal(TMiniDB& db)
{
    if (gJournal.db)
        return gJournal.db == &db; // one client's save at a time
    if (!keepsJournal(db))
        return false;
    gJournal.db = &db;
    gJournal.path = journalPathOf(db);
    gJournal.current.token = newToken();
    // A journal left behind is settled under the write access: now when it is held, else by the save.
    if (db.hasWriteAccess())
        settleOnce(db);
    return true;
}

bool joinHistoryJournal(TMiniDB& db, std::string_view year, std::string_view line)
{
    if (!beginHistoryJournal(db))
        return false;
    gJournal.current.history.push_back({std::string(year), std::string(line)});
    return true;
}

bool writeJournalBeforeSave(TMiniDB& db, std::string& refusal, std::string& token)
{
    token.clear();
    if (gJournal.db != &db)
        return true;
    settleOnce(db);
    if (IRecordChangeLog* log = db.changeLog()) {
        // Lines an earlier save could not write are a saved group of their own: a failure of this save keeps them.
        TJournalGroup earlier;
        earlier.saved = true;
        std::vector<TUnwrittenChangeLine> taken = log->takeUnwrittenLines(&reachChangeLineTaken);
        gJournal.current.changes.reserve(gJournal.current.changes.size() + taken.size());
        for (TUnwrittenChangeLine& l : taken)
            (l.earlier ? earlier.changes : gJournal.current.changes).push_back({std::move(l.key), std::move(l.line)});
        if (!earlier.changes.empty()) {
            noteLogSizes(db, earlier);
            gJournal.carried.push_back(std::move(earlier));
        }
    }
    noteLogSizes(db, gJournal.current);
    // A save that carries no line needs no journal, nor a new token in the file.
    if (gJournal.carried.empty() && gJournal.current.changes.empty() && gJournal.current.history.empty())
        return true;
    if (writeJournalFile(gJournal.path, gJournal.carried, &gJournal.current)) {
        token = gJournal.current.token;
        return true;
    }
    refusal = gJournal.path;
    return false;
}

void noteHandoverInJournal(const TMiniDB& db)
{
    if (gJournal.db == &db)
        gJournal.handover = true;
}

bool journalHoldsHandover(const TMiniDB& db)
{
    return gJournal.db == &db && gJournal.handover;
}

bool appendJournalWithoutSave(TMiniDB& db)
{
    if (gJournal.db != &db)
        return true;
    TWriteAccess access(db);
    if (!access.held()) {
        // Written as any line of no change outside a bracket is (kept beside the data file when its log fails).
        const TOpenJournal journal = std::exchange(gJournal, {});
        bool added = true;
        for (const THistoryJournalLine& l : journal.current.history)
            added = AddHistoryLineOfNoChange(l.year, l.line, true) && added;
        return added;
    }
    settleOnce(db);
    TOpenJournal journal = std::exchange(gJournal, {});
    // The lines belong to no change of the data file: known as saved, whatever token the file holds.
    journal.current.saved = true;
    noteLogSizes(db, journal.current);
    TKeptLines failed;
    if (appendGroups(db, journal.carried, &journal.current, failed,
                     [&] { return writeJournalFile(journal.path, journal.carried, &journal.current); })) {
        removeJournalFile(journal.path);
        return true;
    }
    journal.carried.push_back(std::move(journal.current));
    (void)writeJournalFile(journal.path, journal.carried, nullptr);
    noteToldGroups(journal.carried);
    failed.handover = journal.handover;
    reportLinesNotWritten(failed, true);
    return false;
}

bool journalWritesChangeLog(const TMiniDB& db)
{
    return gJournal.db == &db;
}

bool appendJournalLines()
{
    TOpenJournal journal = std::exchange(gJournal, {});
    if (!journal.db)
        return false;
    TKeptLines failed;
    const auto persist = [&] { return writeJournalFile(journal.path, journal.carried, &journal.current); };
    const bool appended = appendGroups(*journal.db, journal.carried, &journal.current, failed, persist);
    if (appended) {
        removeJournalFile(journal.path);
    } else {
        // The journal on disk says where the failed appends left their lines (or that they wrote none).
        if (anySizesChanged(journal.carried, &journal.current))
            (void)persist();
        noteToldGroups(journal.carried, &journal.current);
        failed.handover = journal.handover;
        reportLinesNotWritten(failed, true); // the failing log stops before the lines of this change
    }
    return appended;
}

void dropHistoryJournal()
{
    TOpenJournal journal = std::exchange(gJournal, {});
    reachAskedLinesDropped();
    // A journal left behind and not looked at yet is another change's: it stays as it is.
    if (!journal.settled)
        return;
    // The carried groups stay due; the failed save's group goes.
    if (!journal.carried.empty())
        (void)writeJournalFile(journal.path, journal.carried, nullptr);
    else
        removeJournalFile(journal.path);
}

bool keepSavedHistoryLines(TMiniDB& db, std::vector<THistoryJournalLine> lines,
                           const std::map<std::string, TLogAppendLeft>& leftIn)
{
    if (lines.empty())
        return true;
    if (!keepsJournal(db))
        return false;
    TJournalGroup group{newToken(), true, {}, std::move(lines), {}};
    for (const auto& [year, left] : leftIn) {
        group.logSizes[year] = left.from;
        if (left.to >= 0)
            group.logSizes[kLeftEndMark + year] = left.to;
    }
    noteLogSizes(db, group);
    // A log no failed append left any of them in holds none: its lines are written whole, not searched for.
    for (const THistoryJournalLine& l : group.history)
        if (!leftIn.contains(l.year))
            group.logSizes.try_emplace(kLeftEndMark + l.year, notedSize(group, l.year));
    // A save under way writes its journal whole: the group joins its carried ones, on disk at once.
    if (gJournal.db == &db) {
        TWriteAccess access(db);
        if (!access.held())
            return false;
        settleOnce(db);
        gJournal.carried.push_back(std::move(group));
        if (writeJournalFile(gJournal.path, gJournal.carried, &gJournal.current)) {
            noteToldGroup(gJournal.carried.back().token); // the caller tells
            return true;
        }
        gJournal.carried.pop_back();
        return false;
    }
    TWriteAccess access(db);
    if (!access.held())
        return false;
    const std::string path = journalPathOf(db);
    std::vector<TJournalGroup> groups;
    (void)readJournalFile(path, groups);
    const std::string token = group.token;
    groups.push_back(std::move(group));
    if (!writeJournalFile(path, groups, nullptr))
        return false;
    noteToldGroup(token); // the caller tells
    return true;
}
