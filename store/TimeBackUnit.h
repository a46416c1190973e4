#pragma once
// Time travel: one change log and one snapshot of the whole database per UTC month, and the replay that rebuilds
// any past state from them.
#include "foundation/DateClock.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/LogLineCodec.h"
#include "store/MiniDBUnit.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

// "yyyy-mm" of a UTC date-time.
std::string timebackMonthKey(TDateTime utc);

// The month change logs of a client's time-travel folder ("yyyy/yyyy-mm.tbl"); the database owns one and hands
// it every record line it writes back.
class TTimebackLog : public TLogFilesList, public IRecordChangeLog
{
public:
    // The last month whose snapshot was seen to exist; empty at start so the first change checks.
    std::string lastSnapshotMonth;

    // The month's log file name with ".cvd"; empty when no name can be built.
    void snapshotFileOfMonth(std::string& path, TDateTime time) const;
    // Appends the change line to the current month's log; snapshotPath receives the month's snapshot when it
    // still has to be written, else empty.
    void logChange(std::string& snapshotPath, std::int32_t id, std::string_view recordLine);

    void beginUpdate() override;
    void endUpdate() override { TLogFilesList::endUpdate(); }
    std::string logRecordLine(std::int32_t id, const std::string& line) override;
    std::vector<TUnwrittenChangeLine>
    takeUnwrittenLines(const std::function<void(std::int64_t done, std::int64_t total)>& progress = {}) override;
    void dropLinesOfUpdate() override;
    bool appendLinesNow(std::string_view key, const std::vector<std::string>& lines, std::int64_t ownFrom = -1,
                        TLogAppendLeft* left = nullptr) override;
    std::int64_t searchStartOf(std::string_view key) override { return logSearchStart(buildFileName(key)); }
    std::vector<bool> findLines(std::string_view key, std::int64_t from, const std::vector<std::string>& lines,
                                bool sinceEarlierSize = false, std::int64_t to = -1) override;
    std::string fileNameOf(std::string_view key) const override { return buildFileName(key); }

private:
    // Per file key, how many of its buffered lines were there when the outermost update bracket began, and its
    // buffer generation then (an emptied buffer holds none of them).
    std::map<std::string, std::pair<int, std::uint64_t>, std::less<>> m_earlierLines;
};

// A log placed in the time-travel folder (with trailing "/").
[[nodiscard]] std::unique_ptr<TTimebackLog> makeTimebackLog(const std::string& timeTravelFolder);

// 0 and the path when the snapshot of time's month exists; 2 and empty when it is missing; 1 without a log or
// file name.
int TimebackSnapshotFor(const TTimebackLog* log, TDateTime time, std::string& path);

// Saves the whole database to path unless a snapshot is there already. The content goes to a temporary file
// first and is linked into place only when the name is still free, so concurrent writers never mix their bytes.
// True when the snapshot exists afterwards.
bool writeSnapshotOnce(TMiniDB& db, const std::string& path);
// Writes this UTC month's snapshot when the database has a log and the snapshot is missing.
bool writeMonthSnapshotIfMissing(TMiniDB& db, const TTimebackLog* log);
// Takes this UTC month's snapshot anew from the database as it is now, in place of the one its opening took: what the
// program makes itself at a new client's first login (its main building and cabinet) belongs to the month's starting
// state, where the change log shows no user making it. False without a time-travel log or when it cannot be written.
bool retakeMonthSnapshot(TMiniDB& db);

// Replays one change log onto the database: every line up to upTo is reported to changes (when given) and, with
// restore, put back as the record's line; lastUser (when given) receives the last replayed line's user. Reading
// goes on for at most 99 timed lines past the first later one. False when the file cannot be opened.
// progress, when given, hears now and then how many of the log's bytes are read (a long month takes a while).
using TReplayProgress = std::function<void(std::int64_t bytesRead, std::int64_t bytesInAll)>;
bool replayTimebackLog(TMiniDB& db, const std::string& path, TDateTime upTo, bool restore, std::int32_t* lastUser,
                       TStringList* changes, const TReplayProgress& progress = {});
// Replays the log beside the opened data file (its name with ".tbl").
bool replayTimebackFile(TMiniDB& db, TDateTime upTo, bool restore, std::int32_t* lastUser, TStringList* changes);

// Loads the snapshot of the first month, replays every month log up to the last month and saves the result as
// the data file; true when every step worked. Runs under the write access and the whole-database lock; the
// database's time-back log is dropped first. The database stays in the past state afterwards.
bool rebuildFromSnapshots(TMiniDB& db, const std::string& folder, int fromYear, int fromMonth, int toYear, int toMonth);

// Replaces every line of the record (starting with "i=<id>," or holding TAB "i=<id>,") by an empty line and
// writes the file back when anything changed. True for a missing file, an empty name or id 0.
bool PurgeItemFromFile(const std::string& fileName, std::int32_t id);
// Runs PurgeItemFromFile on every month's snapshot and log from tomorrow's month back to January 2004. The open
// log (when given) is written out and closed first. pump runs between files and answers false when the
// application is closing. True when every file was handled.
bool PurgeItemFromTimeTravel(const std::string& timeTravelFolder, std::int32_t id, TTimebackLog* openLog,
                             const std::function<bool()>& pump);

// Normal operation after opening a client database: attaches a time-back log for the time-travel folder and
// writes this month's snapshot when it is missing. Answers the attached log (owned by the database).
TTimebackLog* startTimeback(TMiniDB& db, const std::string& timeTravelFolder);
// The time-travel instance after opening the snapshot: saving refused (past state), nothing logged, and the log
// beside the snapshot replayed up to the chosen UTC moment. False when that log cannot be read.
bool enterTimeTravelState(TMiniDB& db, TDateTime timeTravelDate);

// The second instance's arguments, each whole whatever blanks or quotes the paths hold: "window=small",
// "timetravel=" + base-32 of time, the snapshot as "datafile=", the data folder as "datapath=", and
// "currentItems=" when given. The login travels as "autoLoginFile=" + a file only the user can read, never as an
// argument.
std::vector<std::string> timeTravelArguments(TDateTime time, const std::string& snapshot, const std::string& dataFolder,
                                             const std::string& currentItems, const std::string& loginFile);
// Writes the one-time login text to a new file with owner-only rights; false when it exists or cannot be made.
bool writeLoginTokenFile(const std::string& path, std::string_view text);
// Reads the login text and deletes the file; empty when it cannot be read.
std::string takeLoginTokenFile(const std::string& path);

struct TPgmSet;
// Starts a read-only instance of the program on the state at time, beside this one. loginText (the user id, ";;"
// and the protected record line) goes into a one-time file in tokenFolder (a folder only the user can read).
// Answers TimebackSnapshotFor's result (0 = started), or kTimeTravelNotStarted when the program could not be started
// again: failure, when given, then says why.
constexpr int kTimeTravelNotStarted = 3;
int StartTimeTravelInstance(const TTimebackLog* log, TDateTime time, const std::string& dataFolder,
                            const std::string& currentItems, std::string_view loginText, const std::string& tokenFolder,
                            TPgmSet& program, std::string* failure = nullptr);
