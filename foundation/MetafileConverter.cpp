#include "foundation/MetafileConverter.h"

#include "foundation/MessagePump.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"

#include <QList>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

constexpr int kPumpIntervalMs = 40;
constexpr auto kPumpInterval = std::chrono::milliseconds(kPumpIntervalMs);
// The child's exit code when the helper cannot be executed.
constexpr int kExecFailed = 127;
// "<width> <height> <bitmap width> <bitmap height>" is far shorter.
constexpr qsizetype kMaxHeaderBytes = 64;

void logRefusal(int level, Status code, const std::string& why, const std::string& helper)
{
    logStatus(level, code, "MetafileConverter.convertMetafileToBitmap()", why, helper);
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

TMetafileConversion refused(Status code, const char* message)
{
    TMetafileConversion conversion;
    conversion.result = {code, message};
    return conversion;
}

// Reads the answer's first line: the picture's size, and the bitmap it announces made empty (null for none). False
// when the line is malformed, or the bitmap is not the one asked for or holds more pixels than allowed.
bool readHeader(const QByteArray& header, const TMetafileConverterLimits& limits, bool bitmapAsked,
                TMetafileConversion& conversion, QImage& bitmap)
{
    const QList<QByteArray> fields = header.split(' ');
    if (fields.size() != 4)
        return false;
    std::array<int, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        bool ok = false;
        values[i] = fields[static_cast<qsizetype>(i)].toInt(&ok);
        // The picture's size is never 0; the bitmap's only when none was asked for.
        const int least = i < 2 || bitmapAsked ? 1 : 0;
        if (!ok || values[i] < least)
            return false;
    }
    conversion.width = values[0];
    conversion.height = values[1];
    if (!bitmapAsked)
        return values[2] == 0 && values[3] == 0;
    if (std::int64_t(values[2]) * values[3] > limits.maxBitmapPixels)
        return false;
    bitmap = QImage(values[2], values[3], QImage::Format_ARGB32_Premultiplied);
    return !bitmap.isNull();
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

TMetafileConversion convertMetafileToBitmap(const QByteArray& bytes, std::string_view kind, int width, int height,
                                            QSize bitmapSize)
{
    using Clock = std::chrono::steady_clock;
    TMetafileConversion conversion;
    const TMetafileConverterLimits limits = limitsInUse();
    const std::string helper = metafileConverterProgram();
    if (helper.empty() || helper.front() != '/' || ::access(helper.c_str(), X_OK) != 0) {
        logRefusal(4, Status::DllNotFound, "the metafile helper program is missing", helper);
        conversion.result = refusal(Status::DllNotFound, "The metafile converter is missing");
        return conversion;
    }
    std::array<int, 2> in{-1, -1};
    std::array<int, 2> out{-1, -1};
    // Standard input is a socket so that writing after the child ended fails with an error instead of SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in.data()) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0) {
        const int error = errno;
        closeFd(in[0]);
        closeFd(in[1]);
        logRefusal(3, Status::InternalError, "the metafile helper could not be started: " + errnoText(error), helper);
        conversion.result = refusal(Status::InternalError, "The metafile converter could not be started");
        return conversion;
    }
    // Everything the child needs is made before the fork: between fork and exec only async-signal-safe calls.
    std::string programCopy = helper;
    std::string kindArgument(kind);
    std::string pixelsArgument = std::to_string(std::max<std::int64_t>(limits.maxBitmapPixels, 1));
    std::string bitmapWidthArgument = std::to_string(std::max(bitmapSize.width(), 0));
    std::string bitmapHeightArgument = std::to_string(std::max(bitmapSize.height(), 0));
    std::string widthArgument = std::to_string(std::max(width, 0));
    std::string heightArgument = std::to_string(std::max(height, 0));
    std::array<char*, 8> argv{
        programCopy.data(),          kindArgument.data(),  pixelsArgument.data(), bitmapWidthArgument.data(),
        bitmapHeightArgument.data(), widthArgument.data(), heightArgument.data(), nullptr};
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
        ::_exit(kExecFailed);
    }
    const int forkError = errno;
    closeFd(in[0]);
    closeFd(out[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (pid < 0) {
        closeFd(in[1]);
        closeFd(out[0]);
        logRefusal(3, Status::InternalError, "the metafile helper could not be started: " + errnoText(forkError),
                   helper);
        conversion.result = refusal(Status::InternalError, "The metafile converter could not be started");
        return conversion;
    }
    // The parent's end of standard input must not block: the child may stop reading at any time.
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);

    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    // The user interface runs every so often while the helper works: the wait panel over it repaints. The user's
    // input waits until the helper ends, so that nothing the picture is meant for changes meanwhile.
    auto lastPump = Clock::now();
    const auto pumpNow = [&lastPump] {
        if (Clock::now() - lastPump >= kPumpInterval) {
            ProcessMessagesWithoutInputCounted();
            lastPump = Clock::now();
        }
    };
    // The answer's first line, then its pixels straight into the bitmap: nothing beyond the bitmap the program
    // allowed is ever held.
    const bool bitmapAsked = !bitmapSize.isEmpty();
    QByteArray header;
    bool headerRead = false;
    QImage bitmap;
    qsizetype filled = 0;
    qsizetype written = 0;
    bool timedOut = false;
    bool badAnswer = false;
    if (bytes.isEmpty())
        closeFd(in[1]);
    std::array<char, 256> scratch{};
    while (out[0] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        std::array<pollfd, 2> fds{pollfd{out[0], POLLIN, 0}, pollfd{in[1], POLLOUT, 0}};
        const nfds_t count = in[1] >= 0 ? 2 : 1;
        const int ready = ::poll(fds.data(), count, static_cast<int>(std::min<long long>(left, kPumpIntervalMs)));
        pumpNow();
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
        if (fds[0].revents == 0)
            continue;
        char* target = scratch.data();
        std::size_t room = scratch.size();
        if (!bitmap.isNull() && filled < bitmap.sizeInBytes()) {
            target = reinterpret_cast<char*>(bitmap.bits()) + filled;
            room = static_cast<std::size_t>(bitmap.sizeInBytes() - filled);
        } else if (!headerRead) {
            room = 1; // the header a byte at a time, so that no pixel is read before the bitmap is made
        }
        const ssize_t n = ::read(out[0], target, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            closeFd(out[0]);
            continue;
        }
        if (!bitmap.isNull() && target != scratch.data()) {
            filled += n;
            continue;
        }
        if (headerRead) {
            badAnswer = true; // more than the bitmap
            break;
        }
        if (scratch[0] != '\n') {
            header.append(scratch[0]);
            if (header.size() > kMaxHeaderBytes) {
                badAnswer = true;
                break;
            }
            continue;
        }
        headerRead = true;
        if (!readHeader(header, limits, bitmapAsked, conversion, bitmap)) {
            badAnswer = true;
            break;
        }
    }
    closeFd(in[1]);
    closeFd(out[0]);
    // The output may close before the child ends: give it until the deadline to exit.
    bool running = timedOut || badAnswer;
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
        pumpNow();
    }
    if (running)
        status = reap(pid, true);

    const std::string allowed = std::to_string((limits.timeoutMs + 999) / 1000);
    if (timedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        logRefusal(2, Status::Terminated, "the metafile helper took longer than " + allowed + " s and was stopped",
                   helper);
        return refused(Status::Terminated, "The metafile conversion took too long");
    }
    if (badAnswer) {
        logRefusal(4, Status::DataError, "the metafile helper's answer is no bitmap within the allowed size", helper);
        return refused(Status::NumberTooBig, "The metafile gives too large a picture");
    }
    if (WIFSIGNALED(status)) {
        logRefusal(3, Status::DllError, "the metafile helper crashed (signal " + std::to_string(WTERMSIG(status)) + ")",
                   helper);
        return refused(Status::DllError, "The metafile converter crashed");
    }
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitCode == kMetafileHelperOutOfMemory) {
        logRefusal(2, Status::OutOfMemory,
                   "the metafile needs more memory than the helper may take (" +
                       std::to_string(limits.addressSpaceBytes >> 20) + " MB)",
                   helper);
        return refused(Status::OutOfMemory, "The metafile needs too much memory");
    }
    if (exitCode == kExecFailed) {
        logRefusal(4, Status::DllNotFound, "the metafile helper program could not be run", helper);
        return refused(Status::DllNotFound, "The metafile converter is missing");
    }
    if (exitCode != 0) {
        logRefusal(2, Status::DataError,
                   "the metafile helper could not convert the file (exit code " + std::to_string(exitCode) + ")",
                   helper);
        return refused(Status::DataError, "The metafile could not be converted");
    }
    if (!headerRead || filled != bitmap.sizeInBytes()) {
        logRefusal(4, Status::IncompleteData, "the metafile helper's bitmap is incomplete", helper);
        return refused(Status::IncompleteData, "The metafile could not be converted");
    }
    conversion.bitmap = std::move(bitmap);
    conversion.result = {Status::Ok, {}};
    return conversion;
}
