// The demo records of a client without keys or key holders: what is made, the hand-outs, the demo state that keeps
// everything off the disk, and the language of the invented names.
#include "store/CoreModelTestSupport.h"
#include "store/ItemKinds.h"
#include "support/TestPaths.h"

#include "foundation/CommaText.h"
#include "foundation/LogFilesUnit.h"
#include "handover/DemoData.h"
#include "handover/HandoverSession.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/LogFilesLock.h"
#include "store/MiniDBGuards.h"
#include "store/TimeBackUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Runs the demo data creation inside a nearly complete client: a database, history log, change
// log, logged-in user and language file, all in a temporary folder. The tests read the records
// back from memory and compare names with the lists that the creation draws from, using sets
// because the draws are random. Snapshots of the folder show whether anything reached the disk.
// The remaining tests cover a second run, clients that already hold keys or holders, and the
// English lists.
std::set<std::string> setOf(const std::vector<std::string>& v)
{
    return {v.begin(), v.end()};
}

class DemoDataTest : public CoreModelTest
{
protected:
    // The order matters: the sessions are reset before the user is set, and the history is started
    // before the login is logged. The flushes come before any test takes a snapshot, so that no
    // pending set-up data is written later and mistaken for demo data.
    void SetUp() override
    {
        CoreModelTest::SetUp();
        resetSession();
        resetHandoverSession();
        setLogFileErrorReport([](const std::string&) {});
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder());
        // These callbacks capture the fixture, so TearDown has to clear them before the object
        // goes away.
        shellContext().database = [this] { return &db; };
        shellContext().coreText = [](int n) { return CoreText(n); };
        // A fixed seed makes the draws repeatable; the seeded tests set their own seed afterwards.
        SeedDemoRandom(20240305);
        // The numbered texts (the demo remark) come from the shipped language file.
        (void)language.env().loadFile(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/Clavora.lng", false);

        user = named(kKindUser, "U");
        storeSession().LoggedInUserId = user;
        db.flushCacheAndSaveDB();
        HistoryLogLogin(kKindUser, user, "U");
        FlushHistoryLogs();
        // The client's change log, as a login starts it.
        (void)startTimeback(db, folder() + "TimeTravel/");
    }
    // Undoes SetUp roughly in reverse, with the base class last, because its database and folder
    // are used until then.
    void TearDown() override
    {
        shellContext().database = nullptr;
        shellContext().coreText = nullptr;
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
        setLogFileErrorReport(nullptr);
        resetHandoverSession();
        resetSession();
        CoreModelTest::TearDown();
    }

    std::string folder() const { return dir.path().string() + "/"; }

    // Every file below the client folder but the lock files, with its bytes and modification time.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> diskState() const
    {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> state;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            if (!entry.is_regular_file())
                continue;
            // Lock files are left out because taking and releasing access may change them without
            // any data being saved.
            const std::string ext = entry.path().extension().string();
            if (ext == ".wpf" || ext == ".wpi" || ext == ".lck" || ext == ".lock")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // The modification time is kept too, since a file rewritten with the same bytes would
            // otherwise go unnoticed.
            state[entry.path().string()] = {bytes, entry.last_write_time()};
        }
        return state;
    }

    std::vector<std::string> recordLines()
    {
        // Flushes the cache first so that the record lines include changes still waiting there.
        db.flushCache();
        std::vector<std::string> lines;
        for (int i = 0; i < db.recordList()->count(); ++i)
            lines.push_back((*db.recordList())[i]);
        return lines;
    }
    std::vector<std::int32_t> active(std::uint8_t kind)
    {
        TItemList list;
        (void)db.listActiveIdsOfClass(kind, list);
        return ids(list);
    }
    std::vector<std::string> names(std::uint8_t kind)
    {
        std::vector<std::string> out;
        for (std::int32_t id : active(kind))
            out.push_back(db.getField(id, "n"));
        return out;
    }
    // Pieces held per holder, over the holdings of every key.
    std::map<std::int64_t, int> heldPerHolder()
    {
        // Adds up quantities rather than counting entries, so a holder with one piece of each of
        // two keys gets 2. Holders without any piece do not appear in the map.
        std::map<std::int64_t, int> held;
        for (std::int32_t key : active(kKindKey)) {
            const auto holdings = LoadHoldersOf(key, 0, true);
            for (const auto& h : *holdings)
                held[h->holderId] += std::stoi(h->quantity);
        }
        return held;
    }

    std::int32_t user = 0;
};

// Run with several seeds: the rules hold whatever the draws are.
class DemoDataSeeds : public DemoDataTest, public testing::WithParamInterface<std::uint32_t>
{
};

TEST_P(DemoDataSeeds, AnEmptyClientGetsKeysHoldersDoorsAndIssues)
{
    // Replaces the seed from SetUp, so it must come before the creation.
    SeedDemoRandom(GetParam());
    CreateDemoData();

    EXPECT_EQ(db.loadState(), kDemoDataLoadState);
    EXPECT_EQ(names(kKindBuilding), std::vector<std::string>{"Hauptgebäude"});
    EXPECT_EQ(names(kKindCabinet), std::vector<std::string>{"Hauptschrank"});
    const std::int32_t building = active(kKindBuilding).front();

    // Three GS keys and the numbers 203 to 214 make 15 keys, expected in exactly this order.
    std::vector<std::string> expectedKeys{"GS 1", "GS 2", "GS 3"};
    for (int n = 203; n <= 214; ++n)
        expectedKeys.push_back(std::to_string(n));
    EXPECT_EQ(names(kKindKey), expectedKeys);

    const auto held = heldPerHolder();
    std::map<std::int64_t, int> heldOfKey;
    for (std::int32_t key : active(kKindKey)) {
        const std::string name = db.getField(key, "n");
        SCOPED_TRACE(name);
        // The kt value follows from the name: 2 for the GS keys, 1 for the numbered ones.
        EXPECT_EQ(db.getField(key, "kt"), name.starts_with("GS ") ? "2" : "1");
        EXPECT_EQ(db.getField(key, "ks"), "1");
        EXPECT_EQ(commaTextUnquote(db.getField(key, "r")), "Demo-Datensatz");
        const int total = std::stoi(db.getField(key, "total"));
        EXPECT_GE(total, 2);
        EXPECT_LE(total, 5);
        // Counts holdings, which equals pieces because each quantity is checked to be 1. With a
        // total of 4 and two holdings, cnt must be 2.
        int out = 0;
        const auto holdings = LoadHoldersOf(key, 0, true);
        for (const auto& h : *holdings) {
            EXPECT_EQ(h->holderType, kHolderPerson);
            EXPECT_EQ(h->quantity, "1");
            EXPECT_TRUE(h->deadline.empty());
            ++out;
        }
        EXPECT_EQ(std::stoi(db.getField(key, "cnt")), total - out) << "stock is the total less what holders hold";
    }

    const std::set<std::string> surnames = setOf(DemoSurnames());
    const std::set<std::string> givenNames = setOf(DemoGivenNames());
    std::set<std::string> departments;
    // Collects the departments of indexes 0 to 11; the set drops any repeats.
    for (int i = 0; i < 12; ++i)
        departments.insert(DemoDepartment(i));
    ASSERT_EQ(active(kKindPerson).size(), 15u);
    int handedOut = 0;
    for (std::int32_t holder : active(kKindPerson)) {
        const std::string name = db.getField(holder, "n");
        SCOPED_TRACE(name);
        // Names are built as surname, comma, blank, given name. The given name starts two
        // characters after the comma, and the ASSERT keeps a name without that separator from
        // being cut at a wrong position.
        const std::size_t comma = name.find(", ");
        ASSERT_NE(comma, std::string::npos);
        EXPECT_TRUE(surnames.count(name.substr(0, comma)));
        EXPECT_TRUE(givenNames.count(name.substr(comma + 2)));
        EXPECT_TRUE(departments.count(db.getField(holder, "Abt")));
        const int nr = std::stoi(db.getField(holder, "Nr"));
        EXPECT_GE(nr, 1000);
        EXPECT_LE(nr, 9999);
        EXPECT_TRUE(db.isLinked(holder, kKindBuilding, building));
        // Looked up with find because a holder who drew no key is missing from the map and counts
        // as 0.
        const auto it = held.find(holder);
        const int pieces = it == held.end() ? 0 : it->second;
        EXPECT_LE(pieces, 4) << "at most two keys a pass, two passes";
        handedOut += pieces;
    }
    // Single holders may go without a key, but the hand-out as a whole must have happened with
    // every seed.
    EXPECT_GT(handedOut, 0);

    std::vector<std::string> doorNames = names(kKindDoor);
    EXPECT_EQ(doorNames, (std::vector<std::string>{"Verwaltung Büro 1", "Verwaltung Büro 2", "Verwaltung Büro 3"}));
    for (std::int32_t door : active(kKindDoor)) {
        // Each door opens with exactly one key, whichever key was drawn.
        EXPECT_EQ(db.countLinks(door, kKindKey), 1);
        EXPECT_TRUE(db.isLinked(door, kKindBuilding, building));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DemoDataSeeds, testing::Values(1u, 77u, 20240305u));

TEST_F(DemoDataTest, NothingReachesTheDiskAlsoAfterAUserChange)
{
    const auto before = diskState();
    // Makes sure the snapshot really contains the data file; without it the comparison at the end
    // could pass while looking at nothing.
    ASSERT_TRUE(before.count(db.fileName()));
    CreateDemoData();
    ASSERT_EQ(db.loadState(), kDemoDataLoadState);

    // The user changes a key as the keys page saves one, with its history line.
    const std::int32_t key = active(kKindKey).front();
    {
        // Write access comes first because the record lock is built on it, and the bracket follows
        // once both are held. Leaving the block releases them in reverse order, so the change is
        // closed before the lock and the access go.
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        TRecordLock lock(db, key, false, access);
        ASSERT_TRUE(lock.locked());
        const TUpdateBracket change(db);
        db.setField(key, "n", "Geändert");
        (void)HistoryLogRename(change, kKindKey, key, "GS 1", "Geändert");
    }
    // Asks for the save explicitly, so the unchanged disk below is not merely due to a write that
    // was still waiting.
    db.flushCacheAndSaveDB();
    FlushHistoryLogs();

    // The change itself is accepted and stays in memory; only the writing is held back.
    EXPECT_EQ(db.getField(key, "n"), "Geändert");
    EXPECT_TRUE(diskState() == before) << "data file, history log and change log stay as they were";
    // A second database opened on the same file finds neither keys nor persons, although the one
    // in memory is full of them.
    TMiniDB other;
    ASSERT_TRUE(other.openFile(db.fileName(), "Clavora"));
    EXPECT_EQ(other.countActive(kKindKey), 0);
    EXPECT_EQ(other.countActive(kKindPerson), 0);
}

TEST_F(DemoDataTest, ASecondRunChangesNothing)
{
    CreateDemoData();
    const std::vector<std::string> lines = recordLines();
    // The last id is compared as well as the lines, since records created and removed again would
    // still use up ids.
    const std::int32_t last = db.lastId();
    CreateDemoData();
    EXPECT_EQ(db.lastId(), last);
    EXPECT_EQ(recordLines(), lines);
}

struct ExistingCase {
    const char* name;
    // Records made before the run; keysAfter and holdersAfter are totals that include them.
    int keys;
    int holders;
    int keysAfter;
    int holdersAfter;
    // Whether the client ends up in the state that keeps changes off the disk, which must not
    // happen to one that received no demo records.
    bool demoState;
};

class DemoDataExisting : public DemoDataTest, public testing::WithParamInterface<ExistingCase>
{
};

TEST_P(DemoDataExisting, FillsOnlyWhatIsMissing)
{
    // The existing records are saved before the run, so the creation meets them as ordinary client
    // data.
    const ExistingCase& c = GetParam();
    for (int i = 1; i <= c.keys; ++i)
        (void)named(kKindKey, "K" + std::to_string(i));
    for (int i = 1; i <= c.holders; ++i)
        (void)named(kKindPerson, "Person " + std::to_string(i));
    db.flushCacheAndSaveDB();

    CreateDemoData();
    EXPECT_EQ(static_cast<int>(active(kKindKey).size()), c.keysAfter);
    EXPECT_EQ(static_cast<int>(active(kKindPerson).size()), c.holdersAfter);
    EXPECT_EQ(db.loadState() == kDemoDataLoadState, c.demoState);
}

// Twenty keys stay twenty and get 15 holders. Three holders are filled up to 15, so 12 are added,
// along with 15 keys. One key and one holder are enough for nothing to be created and for the demo
// state to stay off.
INSTANTIATE_TEST_SUITE_P(Clients, DemoDataExisting,
                         testing::Values(ExistingCase{"TwentyKeysNoHolders", 20, 0, 20, 15, true},
                                         ExistingCase{"ThreeHoldersNoKeys", 0, 3, 15, 15, true},
                                         ExistingCase{"KeyAndHolder", 1, 1, 1, 1, false}),
                         [](const testing::TestParamInfo<ExistingCase>& info) { return info.param.name; });

TEST_F(DemoDataTest, AnEnglishInterfaceTakesTheEnglishLists)
{
    // Set before the creation, because the names and remarks are stored in the records in the
    // language of that moment.
    LanguageScope english(lngEnglish, true);
    CreateDemoData();

    const std::set<std::string> surnames = setOf(DemoSurnames());
    EXPECT_TRUE(surnames.count("Smith"));
    EXPECT_FALSE(surnames.count("Müller"));
    EXPECT_EQ(DemoDepartment(1), "Accounting");
    std::set<std::string> departments;
    for (int i = 0; i < 12; ++i)
        departments.insert(DemoDepartment(i));
    for (std::int32_t holder : active(kKindPerson)) {
        const std::string name = db.getField(holder, "n");
        // Takes the part before the comma, as the English names are built in the same way.
        EXPECT_TRUE(surnames.count(name.substr(0, name.find(", ")))) << name;
        EXPECT_TRUE(departments.count(db.getField(holder, "Abt"))) << name;
        EXPECT_EQ(commaTextUnquote(db.getField(holder, "r")), "Demo record");
    }
    EXPECT_EQ(names(kKindDoor), (std::vector<std::string>{"Administration office 1", "Administration office 2",
                                                          "Administration office 3"}));
    // The text tells the user that changes are not saved; \r separates its two lines.
    EXPECT_EQ(db.getLoadErrorText(), "The database holds demo data.\rChanges are not saved.");

    // Back in German the lists follow.
    english.env().setCurrentLanguage(lngGerman);
    // The list is fetched again here: the set above is a copy and would still hold the English
    // names.
    EXPECT_TRUE(setOf(DemoSurnames()).count("Müller"));
    EXPECT_EQ(DemoDepartment(1), "Orga/IT");
}

} // namespace
