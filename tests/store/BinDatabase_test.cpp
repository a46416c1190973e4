// The photo store: file bytes, block placement, damaged files, pending changes over another writer's file, and
// the photo scramble.
#include "StoreTestUi.h"
#include "support/TestSupport.h"

#include "store/AccessProtectUnit.h"
#include "store/BinDatabaseUnit.h"
#include "store/PhotoScramble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using testsupport::readFileBytes;
using testsupport::TempDir;
using testsupport::writeFileBytes;

// Bytes of a store written independently of the class under test: 16-byte header, 20-byte entries, data.
struct Entry {
    // Listed in the order the 20 stored bytes take. An id of 0 marks a free block, and offset
    // counts from the start of the data area, not from the start of the file.
    std::int32_t id, kind, value, offset, size;
};

// Taking the value as unsigned and shifting it out low byte first gives the same bytes on any
// host; 300 becomes 2C 01 00 00. A negative id or size cast to unsigned keeps its two's complement
// bits, which the negative size case relies on.
void le32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// dataLength is passed apart from data so that a test can write a header that disagrees with the
// bytes behind it. trailing lands after the data and is counted nowhere.
std::string storeFile(const std::vector<Entry>& entries, const std::string& data, std::uint32_t dataLength,
                      const std::string& trailing = {})
{
    std::string out;
    // The header holds the table length in bytes, not entries: three entries give 60.
    le32(out, static_cast<std::uint32_t>(entries.size() * 20));
    le32(out, dataLength);
    // Fills the header up to its 16 bytes after the two 4-byte lengths.
    out.append(8, '\0');
    for (const Entry& e : entries) {
        le32(out, static_cast<std::uint32_t>(e.id));
        // The kind takes two bytes, low byte first, and two zero bytes follow, so that value
        // starts at byte 8 of the entry.
        out += static_cast<char>(e.kind & 0xFF);
        out += static_cast<char>((e.kind >> 8) & 0xFF);
        out.append(2, '\0');
        le32(out, static_cast<std::uint32_t>(e.value));
        le32(out, static_cast<std::uint32_t>(e.offset));
        le32(out, static_cast<std::uint32_t>(e.size));
    }
    return out + data + trailing;
}

std::string storeFile(const std::vector<Entry>& entries, const std::string& data)
{
    return storeFile(entries, data, static_cast<std::uint32_t>(data.size()));
}

std::string blob(std::size_t size, char fill)
{
    return std::string(size, fill);
}

// The id is taken by value, so a number assigned by writeBlob is lost here. Tests that pass 0 and
// need the new number call writeBlob themselves.
bool put(TBinDatabase& db, std::int32_t id, const std::string& bytes)
{
    return db.writeBlob(id, 0, 0, bytes);
}

class BinDatabaseTest : public ::testing::Test
{
protected:
    // Done both before and after each test: a failed ASSERT leaves a test body early, past its own
    // release of a protection, but TearDown still runs.
    void SetUp() override { resetAccessProtectionsForTesting(); }
    void TearDown() override { resetAccessProtectionsForTesting(); }

    RecordingStoreUi ui;
    TempDir dir;
    // Initialised from dir, so it must stay declared below it.
    std::string path = dir.file("Images/Persons.bdb");
};

TEST_F(BinDatabaseTest, HandWrittenFileReadsExactly)
{
    // Block 3 (10 bytes), a free block of 5, block 7 (kind 2, value 99, 15 bytes); bytes after the data are ignored.
    const std::string data = blob(10, 'a') + blob(5, '-') + "0123456789ABCDE";
    // The three blocks cover 10 + 5 + 15 = 30 bytes, the length given to the header, so the
    // trailer starts at file byte 16 + 60 + 30 = 106.
    const std::string file = dir.file("hand.bdb");
    writeFileBytes(file, storeFile({{3, 0, 0, 0, 10}, {0, 0, 0, 10, 5}, {7, 2, 99, 15, 15}}, data, 30, "trailer"));

    TBinDatabase db;
    ASSERT_TRUE(db.open(file));
    EXPECT_EQ(db.mode(), TBinDatabase::SingleFile);
    EXPECT_EQ(db.lastId(), 7);
    std::string bytes;
    ASSERT_TRUE(db.readBlob(3, bytes));
    EXPECT_EQ(bytes, blob(10, 'a'));
    ASSERT_TRUE(db.readBlob(7, bytes));
    EXPECT_EQ(bytes, "0123456789ABCDE");
    const TFatEntryRec expected{7, 2, 0, 99, 15, 15};
    EXPECT_EQ(db.table()[2], expected);
    // Id 0 must be refused although the table has an entry with that id, because that entry is
    // free space.
    for (std::int32_t missing : {0, -1, 5})
        EXPECT_FALSE(db.readBlob(missing, bytes)) << missing;
    // The string still held block 7 before the loop, so this shows that a failed read clears it.
    EXPECT_TRUE(bytes.empty());
    db.close();
    // Compared only after close, since closing flushes and a needless write would show up here.
    EXPECT_EQ(readFileBytes(file),
              storeFile({{3, 0, 0, 0, 10}, {0, 0, 0, 10, 5}, {7, 2, 99, 15, 15}}, data, 30, "trailer"))
        << "an unchanged store is not written";
}

TEST_F(BinDatabaseTest, FirstBlockMakesFolderFileAndExactBytes)
{
    TBinDatabase db;
    ASSERT_TRUE(db.open(path));
    EXPECT_EQ(readFileBytes(path), "") << "an empty file is an empty store";
    // An id of 0 asks for a new number, which is written back: the highest one so far plus 1,
    // hence 1 in an empty store.
    std::int32_t id = 0;
    ASSERT_TRUE(db.writeBlob(id, 0, 0, blob(100, 'x')));
    EXPECT_EQ(id, 1);
    ASSERT_TRUE(db.flush());
    EXPECT_EQ(readFileBytes(path), storeFile({{1, 0, 0, 0, 100}}, blob(100, 'x')));
    EXPECT_EQ(readFileBytes(path).size(), 16u + 20u + 100u);
}

// Each case makes one write to a fresh copy of the same 120-byte data area and compares the table
// that flush leaves in the file. Blocks stay in offset order without gaps, so a split adds an
// entry right behind the block it was cut from.
TEST_F(BinDatabaseTest, PlacementOfReplacedAndNewBlocks)
{
    // Free blocks of 50 and 40 between used ones; the table decides where each write lands.
    const std::string data = blob(10, 'a') + blob(50, '-') + blob(10, 'b') + blob(40, '-') + blob(10, 'c');
    const std::vector<Entry> start{
        {1, 0, 0, 0, 10}, {0, 0, 0, 10, 50}, {2, 0, 0, 60, 10}, {0, 0, 0, 70, 40}, {3, 0, 0, 110, 10}};
    struct Case {
        const char* what;
        std::int32_t id;
        std::size_t size;
        std::vector<Entry> table; // afterwards
        std::int32_t idAfter;
    };
    // The 30-byte block goes into the 40 at offset 70, not the earlier 50 that would also hold it,
    // and leaves 10 free at 100. The 45-byte block fits only the 50 at offset 10 and leaves 5 at
    // 55; it does not start at 0, so the space it just freed is not joined to its neighbour first.
    // The 60 bytes fit nowhere and go to the end at 120, even though the old block at 110 has
    // become free.
    const std::vector<Case> cases{
        {"same size keeps its place",
         2,
         10,
         {{1, 0, 0, 0, 10}, {0, 0, 0, 10, 50}, {2, 0, 0, 60, 10}, {0, 0, 0, 70, 40}, {3, 0, 0, 110, 10}},
         2},
        {"exact free block is reused",
         9,
         40,
         {{1, 0, 0, 0, 10}, {0, 0, 0, 10, 50}, {2, 0, 0, 60, 10}, {9, 0, 0, 70, 40}, {3, 0, 0, 110, 10}},
         9},
        {"the last larger free block is split",
         0,
         30,
         {{1, 0, 0, 0, 10},
          {0, 0, 0, 10, 50},
          {2, 0, 0, 60, 10},
          {4, 0, 0, 70, 30},
          {0, 0, 0, 100, 10},
          {3, 0, 0, 110, 10}},
         4},
        {"other size frees and moves",
         1,
         45,
         {{0, 0, 0, 0, 10},
          {1, 0, 0, 10, 45},
          {0, 0, 0, 55, 5},
          {2, 0, 0, 60, 10},
          {0, 0, 0, 70, 40},
          {3, 0, 0, 110, 10}},
         1},
        {"no fitting free block appends",
         3,
         60,
         {{1, 0, 0, 0, 10},
          {0, 0, 0, 10, 50},
          {2, 0, 0, 60, 10},
          {0, 0, 0, 70, 40},
          {0, 0, 0, 110, 10},
          {3, 0, 0, 120, 60}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.file(std::string(c.what) + ".bdb");
        writeFileBytes(file, storeFile(start, data));
        TBinDatabase db;
        ASSERT_TRUE(db.open(file));
        std::int32_t id = c.id;
        ASSERT_TRUE(db.writeBlob(id, 0, 0, blob(c.size, 'n')));
        EXPECT_EQ(id, c.idAfter);
        std::string bytes;
        // Read before the flush, so a pending block must already be readable.
        ASSERT_TRUE(db.readBlob(id, bytes));
        EXPECT_EQ(bytes, blob(c.size, 'n'));
        ASSERT_TRUE(db.flush());
        const std::string image = readFileBytes(file);
        std::vector<TFatEntryRec> table;
        std::string stored;
        // The image is parsed directly because opening it would merge neighbouring free blocks,
        // and the appending case expects those at 70 and 110 to stay separate.
        ASSERT_TRUE(parseBinStoreImage(image, table, stored));
        // Must stop the test on a mismatch, as the loop below indexes both tables with the same i.
        ASSERT_EQ(table.size(), c.table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].id, c.table[i].id) << i;
            EXPECT_EQ(table[i].offset, c.table[i].offset) << i;
            EXPECT_EQ(table[i].size, c.table[i].size) << i;
        }
        EXPECT_GE(stored.size(), data.size()) << "the data area never shrinks";
    }
}

TEST_F(BinDatabaseTest, AdjacentFreeBlocksMergeOnOpen)
{
    // The free blocks of 10 at offset 5 and 20 at offset 15 touch, so opening turns four entries
    // into three, with 30 free bytes at offset 5.
    writeFileBytes(dir.file("m.bdb"),
                   storeFile({{1, 0, 0, 0, 5}, {0, 0, 0, 5, 10}, {0, 0, 0, 15, 20}, {2, 0, 0, 35, 5}}, blob(40, 'd')));
    TBinDatabase db;
    ASSERT_TRUE(db.open(dir.file("m.bdb")));
    ASSERT_EQ(db.table().size(), 3u);
    EXPECT_EQ(db.table()[1], (TFatEntryRec{0, 0, 0, 0, 5, 30}));
    EXPECT_FALSE(db.tableChanged()) << "merging alone is not a change";
    std::int32_t id = 0;
    ASSERT_TRUE(db.writeBlob(id, 0, 0, blob(30, 'm')));
    EXPECT_EQ(db.table()[1], (TFatEntryRec{3, 0, 0, 0, 5, 30})) << "the merged block fits exactly";
}

TEST_F(BinDatabaseTest, StoreReadReplaceDeleteThroughReopen)
{
    {
        TBinDatabase db;
        ASSERT_TRUE(db.open(path));
        // The larger id is stored first, so lastId has to be the highest id and not the latest
        // one; the next new block then gets 121.
        ASSERT_TRUE(put(db, 120, "photo of 120"));
        ASSERT_TRUE(put(db, 12, "photo of 12"));
        EXPECT_EQ(db.lastId(), 120) << "a positive id keeps its number";
        std::int32_t fresh = 0;
        ASSERT_TRUE(db.writeBlob(fresh, 0, 0, "new"));
        EXPECT_EQ(fresh, 121);
    } // closing flushes
    {
        TBinDatabase db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(put(db, 12, "a longer photo of 12"));
        ASSERT_TRUE(db.deleteBlob(121));
        EXPECT_FALSE(db.deleteBlob(5)) << "unknown id";
        // Deleting id 0 counts as success with nothing to do, unlike an id the store does not
        // know.
        EXPECT_TRUE(db.deleteBlob(0));
        std::int32_t id = 120;
        ASSERT_TRUE(db.writeBlob(id, 0, 0, nullptr, 0)) << "no bytes frees the block";
        ASSERT_TRUE(db.flush());
    }
    // A third instance, so the results come from the file and not from what the second one held in
    // memory.
    TBinDatabase db;
    ASSERT_TRUE(db.open(path));
    std::string bytes;
    ASSERT_TRUE(db.readBlob(12, bytes));
    EXPECT_EQ(bytes, "a longer photo of 12");
    EXPECT_FALSE(db.readBlob(120, bytes));
    EXPECT_FALSE(db.readBlob(121, bytes));
}

TEST_F(BinDatabaseTest, ClosedStoreRefusesEverything)
{
    TBinDatabase db;
    std::string bytes;
    std::int32_t id = 4;
    EXPECT_FALSE(db.readBlob(4, bytes));
    EXPECT_FALSE(db.writeBlob(id, 0, 0, "x"));
    EXPECT_FALSE(db.deleteBlob(4));
    // Succeeds because nothing is pending: the write above was refused, so no change is lost.
    EXPECT_TRUE(db.flush());
}

TEST_F(BinDatabaseTest, DamagedStoreIsRefusedAndNeverWritten)
{
    const std::string good = storeFile({{1, 0, 0, 0, 4}, {2, 0, 0, 4, 4}}, "AAAABBBB");
    std::string badLength = good;
    badLength[0] = 21; // table length not a multiple of 20
    // Each case breaks one rule of the format. In the block outside the data, the trailing bytes
    // make the file long enough for all 9 bytes, so the check has to use the header's length of 4
    // and not the file size. In the gap case block 1 ends at 2 and block 2 starts at 4. A bare
    // header is refused too, while a file of no bytes is a valid empty store.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one byte", "x"},
        {"header only", std::string(16, '\0')},
        {"data shorter than the header says", storeFile({{1, 0, 0, 0, 4}}, "AAAA", 8)},
        {"table cut off", good.substr(0, 30)},
        {"table length", badLength},
        {"block outside the data", storeFile({{1, 0, 0, 0, 9}}, "AAAA", 4, "zzzzz")},
        {"gap between blocks", storeFile({{1, 0, 0, 0, 2}, {2, 0, 0, 4, 4}}, "AAAABBBB")},
        {"one id twice", storeFile({{1, 0, 0, 0, 4}, {1, 0, 0, 4, 4}}, "AAAABBBB")},
        {"negative size", storeFile({{1, 0, 0, 0, -4}}, "AAAA")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFileBytes(dir.file("bad.bdb"), c.bytes);
        TBinDatabase db;
        EXPECT_FALSE(db.open(dir.file("bad.bdb")));
        EXPECT_EQ(db.mode(), TBinDatabase::Closed);
        std::int32_t id = 1;
        EXPECT_FALSE(db.writeBlob(id, 0, 0, "x"));
        // Closing flushes a store that is open, so the bytes are compared after it to show that a
        // refused one writes nothing.
        db.close();
        EXPECT_EQ(readFileBytes(dir.file("bad.bdb")), c.bytes);
    }
}

TEST_F(BinDatabaseTest, StoreDamagedWhileOpenIsNotWrittenOverAndChangesStayPending)
{
    TBinDatabase db;
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(put(db, 5, "five"));
    ASSERT_TRUE(db.flush());
    ASSERT_TRUE(put(db, 6, "six"));
    const std::string damaged = "not a store at all";
    // The file is replaced behind the open instance, so flush has to look at what is on disk now
    // instead of relying on what it read at opening.
    writeFileBytes(path, damaged);
    EXPECT_FALSE(db.flush());
    EXPECT_EQ(readFileBytes(path), damaged);
    EXPECT_TRUE(db.tableChanged());
    std::remove(path.c_str()); // the damaged file is taken away: the next flush writes again
    ASSERT_TRUE(db.flush());
    TBinDatabase check;
    ASSERT_TRUE(check.open(path));
    std::string bytes;
    EXPECT_TRUE(check.readBlob(6, bytes));
    EXPECT_EQ(bytes, "six");
}

// Both instances open the empty file, so b knows nothing of blocks 1 and 3 from a when it flushes.
// Its flush has to take the current file as the base and put its own pending blocks 2 and 1 on
// top; writing its own table alone would lose block 3.
TEST_F(BinDatabaseTest, FlushBuildsOnAnotherWritersFile)
{
    TBinDatabase a, b;
    ASSERT_TRUE(a.open(path));
    ASSERT_TRUE(b.open(path));
    ASSERT_TRUE(put(a, 1, "from a"));
    ASSERT_TRUE(put(b, 2, "from b"));
    ASSERT_TRUE(put(b, 1, "b also wrote 1")); // the later flush wins for the same block
    ASSERT_TRUE(a.flush());
    ASSERT_TRUE(put(a, 3, "a again"));
    ASSERT_TRUE(a.flush());
    ASSERT_TRUE(b.flush());

    TBinDatabase check;
    ASSERT_TRUE(check.open(path));
    const std::pair<std::int32_t, std::string> expected[] = {{1, "b also wrote 1"}, {2, "from b"}, {3, "a again"}};
    for (const auto& [id, text] : expected) {
        std::string bytes;
        ASSERT_TRUE(check.readBlob(id, bytes)) << id;
        EXPECT_EQ(bytes, text);
    }
    std::string bytes;
    ASSERT_TRUE(b.readBlob(3, bytes)) << "the flushing instance sees the other's blocks";
}

TEST_F(BinDatabaseTest, FlushWithoutWriteAccessKeepsChanges)
{
    TAccessProtection* lock = nullptr;
    GetAccessProtection(dir.file("Data.wpf"), lock);
    FileLock other; // another workstation holds the write access
    ASSERT_EQ(other.acquire(dir.file("Data.wpf")), LockOutcome::Acquired);

    TBinDatabase db;
    // The store takes the write access for the same file that other has locked, which is what
    // makes the first flush fail.
    db.setWriteAccess(lock);
    ASSERT_TRUE(db.open(path));
    ASSERT_TRUE(put(db, 8, "eight"));
    EXPECT_FALSE(db.flush());
    EXPECT_EQ(readFileBytes(path), "");
    other.release();
    // The same call succeeds once the lock is free, without a second put: the failed flush kept
    // block 8 pending.
    ASSERT_TRUE(db.flush());
    TBinDatabase check;
    ASSERT_TRUE(check.open(path));
    std::string bytes;
    EXPECT_TRUE(check.readBlob(8, bytes));
    // Closed before the protection is released, because closing flushes and the store still holds
    // that pointer.
    db.close();
    ReleaseAccessProtection(lock);
}

TEST(PhotoScramble, SelfInverseAndKeyStart)
{
    // Key A: 1, 0, 2, 0, 3, 0, ...; key B: 16, 32, ..., 112.
    ASSERT_TRUE(setPhotoKeyTexts("BAAACAAADAAAEAAAFAAAGAAAHAAAIAAAJAAAKAAA", "ABACADAEAFAGAH"));
    // XOR with zero bytes leaves the bare key stream, so the expected values are the two keys
    // combined: 1 and 16, 0 and 112, 2 and 96, 0 and 80.
    std::string zeros(4, '\0');
    ScramblePhotoBytes(zeros, 0);
    // Seed 0: key A from its first byte forward, key B from its first byte and then backwards from its last.
    EXPECT_EQ(zeros, std::string({char(1 ^ 16), char(0 ^ 112), char(2 ^ 96), char(0 ^ 80)}));
    // Seed 21 starts key A at its second byte (0, 2, 0) and key B at its first (16, 112, 96), as
    // the keys are 20 and 7 bytes long.
    std::string s(3, '\0');
    ScramblePhotoBytes(s, 21); // 21 mod 20 = 1, 21 mod 7 = 0
    EXPECT_EQ(s, std::string({char(0 ^ 16), char(2 ^ 112), char(0 ^ 96)}));

    resetPhotoKeys();
    // One text is too short; the next has the right 40 letters but ones that are not accepted, so
    // length alone does not make a key valid.
    EXPECT_FALSE(setPhotoKeyTexts("SHORT", defaultPhotoKeyTextB()));
    EXPECT_FALSE(setPhotoKeyTexts(std::string(40, 'Z'), defaultPhotoKeyTextB()));
    std::string photo = "\xFF\xD8\xFF\xE0..JFIF..some picture bytes";
    const std::string original = photo;
    ASSERT_TRUE(isPlainJfif(photo));
    // The second pass restores the photo, so each seed starts from the original. The negative seed
    // matters because % gives a negative remainder for it in C++, which cannot serve directly as a
    // key position.
    for (std::int32_t seed : {0, 7, 120, -3}) {
        ScramblePhotoBytes(photo, seed);
        EXPECT_NE(photo, original);
        ScramblePhotoBytes(photo, seed);
        EXPECT_EQ(photo, original) << seed;
    }
}

} // namespace
