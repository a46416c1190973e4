// Several workstations as real processes on one data folder. Each helper answers one line per command, so the
// test decides every step's order; nothing sleeps.
#include "MiniDBTestSupport.h"
#include "support/TestPaths.h"

#include "foundation/DateClock.h"
#include "foundation/LogFilesUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/HistoryUnit.h"
#include "store/MiniDBTexts.h"

#include "platform/FileLock.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace
{

// One workstation: the dbclient helper on the data file as user@host (and instance, when given).
class Workstation : public testsupport::LineChild
{
public:
    Workstation(const std::string& dataFile, const std::string& user, const std::string& host,
                const std::string& instance = {})
        : LineChild(std::string(TEST_PROGS_DIR) + "/store_dbclient", arguments(dataFile, user, host, instance))
    {
    }

    // Sends a command; answers its reply line. Message lines before it are collected.
    std::string send(const std::string& command)
    {
        post(command);
        return reply();
    }
    std::string reply()
    {
        for (;;) {
            std::string line = readLine();
            if (line.rfind("message ", 0) == 0) {
                messages.push_back(line.substr(8));
                continue;
            }
            return line;
        }
    }

    std::vector<std::string> messages;

private:
    static std::vector<std::string> arguments(const std::string& dataFile, const std::string& user,
                                              const std::string& host, const std::string& instance)
    {
        std::vector<std::string> args{dataFile, user, host};
        if (!instance.empty())
            args.push_back(instance);
        return args;
    }
};

class MultiProcessTest : public MiniDBTestBase
{
protected:
    std::string sample() { return testsupport::copyFixture("store/sample.cvd", dir); }
};

const std::string kNineWaits = "waited 300,300,300,300,300,300,300,300,300";

TEST_F(MultiProcessTest, WriteAccessIsRefusedAfterTenAttemptsAndGrantedWhenTheHolderIsKilled)
{
    const std::string path = sample();
    Workstation anna(path, "anna", "pc1");
    Workstation bert(path, "bert", "pc2");
    ASSERT_TRUE(anna.ready());
    ASSERT_TRUE(bert.ready());
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");

    // The first attempt at once, nine more after a wait of 300 ms each.
    ASSERT_EQ(anna.send("begin"), "begin 1");
    EXPECT_EQ(bert.send("begin"), "begin 0 " + kNineWaits);
    // Asked whether to wait on, with the holder named; the station's box answers OK, which is no "Try again".
    ASSERT_EQ(bert.messages.size(), 1u);
    std::string asked = MiniDBTextParam(13, "anna@pc1") + "\r" + MiniDBText(14);
    std::replace(asked.begin(), asked.end(), '\r', '|');
    EXPECT_EQ(bert.messages[0], asked);

    // This process is a third workstation: refused as well, asked once.
    TMiniDB local;
    setWorkstationNames("carl", "pc3");
    EXPECT_FALSE(local.openFile(path, "Clavora")); // loading needs the write access
    EXPECT_EQ(ui.waits.size(), 9u * 2);            // the record-lock read on open tried too, without asking again
    EXPECT_EQ(ui.dialogs().requests().size(), 1u);
    ForgetWriteAccessWaitGivenUp();

    // Handed over in order when the holder ends its write access.
    EXPECT_EQ(anna.send("end"), "end");
    EXPECT_EQ(bert.send("begin"), "begin 1");
    EXPECT_EQ(anna.send("begin"), "begin 0 " + kNineWaits);
    EXPECT_EQ(bert.send("end"), "end");
    ASSERT_EQ(anna.send("begin"), "begin 1");

    // The holder dies while bert waits between two attempts: the next attempt gets the lock.
    bert.post("begin step");
    EXPECT_EQ(bert.reply(), "wait 300");
    anna.kill();
    EXPECT_EQ(bert.send("go"), "begin 1 waited 300");
    EXPECT_EQ(bert.send("end"), "end");
    EXPECT_EQ(bert.send("quit"), "bye");
}

// The write-access question as a station shows it on one line: the holder named, or nobody.
std::string accessQuestion(const std::string& holder)
{
    std::string text = (holder.empty() ? MiniDBText(12) : MiniDBTextParam(13, holder)) + "\r" + MiniDBText(14);
    std::replace(text.begin(), text.end(), '\r', '|');
    return text;
}

// Before, the question named the station the record-lock file made likely: one that only edited a record, or whose
// release waited for the write access, was said to save while another saved. Now the holder of the write access is
// named, or nobody where its name cannot be known (a holder of an earlier build leaves the lock file empty; one that
// died leaves a name that no running station has).
TEST_F(MultiProcessTest, TheWriteAccessQuestionNeverNamesAStationThatOnlyHoldsARecord)
{
    const std::string path = sample();
    Workstation anna(path, "anna", "pc1");
    Workstation bert(path, "bert", "pc2");
    Workstation carl(path, "carl", "pc3");
    for (Workstation* station : {&anna, &bert, &carl})
        ASSERT_EQ(station->send("open"), "open 1");

    // bert edits record 5 while anna saves.
    ASSERT_EQ(bert.send("lockids 5"), "locked");
    ASSERT_EQ(anna.send("begin"), "begin 1");
    EXPECT_EQ(carl.send("begin"), "begin 0 " + kNineWaits);
    EXPECT_EQ(carl.messages, std::vector<std::string>{accessQuestion("anna@pc1")});

    // bert's release waits for anna's write access: still anna saves.
    EXPECT_EQ(bert.send("unlock 5"), "unlock");
    ASSERT_EQ(testsupport::readFileBytes(path + ".wpi"), "bert@pc2=5\r\n");
    carl.messages.clear();
    ASSERT_EQ(carl.send("next"), "next");
    EXPECT_EQ(carl.send("begin"), "begin 0 " + kNineWaits);
    EXPECT_EQ(carl.messages, std::vector<std::string>{accessQuestion("anna@pc1")});

    // Given back, the name goes; bert's release is made at its next write access, and now bert saves.
    EXPECT_EQ(anna.send("end"), "end");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpf"), "");
    ASSERT_EQ(bert.send("lockids 7"), "locked");
    ASSERT_EQ(bert.send("begin"), "begin 1");
    carl.messages.clear();
    ASSERT_EQ(carl.send("next"), "next");
    EXPECT_EQ(carl.send("begin"), "begin 0 " + kNineWaits);
    EXPECT_EQ(carl.messages, std::vector<std::string>{accessQuestion("bert@pc2")});
    EXPECT_EQ(bert.send("end"), "end");

    // A station of an earlier build takes the access as it always did, emptying the file: nobody is named, though
    // bert still holds record 7.
    {
        FileLock earlier;
        FileLockOptions options;
        options.truncate = true;
        ASSERT_EQ(earlier.acquire(path + ".wpf", options), LockOutcome::Acquired);
        carl.messages.clear();
        ASSERT_EQ(carl.send("next"), "next");
        EXPECT_EQ(carl.send("begin"), "begin 0 " + kNineWaits);
        EXPECT_EQ(carl.messages, std::vector<std::string>{accessQuestion("")});
    }

    // anna dies while she saves: her name stays in the file, but names nobody to whoever meets the next holder.
    ASSERT_EQ(anna.send("begin"), "begin 1");
    anna.kill();
    ASSERT_EQ(testsupport::readFileBytes(path + ".wpf"), "anna@pc1\r\n");
    {
        FileLock keepsTheFile; // takes the access without touching the file
        ASSERT_EQ(keepsTheFile.acquire(path + ".wpf"), LockOutcome::Acquired);
        carl.messages.clear();
        ASSERT_EQ(carl.send("next"), "next");
        EXPECT_EQ(carl.send("begin"), "begin 0 " + kNineWaits);
        EXPECT_EQ(carl.messages, std::vector<std::string>{accessQuestion("")});
    }
    ASSERT_EQ(carl.send("next"), "next");
    EXPECT_EQ(carl.send("begin"), "begin 1");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpf"), "carl@pc3\r\n");
    EXPECT_EQ(carl.send("end"), "end");
    EXPECT_EQ(bert.send("quit"), "bye");
    EXPECT_EQ(carl.send("quit"), "bye");
}

TEST_F(MultiProcessTest, RecordLockConflictNamesTheHolderAndChangesNothing)
{
    const std::string path = sample();
    Workstation anna(path, "anna", "pc1");
    Workstation bert(path, "bert", "pc2");
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");

    ASSERT_EQ(anna.send("begin"), "begin 1");
    ASSERT_EQ(anna.send("lock 5"), "lock 1");
    ASSERT_EQ(anna.send("end"), "end");
    const std::string held = testsupport::readFileBytes(path + ".wpi");
    ASSERT_EQ(held, "anna@pc1=5\r\n");
    const FileStat stamp = statFile(path + ".wpi");

    EXPECT_EQ(bert.send("lockids 5 7"), "refused anna@pc1");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), held);
    EXPECT_EQ(statFile(path + ".wpi"), stamp);
    EXPECT_EQ(bert.send("lockids 7"), "locked");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "anna@pc1=5\r\nbert@pc2=7\r\n");

    // Through the database object the write access is returned and the refusal shown once the record bert still
    // holds is given back too: an open box must not keep anna from that record.
    ASSERT_EQ(bert.send("begin"), "begin 1");
    EXPECT_EQ(bert.send("lock 5"), "lock 0");
    EXPECT_TRUE(bert.messages.empty());
    EXPECT_EQ(bert.send("unlock 7"), "unlock");
    ASSERT_EQ(bert.messages.size(), 1u);
    EXPECT_EQ(bert.messages[0], MiniDBText(3) + "|" + MiniDBTextParam(5, "anna@pc1") + "||" + MiniDBText(6));
    EXPECT_EQ(anna.send("begin"), "begin 1");
    EXPECT_EQ(anna.send("unlock 5"), "unlock");
    EXPECT_EQ(anna.send("end"), "end");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "");

    // A workstation that ends releases its record locks.
    EXPECT_EQ(bert.send("quit"), "bye");
    EXPECT_EQ(anna.send("quit"), "bye");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "");
}

// A release the write access refuses (another workstation saves just then) is made at this workstation's next write
// access, or by its retry timer while it waits; until then the others' refusals say that the program there could not
// give its lock back yet, not that an input is under way.
TEST_F(MultiProcessTest, ALockGivenBackWhileAnotherSavesGoesAtTheNextWriteAccess)
{
    const std::string path = sample();
    Workstation anna(path, "anna", "pc1");
    Workstation bert(path, "bert", "pc2");
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");
    const std::string notGivenBack = MiniDBTextParam(16, "bert@pc2");
    for (const bool byTimer : {false, true}) {
        SCOPED_TRACE(byTimer ? "retry timer" : "next write access");
        ASSERT_EQ(bert.send("begin"), "begin 1");
        ASSERT_EQ(bert.send("lock 5"), "lock 1");
        ASSERT_EQ(bert.send("end"), "end");

        ASSERT_EQ(anna.send("begin"), "begin 1");
        bert.messages.clear();
        EXPECT_EQ(bert.send("unlock 5"), "unlock");
        EXPECT_TRUE(bert.messages.empty());
        EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "bert@pc2=5\r\n");
        EXPECT_EQ(bert.send("timer"), "timer 1");
        EXPECT_EQ(anna.send("end"), "end");

        // anna's bulk tool and record edit are refused meanwhile, told why.
        anna.messages.clear();
        EXPECT_EQ(anna.send("lockall"), "lockall refused bert@pc2");
        ASSERT_EQ(anna.send("begin"), "begin 1");
        EXPECT_EQ(anna.send("lock 5"), "lock 0");
        EXPECT_EQ(anna.messages, (std::vector<std::string>{MiniDBText(17) + "|" + notGivenBack + "|" + MiniDBText(6),
                                                           MiniDBText(3) + "|" + notGivenBack + "||" + MiniDBText(6)}));

        if (byTimer) {
            EXPECT_EQ(bert.send("retry"), "retry 0");
        } else {
            EXPECT_EQ(bert.send("begin"), "begin 1");
            EXPECT_EQ(bert.send("end"), "end");
        }
        EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "");
        EXPECT_EQ(bert.send("timer"), "timer 0");
        EXPECT_EQ(anna.send("lockall"), "lockall ok");
    }

    // Locked again while its release waits, the record stays bert's, and its next unlock gives it back.
    ASSERT_EQ(bert.send("begin"), "begin 1");
    ASSERT_EQ(bert.send("lock 5"), "lock 1");
    ASSERT_EQ(bert.send("end"), "end");
    ASSERT_EQ(anna.send("begin"), "begin 1");
    EXPECT_EQ(bert.send("unlock 5"), "unlock");
    EXPECT_EQ(anna.send("end"), "end");
    EXPECT_EQ(bert.send("lock 5"), "lock 1");
    EXPECT_EQ(bert.send("timer"), "timer 0");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "bert@pc2=5\r\n");
    EXPECT_EQ(bert.send("unlock 5"), "unlock");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "");
    EXPECT_EQ(bert.send("quit"), "bye");
    EXPECT_EQ(anna.send("quit"), "bye");
}

// A record given back while another workstation saves: with nothing to save (an edit cancelled) the release waits
// for nobody and nothing is told, as nothing failed; it goes by the retry timer. Where a change stayed unsaved, the
// save waits for the write access as any save does, and its failure is told; the change goes with the next save.
TEST_F(MultiProcessTest, ALockGivenBackWhileAnotherSavesCostsNoFalseMessage)
{
    const std::string path = sample();
    Workstation anna(path, "anna", "pc1");
    Workstation bert(path, "bert", "pc2");
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "a cached change" : "nothing to save");
        ASSERT_EQ(bert.send("begin"), "begin 1");
        ASSERT_EQ(bert.send("lock 5"), "lock 1");
        ASSERT_EQ(bert.send("end"), "end");
        if (changed) {
            ASSERT_EQ(bert.send("set 5 r von bert"), "set");
        }

        ASSERT_EQ(anna.send("begin"), "begin 1");
        bert.messages.clear();
        if (changed) {
            EXPECT_EQ(bert.send("unlock 5"), "unlock " + kNineWaits);
            EXPECT_EQ(bert.messages, std::vector<std::string>{MiniDBText(1) + "|" + path});
        } else {
            EXPECT_EQ(bert.send("unlock 5"), "unlock");
            EXPECT_TRUE(bert.messages.empty());
        }
        EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "bert@pc2=5\r\n");
        EXPECT_EQ(bert.send("timer"), "timer 1");
        EXPECT_EQ(anna.send("end"), "end");
        EXPECT_EQ(bert.send("retry"), "retry 0");
        EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "");
        EXPECT_EQ(bert.messages.size(), changed ? 1u : 0u) << "the release itself tells nothing";
    }
    EXPECT_EQ(bert.send("save"), "saved");
    EXPECT_EQ(anna.send("reload"), "reload 1 counters 2 2");
    EXPECT_EQ(anna.send("get 5 r"), "value von bert");
    EXPECT_EQ(bert.send("quit"), "bye");
    EXPECT_EQ(anna.send("quit"), "bye");
}

TEST_F(MultiProcessTest, LocksOfAKilledInstanceOfTheSameWorkstationAreReleased)
{
    const std::string path = sample();
    Workstation first(path, "anna", "pc1", "A1");
    Workstation second(path, "anna", "pc1", "B2");
    ASSERT_EQ(first.send("open"), "open 1");
    ASSERT_EQ(second.send("open"), "open 1");
    ASSERT_EQ(first.send("lockids 5"), "locked");

    // A living instance blocks the other one; messages show both as the same workstation.
    EXPECT_EQ(second.send("lockids 5 7"), "refused anna@pc1@@A1");
    ASSERT_EQ(second.send("begin"), "begin 1");
    EXPECT_EQ(second.send("lock 5"), "lock 0");
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_EQ(second.messages[0], MiniDBText(3) + "|" + MiniDBTextParam(5, "anna@pc1") + "||" + MiniDBText(6));

    first.kill();
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "anna@pc1@@A1=5\r\n"); // nothing ran to remove it
    EXPECT_EQ(second.send("lockids 5"), "locked");
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "anna@pc1@@B2=5\r\n");

    // Another workstation cannot tell whether an instance of anna's lives: its lines stay for it.
    Workstation bert(path, "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    EXPECT_EQ(bert.send("lockids 5"), "refused anna@pc1@@B2");
    EXPECT_EQ(second.send("quit"), "bye");
    EXPECT_EQ(bert.send("quit"), "bye");
}

TEST_F(MultiProcessTest, RecordLockOfAKilledWorkstationIsTakenOverAndLogged)
{
    const std::string path = sample();
    Workstation bert(path, "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    ASSERT_EQ(bert.send("lockids 5"), "locked");
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));

    // A living holder refuses.
    std::int32_t ticket = 0;
    ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
    EXPECT_FALSE(db.lockItem(5, false, ticket, false));
    EXPECT_FALSE(db.hasWriteAccess());

    // Gone without a word: its line stays in the file, but its presence mark went with the process.
    bert.kill();
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "bert@pc2=5\r\n");
    const int from = gStatusLog->count();
    ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
    EXPECT_TRUE(db.lockItem(5, false, ticket, false));
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "anna@pc1=5\r\n");
    ASSERT_EQ(countLogEntries("ItemsLock.setDBAccess()", from), 1);
    for (int i = from; i < gStatusLog->count(); ++i) {
        const TStatusEntry& entry = gStatusLog->entry(i);
        if (entry.functionName == "ItemsLock.setDBAccess()") {
            EXPECT_EQ(entry.detail, "(holder gone, its record locks removed) bert@pc2=5");
            EXPECT_EQ(entry.info, path + ".wpi");
        }
    }
    db.unlockItem(5);
    db.endWriteAccess(ticket);
    EXPECT_TRUE(ui.errorBoxes().empty());
}

// A save that fails says so once the write access is given back: another workstation can write while the clerk
// reads the message.
TEST_F(MultiProcessTest, AFailedSaveIsShownWithTheWriteAccessGivenBack)
{
    const std::string path = sample();
    Workstation bert(path, "bert", "pc2");
    ASSERT_EQ(bert.send("open"), "open 1");
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    class WhileOpen : public IDialogHost
    {
    public:
        explicit WhileOpen(Workstation& other) : m_other(other) {}
        TDialogAnswer execute(const TDialogRequest& request) override
        {
            texts.push_back(request.text);
            answers.push_back(m_other.send("begin"));
            answers.push_back(m_other.send("end"));
            return {mrOk, {}, false};
        }
        std::vector<std::string> texts, answers;

    private:
        Workstation& m_other;
    } host(bert);
    const TScopedDialogHost scoped(&host);
    const std::int32_t id = db.newRecord(2);
    db.setField(id, "n", std::string(4000, 'x'));
    {
        // No file of this process may grow: the save fails as on a full disk.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path));
        ::setrlimit(RLIMIT_FSIZE, &limited);
        db.flushCacheAndSaveDB();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    ASSERT_FALSE(host.texts.empty());
    for (std::size_t i = 0; i < host.texts.size(); ++i) {
        EXPECT_EQ(host.texts[i], MiniDBText(1) + "\r" + db.fileName());
        EXPECT_EQ(host.answers[2 * i], "begin 1") << "the other workstation writes while the message is open";
    }
    EXPECT_TRUE(db.isModified()) << "the next save tries again";
}

TEST_F(MultiProcessTest, SavedChangeIsReloadedAndAnUnchangedFileIsNotRead)
{
    const std::string path = sample();
    Workstation anna(path, "anna", "pc1");
    Workstation bert(path, "bert", "pc2");
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");
    EXPECT_EQ(anna.send("reload"), "reload 0 counters 1 1");

    ASSERT_EQ(bert.send("begin"), "begin 1");
    ASSERT_EQ(bert.send("reload"), "reload 0 counters 1 1");
    ASSERT_EQ(bert.send("set 2 n Neuer Name"), "set");
    ASSERT_EQ(bert.send("save"), "saved");
    ASSERT_EQ(bert.send("end"), "end");

    EXPECT_EQ(anna.send("reload"), "reload 1 counters 2 2");
    EXPECT_EQ(anna.send("get 2 n"), "value Neuer Name");

    // While this process holds the write access, an unchanged file is answered at once, without an attempt to
    // take the lock that reading it would need; a changed one cannot be read.
    {
        FileLock writer;
        ASSERT_EQ(writer.acquire(path + ".wpf"), LockOutcome::Acquired);
        EXPECT_EQ(anna.send("reload"), "reload 0 counters 2 2");
        std::string bytes = testsupport::readFileBytes(path);
        testsupport::writeFileBytes(path, bytes + "Extra=1\r\n");
        EXPECT_EQ(anna.send("reload"), "reload 3 counters 2 2 " + kNineWaits);
    }
    EXPECT_EQ(anna.send("reload"), "reload 1 counters 3 3");

    // The other way round, through the write-back of a changed current record.
    ASSERT_EQ(anna.send("begin"), "begin 1");
    ASSERT_EQ(anna.send("set 5 r von anna"), "set");
    ASSERT_EQ(anna.send("save"), "saved");
    ASSERT_EQ(anna.send("end"), "end");
    EXPECT_EQ(bert.send("get 5 r"), "value "); // nothing is re-read before the reload test
    EXPECT_EQ(bert.send("reload"), "reload 1 counters 2 3");
    // The unchanged current record follows the file.
    EXPECT_EQ(bert.send("get 5 r"), "value von anna");
    EXPECT_EQ(anna.send("quit"), "bye");
    EXPECT_EQ(bert.send("quit"), "bye");
}

// Several workstations change one counter and make records at the same time while another one reads.
class ConcurrentWritersTest : public MultiProcessTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ConcurrentWritersTest, EveryIncrementCountsEveryIdIsGivenOnceNoReaderSeesATornFile)
{
    const bool direct = GetParam();
    const std::string path = sample();
    {
        TMiniDB db; // written once, so that its "LastID" is right from the start
        ASSERT_TRUE(db.openFile(path, "Clavora"));
        db.setHeaderValue("FileTitle", "Z\xC3\xA4hler");
    }
    constexpr int kWorkers = 3;
    constexpr int kRounds = 45;
    constexpr std::int32_t kCounter = 2;
    std::vector<std::unique_ptr<Workstation>> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.push_back(std::make_unique<Workstation>(path, "user" + std::to_string(w), "pc" + std::to_string(w)));
        ASSERT_EQ(workers.back()->send("open"), "open 1");
    }
    if (direct) {
        ASSERT_EQ(workers[0]->send("direct"), "direct 1");
    }
    Workstation reader(path, "reader", "pc9");
    ASSERT_EQ(reader.send("open"), "open 1");

    // The raw bytes are only whole with the replacing save; a reader of the program reads under the write access.
    reader.post("watch " + std::to_string(kCounter) + (direct ? " locked" : " raw"));
    for (int w = 0; w < kWorkers; ++w)
        workers[w]->post("work " + std::to_string(kRounds) + " " + std::to_string(kCounter) + " w" + std::to_string(w));
    std::vector<int> ids;
    for (auto& worker : workers) {
        std::istringstream answer(worker->reply());
        std::string word, made;
        int refused = 0;
        answer >> word >> refused >> made;
        ASSERT_EQ(word, "worked");
        std::istringstream list(made);
        for (std::string id; std::getline(list, id, ',');)
            ids.push_back(std::stoi(id));
    }
    reader.post("stop");
    EXPECT_EQ(reader.reply(), "watched 1 ok");

    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kWorkers * (kRounds / 3)));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    EXPECT_EQ(db.getField(kCounter, "cnt"), std::to_string(kWorkers * kRounds));
    EXPECT_EQ(db.lastId(), ids.back());
    for (int id : ids) {
        EXPECT_GE(db.lineOfId(id), 0) << id;
        EXPECT_EQ(db.kindOfId(id), 5) << id;
        EXPECT_EQ(db.getField(id, "n").front(), 'w') << id;
    }
    EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "");
    for (auto& worker : workers)
        EXPECT_EQ(worker->send("quit"), "bye");
    EXPECT_EQ(reader.send("quit"), "bye");
}

INSTANTIATE_TEST_SUITE_P(SaveMethods, ConcurrentWritersTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InPlace" : "Replacing"; });

} // namespace

namespace
{

// The history lines of this year in the folder's default log.
std::vector<std::string> yearHistoryLines(const std::string& folder)
{
    resetAccessProtectionsForTesting();
    TLogFilesList logs;
    logs.setLocation(folder, std::string(kHistoryDefaultPrefix), ".cvl", false);
    std::vector<std::string> lines;
    if (const TStringList* read = logs.getLines(std::to_string(currentYearChecked())))
        for (int i = 0; i < read->count(); ++i)
            lines.push_back(read->strings(i));
    return lines;
}

} // namespace

// One data file under other names: a symbolic link to it, one to its folder, a hard link. The stations of the links
// take the one write access of the file and save into the file, which stays one, the links links; its history is one.
// A file with a second hard-linked name is saved by none of its names (a new file would part them), and each says so.
TEST_F(MultiProcessTest, TwoNamesOfOneDataFileLockAsOneAndNeverSplit)
{
    namespace fs = std::filesystem;
    const fs::path share = fs::path(dir.path()) / "share";
    fs::create_directories(share);
    const std::string data = (share / "Data.cvd").string();
    // Saved through a new file that replaces the old one (no "SaveMethod"), as a client is by default.
    testsupport::writeFileBytes(data, "LastID=2\r\nFileTitle=Names\r\nAppName=Clavora\r\nAppOptions=\r\n"
                                      "i=1,c=12\r\ni=2,c=2,n=Key\r\n");
    fs::create_symlink("Data.cvd", share / "Mandant.cvd");
    fs::create_directory_symlink(share, fs::path(dir.path()) / "link");
    {
        Workstation anna(data, "anna", "pc1");
        Workstation bert((share / "Mandant.cvd").string(), "bert", "pc2");
        Workstation carl((fs::path(dir.path()) / "link" / "Data.cvd").string(), "carl", "pc3");
        std::vector<Workstation*> stations{&anna, &bert, &carl};
        for (Workstation* station : stations)
            ASSERT_EQ(station->send("client"), "client 1");
        // Whoever holds the write access, the other names wait for it.
        for (Workstation* holder : stations) {
            ASSERT_EQ(holder->send("begin"), "begin 1");
            for (Workstation* other : stations) {
                if (other != holder) {
                    EXPECT_EQ(other->send("begin"), "begin 0 " + kNineWaits);
                }
            }
            ASSERT_EQ(holder->send("end"), "end");
            for (Workstation* other : stations)
                ASSERT_EQ(other->send("next"), "next");
        }
        for (Workstation* station : stations)
            station->messages.clear();
        ASSERT_EQ(bert.send("set 2 n Bert"), "set");
        ASSERT_EQ(bert.send("save"), "saved");
        ASSERT_EQ(anna.send("reload").substr(0, 8), "reload 1");
        EXPECT_EQ(anna.send("get 2 n"), "value Bert");
        ASSERT_EQ(carl.send("set 2 r Carl"), "set");
        ASSERT_EQ(carl.send("save"), "saved");
        ASSERT_EQ(bert.send("reload").substr(0, 8), "reload 1");
        EXPECT_EQ(bert.send("get 2 r"), "value Carl");
        for (Workstation* station : stations) {
            EXPECT_EQ(station->send("login"), "login 1");
            EXPECT_TRUE(station->messages.empty()) << station->messages.front();
            EXPECT_EQ(station->send("quit"), "bye");
        }
    }
    EXPECT_TRUE(fs::is_symlink(share / "Mandant.cvd"));
    EXPECT_EQ(fs::read_symlink(share / "Mandant.cvd"), "Data.cvd");
    EXPECT_TRUE(fs::is_symlink(fs::path(dir.path()) / "link"));
    EXPECT_EQ(fs::hard_link_count(data), 1u);
    EXPECT_FALSE(fs::exists(share / "Mandant.cvd.wpf")) << "one write lock for the file";
    EXPECT_FALSE(fs::exists(share / "Mandant.cvd.wpi"));
    const std::vector<std::string> history = yearHistoryLines(share.string());
    EXPECT_EQ(std::count_if(history.begin(), history.end(),
                            [](const std::string& line) { return line.starts_with("a=Login,"); }),
              3)
        << "the login of each name in the file's history";

    // A hard link: no name is the file's own, and a station by the other name would lock apart. Neither saves.
    const std::string second = (share / "Zweit.cvd").string();
    fs::create_hard_link(data, second);
    const std::string bytes = testsupport::readFileBytes(data);
    {
        Workstation dora(second, "dora", "pc4");
        Workstation anna(data, "anna", "pc1");
        for (auto [station, name] : {std::pair{&dora, second}, std::pair{&anna, data}}) {
            ASSERT_EQ(station->send("client"), "client 1");
            ASSERT_EQ(station->send("set 2 n Geteilt"), "set");
            ASSERT_EQ(station->send("save"), "saved");
            std::string told = MiniDBTextParam(21, name);
            std::replace(told.begin(), told.end(), '\r', '|');
            ASSERT_FALSE(station->messages.empty());
            EXPECT_EQ(station->messages.front(), told);
            EXPECT_EQ(station->send("quit"), "bye");
        }
    }
    EXPECT_EQ(fs::hard_link_count(data), 2u);
    EXPECT_TRUE(fs::equivalent(data, second));
    EXPECT_EQ(testsupport::readFileBytes(data), bytes);
}
