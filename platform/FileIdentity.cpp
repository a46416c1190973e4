#include "platform/FileIdentity.h"

#include <cerrno>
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
