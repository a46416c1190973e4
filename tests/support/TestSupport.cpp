#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "clavora-test-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

LineChild::LineChild(const std::string& program, const std::vector<std::string>& arguments, std::string finalLine)
    : m_finalLine(std::move(finalLine))
{
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_in = ::fdopen(toChild[1], "w");
    m_out = ::fdopen(fromChild[0], "r");
    m_ready = readLine() == "ready";
}

LineChild::~LineChild()
{
    if (m_in) {
        if (!m_finalLine.empty())
            std::fprintf(m_in, "%s\n", m_finalLine.c_str());
        std::fclose(m_in);
    }
    if (m_out)
        std::fclose(m_out);
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

std::string LineChild::send(const std::string& command)
{
    std::fprintf(m_in, "%s\n", command.c_str());
    std::fflush(m_in);
    return readLine();
}

std::string LineChild::readLine()
{
    std::string line;
    for (int c = std::fgetc(m_out); c != EOF && c != '\n'; c = std::fgetc(m_out))
        line += static_cast<char>(c);
    return line;
}

std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    std::filesystem::path dst = into.path() / src.filename();
    std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing);
    return dst.string();
}

} // namespace testsupport
