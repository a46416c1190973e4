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
#include <vector>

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
        NotStarted // no pipe or process could be made: startError holds errno
    };
    TEnd end = TEnd::NotStarted;
    int exitCode = -1;
    int signal = 0;
    int startError = 0;
};

// Runs the program (an absolute path that the caller checked) with the arguments under the limits. Lets messages
// run without the user's input while the helper works (ProcessMessagesWithoutInputCounted), so that a wait panel
// repaints; the user's input waits until it ends.
THelperRun runHelperProgram(const std::string& program, const std::vector<std::string>& arguments,
                            std::string_view input, IHelperAnswer& answer, const THelperLimits& limits);

// Whether the path names a file this process may execute (absolute paths only).
bool isHelperProgram(const std::string& path);
// The helper of that name: beside the program file, as the installation puts it, or where a program started from
// its setup unpacked it; empty while that folder is unknown.
std::string helperProgramPath(std::string_view name);
