// No <unistd.h> here: it declares read() and pread() (the latter renamed where file offsets are 64-bit), which this
// file defines itself.
#include "ReadFaults.h"

#include "foundation/LogLineCodec.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sys/syscall.h>
#include <sys/types.h>

// The C library's direct way to the kernel. The read() and pread64() below hand their work on
// through it, since calling either by name would come back to the wrapper.
extern "C" long syscall(long number, ...) noexcept;

namespace
{

struct TFaults {
    std::string path;
    std::function<bool(int)> fails;
    int reads = 0;
    int failed = 0;
};

// Null while no faults are set. The atomic lets ordinary reads pass without the lock; once
// published, the object is used, replaced and deleted only under g_mutex.
std::atomic<TFaults*> g_faults{nullptr};
std::mutex g_mutex;

// Whether this read of fd is one to fail: fd is open on the file (its name as the process sees it).
bool failsNow(int fd)
{
    if (!g_faults.load(std::memory_order_acquire))
        return false;
    const std::lock_guard<std::mutex> lock(g_mutex);
    // Loaded again under the lock: the object seen above may have been deleted meanwhile.
    TFaults* faults = g_faults.load(std::memory_order_relaxed);
    if (!faults)
        return false;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink() adds no terminating null, so the returned length bounds the name.
    const long n = syscall(SYS_readlink, link, target, sizeof target - 1);
    if (n <= 0 || std::string(target, static_cast<std::size_t>(n)) != faults->path)
        return false;
    // Asked with the count before this read, so the first gets 0. It runs under g_mutex and must
    // not read() itself, or this thread would lock the mutex twice.
    const bool fail = faults->fails && faults->fails(faults->reads);
    ++faults->reads;
    faults->failed += fail;
    return fail;
}

} // namespace

TFileReadFaults::TFileReadFaults(const std::string& path, std::function<bool(int read)> fails)
{
    // Resolved because /proc shows the name without symbolic links; the weak form also accepts a
    // file not yet made.
    auto* faults = new TFaults{std::filesystem::weakly_canonical(path).string(), std::move(fails)};
    const std::lock_guard<std::mutex> lock(g_mutex);
    // One set is live at a time: a later object replaces the earlier one's path and counts.
    delete g_faults.exchange(faults);
}

TFileReadFaults::~TFileReadFaults()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    delete g_faults.exchange(nullptr);
}

int TFileReadFaults::reads() const
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    const TFaults* faults = g_faults.load();
    return faults ? faults->reads : 0;
}

int TFileReadFaults::failed() const
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    const TFaults* faults = g_faults.load();
    return faults ? faults->failed : 0;
}

TOneReadFails::TOneReadFails(bool atSystemCall, const std::string& path, int failAt)
{
    if (atSystemCall)
        m_faults.emplace(path, [failAt](int read) { return read == failAt; });
    else
        setLogReadFaultForTesting([this, failAt](std::size_t) { return m_hookReads++ == failAt; });
}

void TOneReadFails::stop()
{
    // Taken before reset() discards the counts. A second stop() finds m_faults empty and leaves
    // the kept number alone.
    if (m_faults)
        m_stoppedAt = m_faults->reads();
    m_faults.reset();
    setLogReadFaultForTesting({});
}

int TOneReadFails::reads() const
{
    if (m_faults)
        return m_faults->reads();
    return m_stoppedAt >= 0 ? m_stoppedAt : m_hookReads;
}

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    if (failsNow(fd)) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(syscall(SYS_read, fd, buffer, count));
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    if (failsNow(fd)) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(syscall(SYS_pread64, fd, buffer, count, offset));
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    return pread64(fd, buffer, count, offset);
}

} // extern "C"
