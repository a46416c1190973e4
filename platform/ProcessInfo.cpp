/*
 * Asks the system for the path, arguments and user name of the running process; the functions
 * share no state and nothing is kept between calls.
 */
#include "platform/ProcessInfo.h"

#include <fstream>
#include <iterator>
#include <pwd.h>
#include <unistd.h>

std::string executablePath()
{
    std::string buffer(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts a long path without an error, so a result that fills
    // all 4096 bytes counts as failed.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

std::vector<std::string> processArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    bool first = true;
    while (start < raw.size()) {
        // A zero byte ends each argument: "app\0-x\0\0" skips "app", then gives "-x" and an empty
        // argument.
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        if (!first)
            arguments.emplace_back(raw, start, end - start);
        first = false;
        start = end + 1;
    }
    return arguments;
}

std::string systemUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    // pw_name points into buffer, so the text is copied out before buffer goes.
    return found->pw_name;
}
