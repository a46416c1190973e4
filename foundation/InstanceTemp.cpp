#include "foundation/InstanceTemp.h"

#include "foundation/DateClock.h"
#include "foundation/DateUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/GuidText.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

bool exists(const std::string& path)
{
    struct stat st = {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Deletes a folder tree without following links. A file another process holds (locks) stays, and so do the
// folders above it; the answer is whether everything went.
bool deleteTree(const std::string& folder)
{
    bool complete = true;
    if (DIR* dir = ::opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            struct stat st = {};
            if (::lstat(path.c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                complete = deleteTree(path) && complete;
            else if (isFileLockedByOther(path) || (::unlink(path.c_str()) != 0 && errno != ENOENT))
                complete = false;
        }
    }
    return ::rmdir(folder.c_str()) == 0 && complete;
}

// Leaves a closed marker so that a later start tries again.
void leaveMarker(const std::string& folder)
{
    createFolderIdMarker(folder).release();
}

} // namespace

FileLock createFolderIdMarker(const std::string& folder)
{
    FileLock marker;
    if (folder.empty())
        return marker;
    const std::string name = includeTrailingPathDelimiter(folder) + kFolderIdMarkerName;
    if (marker.acquire(name, {.kind = LockKind::Exclusive, .create = true, .truncate = true}) != LockOutcome::Acquired)
        return marker;
    const std::string content = kFolderIdMarkerContent;
    if (::write(marker.fd(), content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        marker.release();
    return marker;
}

TInstanceTempFolder::TInstanceTempFolder(std::string systemTempFolder)
    : m_systemTempFolder(includeTrailingPathDelimiter(systemTempFolder))
{
}

bool TInstanceTempFolder::getSystemTempFolder()
{
    if (m_systemTempFolder.empty()) {
        m_systemTempFolder = includeTrailingPathDelimiter(userTempFolder());
        m_fromUserTemp = true;
    }
    return !m_systemTempFolder.empty();
}

bool TInstanceTempFolder::createInstanceTempFolder()
{
    if (!m_instanceTempFolder.empty())
        return true;
    if (!getSystemTempFolder())
        return false;
    const std::string base = m_systemTempFolder + packedDateToIsoText(todayPacked()) + " InstanceTemp ";
    bool remade = false;
    for (;;) {
        TGUID guid;
        if (!createGuid(guid))
            return false;
        const std::string text = guidToStr(guid);
        if (text.empty())
            return false;
        const std::string name = base + text;
        if (exists(name))
            continue;
        // The folder is made under a name no clean-up looks at and takes its own name only once its marker is
        // held: another start cleaning up could otherwise lock the new marker between its creation and our lock,
        // take the folder for a crashed instance's and delete it under us.
        const std::string staging = base + "new " + text;
        if (::mkdir(staging.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            // Another run of the user that ended may just have removed the empty shared folder: it is made again,
            // once.
            if (errno == ENOENT && m_fromUserTemp && !remade) {
                remade = true;
                if (userTempFolder().empty())
                    return false;
                continue;
            }
            return false;
        }
        FileLock marker = createFolderIdMarker(staging + "/");
        if (!marker.isHeld()) {
            deleteTree(staging);
            return false;
        }
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            marker.release();
            deleteTree(staging);
            if (error == EEXIST)
                continue;
            return false;
        }
        m_instanceTempFolder = name + "/";
        m_marker = std::move(marker);
        return true;
    }
}

void TInstanceTempFolder::removeStaleInstanceFolders()
{
    if (!getSystemTempFolder())
        return;
    std::vector<std::string> names;
    listSubfolders(m_systemTempFolder, "*InstanceTemp {*", names);
    for (const std::string& name : names) {
        const std::string folder = m_systemTempFolder + name;
        if (folder + "/" == m_instanceTempFolder)
            continue;
        const std::string markerName = folder + "/" + kFolderIdMarkerName;
        FileLock marker;
        // Only a marker that nobody holds may go; a folder without one is never touched.
        if (marker.acquire(markerName, {.kind = LockKind::Exclusive, .create = false}) != LockOutcome::Acquired)
            continue;
        const bool markerGone = ::unlink(markerName.c_str()) == 0;
        marker.release();
        if (!markerGone || !deleteTree(folder))
            leaveMarker(folder);
    }
}

void TInstanceTempFolder::releaseInstanceTempFolder()
{
    m_marker.release();
    if (m_instanceTempFolder.empty())
        return;
    const std::string folder = excludeTrailingPathDelimiter(m_instanceTempFolder);
    if (!deleteTree(folder))
        leaveMarker(m_instanceTempFolder);
    m_instanceTempFolder.clear();
}

std::string TInstanceTempFolder::getInstanceTempFolder(bool create)
{
    if (m_instanceTempFolder.empty() && create) {
        removeStaleInstanceFolders();
        createInstanceTempFolder();
    }
    return m_instanceTempFolder;
}

std::string TInstanceTempFolder::getTempFileName(const std::string& extension)
{
    if (getInstanceTempFolder(true).empty())
        return {};
    const std::string ext = !extension.empty() && extension.front() == '.' ? extension : std::string(".tmp");
    if (m_tempNameCounter < 1)
        m_tempNameCounter = static_cast<std::uint32_t>(msOfDayNow());
    for (int tries = 0; tries < 1000; ++tries) {
        ++m_tempNameCounter;
        const std::string name = m_instanceTempFolder + std::to_string(m_tempNameCounter) + ext;
        // Created at once (O_EXCL): no gap between finding the name free and taking it.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

TInstanceTempFolder& instanceTemp()
{
    // At the program's end the instance folder goes, then the user's temporary folder it lay in, when nothing else
    // is left there.
    struct TProgramTemp : TInstanceTempFolder {
        ~TProgramTemp()
        {
            releaseInstanceTempFolder();
            releaseUserTempFolder();
        }
    };
    static TProgramTemp folder;
    return folder;
}
