/*
 * Finds the per-user folder for channel sockets, guards a channel name with a lock file, and
 * carries one request and its reply over a socket. Sender and lock owner both derive their file
 * from localChannelPath, so equal names meet at the same place. A send makes one deadline,
 * connects without blocking, checks the peer's user before the first byte goes out, then writes
 * and reads until the counts are met. The socket stays non-blocking throughout, and each wait goes
 * through waitFor with the time that is left.
 */
#include "platform/LocalChannel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

bool isPrivateFolder(const std::string& path)
{
    struct stat info {
    };
    if (lstat(path.c_str(), &info) != 0)
        return false;
    // Mode 0700 passes; 0750 does not, since 0750 & 077 leaves 050. Because lstat is used, a
    // symbolic link fails S_ISDIR even when it leads to a private folder.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

class Socket
{
public:
    // A failed socket() leaves -1 here, which connectTo checks before using it.
    Socket() : m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0 because poll takes a negative time-out as waiting without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the descriptor is ready for the events; false on time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int result = poll(&entry, 1, remainingMs(deadline));
        if (result > 0)
            return (entry.revents & events) != 0;
        // After a signal the loop polls again with a newly computed remainder, so interruptions do
        // not lengthen the wait.
        if (result == 0 || errno != EINTR)
            return false;
    }
}

bool connectTo(const Socket& socket, std::string_view name, Clock::time_point deadline)
{
    const std::string path = localChannelPath(name);
    if (path.empty() || socket.fd() < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte copies the terminating null; localChannelPath has already refused paths that
    // leave no room for it.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int flags = fcntl(socket.fd(), F_GETFL);
    fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK);
    if (connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            return false;
        if (!waitFor(socket.fd(), POLLOUT, deadline))
            return false;
        // POLLOUT tells only that the attempt has ended; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    return peerIsSameUser(socket.fd());
}

} // namespace

std::string userRuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        std::string folder = runtime;
        if (isPrivateFolder(folder))
            return folder.back() == '/' ? folder : folder + "/";
    }
    const std::string fallback = "/tmp/clavora-" + std::to_string(geteuid());
    // An existing folder is accepted here, as its owner and mode are judged by the check below.
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(fallback) ? fallback + "/" : std::string();
}

std::string localChannelPath(std::string_view name)
{
    if (name.empty())
        return {};
    const std::string folder = userRuntimeFolder();
    if (folder.empty())
        return {};
    std::string path = folder;
    for (char c : name) {
        // Replacing "/" keeps the name inside the folder: "a/b" gives "a_b.sock". Names that
        // differ only in replaced characters share one socket and one lock.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        path += plain ? c : '_';
    }
    path += ".sock";
    // Equal length is refused too, since the terminating null needs the last place.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        return {};
    return path;
}

LocalChannelOwnership::~LocalChannelOwnership()
{
    release();
}

bool LocalChannelOwnership::acquire(std::string_view name)
{
    // Released first because a second open makes its own file description, whose lock would
    // conflict with the one this object still holds.
    release();
    std::string path = localChannelPath(name);
    if (path.empty())
        return false;
    // Both endings are five characters long, so "x.sock" becomes "x.lock".
    path.replace(path.size() - 5, 5, ".lock");
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // Zeroed fields matter: start and length 0 cover the whole file, and l_pid must be 0 for
    // F_OFD_SETLK.
    struct flock lock {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void LocalChannelOwnership::release()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

bool peerIsSameUser(int socketFd)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return false;
    return credentials.uid == geteuid();
}

bool sendOverLocalChannel(std::string_view name, std::string_view bytes, std::size_t replyLength, std::string& reply,
                          int timeoutMs)
{
    reply.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Socket socket;
    if (!connectTo(socket, name, deadline))
        return false;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = send(socket.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN || !waitFor(socket.fd(), POLLOUT, deadline))
            return false;
    }
    // With replyLength 0 the loop is skipped, and success means only that the kernel took the
    // bytes.
    while (reply.size() < replyLength) {
        if (!waitFor(socket.fd(), POLLIN, deadline))
            return false;
        char buffer[64];
        // Never asks for more than is missing: a reply of 100 bytes is read as at most 64, then
        // the rest. After a failure, reply may hold the part that came.
        const std::size_t wanted = std::min(sizeof(buffer), replyLength - reply.size());
        const ssize_t n = recv(socket.fd(), buffer, wanted, 0);
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// The kernel can complete a connection before the listener accepts it, so true does not prove that
// the process is answering.
bool localChannelListening(std::string_view name, int timeoutMs)
{
    Socket socket;
    return connectTo(socket, name, Clock::now() + std::chrono::milliseconds(timeoutMs));
}
