/*
 * Checks which locks can coexist on one file, when a lock ends, and what acquiring does to the
 * file itself. Most tests use several FileLock objects in one process, while the last one starts
 * the platform_holdlock program through LockHolder to show the same rules between processes. A
 * LockHolder must have reported ready before the test tries its own lock.
 */
#include "platform/FileLock.h"
#include "support/TestPaths.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

// A second process that holds a lock until told to let go.
class LockHolder : public testsupport::LineChild
{
public:
    LockHolder(const std::string& path, const char* kind)
        : LineChild(std::string(TEST_PROGS_DIR) + "/platform_holdlock", {path, kind})
    {
    }
    void letGo()
    {
        // The child is blocked reading one line, so an empty line is enough to make it return and
        // drop its lock.
        post("");
        finish();
    }
    // Ends the child without the line it waits for, so that its lock can go only with the process.
    void crash() { kill(); }
};

// The first lock takes held, the second then asks for wanted, and refused is the expected answer
// to that second request.
struct ConflictCase {
    LockKind held;
    LockKind wanted;
    bool refused;
};

class LockConflict : public ::testing::TestWithParam<ConflictCase>
{
};

// Two open file descriptions conflict even inside one process, so one process can show the whole table.
TEST_P(LockConflict, SecondLockFollowsSharingRules)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("data.lck");
    FileLock first;
    ASSERT_EQ(first.acquire(path, {.kind = GetParam().held}), LockOutcome::Acquired);
    FileLock second;
    const LockOutcome outcome = second.acquire(path, {.kind = GetParam().wanted});
    EXPECT_EQ(outcome, GetParam().refused ? LockOutcome::HeldByOther : LockOutcome::Acquired);
    EXPECT_EQ(second.isHeld(), !GetParam().refused);
    // In the shared/shared case both objects hold the file by now, and a further shared request
    // must still count as possible.
    EXPECT_EQ(isFileLockedByOther(path, GetParam().wanted), GetParam().refused);

    first.release();
    // With shared/shared, second already holds its lock here, so this row also covers acquiring
    // again on an object that is held.
    EXPECT_EQ(second.acquire(path, {.kind = GetParam().wanted}), LockOutcome::Acquired);
}

// All four pairs are listed; only shared with shared may coexist.
INSTANTIATE_TEST_SUITE_P(Kinds, LockConflict,
                         ::testing::Values(ConflictCase{LockKind::Exclusive, LockKind::Exclusive, true},
                                           ConflictCase{LockKind::Exclusive, LockKind::Shared, true},
                                           ConflictCase{LockKind::Shared, LockKind::Exclusive, true},
                                           ConflictCase{LockKind::Shared, LockKind::Shared, false}));

TEST(FileLock, ReleaseKeepsTheFileAndTruncatesOnlyOnceHeld)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("data.wpf");
    testsupport::writeFileBytes(path, "content");
    {
        FileLock holder;
        ASSERT_EQ(holder.acquire(path), LockOutcome::Acquired);
        // A refused truncating open must not empty the file under its holder.
        FileLock other;
        EXPECT_EQ(other.acquire(path, {.truncate = true}), LockOutcome::HeldByOther);
        EXPECT_EQ(testsupport::readFileBytes(path), "content");
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    // Nobody called release: leaving the block destroyed the holder, and that alone has to free
    // the lock while the file stays.
    EXPECT_FALSE(isFileLockedByOther(path));
    FileLock truncating;
    ASSERT_EQ(truncating.acquire(path, {.truncate = true}), LockOutcome::Acquired);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(FileLock, MoveTransfersTheLock)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("a.lck");
    // Declared outside the block so that it outlives the original. If the moved-from object still
    // owned the lock, its destructor would free it at the closing brace.
    FileLock moved;
    {
        FileLock original;
        ASSERT_EQ(original.acquire(path), LockOutcome::Acquired);
        moved = std::move(original);
        EXPECT_FALSE(original.isHeld());
    }
    EXPECT_TRUE(moved.isHeld());
    EXPECT_EQ(moved.path(), path);
    // "Other" means another lock object, not another process: the lock held by moved in this very
    // process counts.
    EXPECT_TRUE(isFileLockedByOther(path));
    moved.release();
    EXPECT_FALSE(isFileLockedByOther(path));
}

TEST(FileLock, UnopenableTargetsAreReportedNotThrown)
{
    testsupport::TempDir dir;
    FileLock lock;
    EXPECT_EQ(lock.acquire(""), LockOutcome::CannotOpen);
    EXPECT_EQ(lock.acquire(dir.file("missing/x.lck")), LockOutcome::CannotOpen);
    EXPECT_EQ(lock.acquire(dir.file("nocreate.lck"), {.create = false}), LockOutcome::CannotOpen);
    // Failing is not enough with create switched off; the attempt must not leave an empty file
    // either.
    EXPECT_FALSE(std::filesystem::exists(dir.file("nocreate.lck")));
    EXPECT_EQ(lock.acquire(dir.path().string()), LockOutcome::CannotOpen);
    EXPECT_EQ(lock.acquire(dir.file("ro.lck"), {.kind = LockKind::Exclusive, .writable = false}),
              LockOutcome::CannotOpen);
    EXPECT_FALSE(lock.isHeld());
}

TEST(FileLock, AnotherProcessHoldsAndACrashReleases)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("data.wpf");
    {
        LockHolder holder(path, "exclusive");
        // The child prints its line after it has the lock. Without this wait the test could get
        // there first and acquire the file itself.
        ASSERT_TRUE(holder.ready());
        FileLock lock;
        EXPECT_EQ(lock.acquire(path), LockOutcome::HeldByOther);
        holder.crash();
        EXPECT_EQ(lock.acquire(path), LockOutcome::Acquired);
    }
    {
        // A separate file name keeps this part independent of the lock taken above.
        LockHolder reader(path + ".shared", "shared");
        ASSERT_TRUE(reader.ready());
        FileLock shared;
        EXPECT_EQ(shared.acquire(path + ".shared", {.kind = LockKind::Shared}), LockOutcome::Acquired);
        FileLock exclusive;
        EXPECT_EQ(exclusive.acquire(path + ".shared"), LockOutcome::HeldByOther);
        // Two shared locks stand in the way of the exclusive one, the child's and our own, so both
        // have to go before the last attempt.
        reader.letGo();
        shared.release();
        EXPECT_EQ(exclusive.acquire(path + ".shared"), LockOutcome::Acquired);
    }
}

} // namespace
