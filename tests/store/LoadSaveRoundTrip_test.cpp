// A generated database with every kind of stored value comes back byte for byte: opened (with the program's name
// builders and list formatters) and saved unchanged it is the same file; one changed field rewrites one line.
#include "MiniDBTestSupport.h"

#include "store/CoreGlobals.h"
#include "store/MiniDBGuards.h"
#include "store/StoredValue.h"
#include "foundation/ItemListUnit.h"
#include "support/GeneratedDatabase.h"

#include <filesystem>

#include <malloc.h>

namespace
{

namespace fs = std::filesystem;

constexpr std::int32_t kRecords = 600;

class LoadSaveRoundTripTest : public MiniDBTestBase
{
protected:
    void SetUp() override
    {
        MiniDBTestBase::SetUp();
        path = dir.file("Data.cvd");
        gendb::writeDatabase(path, kRecords);
        original = testsupport::readFileBytes(path);
        InstallKindFormatters(db);
        ASSERT_TRUE(db.openFile(path, "Bench"));
    }

    std::string path;
    std::string original;
    TMiniDB db;
};

TEST_F(LoadSaveRoundTripTest, UnchangedDatabaseIsSavedByteForByte)
{
    ASSERT_EQ(db.lastId(), kRecords);
    // The values read back as they were written, through every form they take in the file.
    EXPECT_EQ(db.getField(2, "n"), "M\xC3\xBCller & S\xC3\xB6hne 2");
    EXPECT_EQ(db.getField(7, "n"), "T\xC3\xBCr \"Nord\", EG 7"); // stored with quotes and commas
    EXPECT_EQ(db.getField(9, "n"), "Raum \xF0\x9F\x94\x91 9");   // non-BMP as two references
    EXPECT_EQ(db.getField(11, "n"), "\xE2\x82\xAC Kasse, 11");
    EXPECT_EQ(db.getField(14, "flr"), "Erdgescho\xC3\x9F 14"); // raw Windows-1252 byte inside a scrambled value
    EXPECT_EQ(db.getField(14, "r"), "Bemerkung & Hinweis, \"wichtig\"");
    EXPECT_EQ(db.getField(1, "ini"), "Sprache=1,Farbe=\"blau\"");
    EXPECT_FALSE(db.isActive(97));
    EXPECT_EQ(db.kindOfId(13), 6);
    EXPECT_EQ(db.getDisplayName(5), "\xE2\x82\xAC Kasse, 5 [A5]");                // built from "n" and "n2"
    EXPECT_EQ(db.getListText(12, false), "Schl\xC3\xBCssel 12\tVerwaltung/1012"); // formatted from the items

    const std::string copy = dir.file("Copy.cvd");
    ASSERT_TRUE(db.saveCopyTo(copy));
    EXPECT_EQ(testsupport::readFileBytes(copy), original);
}

TEST_F(LoadSaveRoundTripTest, OneChangedFieldRewritesOnlyItsLine)
{
    const std::int32_t id = 21; // raw ANSI value, link list, references: the line with the most forms
    db.setField(id, "n", "Neu, \"ge\xC3\xA4ndert\" \xF0\x9F\x94\x91");
    db.flushCacheAndSaveDB();

    std::vector<std::string> lines = fileLines(path);
    testsupport::writeFileBytes(dir.file("Expected.cvd"), original);
    std::vector<std::string> expected = fileLines(dir.file("Expected.cvd"));
    ASSERT_EQ(lines.size(), expected.size());
    const std::size_t changed = 4 + static_cast<std::size_t>(id);
    expected[changed] = gendb::recordLine(id, kRecords, "Neu, \"ge\xC3\xA4ndert\" \xF0\x9F\x94\x91");
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

} // namespace

// Ids far apart and relative names: what an open costs and where the file is written.
class MiniDBOpenTest : public MiniDBTestBase
{
};

TEST_F(MiniDBOpenTest, RelativeDataFileOpensChangesAndSaves)
{
    fs::create_directories(dir.file("sub"));
    const std::string path = dir.file("sub/Data.cvd");
    gendb::writeDatabase(path, 20);
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    TMiniDB db;
    const bool opened = db.openFile("sub/Data.cvd", "Bench");
    fs::current_path(before); // a later change of the working folder does not move the database
    ASSERT_TRUE(opened);
    EXPECT_EQ(db.fileName(), path);
    db.setField(7, "n", "Neu");
    db.flushCacheAndSaveDB();
    EXPECT_FALSE(db.isModified());
    EXPECT_TRUE(ui.errorBoxes().empty());
    EXPECT_EQ(fileLines(path)[4 + 7], gendb::recordLine(7, 20, "Neu"));
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

TEST_F(MiniDBOpenTest, OneHugeIdCostsOneEntryAndTheFileKeepsIt)
{
    // 17 bytes whose one record has an id near the limit: the tables must not be sized to it.
    const std::string bytes = std::string("\x01\r\nL\r\ni=9999999\r\n");
    const std::string path = dir.file("Data.cvd");
    testsupport::writeFileBytes(path, bytes);
    const std::size_t heapBefore = heapInUse();
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Bench"));
    EXPECT_LT(heapInUse() - heapBefore, 4u << 20);
    EXPECT_EQ(db.loadState(), TMiniDB::kLoadOk);
    EXPECT_EQ(db.lastId(), 9999999);
    EXPECT_EQ(db.lineOfId(9999999), 2);
    EXPECT_EQ(db.lineOfId(5), -1);

    // A record made among far-apart ids, and the lines written back as they were (with the corrected "LastID").
    ASSERT_TRUE(db.ensureRecord(12, 5));
    db.setField(12, "n", "Zw\xC3\xB6lf");
    db.flushCacheAndSaveDB();
    std::string made = "i=12,c=5";
    gendb::appendItem(made, "n=" + encodeStoredValue(std::string_view("Zw\xC3\xB6lf")));
    EXPECT_EQ(fileLines(path), (std::vector<std::string>{"\x01", "L", "i=9999999", "LastID=9999999", made}));
    TMiniDB again;
    ASSERT_TRUE(again.openFile(path, "Bench"));
    EXPECT_EQ(again.getField(12, "n"), "Zw\xC3\xB6lf");
    TItemList ids;
    again.listAllIds(ids, false);
    EXPECT_EQ(ids.count(), 1); // the record of kind 0 is no listed record
}

// A save whose folder went away (a network share dropped) names the file it could not write once the write access
// is given back: the program shows that message in a box, which held every other workstation out.
TEST_F(MiniDBOpenTest, AFileTheSaveCannotWriteIsNamedWithTheAccessGivenBack)
{
    fs::create_directories(dir.file("share"));
    const std::string path = dir.file("share/Data.cvd");
    gendb::writeDatabase(path, 20);
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Bench"));
    {
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        fs::remove_all(dir.file("share"));
        db.setField(7, "n", "Neu");
        db.flushCacheAndSaveDB();
        EXPECT_TRUE(ui.plainMessages.empty());
    }
    ASSERT_FALSE(ui.plainMessages.empty());
    EXPECT_EQ(ui.plainMessages.front(), "Cannot write file\r" + path);
    db.closeDB();
}

TEST_F(MiniDBOpenTest, NoRecordPastTheLargestIdAndTheUserIsTold)
{
    const std::string bytes = "\x01\r\nLastID=" + std::to_string(TMiniDB::kMaxRecordId) +
                              "\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\ni=1,c=4\r\n";
    const std::string path = dir.file("Data.cvd");
    testsupport::writeFileBytes(path, bytes);
    TMiniDB db;
    ASSERT_TRUE(db.openFile(path, "Clavora"));
    EXPECT_EQ(db.newNamedRecord(5, "Anna", {}), 0);
    ASSERT_EQ(ui.errorBoxes().size(), 1u);
    EXPECT_NE(ui.errorBoxes()[0].find(std::to_string(TMiniDB::kMaxRecordId)), std::string::npos);
    // A save makes its records under the write access: the box waits until it is given back, as an open box would
    // keep every other workstation out.
    {
        TWriteAccess access(db);
        ASSERT_TRUE(access.held());
        EXPECT_EQ(db.newRecord(5), 0);
        EXPECT_EQ(ui.errorBoxes().size(), 1u);
    }
    EXPECT_EQ(ui.errorBoxes().size(), 2u);
    db.closeDB();
    EXPECT_EQ(testsupport::readFileBytes(path), bytes);
}
