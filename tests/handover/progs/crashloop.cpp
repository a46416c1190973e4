// The crash test of the saves: a child process saves in a loop (a record page's New, Change and Delete; a handover at
// top level and two inside one bracket as the import pass makes them; a return; "Delete persons without keys";
// "Delete all persons" of a department of 1,000 holders and the bracket that makes them; a table import of handover
// rows; the key's inventory window; the keys page renaming a key and adding a piece, or making a key linked to a
// cylinder, while a second station holds that record's lock or the write access) and is killed with SIGKILL at a
// random moment, or, for a share of the kills, inside a log append of a large save (at a byte of its first 256 KB, or
// by the parent inside a real append of up to several MB), right before a save's data file, or while the keys page
// waits for what the second station holds (given back before the kill or never). A third of the children the parent
// ends get the desktop's SIGTERM instead (once, or twice while they end), which they take as the program does. Some
// rounds start from year and change logs in the earlier program's UTF-16 form, some meet failing reads of the logs,
// some make the department hold one key (a record line far over 4 KB, edited in place). Each time the client is
// opened as the next run opens it, and everything must agree: the data file opens, no log ends in a piece of a
// line, every line deciphers to a history line, one "New" line per record the loop made that the file holds and none
// for one it does not, one "Del" line per deleted record, one issue line per holding and one return line per ended
// holding with the key's stock as the lines say, the keys page's key with one "Ren" and one "Total" line per piece
// added, the last "Total" and "Inv" lines stating the stock the file holds, no line twice, the month's snapshot with
// its change log replayed equals the data file, the journal is gone, and the second station holds nothing it gave
// back. Besides, the child tells the parent, once each op returns, what every save of it whose data file was written
// asked to write, known apart from the save's own journal: the history lines its change handed to the history (as
// their writers handed them over) and the record lines the data file gained or changed (read from the data file).
// After every kill each history line so told must stand in its year log exactly as often as the told saves carry it,
// and each record line in a change log at least as often. A child ended by SIGTERM must
// exit within seconds, leaving no journal. A round aimed at an append or a data file's step that misses its aim is
// told with the box the child met last; more than one in eight missed fails.
//
//   handover_crashloop [--seed N] [--kills N]
//
// The inventory window's "Inv" line is checked to state the stock the file holds (once an option, while that line was
// written before its save; "--lines-outside-saves" is still taken and changes nothing). It prints its figures and
// ends with 0 when every check held.
#include "handover/HistoryJournalTestSupport.h"
#include "handover/KeysPageTestSupport.h"

#include "admin/SpecialDeleteUnit.h"
#include "foundation/LogFileReads.h"
#include "foundation/LogLineCodec.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/Scramble.h"
#include "foundation/TextChars.h"
#include "handover/BulkToolSupport.h"
#include "handover/ImportTransferExecution.h"
#include "handover/InventoryCount.h"
#include "handover/TransferExecution.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "platform/AtomicFile.h"
#include "platform/TerminationSignals.h"
#include "shell/BulkToolServices.h"
#include "shell/Services.h"
#include "store/HistoryBracket.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "tables/FieldCatalogue.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace journaltest;

struct TOptions {
    unsigned seed = 1;
    int kills = 30;
};
TOptions gOptions;

constexpr int kDepartmentSize = 1000;
constexpr int kDepartmentKeys = 20;
const std::string kDepartment = "D1000";

enum class Op {
    RecordNew,
    RecordChange,
    RecordDelete,
    IssueTopLevel,
    IssueTwoInOneBracket,
    Return,
    DeletePersonsWithoutKeys,
    MakeDepartment,
    DeleteDepartment,
    TableImport,
    InventoryWindow,
    KeysPageAtALock,
    Count
};

const char* const kOpNames[] = {"RecordNew",
                                "RecordChange",
                                "RecordDelete",
                                "IssueTopLevel",
                                "IssueTwoInOneBracket",
                                "Return",
                                "DeletePersonsWithoutKeys",
                                "MakeDepartment",
                                "DeleteDepartment",
                                "TableImport",
                                "InventoryWindow",
                                "KeysPageAtALock"};

const char* const kStepNames[] = {"before its journal", "journal written", "data file written",
                                  "change log written", "history written", "journal removed"};

// What the child was doing, shared with the parent across the fork.
struct TChildState {
    int op = -1;
    int step = 0;                // the last save step reached in the op (0: none yet)
    int ops = 0;                 // ops finished
    int done[16] = {};           // per op, over every child
    int aimed = 0;               // the child ended itself where it was aimed
    int atLock = 0;              // the child waits for a record lock or the write access the second station holds
    int inAppend = 0;            // the child is inside a log append (between its start and its sync)
    long long largestAppend = 0; // bytes, over every child
    int sameOpRun = 0;           // how often the child's current op ran in a row without changing the data file
    int openFailed = 0;          // the child's opening of the client failed
    char lastBox[200] = {};      // the text of the last box the child answered
};

// How the parent ends a child it does not let end itself: SIGKILL, or the desktop's SIGTERM (once, or a second one
// while the child ends), which the child takes as the program does: the save under way runs to its end, nobody
// answers a box from then on, lines still in memory are kept, and the child exits with kEndedBySignal.
enum class TEnd { Kill, Term, TermTwice, Count };
const char* const kEndNames[] = {"SIGKILL", "SIGTERM", "SIGTERM twice"};
constexpr int kEndedBySignal = 3;

enum class TKillMode {
    AnyMoment,
    BeforeDataFile, // at a save's step before the data file: the journal written, the change not saved
    InsideAppend,   // inside a log append of a large save, at a random byte of its first 256 KB (the test's stop)
                    // or, for every other round, by the parent's SIGKILL while the child is inside a real append
    AtALock,        // the keys page's saves while a second station holds a record lock or the write access
};

// What a round is made of besides where it is aimed.
struct TRound {
    TKillMode mode = TKillMode::AnyMoment;
    TEnd end = TEnd::Kill;
    bool realAppend = false; // inside an append: the parent's kill inside a real one rather than the test's stop
    bool readFaults = false; // the child's appends (or, after a kill inside an append, the settle) meet failing reads
    bool oneKey = false;     // the department's 1,000 holdings are of one key (a record line far over 4 KB)
};

TChildState* g_state = nullptr; // the child's, for the append observer (a plain function)

// What the second station holds while the child saves on the keys page.
enum class THeld { KeyLock, CylinderLock, WriteAccess, Count };

// Every box answered as the user who wants it done; a wait for another station is tried again where retry() says so
// and cancelled otherwise.
class YesHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        if (onBox)
            onBox(request.text);
        for (const TDialogButton& button : request.buttons)
            if (button.modalResult == mrRetry)
                return {retry && retry() ? mrRetry : mrCancel, {}, false};
        return {mrYes, {}, false};
    }
    std::function<bool()> retry;
    std::function<void(const std::string&)> onBox;
};

struct TFigures {
    int kills = 0;
    int stoppedInAppend = 0;
    int beforeDataFile = 0;
    int atLock = 0; // kills while the child waited for what the second station held
    int torn = 0;   // kills that left a log ending in a piece of a line
    int ends[static_cast<int>(TEnd::Count)] = {};
    int olderForm = 0;               // rounds started from logs in the earlier program's UTF-16 form
    int readFaults = 0;              // rounds whose appends and settle met failing reads
    int oneKey = 0;                  // rounds whose department holds one key
    int aimedRounds = 0, missed = 0; // rounds aimed at an append or a data file's step, and those that missed it
    int insideRealAppend = 0;        // the parent's kills that fell inside a real append
    int undeciphered = 0;            // history lines that do not decipher
    int lost = 0;
    int doubled = 0;
    long toldLinesChecked = 0; // lines of saves told as finished, summed over every check after a kill
    int otherFaults = 0;
    std::map<std::string, int> where;
};

class CrashLoop : public HistoryJournalTest
{
protected:
    // What the checks take of a history line, read from its items once when the line is read.
    struct TLineFacts {
        std::string action;
        std::int32_t id = 0; // of the line's record
        long pieces = 1;
        std::string holding, endedHolding, stock;
    };
    struct TReadLog {
        std::size_t end = 0; // the offset after the last line read
        std::vector<std::string> lines;
        std::vector<TLineFacts> facts;               // of each line
        std::unordered_map<std::string, int> counts; // how often each line stands in the log
    };

    void SetUp() override
    {
        HistoryJournalTest::SetUp();
        db.setField(K, "cnt", "60");
        db.setField(K, "total", "62");
        EXPECT_TRUE(db.setLinkAttr(K, C, "ct", "60"));
        EXPECT_TRUE(db.setLinkAttr(K, C, "tl", "62"));
        m_keys = {K};
        // The department's keys: a handover reads its key's holdings whole, so they are spread over several keys.
        for (int i = 0; i < kDepartmentKeys; ++i) {
            const std::int32_t key = named(kKindKey, "KB" + std::to_string(i));
            db.setField(key, "cnt", "100000");
            db.setField(key, "total", "100000");
            db.link(key, C, 4, 8);
            EXPECT_TRUE(db.setLinkAttr(key, C, "ct", "100000"));
            EXPECT_TRUE(db.setLinkAttr(key, C, "tl", "100000"));
            m_keys.push_back(key);
        }
        m_departmentKeys.assign(m_keys.begin() + 1, m_keys.end());
        // The keys page's own records: a key it renames and counts, a locking system and its cylinder that new keys
        // are linked to.
        const std::int32_t system = named(7, "Alpha");
        db.setField(system, "ks", "1");
        m_pageCylinder = named(kKindCylinder, "Zyl 1");
        db.setField(m_pageCylinder, "ks", "1");
        m_pageKey = named(kKindKey, "KP");
        db.setField(m_pageKey, "ks", "1");
        db.setField(m_pageKey, "cnt", "0");
        db.setField(m_pageKey, "total", "0");
        db.rebuildListTexts();
        db.flushCacheAndSaveDB();
        // The persons the table import's rows name, each holding a piece the loop never returns: never without keys,
        // they are never deleted, so the import finds them (a person it made would have no "New" line, as its pass
        // makes records).
        for (const char* name : {"IP", "IP2"}) {
            const std::int32_t id = named(kKindPerson, name);
            m_importsHolders.insert(id);
            auto piece = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, id});
            EXPECT_TRUE(ExecuteTransferOrder(piece.get()));
        }
        m_firstLoopId = db.lastId() + 1;
        for (const std::int32_t key : m_keys)
            m_pieces[key] = std::atol(db.getField(key, "cnt").c_str()) + heldByPersons(key);
        loadTable();
        m_station = std::make_unique<Station>(dataFile(), "bert", "pc2");
        EXPECT_EQ(m_station->send("open"), "open 1");
        m_state = static_cast<TChildState*>(
            ::mmap(nullptr, sizeof(TChildState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(m_state, MAP_FAILED);
    }
    void TearDown() override
    {
        ::munmap(m_state, sizeof(TChildState));
        if (m_station)
            (void)m_station->send("quit");
        m_station.reset();
        m_model.reset();
        setImportRowKindStep(kKindHandover, {});
        setAskedLinesHook({});
        HistoryJournalTest::TearDown();
    }

    // ---- the child ----

    [[noreturn]] void childLoop(unsigned seed, const TRound& round)
    {
        const TKillMode mode = round.mode;
        std::mt19937 random(seed);
        m_seq = static_cast<int>(seed % 100000) * 1000; // names of their own, whichever child makes them
        // The desktop's SIGTERM is watched from the start on, as the program watches it.
        m_signalFd = watchTerminationSignals();
        m_yes.onBox = [this](const std::string& text) {
            std::snprintf(m_state->lastBox, sizeof m_state->lastBox, "%s", text.c_str());
        };
        reopenClient();
        // Its own failure would end only the child: the parent tells it.
        m_state->openFailed = db.isOpen() ? 0 : 1;
        // What the saves ask to write: the history lines as their writers hand them over (gone with a change not
        // saved), the record lines as the data file holds them.
        m_fileRecords = recordsIn(dataFile());
        setAskedLinesHook({[this](std::string_view year, std::string_view line) {
                               m_askedLines.emplace_back(std::string(year), std::string(line));
                           },
                           [this] { m_askedLines.clear(); }});
        m_oneKey = round.oneKey;
        m_longRemarks = round.realAppend;
        g_state = m_state;
        // Every append is watched: the parent kills inside a real one, and the largest is reported.
        setLogAppendObserver([](const std::string& fileName) {
            std::error_code ec;
            const auto size = static_cast<long long>(fs::file_size(fileName, ec));
            if (!ec && fileName == g_appendFile && size - g_appendStartSize > g_state->largestAppend)
                g_state->largestAppend = size - g_appendStartSize;
            g_state->inAppend = 0;
        });
        if (round.readFaults && mode != TKillMode::InsideAppend)
            setLogReadFaultForTesting(
                [faults = std::minstd_rand(seed)](std::size_t) mutable { return faults() % 5 == 0; });
        const bool stopInAppend = mode == TKillMode::InsideAppend && !round.realAppend;
        // Killed at the how-manieth save's step before the data file, when so aimed.
        const int beforeDataFile =
            mode == TKillMode::BeforeDataFile ? std::uniform_int_distribution<int>(1, 8)(random) : 0;
        setSaveStepHook([this, beforeDataFile, reached = 0](TSaveStep step) mutable {
            m_state->step = static_cast<int>(step);
            if (step == TSaveStep::DataFileBefore && ++reached == beforeDataFile) {
                m_state->aimed = 1;
                ::raise(SIGKILL);
            }
            if (step == TSaveStep::DataFileWritten)
                noteFinishedSave();
        });
        if (mode == TKillMode::AtALock) {
            // The attempts wait a tenth of their time, so that a run of the loop meets many of them.
            setStoreWait([this](int ms) {
                m_state->atLock = 1;
                ::usleep(static_cast<useconds_t>(ms) * 100);
                m_state->atLock = 0;
                (void)signalled();
            });
            m_yes.retry = [this, &random] {
                return !signalled() && std::uniform_int_distribution<int>(0, 2)(random) != 0;
            };
            m_keysPage = std::make_unique<TKeysPage>();
        }
        if (stopInAppend) {
            // The large saves' appends run a few ms: a kill lands inside one at a random byte.
            const std::size_t at = std::uniform_int_distribution<std::size_t>(1000, 250000)(random);
            setLogAppendStopForTesting([at](const std::string&) { return at; },
                                       [this] {
                                           m_state->aimed = 1;
                                           ::raise(SIGKILL);
                                       });
        } else {
            // Not stopped: the limit only notes that an append starts.
            setLogAppendStopForTesting(
                [this](const std::string& fileName) {
                    std::error_code ec;
                    const auto size = fs::file_size(fileName, ec);
                    g_appendStartSize = ec ? 0 : static_cast<long long>(size);
                    g_appendFile = fileName;
                    m_state->inAppend = 1;
                    return SIZE_MAX;
                },
                [this] { m_state->inAppend = 0; });
        }
        std::string lastFile = testsupport::readFileBytes(dataFile());
        Op lastOp = Op::Count;
        for (int seq = 0;; ++seq) {
            if (signalled())
                endOnSignal();
            Op op = static_cast<Op>(std::uniform_int_distribution<int>(0, static_cast<int>(Op::Count) - 1)(random));
            if (op == Op::KeysPageAtALock && mode != TKillMode::AtALock)
                op = Op::RecordChange;
            if (mode == TKillMode::InsideAppend && departmentSize() == 0)
                op = Op::MakeDepartment;
            else if (mode == TKillMode::InsideAppend)
                op = Op::DeleteDepartment;
            else if (mode == TKillMode::AtALock)
                op = Op::KeysPageAtALock;
            m_state->op = static_cast<int>(op);
            m_state->step = 0;
            run(op, random);
            tellFinishedSaves();
            ++m_state->ops;
            ++m_state->done[static_cast<int>(op)];
            // An op aimed at that saves nothing, again and again, is told by the parent with the box it met.
            std::string file = testsupport::readFileBytes(dataFile());
            m_state->sameOpRun = file == lastFile && op == lastOp ? m_state->sameOpRun + 1 : 0;
            lastFile = std::move(file);
            lastOp = op;
            clock.set(clock.now() + std::chrono::seconds(1));
        }
    }

    // Whether the desktop's SIGTERM came: from then on nobody answers a box, as in the program.
    bool signalled()
    {
        if (!m_nobody && m_signalFd >= 0 && takeTerminationSignal(m_signalFd) != 0)
            m_nobody.emplace();
        return m_nobody.has_value();
    }
    // The program's end after the signal: the databases closed (what the history holds only in memory is kept beside
    // the data file or listed in the error log), then the exit. A second signal meanwhile changes nothing.
    [[noreturn]] void endOnSignal()
    {
        db.closeDB();
        HistoryUnitShutdown();
        ::_exit(kEndedBySignal);
    }

    // What the save whose data file was just written asked to write, none of it read from its journal: the history
    // lines asked since the last save (their year TAB the line in hex) and each record line the data file gained or
    // changed ("*" TAB the line in hex: it goes to a change log). Kept until the op returns.
    void noteFinishedSave()
    {
        std::string lines;
        for (const auto& [year, line] : m_askedLines)
            lines += year + "\t" + hexEncodeStr(line) + "\n";
        m_askedLines.clear();
        std::map<std::string, std::string> records = recordsIn(dataFile());
        for (const auto& [id, record] : records)
            if (const auto before = m_fileRecords.find(id); before == m_fileRecords.end() || before->second != record)
                lines += "*\t" + hexEncodeStr(record) + "\n";
        m_fileRecords = std::move(records);
        if (!lines.empty())
            m_finishedSaves +=
                "#" + std::to_string(::getpid()) + "." + std::to_string(++m_finishedSaveCount) + "\n" + lines;
    }
    // The op returned: its saves reported their end. Told in one write, closed by a line "." (a kill while writing
    // leaves no half a save told).
    void tellFinishedSaves()
    {
        if (m_finishedSaves.empty())
            return;
        m_finishedSaves += ".\n";
        const int fd = ::open(finishedSavesFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)writeAll(fd, m_finishedSaves);
            ::close(fd);
        }
        m_finishedSaves.clear();
    }
    std::string finishedSavesFile() const { return folder() + "finished-saves.txt"; }

    void run(Op op, std::mt19937& random)
    {
        const auto pick = [&random](const std::vector<std::int32_t>& ids) {
            return ids.empty() ? 0 : ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)];
        };
        switch (op) {
        case Op::RecordNew: {
            const std::string name = !activeNamed("P")    ? "P"
                                     : !activeNamed("P2") ? "P2"
                                                          : "N" + std::to_string(++m_seq);
            TWriteAccess access(db);
            TUpdateBracket update(db);
            const std::int32_t id = db.newRecord(kKindPerson);
            db.setField(id, "n", name);
            HistoryLogNew(update, kKindPerson, id, name, "");
            break;
        }
        case Op::RecordChange: {
            const std::int32_t id = pick(loopPersons(false));
            if (id == 0)
                break;
            const std::string old = db.getField(id, "n");
            const std::string name = "N" + std::to_string(++m_seq);
            TWriteAccess access(db);
            TUpdateBracket update(db);
            db.setField(id, "n", name);
            HistoryLogRename(update, kKindPerson, id, old, name);
            break;
        }
        case Op::RecordDelete: {
            const std::int32_t id = pick(loopPersons(true));
            if (id == 0)
                break;
            TWriteAccess access(db);
            TUpdateBracket update(db);
            if (db.deleteRecord(id))
                HistoryLogDelete(update, kKindPerson, id, db.getField(id, "n"));
            break;
        }
        case Op::IssueTopLevel: {
            const std::int32_t to = pick(holdersToBe());
            if (to == 0)
                break;
            auto one = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, to});
            (void)ExecuteTransferOrder(one.get());
            break;
        }
        case Op::IssueTwoInOneBracket: {
            const std::int32_t first = pick(holdersToBe()), second = pick(holdersToBe());
            if (first == 0 || second == 0)
                break;
            TUpdateBracket update(db);
            THistoryBracket history;
            TTransferOrderList orders;
            orders.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, first}));
            orders.addOrder(order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, second}));
            int failed = -1;
            (void)ExecuteTransferOrderList(&orders, failed, nullptr);
            break;
        }
        case Op::Return: {
            const auto holdings = LoadHoldersOf(K, 0, false);
            std::vector<const TOwnerInfo*> held;
            for (const auto& h : *holdings)
                if (h->holderType == kHolderPerson && !h->guid.empty() && !m_importsHolders.contains(h->holderId))
                    held.push_back(h.get());
            if (held.empty())
                break;
            const TOwnerInfo* h = held[std::uniform_int_distribution<std::size_t>(0, held.size() - 1)(random)];
            auto back = ending(tmReturn, K, h->guid, {kEndpointPerson, h->holderId}, {kEndpointStock, C});
            (void)ExecuteTransferOrder(back.get());
            break;
        }
        case Op::DeletePersonsWithoutKeys:
            (void)DeletePersonsWithoutKeys();
            break;
        case Op::MakeDepartment:
            if (departmentSize() == 0)
                makeDepartment();
            break;
        case Op::DeleteDepartment:
            (void)DeleteAllOfKind("Personen", kKindPerson, 0, 0, "", kDepartment, 0);
            break;
        case Op::TableImport:
            (void)RunImportPass(*m_model, false, true);
            break;
        case Op::InventoryWindow:
            (void)SaveInventoryCount(K2, std::to_string(1 + (++m_seq % 40)), "");
            break;
        case Op::KeysPageAtALock: {
            // The key renamed with one piece more (a "Ren" and a "Total" line), or a new key linked to the cylinder
            // (its "New" line saved with it even where the link is refused); the page then leaves its edit mode.
            TFrameKeys& page = m_keysPage->page;
            if (std::uniform_int_distribution<int>(0, 1)(random) == 0) {
                const std::string total = std::to_string(std::atol(db.getField(m_pageKey, "total").c_str()) + 1);
                (void)m_keysPage->renameAndCount(m_pageKey, "KP" + std::to_string(++m_seq), total);
            } else {
                (void)m_keysPage->newKeyOf("KN" + std::to_string(++m_seq), "1", m_pageCylinder);
            }
            if (page.EditState != esView)
                page.KeyCancelBtnClick();
            break;
        }
        case Op::Count:
            break;
        }
    }

    // 1,000 new persons of the department, each holding one piece of a department key: one save of 2,000 lines. Or
    // all holding one key, whose record line then lists 1,000 holdings (far over the 4 KB from which the store edits
    // a line in place). Where the parent kills inside a real append, each has a remark of 2,500 bytes: the change
    // log's appends of the department's make and delete are several MB each.
    void makeDepartment()
    {
        TWriteAccess access(db);
        TUpdateBracket update(db);
        THistoryBracket history;
        TTransferOrderList orders;
        for (int i = 0; i < kDepartmentSize; ++i) {
            const std::string name = "H" + std::to_string(++m_seq);
            const std::int32_t id = db.newRecord(kKindPerson);
            db.setField(id, "n", name);
            db.setField(id, "Abt", kDepartment);
            if (m_longRemarks)
                db.setField(id, "r", longRemark(name));
            HistoryLogNew(update, kKindPerson, id, name, "");
            const std::int32_t key = m_oneKey ? m_departmentKeys[0]
                                              : m_departmentKeys[static_cast<std::size_t>(i) % m_departmentKeys.size()];
            orders.addOrder(order(tmIssue, key, {kEndpointStock, C}, {kEndpointPerson, id}));
        }
        int failed = -1;
        (void)ExecuteTransferOrderList(&orders, failed, nullptr);
    }

    // What the second station takes or gives back: a record lock on the page's key or cylinder, or the write access.
    // Whether it says it did (the child may hold it at that moment itself).
    // A release of a record lock that finds the write access taken (the child's save holds it) leaves the lock in
    // the file, and the station's program goes on as if it were free: it is tried again until the station no longer
    // holds it. Left there, the lock refused every later run over all records ("Delete all persons" of the
    // department then saved nothing, thousands of times over, until the round was given up). The station is asked
    // rather than the file read: read here without the write access, the file may be caught while the child rewrites
    // it in place, its own line grown and the station's cut at the old length ("bert@pc2=3"), and a lock still held
    // would pass for given back. What the station gave back is checked in the file after each round, when nobody
    // writes it.
    bool hold(THeld held, bool take)
    {
        const std::int32_t id = held == THeld::KeyLock ? m_pageKey : m_pageCylinder;
        if (held == THeld::WriteAccess)
            return m_station->send(take ? "begin" : "end") == (take ? "begin 1" : "end");
        if (take)
            return m_station->send("lock " + std::to_string(id)) == "lock 1";
        for (int attempt = 0; attempt < 500; ++attempt) {
            // An answer out of step with its command is the harness's fault, said at once rather than taken for a
            // refusal.
            if (const std::string answer = m_station->send("unlock " + std::to_string(id)); answer != "unlock") {
                ADD_FAILURE() << "the second station answered \"" << answer << "\" to unlock " << id;
                return false;
            }
            const std::string holds = m_station->send("holds " + std::to_string(id));
            if (holds == "holds 0")
                return true;
            if (holds != "holds 1") {
                ADD_FAILURE() << "the second station answered \"" << holds << "\" to holds " << id;
                return false;
            }
            ::usleep(20000);
        }
        ADD_FAILURE() << "the second station could not give back its lock of " << id;
        return false;
    }

    static std::string longRemark(const std::string& name)
    {
        std::string remark;
        while (remark.size() < 2500)
            remark += "Bemerkung zu " + name + " ";
        return remark;
    }

    // ---- the client as the loop sees it ----

    std::vector<std::int32_t> activePersons()
    {
        TItemList ids;
        (void)db.listIdsOfClass(kKindPerson, ids);
        std::vector<std::int32_t> out;
        for (const TItemValue id : ids)
            if (db.isActive(static_cast<std::int32_t>(id)))
                out.push_back(static_cast<std::int32_t>(id));
        return out;
    }
    bool activeNamed(const std::string& name)
    {
        for (const std::int32_t id : activePersons())
            if (db.getField(id, "n") == name)
                return true;
        return false;
    }
    // The loop's own persons outside the department (without holdings when asked).
    std::vector<std::int32_t> loopPersons(bool withoutHoldings)
    {
        std::vector<std::int32_t> out;
        for (const std::int32_t id : activePersons()) {
            if (id < m_firstLoopId || db.getField(id, "Abt") == kDepartment)
                continue;
            if (withoutHoldings && !LoadHoldersOf(id, 0, false)->empty())
                continue;
            out.push_back(id);
        }
        return out;
    }
    std::vector<std::int32_t> holdersToBe()
    {
        std::vector<std::int32_t> out;
        for (const std::int32_t id : activePersons())
            if (db.getField(id, "Abt") != kDepartment)
                out.push_back(id);
        return out;
    }
    int departmentSize()
    {
        int n = 0;
        for (const std::int32_t id : activePersons())
            n += db.getField(id, "Abt") == kDepartment;
        return n;
    }

    // A handover table issuing a piece of K to P and one to P2, read by a profile as the import window reads it.
    void loadTable()
    {
        const std::string catalogueFile = folder() + "Fields.csv";
        std::ofstream(catalogueFile, std::ios::binary)
            << "\xEF\xBB\xBF"
               "Class\tClassName\tRefClass\tField\tDB Field\tCheck\tDocVar\tStatus\tID\t\r\n"
               "4\tKey\t0\tBezeichnung\tn\t\t\t\t147\r\n"
               "5\tPerson\t0\tName\tn\t\t\t\t166\r\n"
               "15\tHandover\t4\tSchlüssel\t(LonelyRef)\tname:n\t\t\t191\r\n"
               "15\tHandover\t5\tPerson\t(LonelyRef)\tname:n\t\t\t195\r\n"
               "15\tHandover\t0\tAusgabe\ttransdate\t\t\tvirtual\t181\r\n"
               "15\tHandover\t0\tRückgabe\tbackdate\t\t\tvirtual\t182\r\n"
               "15\tHandover\t0\tArt\ttranstype\t\t\tvirtual\t184\r\n"
               "15\tHandover\t0\tAnzahl\ttranscnt\t\t\tvirtual\t188\r\n";
        ASSERT_TRUE(LoadFieldCatalogueFile(m_catalogue, catalogueFile, true));
        m_model = std::make_unique<TImportModel>(m_catalogue);
        m_model->prepare();
        InstallHandoverRows();
        std::ofstream(folder() + "handovers.csv", std::ios::binary)
            << "Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n"
               "K;IP;20.02.2025;;Ausgabe;1\r\n"
               "K;IP2;20.02.2025;;Ausgabe;1\r\n";
        const std::string profile = folder() + "handovers.ipo";
        std::ofstream(profile, std::ios::binary)
            << "DataFileName=handovers.csv\r\nContainsColumnHeader=1\r\nDateFormat=DD.MM.YYYY\r\n"
               "PrimaryContentClass=15\r\nKeySystemID=0\r\nBuildingID=0\r\nFields=191;195;181;182;184;188;\r\n";
        ASSERT_TRUE(m_model->loadProfile(profile, true, true));
    }

    // ---- the parent's checks ----

    // Every log file of the client: the year logs and the change logs.
    std::vector<std::string> logFiles() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::recursive_directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() &&
                ((name.starts_with("Log") && name.ends_with(".cvl")) || name.ends_with(".tbl")))
                out.push_back(entry.path().string());
        }
        return out;
    }
    // The year logs and the month's change log rewritten in the earlier program's UTF-16 form, with a
    // byte-order mark and without the head: variant 1 with its last line ended, 2 without, 3 with the second half of
    // the lines single-byte after the UTF-16 ones. Whether any was.
    bool toOlderForm(int variant)
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.starts_with("Log") && name.ends_with(".cvl"))
                files.push_back(entry.path().string());
        }
        std::string changeLog;
        m_changeLog->buildFileName(changeLog, timebackMonthKey(nowUtc()));
        if (fs::exists(changeLog))
            files.push_back(changeLog);
        bool any = false;
        for (const std::string& file : files) {
            const std::string bytes = testsupport::readFileBytes(file);
            if (bytes.empty() || !bytes.ends_with("\r\n") ||
                std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
                continue;
            std::vector<std::string> lines;
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t end = bytes.find("\r\n", at);
                lines.push_back(bytes.substr(at, end - at));
                at = end + 2;
            }
            if (lines.front() == "\x01")
                lines.erase(lines.begin());
            const std::size_t wide = variant == 3 ? lines.size() / 2 : lines.size();
            std::string out = "\xFF\xFE";
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i >= wide) {
                    out += lines[i] + "\r\n";
                    continue;
                }
                for (const char c : lines[i])
                    out += {c, '\0'};
                if (variant != 2 || i + 1 < lines.size())
                    out += std::string("\r\0\n\0", 4);
            }
            std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
            m_readLogs.erase(file);
            any = true;
        }
        return any;
    }

    bool anyLogEndsInAPiece() const
    {
        for (const std::string& file : logFiles()) {
            const std::string bytes = testsupport::readFileBytes(file);
            // A log in the UTF-16 form that no append has converted yet ends as the earlier program left it. A whole
            // last line without its line end (a kill right before it, its lines all found) waits for the next append.
            if (!bytes.empty() && !bytes.ends_with("\r\n") && !bytes.starts_with("\xFF\xFE") &&
                isLogLinePiece(std::string_view(bytes).substr(logLineStartIn(bytes, bytes.size())), true))
                return true;
        }
        return false;
    }

    static std::int32_t idOfHead(const std::string& head)
    {
        const std::size_t at = head.find("i=");
        return at == std::string::npos ? 0 : std::atoi(head.c_str() + at + 2);
    }

    // The checks after an opening; every fault is counted as lost, doubled or other, and reported.
    void checkAfterOpening(TFigures& figures, const std::string& where)
    {
        // A fault is counted once, after the kill that made it; the later openings find it again.
        const auto fault = [&](int& counter, const std::string& what) {
            if (!m_faults.insert(what).second)
                return;
            ++counter;
            ADD_FAILURE() << "after a kill " << where << ": " << what;
        };
        if (anyLogEndsInAPiece())
            fault(figures.otherFaults, "a log ends in a piece of a line after the opening");
        if (fs::exists(journal()))
            fault(figures.otherFaults, "the journal is still there");

        // The lines of every year log (a log's lines are parsed once, when first read, not at every check).
        std::vector<std::string> lines;
        std::vector<TLineFacts> facts;
        // Each history line of a save a child told as finished stands in its year log as often as the told saves
        // carry it, each record line in a change log at least as often.
        takeToldSaves();
        std::set<std::string> toldLogsRead;
        const auto checkTold = [&](const std::string& file, const TReadLog& read) {
            const std::string path = fs::path(file).lexically_normal().string();
            toldLogsRead.insert(path);
            const auto told = m_told.find(path);
            if (told == m_told.end())
                return;
            for (const auto& [line, times] : told->second) {
                const auto stands = read.counts.find(line);
                const int n = stands == read.counts.end() ? 0 : stands->second;
                ++figures.toldLinesChecked;
                if (n != times)
                    fault(n < times ? figures.lost : figures.doubled,
                          "a line of a save told as finished stands " + std::to_string(n) + " times in " +
                              fs::path(path).filename().string() + ", told " + std::to_string(times) + ": " +
                              line.substr(0, 80));
            }
        };
        for (const auto& entry : fs::directory_iterator(folder())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.starts_with("Log") && name.ends_with(".cvl")) {
                const TReadLog& read = linesOf(entry.path().string(), figures.undeciphered);
                lines.insert(lines.end(), read.lines.begin(), read.lines.end());
                facts.insert(facts.end(), read.facts.begin(), read.facts.end());
                checkTold(entry.path().string(), read);
            }
        }
        for (const auto& [path, told] : m_told) {
            static const TReadLog none;
            if (!toldLogsRead.contains(path))
                checkTold(path, none);
        }
        std::unordered_map<std::string, int> logged; // record lines of every change log, however often each
        for (const std::string& file : logFiles())
            if (file.ends_with(".tbl"))
                for (const auto& [record, n] : changeLinesOf(file).counts)
                    logged[record] += n;
        for (const auto& [record, times] : m_toldRecords) {
            const auto stands = logged.find(record);
            const int n = stands == logged.end() ? 0 : stands->second;
            ++figures.toldLinesChecked;
            if (n < times)
                fault(figures.lost, "a record line of a save told as finished stands " + std::to_string(n) +
                                        " times in the change logs, told " + std::to_string(times) + ": " +
                                        record.substr(0, 80));
        }
        std::map<std::string, int> seen;
        for (const std::string& line : lines)
            if (!line.empty() && ++seen[line] == 2)
                fault(figures.doubled, "a line twice: " + line.substr(0, 80));

        // Records of the loop: one "New" line each while the file holds them, none otherwise; one "Del" line per
        // deleted person.
        std::map<std::int32_t, int> news, dels;
        std::map<std::string, long> issued, returned; // by holding GUID: pieces
        std::map<std::int32_t, std::string> lastStock;
        std::string lastInventoryStock;
        int pageRenames = 0, pageTotals = 0; // of the keys page's key, each of its saves adding a piece
        std::string lastPageStock;
        for (const TLineFacts& line : facts) {
            const std::string& action = line.action;
            const std::int32_t id = line.id;
            if (action == "New")
                ++news[id];
            else if (action == "Del")
                ++dels[id];
            else if (action == "Trans2" || action == "Trans3") {
                (action == "Trans2" ? issued[line.holding] : returned[line.endedHolding]) += line.pieces;
                lastStock[id] = line.stock;
            } else if (action == "Inv" && id == K2)
                lastInventoryStock = line.stock;
            else if (action == "Ren" && id == m_pageKey)
                ++pageRenames;
            else if (action == "Total" && id == m_pageKey) {
                ++pageTotals;
                lastPageStock = line.stock;
            }
        }
        // The persons of the data file as stored (a deleted one stays, marked "v=0"): id -> active.
        std::map<std::int32_t, bool> persons;
        std::set<std::int32_t> pageKeys;
        for (const auto& [idText, record] : recordsIn(dataFile())) {
            auto items = itemsOf(record);
            if (items["c"] == std::to_string(kKindPerson))
                persons[std::atoi(idText.c_str())] = items["v"] != "0";
            else if (items["c"] == std::to_string(kKindKey) && std::atoi(idText.c_str()) >= m_firstLoopId)
                pageKeys.insert(std::atoi(idText.c_str()));
        }
        // The keys the keys page made: one "New" line each.
        for (const std::int32_t id : pageKeys)
            if (news[id] != 1)
                fault(news[id] == 0 ? figures.lost : figures.doubled,
                      std::to_string(news[id]) + " New lines for key " + std::to_string(id));
        // The page's key: one "Ren" and one "Total" line per piece added, the last one stating the file's stock.
        const long pageTotal = std::atol(db.getField(m_pageKey, "total").c_str());
        if (pageTotals != pageTotal)
            fault(pageTotals < pageTotal ? figures.lost : figures.otherFaults,
                  std::to_string(pageTotals) + " Total lines for the keys page's key of total " +
                      std::to_string(pageTotal));
        if (pageRenames != pageTotals)
            fault(figures.otherFaults, std::to_string(pageRenames) + " Ren lines for " + std::to_string(pageTotals) +
                                           " Total lines of the keys page's key");
        const std::string pageStock = db.getField(m_pageKey, "cnt") + " / " + db.getField(m_pageKey, "total");
        if (pageTotals > 0 && lastPageStock != pageStock)
            fault(figures.otherFaults, "the last Total line says stock " + lastPageStock + ", the file " + pageStock);
        for (const auto& [id, active] : persons) {
            const std::string name = db.getField(id, "n");
            if (id >= m_firstLoopId && news[id] != 1)
                fault(news[id] == 0 ? figures.lost : figures.doubled,
                      std::to_string(news[id]) + " New lines for person " + std::to_string(id) + " (" + name + ")");
            const int expected = active ? 0 : 1;
            if (dels[id] != expected)
                fault(dels[id] < expected ? figures.lost : (expected == 0 ? figures.otherFaults : figures.doubled),
                      std::to_string(dels[id]) + " Del lines for person " + std::to_string(id) +
                          (active ? " (active)" : " (deleted)"));
        }
        for (const auto& [id, n] : news)
            if (!persons.contains(id) && !pageKeys.contains(id))
                fault(figures.otherFaults, "a New line for " + std::to_string(id) + ", which the file does not hold");

        // Holdings: one issue line per holding, one return line per ended one; the stock as the lines say.
        std::set<std::string> heldNow;
        for (const std::int32_t key : m_keys) {
            const auto holdings = LoadHoldersOf(key, 0, false);
            long held = 0;
            std::set<std::string> active;
            for (const auto& h : *holdings) {
                if (h->holderType != kHolderPerson)
                    continue;
                active.insert(h->guid);
                heldNow.insert(h->guid);
                held += std::atol(h->quantity.c_str());
                if (!issued.contains(h->guid))
                    fault(figures.lost, "no issue line for the holding " + h->guid);
            }
            const long cnt = std::atol(db.getField(key, "cnt").c_str());
            if (cnt + held != m_pieces[key])
                fault(figures.otherFaults, "key " + db.getField(key, "n") + ": stock " + std::to_string(cnt) +
                                               " and held " + std::to_string(held) + " of " +
                                               std::to_string(m_pieces[key]));
            const std::string stock = db.getField(key, "cnt") + "/" + db.getField(key, "total");
            if (lastStock.contains(key) && lastStock[key] != stock)
                fault(figures.lost, "key " + db.getField(key, "n") + ": the last handover line says stock " +
                                        lastStock[key] + ", the file " + stock);
            for (const std::string& guid : active)
                if (returned.contains(guid))
                    fault(figures.otherFaults,
                          "a return line for the holding " + guid + ", which the file still holds");
        }
        for (const auto& [guid, pieces] : issued) {
            if (guid.empty())
                continue;
            const long back = returned.contains(guid) ? returned[guid] : 0;
            const bool held = heldNow.contains(guid);
            // Either its return line is lost or the issue line is of a change the file does not hold.
            if (!held && back == 0)
                fault(figures.lost, "an issue line for the holding " + guid +
                                        ", which the file neither holds nor "
                                        "returned");
            if (back > pieces)
                fault(figures.doubled, "more returned than issued of the holding " + guid);
        }
        if (!lastInventoryStock.empty()) {
            const std::string stock = db.getField(K2, "cnt") + " / " + db.getField(K2, "total");
            if (lastInventoryStock != stock &&
                lastInventoryStock != db.getField(K2, "cnt") + "/" + db.getField(K2, "total"))
                fault(figures.otherFaults,
                      "the last Inv line says stock " + lastInventoryStock + ", the file " + stock);
        }
        const auto failures = [] {
            return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        };
        const int before = failures();
        expectChangeLogAgrees();
        if (failures() > before && !m_replayDisagreed) {
            m_replayDisagreed = true; // a record lost or corrupted in the change log
            ++figures.lost;
        }
    }

    // The deciphered lines of a year log, as a reader takes them. A log only grows by whole lines (a piece at its
    // end is cut back before the next append), so the lines read at an earlier check stay and only the bytes after
    // them are read: the year log of a long run holds hundreds of thousands of lines.
    const TReadLog& linesOf(const std::string& path, int& undeciphered)
    {
        TReadLog& log = m_readLogs[path];
        std::string bytes = testsupport::readFileBytes(path);
        if (bytes.starts_with("\xFF\xFE")) {
            // Not converted yet (no append since): read as its readers read it, converted, and all again next time.
            EXPECT_EQ(readLogFile(path, bytes), TLogRead::Read);
            log = {};
            m_readLogs.erase(path);
            m_olderRead = {};
            return linesIn(bytes, m_olderRead, undeciphered);
        }
        if (bytes.size() < log.end) {
            ADD_FAILURE() << path << " shrank below its lines read before";
            log = {};
        }
        return linesIn(bytes, log, undeciphered);
    }
    // The record lines of a change log (counted only), read as linesOf reads a year log.
    const TReadLog& changeLinesOf(const std::string& path)
    {
        TReadLog& log = m_readLogs[path];
        std::string bytes = testsupport::readFileBytes(path);
        int undeciphered = 0;
        if (bytes.starts_with("\xFF\xFE")) {
            // Read as its readers read it, converted in memory.
            EXPECT_EQ(readLogFile(path, bytes), TLogRead::Read);
            log = {};
            m_readLogs.erase(path);
            m_olderRead = {};
            return linesIn(bytes, m_olderRead, undeciphered, false);
        }
        if (bytes.size() < log.end) {
            ADD_FAILURE() << path << " shrank below its lines read before";
            log = {};
        }
        return linesIn(bytes, log, undeciphered, false);
    }
    // Every line of a year log must decipher to a history line: one that does not is lost to every reader, which
    // passes over it. A change log's lines are only counted.
    const TReadLog& linesIn(const std::string& bytes, TReadLog& log, int& undeciphered, bool history = true)
    {
        for (std::size_t at = log.end; at < bytes.size();) {
            const std::size_t lineEnd = bytes.find("\r\n", at);
            if (lineEnd == std::string::npos)
                break; // a piece at the end: no line
            std::string line = bytes.substr(at, lineEnd - at);
            at = log.end = lineEnd + 2;
            if (line == "\x01" || isLogLinePiece(line + "\r"))
                continue;
            const std::string raw = line.substr(0, 60);
            decodeLogLine(line);
            if (!history) {
                if (const std::size_t tab = line.find('\t'); tab != std::string::npos)
                    ++log.counts[line.substr(tab + 1)];
                continue;
            }
            auto items = itemsOf(line);
            if (items["a"].empty()) {
                ++undeciphered;
                ADD_FAILURE() << "a line that does not decipher to a history line: " << raw;
                continue;
            }
            log.facts.push_back({.action = items["a"],
                                 .id = idOfHead(items["o"]),
                                 .pieces = items["cnt"].empty() ? 1 : std::atol(items["cnt"].c_str()),
                                 .holding = items["lig"],
                                 .endedHolding = items["prelig"],
                                 .stock = items["stock"]});
            ++log.counts[line];
            log.lines.push_back(std::move(line));
        }
        return log;
    }

    // Takes the saves told since the last check (whole ones only, each once): their lines by the log they go to.
    void takeToldSaves()
    {
        const std::string bytes = testsupport::readFileBytes(finishedSavesFile());
        std::string token;
        std::vector<std::pair<std::string, std::string>> lines; // of the save being read: log file, line
        bool whole = false;
        for (std::size_t at = m_toldRead; at < bytes.size();) {
            const std::size_t end = bytes.find('\n', at);
            if (end == std::string::npos)
                break;
            const std::string text = bytes.substr(at, end - at);
            at = end + 1;
            if (text.starts_with("#")) {
                token = text.substr(1);
                lines.clear();
                whole = true;
            } else if (text == ".") {
                if (whole && !token.empty() && m_toldTokens.insert(token).second) {
                    ++m_toldSaves;
                    for (auto& [file, line] : lines) {
                        ++(file.empty() ? m_toldRecords[line] : m_told[file][line]);
                        ++m_toldLines;
                    }
                }
                token.clear();
                lines.clear();
                whole = false;
                m_toldRead = at;
            } else if (const std::size_t tab = text.find('\t'); tab != std::string::npos && whole) {
                const bool change = text.starts_with("*\t");
                const std::string key = text.substr(0, tab);
                std::string line;
                const std::string hex = text.substr(tab + 1);
                for (std::size_t i = 0; whole && i + 1 < hex.size(); i += 2) {
                    const int high = hexDigitValue(hex[i]), low = hexDigitValue(hex[i + 1]);
                    whole = high >= 0 && low >= 0;
                    line += static_cast<char>(high * 16 + low);
                }
                whole = whole && hex.size() % 2 == 0;
                // A record line goes to the change log of the month of its change, which the save named: any.
                const std::string file = change ? std::string() : HistoryFileName(key);
                lines.emplace_back(file.empty() ? file : fs::path(file).lexically_normal().string(), std::move(line));
            } else {
                whole = false; // not a line of a told save: the save it belongs to is not taken
            }
        }
    }

    long heldByPersons(std::int32_t key)
    {
        long held = 0;
        const auto holdings = LoadHoldersOf(key, 0, false);
        for (const auto& h : *holdings)
            if (h->holderType == kHolderPerson)
                held += std::atol(h->quantity.c_str());
        return held;
    }

    std::vector<std::int32_t> m_keys; // K and the department's keys
    std::set<std::int64_t> m_importsHolders;
    std::int32_t m_pageKey = 0;
    std::int32_t m_pageCylinder = 0;
    std::unique_ptr<Station> m_station;
    std::unique_ptr<TKeysPage> m_keysPage;
    std::vector<std::int32_t> m_departmentKeys;
    std::map<std::string, TReadLog> m_readLogs;
    // What the saves the children told as finished asked to write: per year log, how often the told saves carry each
    // history line; how often they changed a record to each record line.
    std::map<std::string, std::unordered_map<std::string, int>> m_told;
    std::unordered_map<std::string, int> m_toldRecords;
    std::set<std::string> m_toldTokens;
    std::size_t m_toldRead = 0; // the bytes of the told saves' file taken
    int m_toldSaves = 0;
    long m_toldLines = 0;
    std::string m_finishedSaves; // the child's, until its op returns
    int m_finishedSaveCount = 0;
    std::vector<std::pair<std::string, std::string>> m_askedLines; // the child's since its last save: year, line
    std::map<std::string, std::string> m_fileRecords;              // the child's data file as last saved: by id
    TReadLog m_olderRead;                                          // of a log still in the UTF-16 form
    std::set<std::string> m_faults;
    bool m_replayDisagreed = false;
    std::map<std::int32_t, long> m_pieces; // in stock or held by persons, as at the start
    std::int32_t m_firstLoopId = 0;
    int m_seq = 0;
    TChildState* m_state = nullptr;
    int m_signalFd = -1;
    std::optional<TNobodyAnswers> m_nobody; // the child's, once the signal came
    bool m_oneKey = false;
    bool m_longRemarks = false;
    static inline long long g_appendStartSize = 0; // of the file the append in progress writes
    static inline std::string g_appendFile;
    YesHost m_yes;
    TScopedDialogHost m_host{&m_yes};
    TScopedService<IImportTransfers> m_imports{&importTransfersService()};
    TScopedService<IBulkToolServices> m_returns{&bulkToolServices()};
    TFields m_catalogue;
    std::unique_ptr<TImportModel> m_model;
};

TEST_F(CrashLoop, EveryKillLeavesTheNextOpeningAgreeing)
{
    std::mt19937 random(gOptions.seed);
    TFigures figures;
    double checking = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int kill = 0; kill < gOptions.kills; ++kill) {
        // A quarter of the kills fall inside a log append of a large save, a quarter right before a save's data
        // file, a quarter while the keys page meets what a second station holds, the others at any moment.
        TRound round;
        round.mode = static_cast<TKillMode>(kill % 4);
        const THeld held = static_cast<THeld>(std::uniform_int_distribution<int>(0, 2)(random));
        const bool releasedLater = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        const unsigned childSeed = static_cast<unsigned>(random());
        const int waitMs = std::uniform_int_distribution<int>(1, 400)(random);
        // A child the parent ends gets the desktop's SIGTERM in a third of the rounds (once or twice); every other
        // kill inside an append falls inside a real one; some rounds meet failing reads, a key held by 1,000, or
        // logs in the earlier program's form.
        const int endDraw = std::uniform_int_distribution<int>(0, 5)(random);
        if (round.mode == TKillMode::AnyMoment || round.mode == TKillMode::AtALock)
            round.end = endDraw == 0 ? TEnd::Term : endDraw == 1 ? TEnd::TermTwice : TEnd::Kill;
        round.realAppend = round.mode == TKillMode::InsideAppend && (kill / 4) % 2 == 1;
        round.readFaults = std::uniform_int_distribution<int>(0, 3)(random) == 0;
        round.oneKey = std::uniform_int_distribution<int>(0, 2)(random) == 0;
        const int olderForm = std::uniform_int_distribution<int>(0, 23)(random); // 1-3: a variant of the old form
        // Most rounds from the old form meet failing reads too, among them the reads of the log's conversion.
        round.readFaults = round.readFaults || olderForm == 1 || olderForm == 2;
        const int secondSignalMs = std::uniform_int_distribution<int>(20, 100)(random);
        const int intoAppendUs = std::uniform_int_distribution<int>(0, 3000)(random);
        m_state->op = -1;
        m_state->step = 0;
        m_state->ops = 0;
        m_state->aimed = 0;
        m_state->atLock = 0;
        m_state->inAppend = 0;
        m_state->sameOpRun = 0;
        m_state->openFailed = 0;
        m_state->lastBox[0] = 0;
        clock.set(clock.now() + std::chrono::minutes(10));
        if (olderForm >= 1 && olderForm <= 3 && toOlderForm(olderForm))
            ++figures.olderForm;
        figures.readFaults += round.readFaults;
        figures.oneKey += round.oneKey;
        const pid_t child = ::fork();
        if (child == 0)
            childLoop(childSeed, round);
        ASSERT_GT(child, 0);
        int status = 0;
        const auto waitForEnd = [&](int tenthsOfASecond) {
            for (int i = 0; i < tenthsOfASecond * 10 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
                ::usleep(10000);
            return ::waitpid(child, &status, WNOHANG) != 0;
        };
        bool endedLate = false;
        // Ends the child as the round says: a SIGTERM must end it within seconds, however the second one falls.
        const auto endChild = [&] {
            if (round.end == TEnd::Kill) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                return;
            }
            ::kill(child, SIGTERM);
            if (round.end == TEnd::TermTwice) {
                ::usleep(static_cast<useconds_t>(secondSignalMs) * 1000);
                ::kill(child, SIGTERM);
            }
            if (!waitForEnd(300)) {
                endedLate = true;
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
            }
        };
        if (round.mode == TKillMode::AtALock) {
            // Killed at a random moment of the keys page's saves, with what the station holds released before or
            // never. Taken once the child has opened the client, however long a loaded machine takes: taken during
            // the opening, what the station holds may outlast the opening's attempts at the write access (it is held
            // until the child ends, and a SIGTERM's child ends only after them), and with nobody there to try again
            // the opening fails. Given back whether or not the station said it took it.
            const auto opening = std::chrono::steady_clock::now();
            while (m_state->op < 0 && std::chrono::steady_clock::now() - opening < std::chrono::minutes(2))
                ::usleep(1000);
            (void)hold(held, true);
            if (releasedLater) {
                ::usleep(static_cast<useconds_t>(waitMs) * 1000);
                (void)hold(held, false);
            }
            ::usleep(static_cast<useconds_t>(waitMs) * 1000);
            const bool waiting = m_state->atLock != 0;
            endChild();
            if (waiting)
                ++figures.atLock;
            if (!releasedLater)
                (void)hold(held, false);
        } else if (round.realAppend) {
            // Killed inside a real append of the department's saves (up to several MB), a random time into it.
            for (int i = 0; i < 300000 && m_state->inAppend == 0 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
                ::usleep(100);
            ::usleep(static_cast<useconds_t>(intoAppendUs));
            const bool inside = m_state->inAppend != 0;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            if (inside && m_state->inAppend != 0) {
                m_state->aimed = 1;
                ++figures.insideRealAppend;
            }
        } else if (round.mode != TKillMode::AnyMoment) {
            // The child ends itself where it is aimed; one that never gets so far is killed after a while.
            if (!waitForEnd(300)) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
            }
        } else {
            // From the child's first op on: its opening of the client is the next run's, checked on its own.
            for (int i = 0; i < 1000 && m_state->op < 0; ++i)
                ::usleep(1000);
            ::usleep(static_cast<useconds_t>(waitMs) * 1000);
            endChild();
        }
        ++figures.kills;
        ++figures.ends[static_cast<int>(round.end)];
        const std::string where = std::string(m_state->op < 0 ? "starting" : kOpNames[m_state->op]) + ", " +
                                  kStepNames[m_state->step] + (m_state->atLock ? ", at a lock" : "");
        ++figures.where[where];
        if (m_state->openFailed) {
            ++figures.otherFaults;
            ADD_FAILURE() << "round " << kill << " " << where << ": the child could not open the client";
        }
        if (round.end == TEnd::Kill) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child saved until it was killed";
        } else if (endedLate || !WIFEXITED(status) || WEXITSTATUS(status) != kEndedBySignal) {
            ++figures.otherFaults;
            ADD_FAILURE() << "after " << kEndNames[static_cast<int>(round.end)] << " " << where << ": the child "
                          << (endedLate ? "still ran after 30 s" : "did not end as the program ends on the signal")
                          << " (status " << status << ")";
        } else if (!round.readFaults && fs::exists(journal())) {
            ++figures.otherFaults;
            ADD_FAILURE() << "after " << kEndNames[static_cast<int>(round.end)] << " " << where
                          << ": the child ended with its journal left";
        }
        if (round.mode == TKillMode::InsideAppend || round.mode == TKillMode::BeforeDataFile) {
            ++figures.aimedRounds;
            if (!m_state->aimed) {
                ++figures.missed;
                std::printf("round %d (%s) missed its aim: %s after %d ops, the same op %d times without a change, "
                            "last box \"%.120s\"\n",
                            kill, round.mode == TKillMode::InsideAppend ? "inside an append" : "before a data file",
                            where.c_str(), m_state->ops, m_state->sameOpRun, m_state->lastBox);
            }
        }
        if (round.mode == TKillMode::InsideAppend && m_state->aimed)
            ++figures.stoppedInAppend;
        else if (round.mode == TKillMode::BeforeDataFile && m_state->aimed)
            ++figures.beforeDataFile;
        if (anyLogEndsInAPiece())
            ++figures.torn;

        const auto t0 = std::chrono::steady_clock::now();
        if (round.readFaults && round.mode == TKillMode::InsideAppend) {
            // The settle of the piece the kill left meets failing reads first; the opening after it completes it.
            setLogReadFaultForTesting(
                [faults = std::minstd_rand(childSeed)](std::size_t) mutable { return faults() % 3 == 0; });
            reopenClient();
            (void)completeHistoryJournal(db);
            setLogReadFaultForTesting({});
        }
        reopenAsNextRun();
        if (!db.isOpen()) {
            // Said with its reason; the next opening is tried after a while, and the run ends if it fails too.
            ++figures.otherFaults;
            ADD_FAILURE() << "after a kill " << where << ": the data file did not open: " << db.getLoadErrorText();
            ::sleep(3);
            reopenAsNextRun();
            if (!db.isOpen())
                break;
        }
        checkAfterOpening(figures, where);
        // What the second station gave back is free: a lock it still held would refuse every run over all records.
        if (const std::string other = db.itemsLock() ? db.itemsLock()->findOtherHolder() : std::string();
            !other.empty()) {
            ++figures.otherFaults;
            ADD_FAILURE() << "round " << kill << " (" << kEndNames[static_cast<int>(round.end)] << ", "
                          << static_cast<int>(round.mode) << ", held " << static_cast<int>(held) << ", released "
                          << (releasedLater ? "before" : "after") << " the end) " << where << ": " << other
                          << " still holds a lock after giving everything back: "
                          << testsupport::readFileBytes(db.itemsLock()->lockFilePath()) << " station said: "
                          << (m_station->messages.empty() ? std::string() : m_station->messages.back());
        }
        checking += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (::testing::Test::HasFatalFailure())
            break;
        if (figures.kills % 10 == 0) { // a long run's figures so far
            std::printf("after %d kills: torn %d, lost %d, doubled %d, other faults %d, missed %d\n", figures.kills,
                        figures.torn, figures.lost, figures.doubled, figures.otherFaults, figures.missed);
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("crash loop: seed %u, %d kills in %.1f s (%d inside a log append of a large save, %d of them inside "
                "a real one; %d right before a save's data file, %d waiting for what a second station held)\n",
                gOptions.seed, figures.kills, seconds, figures.stoppedInAppend, figures.insideRealAppend,
                figures.beforeDataFile, figures.atLock);
    std::printf("  ended by:");
    for (int end = 0; end < static_cast<int>(TEnd::Count); ++end)
        std::printf(" %s %d", kEndNames[end], figures.ends[end]);
    std::printf("\n  rounds from logs in the UTF-16 form %d, with failing reads %d, with a key held by 1,000 %d; "
                "largest append %lld bytes\n",
                figures.olderForm, figures.readFaults, figures.oneKey, m_state->largestAppend);
    std::printf("  (%.1f s of it opening and checking)\n", checking);
    std::printf("  where they fell (op, last save step reached):\n");
    for (const auto& [where, n] : figures.where)
        std::printf("    %4d  %s\n", n, where.c_str());
    std::printf("  ops run to their end:");
    for (int op = 0; op < static_cast<int>(Op::Count); ++op)
        std::printf(" %s %d", kOpNames[op], m_state->done[op]);
    std::printf("\n");
    std::printf("  torn (a log ending in a piece of a line after the kill): %d\n", figures.torn);
    std::printf("  missed their aim: %d of %d rounds aimed at an append or a data file's step\n", figures.missed,
                figures.aimedRounds);
    std::printf("  saves told as finished: %d with %ld lines, each checked after every kill (%ld checks)\n",
                m_toldSaves, m_toldLines, figures.toldLinesChecked);
    std::printf("  lost: %d, doubled: %d, undeciphered lines: %d, other faults: %d\n", figures.lost, figures.doubled,
                figures.undeciphered, figures.otherFaults);
    // A round that misses its aim checks nothing of what it was aimed at: more than one in eight is a fault of the
    // test (or of a save that stopped saving).
    EXPECT_LE(figures.missed * 8, figures.aimedRounds) << "too many rounds missed their aim";
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc)
            gOptions.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--kills" && i + 1 < argc)
            gOptions.kills = std::atoi(argv[++i]);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
