// Saves that break off: a save in place killed at any byte, copies of interrupted saves found at open, files cut
// without a copy, and the temporary files that crashed saves leave in the shared folder.
#include "MiniDBTestSupport.h"

#include "foundation/SLUnit.h"
#include "platform/FileLock.h"
#include "store/InPlaceSave.h"
#include "store/MiniDBTexts.h"
#include "store/StoredValue.h"
#include "support/FileSizeLimit.h"

#include <csignal>
#include <filesystem>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// A database file of the given number of records; the tag makes every record line differ between versions.
TStringList databaseLines(int records, const std::string& tag)
{
    TStringList lines;
    // Five lines come before the records, so the record with a given id stands at index id + 4.
    lines.add("\x01");
    // The number of records is also the highest id, so lastId() later tells which version was
    // opened: 150 or 3500.
    lines.add("LastID=" + std::to_string(records));
    lines.add("FileTitle=");
    lines.add("AppName=Clavora");
    lines.add("AppOptions=");
    for (int id = 1; id <= records; ++id)
        lines.add("i=" + std::to_string(id) + ",c=4,n=" + encodeStoredValue(tag + std::to_string(id)) +
                  ",r=" + std::string(40, 'r'));
    return lines;
}

// Gives the file's exact bytes: each line is closed by CR LF, the last one too. The tests cut
// files by counting back from this end.
std::string bytesOf(const TStringList& lines)
{
    std::string bytes;
    for (int i = 0; i < lines.count(); ++i)
        bytes += lines.strings(i) + "\r\n";
    return bytes;
}

// The ends of the blocks the writer hands to the file system.
std::vector<std::size_t> blockEnds(const TStringList& lines)
{
    // Follows a buffer that takes whole lines and is emptied once it reaches kTextWriteFlushAt or
    // the lines run out. With a threshold of 100 and five lines of 40 bytes each, CR LF included,
    // the ends are 120 and 200. The last end thus equals bytesOf(lines).size().
    std::vector<std::size_t> ends;
    std::size_t total = 0, buffered = 0;
    for (int i = 0; i < lines.count(); ++i) {
        buffered += lines.strings(i).size() + 2;
        if (buffered >= kTextWriteFlushAt || i + 1 == lines.count()) {
            total += buffered;
            buffered = 0;
            ends.push_back(total);
        }
    }
    return ends;
}

// Returns bare file names, without the folder and without looking into subfolders; as a set they
// compare independently of the directory's order.
std::set<std::string> namesWith(const std::string& folder, const std::string& prefix)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix))
            names.insert(entry.path().filename().string());
    return names;
}

// Saves in place in a child process that the kernel ends (SIGXFSZ) as soon as it writes past `limit` bytes.
int saveInChildCutAt(const TStringList& lines, const std::string& path, rlim_t limit)
{
    // The limits and the signal setting are changed in the child alone, so the test program itself
    // can go on writing files of any size.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The default action of SIGXFSZ dumps core; a limit of 0 keeps core files from being
        // written.
        const struct rlimit noCore {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The present limits are read first so that the hard limit stays as it is and just the
        // soft one is lowered.
        struct rlimit size {
        };
        ::getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &size);
        // A child inherits ignored signals. Were SIGXFSZ ignored, the write would fail with an
        // error and the save could still tidy up, instead of breaking off. _exit then ends the
        // child without running the exit handlers copied from the test program.
        std::signal(SIGXFSZ, SIG_DFL);
        ::_exit(saveLinesInPlace(&lines, path) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The raw wait status is handed back, so the caller can tell an exit code from an end by
    // signal.
    return status;
}

class InPlaceCrashTest : public MiniDBTestBase
{
protected:
    std::string path() const { return dir.file("db.cvd"); }
};

// Each pass writes the old file, lets a child save the new content over it up to the cut, then
// opens the result as a user would. Any mixture of the two versions fails the byte comparison.
TEST_F(InPlaceCrashTest, SaveKilledAtAnyBlockEndOpensAsTheOldOrTheNewContent)
{
    const TStringList oldLines = databaseLines(150, "alt");
    const TStringList newLines = databaseLines(3500, "neu");
    const std::string oldBytes = bytesOf(oldLines);
    const std::string newBytes = bytesOf(newLines);
    // Guards the test's own reach: with fewer blocks hardly any cut would fall between two writes
    // in the middle of the save.
    ASSERT_GE(blockEnds(newLines).size(), 4u);

    // The set drops duplicates. At the last block end, which is the new size, end - 1 and end are
    // already in and end + 1 is refused by the upper bound below.
    std::set<std::size_t> cuts = {0,
                                  1,
                                  oldBytes.size() / 2,
                                  oldBytes.size() - 1,
                                  oldBytes.size(),
                                  oldBytes.size() + 1,
                                  newBytes.size() - 1,
                                  newBytes.size()};
    for (std::size_t end : blockEnds(newLines))
        for (std::size_t cut : {end - 1, end, end + 1})
            if (cut >= oldBytes.size() && cut <= newBytes.size())
                cuts.insert(cut);
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        testsupport::writeFileBytes(path(), oldBytes);
        const int status = saveInChildCutAt(newLines, path(), cut);
        // A limit equal to the size still lets the last byte through, so the largest cut is the
        // one pass in which the save completes.
        const bool whole = cut >= newBytes.size();
        EXPECT_EQ(whole, WIFEXITED(status) && WEXITSTATUS(status) == 0);

        resetAccessProtectionsForTesting();
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path(), "Clavora"));
        EXPECT_EQ(db.loadState(), TMiniDB::kLoadOk);
        EXPECT_TRUE(testsupport::readFileBytes(path()) == (whole ? newBytes : oldBytes));
        EXPECT_EQ(db.lastId(), whole ? 3500 : 150);
        // Record 150 exists in both versions, as the last of the old one, so its tag shows which
        // was loaded.
        EXPECT_EQ(db.getField(150, "n"), whole ? "neu150" : "alt150");
        EXPECT_TRUE(namesWith(dir.path().string(), "Bak").empty());
        db.closeDB();
    }
    EXPECT_TRUE(ui.errorBoxes().empty());
}

// As long as the copy exists and nobody holds it, it wins over the file, even over complete new
// content: the save had not yet been confirmed.
TEST_F(InPlaceCrashTest, CopyOfAnInterruptedSaveIsPutBackOrRemovedWhenTheFileEqualsIt)
{
    const std::string oldBytes = bytesOf(databaseLines(20, "alt"));
    const std::string copy = dir.file(saveFilePrefix(path(), true) + "77.tmp");
    struct Case {
        const char* name;
        std::string file; // what the interrupted save left under the file's name
    };
    const std::string newBytes = bytesOf(databaseLines(30, "neu"));
    // The first cut leaves whole lines up to record 24 while LastID says 30. Taking 7 bytes off
    // the end removes CR LF and five letters of the last record; taking 1 removes the LF alone.
    const Case cases[] = {
        {"cut at a line end", newBytes.substr(0, newBytes.find("i=25,"))},
        {"cut inside a line", newBytes.substr(0, newBytes.size() - 7)},
        {"cut between CR and LF", newBytes.substr(0, newBytes.size() - 1)},
        {"emptied", ""},
        {"complete but not confirmed", newBytes},
        {"untouched", oldBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFileBytes(path(), c.file);
        testsupport::writeFileBytes(copy, oldBytes);
        // Counting starts here, so entries of earlier passes don't add to the one expected from
        // this open.
        const int from = gStatusLog->count();
        resetAccessProtectionsForTesting();
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path(), "Clavora"));
        EXPECT_EQ(db.loadState(), TMiniDB::kLoadOk);
        EXPECT_EQ(testsupport::readFileBytes(path()), oldBytes);
        EXPECT_EQ(db.getField(20, "n"), "alt20");
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(countLogEntries("DB.recoverInPlaceSave()", from), 1);
        db.closeDB();
    }
    EXPECT_TRUE(ui.errorBoxes().empty());

    // A copy a running save holds is not its to take.
    testsupport::writeFileBytes(path(), newBytes);
    testsupport::writeFileBytes(copy, oldBytes);
    {
        // Declared before the database, so it is destroyed after it: the copy stays locked until
        // the database object is gone.
        FileLock running;
        ASSERT_EQ(running.acquire(copy), LockOutcome::Acquired);
        resetAccessProtectionsForTesting();
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path(), "Clavora"));
        EXPECT_EQ(db.getField(30, "n"), "neu30");
        EXPECT_TRUE(fs::exists(copy));
    }
    fs::remove(copy);
}

TEST_F(InPlaceCrashTest, CutFileThatCannotBeMendedOpensDamagedWithSavingOff)
{
    const std::string oldBytes = bytesOf(databaseLines(20, "alt"));
    // Drops CR LF and the last three letters, so the final record line is incomplete while the
    // earlier ones are intact.
    const std::string cut = oldBytes.substr(0, oldBytes.size() - 5);
    struct Case {
        const char* name;
        bool withCopy; // the copy cannot be written back (no room)
    };
    for (const Case c : {Case{"no copy, last line without CR LF", false}, Case{"copy that cannot go back", true}}) {
        SCOPED_TRACE(c.name);
        testsupport::writeFileBytes(path(), cut);
        const std::string copy = dir.file(saveFilePrefix(path(), true) + "5.tmp");
        if (c.withCopy)
            testsupport::writeFileBytes(copy, oldBytes);
        const std::size_t boxes = ui.errorBoxes().size();
        resetAccessProtectionsForTesting();
        TMiniDB db;
        {
            // Half the cut file's size is too little for the copy, which is 5 bytes longer than
            // the cut file. The limit ends with this block, so it can't be what prevents a save
            // after the edit below.
            testsupport::FileSizeLimit limit(cut.size() / 2);
            EXPECT_FALSE(db.openFile(path(), "Clavora")); // as any damaged file: shown, never saved
        }
        EXPECT_EQ(db.loadState(), TMiniDB::kBadFileFormat);
        // The records are still loaded although openFile returned false.
        EXPECT_GE(db.lineOfId(3), 0);
        ASSERT_EQ(ui.errorBoxes().size(), boxes + 1);
        EXPECT_EQ(ui.errorBoxes().back(), MiniDBLanguageText(110) + "\r" + path());
        // Read after the open and not taken from `cut`, so the later comparison covers just what
        // the edit and the close do to the file.
        const std::string opened = testsupport::readFileBytes(path());
        db.setField(3, "n", "x");
        db.releaseCurrent();
        db.closeDB();
        EXPECT_EQ(testsupport::readFileBytes(path()), opened); // never saved over
        EXPECT_EQ(fs::exists(copy), c.withCopy);               // kept for the next open
        fs::remove(copy);
    }
}

TEST_F(InPlaceCrashTest, StaleTemporaryFilesOfThisDatabaseAreRemovedAtOpen)
{
    testsupport::writeFileBytes(path(), bytesOf(databaseLines(3, "alt")));
    const std::string tmp = saveFilePrefix(path(), false);
    const std::string otherTmp = saveFilePrefix(dir.file("other.cvd"), false);
    // The time is set after writing, since writing would renew it.
    auto make = [this](const std::string& name, int ageSeconds) {
        testsupport::writeFileBytes(dir.file(name), "x");
        const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds);
        fs::last_write_time(dir.file(name), when);
    };
    // The one file that meets all conditions for removal: this database's prefix, old enough, and
    // locked by nobody.
    make(tmp + "1.tmp", 3600);
    make(tmp + "2.tmp", 10); // a save may still be on its way
    make(tmp + "3.tmp", 3600);
    make(otherTmp + "4.tmp", 3600); // another database's
    make("Tmp5.tmp", 3600);         // nobody's to tell
    FileLock held;
    // Age alone doesn't make a file stale: this one is an hour old too, but its lock marks it as
    // in use.
    ASSERT_EQ(held.acquire(dir.file(tmp + "3.tmp")), LockOutcome::Acquired);
    const int from = gStatusLog->count();

    TMiniDB db;
    ASSERT_TRUE(db.openFile(path(), "Clavora"));
    EXPECT_EQ(namesWith(dir.path().string(), "Tmp"),
              (std::set<std::string>{tmp + "2.tmp", tmp + "3.tmp", otherTmp + "4.tmp", "Tmp5.tmp"}));
    EXPECT_EQ(countLogEntries("DB.removeStaleSaveFiles()", from), 1);

    // A replacing save leaves nothing behind and goes through one temporary file of its own.
    db.setField(2, "n", "neu");
    db.releaseCurrent();
    EXPECT_EQ(db.getField(2, "n"), "neu");
    // The same number as after the open, so the save's own temporary file is gone again.
    EXPECT_EQ(namesWith(dir.path().string(), "Tmp").size(), 4u);
}

} // namespace
