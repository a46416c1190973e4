/*
 * Starts other programs as child processes and, for helpers, exchanges input and answer with them
 * under a time limit while the message pump keeps running. startChildProgram forks and reports
 * through a pipe whether the program could be executed; a caller that gets a pid has to reap that
 * child. runHelperProgram builds on it: one poll loop feeds the input and collects the answer, a
 * second loop waits for the exit, and the way both ended decides the result. Children lead their
 * own process group, so that a kill also reaches the processes they started.
 */
#include "foundation/HelperProcess.h"

#include "foundation/MessagePump.h"
#include "foundation/PgmSet.h"
#include "foundation/StoppableWait.h"
#include "foundation/WaitBound.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// Setting the descriptor to -1 makes a repeated close harmless and lets the loops below test
// whether an end is still open.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Also the longest single poll in runHelperProgram, so that a silent helper does not hold up the
// pump.
constexpr int kPumpIntervalMs = 40;
constexpr auto kPumpInterval = std::chrono::milliseconds(kPumpIntervalMs);

// Waits for the child and reaps it; kills its process group first when it is still running.
int reap(pid_t pid, bool kill)
{
    // A negative pid addresses the whole process group.
    if (kill) {
        ::kill(-pid, SIGKILL);
        // The child itself too, in case it had not yet made its own group.
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

TChildStarted startChildProgram(const TChildStart& start)
{
    TChildStarted started;
    // Everything the child needs is made before the fork: between fork and exec only async-signal-safe calls.
    std::vector<std::string> copies;
    // argv points into these strings. The vector has to be complete before the pointers are taken,
    // as growing it could move them.
    copies.reserve(start.arguments.size() + 1);
    copies.push_back(start.program);
    copies.insert(copies.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentCopy;
    std::vector<char*> envp;
    if (start.environment) {
        environmentCopy = *start.environment;
        for (std::string& entry : environmentCopy)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
    const rlimit addressSpace{start.addressSpaceBytes, start.addressSpaceBytes};
    // The system sends SIGXCPU at the first limit and SIGKILL at the second, one second later;
    // runHelperProgram recognizes the former as a timeout.
    const rlimit processor{start.processorSeconds, start.processorSeconds + 1};
    const rlimit noCore{0, 0};
    int devNullIn = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int devNullOut = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // A negative descriptor in start means the null device. If that could not be opened either,
    // the child keeps the stream it inherited.
    const int in = start.input >= 0 ? start.input : devNullIn;
    const int out = start.output >= 0 ? start.output : devNullOut;
    const int err = start.errorOutput >= 0 ? start.errorOutput : devNullOut;
    // The child tells through this pipe why it could not execute the program; a successful exec closes it empty.
    std::array<int, 2> told{-1, -1};
    if (::pipe2(told.data(), O_CLOEXEC) != 0) {
        started.error = errno;
        closeFd(devNullIn);
        closeFd(devNullOut);
        return started;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // Ended with the program: the system kills the child when the thread that started it ends, and a program
        // that ended before this line is seen by its parent having changed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(kHelperExecFailed);
        if (start.addressSpaceBytes > 0)
            ::setrlimit(RLIMIT_AS, &addressSpace);
        if (start.processorSeconds > 0)
            ::setrlimit(RLIMIT_CPU, &processor);
        if (start.noCoreFile)
            ::setrlimit(RLIMIT_CORE, &noCore);
        // The copies made by dup2 stay open across exec, even when the original is marked to
        // close.
        if (in >= 0)
            ::dup2(in, 0);
        if (out >= 0)
            ::dup2(out, 1);
        if (err >= 0)
            ::dup2(err, 2);
        if (start.environment)
            ::execve(argv[0], argv.data(), envp.data());
        else
            ::execv(argv[0], argv.data());
        const int error = errno;
        (void)!::write(told[1], &error, sizeof error);
        ::_exit(kHelperExecFailed);
    }
    // Saved at once, because the close calls that follow may overwrite errno.
    const int forkError = errno;
    ::close(told[1]);
    closeFd(devNullIn);
    closeFd(devNullOut);
    if (pid < 0) {
        ::close(told[0]);
        started.error = forkError;
        return started;
    }
    int error = 0;
    ssize_t n = 0;
    // Blocks until the child has executed the program or failed. This ends only because the parent
    // has closed its own writing end; otherwise the read would never see the end of the pipe.
    while ((n = ::read(told[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(told[0]);
    // A full error number means that exec failed. The child is exiting by itself, so it is reaped
    // without a kill and no pid is handed out.
    if (n == static_cast<ssize_t>(sizeof error)) {
        (void)reap(pid, false);
        started.error = error;
        started.execFailed = true;
        return started;
    }
    started.pid = pid;
    return started;
}

// The helper folder comes first, the program folder stands in when it is empty. Folder and name
// are joined as they are, so the folder must end with "/".
std::string helperProgramPath(std::string_view name)
{
    const std::string& folder = gPgmSet.helperFolder.empty() ? gPgmSet.programFileFolder : gPgmSet.helperFolder;
    if (folder.empty())
        return {};
    return folder + std::string(name);
}

bool isHelperProgram(const std::string& path)
{
    return !path.empty() && path.front() == '/' && ::access(path.c_str(), X_OK) == 0;
}

// WNOWAIT leaves the ended child unreaped: its pid stays reserved and its status can still be
// fetched by waitpid. While the child runs, waitid succeeds too but leaves si_pid at 0, hence the
// comparison.
bool childHasEnded(pid_t pid)
{
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == pid;
        if (errno != EINTR)
            return false;
    }
}

THelperRun runHelperProgram(const std::string& program, const std::vector<std::string>& arguments,
                            std::string_view input, IHelperAnswer& answer, const THelperLimits& limits,
                            const THelperWaitShown& wait)
{
    using Clock = std::chrono::steady_clock;
    THelperRun run;
    std::array<int, 2> in{-1, -1};
    std::array<int, 2> out{-1, -1};
    // Standard input is a socket so that writing after the child ended fails with an error instead of SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in.data()) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0) {
        run.startError = errno;
        closeFd(in[0]);
        closeFd(in[1]);
        return run;
    }
    TChildStart start;
    start.program = program;
    start.arguments = arguments;
    start.input = in[0];
    start.output = out[1];
    start.addressSpaceBytes = limits.addressSpaceBytes;
    // Rounded up to whole seconds above the time limit: 2500 ms gives 2 + 1 = 3 seconds of
    // processor time.
    start.processorSeconds = static_cast<std::uint64_t>(limits.timeoutMs / 1000 + 1);
    start.noCoreFile = true;
    const TChildStarted started = startChildProgram(start);
    const pid_t pid = started.pid;
    // The parent must give up the child's ends: while it held out[1] itself, reading the answer
    // would never reach the end of the pipe.
    closeFd(in[0]);
    closeFd(out[1]);
    if (pid < 0) {
        closeFd(in[1]);
        closeFd(out[0]);
        // A program that could not be executed is reported like one that exited with
        // kHelperExecFailed; startError is left for failures before that point.
        if (started.execFailed) {
            run.end = THelperRun::TEnd::Exited;
            run.exitCode = kHelperExecFailed;
        } else {
            run.startError = started.error;
        }
        return run;
    }
    // The parent's end of standard input must not block: the child may stop reading at any time.
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);

    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    TWaitBound bound(
        deadline,
        [pid] {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
        },
        [pid] { return childHasEnded(pid); });
    auto lastPump = Clock::now();
    std::optional<TStoppableWait> stoppable;
    if (wait.panel)
        stoppable.emplace(wait.text);
    bool stopped = false;
    // Only a wait with a panel can set stopped. Without one, messages are handled at most every 40
    // ms, however often the loops come by.
    const auto pumpNow = [&] {
        if (stoppable) {
            stopped = stoppable->pump();
        } else if (Clock::now() - lastPump >= kPumpInterval) {
            ProcessMessagesWithoutInputCounted();
            lastPump = Clock::now();
        }
    };
    std::size_t written = 0;
    bool timedOut = false;
    bool badAnswer = false;
    // The helper sees the end of its input at once instead of waiting for bytes that never come.
    if (input.empty())
        closeFd(in[1]);
    // Past the bound, a helper that ended has its answer read to what it left in the pipe.
    bool ended = false;
    // Runs until the output is closed or a reason to stop comes up. Input and output are served in
    // the same turn, because a helper may block on a full output pipe before it has read all its
    // input.
    while (out[0] >= 0) {
        long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // childHasEnded is asked once the time is up, so a helper that finished in time is not
        // called timed out just because its answer is still being read.
        if (left <= 0 && !ended) {
            ended = childHasEnded(pid);
            if (!ended) {
                timedOut = true;
                break;
            }
        }
        if (ended)
            left = 0;
        std::array<pollfd, 2> fds{pollfd{out[0], POLLIN, 0}, pollfd{in[1], POLLOUT, 0}};
        // Once the input is closed, only the first entry is polled.
        const nfds_t count = in[1] >= 0 ? 2 : 1;
        const int ready = ::poll(fds.data(), count, static_cast<int>(std::min<long long>(left, kPumpIntervalMs)));
        if (!ended)
            pumpNow();
        if (stopped)
            break;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ended && ready == 0)
            break; // all it wrote is read; a process it left behind may hold the pipe open

        if (count == 2 && fds[1].revents != 0) {
            if (fds[1].revents & POLLOUT) {
                // The socket may take only part of the input; written remembers where the next
                // turn goes on.
                const ssize_t n = ::send(in[1], input.data() + written, input.size() - written, MSG_NOSIGNAL);
                if (n > 0)
                    written += static_cast<std::size_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    closeFd(in[1]);
            } else {
                closeFd(in[1]); // the child closed its input
            }
            // Closing tells the helper that its input is complete; many programs answer only then.
            if (in[1] >= 0 && written == input.size())
                closeFd(in[1]);
        }
        if (fds[0].revents == 0)
            continue;
        std::size_t room = 0;
        // The answer object supplies the buffer and its size. It has to offer at least one byte,
        // since a read of 0 bytes looks like the end of the output.
        char* target = answer.room(room);
        const ssize_t n = ::read(out[0], target, room);
        if (n < 0 && errno == EINTR)
            continue;
        // The closed descriptor ends the loop; how the helper fared is then decided by its exit.
        if (n <= 0) {
            closeFd(out[0]);
            continue;
        }
        // The answer object can refuse what it got, for example as too long or malformed; the
        // helper is then killed below.
        if (!answer.took(static_cast<std::size_t>(n))) {
            badAnswer = true;
            break;
        }
    }
    closeFd(in[1]);
    closeFd(out[0]);
    // The output may close before the child ends: give it until the deadline to exit.
    bool running = timedOut || badAnswer || stopped;
    int status = 0;
    while (!running) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            running = true;
            break;
        }
        // If the child ended just now, the next turn's waitpid fetches its status instead.
        if (Clock::now() >= deadline && !childHasEnded(pid)) {
            timedOut = true;
            running = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pumpNow();
        if (stopped) {
            running = true;
            break;
        }
    }
    bound.disarm();
    if (running)
        status = reap(pid, true);

    // The order decides when several apply. A child killed by reap also looks signalled, so the
    // reasons for the kill are tested before Signalled.
    if (stopped) {
        run.end = THelperRun::TEnd::Stopped;
    } else if (timedOut || bound.ended() || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        run.end = THelperRun::TEnd::TimedOut;
    } else if (badAnswer) {
        run.end = THelperRun::TEnd::BadAnswer;
    } else if (WIFSIGNALED(status)) {
        run.end = THelperRun::TEnd::Signalled;
        run.signal = WTERMSIG(status);
    } else {
        run.end = THelperRun::TEnd::Exited;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}
