#pragma once
// Makes writes beyond a size fail with EFBIG instead of ending the process, for tests of writes that break off
// half-way. The old limit and signal handler come back when the object goes.
#include <csignal>
#include <sys/resource.h>

namespace testsupport
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit small = m_old;
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_old {
    };
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace testsupport
