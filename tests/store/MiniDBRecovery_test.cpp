// What the database does when the file goes away, cannot be opened or written, or holds lines it must not take
// for records: the held data and the file on disk both survive.
#include "MiniDBTestSupport.h"

#include "foundation/ErrorUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "platform/FileLock.h"
#include "store/MiniDBTexts.h"
#include "store/StoredValue.h"

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

const std::string kHeader = "\x01\r\nLastID=3\r\nFileTitle=T\r\nAppName=Clavora\r\nAppOptions=\r\n";

class MiniDBRecoveryTest : public MiniDBTestBase
{
protected:
    std::string sample() { return testsupport::copyFixture("store/sample.cvd", dir); }
    // The path is the same on each call, so a later call replaces the earlier file.
    std::string file(const std::string& bytes)
    {
        const std::string path = dir.file("db.cvd");
        testsupport::writeFileBytes(path, bytes);
        return path;
    }
};

// A set, because a directory is listed in no particular order and only the names are compared.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Files this process writes may not grow past the given size while the object lives.
class FileSizeLimit
{
public:
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process. Only the soft limit is lowered, so the destructor may raise it again without
    // special rights.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first and the signal handler second, so there is no moment with the low
    // limit and the default action.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(MiniDBRecoveryTest, VanishedFileKeepsTheHeldDatabaseAndIsNotRecreatedEmpty)
{
    const std::string path = sample();
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    const std::string held = db.recordList()->text();
    const auto reloads = db.reloadCounter();

    fs::rename(path, path + ".away");
    EXPECT_EQ(db.reloadDB(), ReloadResult::NoAccess);
    // The second try gives the same result but must not add a second message.
    EXPECT_EQ(db.reloadDB(), ReloadResult::NoAccess);
    EXPECT_EQ(db.recordList()->text(), held);
    EXPECT_EQ(db.reloadCounter(), reloads);
    EXPECT_FALSE(db.isNewFile());
    EXPECT_EQ(db.getField(2, "n"), "Hauptgeb\xC3\xA4ude");
    EXPECT_FALSE(fs::exists(path));
    const std::string message = errorText(Status::FileNotFound) + "\r" + path;
    EXPECT_EQ(ui.errorBoxes(), std::vector<std::string>{message}); // once while it stays away

    // Back again unchanged: nothing to read. Gone once more: reported once more.
    fs::rename(path + ".away", path);
    // Finding the file again also rearms the report, which is why the next disappearance adds a
    // second message.
    EXPECT_EQ(db.reloadDB(), ReloadResult::Unchanged);
    fs::rename(path, path + ".away");
    EXPECT_EQ(db.reloadDB(), ReloadResult::NoAccess);
    EXPECT_EQ(ui.errorBoxes(), (std::vector<std::string>{message, message}));
    EXPECT_EQ(db.recordList()->text(), held);
}

TEST_F(MiniDBRecoveryTest, FileThatCannotBeOpenedOnReloadKeepsTheListAndIsReported)
{
    const std::string path = sample();
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    const std::string held = db.recordList()->text();
    // The added line makes the file differ from the one loaded, so the reload has to read it and
    // runs into the lock.
    const std::string changed = testsupport::readFileBytes(path) + "Extra=1\r\n";
    testsupport::writeFileBytes(path, changed);
    {
        FileLock other; // another program holds the changed file
        ASSERT_EQ(other.acquire(path, {.kind = LockKind::Exclusive, .create = false}), LockOutcome::Acquired);
        EXPECT_EQ(db.reloadDB(), ReloadResult::LoadError);
        EXPECT_EQ(db.reloadDB(), ReloadResult::LoadError);
    }
    EXPECT_EQ(db.recordList()->text(), held);
    EXPECT_EQ(db.getField(2, "n"), "Hauptgeb\xC3\xA4ude");
    EXPECT_EQ(db.loadState(), TMiniDB::kLoadFailed);
    EXPECT_EQ(ui.errorBoxes(), std::vector<std::string>{MiniDBText(7) + "\r" + path});

    // Saving stays disabled: the file that could not be read is never written over.
    db.setField(2, "n", "lost");
    db.releaseCurrent();
    db.closeDB();
    EXPECT_EQ(testsupport::readFileBytes(path), changed);
}

TEST_F(MiniDBRecoveryTest, FailedSaveLeavesTheOldFileWhole)
{
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "in place" : "replacing");
        testsupport::TempDir folder;
        const std::string path = testsupport::copyFixture("store/sample.cvd", folder);
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path, "Clavora"));
        db.setDirectSave(direct);
        const std::string before = testsupport::readFileBytes(path);
        // Taken after opening, so files that the opening itself makes are part of the comparison.
        const std::set<std::string> names = namesIn(folder.path().string());
        const std::size_t boxes = ui.errorBoxes().size();
        {
            // Leaves room for the old content and 64 bytes more, so the 4000 characters do not fit
            // and the save has to fail.
            FileSizeLimit limit(before.size() + 64);
            db.setField(2, "r", std::string(4000, 'x'));
            db.releaseCurrent();
        }
        EXPECT_EQ(testsupport::readFileBytes(path), before);
        EXPECT_EQ(namesIn(folder.path().string()), names); // no copy or temporary file left behind
        ASSERT_EQ(ui.errorBoxes().size(), boxes + 1);
        EXPECT_EQ(ui.errorBoxes().back(), MiniDBText(1) + "\r" + path);
        // Still modified after the failure; if the flag were cleared, the saveDB below would have
        // no reason to write.
        EXPECT_TRUE(db.isModified());

        // The change is still there for the next save.
        db.saveDB();
        // A second database reads the file, which shows that the change reached the disk and not
        // just the memory of db.
        TMiniDB again;
        ASSERT_TRUE(again.openFile(path, "Clavora"));
        EXPECT_EQ(again.getField(2, "r"), std::string(4000, 'x'));
    }
}

// An edit's save that fails as the system ends the program tells nobody: its message is kept, for the next start.
TEST_F(MiniDBRecoveryTest, AFailedSaveTheSystemsEndCutOffIsKeptForTheNextStart)
{
    testsupport::TempDir folder;
    const std::string path = testsupport::copyFixture("store/sample.cvd", folder);
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    const std::size_t boxes = ui.errorBoxes().size();
    std::vector<std::string> kept;
    {
        // The second callback collects what would have been told. The size limit is declared after
        // this object and so is lifted before it ends.
        const TNobodyAnswers systemEnds([](std::string_view) {},
                                        [&kept](const TToldText& text) { kept.push_back(text.shown()); });
        FileSizeLimit limit(testsupport::readFileBytes(path).size() + 64);
        db.setField(2, "r", std::string(4000, 'x'));
        db.releaseCurrent();
    }
    EXPECT_EQ(ui.errorBoxes().size(), boxes);
    // The kept text is the same one that a message box shows for a failed save.
    EXPECT_EQ(kept, std::vector<std::string>{MiniDBText(1) + "\r" + path});
}

TEST_F(MiniDBRecoveryTest, OnlyLinesThatStartWithTheIdAreRecords)
{
    const std::string path = file(kHeader + "i=1,c=4,n=Fnsv\r\n"
                                            " i=2,c=4\r\n"
                                            "I=3,c=5\r\n"
                                            "c=5,i=4\r\n"
                                            "KeysystemNames=Haupt,i=1\r\n"
                                            "Unbekannt=\"i=3\"\r\n");
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    EXPECT_EQ(db.lastId(), 3);
    const int lines[] = {-1, 5, 6, 7, -1};
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(db.lineOfId(id), lines[id]) << id;
    EXPECT_EQ(db.kindOfId(3), 5);

    // A change of record 1 leaves the header that happens to hold "i=1".
    db.setField(1, "n", "Fnsw");
    db.releaseCurrent();
    std::vector<std::string> after = fileLines(path);
    // Five header lines and the six added ones: the change replaced a line and neither added nor
    // dropped one.
    ASSERT_EQ(after.size(), 11u);
    EXPECT_EQ(after[5], "i=1,c=4,n=" + encodeStoredValue(std::string_view("Fnsw")));
    EXPECT_EQ(after[9], "KeysystemNames=Haupt,i=1");
    EXPECT_EQ(after[10], "Unbekannt=\"i=3\"");
    EXPECT_EQ(db.getHeaderValue("KeysystemNames"), "Haupt,i=1");
}

TEST_F(MiniDBRecoveryTest, IdsBeyondTheLimitRefuseTheFileWithoutWritingIt)
{
    const std::string over = std::to_string(TMiniDB::kMaxRecordId + 1);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The limit is broken by a record just past it, by a record standing before a good one, and by
    // the header's LastID with no such record at all.
    const Case cases[] = {
        {"record id", kHeader + "i=1,c=4\r\ni=" + over + ",c=4\r\n"},
        {"huge record id", kHeader + "i=2000000000,c=4\r\ni=1,c=4\r\n"},
        {"LastID", "\x01\r\nLastID=2000000000\r\ni=1,c=4\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file(c.bytes);
        const std::size_t boxes = ui.errorBoxes().size();
        TMiniDB db;
        EXPECT_FALSE(db.openFile(path, "Clavora"));
        EXPECT_EQ(db.loadState(), TMiniDB::kBadFileFormat);
        EXPECT_TRUE(db.loadError());
        // A refused id must not raise the counter; the highest allowed value here is the 3 from
        // kHeader.
        EXPECT_LE(db.lastId(), 3);
        EXPECT_GE(db.lineOfId(1), 0); // the rest is shown
        ASSERT_EQ(ui.errorBoxes().size(), boxes + 1);
        EXPECT_EQ(ui.errorBoxes().back(), MiniDBLanguageText(110) + "\r" + path);
        // A record change, a header change and closing are each a chance to write, and none of
        // them may touch the refused file.
        db.setField(1, "n", "x");
        db.releaseCurrent();
        db.setHeaderValue("KeysystemNames", "x");
        db.closeDB();
        EXPECT_EQ(testsupport::readFileBytes(path), c.bytes);
    }

    // Large ids below the limit are fine.
    TMiniDB db;
    ASSERT_TRUE(db.openFile(file(kHeader + "i=100000,c=4\r\n"), "Clavora"));
    // The record's id wins over the header's LastID=3, so the next new id cannot collide with it.
    EXPECT_EQ(db.lastId(), 100000);
    EXPECT_EQ(db.lineOfId(100000), 5);
}

TEST_F(MiniDBRecoveryTest, EachSaveGivesTheFileALaterTimeThanTheOneItReplaces)
{
    // A file time ahead of the clock stands for a save within the same tick of a coarse file-system clock: the
    // next save must still look different to every other workstation.
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "in place" : "replacing");
        const std::string path = sample();
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path, "Clavora"));
        db.setDirectSave(direct);
        // Leaves the access time alone and puts the modification time one hour ahead.
        struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        const FileStat ahead = statFile(path);
        // The new time alone counts as a change, although the content is the same. Reloading also
        // brings db up to date before its edit.
        EXPECT_EQ(db.reloadDB(), ReloadResult::Reloaded);
        db.setField(2, "n", direct ? "eins" : "zwei");
        db.releaseCurrent();
        // Taking the current time would give a value about an hour too early; the save has to go
        // past the time it found.
        EXPECT_GT(statFile(path).mtimeNs, ahead.mtimeNs);
        EXPECT_EQ(db.reloadDB(), ReloadResult::Unchanged); // its own save is not read again
    }
}

TEST_F(MiniDBRecoveryTest, UnchangedCurrentRecordFollowsAReload)
{
    const std::string path = sample();
    TMiniDB a;
    TMiniDB b;
    ASSERT_TRUE(a.openFile(path, "Clavora"));
    ASSERT_TRUE(b.openFile(path, "Clavora"));
    // Reading a field is enough to make its record the current one, so a holds a copy of record 2
    // that b's save makes stale.
    EXPECT_EQ(a.getField(2, "cnt"), ""); // record 2 is a's current record
    b.setField(2, "cnt", "1");
    b.releaseCurrent();
    EXPECT_EQ(a.reloadDB(), ReloadResult::Reloaded);
    EXPECT_EQ(a.currentRecordId(), 2);
    // The value must come from the reloaded file. A kept copy would still give "" here and would
    // wipe out b's "1" when a saves.
    EXPECT_EQ(a.getField(2, "cnt"), "1");
    // Its next change starts from what b saved.
    a.setField(2, "n", "von a");
    a.releaseCurrent();
    TMiniDB c;
    ASSERT_TRUE(c.openFile(path, "Clavora"));
    EXPECT_EQ(c.getField(2, "cnt"), "1");
    EXPECT_EQ(c.getField(2, "n"), "von a");
}

TEST_F(MiniDBRecoveryTest, WriteBackKeepsItsChangeWhenAnotherWorkstationSavedMeanwhile)
{
    const std::string path = sample();
    TMiniDB a;
    TMiniDB b;
    ASSERT_TRUE(a.openFile(path, "Clavora"));
    ASSERT_TRUE(b.openFile(path, "Clavora"));
    a.setField(2, "n", "von a"); // outside write access: the file is not reloaded first
    b.setField(3, "ks", "7");
    b.releaseCurrent();
    // The file on disk now holds b's change to record 3, which a has not read. Writing back has to
    // take that in and still keep a's own change to record 2.
    a.flushCache();
    EXPECT_EQ(a.currentRecordId(), 2);
    EXPECT_EQ(a.getField(2, "n"), "von a");
    a.setField(2, "r", "Bemerkung");
    a.releaseCurrent();
    TMiniDB c;
    ASSERT_TRUE(c.openFile(path, "Clavora"));
    // Both of a's edits and b's edit are in the file, so neither station overwrote the other.
    EXPECT_EQ(c.getField(2, "n"), "von a");
    EXPECT_EQ(c.getField(2, "r"), "Bemerkung");
    EXPECT_EQ(c.getField(3, "ks"), "7");
}

TEST_F(MiniDBRecoveryTest, AppendedRecordLineIsIndexedAndSaved)
{
    const std::string path = sample();
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    // Kind 0 is refused: the result is 0 and the database stays unmodified.
    EXPECT_EQ(db.appendRecordLine(0), 0);
    EXPECT_FALSE(db.isModified());
    const std::int32_t id = db.appendRecordLine(5);
    // The sample's last id is 9, so the new record gets the next one.
    EXPECT_EQ(id, 10);
    EXPECT_TRUE(db.isModified());
    EXPECT_EQ(db.kindOfId(id), 5);
    EXPECT_TRUE(db.isActive(id));
    EXPECT_EQ((*db.recordList())[db.lineOfId(id)], "i=10,c=5");
    db.saveDB();
    std::vector<std::string> lines = fileLines(path);
    // Saving also brings the header's LastID up to the new id.
    EXPECT_EQ(lines[1], "LastID=10");
    EXPECT_EQ(lines.back(), "i=10,c=5");
}

TEST_F(MiniDBRecoveryTest, NoRecordIsMadeBeyondTheIdLimit)
{
    const std::string bytes = "\x01\r\nLastID=" + std::to_string(TMiniDB::kMaxRecordId) +
                              "\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\ni=1,c=4\r\n";
    const std::string path = file(bytes);
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora")); // the limit itself is allowed
    EXPECT_EQ(db.lastId(), TMiniDB::kMaxRecordId);
    // The next id would be one past the limit, so both ways of adding a record return 0, and
    // ensureRecord refuses that id when asked for it directly.
    EXPECT_EQ(db.newRecord(5), 0);
    EXPECT_EQ(db.appendRecordLine(5), 0);
    EXPECT_FALSE(db.ensureRecord(TMiniDB::kMaxRecordId + 1, 5));
    EXPECT_FALSE(db.isModified());
    EXPECT_EQ(db.lastId(), TMiniDB::kMaxRecordId);
    db.closeDB();
    // With nothing modified, closing leaves the file as it was, byte for byte.
    EXPECT_EQ(testsupport::readFileBytes(path), bytes);
}

} // namespace
