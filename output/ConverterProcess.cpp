/*
 * Starts a child program with its two output streams on pipes, collects what it writes, and waits
 * for its end under a deadline and an optional wait panel. One loop reads both pipes until they
 * close, time runs out or the user cancels; a second loop then reaps the child, since a program
 * can close its output and still run. Both loops set the same timedOut and stopped flags, and
 * these decide whether an exit code is reported. The pipes close themselves on every way out.
 */
#include "output/ConverterProcess.h"

#include "foundation/StoppableWait.h"
#include "foundation/WaitBound.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{

// Owns both ends of a pipe. An end of -1 is closed or was never opened, so closing twice does
// nothing.
class Pipe
{
public:
    Pipe()
    {
        // Close-on-exec keeps these ends out of other programs started meanwhile; a stray copy of
        // a write end would hold back the end of file the reader waits for.
        if (::pipe2(m_fds.data(), O_CLOEXEC) != 0)
            m_fds = {-1, -1};
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool valid() const { return m_fds[0] >= 0; }
    int readEnd() const { return m_fds[0]; }
    int writeEnd() const { return m_fds[1]; }
    void closeRead() { closeFd(m_fds[0]); }
    void closeWrite() { closeFd(m_fds[1]); }

private:
    static void closeFd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    std::array<int, 2> m_fds{-1, -1};
};

std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        // The name keeps its "=", so an extra "LANG=C" replaces "LANG=de" but leaves "LANGUAGE=de"
        // alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.compare(0, name.size(), name) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

void append(std::string& target, const char* bytes, std::size_t n, std::size_t limit)
{
    // The size test comes first, so the subtraction cannot wrap: with limit 10 and 8 bytes held, 5
    // new bytes add 2.
    if (target.size() < limit)
        target.append(bytes, std::min(n, limit - target.size()));
}

} // namespace

TConverterRunResult runConverterProgram(const TConverterRun& run)
{
    using Clock = std::chrono::steady_clock;
    TConverterRunResult result;
    if (run.program.empty() || run.program.front() != '/')
        return result;
    Pipe out;
    Pipe err;
    if (!out.valid() || !err.valid())
        return result;

    std::vector<std::string> envStrings = environmentWith(run.environment);
    TChildStart start;
    start.program = run.program;
    start.arguments = run.arguments;
    start.environment = &envStrings;
    start.output = out.writeEnd();
    start.errorOutput = err.writeEnd();
    const TChildStarted started = startChildProgram(start);
    // This process must give up its own write ends, or the reads below would never see end of
    // file.
    out.closeWrite();
    err.closeWrite();
    if (started.pid < 0)
        return result;
    const pid_t pid = started.pid;
    result.started = true;

    const auto deadline = Clock::now() + std::chrono::milliseconds(run.timeoutMs);
    TWaitBound bound(
        deadline, [pid] { ::kill(-pid, SIGKILL); }, [pid] { return childHasEnded(pid); });
    std::array<pollfd, 2> fds{pollfd{out.readEnd(), POLLIN, 0}, pollfd{err.readEnd(), POLLIN, 0}};
    std::array<std::string*, 2> targets{&result.output, &result.errorOutput};
    int open = 2;
    std::array<char, 8192> buffer{};
    std::optional<TStoppableWait> wait;
    if (run.wait.panel)
        wait.emplace(run.wait.text);
    // Without a panel wait is empty and this answers false.
    const auto pumpStops = [&wait, &result] {
        result.stopped = wait && wait->pump();
        return result.stopped;
    };
    // Past the bound, a program that ended (in its own time, while this one did not run) has its output read to what
    // it left in the pipes: it did not take too long.
    bool ended = false;
    while (open > 0 && !result.timedOut) {
        long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 && !ended) {
            ended = childHasEnded(pid);
            if (!ended) {
                result.timedOut = true;
                break;
            }
        }
        if (ended)
            left = 0;
        // With a panel, poll sleeps no longer than one pump interval, so that Cancel is noticed;
        // without one it may sleep for all the time left.
        const int wake = wait ? TStoppableWait::kPumpIntervalMs : static_cast<int>(left);
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, wake)));
        // Once the program has ended, the panel is no longer asked, so a late Cancel cannot turn a
        // finished run into a stopped one.
        if (!ended && pumpStops())
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (ended && ready == 0)
            break; // a process it left behind may hold a pipe open
        for (std::size_t i = 0; i < fds.size() && ready > 0; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // One read per ready pipe and turn: draining one pipe alone could leave the child
            // blocked on the other. Bytes past the limit are read too, for the same reason.
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                append(*targets[i], buffer.data(), static_cast<std::size_t>(n), run.maxOutputBytes);
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1; // ignored by poll from now on
                --open;
            }
        }
    }

    // The program may still run after closing its output. It leads a process group of its own, so that a timeout
    // or a stop also ends what it started.
    if (result.timedOut || result.stopped)
        ::kill(-pid, SIGKILL);
    int status = 0;
    for (;;) {
        const bool ending = result.timedOut || result.stopped;
        // After a kill the wait may block; otherwise it must return at once, so that deadline and
        // panel are still watched.
        const pid_t done = ::waitpid(pid, &status, ending ? 0 : WNOHANG);
        if (done == pid)
            break;
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return result;
        }
        // Asked again because the child may have ended since waitpid looked; such a run is no
        // timeout.
        if (Clock::now() >= deadline && !childHasEnded(pid)) {
            result.timedOut = true;
            ::kill(-pid, SIGKILL);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (pumpStops())
            ::kill(-pid, SIGKILL);
    }
    bound.disarm();
    result.timedOut = result.timedOut || bound.ended();
    // A child ended by a signal has no exit status, so exitCode stays -1.
    if (!result.timedOut && !result.stopped && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}
