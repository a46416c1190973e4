#pragma once
// Reads of one file made to fail at the system call (EIO), as a file share fails one now and then. Every read() and
// pread() of the process on a descriptor open on the file is counted, whichever code makes it: the program's own
// read hook (setLogReadFaultForTesting) sees only the reads that pass through it, these also one that goes around
// it. Linked only into the test binaries that use it (it stands in for read() in the whole binary).
#include <functional>
#include <optional>
#include <string>

class TFileReadFaults
{
public:
    // fails is asked with the number of each read of the file (0 for the first); true makes that read fail.
    TFileReadFaults(const std::string& path, std::function<bool(int read)> fails);
    ~TFileReadFaults();
    TFileReadFaults(const TFileReadFaults&) = delete;
    TFileReadFaults& operator=(const TFileReadFaults&) = delete;

    // The reads of the file so far, failed ones included.
    int reads() const;
    int failed() const;
};

// Fails one read of a log, counted from 0 (-1: none), and counts them: at the system call, whichever code reads, or in
// the program's own read hook.
class TOneReadFails
{
public:
    TOneReadFails(bool atSystemCall, const std::string& path, int failAt);
    ~TOneReadFails() { stop(); }
    TOneReadFails(const TOneReadFails&) = delete;
    TOneReadFails& operator=(const TOneReadFails&) = delete;
    // No read fails from here on, nor is counted.
    void stop();
    int reads() const;

private:
    std::optional<TFileReadFaults> m_faults;
    int m_hookReads = 0;
    int m_stoppedAt = -1;
};
