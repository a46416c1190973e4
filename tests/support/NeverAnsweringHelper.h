#pragma once
// A helper program that never answers, for the tests of the waits on helpers: it writes its own and its child's
// process ids (in one file, written whole), then waits for the child, which sleeps for ten minutes.
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testsupport
{

inline std::string neverAnsweringHelper(const TempDir& dir, const std::string& pidsFile)
{
    const std::string path = dir.file("never-answers");
    writeFileBytes(path, "#!/bin/sh\nsleep 600 &\necho $$ $! > '" + pidsFile + ".new'\nmv '" + pidsFile + ".new' '" +
                             pidsFile + "'\nwait\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

inline std::vector<pid_t> readHelperPids(const std::string& pidsFile)
{
    std::ifstream in(pidsFile);
    std::vector<pid_t> pids;
    for (pid_t pid = 0; in >> pid;)
        pids.push_back(pid);
    return pids;
}

// Gone, or ended and only not yet reaped by whoever adopted it.
inline bool processEnded(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

inline bool processEndedWithin(pid_t pid, std::chrono::milliseconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!processEnded(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return processEnded(pid);
}

} // namespace testsupport
