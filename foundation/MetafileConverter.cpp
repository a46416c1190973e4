#include "foundation/MetafileConverter.h"

#include "foundation/PgmSet.h"

#include <QList>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Function-local, so that a setter called while another file's globals are made finds them made.
std::string& program()
{
    static std::string path;
    return path;
}

TMetafileConverterLimits& limitsInUse()
{
    static TMetafileConverterLimits limits;
    return limits;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

TStatusResult refusal(Status code, const char* message)
{
    return {code, message};
}

// Waits for the child and reaps it; kills its process group first when it is still running.
int reap(pid_t pid, bool kill)
{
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

std::string metafileConverterProgram()
{
    if (!program().empty())
        return program();
    if (gPgmSet.programFileFolder.empty())
        return {};
    return gPgmSet.programFileFolder + std::string(kMetafileHelperName);
}

void setMetafileConverterProgram(std::string path)
{
    program() = std::move(path);
}

TMetafileConverterLimits metafileConverterLimits()
{
    return limitsInUse();
}

void setMetafileConverterLimits(const TMetafileConverterLimits& limits)
{
    limitsInUse() = limits;
}

TMetafileConversion convertMetafileToSvg(const QByteArray& bytes, std::string_view kind)
{
    using Clock = std::chrono::steady_clock;
    TMetafileConversion conversion;
    const TMetafileConverterLimits limits = limitsInUse();
    const std::string helper = metafileConverterProgram();
    if (helper.empty() || helper.front() != '/' || ::access(helper.c_str(), X_OK) != 0) {
        conversion.result = refusal(Status::DllNotFound, "The metafile converter is missing");
        return conversion;
    }
    std::array<int, 2> in{-1, -1};
    std::array<int, 2> out{-1, -1};
    // Standard input is a socket so that writing after the child ended fails with an error instead of SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in.data()) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0) {
        closeFd(in[0]);
        closeFd(in[1]);
        conversion.result = refusal(Status::InternalError, "The metafile converter could not be started");
        return conversion;
    }
    // Everything the child needs is made before the fork: between fork and exec only async-signal-safe calls.
    std::string programCopy = helper;
    std::string kindArgument(kind);
    std::array<char*, 3> argv{programCopy.data(), kindArgument.data(), nullptr};
    const rlimit addressSpace{limits.addressSpaceBytes, limits.addressSpaceBytes};
    const rlim_t seconds = static_cast<rlim_t>(limits.timeoutMs / 1000 + 1);
    const rlimit processor{seconds, seconds + 1};
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::setrlimit(RLIMIT_AS, &addressSpace);
        ::setrlimit(RLIMIT_CPU, &processor);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        if (devNull >= 0)
            ::dup2(devNull, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    closeFd(in[0]);
    closeFd(out[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (pid < 0) {
        closeFd(in[1]);
        closeFd(out[0]);
        conversion.result = refusal(Status::InternalError, "The metafile converter could not be started");
        return conversion;
    }
    // The parent's end of standard input must not block: the child may stop reading at any time.
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);

    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    QByteArray output;
    qsizetype written = 0;
    bool timedOut = false;
    bool tooLarge = false;
    if (bytes.isEmpty())
        closeFd(in[1]);
    std::vector<char> buffer(1 << 16);
    while (out[0] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        std::array<pollfd, 2> fds{pollfd{out[0], POLLIN, 0}, pollfd{in[1], POLLOUT, 0}};
        const nfds_t count = in[1] >= 0 ? 2 : 1;
        const int ready = ::poll(fds.data(), count, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (count == 2 && fds[1].revents != 0) {
            if (fds[1].revents & POLLOUT) {
                const ssize_t n = ::send(in[1], bytes.constData() + written,
                                         static_cast<std::size_t>(bytes.size() - written), MSG_NOSIGNAL);
                if (n > 0)
                    written += n;
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    closeFd(in[1]);
            } else {
                closeFd(in[1]); // the child closed its input
            }
            if (in[1] >= 0 && written == bytes.size())
                closeFd(in[1]);
        }
        if (fds[0].revents != 0) {
            const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
            if (n > 0) {
                output.append(buffer.data(), n);
                if (output.size() > limits.maxSvgBytes + 64) {
                    tooLarge = true;
                    break;
                }
            } else if (n == 0 || errno != EINTR) {
                closeFd(out[0]);
            }
        }
    }
    closeFd(in[1]);
    closeFd(out[0]);
    // The output may close before the child ends: give it until the deadline to exit.
    bool running = timedOut || tooLarge;
    int status = 0;
    while (!running) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            running = true;
            break;
        }
        if (Clock::now() >= deadline) {
            timedOut = true;
            running = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (running)
        status = reap(pid, true);

    if (timedOut) {
        conversion.result = refusal(Status::Terminated, "The metafile conversion took too long");
        return conversion;
    }
    if (tooLarge) {
        conversion.result = refusal(Status::NumberTooBig, "The metafile gives too large a picture");
        return conversion;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        conversion.result = refusal(Status::DataError, "The metafile could not be converted");
        return conversion;
    }
    const qsizetype lineEnd = output.indexOf('\n');
    const QList<QByteArray> size = output.left(std::max<qsizetype>(lineEnd, 0)).split(' ');
    bool widthOk = false, heightOk = false;
    if (lineEnd < 0 || size.size() != 2) {
        conversion.result = refusal(Status::DataError, "The metafile could not be converted");
        return conversion;
    }
    conversion.width = size[0].toInt(&widthOk);
    conversion.height = size[1].toInt(&heightOk);
    conversion.svg = output.mid(lineEnd + 1);
    if (!widthOk || !heightOk || conversion.svg.isEmpty()) {
        conversion = {};
        conversion.result = refusal(Status::DataError, "The metafile could not be converted");
        return conversion;
    }
    conversion.result = {Status::Ok, {}};
    return conversion;
}
