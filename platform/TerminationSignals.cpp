#include "platform/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

int g_pipe[2] = {-1, -1};

// Every end of the program that it can see before it is gone: the desktop's logout or a shutdown (SIGTERM), a closed
// terminal (SIGHUP), Ctrl+C in the terminal that started it (SIGINT).
constexpr int kTerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT};

void noteSignal(int signal)
{
    // Only what is safe in a handler: one write, errno as it was.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

int watchTerminationSignals()
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return -1;
    }
    (void)takeTerminationSignal(g_pipe[0]); // one of an earlier watch is over
    struct sigaction action {
    };
    action.sa_handler = &noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kTerminatingSignals)
        (void)::sigaction(signal, &action, nullptr);
    return g_pipe[0];
}

int takeTerminationSignal(int fd)
{
    int signal = 0;
    unsigned char byte = 0;
    while (::read(fd, &byte, 1) == 1)
        signal = byte;
    return signal;
}

void stopWatchingTerminationSignals()
{
    for (const int signal : kTerminatingSignals)
        (void)::signal(signal, SIG_DFL);
}
