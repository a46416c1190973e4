// File information, special folders, the folder write test, temporary names and copying.
#include "foundation/FileCtrl2.h"

#include "foundation/DateClock.h"
#include "foundation/FileCtrl2Private.h"
#include "platform/AtomicFile.h"
#include "platform/SiteRights.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Closes the directory on every way out of a function. unique_ptr does not call it for a null
// pointer, so a failed opendir needs no special care.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// A name without "*" or "?" is looked up as it stands, so "a[1].txt" means just that file.
bool hasWildcard(std::string_view name)
{
    return name.find_first_of("*?") != std::string_view::npos;
}

std::int64_t stampOf(const struct stat& st)
{
    // The seconds are widened to 64 bits before the multiplication, as nanoseconds since 1970 do
    // not fit in 32.
    return fileStampFromNs(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
}

void fillFindData(const std::string& name, const struct stat& st, TFindData& data)
{
    data.name = name;
    data.isFolder = S_ISDIR(st.st_mode);
    data.size = data.isFolder ? 0 : static_cast<std::int64_t>(st.st_size);
    data.lastWriteTime = stampOf(st);
    // Looks at the owner's write bit alone, which is not the same as asking whether this process
    // may write.
    data.readOnly = (st.st_mode & S_IWUSR) == 0;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so that a leap day is the last day of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1,
    // not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 0, 1 April (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1899-12-30 the era is 4, the year in it 299 and doe
    // 109511, so the result is 584388 + 109511 - 719468 = -25569.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

// Without a wildcard the name is asked for directly; with one, the folder is read and the first
// match in the file system's own order wins, which need not be the first by name. Links are
// followed. On failure data is left cleared.
bool findFileData(const std::string& name, TFindData& data)
{
    data = {};
    if (name.empty())
        return false;
    const std::string folder = extractFilePath(name);
    const std::string pattern = extractFileName(name);
    struct stat st = {};
    if (!hasWildcard(pattern)) {
        if (pattern.empty() || ::stat(name.c_str(), &st) != 0)
            return false;
        fillFindData(pattern, st, data);
        return true;
    }
    DirHandle dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == ".." || ::fnmatch(pattern.c_str(), entryName.c_str(), 0) != 0)
            continue;
        // The folder part is joined without adding a slash, so it must still end in one. An entry
        // that stat cannot reach, such as a dangling link, is passed over and the search goes on.
        if (::stat((folder + entryName).c_str(), &st) == 0) {
            fillFindData(entryName, st, data);
            return true;
        }
    }
    return false;
}

std::int64_t fileSize64(const std::string& name)
{
    return readFileIdentity(name).size;
}

bool getFileSizeAndTime(const std::string& name, TFileSizeAndTime& info)
{
    // Cleared first, so that a missing file does not leave the values of an earlier call behind.
    info = {};
    info.identity = readFileIdentity(name);
    if (!info.identity.exists)
        return false;
    info.size = info.identity.size;
    info.time = fileStampFromNs(info.identity.mtimeNs);
    return true;
}

Status compareFileSizeAndTime(const std::string& name, const TFileSizeAndTime& remembered, TFileSizeAndTime& current)
{
    // current is overwritten before the comparison, so it must not be the same object as
    // remembered: the two would then be equal whatever happened to the file.
    if (!getFileSizeAndTime(name, current))
        return Status::FileNotFound;
    return current == remembered ? Status::FileTimeUnchanged : Status::FileTimeChanged;
}

bool fileTimeToLocalDateTime(std::int64_t fileTime, TDateTime& dateTime)
{
    dateTime = 0;
    // A stamp of 0 stands for "no time" and is not converted.
    if (fileTime == 0)
        return false;
    const std::int64_t ns = nsFromFileStamp(fileTime);
    std::int64_t secs = ns / 1000000000LL;
    std::int64_t rest = ns % 1000000000LL;
    // Before 1970 the remainder is negative: -1 ns gives 0 seconds and -1, which becomes -1 second
    // and 999999999 ns.
    if (rest < 0) {
        rest += 1000000000LL;
        --secs;
    }
    const auto t = static_cast<time_t>(secs);
    struct tm local = {};
    if (!::localtime_r(&t, &local))
        return false;
    // Whole days are counted from 1899-12-30, so 1970-01-01 is day 25569; the time of day is the
    // fraction, noon being 0.5.
    const std::int64_t days = daysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                            static_cast<unsigned>(local.tm_mday)) -
                              daysFromCivil(1899, 12, 30);
    const double secondOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + rest / 1e9;
    dateTime = static_cast<double>(days) + secondOfDay / 86400.0;
    return true;
}

// Matches are appended in the order the file system returns them; names is not cleared, and a
// folder that cannot be opened adds nothing.
void listSubfolders(const std::string& folder, const std::string& mask, std::vector<std::string>& names)
{
    const std::string base = includeTrailingPathDelimiter(folder);
    DirHandle dir(::opendir(base.empty() ? "." : base.c_str()));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || ::fnmatch(mask.c_str(), name.c_str(), 0) != 0)
            continue;
        // lstat: a link to a folder elsewhere is not a sub-folder (callers may delete what they list).
        struct stat st = {};
        if (::lstat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            names.push_back(name);
    }
}

std::string specialFolderPath(int folderId)
{
    // The common desktop and the user's own are one folder here, as are the two per-user data
    // folders. An id not listed gives an empty string.
    switch (folderId) {
    case CSIDL_PERSONAL:
        return userDocumentsFolder();
    case CSIDL_STARTUP:
        return userAutostartFolder();
    case CSIDL_DESKTOPDIRECTORY:
    case CSIDL_COMMON_DESKTOPDIRECTORY:
        return userDesktopFolder();
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        return userDataFolder();
    case CSIDL_COMMON_APPDATA:
        return commonDataFolder();
    default:
        return {};
    }
}

std::string desktopFolder(bool common)
{
    return specialFolderPath(common ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY);
}

std::string documentsFolder()
{
    // Asked for once per process; a later change of the documents folder is not noticed.
    static const std::string cached = includeTrailingPathDelimiter(specialFolderPath(CSIDL_PERSONAL));
    return cached;
}

bool createFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    return makeFoldersWithRights(folder);
}

// Tests by really creating, writing and deleting a small file, since permission bits alone do not
// show a read-only or full medium. Folders made because of create remain afterwards.
Status testFolderWritable(const std::string& folder, bool create)
{
    if (folder.empty())
        return Status::ParameterError;
    if (create) {
        if (!createFolders(folder))
            return Status::CannotCreateFolder;
    } else {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            return Status::FolderNotFound;
    }
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 9999);
    const std::string base = includeTrailingPathDelimiter(folder) + "Temp";
    std::string name;
    // Draws up to 100 names between Temp0.tmp and Temp9999.tmp and keeps the first that is free;
    // if all are taken, the result is InternalError.
    for (int i = 0; i < 100 && name.empty(); ++i) {
        const std::string candidate = base + std::to_string(draw(random)) + ".tmp";
        if (!filectrl2::pathExists(candidate))
            name = candidate;
    }
    if (name.empty())
        return Status::InternalError;
    // O_EXCL: a file that appeared since the test is never overwritten.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Status::CannotCreateFile;
    // Some bytes are written because an empty file can often still be created on a full medium.
    // The file is removed before the result is looked at, so a failed write does not leave it
    // behind.
    const bool written = filectrl2::writeAll(fd, "    ", 4);
    ::close(fd);
    const bool deleted = ::unlink(name.c_str()) == 0;
    if (!written)
        return Status::FileWriteError;
    return deleted ? Status::Ok : Status::CannotDeleteFile;
}

// Returns the name of an empty file that already exists, which the caller has to fill or delete;
// an empty string means failure. A folder that is not absolute is ignored in favour of the user's
// temporary folder.
std::string makeUniqueTempName(const std::string& folder, const std::string& prefix, const std::string& extension)
{
    const std::string base = startsWithDriveOrUnc(folder) ? folder : userTempFolder();
    if (base.empty())
        return {};
    // Created with O_EXCL: testing a name and creating the file later would leave a gap in which another
    // process could take the name or plant a link under it.
    std::string name;
    const auto open = [&](const std::string& in) {
        return openTempFileIn(in, name, prefix.empty() ? std::string("Tmp") : prefix,
                              extension.empty() ? std::string(".tmp") : extension);
    };
    int fd = open(base);
    // Another run of the user that ended may just have removed the empty shared folder: it is made again.
    if (fd < 0 && errno == ENOENT && !startsWithDriveOrUnc(folder))
        fd = open(userTempFolder());
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

bool copyFileChecked(const std::string& source, const std::string& target, bool createFolder, bool overwrite,
                     bool keepTime)
{
    // Both names need a folder part; a bare file name is refused.
    if (source.find('/') == std::string::npos || target.find('/') == std::string::npos)
        return false;
    if (!overwrite && filectrl2::pathExists(target))
        return false;
    // Taken before copying and compared with the bytes copied at the end, so a source that grows
    // or shrinks meanwhile makes the copy fail.
    const std::int64_t sourceSize = fileSize64(source);
    if (sourceSize < 0)
        return false;
    const std::string targetFolder = extractFilePath(target);
    std::error_code ec;
    if (!std::filesystem::is_directory(targetFolder, ec) && !(createFolder && createFolders(targetFolder)))
        return false;

    TFileHandle in;
    std::int64_t size = 0;
    if (!isOk(filectrl2::openWithRetry(source, FileOpenMode::ReadShared, 4, 10, in, size)))
        return false;
    // Copied beside the target and renamed over it: a copy that fails half-way leaves a former target intact.
    TFileReplacement out;
    if (!out.open(target))
        return false;

    std::vector<char> block(64512);
    std::int64_t copied = 0;
    for (;;) {
        const ssize_t got = ::read(in.fd(), block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        // End of file, a read error and a write error all end the loop here; the byte count below
        // tells them apart, as a block counts only once it is fully written.
        if (got <= 0 || !filectrl2::writeAll(out.fd(), block.data(), static_cast<std::size_t>(got)))
            break;
        copied += got;
    }
    if (copied != sourceSize)
        return false; // the partial copy goes with out
    // Set after the last write, which would change the time again, and before the commit, so that
    // the target appears with its final times. A failure here does not fail the copy.
    if (keepTime) {
        struct stat st = {};
        if (::fstat(in.fd(), &st) == 0) {
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(out.fd(), times);
        }
    }
    return isOk(out.commit());
}
