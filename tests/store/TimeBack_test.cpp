#include "RecordTestSupport.h"

#include "foundation/Base32.h"
#include "foundation/LogFileReads.h"
#include "foundation/LogLineCodec.h"
#include "foundation/PgmSet.h"
#include "platform/ProcessLauncher.h"
#include "store/ChangeEntries.h"
#include "store/MiniDBGuards.h"
#include "store/TimeBackUnit.h"
#include "support/ReadFaults.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using namespace std::chrono;

TDateTime at(int y, unsigned m, unsigned d, int h = 12)
{
    return timePointToDateTime(sys_days{year{y} / m / d} + hours{h});
}

class TimeBackTest : public RecordTest
{
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        openEmpty();
        travel = dir.path().string() + "/TimeTravel/";
        auto owned = makeTimebackLog(travel);
        log = owned.get();
        db.attachChangeLog(std::move(owned));
    }
    void setClock(int y, unsigned m, unsigned d, int h) { clock.set(sys_days{year{y} / m / d} + hours{h}); }
    std::string file(const std::string& key, const char* ext) { return travel + key.substr(0, 4) + "/" + key + ext; }
    // id -> stored line of every record in the list.
    static std::map<std::int32_t, std::string> recordLines(const TMiniDB& base)
    {
        std::map<std::int32_t, std::string> out;
        const TQStringList* list = base.recordList();
        for (int i = 0; list && i < list->count(); ++i) {
            const std::string& line = (*list)[i];
            if (line.starts_with("i="))
                out[std::stoi(line.substr(2))] = line;
        }
        return out;
    }

    std::string travel;
    TTimebackLog* log = nullptr;
};

TEST_F(TimeBackTest, EveryWriteBackAppendsOneLineAndTheNewMonthGetsItsSnapshot)
{
    ASSERT_TRUE(writeMonthSnapshotIfMissing(db, log));
    EXPECT_TRUE(fs::exists(file("2024-03", ".cvd")));

    storeSession().LoggedInUserId = 7;
    std::int32_t key = db.newNamedRecord(4, "S1", "");
    db.flushCache();
    const std::size_t before = fileLines(file("2024-03", ".tbl")).size();
    db.setField(key, "n", "S2");
    db.flushCache();
    auto lines = fileLines(file("2024-03", ".tbl"));
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines[0], "\x01");
    EXPECT_EQ(lines.back(), doubleToBase32(nowUtc()) + ";" + std::to_string(key) + ";7\t" + lineOf(key));

    const std::int32_t anna = db.newNamedRecord(1, "Anna", "");
    db.setField(anna, "pw", "Klartext"); // a password as older files keep it
    db.flushCache();

    // A month that begins while the database is open: its snapshot follows its first change and holds it.
    setClock(2024, 4, 1, 0);
    EXPECT_FALSE(fs::exists(file("2024-04", ".cvd")));
    db.setField(key, "n", "S3");
    db.flushCache();
    EXPECT_EQ(fileLines(file("2024-04", ".tbl")).size(), 2u);
    ASSERT_TRUE(fs::exists(file("2024-04", ".cvd")));
    TMiniDB past;
    ASSERT_TRUE(past.openFile(file("2024-04", ".cvd"), "Clavora"));
    past.setPastState();
    EXPECT_EQ(past.getField(key, "n"), "S3");
    EXPECT_EQ(past.getField(anna, "pw"), ""); // no clear password in the copy
    EXPECT_EQ(db.getField(anna, "pw"), "Klartext");
    const auto snapshotLines = recordLines(past);
    ASSERT_TRUE(replayTimebackLog(past, file("2024-04", ".tbl"), nowUtc(), true, nullptr, nullptr));
    EXPECT_EQ(recordLines(past), snapshotLines);
    past.closeDB();

    std::string path;
    EXPECT_EQ(TimebackSnapshotFor(log, at(2024, 4, 20), path), 0);
    EXPECT_EQ(path, file("2024-04", ".cvd"));
    EXPECT_EQ(TimebackSnapshotFor(log, at(2024, 5, 2), path), 2);
    EXPECT_EQ(path, "");
    EXPECT_EQ(TimebackSnapshotFor(nullptr, at(2024, 4, 2), path), 1);
    for (const auto& entry : fs::recursive_directory_iterator(travel))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(TimeBackTest, ReplayToAMomentGivesTheRecordsAsSavedThen)
{
    ASSERT_TRUE(writeMonthSnapshotIfMissing(db, log));
    std::vector<std::pair<TDateTime, std::map<std::int32_t, std::string>>> saved;
    std::int32_t a = db.newNamedRecord(4, "S1", "");
    db.flushCacheAndSaveDB();
    saved.emplace_back(nowUtc(), recordLines(db));
    setClock(2024, 3, 6, 9);
    db.setField(a, "n", "S1 neu");
    std::int32_t b = db.newNamedRecord(5, "Meier", "Anna");
    db.flushCacheAndSaveDB();
    saved.emplace_back(nowUtc(), recordLines(db));
    setClock(2024, 3, 7, 9);
    db.setField(b, "n", "Müller");
    db.flushCacheAndSaveDB();
    saved.emplace_back(nowUtc(), recordLines(db));

    const std::string snapshotBytes = testsupport::readFileBytes(file("2024-03", ".cvd"));
    for (const auto& [moment, lines] : saved) {
        TMiniDB past;
        ASSERT_TRUE(past.openFile(file("2024-03", ".cvd"), "Clavora"));
        past.setPastState();
        std::int32_t lastUser = -1;
        ASSERT_TRUE(replayTimebackLog(past, file("2024-03", ".tbl"), moment, true, &lastUser, nullptr));
        EXPECT_EQ(recordLines(past), lines);
        EXPECT_EQ(past.loadState(), TMiniDB::kPastState);
        EXPECT_EQ(lastUser, 0);
        past.closeDB();
    }
    // The past state never reaches the snapshot it was built on.
    EXPECT_EQ(testsupport::readFileBytes(file("2024-03", ".cvd")), snapshotBytes);
    TMiniDB past;
    EXPECT_FALSE(replayTimebackLog(past, travel + "none.tbl", nowUtc(), true, nullptr, nullptr));
}

// A past state is never saved and no other workstation's save may replace what the replay built: the replay asks its
// snapshot file at most once, not once for each line it writes back (a month of 200,000 lines stat'ed line by line).
TEST_F(TimeBackTest, AReplayDoesNotAskItsSnapshotFileForEachLine)
{
    ASSERT_TRUE(writeMonthSnapshotIfMissing(db, log));
    for (int i = 0; i < 40; ++i) {
        db.newNamedRecord(5, "Person " + std::to_string(i), "");
        db.flushCacheAndSaveDB();
    }
    const auto saved = recordLines(db);
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore" : "list the changes");
        TMiniDB past;
        ASSERT_TRUE(past.openFile(file("2024-03", ".cvd"), "Clavora"));
        past.setPastState();
        TStringList changes;
        const std::int64_t before = past.fileChecks();
        ASSERT_TRUE(replayTimebackLog(past, file("2024-03", ".tbl"), nowUtc(), restore, nullptr, &changes));
        EXPECT_LE(past.fileChecks() - before, 2);
        if (restore)
            EXPECT_EQ(recordLines(past), saved);
        else
            EXPECT_GE(changes.count(), 40);
        ClearChangeEntries(changes);
        past.closeDB();
    }
}

// A building losing its persons one by one inside one bracket, as a bulk delete does: every record changed reaches the
// log once, with the state the save writes, and the log still rebuilds the saved file.
TEST_F(TimeBackTest, ABracketLogsEachChangedRecordOnceWithItsSavedState)
{
    ASSERT_TRUE(writeMonthSnapshotIfMissing(db, log));
    const std::int32_t house = db.newNamedRecord(2, "Haus", "");
    std::vector<std::int32_t> persons;
    for (int i = 0; i < 6; ++i) {
        persons.push_back(db.newNamedRecord(5, "P" + std::to_string(i), ""));
        db.link(persons.back(), house, 5, 2);
    }
    db.flushCacheAndSaveDB();
    const std::size_t before = fileLines(file("2024-03", ".tbl")).size();
    {
        TUpdateBracket update(db);
        for (const std::int32_t person : persons) {
            ASSERT_TRUE(db.deleteRecord(person));
            db.setField(house, "r", "ohne " + std::to_string(person)); // the house current in between
        }
    }
    ASSERT_FALSE(db.isModified());
    const auto lines = fileLines(file("2024-03", ".tbl"));
    ASSERT_GE(lines.size(), before);
    std::map<std::int32_t, int> times;
    for (std::size_t i = before; i < lines.size(); ++i) {
        const std::string head = lines[i].substr(0, lines[i].find('\t'));
        const std::int32_t id = std::stoi(head.substr(head.find(';') + 1));
        ++times[id];
        EXPECT_EQ(lines[i].substr(lines[i].find('\t') + 1), lineOf(id)) << "the saved state of " << id;
    }
    std::map<std::int32_t, int> once{{house, 1}};
    for (const std::int32_t person : persons)
        once[person] = 1;
    EXPECT_EQ(times, once);

    TMiniDB past;
    ASSERT_TRUE(past.openFile(file("2024-03", ".cvd"), "Clavora"));
    past.setPastState();
    ASSERT_TRUE(replayTimebackLog(past, file("2024-03", ".tbl"), nowUtc(), true, nullptr, nullptr));
    EXPECT_EQ(recordLines(past), recordLines(db));
    past.closeDB();
}

// A hand-written log: one line later than the moment, then further lines up to the moment.
// The records a quiet run wrote (a record generator's) and a header value set (the locking systems' names, non-ASCII
// among them) reach the month's log when they are made: the month's snapshot, taken before, replayed to the end
// gives the data file's records and names. Opened as a file of the past, the snapshot gets no lock files beside it.
TEST_F(TimeBackTest, AQuietRunAndTheNamesReachThePast)
{
    ASSERT_TRUE(writeMonthSnapshotIfMissing(db, log));
    db.setIdNotLogged(TMiniDB::kLogNone);
    {
        TUpdateBracket update(db);
        for (int i = 1; i <= 200; ++i)
            (void)db.newNamedRecord(5, "Person " + std::to_string(i), "");
    }
    db.setIdNotLogged(0);
    db.setHeaderValue("KeysystemNames", "Anlage Nord,Schlie\xC3\x9F"
                                        "anlage S\xC3\xBC"
                                        "d,\"A&B\"");
    const std::size_t logged = fileLines(file("2024-03", ".tbl")).size();
    EXPECT_EQ(logged, 1u + 200u + 1u) << "each record once, the names once";

    TMiniDB past;
    ASSERT_TRUE(past.openPastFile(file("2024-03", ".cvd"), "Clavora"));
    past.setPastState();
    EXPECT_TRUE(recordLines(past).empty());
    ASSERT_TRUE(replayTimebackLog(past, file("2024-03", ".tbl"), nowUtc() + 1, true, nullptr, nullptr));
    EXPECT_EQ(recordLines(past), recordLines(db));
    EXPECT_EQ(past.getHeaderValue("KeysystemNames"), db.getHeaderValue("KeysystemNames"));
    for (const char* extension : {".wpf", ".wpi"})
        EXPECT_FALSE(fs::exists(file("2024-03", ".cvd") + extension)) << extension;
    past.closeDB();
    EXPECT_EQ(std::distance(fs::directory_iterator(travel + "2024"), fs::directory_iterator()), 2);
}

TEST_F(TimeBackTest, ReplayReadsOnlyNinetyNineTimedLinesPastTheFirstLaterOne)
{
    struct Case {
        int earlierAfterLater; // timed lines up to the moment that follow the later line
        int badLines;          // untimed lines among them, which do not count
        bool lastApplied;
    };
    const Case cases[] = {{99, 0, true}, {100, 0, false}, {99, 5, true}, {0, 0, false}};
    const TDateTime moment = at(2024, 3, 5);
    for (const Case& c : cases) {
        std::string text = "\x01\r\n";
        text += doubleToBase32(moment + 1) + ";9;0\ti=9,c=4,n=later\r\n";
        for (int i = 0; i < c.badLines; ++i)
            text += "nonsense;9;0\ti=9,c=4,n=bad\r\n";
        for (int i = 1; i <= c.earlierAfterLater; ++i)
            text += doubleToBase32(moment - 1) + ";9;3\ti=9,c=4,n=v" + std::to_string(i) + "\r\n";
        const std::string path = dir.path().string() + "/hand.tbl";
        testsupport::writeFileBytes(path, text);
        TMiniDB past;
        ASSERT_TRUE(past.openDB(dir.path().string(), "Leer", "Clavora"));
        past.setPastState();
        ASSERT_TRUE(replayTimebackLog(past, path, moment, true, nullptr, nullptr));
        const std::string expected =
            c.earlierAfterLater == 0 ? "" : "v" + std::to_string(c.earlierAfterLater - (c.lastApplied ? 0 : 1));
        std::string line;
        TQStringList items;
        if (past.getRecordLine(9, line))
            items.setCommaText(line);
        EXPECT_EQ(items.getValue("n"), expected) << c.earlierAfterLater << "/" << c.badLines; // as stored
        past.closeDB();
    }
}

// A piece of a line that an append ended, or that a kill left at the end of the log, is no change: a record whose
// deletion is torn off stays as its last whole line says.
TEST_F(TimeBackTest, ReplayPassesOverPiecesOfLines)
{
    const TDateTime moment = at(2024, 3, 5);
    const std::string stamp = doubleToBase32(moment - 1);
    const std::string path = dir.path().string() + "/torn.tbl";
    for (const std::string& piece : {stamp + ";9;0\ti=9,c=4,n=\x18\r\n", stamp + ";9;0\ti=9,c=4,n=torn"}) {
        testsupport::writeFileBytes(path, "\x01\r\n" + stamp + ";9;0\ti=9,c=4,n=whole\r\n" + piece);
        TMiniDB past;
        ASSERT_TRUE(past.openDB(dir.path().string(), "Leer", "Clavora"));
        past.setPastState();
        TStringList changes;
        ASSERT_TRUE(replayTimebackLog(past, path, moment, true, nullptr, &changes));
        std::string line;
        TQStringList items;
        if (past.getRecordLine(9, line))
            items.setCommaText(line);
        EXPECT_EQ(items.getValue("n"), "whole");
        EXPECT_EQ(changes.count(), 1);
        ClearChangeEntries(changes);
        past.closeDB();
    }
}

// A change log whose line ends a copy changed (an LF alone, a CR alone beside CR LF) reads as the same lines for every
// reader: the replay restores each record, the settle's search finds each line, a reader holds each line, and the
// purge empties one record's line and keeps the others.
TEST_F(TimeBackTest, EveryReaderSplitsAChangeLogAtTheSameLineEnds)
{
    const TDateTime moment = at(2024, 3, 5);
    const std::string stamp = doubleToBase32(moment - 1);
    const std::vector<std::string> lines = {stamp + ";9;0\ti=9,c=4,n=crlf", stamp + ";10;0\ti=10,c=4,n=lf",
                                            stamp + ";11;0\ti=11,c=4,n=cr", stamp + ";12;0\ti=12,c=4,n=last"};
    const std::string path = file("2024-03", ".tbl");
    fs::create_directories(fs::path(path).parent_path());
    testsupport::writeFileBytes(path,
                                "\x01\n" + lines[0] + "\r\n" + lines[1] + "\n" + lines[2] + "\r" + lines[3] + "\n");
    const auto replayed = [&] {
        TMiniDB past;
        EXPECT_TRUE(past.openDB(dir.path().string(), "Leer", "Clavora"));
        past.setPastState();
        EXPECT_TRUE(replayTimebackLog(past, path, moment, true, nullptr, nullptr));
        std::map<std::int32_t, std::string> names;
        for (const std::int32_t id : {9, 10, 11, 12}) {
            std::string line;
            TQStringList items;
            if (past.getRecordLine(id, line)) {
                items.setCommaText(line);
                names[id] = items.getValue("n");
            }
        }
        past.closeDB();
        return names;
    };
    EXPECT_EQ(replayed(), (std::map<std::int32_t, std::string>{{9, "crlf"}, {10, "lf"}, {11, "cr"}, {12, "last"}}));
    EXPECT_EQ(log->findLines("2024-03", 0, lines), std::vector<bool>(lines.size(), true));
    std::vector<std::string> held;
    const TStringList& read = log->findOrAdd("2024-03", true)->getLines();
    for (int i = 0; i < read.count(); ++i)
        held.push_back(read.strings(i));
    std::vector<std::string> expected = {"\x01"};
    expected.insert(expected.end(), lines.begin(), lines.end());
    EXPECT_EQ(held, expected);

    ASSERT_TRUE(PurgeItemFromFile(path, 11));
    EXPECT_EQ(replayed(), (std::map<std::int32_t, std::string>{{9, "crlf"}, {10, "lf"}, {12, "last"}}));
}

// A change log the earlier program wrote in UTF-16 (with its byte-order mark) is read as every log reader reads it:
// converted first (enciphered lines, no head), whether an append converted it before or the replay meets it first.
struct OlderChangeLog {
    const char* name;
    bool lastLineEnded;
    bool singleByteAfter; // the second line single-byte after the UTF-16 one
    bool convertedBefore; // an append converted it before the replay
};

void PrintTo(const OlderChangeLog& c, std::ostream* os)
{
    *os << c.name;
}

class OlderChangeLogReplay : public TimeBackTest, public ::testing::WithParamInterface<OlderChangeLog>
{
protected:
    // The lines in the case's form: UTF-16 with its byte-order mark, the last line single-byte where asked.
    static std::string olderLog(const std::vector<std::string>& lines, const OlderChangeLog& c)
    {
        std::string bytes = "\xFF\xFE";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool last = i + 1 == lines.size();
            if (last && c.singleByteAfter) {
                bytes += lines[i] + "\r\n";
                continue;
            }
            for (const char ch : lines[i])
                bytes += {ch, '\0'};
            if (!last || c.lastLineEnded)
                bytes += std::string("\r\0\n\0", 4);
        }
        return bytes;
    }
};

TEST_P(OlderChangeLogReplay, GivesEveryRecordOfIt)
{
    const OlderChangeLog& c = GetParam();
    const TDateTime moment = at(2024, 3, 5);
    const std::string stamp = doubleToBase32(moment - 1);
    const std::string path = dir.path().string() + "/older.tbl";
    testsupport::writeFileBytes(path,
                                olderLog({stamp + ";9;0\ti=9,c=4,n=first", stamp + ";10;0\ti=10,c=4,n=second"}, c));
    if (c.convertedBefore) {
        const TLogWriteAccess access;
        ASSERT_TRUE(convertUtf16LogFile(access, path));
    }
    TMiniDB past;
    ASSERT_TRUE(past.openDB(dir.path().string(), "Leer", "Clavora"));
    past.setPastState();
    TStringList changes;
    const std::map<std::string, std::string> before = testsupport::folderFileBytes(dir.path());
    ASSERT_TRUE(replayTimebackLog(past, path, moment, true, nullptr, &changes));
    // A reader converts in memory: only the holder of the write access rewrites a log.
    EXPECT_EQ(testsupport::folderFileBytes(dir.path()), before);
    for (const auto& [id, name] : {std::pair{9, "first"}, std::pair{10, "second"}}) {
        std::string line;
        TQStringList items;
        if (past.getRecordLine(id, line))
            items.setCommaText(line);
        EXPECT_EQ(items.getValue("n"), name) << "record " << id;
    }
    EXPECT_EQ(changes.count(), 2);
    ClearChangeEntries(changes);
    past.closeDB();
}

// Every read of the log fails once in turn, at the system call and in the read hook: the replay gives every change or
// answers false, never a past without some of them.
TEST_P(OlderChangeLogReplay, AReadThatFailsOnceGivesEveryChangeOrNone)
{
    const OlderChangeLog& c = GetParam();
    const TDateTime moment = at(2024, 3, 5);
    const std::string stamp = doubleToBase32(moment - 1);
    const std::string path = dir.path().string() + "/older.tbl";
    testsupport::writeFileBytes(path,
                                olderLog({stamp + ";9;0\ti=9,c=4,n=first", stamp + ";10;0\ti=10,c=4,n=second"}, c));
    if (c.convertedBefore) {
        const TLogWriteAccess access;
        ASSERT_TRUE(convertUtf16LogFile(access, path));
    }
    const auto replay = [&](bool atSystemCall, int failAt, int& reads) {
        TMiniDB past;
        EXPECT_TRUE(past.openDB(dir.path().string(), "Leer", "Clavora"));
        past.setPastState();
        TStringList changes;
        TOneReadFails faults(atSystemCall, path, failAt);
        const bool replayed = replayTimebackLog(past, path, moment, true, nullptr, &changes);
        reads = faults.reads();
        faults.stop();
        if (replayed) {
            EXPECT_EQ(changes.count(), 2);
            std::string line;
            EXPECT_TRUE(past.getRecordLine(10, line) && line.find("n=second") != std::string::npos) << line;
        }
        ClearChangeEntries(changes);
        past.closeDB();
        return replayed;
    };
    for (const bool atSystemCall : {true, false}) {
        SCOPED_TRACE(atSystemCall ? "system call" : "read hook");
        int reads = 0;
        ASSERT_TRUE(replay(atSystemCall, -1, reads));
        ASSERT_GT(reads, 0);
        for (int failAt = 0; failAt < reads; ++failAt) {
            SCOPED_TRACE("read " + std::to_string(failAt) + " fails");
            int ignored = 0;
            (void)replay(atSystemCall, failAt, ignored);
        }
    }
}

// A purge finds the record's lines in such a log too: none of them is left to read, the other records' lines stay. So
// too in the log's copy in the earlier form (".bak"), which its conversion keeps (an earlier append's, or the purge's
// own rewrite), in that form.
TEST_P(OlderChangeLogReplay, PurgeLeavesNoneOfTheRecordsLines)
{
    const OlderChangeLog& c = GetParam();
    const std::string stamp = doubleToBase32(at(2024, 3, 5));
    const std::string path = dir.path().string() + "/older.tbl";
    testsupport::writeFileBytes(path,
                                olderLog({stamp + ";9;0\ti=9,c=4,n=Geheim", stamp + ";10;0\ti=10,c=4,n=Offen"}, c));
    if (c.convertedBefore) {
        const TLogWriteAccess access;
        ASSERT_TRUE(convertUtf16LogFile(access, path));
    }
    ASSERT_TRUE(PurgeItemFromFile(path, 9));
    ASSERT_TRUE(fs::exists(path + ".bak"));
    for (const std::string& file : {path, path + ".bak"}) {
        SCOPED_TRACE(file);
        std::string bytes;
        ASSERT_EQ(readLogFile(file, bytes), TLogRead::Read); // as its readers read it
        std::vector<std::string> records;
        std::istringstream in(bytes);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            decodeLogLine(line);
            if (line.find('\t') != std::string::npos)
                records.push_back(line.substr(line.find('\t') + 1));
        }
        EXPECT_EQ(records, std::vector<std::string>{"i=10,c=4,n=Offen"});
    }
    EXPECT_TRUE(testsupport::readFileBytes(path + ".bak").starts_with("\xFF\xFE")) << "in the earlier form";
}

INSTANTIATE_TEST_SUITE_P(Forms, OlderChangeLogReplay,
                         ::testing::Values(OlderChangeLog{"LastLineEnded", true, false, false},
                                           OlderChangeLog{"LastLineUnended", false, false, false},
                                           OlderChangeLog{"SingleByteAfter", true, true, false},
                                           OlderChangeLog{"ConvertedByAnAppend", false, false, true},
                                           OlderChangeLog{"SingleByteAfterConverted", true, true, true}),
                         [](const ::testing::TestParamInfo<OlderChangeLog>& info) { return info.param.name; });

TEST_F(TimeBackTest, RebuildReplaysTheMonthsAndSavesOnlyWhenEveryLogWasThere)
{
    ASSERT_TRUE(writeMonthSnapshotIfMissing(db, log));
    std::int32_t a = db.newNamedRecord(4, "S1", "");
    db.flushCacheAndSaveDB();
    setClock(2024, 5, 2, 9);
    db.setField(a, "n", "S2");
    db.flushCacheAndSaveDB(); // April has no log
    const auto current = recordLines(db);

    TMiniDB other;
    ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
    const std::string before = testsupport::readFileBytes(db.fileName());
    EXPECT_FALSE(rebuildFromSnapshots(other, travel, 2024, 3, 2024, 5));
    EXPECT_EQ(testsupport::readFileBytes(db.fileName()), before);
    other.closeDB();

    fs::create_directories(travel + "2024");
    testsupport::writeFileBytes(file("2024-04", ".tbl"), "\x01\r\n");
    testsupport::writeFileBytes(db.fileName(), "");
    TMiniDB rebuilt;
    ASSERT_TRUE(rebuilt.openFile(db.fileName(), "Clavora"));
    EXPECT_TRUE(rebuildFromSnapshots(rebuilt, travel, 2024, 3, 2024, 5));
    EXPECT_EQ(rebuilt.loadState(), TMiniDB::kPastState);
    rebuilt.closeDB();
    TMiniDB check;
    ASSERT_TRUE(check.openFile(db.fileName(), "Clavora"));
    EXPECT_EQ(recordLines(check), current);
    check.closeDB();
}

TEST_F(TimeBackTest, PurgeEmptiesTheRecordsLinesInEveryMonthAndSparesSimilarIds)
{
    const std::string cvd = "\xEF\xBB\xBFTitle\r\ni=12,c=5,n=A\r\ni=120,c=5,n=B\r\ni=112,c=5,n=C\r\ni=12,c=5\r\n";
    const std::string tbl = "\x01\r\nT1;12;0\ti=12,c=5,n=A\r\nT2;120;0\ti=120,c=5\r\nT3;112;0\ti=112,c=5\r\n";
    fs::create_directories(travel + "2024");
    fs::create_directories(travel + "2004");
    testsupport::writeFileBytes(file("2024-02", ".cvd"), cvd);
    testsupport::writeFileBytes(file("2024-02", ".tbl"), tbl);
    testsupport::writeFileBytes(file("2004-01", ".tbl"), tbl);
    int pumps = 0;
    ASSERT_TRUE(PurgeItemFromTimeTravel(travel, 12, log, [&] {
        ++pumps;
        return true;
    }));
    EXPECT_EQ(testsupport::readFileBytes(file("2024-02", ".cvd")),
              "\xEF\xBB\xBFTitle\r\n\r\ni=120,c=5,n=B\r\ni=112,c=5,n=C\r\n\r\n");
    const std::string purged = "\x01\r\n\r\nT2;120;0\ti=120,c=5\r\nT3;112;0\ti=112,c=5\r\n";
    EXPECT_EQ(testsupport::readFileBytes(file("2024-02", ".tbl")), purged);
    EXPECT_EQ(testsupport::readFileBytes(file("2004-01", ".tbl")), purged);
    EXPECT_EQ(pumps, 2 * (12 * (2024 - 2004) + 3)); // every month to March 2024, two files each

    EXPECT_TRUE(PurgeItemFromTimeTravel(travel, 0, log, nullptr));
    EXPECT_TRUE(PurgeItemFromFile("", 12));
    EXPECT_TRUE(PurgeItemFromFile(travel + "missing.tbl", 12));

    // A closing application stops the walk: older months stay as they are.
    testsupport::writeFileBytes(file("2024-02", ".tbl"), tbl);
    testsupport::writeFileBytes(file("2004-01", ".tbl"), tbl);
    EXPECT_FALSE(PurgeItemFromTimeTravel(travel, 12, nullptr, [] { return false; }));
    EXPECT_EQ(testsupport::readFileBytes(file("2004-01", ".tbl")), tbl);
    if (::geteuid() != 0) {
        fs::permissions(file("2024-02", ".tbl"), fs::perms::owner_read);
        EXPECT_FALSE(PurgeItemFromTimeTravel(travel, 12, nullptr, nullptr));
        EXPECT_EQ(testsupport::readFileBytes(file("2004-01", ".tbl")), tbl);
    }
}

TEST_F(TimeBackTest, ThePastStateOpensReadOnlyAndLogsNothing)
{
    db.attachChangeLog(nullptr);
    log = startTimeback(db, travel);
    ASSERT_TRUE(fs::exists(file("2024-03", ".cvd")));
    std::int32_t a = db.newNamedRecord(4, "S1", "");
    db.flushCacheAndSaveDB();
    const TDateTime moment = nowUtc();
    setClock(2024, 3, 9, 9);
    db.setField(a, "n", "S2");
    db.flushCacheAndSaveDB();
    const auto logBytes = testsupport::readFileBytes(file("2024-03", ".tbl"));

    TMiniDB past;
    ASSERT_TRUE(past.openFile(file("2024-03", ".cvd"), "Clavora"));
    ASSERT_TRUE(enterTimeTravelState(past, moment));
    EXPECT_EQ(past.loadState(), TMiniDB::kPastState);
    EXPECT_EQ(past.getField(a, "n"), "S1");
    past.setField(a, "n", "X");
    past.flushCacheAndSaveDB();
    past.closeDB();
    EXPECT_EQ(testsupport::readFileBytes(file("2024-03", ".tbl")), logBytes);
    TMiniDB again;
    ASSERT_TRUE(again.openFile(file("2024-03", ".cvd"), "Clavora"));
    EXPECT_EQ(again.getField(a, "n"), "");
    again.closeDB();
}

TEST_F(TimeBackTest, TheSecondInstanceGetsNoLoginOnItsCommandLine)
{
    const std::string token = dir.path().string() + "/login.token";
    ASSERT_TRUE(writeLoginTokenFile(token, "7;;secret line"));
    EXPECT_FALSE(writeLoginTokenFile(token, "other"));
    EXPECT_EQ(fs::status(token).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::vector<std::string> arguments =
        timeTravelArguments(at(2024, 3, 5), "/d/Time Travel/2024/2024-03.cvd", "/d/", "4;5", token);
    EXPECT_EQ(arguments, (std::vector<std::string>{"window=small", "timetravel=" + doubleToBase32(at(2024, 3, 5)),
                                                   "datafile=/d/Time Travel/2024/2024-03.cvd", "datapath=/d/",
                                                   "currentItems=4;5", "autoLoginFile=" + token}));
    for (const std::string& argument : arguments)
        EXPECT_EQ(argument.find("secret"), std::string::npos);
    EXPECT_EQ(takeLoginTokenFile(token), "7;;secret line");
    EXPECT_FALSE(fs::exists(token));
    EXPECT_EQ(takeLoginTokenFile(token), "");

    // No snapshot for the month: nothing starts and no login file is left behind.
    TPgmSet program;
    EXPECT_EQ(StartTimeTravelInstance(log, at(2023, 1, 5), "/d/", "", "7;;x", dir.path().string(), program), 2);
    EXPECT_EQ(StartTimeTravelInstance(nullptr, at(2024, 3, 5), "/d/", "", "7;;x", dir.path().string(), program), 1);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".login");
}

class RecordingLauncher final : public ProcessLauncher
{
public:
    RecordingLauncher() { setProcessLauncher(this); }
    ~RecordingLauncher() override { setProcessLauncher(nullptr); }
    bool start(const ProcessRequest& request) override
    {
        requests.push_back(request);
        return true;
    }
    std::string findExecutable(std::string_view) override { return {}; }

    std::vector<ProcessRequest> requests;
};

// A data folder with a blank and an unbalanced quote: each path stays one argument, and the arguments after it
// (the login file among them) arrive as they were given.
TEST_F(TimeBackTest, TheSecondInstanceGetsEachArgumentWhole)
{
    const std::string data = dir.path().string() + "/Schl\xC3\xBCssel \"Haus A/";
    const std::string travelThere = data + "Time Travel/";
    const std::string snapshot = travelThere + "2024/2024-03.cvd";
    fs::create_directories(travelThere + "2024");
    testsupport::writeFileBytes(snapshot, "LastID=0\r\n");
    auto there = makeTimebackLog(travelThere);
    const std::string tokens = dir.path().string() + "/tokens \"x/";
    fs::create_directories(tokens);

    RecordingLauncher launcher;
    TPgmSet program;
    program.programFile = "/opt/clavora/clavora";
    ASSERT_EQ(StartTimeTravelInstance(there.get(), at(2024, 3, 5), data, "4;5", "7;;x", tokens, program), 0);
    ASSERT_EQ(launcher.requests.size(), 1u);
    const std::vector<std::string>& arguments = launcher.requests[0].arguments;
    ASSERT_EQ(arguments.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 5),
              (std::vector<std::string>{"window=small", "timetravel=" + doubleToBase32(at(2024, 3, 5)),
                                        "datafile=" + snapshot, "datapath=" + data, "currentItems=4;5"}));
    const std::string prefix = "autoLoginFile=" + tokens;
    ASSERT_TRUE(arguments[5].starts_with(prefix)) << arguments[5];
    EXPECT_EQ(takeLoginTokenFile(arguments[5].substr(std::string_view("autoLoginFile=").size())), "7;;x");
    EXPECT_EQ(arguments[6], "multistart");
}

// The program file cannot be started: the start answers so with the system's reason, and no login file is left.
TEST_F(TimeBackTest, ASecondInstanceThatCannotStartSaysWhy)
{
    const std::string travel = dir.path().string() + "/Time Travel/";
    fs::create_directories(travel + "2024");
    testsupport::writeFileBytes(travel + "2024/2024-03.cvd", "LastID=0\r\n");
    auto log = makeTimebackLog(travel);
    const std::string tokens = dir.path().string() + "/tokens/";
    fs::create_directories(tokens);
    TPgmSet program;
    program.programFile = dir.path().string() + "/no such program";
    std::string failure;
    EXPECT_EQ(StartTimeTravelInstance(log.get(), at(2024, 3, 5), "/d/", "", "7;;x", tokens, program, &failure),
              kTimeTravelNotStarted);
    EXPECT_FALSE(failure.empty());
    EXPECT_TRUE(fs::is_empty(tokens));
}

} // namespace
