#pragma once
// The history log: one line per event that matters to the organisation (a record created, deleted or renamed, a
// count changed, a login, a handover, a filed receipt), kept in one enciphered log file per calendar year in the
// client's data folder. Lines are comma texts of key=value items starting with "a=" and the action; records are
// named by heads ("c=kind;i=id;n=scrambled name"). Lines are never edited, only emptied, so a line's reference
// (year << 19 | line index) keeps its meaning for good.
#include "foundation/LogFilesUnit.h"
#include "store/LogFilesLock.h"
#include "store/StoreSession.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TStringList;
class TUpdateBracket;

// The history-log list (folder = data folder, prefix, ".cvl", key = the four-digit year). Made by
// HistoryUnitStartup, freed (buffers written) by HistoryUnitShutdown.
extern TLogFilesList* gHistoryLog;

constexpr std::string_view kHistoryExtension = ".cvl";
constexpr std::string_view kHistoryDefaultPrefix = "Log";
constexpr int kHistoryIndexBits = 19;
constexpr std::int32_t kHistoryMaxIndex = (1 << kHistoryIndexBits) - 1;
// References up to this value (years before 1900) name no line.
constexpr std::int32_t kHistoryRefFloor = 996147199;
// The scrambled replacement name of an anonymised person is the scramble of this text.
constexpr std::string_view kHistoryDeletedName = "(deleted)";

// One head read back: the name unscrambled.
struct THistoryDataTermRec {
    std::int64_t id = 0;
    std::int64_t itemClass = 0;
    std::string name;
};

// What the history view shows of one line: the record ("o"), the holder ("src", or "dest" when "src" is no person)
// and the user ("u").
struct THistoryLineInfoRec {
    std::string date;
    std::string action;
    THistoryDataTermRec item;
    THistoryDataTermRec holder;
    THistoryDataTermRec user;
};

// ---- unit life ----
// Creates gHistoryLog (empty location) and sets the current year; a second call changes nothing.
void HistoryUnitStartup();
// Writes every buffered line and frees gHistoryLog.
void HistoryUnitShutdown();
// Writes every buffered line now, open update brackets notwithstanding (program end, logout).
void FlushHistoryLogs();
// True while a year file still holds lines not yet written (closing asks before it goes).
bool HistoryLinesBuffered();
// Lines that a failed write left in memory are written now if their file takes them, else kept in the history
// journal beside the client's data file, where the next opening or save of any workstation appends them; the
// user is told (also, with tellIfNot, when they could not be kept and still wait in memory). Nothing happens inside
// an update bracket of the log, whose end writes them, unless ending: the session ends now (a logout, forced or not,
// the program's close) and drops what the log still holds, while brackets that will not end first may stay open on
// the stack (a suspend's forced logout, a terminating close). A line buffered is of no change (a change's lines wait
// in its save's journal), so an update bracket of the client's database does not hold it back.
// True while lines still wait in memory only.
bool KeepUnwrittenHistoryLines(bool tellIfNot, bool ending = false);

// ---- location ----
// Empties the year list, sets the folder and, with the current prefix, the location of the list.
void OpenHistoryLog(const std::string& dataFolder);
// Empties the year list and sets the location with the new prefix ("Log", or "Log-" + short name + " ").
void SetHistoryLogName(std::string_view prefix);
const std::string& HistoryDataFolder();
const std::string& HistoryLogPrefix();
// The year file's full name; empty without a data folder.
std::string HistoryFileName(std::string_view yearKey);

// ---- writing ----
// A line of a change is written by the save of that change: the caller hands over the change's update bracket, and
// the line waits in that save's journal (see HistoryJournal.h), reaching the log after the data file or going with a
// save that is refused. Refused (false, nothing written) once the bracket has ended, or when the database never saves
// (a damaged file). A database that keeps no journal (no file, the switched-off log of a past state) has the line
// appended to the log as a line of no change.
bool AddHistoryLine(const TUpdateBracket& change, std::string_view yearKey, std::string_view line);
// A line that belongs to no change of the data file (a login's): appended to the year's file inside one update
// bracket of the list (written at once unless an outer bracket of the log is open); a year the built year list lacks
// refreshes it. False when the line could not be added, or could not be written although no outer bracket is open
// (it is then kept as KeepUnwrittenHistoryLines keeps it).
bool AddHistoryLineOfNoChange(std::string_view yearKey, std::string_view line, bool encipher);
// Writes the lines (enciphered) to the year's file at once, in one append, outer brackets notwithstanding. False when
// they did not reach the disk: then nothing of them is kept, since their caller holds them elsewhere (the history
// journal). ownFrom: the size noted before an earlier append of them; left: where a failed one left some of them
// (TLogFile::appendLinesNow).
bool WriteHistoryLinesNow(std::string_view yearKey, const std::vector<std::string>& lines, std::int64_t ownFrom = -1,
                          TLogAppendLeft* left = nullptr);
// Appends ",key=value" to a line (quoted by the comma-text rule when needed); the first item goes without comma.
void AppendHistoryItem(std::string& line, std::string_view key, std::string_view value);
// As above, but nothing for an empty value.
void AppendOptionalHistoryItem(std::string& line, std::string_view key, std::string_view value);

// "c=" + kind + ";i=" + id + ";n=" + the name as a stored value (";" in the name becomes "," first; the
// character references of the stored form may bring ";" back, so "n" is always the last item).
void HistoryHead(std::string& head, std::int64_t kind, std::int64_t id, std::string_view name);
// The head of a record of MainDB: its kind and display name.
void HistoryHeadOfItem(std::string& head, std::int32_t id);
// Reads "c", "i" (a positive number, else 0) and "n" (unscrambled); an empty head gives 0, 0 and "".
void ParseHistoryHead(std::string_view head, THistoryDataTermRec& rec);
// gHistoryUser for a user (empty for id 0 and an empty name).
void SetHistoryUser(std::int32_t userId, std::string_view userName);
// The current time stamp of the "d" item ("yyyy-mm-dd hh:nn:ss" with a no-break space).
std::string HistoryNowStamp();

// The writers of the common lines; each goes to the year file of its "d", enciphered. A line of a change takes the
// change's bracket (see AddHistoryLine) and answers whether the line waits for its save; the login belongs to no
// change.
bool HistoryLogNew(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                   std::string_view stock);
bool HistoryLogDelete(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name);
bool HistoryLogTotal(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                     std::int64_t count, std::string_view stock);
bool HistoryLogInventory(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                         std::string_view stock, std::string_view remark);
bool HistoryLogRename(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view oldName,
                      std::string_view newName);
bool HistoryLogLogin(std::uint8_t kind, std::int32_t id, std::string_view name);

// ---- references ----
// year << 19 | index; 0 when the index does not fit into 19 bits (or is negative).
std::int32_t HistoryReference(int year, int index);
bool IsValidHistoryReference(std::int32_t reference);
int HistoryReferenceYear(std::int32_t reference);
int HistoryReferenceIndex(std::int32_t reference);

// ---- reading ----
// "=c=" + kind + ";" when kind is not 0, then "i=" + id + ";" when id is not 0.
void HistoryFilter(std::string& filter, std::int64_t kind, std::int64_t id);
// How far a listing got: done of total steps, now and then.
using THistoryListSteps = std::function<void(std::int64_t done, std::int64_t total)>;
// Appends every line of the year that holds the filter (all for an empty one), each with its reference as the
// line's object (objectInt). The file is read first when it changed on disk, which progress follows, and then the
// lines are looked through.
void ListHistoryFile(std::int64_t kind, std::int64_t id, std::string_view yearKey, TStringList& strings,
                     const THistoryListSteps& progress = {});
// ListHistoryFile for every listed year, oldest first; progress follows the years by their sizes.
void ListHistory(std::int64_t kind, std::int64_t id, TStringList& strings, const THistoryListSteps& progress = {});
// The bytes a listing reads from disk first: the listed years' files changed since they were read, or never read.
std::int64_t HistoryBytesToRead();
// The line of a valid reference; empty when the year file has no such line.
void GetHistoryLine(std::string& line, std::int32_t reference);
// The id of a head whose class equals kind (any for 0) and whose upper-cased name holds nameFilter (an upper-cased
// text; any name when empty); name receives the unscrambled name. 0 and "" when it does not match.
std::int64_t MatchHistoryHead(std::int64_t kind, std::string_view nameFilter, std::string_view head, std::string& name);
// Reads one line into the history view's record; false for an empty line.
bool ParseHistoryLine(std::string_view line, THistoryLineInfoRec& info);
// The same from the line's items as split from its comma text, for a reader that looks at them itself.
bool ParseHistoryItems(const std::vector<std::string>& items, THistoryLineInfoRec& info);
// The names of the records mentioned in the lines, each with its id as object (deleted records included).
void CollectHistoryNamesInFile(std::int64_t kind, std::string_view nameFilter, std::string_view yearKey,
                               TStringList& strings);
void CollectHistoryNames(std::int64_t kind, std::string_view nameFilter, TStringList& strings);

// ---- years ----
// Rebuilds the year list: the current year and every earlier one (at most 30 back) and later one (at most 10 ahead)
// whose file exists or whose lines the log holds in memory (buffered, or a switched-off log's).
void RefreshHistoryYears();
// The listed years, oldest first (empty until built).
const std::vector<int>& HistoryYears();
// The years as text, oldest first, CR LF separated.
std::string HistoryYearsText();
int HistoryCurrentYear();
int HistoryOldestYear();

// ---- maintenance ----
// Empties the lines of that year named by the references and rewrites the file under the write-access lock;
// answers the number of lines emptied. Other lines keep their references.
int DeleteHistoryLines(std::string_view yearKey, const std::vector<std::int32_t>& references);
// Makes target a copy of source: the whole source goes to a temporary file beside the target, which then replaces
// it. On any error the temporary file is removed and the old target stays; false.
[[nodiscard]] bool CopyFileChecked(const std::string& source, const std::string& target);
// Copies every year file into the folder (created when missing) under the write-access lock.
[[nodiscard]] bool BackupHistory(const std::string& targetFolder);
// Replaces the name of a deleted person in the heads "o", "src" and "dest" of every existing year file, dropping
// "oldName" from the changed lines. False when any year file could not be read or rewritten, or when the
// application is ending.
[[nodiscard]] bool AnonymizeInHistory(std::int32_t personId);

// The message pump run between year files of the long maintenance loops; answers false when the application is
// ending. The default runs ProcessMessagesCounted and answers true; nullptr restores it.
using THistoryPump = bool (*)();
void setHistoryPump(THistoryPump pump);
