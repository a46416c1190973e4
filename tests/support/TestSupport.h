#pragma once
// Small helpers shared by the tests: a private temporary folder per test and file helpers.
#include <filesystem>
#include <string>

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

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
// Copies a fixture from tests/data into a folder, so that tests never change the source tree.
std::string copyFixture(const std::string& relativePath, const TempDir& into);
std::string fixturePath(const std::string& relativePath);

} // namespace testsupport
