// Two workstations as real processes storing photos in one store. Each helper answers one line per command, so
// the test orders every step; nothing sleeps.
#include "support/TestSupport.h"
#include "support/TestPaths.h"

#include "store/AccessProtectUnit.h"
#include "store/BinDatabaseUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// One workstation: the helper program store_photostore, driven line by line.
class PhotoWorkstation : public testsupport::LineChild
{
public:
    PhotoWorkstation(const std::string& store, const std::string& lockFile)
        : LineChild(std::string(TEST_PROGS_DIR) + "/store_photostore", {store, lockFile})
    {
    }
};

std::string blockText(const std::string& store, std::int32_t id)
{
    TBinDatabase db;
    std::string bytes;
    if (!db.open(store) || !db.readBlob(id, bytes))
        return "<none>";
    return bytes;
}

TEST(PhotoStoreProcesses, BothWorkstationsPhotosSurvive)
{
    testsupport::TempDir dir;
    const std::string store = dir.file("Images/Persons.bdb");
    const std::string lock = dir.file("Data.wpf");
    PhotoWorkstation anna(store, lock);
    PhotoWorkstation bert(store, lock);
    ASSERT_TRUE(anna.ready());
    ASSERT_TRUE(bert.ready());
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");

    // Both have read the empty store; each stores a photo, then each flushes.
    ASSERT_EQ(anna.send("write 12 photo of twelve"), "write 1");
    ASSERT_EQ(bert.send("write 120 photo of hundred twenty"), "write 1");
    ASSERT_EQ(anna.send("flush"), "flush 1");
    ASSERT_EQ(bert.send("flush"), "flush 1");
    EXPECT_EQ(blockText(store, 12), "photo of twelve");
    EXPECT_EQ(blockText(store, 120), "photo of hundred twenty");

    // While bert holds the write access, anna's flush is refused and her change stays pending.
    ASSERT_EQ(anna.send("write 13 photo of thirteen"), "write 1");
    ASSERT_EQ(bert.send("hold"), "hold 1");
    EXPECT_EQ(anna.send("flush"), "flush 0");
    EXPECT_EQ(blockText(store, 13), "<none>");
    ASSERT_EQ(bert.send("release"), "release");
    EXPECT_EQ(anna.send("flush"), "flush 1");
    EXPECT_EQ(blockText(store, 13), "photo of thirteen");
    EXPECT_EQ(blockText(store, 120), "photo of hundred twenty");
    EXPECT_EQ(anna.send("read 120"), "read 1 photo of hundred twenty");
}

} // namespace
