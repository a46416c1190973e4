/*
 * Drives TMiniDB on files in a fresh temporary folder and judges it by bytes, inode, log entries
 * and message boxes. Opening reads the file's lines into memory; a changed field stays with the
 * current record until another record is used, the record is released or the database is flushed
 * or closed, and an open update bracket delays the save further. Where workstations compete, the
 * order is write access, record lock, bracket, change, end of bracket, unlock, end of access. A
 * second object usually checks the result, since the first would answer from memory.
 */
#include "MiniDBTestSupport.h"

#include "foundation/StringList.h"
#include "store/MiniDBTexts.h"
#include "foundation/WideSLUnit.h"
#include "store/MiniDBGuards.h"
#include "store/StoredValue.h"

#include <filesystem>
#include <functional>

namespace
{

namespace fs = std::filesystem;

class MiniDBTest : public MiniDBTestBase
{
protected:
    // Works on a copy in the test's own folder, so a save never changes the fixture that other
    // tests load.
    std::string sample() { return testsupport::copyFixture("store/sample.cvd", dir); }
};

TEST_F(MiniDBTest, HandWrittenFileLoadsWithLastIdKindsAndActiveFlags)
{
    TMiniDB db;
    ASSERT_TRUE(db.openFile(sample(), "Clavora"));
    // The number comes from the records: id 9 is the highest one found, whatever the header line
    // said.
    EXPECT_EQ(db.lastId(), 9);
    EXPECT_EQ(db.getHeaderValue("LastID"), "9"); // corrected in memory, written by the next save

    struct Row {
        std::int32_t id;
        int line;
        int kind;
        bool active;
    };
    // Lines count from 0. Ids 8 and 0 have no record and give line -1, kind 0 and inactive.
    // Records 4, 5 and 9 also have kind 0 but are active, so only the line tells a missing record
    // from one without a kind. Id 7 stands before id 6, so the file need not be sorted by id.
    const Row rows[] = {
        {1, 5, 12, true}, {2, 6, 2, true},  {3, 7, 4, false},  {4, 9, 0, true},  {5, 10, 0, true},
        {6, 15, 5, true}, {7, 14, 5, true}, {8, -1, 0, false}, {9, 13, 0, true}, {0, -1, 0, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(db.lineOfId(r.id), r.line) << r.id;
        EXPECT_EQ(db.kindOfId(r.id), r.kind) << r.id;
        EXPECT_EQ(db.isActive(r.id), r.active) << r.id;
    }
    EXPECT_EQ(db.getClass(9), 0);
    EXPECT_EQ(db.getClass(1), 12);

    EXPECT_EQ(db.getField(7, "n"), "Neu"); // the later line of a duplicate id counts
    // Field names match in either case: "N" here and "n" below reach the same value. Text comes
    // back as UTF-8 whatever its form in the file.
    EXPECT_EQ(db.getField(2, "N"), "Hauptgeb\xC3\xA4ude");
    EXPECT_EQ(db.getField(2, "r"), "Ost & West");
    EXPECT_EQ(db.getField(3, "n"), "Schl\xC3\xBCssel 3");
    EXPECT_EQ(db.getField(3, "ks"), "1001");
    EXPECT_EQ(db.getField(5, "n"), "F\xC3\xBCnf, \"f\xC3\xBCnf\"");
    EXPECT_EQ(db.getField(6, "n"), "M\xC3\xA4rz"); // a raw 1252 byte in the file
    EXPECT_EQ(db.getField(6, "x"), "");
    EXPECT_EQ(db.getFieldW(2, "n"), u"Hauptgeb\u00E4ude");

    EXPECT_EQ(db.getHeaderValue("keysystemnames"), "Hauptanlage;Nebenanlage");
    EXPECT_EQ(db.getHeaderValue("Unbekannt"), "etwas");
    EXPECT_EQ(db.getHeaderValue("FileTitle"), "Testdaten");
    EXPECT_EQ(db.getHeaderValue("Missing"), "");
    EXPECT_FALSE(db.useDirectSave()); // the settings record says "0"
    EXPECT_TRUE(ui.errorBoxes().empty());
}

// Walks the full protocol once and checks the lock file and the data file between the steps, so a
// write made too early or to a wrong line shows.
TEST_F(MiniDBTest, ChangeUnderTheWriteProtocolRewritesOnlyThatRecordAndLastId)
{
    const std::string path = sample();
    const std::vector<std::string> before = fileLines(path);
    {
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path, "Clavora"));
        std::int32_t ticket = 0;
        // The call fills the ticket, which the lock and the end of the write access then hand
        // back.
        ASSERT_TRUE(db.beginWriteAccess(nullptr, ticket));
        EXPECT_EQ(db.reloadDB(), ReloadResult::Unchanged);
        ASSERT_TRUE(db.lockItem(3, true, ticket, false));
        // The record lock is on disk at once, as user@host=id, while the data file is still
        // untouched.
        EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "anna@pc1=3\r\n");
        db.beginUpdate();
        db.setField(3, "n", "Schl\xC3\xBCssel 3a");
        EXPECT_EQ(fileLines(path), before); // nothing written inside the bracket
        db.endUpdate();
        // Unlocking comes after the bracket's save and before the access ends: the new content is
        // in the file before another workstation can lock the record.
        db.unlockItem(3);
        db.endWriteAccess(ticket);
        EXPECT_FALSE(db.hasWriteAccess());
        EXPECT_EQ(testsupport::readFileBytes(path + ".wpi"), "");
    }
    std::vector<std::string> after = fileLines(path);
    ASSERT_EQ(after.size(), before.size());
    // Index 1 is the LastID header line and index 7 is record 3, the same line that lineOfId gives
    // for it. The whole record is written anew, so ks appears in its stored form too: 1001 becomes
    // 2235, its digits raised by 1, 2, 3 and 4.
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i == 1)
            EXPECT_EQ(after[i], "LastID=9");
        else if (i == 7)
            EXPECT_EQ(after[i], "i=3,c=4,v=0,\"n=\x1EUflq,*264;efsa 4c\",ks=2235");
        else
            EXPECT_EQ(after[i], before[i]) << "line " << i;
    }
    TMiniDB again;
    ASSERT_TRUE(again.openFile(path, "Clavora"));
    EXPECT_EQ(again.getField(3, "n"), "Schl\xC3\xBCssel 3a");
}

// The stamp is compared as well as the bytes, because a needless save of equal content would pass
// a byte comparison but still make other workstations reload.
TEST_F(MiniDBTest, UnmodifiedDatabaseWritesNothing)
{
    const std::string path = sample();
    const std::string bytes = testsupport::readFileBytes(path);
    const FileStat stat = statFile(path);
    int from = gStatusLog->count();
    {
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path, "Clavora"));
        EXPECT_EQ(db.getField(2, "n"), "Hauptgeb\xC3\xA4ude");
        db.setField(2, "n", "Hauptgeb\xC3\xA4ude"); // the same value is no change
        db.flushCacheAndSaveDB();
        db.saveDB();
    }
    // Checked after the scope has closed, so a save made by the destructor would be caught as
    // well.
    EXPECT_EQ(statFile(path), stat);
    EXPECT_EQ(testsupport::readFileBytes(path), bytes);
    EXPECT_EQ(countLogEntries("DB.saveToCVD()", from), 0);
}

// Each value is written by one object and read by another, so it has to survive the encoding, the
// quoting and the file, not just memory.
TEST_F(MiniDBTest, StoredValuesRoundTripThroughTheFile)
{
    const std::string path = sample();
    // The values cover what could break a line: an ampersand, a line end inside the value, letters
    // outside ASCII, a character of four UTF-8 bytes, quotes with a comma, and nothing. One
    // literal is split after \x9F because the following e would otherwise be read as part of the
    // hex escape.
    const char* values[] = {
        "plain",
        "A & B",
        "line1\r\nline2",
        "Stra\xC3\x9F"
        "e",
        "key \xF0\x9F\x94\x91",
        "say \"hi\", then go",
        "",
    };
    for (const char* v : values) {
        {
            TMiniDB db;
            ASSERT_TRUE(db.openFile(path, "Clavora"));
            db.setField(2, "r", v);
            db.releaseCurrent();
        }
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path, "Clavora"));
        EXPECT_EQ(db.getField(2, "r"), v);
        // A list with one item produces the same quoting as the record line, so the search looks
        // for the exact stored form. Index 6 is the line of record 2.
        TStringList item;
        item.add("r=" + encodeStoredValue(std::string_view(v)));
        std::string line = fileLines(path)[6];
        EXPECT_NE(line.find(item.commaText()), std::string::npos) << v;
    }
}

// The inode tells the two methods apart: writing in place keeps it, putting a new file in the old
// one's place changes it.
TEST_F(MiniDBTest, SaveMethodChoosesInPlaceOrReplacement)
{
    const std::string path = sample();
    {
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path, "Clavora"));
        db.setDirectSave(true);
        // The choice is kept as a field of record 1, so it travels with the file to whoever opens
        // it next.
        EXPECT_EQ(db.getField(1, "SaveMethod"), "1");
    }
    struct Case {
        bool direct;
        bool sameInode;
    };
    // The order of the cases matters. The first finds the direct setting saved above and, after
    // its inode check, switches it off; the second round opens the file with that setting.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        TMiniDB db;
        ASSERT_TRUE(db.openFile(path, "Clavora"));
        EXPECT_EQ(db.useDirectSave(), c.direct);
        FileStat before = statFile(path);
        db.setField(2, "n", c.direct ? "direct" : "replaced");
        db.releaseCurrent();
        EXPECT_EQ(statFile(path).inode == before.inode, c.sameInode);
        if (c.direct)
            db.setDirectSave(false);
    }
}

// A damaged file is still readable in memory, but opening reports failure and later changes must
// leave its bytes alone.
TEST_F(MiniDBTest, DamagedFileLoadsShowsOnceAndIsNeverWritten)
{
    const std::string path = testsupport::copyFixture("store/zeros.cvd", dir);
    const std::string bytes = testsupport::readFileBytes(path);
    int from = gStatusLog->count();
    TMiniDB db;
    EXPECT_FALSE(db.openFile(path, "Clavora"));
    ASSERT_NE(db.recordList(), nullptr);
    EXPECT_EQ(db.recordList()->count(), 7);
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 11 characters, the zero and the y make 13.
    EXPECT_EQ((*db.recordList())[6], std::string("i=2,c=5,n=x\0y", 13));
    EXPECT_EQ(db.loadState(), TMiniDB::kBadFileFormat);
    EXPECT_TRUE(db.loadError());
    ASSERT_EQ(ui.errorBoxes().size(), 1u);
    EXPECT_EQ(ui.errorBoxes()[0], MiniDBText(8) + "\r" + path);
    EXPECT_EQ(countLogEntries("DB.loadFromCVD()", from), 1);

    // The open made no lock files that stay beside the damaged file.
    EXPECT_FALSE(fs::exists(path + ".wpf"));
    EXPECT_FALSE(fs::exists(path + ".wpi"));

    // A field, a header value and the closing each get a chance to write. The box count stays at
    // 1, so none of them adds a message to the one from opening.
    db.setField(1, "n", "changed");
    db.flushCacheAndSaveDB();
    db.setHeaderValue("KeysystemNames", "x");
    db.closeDB();
    EXPECT_EQ(testsupport::readFileBytes(path), bytes);
    EXPECT_EQ(ui.errorBoxes().size(), 1u);
    EXPECT_FALSE(fs::exists(path + ".wpf"));
    EXPECT_FALSE(fs::exists(path + ".wpi"));
}

// Here the file was good when opened and went bad later, so the object holds valid records that it
// must not save over the damage.
TEST_F(MiniDBTest, FileDamagedByAnotherWorkstationIsShownOnceAndNotOverwritten)
{
    const std::string path = sample();
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    std::string damaged = testsupport::readFileBytes(path);
    // One byte is exchanged and the length stays the same, so the size alone could not reveal the
    // change.
    damaged[damaged.size() - 3] = '\0';
    testsupport::writeFileBytes(path, damaged);

    EXPECT_EQ(db.reloadDB(), ReloadResult::LoadError);
    EXPECT_EQ(db.loadState(), TMiniDB::kBadFileFormat);
    EXPECT_EQ(db.reloadDB(), ReloadResult::Unchanged); // the same damaged file is not read and reported again
    // Taken before the change, so the later check counts one refused save even though both the
    // release and the closing follow it.
    const int failed = db.failedSaves();
    db.setField(2, "n", "lost");
    db.releaseCurrent();
    db.closeDB();
    // The damage once; the change saved after it is a refused save, told as one.
    ASSERT_EQ(ui.errorBoxes().size(), 2u);
    EXPECT_EQ(ui.errorBoxes()[0], MiniDBText(8) + "\r" + path);
    // The second box contains the first one's text, so the clerk sees why the save was refused.
    EXPECT_NE(ui.errorBoxes()[1].find(ui.errorBoxes()[0]), std::string::npos) << ui.errorBoxes()[1];
    EXPECT_EQ(db.failedSaves(), failed + 1);
    EXPECT_EQ(testsupport::readFileBytes(path), damaged);
}

TEST_F(MiniDBTest, EmptyMissingAndLfOnlyFiles)
{
    // A file of 0 bytes: five header lines in memory, nothing on disk until the first save.
    const std::string empty = dir.file("empty.cvd");
    testsupport::writeFileBytes(empty, "");
    {
        TMiniDB db;
        ASSERT_TRUE(db.openFile(empty, "Clavora"));
        // The header is built in memory, with the application name taken from the call to
        // openFile.
        EXPECT_EQ(db.recordList()->text(), "\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n");
        EXPECT_EQ(db.lastId(), 0);
    }
    EXPECT_EQ(testsupport::readFileBytes(empty), "");

    // A missing file in a missing folder: made on open, written by the first save.
    const std::string folder = dir.file("new/sub");
    {
        TMiniDB db;
        // The path is put together from folder, name and extension, here Kunde.cvd in the new
        // folder.
        ASSERT_TRUE(db.openDB(folder, "Kunde", "Clavora"));
        EXPECT_TRUE(db.isNewFile());
        EXPECT_EQ(db.reloadDB(), ReloadResult::Unchanged);
        EXPECT_FALSE(fs::exists(folder + "/Kunde.cvd"));
        // Outside a bracket a header value is saved at once: the file is read on the next line
        // while the database is still open and without a flush.
        db.setHeaderValue("KeysystemNames", "A");
        EXPECT_EQ(testsupport::readFileBytes(folder + "/Kunde.cvd"),
                  "\x01\r\nLastID=0\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\nKeysystemNames=A\r\n");
    }

    // A folder that cannot be made.
    testsupport::writeFileBytes(dir.file("plainfile"), "x");
    // A plain file stands where a parent folder is needed, so making the folder fails whatever
    // rights the user running the test has.
    int from = gStatusLog->count();
    TMiniDB blocked;
    EXPECT_FALSE(blocked.openDB(dir.file("plainfile/sub"), "Kunde", "Clavora"));
    ASSERT_GT(gStatusLog->count(), from);
    EXPECT_EQ(gStatusLog->last()->code, Status::CannotCreateFolder);

    // LF alone ends no line: one line, no record.
    TMiniDB lf;
    // Only CR LF separates lines. The whole content is therefore one line, from which no record is
    // recognised, and id 1 is not found.
    ASSERT_TRUE(lf.openFile(testsupport::copyFixture("store/lf-only.cvd", dir), "Clavora"));
    EXPECT_EQ(lf.recordList()->count(), 1);
    EXPECT_EQ(lf.lastId(), 0);
    EXPECT_EQ(lf.lineOfId(1), -1);
}

TEST_F(MiniDBTest, EmptyLinesVanishAndFallbackExtension)
{
    // With no x.cvd in the folder, openDB takes the file ending in .cvdX. The lock file follows
    // the name actually opened.
    const std::string path = dir.file("x.cvdX");
    testsupport::writeFileBytes(path, "\x01\r\nLastID=1\r\n\r\ni=1,c=4,n=bdf\r\n\r\n");
    TMiniDB db;
    ASSERT_TRUE(db.openDB(dir.path().string(), "x", "Clavora"));
    EXPECT_EQ(db.fileName(), path);
    EXPECT_EQ(db.writeAccess()->lockFilePath(), path + ".wpf");
    // Stored text is raised by its position: a+1 is b, b+2 is d, c+3 is f, so bdf reads as abc.
    // Below, abd is written as bdg because d+3 is g.
    EXPECT_EQ(db.getField(1, "n"), "abc");
    db.setField(1, "n", "abd");
    db.releaseCurrent();
    // The two empty lines were dropped on loading, so the first save leaves them out of the file
    // as well.
    EXPECT_EQ(testsupport::readFileBytes(path), "\x01\r\nLastID=1\r\ni=1,c=4,n=bdg\r\n");
    db.closeDB();
    // Closing restores the usual extension, so the fallback of one file does not carry over to the
    // next opening.
    EXPECT_EQ(db.extension(), ".cvd");
}

// The nesting goes 1, 2, then back to 1 without a save and to 0 with one save. The surplus end
// leaves it at 0, so a later bracket still starts from the right depth.
TEST_F(MiniDBTest, UpdateBracketWritesOnceAtTheOutermostEnd)
{
    const std::string path = sample();
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    int from = gStatusLog->count();
    db.beginUpdate();
    db.beginUpdate();
    db.setField(2, "n", "eins");
    db.setField(3, "n", "zwei"); // switching records writes back, but saving waits
    db.endUpdate();
    EXPECT_EQ(countLogEntries("DB.saveToCVD()", from), 0);
    db.endUpdate();
    db.endUpdate(); // never below 0
    EXPECT_EQ(db.updateNesting(), 0);
    EXPECT_EQ(countLogEntries("DB.saveToCVD()", from), 1);
    TMiniDB other;
    ASSERT_TRUE(other.openFile(path, "Clavora"));
    EXPECT_EQ(other.getField(2, "n"), "eins");
    EXPECT_EQ(other.getField(3, "n"), "zwei");
}

// Under the write access no other workstation writes the file: a bracket's write-backs, of records and of links
// added to stored lines, ask the file whether it changed once, not once per record.
TEST_F(MiniDBTest, WriteBacksInOneBracketUnderTheWriteAccessAskTheFileOnce)
{
    const std::string path = (fs::path(dir.path()) / "client.cvd").string();
    testsupport::writeFileBytes(path, "\r\nLastID=40\r\ni=1,c=12\r\ni=40,c=2\r\n");
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    std::vector<std::int32_t> made;
    {
        // The access is declared before the bracket, so it is destroyed after it: the bracket's
        // save still runs under the write access.
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(db);
        const std::int64_t before = db.fileChecks();
        for (int i = 0; i < 30; ++i) {
            const std::int32_t id = db.newNamedRecord(5, "Person " + std::to_string(i), "");
            db.setField(id, "Nr", std::to_string(i));
            // The link also changes the stored line of record 40, so each round touches two
            // records.
            ASSERT_TRUE(db.setSingleLink(id, 40, 5, 2, access.ticket()));
            made.push_back(id);
        }
        // One check per round would make at least 30, so a bound of 2 fails as soon as the answer
        // is no longer reused.
        EXPECT_LE(db.fileChecks() - before, 2);
    }
    TMiniDB other;
    ASSERT_TRUE(other.openFile(path, "Clavora"));
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(other.getField(made[i], "Nr"), std::to_string(i));
        EXPECT_TRUE(other.isLinked(40, 5, made[i]));
    }
}

// So are the reloads a handover asks for before each change: a save of thousands of handovers opens the file once,
// yet a save in between, or the write access taken anew, asks it again.
TEST_F(MiniDBTest, ReloadsInOneBracketUnderTheWriteAccessAskTheFileOnce)
{
    const std::string path = (fs::path(dir.path()) / "client.cvd").string();
    testsupport::writeFileBytes(path, "\r\nLastID=40\r\ni=1,c=12\r\ni=40,c=2\r\n");
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    {
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        TUpdateBracket update(db);
        const std::int64_t before = db.fileChecks();
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(db.reloadDB(), ReloadResult::Unchanged);
            // The change between two reloads stays in memory and must neither be lost to the next
            // reload nor make it ask the file again.
            db.setField(40, "Nr", std::to_string(i));
        }
        EXPECT_LE(db.fileChecks() - before, 1);
        db.saveDB();
    }
    EXPECT_EQ(db.getField(40, "Nr"), "29");

    // Another workstation's save between two holds of the write access is read by the next.
    {
        TMiniDB other;
        ASSERT_TRUE(other.openFile(path, "Clavora"));
        // The change has until the end of this scope to reach the file; the next hold of the write
        // access has to find it there.
        other.setField(40, "Nr", "andere");
    }
    TWriteAccess access(db);
    ASSERT_TRUE(access.held());
    TUpdateBracket update(db);
    (void)db.reloadDB();
    EXPECT_EQ(db.getField(40, "Nr"), "andere");
}

// A bracket that outlasts a hold of the write access: another workstation may save before the next hold, and the
// next write-back reads what it saved before the current record is read.
TEST_F(MiniDBTest, WriteBackUnderAWriteAccessTakenAnewReadsTheFileAgain)
{
    const std::string path = (fs::path(dir.path()) / "client.cvd").string();
    const std::string elsewhere = (fs::path(dir.path()) / "elsewhere.cvd").string();
    // Both files start with equal content, so the bytes saved in the second can later stand in for
    // another workstation's save of the first.
    for (const std::string& file : {path, elsewhere})
        testsupport::writeFileBytes(file, "\r\nLastID=4\r\ni=1,c=12\r\ni=2,c=5\r\ni=3,c=5\r\ni=4,c=5\r\n");
    // What the other workstation will have saved, made before this one opens the file.
    {
        TMiniDB other;
        ASSERT_TRUE(other.openFile(elsewhere, "Clavora"));
        other.setField(4, "Abt", "Werkstatt");
        other.releaseCurrent();
    }
    const std::string savedElsewhere = testsupport::readFileBytes(elsewhere);
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    {
        TUpdateBracket update(db);
        {
            TWriteAccess access(db);
            ASSERT_TRUE(access.held());
            db.setField(2, "Nr", "1");
            // Going from record 2 to record 3 writes record 2 back. Record 3 is still the current
            // one, with its change pending, when this hold ends.
            db.setField(3, "Nr", "2");
        }
        ASSERT_FALSE(db.hasWriteAccess());
        testsupport::writeFileBytes(path, savedElsewhere);
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        // Using record 4 forces the write-back of record 3, now under a new hold. The file must be
        // read again first, or the Abt value saved in between would be overwritten by the old line
        // of record 4.
        db.setField(4, "Nr", "3");
    }
    // All three sources must be present: the foreign field, the change made after it and the
    // change that was pending across the two holds.
    TMiniDB reader;
    ASSERT_TRUE(reader.openFile(path, "Clavora"));
    EXPECT_EQ(reader.getField(4, "Abt"), "Werkstatt");
    EXPECT_EQ(reader.getField(4, "Nr"), "3");
    EXPECT_EQ(reader.getField(3, "Nr"), "2");
}

TEST_F(MiniDBTest, RefusedRecordLockEndsUpdateAndWriteAccess)
{
    const std::string path = sample();
    setWorkstationNames("bert", "pc2");
    SetLockIdentity(true);
    TMiniDB bert;
    ASSERT_TRUE(bert.openFile(path, "Clavora"));
    std::int32_t t = 0;
    ASSERT_TRUE(bert.beginWriteAccess(nullptr, t));
    // The record lock outlasts the write access given back on the next line, so another
    // workstation can start a save and still be refused this record.
    ASSERT_TRUE(bert.lockItem(3, true, t, false));
    bert.endWriteAccess(t);

    SetLockIdentity(false);
    setWorkstationNames("anna", "pc1");
    TMiniDB anna;
    ASSERT_TRUE(anna.openFile(path, "Clavora"));
    std::int32_t ticket = 0;
    ASSERT_TRUE(anna.beginWriteAccess(nullptr, ticket));
    anna.beginUpdate();
    // A refusal undoes the whole protocol: nesting is 0 and the write access is gone, so the
    // caller must not go on to change the record.
    EXPECT_FALSE(anna.lockItem(3, true, ticket, true));
    EXPECT_EQ(anna.updateNesting(), 0);
    EXPECT_FALSE(anna.hasWriteAccess());
    ASSERT_EQ(ui.errorBoxes().size(), 1u);
    EXPECT_EQ(ui.errorBoxes()[0], MiniDBText(3) + "\r" + MiniDBTextParam(5, "bert@pc2") + "\r\r" + MiniDBText(6));
}

TEST_F(MiniDBTest, ChangeByAnotherObjectIsReloaded)
{
    const std::string path = sample();
    TMiniDB a;
    TMiniDB b;
    ASSERT_TRUE(a.openFile(path, "Clavora"));
    ASSERT_TRUE(b.openFile(path, "Clavora"));
    // Two objects on one path share a single write access, so they cannot hold it against each
    // other within the process.
    EXPECT_EQ(a.writeAccess(), b.writeAccess());
    const auto reloads = a.reloadCounter();
    const auto changes = a.changeCounter();
    EXPECT_EQ(a.reloadDB(), ReloadResult::Unchanged);
    b.setField(2, "n", "von b");
    b.releaseCurrent();
    EXPECT_EQ(a.reloadDB(), ReloadResult::Reloaded);
    // Both counters rise by one for one reload, and the repeated call afterwards finds nothing
    // new.
    EXPECT_EQ(a.reloadCounter(), reloads + 1);
    EXPECT_EQ(a.changeCounter(), changes + 1);
    EXPECT_EQ(a.getField(2, "n"), "von b");
    EXPECT_EQ(a.reloadDB(), ReloadResult::Unchanged);
}

// A save that writes nothing still leaves exactly one entry, whose level tells a harmless skip (0)
// from a disabled save (3).
TEST_F(MiniDBTest, SaveLogsWhyNothingWasWritten)
{
    struct Case {
        const char* name;
        std::function<void(TMiniDB&)> prepare;
        int level;
        Status code;
        const char* detail;
    };
    const Case cases[] = {
        {"unmodified", [](TMiniDB&) {}, 0, Status::FunctionCall, "(DB not modified)"},
        {"past state", [](TMiniDB& db) { db.setPastState(); }, 3, Status::Error, "(Saving is disabled)"},
    };
    for (const auto& c : cases) {
        TMiniDB db;
        ASSERT_TRUE(db.openFile(sample(), "Clavora"));
        c.prepare(db);
        // Taken after the preparation, so entries from opening the file are not counted.
        int from = gStatusLog->count();
        db.saveDB();
        ASSERT_EQ(gStatusLog->count(), from + 1) << c.name;
        const TStatusEntry* e = gStatusLog->last();
        EXPECT_EQ(e->functionName, "DB.saveDB()") << c.name;
        EXPECT_EQ(e->level, c.level) << c.name;
        EXPECT_EQ(e->code, c.code) << c.name;
        EXPECT_EQ(e->detail, c.detail) << c.name;
        EXPECT_EQ(e->info, db.fileName()) << c.name;
    }
    TMiniDB closed;
    EXPECT_EQ(closed.reloadDB(), ReloadResult::NotOpen);
    EXPECT_EQ(gStatusLog->last()->functionName, "DB.reloadDB()");
    EXPECT_EQ(gStatusLog->last()->code, Status::ParameterError);
}

// A link to the data file, or to its folder, pointed elsewhere while the file is open, as a site moves its data
// ("ln -sfn v2 cur.new && mv -T cur.new cur"): the opening goes on reading its own file, writes neither file any more
// and says where its name leads now; opened anew by the name, it is the other file's.
TEST_F(MiniDBTest, AFileWhoseLinkIsPointedElsewhereWhileOpenIsNeverWrittenWithTheOtherFilesContent)
{
    const std::string head = "\x01\r\nLastID=3\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\ni=1,c=12\r\n";
    // Reads through a separate object and by the real path, so the answer does not depend on where
    // the link leads. It uses EXPECT because ASSERT would need a function returning void.
    const auto fieldInFile = [](const std::string& file, std::int32_t id, const std::string& key) {
        TMiniDB reader;
        EXPECT_TRUE(reader.openFile(file, "Clavora"));
        return reader.getField(id, key);
    };
    for (const bool folderLink : {true, false}) {
        SCOPED_TRACE(folderLink ? "a link to the folder" : "a link to the file");
        const fs::path root = dir.file(folderLink ? "folder" : "file");
        fs::create_directories(root / "v1");
        fs::create_directories(root / "v2");
        const std::string one = (root / "v1" / "M.cvd").string();
        const std::string two = (root / "v2" / "M.cvd").string();
        testsupport::writeFileBytes(one, head + "i=2,c=2\r\n");
        testsupport::writeFileBytes(two, head + "i=3,c=4\r\n");
        const fs::path link = root / (folderLink ? "cur" : "cur.cvd");
        // The new link is made under a spare name and renamed over the old one, so the name exists
        // at every moment. Its relative target is resolved from the folder holding the link.
        const auto pointTo = [&](const fs::path& target) {
            fs::create_symlink(target, root / "new");
            fs::rename(root / "new", link);
        };
        pointTo(folderLink ? fs::path("v1") : fs::path("v1/M.cvd"));
        const std::string name = folderLink ? (link / "M.cvd").string() : link.string();

        TMiniDB db;
        ASSERT_TRUE(db.openFile(name, "Clavora"));
        db.setField(2, "n", "Eins");
        db.flushCacheAndSaveDB();
        ASSERT_EQ(fieldInFile(one, 2, "n"), "Eins");
        pointTo(folderLink ? fs::path("v2") : fs::path("v2/M.cvd"));
        const std::string oneBefore = testsupport::readFileBytes(one);
        const std::string twoBefore = testsupport::readFileBytes(two);
        const std::size_t boxesBefore = ui.errorBoxes().size();

        // Both files hold valid data, so a reload by name would succeed and silently swap the
        // records. Class 2 for record 2 and 0 for record 3 show that the first file's content is
        // kept.
        EXPECT_NE(db.reloadDB(), ReloadResult::Reloaded);
        EXPECT_EQ(db.loadState(), TMiniDB::kNameMoved);
        EXPECT_EQ(db.getClass(2), 2) << "its own records";
        EXPECT_EQ(db.getClass(3), 0);
        ASSERT_EQ(ui.errorBoxes().size(), boxesBefore + 1);
        EXPECT_NE(ui.errorBoxes().back().find(two), std::string::npos) << ui.errorBoxes().back();
        const int failed = db.failedSaves();
        {
            TUpdateBracket change(db);
            db.setField(2, "n", "Zwei");
            // The bracket is ended by hand because a destructor could not hand back the result
            // that tells of the refusal.
            EXPECT_TRUE(change.end().refused());
        }
        EXPECT_EQ(db.failedSaves(), failed + 1);
        EXPECT_EQ(ui.errorBoxes().size(), boxesBefore + 2) << "the refused save told";
        // The refused value is dropped from memory too, so the object does not show a change that
        // was never stored.
        EXPECT_EQ(db.getField(2, "n"), "Eins");
        db.closeDB();
        EXPECT_EQ(testsupport::readFileBytes(one), oneBefore);
        EXPECT_EQ(testsupport::readFileBytes(two), twoBefore);
        EXPECT_FALSE(fs::exists(two + ".wpf")) << "nothing of the first opening beside the other file";

        // Opening resolves the name anew, which clears the moved state and brings in record 3 of
        // the second file.
        ASSERT_TRUE(db.openFile(name, "Clavora"));
        EXPECT_EQ(db.loadState(), TMiniDB::kLoadOk);
        EXPECT_EQ(db.getClass(3), 4);
        db.setField(3, "n", "Drei");
        db.flushCacheAndSaveDB();
        db.closeDB();
        EXPECT_EQ(fieldInFile(two, 3, "n"), "Drei");
        EXPECT_EQ(testsupport::readFileBytes(one), oneBefore);
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

// A name that ends in a loop of links leads to no file: the opening is refused naming the loop, and nothing takes the
// place of a link.
TEST_F(MiniDBTest, ALoopOfLinksIsRefusedNamingTheLoop)
{
    const fs::path root = dir.file("loop");
    fs::create_directories(root);
    fs::create_symlink("B.cvd", root / "A.cvd");
    fs::create_symlink("A.cvd", root / "B.cvd");
    fs::create_directory_symlink("y", root / "x");
    fs::create_directory_symlink("x", root / "y");
    // One name is itself part of a loop; the other has the loop in its folder, so the file name is
    // never reached.
    for (const fs::path& name : {root / "A.cvd", root / "x" / "Data.cvd"}) {
        SCOPED_TRACE(name.string());
        TMiniDB db;
        EXPECT_FALSE(db.openFile(name.string(), "Clavora"));
        EXPECT_EQ(db.openRefusal(), MiniDBTextParam(46, name.string()));
        db.closeDB();
        // Closing must not clear the reason, since a caller may close the object before showing
        // why the opening failed.
        EXPECT_EQ(db.openRefusal(), MiniDBTextParam(46, name.string())) << "kept for the caller";
    }
    EXPECT_TRUE(fs::is_symlink(root / "A.cvd"));
    EXPECT_TRUE(fs::is_symlink(root / "B.cvd"));
    EXPECT_TRUE(fs::is_symlink(root / "x"));
    // The folder is listed without following the links. Four names are the four links made above.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 4u) << "no lock files, no new file";
}

// Calls the general database interface on an open TMiniDB, which has no tables or datasets to
// offer, and checks that it gives empty results rather than leaving outputs unset.
TEST_F(MiniDBTest, BaseInterfaceAnswersEmpty)
{
    TMiniDB db;
    ASSERT_TRUE(db.openFile(sample(), "Clavora"));
    auto& tables = db.getTables();
    EXPECT_TRUE(tables.empty());
    EXPECT_EQ(&db.getTables(), &tables);
    auto dataset = db.getDataset(5);
    EXPECT_EQ(dataset->database, &db);
    EXPECT_EQ(dataset->index, 5);
    EXPECT_FALSE(dataset->exists());
    // Starts with a value, as kind does below with 7, so the check proves that the call writes its
    // output and does not just leave it alone.
    std::string value = "x";
    dataset->getField(value, "n");
    EXPECT_EQ(value, "");
    EXPECT_FALSE(db.save());
    std::unique_ptr<TWStringList> lines;
    int kind = 7;
    db.listDatasets("t", true, lines, kind);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetCount(), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(getLoadErrorText(nullptr), "No database assigned.");
    EXPECT_EQ(db.getLoadErrorText(), "");
}

} // namespace
