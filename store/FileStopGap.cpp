/*
 * Reads and writes text files as lines, held as UTF-8 in memory and as Windows-1252 with CR LF on
 * disk. Saving either overwrites the file in place or goes through a temporary file renamed over
 * the target; both report success only after the data was synced and the descriptor closed without
 * error. A file's identity is taken from an open descriptor, so all its values describe the same
 * file.
 */
#include "store/FileStopGap.h"

#include "store/TextStopGap.h"

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storegap {

namespace {

FileIdentity identityOf(int fd)
{
    FileIdentity id;
    struct stat st {};
    // A failed query or anything but a regular file, such as a directory, yields the identity as
    // constructed, with nothing filled in.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return id;
    id.exists = true;
    id.size = st.st_size;
    id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines) {
        out += utf8ToCp1252(line);
        out += "\r\n";
    }
    return out;
}

bool writeAllAndSync(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One write may take fewer bytes than asked for, so the loop goes on from the count
        // reached.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

} // namespace

FileIdentity readFileIdentity(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    FileIdentity id = identityOf(fd);
    ::close(fd);
    return id;
}

Status loadAnsiLines(const std::string& path, std::vector<std::string>& lines)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return Status::FileNotFound;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::CannotOpenFile;
    std::string bytes;
    char block[64512];
    Status result = Status::Ok;
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0) {
            result = Status::FileReadError;
            break;
        }
        if (n == 0)
            break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // A read error returns before any line is added to the caller's list.
    if (result != Status::Ok)
        return result;
    bool zero = false;
    std::string current;
    bool pending = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r') {
            lines.push_back(cp1252ToUtf8(current));
            current.clear();
            pending = false;
            // CR ends a line and a following LF is swallowed with it; an LF without CR stays in
            // the text. "a\r\nb" gives a and b, and "a\r\n" gives just a, since nothing is pending
            // at the end.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        if (c == '\0')
            zero = true;
        current += c;
        pending = true;
    }
    if (pending)
        lines.push_back(cp1252ToUtf8(current));
    // Zero bytes stay in their lines, and all lines are delivered even with this status.
    return zero ? Status::DataContainsZeros : Status::Ok;
}

bool saveLinesDirect(const std::vector<std::string>& lines, const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAllAndSync(fd, joinLines(lines));
    // The close stands first in the expression so that it also runs after a failed write.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

bool saveLinesViaTemp(const std::vector<std::string>& lines, const std::string& path, FileIdentity* written)
{
    std::filesystem::path target(path);
    // The temporary file lies in the target's own directory because a rename cannot cross file
    // systems.
    std::string pattern = (target.parent_path() / (target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, 0666 & ~[] {
        // The umask can be read only by setting it, so it is put back at once. mkstemp creates the
        // file for its owner alone; with a umask of 022 the mode becomes 0644, as for an
        // ordinarily created file.
        mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }());
    bool ok = writeAllAndSync(fd, joinLines(lines));
    // Taken before the rename, which keeps the inode, so it describes the file that ends up under
    // the target's name.
    if (ok && written)
        *written = identityOf(fd);
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(pattern.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself durable; its outcome does not change the
    // result, as the new file is already in place.
    int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace storegap
