#pragma once
// Small helpers shared by the tests: a private temporary folder per test and file helpers.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder below the system temporary folder, removed with its contents when the object goes.
class TempDir {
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

// A helper program driven line by line over its standard input and output: it prints "ready" when set up,
// answers each command with one line, and ends when its input ends (after finalLine, when one is given).
class LineChild {
public:
    LineChild(const std::string& program, const std::vector<std::string>& arguments, std::string finalLine = {});
    ~LineChild();
    LineChild(const LineChild&) = delete;
    LineChild& operator=(const LineChild&) = delete;

    bool ready() const { return m_ready; }
    std::string send(const std::string& command);

private:
    std::string readLine();

    int m_pid = -1;
    std::FILE* m_in = nullptr;
    std::FILE* m_out = nullptr;
    bool m_ready = false;
    std::string m_finalLine;
};

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
// Copies a fixture from tests/data into a folder, so that tests never change the source tree.
std::string copyFixture(const std::string& relativePath, const TempDir& into);
std::string fixturePath(const std::string& relativePath);

} // namespace testsupport
