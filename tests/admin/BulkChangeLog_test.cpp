// What the bulk tools leave in the month's change log when one record (a building, a cylinder) changes links with
// many others: each changed record once, with the state the save wrote, and a log that rebuilds the saved file.
#include "BulkToolFixture.h"

#include "admin/Conversions.h"
#include "admin/KsToolUnit.h"
#include "admin/SpecialDeleteUnit.h"
#include "platform/AtomicFile.h"
#include "store/SaveSteps.h"
#include "store/ItemKinds.h"
#include "store/TimeBackUnit.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace admintest
{
namespace
{

constexpr int kMany = 12;

class BulkChangeLogTest : public BulkToolTest
{
protected:
    std::string travel() const { return folder() + "TimeTravel/"; }
    std::string monthFile(const char* extension) const { return travel() + "2024/2024-03" + extension; }
    // id -> record line of every record of a list.
    static std::map<std::int32_t, std::string> recordLines(const TMiniDB& base)
    {
        std::map<std::int32_t, std::string> out;
        const TQStringList* list = base.recordList();
        for (int i = 0; list && i < list->count(); ++i)
            if ((*list)[i].starts_with("i="))
                out[std::stoi((*list)[i].substr(2))] = (*list)[i];
        return out;
    }
};

// A wait panel that notes each move of its bar with the save step reached last.
struct StepPanel : IWaitPanel {
    explicit StepPanel(std::vector<std::pair<int, int>>& moves, const int& step) : moves(moves), step(step) {}
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressPos(int n) override { moves.emplace_back(step, n); }
    bool cancelled() const override { return false; }
    std::vector<std::pair<int, int>>& moves;
    const int& step;
};

struct TToolCase {
    const char* name;
    // Makes the records and answers the tool's questions; answers the record whose links change with all others.
    std::function<std::int32_t()> prepare;
    std::function<void()> run;
};

TEST_F(BulkChangeLogTest, EachRecordIsLoggedOnceAndTheLogRebuildsTheSavedFile)
{
    const auto linkedTo = [this](std::uint8_t kind, std::uint8_t hubKind, std::int32_t hub) {
        for (int i = 0; i < kMany; ++i)
            db.link(named(kind, "R" + std::to_string(i)), hub, kind, hubKind);
        return hub;
    };
    const TToolCase cases[] = {
        {"persons without keys",
         [&] {
             dialogs.answer(mrYes);
             return linkedTo(kKindPerson, kKindBuilding, named(kKindBuilding, "Haus"));
         },
         [] { (void)DeletePersonsWithoutKeys(); }},
        {"all persons",
         [&] {
             dialogs.answer(mrYes);
             return linkedTo(kKindPerson, kKindBuilding, named(kKindBuilding, "Haus"));
         },
         [] { (void)DeleteAllOfKind("Personen", kKindPerson, pgPersons, 0, "weg", {}, 0); }},
        {"all doors",
         [&] {
             dialogs.answer(mrYes);
             return linkedTo(kKindDoor, kKindBuilding, named(kKindBuilding, "Haus"));
         },
         [] { (void)DeleteAllOfKind("Türen", kKindDoor, pgDoors, 0, {}, {}, 0); }},
        {"all keys of a system",
         [&] {
             dialogs.answer(mrYes);
             const std::int32_t cylinder = inSystem(kKindCylinder, "Z", 1);
             for (int i = 0; i < kMany; ++i)
                 db.link(keyIn("K" + std::to_string(i), 1), cylinder, kKindKey, kKindCylinder);
             return cylinder;
         },
         [] { (void)DeleteAllOfKind("Schlüssel", kKindKey, pgKeys, 1, "weg", {}, 0); }},
        {"key-door links to key-cylinder links",
         [&] {
             dialogs.answer(mrYes);
             const std::int32_t cylinder = inSystem(kKindCylinder, "Z", 1);
             const std::int32_t door = named(kKindDoor, "T");
             db.link(door, cylinder, kKindDoor, kKindCylinder);
             for (int i = 0; i < kMany; ++i)
                 db.link(keyIn("K" + std::to_string(i), 1), door, kKindKey, kKindDoor);
             return cylinder;
         },
         [] { ConvertKeysCommand(); }},
        {"single keys to their cylinders",
         [&] {
             const std::int32_t cylinder = inSystem(kKindCylinder, "Z", 1);
             db.setField(cylinder, "k603", "A7");
             for (int i = 0; i < kMany; ++i)
                 (void)keyIn("K" + std::to_string(i), 1, "A7");
             return cylinder;
         },
         [] { SingleKeysCommand(); }},
    };
    db.attachChangeLog(nullptr);
    (void)startTimeback(db, travel());
    for (const TToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t hub = c.prepare();
        db.flushCacheAndSaveDB();
        const std::string hubBefore = recordLines(db)[hub];
        const std::size_t before = fileLines(monthFile(".tbl")).size();

        c.run();

        ASSERT_FALSE(db.isModified());
        const std::map<std::int32_t, std::string> saved = recordLines(*reopened());
        ASSERT_NE(saved.at(hub), hubBefore) << "the tool changed the links of the record";
        const std::vector<std::string> lines = fileLines(monthFile(".tbl"));
        std::map<std::int32_t, int> times;
        for (std::size_t i = before; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            const std::int32_t id = std::stoi(line.substr(line.find(';') + 1));
            ++times[id];
            EXPECT_EQ(line.substr(line.find('\t') + 1), saved.at(id)) << "the saved state of " << id;
        }
        for (const auto& [id, n] : times)
            EXPECT_EQ(n, 1) << "lines of " << id;
        EXPECT_EQ(times[hub], 1);

        TMiniDB past;
        ASSERT_TRUE(past.openFile(monthFile(".cvd"), "Clavora"));
        past.setPastState();
        ASSERT_TRUE(replayTimebackLog(past, monthFile(".tbl"), nowUtc(), true, nullptr, nullptr));
        EXPECT_EQ(recordLines(past), saved);
        past.closeDB();
    }
}

// Once the data file holds a change of every record, their lines go to the month's change log, seconds on a large
// client: the save's bar moves between the data file written and the change log written.
TEST_F(BulkChangeLogTest, TheBarMovesWhileTheChangeLogLinesAreAppended)
{
    constexpr int kKeys = 3000;
    {
        const TUpdateBracket many(db);
        for (int i = 0; i < kKeys; ++i)
            (void)keyIn("K" + std::to_string(i), 1);
    }
    db.attachChangeLog(nullptr);
    (void)startTimeback(db, travel());
    db.flushCacheAndSaveDB();
    std::vector<std::pair<int, int>> moves; // the save step reached last, the bar's position
    int step = 0;
    setWaitPanelFactory([&](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        return std::make_unique<StepPanel>(moves, step);
    });
    setSaveStepHook([&](TSaveStep reached) { step = static_cast<int>(reached); });
    EXPECT_EQ(ChangeKeySystemOfRecords(1, 2), kKeys);
    setSaveStepHook({});
    setWaitPanelFactory({});
    std::vector<int> appending;
    for (const auto& [reached, at] : moves)
        if (reached == static_cast<int>(TSaveStep::DataFileWritten))
            appending.push_back(at);
    EXPECT_GE(appending.size(), 3u) << "the data file written, then steps of the append";
    EXPECT_TRUE(std::is_sorted(appending.begin(), appending.end()));
    EXPECT_TRUE(std::any_of(appending.begin(), appending.end(), [](int at) { return at > 70 && at < 95; }));
}

// Before its journal is laid out, a save takes over the change lines buffered while the tool ran: a hundred
// megabytes when every record of a large client changed. The save's bar moves while they are taken, not only once
// they are all out of the buffer.
TEST_F(BulkChangeLogTest, TheBarMovesWhileTheBufferedChangeLinesAreTakenForTheJournal)
{
    constexpr int kKeys = 3000;
    {
        const TUpdateBracket many(db);
        for (int i = 0; i < kKeys; ++i)
            (void)keyIn("K" + std::to_string(i), 1);
    }
    db.attachChangeLog(nullptr);
    TTimebackLog* log = startTimeback(db, travel());
    ASSERT_NE(log, nullptr);
    db.flushCacheAndSaveDB();
    const auto buffered = [log] {
        int lines = 0;
        for (int i = 0; i < log->count(); ++i)
            lines += log->file(i)->bufferedLineCount();
        return lines;
    };
    // The bar's positions reached while every record's line still stood in the change log's buffer: logged, and
    // not yet taken over.
    struct TakingPanel : IWaitPanel {
        std::function<void(int)> moved;
        void setText(const std::string&) override {}
        void addCancelButton(const std::string&) override {}
        void setProgressMax(int) override {}
        void setProgressPos(int n) override { moved(n); }
        bool cancelled() const override { return false; }
    };
    std::vector<int> whileBuffered;
    setWaitPanelFactory([&](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        auto panel = std::make_unique<TakingPanel>();
        panel->moved = [&](int at) {
            if (buffered() >= kKeys)
                whileBuffered.push_back(at);
        };
        return panel;
    });
    EXPECT_EQ(ChangeKeySystemOfRecords(1, 2), kKeys);
    setWaitPanelFactory({});
    EXPECT_GE(whileBuffered.size(), 2u) << "the bar stood while the lines were taken over";
    EXPECT_TRUE(std::is_sorted(whileBuffered.begin(), whileBuffered.end()));
}

// A deletion of thousands of records writes as many history lines after the change log, seconds on a large client:
// the save's bar moves while they are appended, not only once they are all on disk.
TEST_F(BulkChangeLogTest, TheBarMovesWhileTheHistoryLinesAreAppended)
{
    constexpr int kPersons = 3000;
    {
        const TUpdateBracket many(db);
        for (int i = 0; i < kPersons; ++i)
            (void)named(kKindPerson, "P" + std::to_string(i));
    }
    db.flushCacheAndSaveDB();
    std::vector<std::pair<int, int>> moves; // the save step reached last, the bar's position
    int step = -1;
    setWaitPanelFactory([&](const std::string&, const std::string&) -> std::unique_ptr<IWaitPanel> {
        return std::make_unique<StepPanel>(moves, step);
    });
    setSaveStepHook([&](TSaveStep reached) { step = static_cast<int>(reached); });
    dialogs.answer(mrYes);
    EXPECT_EQ(DeletePersonsWithoutKeys(), kPersons);
    setSaveStepHook({});
    setWaitPanelFactory({});
    EXPECT_EQ(historyLines().size(), static_cast<std::size_t>(kPersons));
    // Past the change log's share, before the history lines are all written.
    std::set<int> appending;
    for (const auto& [reached, at] : moves)
        if (reached != static_cast<int>(TSaveStep::HistoryLineWritten) && at > 95 && at < 99)
            appending.insert(at);
    EXPECT_GE(appending.size(), 2u);
}

TEST_F(BulkChangeLogTest, ASaveOfManyRecordsGoesToItsLogsAndJournalInPiecesOfBoundedSize)
{
    // Persons with long remarks: the save's change-log lines, history lines and journal each run to several pieces.
    constexpr int kPersons = 400;
    const std::int32_t house = named(kKindBuilding, "Haus");
    std::map<std::int32_t, int> logged{{house, 0}};
    std::int32_t person = 0;
    for (int i = 0; i < kPersons; ++i) {
        person = named(kKindPerson, "P" + std::to_string(i));
        logged[person] = 0;
        db.setField(person, "Bem", std::string(2000, static_cast<char>('a' + i % 26)));
        db.link(person, house, kKindPerson, kKindBuilding);
    }
    db.attachChangeLog(nullptr);
    (void)startTimeback(db, travel());
    db.flushCacheAndSaveDB();
    const std::size_t before = fileLines(monthFile(".tbl")).size();
    dialogs.answer(mrYes);
    resetLargestWrite();

    EXPECT_EQ(DeletePersonsWithoutKeys(), kPersons);

    // A piece, and the longest line once more (the building's, in hexadecimal in the journal), at most.
    EXPECT_LE(largestWriteSinceReset(), TPieceWriter::kPieceBytes + 16 * 1024);
    // Every changed record logged once, as before.
    const std::vector<std::string> lines = fileLines(monthFile(".tbl"));
    for (std::size_t i = before; i < lines.size(); ++i)
        if (const std::size_t semicolon = lines[i].find(';'); semicolon != std::string::npos)
            ++logged[std::stoi(lines[i].substr(semicolon + 1))];
    for (const auto& [id, times] : logged)
        EXPECT_EQ(times, 1) << "lines of " << id;
    EXPECT_EQ(historyLines().size(), static_cast<std::size_t>(kPersons));
    EXPECT_FALSE(reopened()->isActive(person));
}

} // namespace
} // namespace admintest
