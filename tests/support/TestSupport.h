#pragma once
// Small helpers shared by the tests: a private temporary folder per test and file helpers.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport
{

// A fresh folder below the system temporary folder, removed with its contents when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Whether a user other than the folder's owner can reach the folder: every folder above it lets others search it. A
// private temporary folder (TMPDIR in a 0700 folder) closes a test's files to the second user it runs as.
bool othersCanReach(const std::filesystem::path& folder);

// Sets an environment variable for the object's life; the old value (or its absence) comes back at its end.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// A helper program driven line by line over its standard input and output: it prints "ready" when set up,
// answers each command with one line, and ends when its input ends (after finalLine, when one is given).
// The one harness for tests that need a second process: the test decides every step's order, nothing sleeps.
class LineChild
{
public:
    LineChild(const std::string& program, const std::vector<std::string>& arguments, std::string finalLine = {});
    ~LineChild();
    LineChild(const LineChild&) = delete;
    LineChild& operator=(const LineChild&) = delete;

    bool ready() const { return m_ready; }
    // Sends a command and answers the next line the child writes.
    std::string send(const std::string& command);
    // Sends a command without waiting for the answer.
    void post(const std::string& command);
    // The next line the child writes; empty once it has ended.
    std::string readLine();
    // Ends the input (after finalLine) and waits until the child has ended.
    void finish();
    // Ends the child the hard way: nothing of it runs any more, the kernel closes its files.
    void kill();
    // Sends the signal and waits until the child has ended; its wait status.
    int endBySignal(int signal);
    // Sends the signal, and again every few milliseconds while the child ends when repeat is set; waits until it has
    // ended, at most the limit (a child that waits on is killed then: -1).
    int endBySignalWithin(int signal, std::chrono::milliseconds limit, bool repeat = false);
    // Waits until the child ends on its own, at most the limit (a child that runs on is killed then: -1).
    int endWithin(std::chrono::milliseconds limit);

private:
    int reap();
    // Waits for the end, sending the signal again every few milliseconds unless it is 0.
    int waitWithin(std::chrono::milliseconds limit, int repeatedSignal);

    int m_pid = -1;
    std::FILE* m_in = nullptr;
    std::FILE* m_out = nullptr;
    bool m_ready = false;
    std::string m_finalLine;
};

// One line of a helper program's input: the whole line, its first word and the rest to read on.
struct CommandLine {
    std::string line;
    std::string command;
    std::istringstream rest;
};

// The other end of LineChild, for the helper programs: says "ready" when made, then hands out the input one line
// at a time.
class CommandLines
{
public:
    CommandLines();
    // False once the input has ended.
    bool next();
    CommandLine& current() { return m_current; }

private:
    CommandLine m_current;
};

std::string readFileBytes(const std::string& path);
// Every file under the folder with its bytes; the lock files are left out (they say who holds what now).
std::map<std::string, std::string> folderFileBytes(const std::filesystem::path& folder);
void writeFileBytes(const std::string& path, const std::string& bytes);
// Copies a fixture from tests/data into a folder, so that tests never change the source tree.
std::string copyFixture(const std::string& relativePath, const TempDir& into);
std::string fixturePath(const std::string& relativePath);

// Makes every modal box that opens while this process holds the write access or a record lock fail the running
// test: such a box stops every other workstation until the user clicks. The tests' main installs it.
void installModalBoxCheck();

// The least language file the program takes as its own: the first page's numbered texts, each with its English line.
std::string smallestProgramLanguageFile();

} // namespace testsupport
