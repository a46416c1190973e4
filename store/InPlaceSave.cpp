#include "store/InPlaceSave.h"

#include "foundation/FileCtrl2.h"
#include "foundation/PgmSet.h"
#include "foundation/SLUnit.h"
#include "foundation/StatusMsgList.h"
#include "platform/AtomicFile.h"
#include "platform/FileIdentity.h"
#include "platform/FileLock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

constexpr const char* kRoutine = "DB.saveInPlace()";
constexpr const char* kRecoverRoutine = "DB.recoverInPlaceSave()";

std::string folderOf(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
}

// The copy of the old bytes beside the target, complete and synced before it gets its "Bak" name; held (locked)
// through the descriptor until the save is over, so that no other open takes it for the copy of a crashed save.
class KeptCopy
{
public:
    bool make(const std::string& fileName, const std::string& bytes)
    {
        std::string partial;
        m_fd = openTempFileBeside(fileName, partial, saveFilePrefix(fileName, false), ".tmp", 0600);
        if (m_fd < 0)
            return false;
        adoptPermissions(m_fd, fileName); // readable by whoever may read the file, for the recovery at open
        const bool written = lockDescriptor(m_fd, LockKind::Exclusive) == LockOutcome::Acquired &&
                             writeAll(m_fd, bytes) == bytes.size() && ::fsync(m_fd) == 0;
        // The same running number under the "Bak" prefix.
        const std::string tmpPrefix = saveFilePrefix(fileName, false);
        const std::size_t cut = partial.rfind('/') + 1 + tmpPrefix.size();
        std::string name = folderOf(fileName) + saveFilePrefix(fileName, true) + partial.substr(cut);
        if (!written || ::rename(partial.c_str(), name.c_str()) != 0) {
            ::unlink(partial.c_str());
            discard();
            return false;
        }
        m_name = std::move(name);
        (void)syncFolderOf(m_name); // the copy's name is on disk before the file is emptied
        return true;
    }
    // Drops the copy when it is no longer needed.
    void discard()
    {
        if (!m_name.empty())
            ::unlink(m_name.c_str());
        m_name.clear();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Keeps the file but lets it go (it stands for the old content).
    void leave()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    const std::string& name() const { return m_name; }
    ~KeptCopy() { leave(); }

private:
    int m_fd = -1;
    std::string m_name;
};

struct SaveFile {
    std::string path;
    std::int64_t mtimeNs = 0;
};

// The files in the target's folder whose names start with the prefix and end with ".tmp", newest first.
std::vector<SaveFile> saveFilesOf(const std::string& fileName, const std::string& prefix)
{
    std::vector<SaveFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(fileName), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp"))
            continue;
        struct stat st {
        };
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({it->path().string(), std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec});
    }
    std::sort(files.begin(), files.end(), [](const SaveFile& a, const SaveFile& b) { return a.mtimeNs > b.mtimeNs; });
    return files;
}

// Copies of finished or abandoned saves: removed once a complete new file is on disk.
void removeCopiesOf(const std::string& fileName, const std::string& except)
{
    for (const SaveFile& copy : saveFilesOf(fileName, saveFilePrefix(fileName, true))) {
        if (copy.path != except && !isFileLockedByOther(copy.path))
            ::unlink(copy.path.c_str());
    }
}

// Writes the bytes over the file in place (owner, links and permissions stay), synced.
bool writeOver(const std::string& fileName, const std::string& bytes)
{
    TFileHandle file = createFileForWrite(fileName);
    if (!file.isHeld())
        return false;
    return writeAll(file.fd(), bytes) == bytes.size() && ::fsync(file.fd()) == 0;
}

} // namespace

std::string saveFilePrefix(const std::string& fileName, bool backup)
{
    // FNV-1a of the file's own name: short, fixed per data file, and free of characters a name cannot hold.
    const std::string name = fileName.substr(fileName.rfind('/') + 1);
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08X-", hash);
    return std::string(backup ? "Bak" : "Tmp") + tag;
}

bool saveLinesInPlace(const TStringList* list, const std::string& name)
{
    if (!list || name.empty())
        return false;
    // Its copy beside the file itself, where an open by any of its names looks for it.
    const std::string fileName = fileItselfPath(name);
    std::string old;
    Status read = loadFileToString(old, fileName);
    if (read == Status::FileNotFound)
        return saveToFile_asAnsi(list, fileName); // nothing to keep
    if (!isOk(read)) {
        logStatus(4, read, kRoutine, "(old file not readable)", fileName);
        return false;
    }
    KeptCopy copy;
    if (!copy.make(fileName, old)) {
        logStatus(4, Status::CannotCreateFile, kRoutine, "(no room for the old file)", fileName);
        return false;
    }

    TFileHandle file = createFileForWrite(fileName);
    if (!file.isHeld()) {
        // Not opened, so not emptied either.
        logStatus(4, Status::CannotOpenFile, kRoutine, {}, fileName);
        copy.discard();
        return false;
    }
    bool ok = writeLinesAnsi(file.fd(), list) >= 0 && ::fsync(file.fd()) == 0;
    file.release();
    if (ok) {
        copy.discard();
        // Copies of earlier saves that broke off before the file was touched: the file is whole now.
        removeCopiesOf(fileName, {});
        (void)syncFolderOf(fileName);
        return true;
    }
    logStatus(4, Status::FileWriteError, kRoutine, {}, fileName);
    const std::string kept = copy.name();
    copy.leave();
    if (replaceFileWith(kept, fileName))
        return false;
    // The data file may now be partial; the old content is safe in the copy, and the next open puts it back.
    logStatus(4, Status::CannotRenameFile, kRoutine, kept, fileName);
    DebugShowMessage(errorTextWithDetail(Status::CannotRenameFile, kept + "\r" + fileName));
    return false;
}

bool saveLinesReplacing(const TStringList* list, const std::string& name)
{
    if (!list || name.empty())
        return false;
    // A link keeps leading to the file: the new file is written beside the file and replaces it, not the link.
    const std::string fileName = fileItselfPath(name);
    // A new file under one of several names would part them into two files, each name saved by its own stations.
    if (hardLinkCount(fileName) > 1) {
        logStatus(4, Status::CannotRenameFile, "DB.saveReplacing()", "(the file has further names: not parted)",
                  fileName);
        return false;
    }
    std::string temporary;
    const int fd = openTempFileBeside(fileName, temporary, saveFilePrefix(fileName, false));
    if (fd < 0) {
        DebugShowMessage("Cannot write file\r" + fileName);
        return false;
    }
    adoptPermissions(fd, fileName); // before the content: the new file is no more open to others than the old
    // Held while it is written, so that no open elsewhere takes it for the leftover of a crashed save.
    bool ok = lockDescriptor(fd, LockKind::Exclusive) == LockOutcome::Acquired && writeLinesAnsi(fd, list) >= 0 &&
              ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        logStatus(4, Status::FileWriteError, "DB.saveReplacing()", {}, temporary);
    // One rename replaces the target, so that its name never stands for a missing or partial file.
    ok = ok && forcedRenameFile(temporary, fileName, false);
    if (!ok) {
        deleteFileNowOrLater(temporary);
        return false;
    }
    (void)syncFolderOf(fileName);
    return true;
}

InPlaceRecovery recoverInterruptedSave(const std::string& name)
{
    const std::string fileName = fileItselfPath(name);
    std::vector<SaveFile> copies = saveFilesOf(fileName, saveFilePrefix(fileName, true));
    std::erase_if(copies, [](const SaveFile& c) { return isFileLockedByOther(c.path); });
    if (copies.empty())
        return InPlaceRecovery::Nothing;
    const std::string& newest = copies.front().path;
    std::string kept;
    if (!isOk(loadFileToString(kept, newest))) {
        logStatus(4, Status::FileReadError, kRecoverRoutine, newest, fileName);
        return InPlaceRecovery::Failed;
    }
    std::string current;
    const Status read = loadFileToString(current, fileName);
    if (isOk(read) && current == kept) {
        // The save broke off before it touched the file.
        removeCopiesOf(fileName, {});
        logStatus(2, Status::Ok, kRecoverRoutine, "(copy equals the file, removed) " + newest, fileName);
        return InPlaceRecovery::Nothing;
    }
    if (read != Status::FileNotFound && !isOk(read)) {
        logStatus(4, read, kRecoverRoutine, newest, fileName);
        return InPlaceRecovery::Failed;
    }
    // The file may be cut anywhere, also at a line end: only the copy is known to be whole. Written in place, so
    // that a crash now leaves the copy for the next attempt.
    if (!writeOver(fileName, kept)) {
        logStatus(4, Status::FileWriteError, kRecoverRoutine, "(old content not put back) " + newest, fileName);
        return InPlaceRecovery::Failed;
    }
    removeCopiesOf(fileName, {});
    (void)syncFolderOf(fileName);
    logStatus(4, Status::IncompleteData, kRecoverRoutine, "(interrupted save: old content put back) " + newest,
              fileName);
    return InPlaceRecovery::Restored;
}

int removeStaleSaveFiles(const std::string& name, std::int64_t minimumAgeSeconds)
{
    const std::string fileName = fileItselfPath(name);
    struct timespec now {
    };
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t limitNs =
        (std::int64_t(now.tv_sec) - minimumAgeSeconds) * 1'000'000'000 + std::int64_t(now.tv_nsec);
    int removed = 0;
    for (bool backup : {false, true}) {
        for (const SaveFile& f : saveFilesOf(fileName, saveFilePrefix(fileName, backup))) {
            if (f.mtimeNs > limitNs || isFileLockedByOther(f.path))
                continue;
            if (::unlink(f.path.c_str()) == 0) {
                ++removed;
                logStatus(2, Status::Ok, "DB.removeStaleSaveFiles()", "(left by a crashed save, removed) " + f.path,
                          fileName);
            }
        }
    }
    return removed;
}

bool endsWithLineEnd(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // nothing there to be cut
    struct stat st {
    };
    char tail[1] = {};
    bool ok = true;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        ok = ::pread(fd, tail, 1, st.st_size - 1) == 1 && tail[0] == '\n';
    ::close(fd);
    return ok;
}
