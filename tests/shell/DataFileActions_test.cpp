// Actions on a client's data file as a whole, on real files in temporary folders; other workstations are played
// by lock files held from the test and by a second database object.
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "platform/FileLock.h"
#include "platform/ProcessLauncher.h"
#include "shell/DataFileActions.h"
#include "store/AccessProtectUnit.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "support/TestSupport.h"
#include "support/RecordingLauncher.h"
#include "support/LanguageTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Records: 1 settings, 2 and 3 key holders, 4 a deleted key holder, 5 a key.
const std::string kFile = "\x01\r\nLastID=5\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
                          "i=1,c=12\r\ni=2,c=5\r\ni=3,c=5\r\ni=4,c=5,v=0\r\ni=5,c=4\r\n";

class DataFileActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetAccessProtectionsForTesting();
        setWorkstationNames("anna", "pc1");
        // Waiting for a lock held elsewhere would slow the tests down, so the store's wait returns
        // at once.
        setStoreWait([](int) {});
        // The reset has to come before the two hooks are set, or it would remove them again.
        resetDataFileServices();
        dataFileServices().refreshAllViews = [this] { ++m_refreshes; };
        dataFileServices().terminate = [this] { ++m_terminations; };
        m_main = makeClient("main");
        setMainDatabase(m_main.get());
    }

    void TearDown() override
    {
        // The global pointer is cleared before the database is destroyed, so nothing can reach a
        // dead object through it. The services are reset because their hooks capture this fixture.
        setMainDatabase(nullptr);
        m_main.reset();
        resetDataFileServices();
        setStoreWait({});
        resetAccessProtectionsForTesting();
    }

    std::string folder(const std::string& name) const { return m_dir.file(name); }

    // Each client gets the same five records, so an id means the same kind of record in all of
    // them until a test changes something. The check is an EXPECT because the ASSERT macros cannot
    // be used in a function that returns a value.
    std::unique_ptr<TMiniDB> makeClient(const std::string& name)
    {
        std::filesystem::create_directories(folder(name));
        testsupport::writeFileBytes(folder(name) + "/Kunde.cvd", kFile);
        auto db = std::make_unique<TMiniDB>();
        EXPECT_TRUE(db->openDB(folder(name), "Kunde", "Clavora"));
        return db;
    }

    // Another workstation changes the main file meanwhile.
    void changeMainFromElsewhere(const std::string& name)
    {
        // A second database object on the same file plays the other workstation. The main object
        // keeps its old contents in memory until it reloads, and that gap is what the tests using
        // this function rely on.
        TMiniDB other;
        ASSERT_TRUE(other.openDB(folder("main"), "Kunde", "Clavora"));
        other.setField(2, "n", name);
        other.closeDB();
    }

    // The host records boxes over the whole test, so the result grows from step to step. Later
    // checks therefore either count the earlier boxes too or look at the last entry.
    std::vector<std::string> boxes(TMsgDlgType kind) const
    {
        std::vector<std::string> texts;
        for (const auto& r : m_dialogs.requests())
            if (r.kind == kind)
                texts.push_back(r.text);
        return texts;
    }

    // Members are destroyed in reverse order: the folder comes first so that it outlives the
    // database in it, and the dialog host comes before the scope object that points to it.
    testsupport::TempDir m_dir;
    TScriptedDialogHost m_dialogs;
    TScopedDialogHost m_scopedDialogs{&m_dialogs};
    std::unique_ptr<TMiniDB> m_main;
    int m_refreshes = 0;
    int m_terminations = 0;
};

TEST_F(DataFileActions, BeginDatabaseWriteReloadsUnderWriteAccessOrRefuses)
{
    // The change is made before write access is asked for, so the new value can be seen below only
    // if the file was read again.
    changeMainFromElsewhere("neu");
    std::int32_t ticket = -1;
    // The ticket is handed out by a successful call and has to be given back to endWriteAccess(),
    // which ends the access.
    ASSERT_TRUE(BeginDatabaseWrite(ticket));
    EXPECT_TRUE(m_main->hasWriteAccess());
    EXPECT_EQ(m_main->getField(2, "n"), "neu");
    EXPECT_EQ(m_refreshes, 1);
    m_main->endWriteAccess(ticket);
    EXPECT_FALSE(m_main->hasWriteAccess());

    // Another workstation holds the write-access lock file.
    FileLock foreign;
    // The lock is held by a separate object on the file that guards write access, as another
    // station would hold it. The call must then fail with a message that nothing was saved.
    ASSERT_EQ(foreign.acquire(folder("main") + "/Kunde.cvd.wpf"), LockOutcome::Acquired);
    EXPECT_FALSE(BeginDatabaseWrite(ticket));
    ASSERT_EQ(boxes(TMsgDlgType::Error).size(), 1u);
    EXPECT_NE(boxes(TMsgDlgType::Error)[0].find("nichts gespeichert"), std::string::npos);
    // Released first, so that the next refusal can come from the missing database alone.
    foreign.release();

    setMainDatabase(nullptr);
    EXPECT_FALSE(BeginDatabaseWrite(ticket));
    EXPECT_EQ(boxes(TMsgDlgType::Error).back(), "Es ist keine Datenbank geladen.");
}

TEST_F(DataFileActions, ExclusiveTestAndDepartmentRenameRefuseWhileOthersHoldRecordLocks)
{
    // One record for each reason to be renamed or not: 2 is a key holder with the exact name, 3
    // differs in case, 4 is deleted, and 5 is a key and no key holder.
    m_main->setField(2, "Abt", "Einkauf");
    m_main->setField(3, "Abt", "einkauf");
    m_main->setField(4, "Abt", "Einkauf");
    m_main->setField(5, "Abt", "Einkauf");
    EXPECT_TRUE(TestDatabaseLock());
    EXPECT_FALSE(m_main->hasWriteAccess());

    // The presence mark and the entry in the same lock file together play a colleague at another
    // station. While both exist, the test for exclusive use and the renaming have to refuse.
    auto bert = std::make_unique<TPresenceMark>(folder("main") + "/Kunde.cvd.wpi", "bert@pc2");
    testsupport::writeFileBytes(folder("main") + "/Kunde.cvd.wpi", "bert@pc2=3\r\n");
    EXPECT_FALSE(TestDatabaseLock());
    EXPECT_FALSE(RenameDepartment("Einkauf", "Vertrieb"));
    EXPECT_EQ(m_main->getField(2, "Abt"), "Einkauf");
    // A refused renaming must also give its write access back, or this station would block the
    // others from then on.
    EXPECT_FALSE(m_main->hasWriteAccess());
    const auto refusals = boxes(TMsgDlgType::Error);
    // One box from the test for exclusive use and one from the renaming; the first has to name the
    // person who holds the lock.
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_NE(refusals[0].find("bert"), std::string::npos);

    // The entry and the mark are both taken away, so that the same renaming can now succeed.
    testsupport::writeFileBytes(folder("main") + "/Kunde.cvd.wpi", "");
    bert.reset();
    std::vector<std::int32_t> renewed;
    dataFileServices().updateListText = [&renewed](TMiniDB&, std::int32_t id) { renewed.push_back(id); };
    ASSERT_TRUE(RenameDepartment("Einkauf", "Vertrieb"));
    EXPECT_FALSE(m_main->hasWriteAccess());
    // The list text is renewed for the changed record alone, here record 2.
    EXPECT_EQ(renewed, std::vector<std::int32_t>{2});

    // Saved: a fresh reader sees the change; case, deleted records and other kinds are left alone.
    TMiniDB reader;
    ASSERT_TRUE(reader.openDB(folder("main"), "Kunde", "Clavora"));
    EXPECT_EQ(reader.getField(2, "Abt"), "Vertrieb");
    EXPECT_EQ(reader.getField(3, "Abt"), "einkauf");
    EXPECT_EQ(reader.getField(4, "Abt"), "Einkauf");
    EXPECT_EQ(reader.getField(5, "Abt"), "Einkauf");

    // An active input refuses before anything is touched.
    dataFileServices().activeInputPending = [] { return true; };
    EXPECT_FALSE(RenameDepartment("Vertrieb", "X"));
}

TEST_F(DataFileActions, ReloadCheckRefusesWhenTheFileChangedSinceTheViewWasFilled)
{
    // A view remembers this counter when it is filled. An equal counter after the reload means
    // that the view still shows the current file, and in that case no box appears.
    const std::int32_t seen = m_main->reloadCounter();
    EXPECT_TRUE(ReloadAndCheckCount(seen));
    EXPECT_TRUE(m_dialogs.requests().empty());

    changeMainFromElsewhere("anders");
    // Taken after the change and just before the call, so that refreshes made earlier do not
    // count. How many the call makes is left open; at least one is needed.
    const int refreshesBefore = m_refreshes;
    EXPECT_FALSE(ReloadAndCheckCount(seen));
    EXPECT_GT(m_refreshes, refreshesBefore);
    EXPECT_EQ(boxes(TMsgDlgType::Information).size(), 1u);

    setMainDatabase(nullptr);
    // Without a main database there is nothing that could have changed, so the check passes
    // whatever number it is given.
    EXPECT_TRUE(ReloadAndCheckCount(12345));
}

// The refusal tells the clerk why nothing happened, in the language shown: the shipped file lacked its text, so the
// box came up empty.
TEST_F(DataFileActions, ReloadCheckRefusalSaysTheDisplayWasRefreshed)
{
    TLngEnvironment env;
    ASSERT_TRUE(testsupport::loadShippedLanguageFile(env));
    // The global environment points to a local object during the loop and has to be put back
    // before that object ends. The loop uses no ASSERT of its own, so the restoring line is
    // reached even when a check fails.
    TLngEnvironment* const savedEnv = gLngEnv;
    gLngEnv = &env;
    for (const auto& [language, words] :
         {std::pair{lngGerman, "an einem anderen Arbeitsplatz"}, std::pair{lngEnglish, "at another workstation"}}) {
        env.setCurrentLanguage(language);
        // The counter is read anew in each round, because the refusal of the round before has
        // already reloaded the file.
        const std::int32_t seen = m_main->reloadCounter();
        // The name differs in each round; writing the same value twice might not count as a
        // change.
        changeMainFromElsewhere(std::string("anders") + words);
        EXPECT_FALSE(ReloadAndCheckCount(seen));
        const std::vector<std::string> shown = boxes(TMsgDlgType::Information);
        const std::string text = shown.empty() ? std::string() : shown.back();
        EXPECT_NE(text.find(words), std::string::npos) << text;
    }
    gLngEnv = savedEnv;
}

TEST_F(DataFileActions, CopyReachesEveryOtherClientUnderItsOwnWriteAccess)
{
    auto reachable = makeClient("reachable");
    // The copy finds its target by GUID, so the record in this client gets the one that the hook
    // below gives to the source record.
    reachable->setField(3, "GUID", "{00000000-0000-4000-8000-000000000003}");
    // Closing the object leaves just the file behind, as for a client that nobody has open.
    reachable.reset();
    makeClient("blocked").reset();
    m_main->setField(3, "n", "Pf\xC3\xB6rtner");

    // Gives the record a fixed GUID if it has none, the same one that the reachable client already
    // holds.
    dataFileServices().ensureGuid = [](TMiniDB& db, std::int32_t id) {
        if (db.getField(id, "GUID").empty())
            db.setField(id, "GUID", "{00000000-0000-4000-8000-000000000003}");
        return db.getField(id, "GUID");
    };
    dataFileServices().copyFields = [](TMiniDB& db, std::int32_t id, TQStringList& fields) {
        fields.add("n=" + db.getField(id, "n"));
        return true;
    };
    int importsWithoutAccess = 0;
    // Stands in for the import into a target: it looks for a record of the same kind and GUID,
    // writes the name and reports whether it found one. It also counts calls made without write
    // access to the target, which must not happen.
    dataFileServices().importRecord = [&](TMiniDB& db, std::uint8_t kind, const std::string& guid,
                                          const TQStringList& fields) {
        if (!db.hasWriteAccess())
            ++importsWithoutAccess;
        for (std::int32_t id = 1; id <= db.lastId(); ++id) {
            if (db.kindOfId(id) == kind && db.getField(id, "GUID") == guid) {
                db.setField(id, "n", fields.getValue("n"));
                return true;
            }
        }
        return false;
    };
    // The first target is the open client itself and has to be passed over: it appears neither
    // among the copies nor among the failures. The last one lies below a plain file, so its folder
    // cannot exist.
    dataFileServices().otherClients = [this] {
        return std::vector<TClientTarget>{{"Haupthaus", folder("main"), "Kunde"},
                                          {"Erreichbar", folder("reachable"), "Kunde"},
                                          {"Gesperrt", folder("blocked"), "Kunde"},
                                          {"Fehlt", folder("plainfile") + "/sub", "Kunde"}};
    };
    testsupport::writeFileBytes(folder("plainfile"), "x");
    FileLock foreign;
    ASSERT_EQ(foreign.acquire(folder("blocked") + "/Kunde.cvd.wpf"), LockOutcome::Acquired);

    const TCopyReport report = CopyItemToOtherDatabases(3);
    EXPECT_TRUE(report.started);
    EXPECT_EQ(report.copies, 1);
    // Of four targets one is skipped, one copied and two fail. The failures are named in the order
    // of the targets, and one failure does not stop the copying to the rest.
    EXPECT_EQ(report.failed, (std::vector<std::string>{"Gesperrt", "Fehlt"}));
    EXPECT_EQ(importsWithoutAccess, 0);
    EXPECT_FALSE(m_main->hasWriteAccess());

    TMiniDB reader;
    ASSERT_TRUE(reader.openDB(folder("reachable"), "Kunde", "Clavora"));
    EXPECT_EQ(reader.getField(3, "n"), "Pf\xC3\xB6rtner");
    EXPECT_FALSE(reader.hasWriteAccess());
    reader.closeDB();
    // The lock is released before the blocked client is opened, so the empty name read there shows
    // that the copy left its file alone.
    foreign.release();
    TMiniDB blocked;
    ASSERT_TRUE(blocked.openDB(folder("blocked"), "Kunde", "Clavora"));
    EXPECT_EQ(blocked.getField(3, "n"), "");

    // One box reports on the whole run. Its lines are separated by carriage returns, and the
    // failed clients follow by name.
    const auto infos = boxes(TMsgDlgType::Information);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0], "Der Datensatz wurde auf weitere 1 Datenbanken kopiert.\r\rBei folgenden Datenbanken ist "
                        "die Kopie jedoch FEHLGESCHLAGEN ...\rGesperrt\rFehlt");
}

TEST_F(DataFileActions, CopyWithoutAGuidOrWithoutOtherClients)
{
    // A record that cannot be given a GUID: nothing is copied and the user is told.
    dataFileServices().ensureGuid = [](TMiniDB&, std::int32_t) { return std::string(); };
    EXPECT_FALSE(CopyItemToOtherDatabases(2).started);
    EXPECT_EQ(boxes(TMsgDlgType::Error), std::vector<std::string>{"Kopiervorgang fehlgeschlagen."});
    EXPECT_FALSE(m_main->hasWriteAccess());

    // With a GUID the copy starts. The register supplies no other client here, so it ends with
    // zero copies, no failures and still a report to the user.
    dataFileServices().ensureGuid = [](TMiniDB&, std::int32_t) { return std::string("{g}"); };
    dataFileServices().copyFields = [](TMiniDB&, std::int32_t, TQStringList&) { return true; };
    const TCopyReport report = CopyItemToOtherDatabases(2);
    EXPECT_EQ(report.copies, 0);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(boxes(TMsgDlgType::Information),
              std::vector<std::string>{"Der Datensatz wurde auf weitere 0 Datenbanken kopiert."});
    EXPECT_TRUE(CopyItemToOtherDatabases(0).failed.empty());
}

// Here the hooks for the GUID, the fields and the import are left as the reset set them, so the
// real record code runs from end to end.
TEST_F(DataFileActions, RecordLayerCopiesTheRecordByItsGuid)
{
    makeClient("other").reset();
    m_main->setField(3, "n", "Pf\xC3\xB6rtner");
    dataFileServices().otherClients = [this] {
        return std::vector<TClientTarget>{{"Andere", folder("other"), "Kunde"}};
    };

    const TCopyReport report = CopyItemToOtherDatabases(3);
    EXPECT_EQ(report.copies, 1);
    EXPECT_TRUE(report.failed.empty());
    // The source record had no GUID before; the copy gave it one and kept it in the main file.
    const std::string guid = m_main->getField(3, "GUID");
    ASSERT_FALSE(guid.empty());

    TMiniDB reader;
    ASSERT_TRUE(reader.openDB(folder("other"), "Kunde", "Clavora"));
    // The other client has a record 3 of its own without this GUID, so the copy must be looked up
    // by GUID and kind 5 (key holders) and not by the source id.
    const std::int32_t copy = reader.findByGuid(guid, 5);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(reader.getField(copy, "n"), "Pf\xC3\xB6rtner");
}

// A register entry whose file is no database of this program (a letter under the client's name) or lies in a
// time-travel folder is no client to copy into: it is named among the failures and left as it was, without lock
// files beside it.
TEST_F(DataFileActions, CopyLeavesAFileThatIsNoClientsDatabaseAsItWas)
{
    namespace fs = std::filesystem;
    makeClient("other").reset();
    fs::create_directories(folder("letter"));
    testsupport::writeFileBytes(folder("letter") + "/Kunde.cvd", "Sehr geehrte Damen und Herren,\r\n");
    fs::create_directories(folder("other/TimeTravel/2026"));
    testsupport::writeFileBytes(folder("other/TimeTravel/2026") + "/2026-03.cvd", kFile);
    testsupport::writeFileBytes(folder("other/TimeTravel/2026") + "/Kunde.cvd", kFile);
    // Returns name and contents of each file in a folder. Sorting is needed because a directory
    // iterator has no fixed order. A lock file left behind would show up as an extra entry, a
    // changed byte as a different one.
    const auto filesIn = [](const std::string& dir) {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir))
            files.push_back(entry.path().filename().string() + ":" + testsupport::readFileBytes(entry.path().string()));
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto letterBefore = filesIn(folder("letter"));
    const auto pastBefore = filesIn(folder("other/TimeTravel/2026"));
    dataFileServices().otherClients = [this] {
        return std::vector<TClientTarget>{{"Andere", folder("other"), "Kunde"},
                                          {"Brief", folder("letter"), "Kunde"},
                                          {"Vergangenheit", folder("other/TimeTravel/2026"), "Kunde"}};
    };

    const TCopyReport report = CopyItemToOtherDatabases(3);
    // The valid client gets its copy although two other targets are refused.
    EXPECT_EQ(report.copies, 1);
    EXPECT_EQ(report.failed, (std::vector<std::string>{"Brief", "Vergangenheit"}));
    EXPECT_EQ(filesIn(folder("letter")), letterBefore);
    EXPECT_EQ(filesIn(folder("other/TimeTravel/2026")), pastBefore);
}

// The refusal of the time travel's files matches what the program writes there and nothing else: a month snapshot
// however its path is spelt (through "./", "..", links of the file or of a folder, other letter case, there already
// or not), anything below a time-travel folder that holds months, and a hard link of a snapshot. A user's own folder
// of that name, and a client's own file beside its time-travel folder, are no part of the time travel.
TEST_F(DataFileActions, OnlyWhatTheTimeTravelWritesLiesInItsFolder)
{
    namespace fs = std::filesystem;
    const std::string client = folder("client") + "/";
    const std::string past = client + "TimeTravel-nord/2026/";
    fs::create_directories(past);
    testsupport::writeFileBytes(past + "2026-05.cvd", kFile);
    testsupport::writeFileBytes(past + "2026-05.tbl", "\x01\r\n");
    testsupport::writeFileBytes(client + "Data-nord.cvd", kFile);
    // This folder's name looks like a time-travel folder but is the user's own. The client in it
    // has a real time-travel folder below, so the check cannot simply look for the name anywhere
    // in the path.
    const std::string users = folder("srv/TimeTravel-Reisen/Schluessel") + "/";
    fs::create_directories(users + "TimeTravel/2026");
    testsupport::writeFileBytes(users + "Data.cvd", kFile);
    testsupport::writeFileBytes(users + "TimeTravel/2026/2026-05.cvd", kFile);
    fs::create_directories(folder("links"));
    fs::create_directory_symlink(past, folder("links/year"));
    fs::create_symlink(past + "2026-05.cvd", folder("links/Data.cvd"));
    // A hard link is the same file under a second name and has to be refused. The copy made after
    // it has equal contents but is a file of its own, and opening it changes no snapshot.
    fs::create_hard_link(past + "2026-05.cvd", client + "Alt.cvd");
    fs::copy_file(past + "2026-05.cvd", client + "Kopie.cvd");

    // Files that do not exist are judged by their path: "2031/2031-12.cvd" below a time-travel
    // folder is refused without being there. "Data.cvd" is refused in "TimeTravel-nord", which
    // holds months, but not in "TimeTravel-Reisen", which holds none. In the last case the ending
    // "cvdX" keeps the name from being a month.
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {past + "2026-05.cvd", true},
        {client + "./TimeTravel-nord/2026/./2026-05.cvd", true},
        {client + "TimeTravel-nord/2026/../2026/2026-05.cvd", true},
        {folder("links/year") + "/2026-05.cvd", true},
        {folder("links/Data.cvd"), true},
        {client + "timetravel-NORD/2026/2026-05.CVD", true},
        {past + "2026-06.cvd", true}, // a month to come
        {folder("elsewhere/TimeTravel/2031/2031-12.cvd"), true},
        {past + "Data.cvd", true}, // a client made in a year folder
        {client + "TimeTravel-nord/Data.cvd", true},
        {client + "Alt.cvd", true},
        {client + "Kopie.cvd", false},
        {client + "Data-nord.cvd", false},
        {users + "Data.cvd", false},
        {users + "Data-neu.cvd", false},
        {users + "TimeTravel/2026/2026-05.cvd", true}, // the user's client's own snapshot
        {folder("srv/TimeTravel-Reisen") + "/Data.cvd", false},
        {folder("srv/TimeTravel-Reisen/2026") + "/2026-05.cvdX", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LiesInTimeTravelFolder(c.path), c.refused);
        EXPECT_EQ(MayOpenClientFile(c.path, true), !c.refused);
        // Asked for existing files alone; the two questions before it must also be answered for a
        // file still to be created, such as the coming month.
        if (fs::exists(c.path)) {
            EXPECT_EQ(IsOpenableDataFile(c.path), !c.refused);
        }
    }
}

// A snapshot's second name (a hard link) in a folder of its own is found among the snapshots of every client this
// station knows of: the client open, the data folder, the register's clients, and the files opened by their names
// beside them. One in a folder the station knows nothing of cannot be told from any other file.
TEST_F(DataFileActions, AHardLinkOfASnapshotElsewhereIsRefusedWhereTheStationKnowsItsClient)
{
    namespace fs = std::filesystem;
    const std::string client = folder("client") + "/";
    // Two snapshot folders, one plain and one carrying the name of a data file, so that both ways
    // of finding a client's snapshots are covered.
    for (const char* timeTravel : {"TimeTravel/2026/", "TimeTravel-Kunde.cvd/2026/"}) {
        fs::create_directories(client + timeTravel);
        testsupport::writeFileBytes(client + timeTravel + "2026-05.cvd", kFile);
    }
    fs::create_directories(folder("unrelated"));
    const std::string viaFolder = folder("unrelated/hard.cvd");
    const std::string viaNamedFile = folder("unrelated/named.cvd");
    fs::create_hard_link(client + "TimeTravel/2026/2026-05.cvd", viaFolder);
    fs::create_hard_link(client + "TimeTravel-Kunde.cvd/2026/2026-05.cvd", viaNamedFile);

    // The four globals through which the station knows its clients are saved here and restored
    // after the loop. The pointer to the current entry must not keep the address of the local
    // record.
    const std::string savedDataPath = gPgmSet.dataPath;
    const std::string savedBase = gBaseDataFolder;
    const TMandantInfosArray savedRegister = gClientRegister;
    const TMandantInfoRec* savedEntry = gCurrentClientEntry;
    TMandantInfoRec entry;
    entry.dataPath = client;
    // Each case sets one of the sources and leaves the others empty or on an unrelated folder, so
    // a refusal shows that this source alone leads to the snapshots. The first case sets none, and
    // then the link counts as an ordinary file.
    const struct {
        const char* station;
        std::function<void()> knows;
        bool refused;
    } cases[] = {
        {"knows nothing of the client", [] {}, false},
        {"its data folder", [&] { gPgmSet.dataPath = client; }, true},
        {"its base data folder", [&] { gBaseDataFolder = client; }, true},
        {"a client of its register",
         [&] {
             gClientRegister = {TMandantInfoRec{}, entry};
         },
         true},
        {"its current client", [&] { gCurrentClientEntry = &entry; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        // All sources are put back in each round before the case sets its own; otherwise knowledge
        // from an earlier case would make the later ones pass.
        gPgmSet.dataPath = folder("station") + "/";
        gBaseDataFolder = folder("station") + "/";
        gClientRegister.clear();
        gCurrentClientEntry = nullptr;
        c.knows();
        for (const std::string& link : {viaFolder, viaNamedFile}) {
            EXPECT_EQ(LiesInTimeTravelFolder(link), c.refused) << link;
            EXPECT_EQ(MayOpenClientFile(link, true), !c.refused) << link;
        }
    }
    gPgmSet.dataPath = savedDataPath;
    gBaseDataFolder = savedBase;
    gClientRegister = savedRegister;
    gCurrentClientEntry = savedEntry;
}

TEST_F(DataFileActions, RestartPassesTheDataPathAsOneArgumentWhateverItHolds)
{
    // Records what would be started instead of starting it, so the arguments can be compared one
    // by one.
    RecordingLauncher launcher;
    setProcessLauncher(&launcher);
    const TPgmSet saved = gPgmSet;
    std::filesystem::create_directories(folder("Programm"));
    gPgmSet.programFolder = folder("Programm") + "/";
    gPgmSet.programFile = gPgmSet.programFolder + "clavora";
    std::vector<std::string> stored;
    // Keeps each stored path, to be compared with the one passed on the command line.
    dataFileServices().storeDataPath = [&stored](const std::string& path) {
        stored.push_back(path);
        return true;
    };

    struct Case {
        std::string path;
        std::string passed;
    };
    // A path below the program folder is shortened to the part behind it, so
    // ".../Programm/Daten/Kunde 1/" becomes "Daten/Kunde 1/". Others are passed whole. The last
    // case differs from the program folder in one letter's case and is therefore not shortened.
    const std::vector<Case> cases = {
        {"/srv/Schl\xC3\xBCssel \"Ost\" \xC4\x8D/", "/srv/Schl\xC3\xBCssel \"Ost\" \xC4\x8D/"},
        {gPgmSet.programFolder + "Daten/Kunde 1/", "Daten/Kunde 1/"},
        // Another spelling of the folder is another folder here.
        {folder("programm") + "/Daten/", folder("programm") + "/Daten/"},
    };
    for (const Case& c : cases) {
        launcher.requests.clear();
        ASSERT_TRUE(RestartWithDataPath(c.path));
        ASSERT_EQ(launcher.requests.size(), 1u);
        const ProcessRequest& request = launcher.requests[0];
        EXPECT_EQ(request.program, gPgmSet.programFile);
        // Blanks and quotes in the path stay inside the third argument, because the arguments are
        // a list and are not joined into one line.
        EXPECT_EQ(request.arguments, (std::vector<std::string>{"wait:2", "multistart", "DataPath=" + c.passed}));
        // This instance must not wait for the new one, since it is about to end itself.
        EXPECT_FALSE(request.wait);
        EXPECT_EQ(stored.back(), c.passed);
    }
    EXPECT_EQ(m_terminations, 3);
    EXPECT_TRUE(m_dialogs.requests().empty());

    // A start program beside the program is preferred.
    testsupport::writeFileBytes(gPgmSet.programFolder + "Start.exe", "");
    // An empty file was enough above: the start program is chosen because it exists. It is removed
    // again afterwards so that the later restarts do not find it.
    launcher.requests.clear();
    ASSERT_TRUE(RestartWithDataPath("/srv/keys/"));
    EXPECT_EQ(launcher.requests.at(0).program, gPgmSet.programFolder + "Start.exe");
    std::filesystem::remove(gPgmSet.programFolder + "Start.exe");

    // The setting cannot be written: the user is told (the box was empty: its texts were missing) and the restart
    // goes on with the switch.
    dataFileServices().storeDataPath = [](const std::string&) { return false; };
    {
        // The shipped English texts are needed to check the words of the box. The global pointer
        // is put back before this environment ends with the block.
        TLngEnvironment english;
        ASSERT_TRUE(testsupport::loadShippedLanguageFile(english));
        english.setUserLanguage(lngEnglish);
        english.setCurrentLanguage(lngEnglish);
        TLngEnvironment* const savedEnv = gLngEnv;
        gLngEnv = &english;
        ASSERT_TRUE(RestartWithDataPath("/srv/keys/"));
        gLngEnv = savedEnv;
    }
    ASSERT_EQ(boxes(TMsgDlgType::Information).size(), 1u);
    const std::string told = boxes(TMsgDlgType::Information)[0];
    EXPECT_EQ(told.find("The settings could not be saved."), 0u) << told;
    EXPECT_NE(told.find("At the next start the program opens the former database again."), std::string::npos);
    EXPECT_NE(told.find("The program now restarts with the chosen database."), std::string::npos);
    // Three restarts from the table, one through the start program and one in spite of the unsaved
    // setting.
    EXPECT_EQ(m_terminations, 5);

    // The new instance cannot be started: this one goes on and says so.
    launcher.answer = false;
    EXPECT_FALSE(RestartWithDataPath("/srv/keys/"));
    // The count stays at 5: the program ends itself only once the new instance has been started,
    // or the user would be left without any.
    EXPECT_EQ(m_terminations, 5);
    EXPECT_EQ(boxes(TMsgDlgType::Error).size(), 1u);
    EXPECT_FALSE(RestartWithDataPath(""));

    // The launcher is a local object, so the global pointer to it has to be cleared before the
    // test returns.
    setProcessLauncher(nullptr);
    gPgmSet = saved;
}

} // namespace

namespace
{

// Uses no fixture, so it resets the services itself to get the standard list of other clients,
// which is built from the register.
TEST(DataFileTargets, TheRegistersClientsOtherThanTheOpenOne)
{
    resetDataFileServices();
    const TMandantInfosArray saved = gClientRegister;
    gClientRegister = {TMandantInfoRec{}, TMandantInfoRec{"A", "Haupthaus", "", "", "/srv/a/"},
                       TMandantInfoRec{"B", "", "", "", "/srv/b/"}, TMandantInfoRec{"", "Lager", "", "", "/srv/c/"}};
    // Points into the register and so has to be set after the register was filled; a new
    // assignment of the register could leave it dangling.
    gCurrentClientEntry = &gClientRegister[1];
    const std::vector<TClientTarget> targets = dataFileServices().otherClients();
    // Of four entries the empty one and the open one drop out, which leaves two.
    ASSERT_EQ(targets.size(), 2u);
    // An entry without a title is shown by its short name, and that name also goes into the file
    // name: "B" gives "Data-B". The entry without a short name gives plain "Data".
    EXPECT_EQ(targets[0].name, "B");
    EXPECT_EQ(targets[0].baseName, "Data-B");
    // Asks whether the folder starts with this text, so it does not matter whether a slash
    // follows.
    EXPECT_EQ(targets[0].folder.rfind("/srv/b", 0), 0u) << targets[0].folder;
    EXPECT_EQ(targets[1].name, "Lager");
    EXPECT_EQ(targets[1].baseName, "Data");
    // The pointer is cleared first, because replacing the register ends the entry it points to.
    gCurrentClientEntry = nullptr;
    gClientRegister = saved;
}

} // namespace
