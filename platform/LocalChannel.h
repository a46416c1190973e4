#pragma once
// Per-user local sockets by which one instance of the program reaches another. Sockets live in a folder that
// only the user can enter ($XDG_RUNTIME_DIR, else a private folder below /tmp); both ends also check that the
// peer runs as the same user. A lock file beside each socket tells which process owns the name.
#include <string>
#include <string_view>

// The private runtime folder with a trailing "/"; empty when no folder passes the checks (owned by the user,
// no access for group or others, not a symbolic link).
std::string userRuntimeFolder();

// The socket path of a channel name: characters other than letters, digits, ".", "-" and "_" become "_".
// Empty when the name is empty, there is no private folder or the path is too long for a socket address.
std::string localChannelPath(std::string_view name);

// Holds the exclusive lock of a channel name for as long as it lives (the kernel drops it when the process dies,
// so a crashed owner never blocks the name). The lock file itself is never deleted.
class LocalChannelOwnership
{
public:
    LocalChannelOwnership() = default;
    ~LocalChannelOwnership();
    LocalChannelOwnership(const LocalChannelOwnership&) = delete;
    LocalChannelOwnership& operator=(const LocalChannelOwnership&) = delete;

    // False when another process owns the name or the lock file cannot be opened.
    [[nodiscard]] bool acquire(std::string_view name);
    void release();
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// True when the process at the other end of the connected socket runs as the effective user of this one.
bool peerIsSameUser(int socketFd);

// Connects to the channel, sends the bytes and waits for a reply of replyLength bytes; all within timeoutMs.
// False when nobody listens, the peer is another user, or the time runs out.
[[nodiscard]] bool sendOverLocalChannel(std::string_view name, std::string_view bytes, std::size_t replyLength,
                                        std::string& reply, int timeoutMs);

// True when a process listens on the channel (a connection is opened and closed again at once).
bool localChannelListening(std::string_view name, int timeoutMs);
