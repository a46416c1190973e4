#pragma once
// Runs one of the program's helper programs (beside the program file) on outside input that a library reads there:
// a library that trusts what it reads may loop, crash or take all memory on a crafted file, and in a helper that
// costs one refusal, never the program. The helper runs in a process group of its own with a processor-time,
// address-space and wall-clock limit and without a core file; the input is written to its standard input, its
// standard output is handed to the caller piece by piece as it arrives, its standard error is dropped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// How every program the program starts and waits for (its helpers, the outside converters) is started: from an
// argument vector, never through a shell, leading a process group of its own (so that a stop ends what it started
// too) and ended by the system when the program ends, however it ends: a killed program leaves no helper spinning.
struct TChildStart {
    std::string program; // absolute path
    std::vector<std::string> arguments;
    const std::vector<std::string>* environment = nullptr; // "NAME=value" entries; nullptr: the program's own
    int input = -1;                                        // descriptors for 0, 1 and 2; -1: /dev/null
    int output = -1;
    int errorOutput = -1;
    std::uint64_t addressSpaceBytes = 0; // 0: no limit
    std::uint64_t processorSeconds = 0;  // 0: no limit; the hard limit a second later
    bool noCoreFile = false;
};

struct TChildStarted {
    pid_t pid = -1;          // the child, running; -1 when none runs
    int error = 0;           // errno of the failure when none runs
    bool execFailed = false; // the process was made but the program could not be executed (already reaped)
};

TChildStarted startChildProgram(const TChildStart& start);
// Whether the child has ended (it is not reaped: waitpid still takes its status). A helper's time bound spares one
// that ended: the bound is the helper's own time, and one that answered in it while this program did not run (stopped
// by SIGSTOP, a suspended machine) did not take too long.
bool childHasEnded(pid_t pid);

// Exit codes the helpers share: the child's when the helper cannot be executed, and a helper's when the
// address-space limit refused it memory (each helper ends so at its first refused allocation).
inline constexpr int kHelperExecFailed = 127;
inline constexpr int kHelperOutOfMemory = 3;

struct THelperLimits {
    int timeoutMs = 30000;
    std::uint64_t addressSpaceBytes = std::uint64_t(1) << 30;
};

// Where the helper's answer goes. The runner asks for room before each read and reports what it read into it.
class IHelperAnswer
{
public:
    virtual ~IHelperAnswer() = default;
    // Room for the next bytes: size at least 1.
    virtual char* room(std::size_t& size) = 0;
    // count bytes (at least 1) were read into the last room; false when they make the answer bad: the helper is
    // stopped at once.
    virtual bool took(std::size_t count) = 0;
};

struct THelperRun {
    enum class TEnd {
        Exited,    // exitCode holds its exit code (kHelperExecFailed: the program could not be executed)
        Signalled, // crashed: signal holds the signal
        TimedOut,  // ran past the time limit (wall clock or processor) and was stopped
        BadAnswer, // the answer's receiver refused it; the helper was stopped
        Stopped,   // the user stopped the wait at its panel; the helper was stopped at once
        NotStarted // no pipe or process could be made: startError holds errno
    };
    TEnd end = TEnd::NotStarted;
    int exitCode = -1;
    int signal = 0;
    int startError = 0;
};

// What the user sees while the program waits on the helper. Without a panel messages run without the user's input
// (ProcessMessagesWithoutInputCounted), for a wait inside a paint where no panel may open; with one, the wait shows
// itself and the user may stop it (TStoppableWait), text naming what is read.
struct THelperWaitShown {
    bool panel = false;
    std::string text;
};

// Runs the program (an absolute path that the caller checked) with the arguments under the limits, letting
// messages run while the helper works as wait says.
THelperRun runHelperProgram(const std::string& program, const std::vector<std::string>& arguments,
                            std::string_view input, IHelperAnswer& answer, const THelperLimits& limits,
                            const THelperWaitShown& wait = {});

// Whether the path names a file this process may execute (absolute paths only).
bool isHelperProgram(const std::string& path);
// The helper of that name: beside the program file, as the installation puts it, or where a program started from
// its setup unpacked it; empty while that folder is unknown.
std::string helperProgramPath(std::string_view name);
