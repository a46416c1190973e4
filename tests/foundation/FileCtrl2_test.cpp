/*
 * Exercises the file layer on real files in a temporary folder: loading, saving, copying,
 * deleting, renaming and deferred deletion. The shared fixture records waits, message-pump calls
 * and shown messages, so retries are checked without waiting. A FileLock held by the test plays
 * the other user of a file, and a file size limit makes writes fail halfway. After a failure the
 * tests look at what is left on disk as well as at the returned status, because the former content
 * has to survive.
 */
#include "foundation/FileCtrl2.h"

#include "FileCtrl2Fixture.h"
#include "foundation/StatusMsgList.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// The folder belongs to the fixture object, and GoogleTest creates a new one for each test, so
// tests that count directory entries see only their own files.
class FileReadWrite : public FileCtrl2Test
{
protected:
    testsupport::TempDir m_dir;
};

TEST_F(FileReadWrite, SaveAndLoadRoundTrip)
{
    const std::string path = m_dir.file("data.bin");
    // The length 6 is given explicitly because the bytes contain a zero, at which the literal
    // would otherwise end. The line ending and FF show that nothing is translated.
    const std::string bytes("a\0b\r\n\xFF", 6);
    ASSERT_EQ(saveStringToFile(path, bytes), Status::Ok);
    // Old text in the target shows that loading replaces the string and does not append to it.
    std::string loaded = "stale";
    EXPECT_EQ(loadFileToString(loaded, path), Status::Ok);
    EXPECT_EQ(loaded, bytes);
    // A limit below the file size cuts the result and still reports Ok; a limit above it returns
    // just the 6 bytes there are.
    EXPECT_EQ(loadFileToStringMax(path, loaded, 2), Status::Ok);
    EXPECT_EQ(loaded, std::string("a\0", 2));
    loaded.clear();
    EXPECT_EQ(loadFileToStringMax(path, loaded, 100), Status::Ok);
    EXPECT_EQ(loaded, bytes);

    // Saving again replaces the content; an empty string makes an empty file.
    ASSERT_EQ(saveStringToFile(path, ""), Status::Ok);
    loaded = "stale";
    EXPECT_EQ(loadFileToString(loaded, path), Status::Ok);
    EXPECT_EQ(loaded, "");
    EXPECT_TRUE(sleeps().empty());
}

TEST_F(FileReadWrite, ReadFailures)
{
    std::string loaded = "stale";
    EXPECT_EQ(loadFileToString(loaded, ""), Status::FilenameMissing);
    EXPECT_EQ(loadFileToString(loaded, m_dir.file("missing.txt")), Status::FileNotFound);
    // A failed load also empties the string, so a caller cannot mistake old text for the file's
    // content.
    EXPECT_EQ(loaded, "");
    EXPECT_TRUE(sleeps().empty()) << "a missing file is not retried";
    // A folder exists but cannot be read as a file, so the status differs from that of a missing
    // name.
    EXPECT_EQ(loadFileToString(loaded, m_dir.path().string()), Status::CannotOpenFile);
}

TEST_F(FileReadWrite, HeldFilesAreRetriedThenRefused)
{
    const std::string path = m_dir.file("held.txt");
    testsupport::writeFileBytes(path, "content");
    FileLock writer;
    ASSERT_EQ(writer.acquire(path), LockOutcome::Acquired);
    std::string loaded;
    EXPECT_EQ(loadFileToString(loaded, path), Status::CannotOpenFile);
    // Two waits of 200 ms are recorded before the load gives up.
    EXPECT_EQ(sleeps(), (std::vector<int>{200, 200}));
    EXPECT_EQ(pumps(), 0) << "opening blocks without processing messages";
    EXPECT_EQ(saveStringToFile(path, "new"), Status::CannotCreateFile);
    writer.release();

    // Readers share; a writer is kept out while a reader reads.
    FileLock reader;
    // A shared lock lets the load below succeed, in contrast to the default lock used above.
    ASSERT_EQ(reader.acquire(path, {.kind = LockKind::Shared, .writable = false}), LockOutcome::Acquired);
    EXPECT_EQ(loadFileToString(loaded, path), Status::Ok);
    EXPECT_EQ(loaded, "content");
    TFileHandle handle;
    std::int64_t size = 0;
    // With true as its second argument the open is refused while the reader holds its shared lock,
    // although the plain load just worked. Once the lock is released the same call succeeds and
    // reports the 7 bytes of "content".
    EXPECT_EQ(openFileForRead(path, true, 1, handle, size), Status::CannotOpenFile);
    reader.release();
    EXPECT_EQ(openFileForRead(path, true, 1, handle, size), Status::Ok);
    EXPECT_EQ(size, 7);
}

TEST_F(FileReadWrite, WriteFailures)
{
    EXPECT_EQ(saveBufferToFile("", "x", 1), Status::FilenameMissing);
    EXPECT_EQ(saveBufferToFile(m_dir.file("a"), "x", -1), Status::ParameterError);
    EXPECT_EQ(saveBufferToFile(m_dir.file("a"), nullptr, 1), Status::ParameterError);
    // A null buffer is accepted only together with length 0, which is a valid way to write an
    // empty file.
    EXPECT_EQ(saveBufferToFile(m_dir.file("a"), nullptr, 0), Status::Ok);
    // A relative path is refused rather than resolved against the working directory; the last
    // check makes sure no file appeared there.
    EXPECT_EQ(saveStringToFile("relative.txt", "x"), Status::CannotCreateFile);
    EXPECT_EQ(saveStringToFile(m_dir.file("no/folder.txt"), "x"), Status::CannotCreateFile);
    EXPECT_FALSE(fs::exists("relative.txt"));
}

TEST_F(FileReadWrite, FailedWriteKeepsTheOldContent)
{
    const std::string path = m_dir.file("big.bin");
    testsupport::writeFileBytes(path, "old");
    // Both results are declared outside the block so that the size limit has ended before they are
    // judged and the files are read.
    Status status = Status::Ok;
    Status statusNew = Status::Ok;
    {
        // Writing 100 bytes against a limit of 10 fails partway, once over an existing file and
        // once for a new name.
        const testsupport::FileSizeLimit limit(10);
        status = saveStringToFile(path, std::string(100, 'x'));
        statusNew = saveStringToFile(m_dir.file("new.bin"), std::string(100, 'x'));
    }
    EXPECT_EQ(status, Status::FileWriteError);
    EXPECT_EQ(testsupport::readFileBytes(path), "old");
    EXPECT_EQ(statusNew, Status::FileWriteError);
    // Only big.bin may be left: new.bin must not exist in part, and no helper file may stay
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), {}), 1) << "no partial or temporary file";
}

TEST_F(FileReadWrite, SaveReplacesTheWholeFile)
{
    // A reader that opened the old file goes on reading it complete; the saved file keeps its permissions.
    const std::string path = m_dir.file("data.bin");
    testsupport::writeFileBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // This descriptor stays tied to the file that had the name when it was opened.
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(saveStringToFile(path, "new content"), Status::Ok);
    char buffer[16] = {};
    // Three bytes are the length of "old". Had the save written into the same file, the reader
    // would get the 11 bytes of "new content".
    EXPECT_EQ(::pread(reader, buffer, sizeof buffer, 0), 3);
    ::close(reader);
    EXPECT_EQ(testsupport::readFileBytes(path), "new content");
    struct stat st = {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps only the permission bits, since st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), {}), 1);
}

TEST_F(FileReadWrite, ReadOnlyFileIsClearedAndWritten)
{
    const std::string path = m_dir.file("ro.txt");
    testsupport::writeFileBytes(path, "old");
    ASSERT_EQ(setReadOnly(path), Status::Ok);
    EXPECT_TRUE(isFileReadOnly(path));
    EXPECT_EQ(saveStringToFile(path, "new"), Status::Ok);
    EXPECT_EQ(testsupport::readFileBytes(path), "new");
    EXPECT_FALSE(isFileReadOnly(path)) << "saving clears the flag";

    ASSERT_EQ(setReadOnly(path), Status::Ok);
    EXPECT_EQ(clearReadOnly(path), Status::Ok);
    // Clearing a flag that is not set is reported as NotChanged, so callers must not treat
    // everything except Ok as a failure.
    EXPECT_EQ(clearReadOnly(path), Status::NotChanged);
    EXPECT_FALSE(isFileReadOnly(path));
    EXPECT_EQ(clearReadOnly(m_dir.file("missing")), Status::FileNotFound);
}

TEST_F(FileReadWrite, LoadTextFileDecodesByMark)
{
    const std::string path = m_dir.file("t.txt");
    // After the two mark bytes comes FC 00, the UTF-16LE form of U+00FC, which is C3 BC in UTF-8.
    // The length 4 keeps the final zero byte.
    testsupport::writeFileBytes(path, std::string("\xFF\xFE\xFC\x00", 4));
    std::string text;
    Status status = Status::NoError;
    EXPECT_EQ(loadTextFile(text, path, status), BOMType::bomUTF16LE);
    EXPECT_EQ(status, Status::Ok);
    EXPECT_EQ(text, "\xC3\xBC");
    // Nothing was read, so the type says not tested and the reason is found only in status.
    EXPECT_EQ(loadTextFile(text, m_dir.file("missing"), status), BOMType::bomNotTested);
    EXPECT_EQ(status, Status::FileNotFound);
}

TEST_F(FileReadWrite, CopyKeepsBytesAndTime)
{
    const std::string source = m_dir.file("src.bin");
    // Steps of 7 pass through all 256 byte values before repeating, so zeros and line endings are
    // among the copied bytes.
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>(i * 7);
    testsupport::writeFileBytes(source, bytes);
    // Access and modification time are set to a fixed moment in the past, so a target stamped with
    // the time of copying would not match.
    const struct timespec times[2] = {{1600000000, 500}, {1600000000, 500}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);

    const std::string target = m_dir.file("sub/dir/copy.bin");
    EXPECT_FALSE(copyFileChecked(source, target, false, false, true)) << "missing folder, not allowed to create";
    // The third argument allows missing folders to be created, here two levels. The fifth is true
    // in this call, whose result is compared by time below.
    ASSERT_TRUE(copyFileChecked(source, target, true, false, true));
    EXPECT_EQ(testsupport::readFileBytes(target), bytes);
    TFileSizeAndTime a, b;
    ASSERT_TRUE(getFileSizeAndTime(source, a));
    ASSERT_TRUE(getFileSizeAndTime(target, b));
    EXPECT_EQ(a.time, b.time);

    testsupport::writeFileBytes(source, "short");
    // The fourth argument decides whether an existing target may be replaced; without it the copy
    // is refused.
    EXPECT_FALSE(copyFileChecked(source, target, false, false, false)) << "target exists";
    EXPECT_TRUE(copyFileChecked(source, target, false, true, false));
    // The new content is far shorter than the 200000 bytes before it, so leftovers of the old
    // target would show.
    EXPECT_EQ(testsupport::readFileBytes(target), "short");
    EXPECT_FALSE(copyFileChecked(m_dir.file("missing"), m_dir.file("x"), true, true, false));
    // A relative source name is refused even with both permissions given.
    EXPECT_FALSE(copyFileChecked("src.bin", m_dir.file("x"), true, true, false));
}

TEST_F(FileReadWrite, FailedCopyKeepsTheFormerTarget)
{
    const std::string source = m_dir.file("src.bin");
    const std::string target = m_dir.file("copy.bin");
    testsupport::writeFileBytes(source, std::string(100, 's'));
    testsupport::writeFileBytes(target, "old");
    bool copied = true;
    {
        const testsupport::FileSizeLimit limit(10);
        // Replacing is allowed and the target could be overwritten, so only the size limit stops
        // this copy after 10 of 100 bytes.
        copied = copyFileChecked(source, target, false, true, false);
    }
    EXPECT_FALSE(copied);
    EXPECT_EQ(testsupport::readFileBytes(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), {}), 2) << "no partial copy left";
}

class FileDeleteRename : public FileCtrl2Test
{
protected:
    testsupport::TempDir m_dir;
};

TEST_F(FileDeleteRename, DeleteRetriesWhileHeldAndPumpsMessages)
{
    const std::string path = m_dir.file("held.txt");
    testsupport::writeFileBytes(path, "x");
    FileLock holder;
    // A shared lock is enough to block the deletion; the holder need not be writing.
    ASSERT_EQ(holder.acquire(path, {.kind = LockKind::Shared}), LockOutcome::Acquired);
    EXPECT_FALSE(deleteFileRetry(path));
    EXPECT_EQ(sleeps(), (std::vector<int>{300, 300, 300}));
    // Six pump calls for three waits means two per wait. Unlike the blocked open above, deleting
    // keeps messages flowing while it waits.
    EXPECT_EQ(pumps(), 6);
    EXPECT_TRUE(fs::exists(path));
    holder.release();
    EXPECT_TRUE(deleteFileRetry(path));
    EXPECT_FALSE(fs::exists(path));
    // Success means that no such file is left, so a missing file and an empty name both return
    // true.
    EXPECT_TRUE(deleteFileRetry(path)) << "already gone";
    EXPECT_TRUE(deleteFileRetry(""));
}

TEST_F(FileDeleteRename, MoveNeverReplaces)
{
    const std::string a = m_dir.file("a.txt");
    const std::string b = m_dir.file("b.txt");
    testsupport::writeFileBytes(a, "A");
    testsupport::writeFileBytes(b, "B");
    // The target exists, so the move is refused and both files stay; once b is removed the same
    // call works.
    EXPECT_FALSE(moveFileRetry(a, b));
    EXPECT_EQ(testsupport::readFileBytes(b), "B");
    fs::remove(b);
    EXPECT_TRUE(moveFileRetry(a, b));
    EXPECT_EQ(testsupport::readFileBytes(b), "A");
    // An empty source is a failure here, unlike the empty name in deleteFileRetry().
    EXPECT_FALSE(moveFileRetry("", b));
}

TEST_F(FileDeleteRename, DeleteEvenIfReadOnly)
{
    const std::string path = m_dir.file("ro.txt");
    testsupport::writeFileBytes(path, "x");
    ASSERT_EQ(setReadOnly(path), Status::Ok);
    EXPECT_TRUE(deleteFileEvenIfReadOnly(path));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(deleteFileEvenIfReadOnly(path)) << "not found counts as deleted";
    EXPECT_FALSE(deleteFileEvenIfReadOnly(m_dir.path().string() + "/")); // not a valid file name
    fs::create_directory(m_dir.file("folder"));
    // Earlier calls may have shown a message, and the next check is about the folder alone.
    messages().clear();
    EXPECT_FALSE(deleteFileEvenIfReadOnly(m_dir.file("folder")));
    EXPECT_TRUE(messages().empty()) << "a folder is refused silently";

    EXPECT_FALSE(deleteFileEvenIfReadOnly("rel/x.txt"));
    ASSERT_FALSE(messages().empty());
    // A shown message consists of the function, the reason and the name, separated by carriage
    // returns.
    EXPECT_EQ(messages().back(), "FileCtrl2.deleteFileEvenIfReadOnly()\rInvalid filename\rrel/x.txt");
}

TEST_F(FileDeleteRename, HeldFileIsLoggedAndShown)
{
    const std::string path = m_dir.file("held.txt");
    testsupport::writeFileBytes(path, "x");
    FileLock holder;
    ASSERT_EQ(holder.acquire(path), LockOutcome::Acquired);
    // The fixture does not clear the status log, so the test compares with the count before the
    // call instead of expecting 1.
    const int before = gStatusLog->count();
    EXPECT_FALSE(deleteFileEvenIfReadOnly(path));
    ASSERT_EQ(gStatusLog->count(), before + 1);
    const TStatusEntry* entry = gStatusLog->last();
    EXPECT_EQ(entry->level, 3);
    EXPECT_EQ(entry->code, Status::CannotDeleteFile);
    EXPECT_EQ(entry->functionName, "FileCtrl2.deleteFileEvenIfReadOnly()");
    EXPECT_EQ(entry->info, path);
    // One failure gives one log entry and one message, however many attempts were made.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "FileCtrl2.deleteFileEvenIfReadOnly()\rCannot delete file\r" + path);
}

TEST_F(FileDeleteRename, ForcedRename)
{
    const std::string oldName = m_dir.file("new.tmp");
    const std::string target = m_dir.file("Data.cvd");
    testsupport::writeFileBytes(oldName, "v2");
    testsupport::writeFileBytes(target, "v1");
    // With a backup wanted, each file moves one place: v2 becomes the target, v1 becomes the .bak
    // and the old v0 is gone. The target's read-only flag must neither stop this nor pass to the
    // backup.
    testsupport::writeFileBytes(target + ".bak", "v0");
    ASSERT_EQ(setReadOnly(target), Status::Ok);
    ASSERT_TRUE(forcedRenameFile(oldName, target, true));
    EXPECT_EQ(testsupport::readFileBytes(target), "v2");
    EXPECT_EQ(testsupport::readFileBytes(target + ".bak"), "v1");
    EXPECT_FALSE(isFileReadOnly(target + ".bak"));
    EXPECT_FALSE(fs::exists(oldName));

    testsupport::writeFileBytes(oldName, "v3");
    // Without a backup v2 is simply replaced, and the .bak from the previous call keeps v1.
    ASSERT_TRUE(forcedRenameFile(oldName, target, false));
    EXPECT_EQ(testsupport::readFileBytes(target), "v3");
    EXPECT_EQ(testsupport::readFileBytes(target + ".bak"), "v1");

    // To a name not there yet.
    testsupport::writeFileBytes(oldName, "v4");
    EXPECT_TRUE(forcedRenameFile(oldName, m_dir.file("fresh.cvd"), false));
    EXPECT_TRUE(messages().empty());
}

TEST_F(FileDeleteRename, ForcedRenameFailures)
{
    const std::string target = m_dir.file("Data.cvd");
    EXPECT_FALSE(forcedRenameFile(m_dir.file("missing"), target, false));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "FileCtrl2.forcedRenameFile()\rFile not found\r" + m_dir.file("missing"));
    // A bare name is refused as invalid before it matters whether such a file exists.
    EXPECT_FALSE(forcedRenameFile("x", target, false));
    EXPECT_EQ(messages().back(), "FileCtrl2.forcedRenameFile()\rInvalid filename\rx");

    // A target held by another process cannot be deleted: the old file stays as it was.
    const std::string oldName = m_dir.file("new.tmp");
    testsupport::writeFileBytes(oldName, "v2");
    testsupport::writeFileBytes(target, "v1");
    FileLock holder;
    // The lock is on the target this time; both files must come through the failed rename
    // unchanged.
    ASSERT_EQ(holder.acquire(target), LockOutcome::Acquired);
    EXPECT_FALSE(forcedRenameFile(oldName, target, false));
    EXPECT_EQ(testsupport::readFileBytes(oldName), "v2");
    EXPECT_EQ(testsupport::readFileBytes(target), "v1");
    holder.release();

    // A source held by another process cannot be moved: logged with code 50 and both names shown. The target is
    // not deleted ahead of the move, so it is still the old file.
    ASSERT_EQ(holder.acquire(oldName), LockOutcome::Acquired);
    for (const bool keepBackup : {false, true}) {
        // Waits are cleared in each round so that the three expected below belong to this call
        // alone.
        sleeps().clear();
        const int before = gStatusLog->count();
        EXPECT_FALSE(forcedRenameFile(oldName, target, keepBackup));
        ASSERT_EQ(gStatusLog->count(), before + 1);
        EXPECT_EQ(gStatusLog->last()->code, Status::CannotRenameFile);
        EXPECT_EQ(messages().back(), "FileCtrl2.forcedRenameFile()\rCannot rename file\r" + oldName + "\r" + target);
        EXPECT_EQ(testsupport::readFileBytes(target), "v1");
        EXPECT_EQ(sleeps(), (std::vector<int>{300, 300, 300}));
    }
    // Only the second round asks for a backup. It was made although the rename then failed, and
    // the target still holds v1 as well, so both names have the old content.
    EXPECT_EQ(testsupport::readFileBytes(target + ".bak"), "v1");
    holder.release();

    // A rename that cannot work is not retried: a folder in the way.
    fs::create_directories(m_dir.file("folder.cvd/inside"));
    // The waits of the loop above are dropped so that an empty list proves this attempt did not
    // retry.
    sleeps().clear();
    EXPECT_FALSE(forcedRenameFile(oldName, m_dir.file("folder.cvd"), false));
    EXPECT_TRUE(sleeps().empty());
    EXPECT_EQ(testsupport::readFileBytes(oldName), "v2");
}

TEST_F(FileDeleteRename, DeferredDeletion)
{
    const std::string a = m_dir.file("a.tmp");
    const std::string b = m_dir.file("b.tmp");
    testsupport::writeFileBytes(a, "a");
    testsupport::writeFileBytes(b, "b");
    deleteLater(a);
    // Listing the same name twice leaves a single entry, as the comparison below shows.
    deleteLater(a);
    // This name never exists on disk, so a file need not be there to be listed. Taking it off
    // again must not remove a.tmp, which differs only in case.
    deleteLater(m_dir.file("A.tmp"));
    forgetDeleteLater(m_dir.file("A.tmp")); // another file here: names are compared exactly
    EXPECT_EQ(pendingDeletions(), (std::vector<std::string>{a}));

    FileLock holder;
    ASSERT_EQ(holder.acquire(b), LockOutcome::Acquired);
    // The immediate attempt fails because of the lock, so b joins the list behind a.
    deleteFileNowOrLater(b);
    EXPECT_EQ(pendingDeletions(), (std::vector<std::string>{a, b}));
    deletePendingFiles();
    EXPECT_EQ(pendingDeletions(), (std::vector<std::string>{b})) << "the held file stays listed";
    EXPECT_FALSE(fs::exists(a));
    holder.release();
    // Now the deletion succeeds at once, and it also takes b off the list it was already on. The
    // list outlives this test, so it has to end empty.
    deleteFileNowOrLater(b);
    EXPECT_TRUE(pendingDeletions().empty());
    EXPECT_FALSE(fs::exists(b));
}

} // namespace
