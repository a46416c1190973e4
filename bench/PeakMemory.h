#pragma once
// The process's memory as the kernel counts it: the plan benchmarks report the peak of a step beside its time.
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench
{

// A line "VmHWM:   1234 kB" of the process's status, in MB; 0 when it cannot be read.
inline double statusMegabytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::stod(line.substr(name.size() + 1)) / 1024.0;
    return 0;
}

// Starts the high-water mark of the resident memory anew; false where the system does not allow it.
inline bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Hands the memory freed so far back to the system. The allocator keeps freed pages otherwise, so the resident size
// (and with it a high-water mark started anew) would still count what an earlier step let go of.
inline void releaseFreedMemory()
{
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

} // namespace bench
