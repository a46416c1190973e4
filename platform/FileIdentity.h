#pragma once
// What tells that another process or workstation replaced or rewrote a file: its size, modification time to the
// nanosecond and inode. An atomic save renames a new file over the old one, which changes the inode even when size
// and time happen to match. Read through open()+fstat(): opening revalidates cached attributes on network folders.
#include <cstdint>
#include <string>

struct FileIdentity {
    bool exists = false;
    std::int64_t size = -1;   // -1 when the file was not found
    std::int64_t mtimeNs = 0; // modification time, nanoseconds since 1970-01-01 UTC; 0 when not found
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path; exists = false (size -1) when it cannot be opened or is not a regular file.
[[nodiscard]] FileIdentity readFileIdentity(const std::string& path);
// The identity of an open descriptor.
[[nodiscard]] FileIdentity readFileIdentity(int fd);

// The file a name stands for: symbolic links of the name and of its folders followed (also one whose file is not
// there yet), "." and ".." resolved. A name of no link comes back as its absolute path. Locks, temporary files and
// every other file that belongs to the data file itself are named after this, so that any two names of one file meet.
[[nodiscard]] std::string fileItselfPath(const std::string& path);
// How many names (hard links) the file has; 0 when it is not there.
[[nodiscard]] std::uint64_t hardLinkCount(const std::string& path);

// The 64-bit file stamp: the time in 100-ns units since 1601-01-01 UTC, the way stored stamps count.
// A non-positive stamp means "no time".
constexpr std::int64_t kFileStampUnixOffset = 116444736000000000LL; // 1601-01-01 to 1970-01-01 in 100 ns
constexpr std::int64_t fileStampFromNs(std::int64_t unixNs)
{
    return unixNs / 100 + kFileStampUnixOffset;
}
constexpr std::int64_t nsFromFileStamp(std::int64_t stamp)
{
    return (stamp - kFileStampUnixOffset) * 100;
}
