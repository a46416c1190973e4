/*
 * Checks three steps of replacing a file: making a temporary file next to the target, writing
 * through writeFileAtomically, and failing without traces. Every test runs in its own TempDir,
 * which lets one of them count the folder entries and another point at a folder that does not
 * exist.
 */
#include "platform/AtomicFile.h"

#include "platform/FileIdentity.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

using testsupport::TempDir;

TEST(AtomicFile, TemporaryNamesAreUniqueAndBesideTheTarget)
{
    TempDir dir;
    const std::string target = dir.file("data.cvd");
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        const std::string name = createTempFileBeside(target);
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(std::filesystem::path(name).parent_path(), dir.path());
        EXPECT_TRUE(name.ends_with(".tmp"));
        EXPECT_TRUE(std::filesystem::path(name).filename().string().starts_with("Tmp"));
        names.insert(name);
    }
    // The set drops duplicates, so five entries mean that no two calls returned the same name.
    EXPECT_EQ(names.size(), 5u);
    EXPECT_TRUE(createTempFileBeside(dir.file("missing/data.cvd")).empty());
    EXPECT_TRUE(createTempFileBeside(target, "x", "bak").ends_with(".bak"));
}

TEST(AtomicFile, WritesReplacesAndKeepsPermissions)
{
    TempDir dir;
    const std::string target = dir.file("f.dat");
    ASSERT_TRUE(writeFileAtomically(target, "one"));
    EXPECT_EQ(testsupport::readFileBytes(target), "one");
    ::chmod(target.c_str(), 0640);
    const FileIdentity before = readFileIdentity(target);
    ASSERT_TRUE(before.exists);

    ASSERT_TRUE(writeFileAtomically(target, "second", true));
    EXPECT_EQ(testsupport::readFileBytes(target), "second");
    // The third argument asked for a backup, so the content from before the second write has to
    // survive beside the target.
    EXPECT_EQ(testsupport::readFileBytes(target + ".bak"), "one");
    struct stat st {
    };
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const FileIdentity after = readFileIdentity(target);
    EXPECT_EQ(after.size, 6);
    // A new inode shows that the target was swapped for another file, which is why its mode 0640
    // had to be carried over.
    EXPECT_NE(after.inode, before.inode);
    EXPECT_TRUE(after.exists);
    EXPECT_GE(after.mtimeNs, before.mtimeNs);

    // The two entries are f.dat and f.dat.bak; a forgotten temporary file would make it three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(AtomicFile, FailureLeavesNothingBehind)
{
    TempDir dir;
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/f.dat"), "x"));
    EXPECT_FALSE(replaceFileWith(dir.file("nothing.tmp"), dir.file("f.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("f.dat")));
    EXPECT_TRUE(syncFolderOf(dir.file("f.dat")));
}
