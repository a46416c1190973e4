#include "platform/FileIdentity.h"

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

FileIdentity fromStat(const struct stat& st)
{
    FileIdentity id;
    if (!S_ISREG(st.st_mode))
        return id;
    id.exists = true;
    id.size = static_cast<std::int64_t>(st.st_size);
    id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return id;
}

} // namespace

FileIdentity readFileIdentity(int fd)
{
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return fromStat(st);
}

FileIdentity readFileIdentity(const std::string& path)
{
    if (path.empty())
        return {};
    int fd;
    // O_NONBLOCK: a FIFO under the name must not hang the caller.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd == -1 && errno == EINTR);
    if (fd < 0) {
        // A file we may not read still has an identity worth comparing.
        struct stat st = {};
        if (errno != EACCES || ::stat(path.c_str(), &st) != 0)
            return {};
        return fromStat(st);
    }
    FileIdentity id = readFileIdentity(fd);
    ::close(fd);
    return id;
}

std::string fileItselfPath(const std::string& path)
{
    namespace fs = std::filesystem;
    if (path.empty())
        return path;
    std::error_code error;
    fs::path name = fs::absolute(path, error);
    if (error)
        name = fs::path(path);
    // The name's own links one by one, so that a link whose file is missing yet still leads to where it will be.
    // The kernel gives up after 40 links in a row; so does this.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st = {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        const fs::path target = fs::read_symlink(name, error);
        if (error)
            break;
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    const fs::path folder = fs::weakly_canonical(name.parent_path(), error);
    if (error)
        return name.lexically_normal().string();
    return (folder / name.filename()).string();
}

std::uint64_t hardLinkCount(const std::string& path)
{
    struct stat st = {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::uint64_t>(st.st_nlink);
}
