// Attributes, deleting, renaming and the deferred deletions of the file layer.
#include "foundation/FileCtrl2.h"

#include "foundation/FileCtrl2Private.h"
#include "foundation/StatusMsgList.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kRetryAttempts = 4;
constexpr int kRetryPauseMs = 300;

bool isFolder(const std::string& name)
{
    struct stat st = {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One attempt. A file another process holds open (locked) is not deleted, as it could not be on Windows.
bool deleteOnce(const std::string& name)
{
    if (isFileLockedByOther(name))
        return false;
    return ::unlink(name.c_str()) == 0 || errno == ENOENT;
}

bool moveOnce(const std::string& oldName, const std::string& newName)
{
    if (isFileLockedByOther(oldName))
        return false;
    if (::renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without no-replace renames: a hard link refuses an existing target just as well.
    if (::link(oldName.c_str(), newName.c_str()) != 0)
        return false;
    ::unlink(oldName.c_str());
    return true;
}

enum class ReplaceOutcome { Done, Held, Failed };

// One rename that replaces the target: the target name always stands for a complete file, the old one until the
// rename succeeds. Neither file may be held by another process, as neither could be deleted on Windows.
ReplaceOutcome replaceOnce(const std::string& oldName, const std::string& newName)
{
    if (isFileLockedByOther(oldName) || isFileLockedByOther(newName))
        return ReplaceOutcome::Held;
    if (::rename(oldName.c_str(), newName.c_str()) != 0)
        return ReplaceOutcome::Failed;
    (void)syncFolderOf(newName);
    return ReplaceOutcome::Done;
}

// A second name for the former target; a copy where the file system has no hard links.
void keepAsBackup(const std::string& target, const std::string& backup)
{
    if (::link(target.c_str(), backup.c_str()) != 0)
        (void)copyFileChecked(target, backup, false, true, true);
}

void waitBeforeRetry()
{
    filectrl2::pumpMessages();
    filectrl2::sleepMs(kRetryPauseMs);
    filectrl2::pumpMessages();
}

// Last to first; deleted names leave the list.
void deleteListed(std::vector<std::string>& names)
{
    for (std::size_t i = names.size(); i-- > 0;) {
        if (deleteOnce(names[i]))
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Lives until the program ends; its end deletes what is still listed.
struct DeferredDeletions {
    std::vector<std::string> names;
    ~DeferredDeletions() { deleteListed(names); }
};

DeferredDeletions& deferred()
{
    static DeferredDeletions list;
    return list;
}

} // namespace

bool isFileReadOnly(const std::string& name)
{
    struct stat st = {};
    return ::stat(name.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

Status clearReadOnly(const std::string& name)
{
    struct stat st = {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0)
        return Status::FileNotFound;
    if (st.st_mode & S_IWUSR)
        return Status::NotChanged;
    return ::chmod(name.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 ? Status::Ok : Status::Error;
}

Status setReadOnly(const std::string& name)
{
    struct stat st = {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0)
        return Status::FileNotFound;
    const mode_t mode = (st.st_mode & 07777) & ~(S_IWUSR | S_IWGRP | S_IWOTH);
    return ::chmod(name.c_str(), mode) == 0 ? Status::Ok : Status::CannotSetFileAttributes;
}

bool deleteFileRetry(const std::string& name)
{
    if (name.empty())
        return true;
    for (int attempt = 1;; ++attempt) {
        if (deleteOnce(name) || !filectrl2::pathExists(name))
            return true;
        if (attempt >= kRetryAttempts)
            return false;
        waitBeforeRetry();
    }
}

bool moveFileRetry(const std::string& oldName, const std::string& newName)
{
    if (oldName.empty() || newName.empty())
        return false;
    for (int attempt = 1;; ++attempt) {
        if (moveOnce(oldName, newName))
            return true;
        if (attempt >= kRetryAttempts)
            return false;
        waitBeforeRetry();
    }
}

bool deleteFileEvenIfReadOnly(const std::string& name)
{
    static const std::string routine = "FileCtrl2.deleteFileEvenIfReadOnly()";
    if (name.empty())
        return false;
    if (!isValidFullFileName(name)) {
        filectrl2::showStatusMessage(routine, Status::InvalidFilename, name);
        return false;
    }
    if (!filectrl2::pathExists(name))
        return true;
    if (isFolder(name))
        return false;
    if (isFileReadOnly(name) && !isOk(clearReadOnly(name))) {
        logStatus(3, Status::CannotSetFileAttributes, routine, {}, name);
        filectrl2::showStatusMessage(routine, Status::CannotSetFileAttributes, name);
        return false;
    }
    if (deleteFileRetry(name))
        return true;
    logStatus(3, Status::CannotDeleteFile, routine, {}, name);
    filectrl2::showStatusMessage(routine, Status::CannotDeleteFile, name);
    return false;
}

bool forcedRenameFile(const std::string& oldName, const std::string& newName, bool keepBackup)
{
    static const std::string routine = "FileCtrl2.forcedRenameFile()";
    for (const std::string* name : {&oldName, &newName}) {
        if (!isValidFullFileName(*name)) {
            filectrl2::showStatusMessage(routine, Status::InvalidFilename, *name);
            return false;
        }
    }
    if (!filectrl2::pathExists(oldName)) {
        filectrl2::showStatusMessage(routine, Status::FileNotFound, oldName);
        return false;
    }
    if (keepBackup) {
        const std::string backup = newName + ".bak";
        if (!deleteFileEvenIfReadOnly(backup))
            return false;
        if (filectrl2::pathExists(newName)) {
            (void)clearReadOnly(newName);
            keepAsBackup(newName, backup);
        }
    }
    // The target is never deleted beforehand: when the rename fails, it is still the complete old file. Only a
    // file held by someone else is worth waiting for.
    for (int attempt = 1;; ++attempt) {
        const ReplaceOutcome outcome = replaceOnce(oldName, newName);
        if (outcome == ReplaceOutcome::Done)
            return true;
        if (outcome == ReplaceOutcome::Failed || attempt >= kRetryAttempts)
            break;
        waitBeforeRetry();
    }
    logStatus(3, Status::CannotRenameFile, routine, {}, oldName);
    filectrl2::showStatusMessage(routine, Status::CannotRenameFile, oldName + "\r" + newName);
    return false;
}

void deleteLater(const std::string& name)
{
    std::vector<std::string>& names = deferred().names;
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

void forgetDeleteLater(const std::string& name)
{
    std::erase(deferred().names, name);
}

void deleteFileNowOrLater(const std::string& name)
{
    if (deleteOnce(name))
        forgetDeleteLater(name);
    else
        deleteLater(name);
}

void deletePendingFiles()
{
    deleteListed(deferred().names);
}

std::vector<std::string> pendingDeletions()
{
    return deferred().names;
}
