#pragma once
// A benchmark program's own folder in the temporary folder, named with its process id so that runs side by side
// never meet, and removed when the program ends.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace bench
{

class BenchFolder
{
public:
    explicit BenchFolder(const std::string& topic)
        : m_path(std::filesystem::temp_directory_path() / ("clavora-bench-" + topic + "-" + std::to_string(::getpid())))
    {
    }
    ~BenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace bench
