/*
 * Gives tests temporary folders, scoped environment variables, file helpers and a child process
 * driven line by line. LineChild and CommandLines are the two ends of one protocol: the child
 * prints "ready", then reads a command per line from its input, and send() takes one line back as
 * the answer. Closing the child's input is how finish() tells it to end. The ways of ending a
 * child all lead to a wait that sets m_pid to -1, so a later call neither signals nor waits for
 * that process again.
 */
#include "TestSupport.h"

#include "foundation/HeldLocks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <pthread.h>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

TempDir::TempDir()
{
    // mkdtemp() writes the chosen name over the six X in place, hence the writable buffer.
    std::string templ = (std::filesystem::temp_directory_path() / "clavora-test-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

TempDir::~TempDir()
{
    // With an error code remove_all() reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// Checks the search permission for others on every folder above this one, not on the folder
// itself: for /tmp/a/b it looks at /tmp/a, /tmp and /. A path that cannot be resolved gives false.
bool othersCanReach(const std::filesystem::path& folder)
{
    std::error_code ec;
    for (std::filesystem::path up = std::filesystem::canonical(folder, ec).parent_path(); !ec && !up.empty();
         up = up.parent_path()) {
        struct stat info {
        };
        if (::stat(up.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
        // The root is its own parent, so without this the walk would never end.
        if (up == up.root_path())
            break;
    }
    return !ec;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    if (const char* old = std::getenv(name)) {
        m_had = true;
        // Copied before setenv(), which may invalidate the pointer from getenv().
        m_old = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    // A variable that was set but empty comes back empty; one that was not set is removed again.
    if (m_had)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

namespace
{

// Runs a write to a child's input with SIGPIPE held back: a child that has ended makes the write fail (EPIPE), it
// never ends the test binary. A SIGPIPE the write raised is taken from this thread before the mask comes back.
template <typename Write> void withoutSigpipe(Write write)
{
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    // A SIGPIPE already pending before the write is not ours to take, so the two states are
    // compared.
    sigset_t pendingBefore;
    ::sigpending(&pendingBefore);
    write();
    sigset_t pendingAfter;
    ::sigpending(&pendingAfter);
    if (!sigismember(&pendingBefore, SIGPIPE) && sigismember(&pendingAfter, SIGPIPE)) {
        // A zero timeout takes the pending signal without ever waiting for one.
        const timespec none = {0, 0};
        (void)::sigtimedwait(&pipeOnly, nullptr, &none);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

} // namespace

LineChild::LineChild(const std::string& program, const std::vector<std::string>& arguments, std::string finalLine)
    : m_finalLine(std::move(finalLine))
{
    // Close-on-exec, so that a later child does not hold this child's input open after the test closes it.
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        return;
    // Built before fork(), so that the child only has to make plain system calls before execv().
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_in = ::fdopen(toChild[1], "w");
    m_out = ::fdopen(fromChild[0], "r");
    // Blocks until the child's first line or its end. Because the parent has closed its copy of
    // the child's output end, a program that cannot be started gives end of file, and m_ready
    // becomes false.
    m_ready = readLine() == "ready";
}

LineChild::~LineChild()
{
    finish();
}

// Ends the child by closing its input and waits for it without a time limit. May be called again:
// streams and process id are cleared as they are dealt with.
void LineChild::finish()
{
    if (m_in) {
        withoutSigpipe([this] {
            if (!m_finalLine.empty())
                std::fprintf(m_in, "%s\n", m_finalLine.c_str());
            // Kept inside withoutSigpipe() because the buffered final line may reach the pipe only
            // here.
            std::fclose(m_in);
        });
        m_in = nullptr;
    }
    if (m_out) {
        std::fclose(m_out);
        m_out = nullptr;
    }
    reap();
}

void LineChild::kill()
{
    // The guard matters: kill() with -1 would signal every process this user may signal.
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
    reap();
}

// Returns the raw waitpid() status, to be read with WIFEXITED and the like, or 0 when there was no
// child. Waits as long as the child takes.
int LineChild::endBySignal(int signal)
{
    if (m_pid > 0)
        ::kill(m_pid, signal);
    return reap();
}

// Returns the wait status, or -1 when there is no child or it had to be killed at the limit. With
// repeat the signal is sent again at each poll.
int LineChild::endBySignalWithin(int signal, std::chrono::milliseconds limit, bool repeat)
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, signal);
    return waitWithin(limit, repeat ? signal : 0);
}

int LineChild::endWithin(std::chrono::milliseconds limit)
{
    return m_pid > 0 ? waitWithin(limit, 0) : -1;
}

int LineChild::waitWithin(std::chrono::milliseconds limit, int repeatedSignal)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill();
            return -1;
        }
        ::usleep(5000);
        // A child that has ended keeps its process id until waitpid() takes it, so a late signal
        // cannot hit another process.
        if (repeatedSignal != 0)
            ::kill(m_pid, repeatedSignal);
    }
    m_pid = -1;
    return status;
}

int LineChild::reap()
{
    int status = 0;
    if (m_pid > 0) {
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    return status;
}

// For commands answered by exactly one line: an answer left unread would be returned to the next
// send(). Use post() where none is expected.
std::string LineChild::send(const std::string& command)
{
    post(command);
    return readLine();
}

void LineChild::post(const std::string& command)
{
    if (!m_in)
        return;
    withoutSigpipe([this, &command] {
        std::fprintf(m_in, "%s\n", command.c_str());
        // A stream on a pipe is fully buffered; without the flush the child would not see the
        // command while send() waits for its answer.
        std::fflush(m_in);
    });
}

// Returns the line without its newline. An empty line, end of file and a closed stream all give an
// empty string.
std::string LineChild::readLine()
{
    std::string line;
    if (!m_out)
        return line;
    for (int c = std::fgetc(m_out); c != EOF && c != '\n'; c = std::fgetc(m_out))
        line += static_cast<char>(c);
    return line;
}

CommandLines::CommandLines()
{
    std::cout << "ready" << std::endl;
}

bool CommandLines::next()
{
    if (!std::getline(std::cin, m_current.line))
        return false;
    // Resets the end-of-file state left by parsing the previous line; otherwise the extraction
    // below would fail.
    m_current.rest.clear();
    m_current.rest.str(m_current.line);
    // Extraction from an empty line leaves the string untouched, so the previous command would
    // otherwise seem to come again. From "put 5" the command is "put" and rest still holds " 5".
    m_current.command.clear();
    m_current.rest >> m_current.command;
    return true;
}

std::string readFileBytes(const std::string& path)
{
    // In blocks: a character at a time costs seconds on the logs of a long run in a build without optimisation.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char block[65536];
    // The last, short block makes read() fail but still counts in gcount(): 70000 bytes come as
    // 65536 and then 4464.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::map<std::string, std::string> folderFileBytes(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        // The two endings are left out of the result, so changes to such files do not show when
        // two results are compared.
        if (entry.is_regular_file() && !path.ends_with(".wpf") && !path.ends_with(".wpi"))
            out[path] = readFileBytes(path);
    }
    return out;
}

void writeFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string fixturePath(const std::string& relativePath)
{
    return std::string(CLAVORA_TEST_DATA_DIR) + "/" + relativePath;
}

std::string copyFixture(const std::string& relativePath, const TempDir& into)
{
    std::filesystem::path src = fixturePath(relativePath);
    // Only the file name is kept, so fixtures of the same name from different folders overwrite
    // each other.
    std::filesystem::path dst = into.path() / src.filename();
    std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing);
    return dst.string();
}

void installModalBoxCheck()
{
    setModalBoxCheck([](std::string_view boxText, std::string_view held) {
        // ADD_FAILURE marks the test failed but lets it run on.
        ADD_FAILURE() << "A modal box opened while this process holds " << held << ": \"" << boxText << "\"";
    });
}

std::string smallestProgramLanguageFile()
{
    // No word of the program's: tests that load it into the program's environment change no other test's texts.
    std::string text;
    for (int n = 120; n <= 127; ++n)
        text += "// ID=" + std::to_string(n) + "\r\nDE=Hinweis " + std::to_string(n) + "\r\nEN=Hint " +
                std::to_string(n) + "\r\n\r\n";
    return text;
}

} // namespace testsupport
