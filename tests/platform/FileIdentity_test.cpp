/*
 * Checks that a file's identity, made of existence, size, modification time and inode, changes
 * whenever the file does. The tests vary one part while holding others equal, using setMtime to
 * put exact times on files. The last test covers the conversion between Unix nanoseconds and file
 * stamps.
 */
#include "platform/FileIdentity.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Sets access and modification time alike. A failed ASSERT here leaves only this helper, so the
// calling test goes on.
void setMtime(const std::string& path, std::int64_t sec, long nsec)
{
    const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileIdentity, MissingFileAndFolderHaveNoIdentity)
{
    testsupport::TempDir dir;
    // A folder and an empty path must look just like a missing file: size -1 tells them from an
    // empty file, whose size is 0.
    for (const std::string& path : {dir.file("missing"), dir.path().string(), std::string()}) {
        const FileIdentity id = readFileIdentity(path);
        EXPECT_FALSE(id.exists) << path;
        EXPECT_EQ(id.size, -1) << path;
        EXPECT_EQ(id.mtimeNs, 0) << path;
    }
}

TEST(FileIdentity, SizeTimeAndInodeEachTellAChange)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("data.cvd");
    testsupport::writeFileBytes(path, "12345");
    setMtime(path, 1700000000, 123456789);
    const FileIdentity before = readFileIdentity(path);
    ASSERT_TRUE(before.exists);
    EXPECT_EQ(before.size, 5);
    EXPECT_EQ(before.mtimeNs, 1700000000123456789LL);
    EXPECT_EQ(readFileIdentity(path), before);

    // Same size, time one nanosecond later.
    setMtime(path, 1700000000, 123456790);
    EXPECT_NE(readFileIdentity(path), before);

    // Size changed, time put back.
    testsupport::writeFileBytes(path, "123456");
    setMtime(path, 1700000000, 123456789);
    EXPECT_NE(readFileIdentity(path), before);

    // Replaced by rename with equal size and time: only the inode tells.
    const std::string fresh = dir.file("data.new");
    testsupport::writeFileBytes(fresh, "12345");
    setMtime(fresh, 1700000000, 123456789);
    // Read before the rename, because a rename keeps the inode: the identity must follow the file
    // to its new name.
    const FileIdentity freshId = readFileIdentity(fresh);
    std::filesystem::rename(fresh, path);
    const FileIdentity after = readFileIdentity(path);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.mtimeNs, before.mtimeNs);
    EXPECT_EQ(after, freshId);
    EXPECT_NE(after.inode, before.inode);
}

TEST(FileIdentity, UnreadableFileAndOpenDescriptorGiveTheSameIdentity)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("secret");
    testsupport::writeFileBytes(path, "abc");
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const FileIdentity byFd = readFileIdentity(fd);
    ::close(fd);
    ::chmod(path.c_str(), 0);
    // Reading metadata by path needs no read permission on the file itself, so mode 0 must not
    // change the result.
    EXPECT_EQ(readFileIdentity(path), byFd);
    ::chmod(path.c_str(), 0600);
}

TEST(FileIdentity, FileStampCountsHundredNanosecondsSince1601)
{
    EXPECT_EQ(fileStampFromNs(0), 116444736000000000LL);
    // One stamp unit is 100 ns, so the last two digits (89 ns) are cut off, not rounded up.
    EXPECT_EQ(fileStampFromNs(1700000000123456789LL), 116444736000000000LL + 17000000001234567LL);
    // The way back is exact only because this time is a multiple of 100 ns.
    EXPECT_EQ(nsFromFileStamp(fileStampFromNs(1700000000123456700LL)), 1700000000123456700LL);
}

} // namespace
