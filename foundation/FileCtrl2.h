#pragma once
// The file layer under every part of the program: whole-file reading and writing with a status code as result,
// deleting and renaming with retries while another process holds a file, deletion deferred to the program's end,
// file sizes and times, special folders, a write test for folders, copying. Names are UTF-8 paths.
//
// "Held by another process" means an advisory whole-file lock (platform/FileLock.h): reading takes a shared lock,
// writing an exclusive one, and a locked file is neither deleted nor moved.
#include "foundation/DateClock.h"
#include "foundation/EncodingDetect.h"
#include "foundation/ErrorUnit.h"
#include "foundation/FileNames.h"
#include "foundation/WaitPanelUnit.h"
#include "platform/FileIdentity.h"
#include "platform/FileLock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An open file: its descriptor and the lock that stands in for Windows' sharing mode.
using TFileHandle = FileLock;

enum class FileOpenMode {
    ReadShared,         // read; others may read but not write
    ReadWriteExclusive, // read and write; nobody else may open it
};

// Waiting between attempts. Deleting and moving let messages run around their waits (ProcessMessagesCounted);
// opening and copying block. Tests install a sleep that records instead of sleeping; nullptr restores the real one.
// deleteFileEvenIfReadOnly and forcedRenameFile show their failures in the plain message box (DebugShowMessage).
using FileSleep = void (*)(int milliseconds);
void setFileSleep(FileSleep sleep);

// Opening and whole-file reading and writing ---------------------------------------------------------------------

// Opens an existing file, trying `attempts` times 200 ms apart while it is held: 33 no name, 37 not found,
// 39 could not be opened (held, a folder, no permission), 9 with the handle and the size.
[[nodiscard]] Status openFileRetry(const std::string& name, FileOpenMode mode, int attempts, TFileHandle& handle,
                                   std::int64_t& size);
[[nodiscard]] Status openFileForRead(const std::string& name, bool forWrite, int attempts, TFileHandle& handle,
                                     std::int64_t& size);

// The file's bytes unchanged; at most `maximum` bytes when maximum > 0. 18 for 2 GiB and more, 44 for a short read.
[[nodiscard]] Status loadFileToStringMax(const std::string& name, std::string& bytes, std::int64_t maximum);
[[nodiscard]] Status loadFileToString(std::string& bytes, const std::string& name);
// loadFileToStringMax, then decodeTextByBOM when the status is 9; the answer is the detected type
// (bomNotTested when the file could not be read).
BOMType loadTextFile(std::string& text, const std::string& name, Status& status, std::int64_t maximum = 0);

// Creates or empties a file for writing, exclusively held; clears a read-only flag and tries once more after
// 50 ms. Not held on failure (also for a name that is not a valid full file name).
[[nodiscard]] TFileHandle createFileForWrite(const std::string& name);

// Saving a whole file without ever losing the old one: the target is held as createFileForWrite holds it (read-only
// flag cleared, refused while someone else has it open), the new content goes into a temporary file beside it,
// and commit() puts that in place with one rename. Until then, and after any failure, the old file is untouched;
// a save that is not committed takes its temporary file away again. A running program's file, which nobody can open
// for writing, is replaced the same way without the hold: the program goes on with its old file.
class TFileReplacement
{
public:
    TFileReplacement() = default;
    ~TFileReplacement() { (void)discard(); }
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // False when the name is no valid full file name, the target cannot be held, or no temporary file can be
    // made beside it. A link as target is followed: the file it points to is replaced.
    [[nodiscard]] bool open(const std::string& target);
    // Where the new content is written.
    int fd() const { return m_fd; }
    const std::string& temporaryName() const { return m_temporary; }
    // Syncs the new content and renames it over the target: 9, 45 when the content could not be synced, 50 when
    // the rename failed (the old file then stays).
    [[nodiscard]] Status commit();
    // Drops the new content; false when its temporary file could not be deleted.
    bool discard();
    // errno of the last failed open or commit (0 when none said one).
    int lastError() const { return m_error; }

private:
    std::string m_target;
    std::string m_temporary;
    TFileHandle m_targetHold;
    int m_fd = -1;
    int m_error = 0;
};

// Rewriting a file in place, for saves that must keep the file itself (its owner, group, links and identity):
// the file is held as createFileForWrite holds it and its old bytes are kept until the new ones are on disk, so
// that a failed write can put them back.
class TFileRewrite
{
public:
    TFileRewrite() = default;
    ~TFileRewrite() = default;
    TFileRewrite(const TFileRewrite&) = delete;
    TFileRewrite& operator=(const TFileRewrite&) = delete;

    // Holds the file (created when missing, read-only flag cleared), reads its content and empties it: 9; 40 when
    // it cannot be held, 44 when its content cannot be read, 17 when it does not fit in memory, 45 when it cannot
    // be emptied (in each case the file is left as it was).
    [[nodiscard]] Status open(const std::string& name);
    int fd() const { return m_file.fd(); }
    // Syncs the new content and lets the file go: 9, or 45 (the old content is still kept for restore()).
    [[nodiscard]] Status commit();
    // After a failed write: the old content back in place, or the file deleted when there was none before.
    // 9; 45 when the old content could not be written back; 49 when the new file could not be deleted.
    [[nodiscard]] Status restore();

private:
    std::string m_name;
    std::string m_old;
    bool m_existed = false;
    TFileHandle m_file;
};

// 33 no name, 12 bad count, 40 cannot create, 45 write failed, 50 the new file could not be put in place, 9.
// The file is replaced as a whole: after a failure the old content is still there. progress hears of the bytes
// written, piece by piece: a file of many megabytes takes a while on a slow disk.
[[nodiscard]] Status saveBufferToFile(const std::string& name, const char* bytes, std::int64_t count,
                                      const TWorkProgress& progress = {});
[[nodiscard]] Status saveStringToFile(const std::string& name, std::string_view bytes,
                                      const TWorkProgress& progress = {});
// saveStringToFile, telling in cause the errno of a failure (0 when the system gave none).
[[nodiscard]] Status saveStringToFileTellingCause(const std::string& name, std::string_view bytes, int& cause);

// Copies in blocks; true only when every byte arrived. The copy replaces a former target only when complete (a
// failed copy leaves it as it was). keepTime gives the target the source's modification time.
[[nodiscard]] bool copyFileChecked(const std::string& source, const std::string& target, bool createFolder,
                                   bool overwrite, bool keepTime);

// Attributes, deleting and renaming ------------------------------------------------------------------------------

// True when a regular file, or a link to one, is under the name; false for an empty name, a folder and any error.
bool isRegularFile(const std::string& name);
// Read-only means the owner may not write the file.
bool isFileReadOnly(const std::string& name);
// 37 attributes unreadable, 8 not read-only, 9 cleared, 10 clearing failed.
[[nodiscard]] Status clearReadOnly(const std::string& name);
[[nodiscard]] Status setReadOnly(const std::string& name);

// Four attempts 300 ms apart; true when the file is gone (also when it never existed or the name is empty).
bool deleteFileRetry(const std::string& name);
// Renames without replacing an existing target; four attempts 300 ms apart.
bool moveFileRetry(const std::string& oldName, const std::string& newName);
// Deletes a file after clearing its read-only flag; failures are logged and shown.
bool deleteFileEvenIfReadOnly(const std::string& name);
// Renames, replacing the target with one rename (four attempts 300 ms apart while either file is held), so that
// after a failure the target is still the old file. With keepBackup the former target also stays as
// newName + ".bak". Failures are logged and shown.
bool forcedRenameFile(const std::string& oldName, const std::string& newName, bool keepBackup);

// Deletion deferred to the program's end (names compared exactly: paths here are case-sensitive).
void deleteLater(const std::string& name);
void forgetDeleteLater(const std::string& name);
void deleteFileNowOrLater(const std::string& name);
// Tries every listed file once, last to first; deleted files leave the list. Runs by itself at program end.
void deletePendingFiles();
std::vector<std::string> pendingDeletions();

// File information -----------------------------------------------------------------------------------------------

struct TFindData {
    std::string name;               // the name without folder
    std::int64_t size = 0;          // 0 for folders
    std::int64_t lastWriteTime = 0; // file stamp (100 ns since 1601, UTC)
    bool isFolder = false;
    bool readOnly = false;
};

// The first entry matching the name, whose last part may hold the wildcards "*" and "?".
bool findFileData(const std::string& name, TFindData& data);
// The size of a file; -1 when not found.
std::int64_t fileSize64(const std::string& name);

// Size and last-write time of a file, with its identity so that a replaced file is told apart as well.
struct TFileSizeAndTime {
    std::int64_t size = -1; // -1 when not found
    std::int64_t time = 0;  // file stamp; 0 when not found
    FileIdentity identity;

    bool operator==(const TFileSizeAndTime& other) const { return identity == other.identity; }
};

// False (and -1 / 0) when the file was not found.
bool getFileSizeAndTime(const std::string& name, TFileSizeAndTime& info);
// 37 not found, 48 unchanged, 47 changed (size, time to the nanosecond, or a different file under the name).
[[nodiscard]] Status compareFileSizeAndTime(const std::string& name, const TFileSizeAndTime& remembered,
                                            TFileSizeAndTime& current);
// False for a zero stamp; else the UTC stamp as local date-time.
bool fileTimeToLocalDateTime(std::int64_t fileTime, TDateTime& dateTime);

// Appends the names of the sub-folders of folder that match mask ("*", "?" wildcards); "." and ".." are skipped.
void listSubfolders(const std::string& folder, const std::string& mask, std::vector<std::string>& names);

// Folders --------------------------------------------------------------------------------------------------------

// The special-folder numbers callers ask for, on this system: see specialFolderPath.
enum SpecialFolderId : int {
    CSIDL_PERSONAL = 5, // documents
    CSIDL_STARTUP = 7,  // autostart entries
    CSIDL_DESKTOPDIRECTORY = 16,
    CSIDL_COMMON_DESKTOPDIRECTORY = 25, // no shared desktop here: the user's desktop
    CSIDL_APPDATA = 26,                 // the user's data folder
    CSIDL_LOCAL_APPDATA = 28,           // the user's data folder
    CSIDL_COMMON_APPDATA = 35,          // the machine-wide data folder (or the user's when not writable)
};

// The folder's path without trailing delimiter; empty when unknown. Settings files use the config folders of
// platform/Folders.h instead of 26 and 35.
std::string specialFolderPath(int folderId);
std::string desktopFolder(bool common);
// The user's documents folder with a trailing delimiter, asked once and kept.
std::string documentsFolder();

// Makes the folder and its missing parents: mode 0777 less the umask, beside a data file the site's rights
// (makeFoldersWithRights). False with errno when it is not a folder afterwards.
bool createFolders(const std::string& folder);
// 12 no folder, 54 cannot create, 53 missing, 14 no free test name, 40 / 45 / 49 creating, writing or deleting
// the test file failed, 9 writable.
[[nodiscard]] Status testFolderWritable(const std::string& folder, bool create);
// Creates the empty file folder + prefix + running number + extension under a name no file had (atomically: the
// name cannot be taken by someone else in between) and answers its name. The folder defaults to the user's
// temporary folder when the given one is not absolute. Empty when no file could be created there.
std::string makeUniqueTempName(const std::string& folder, const std::string& prefix = {},
                               const std::string& extension = {});
