#pragma once
// Reading members of a zip container (the packaging of .xlsx, .ods and .docx files) through libzip: stored and
// deflated members, zip64 included; no encryption. A member is read only up to a size limit, so that a container
// that unpacks to far more than it holds (a zip bomb) is refused, with a status-log line naming the member.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The largest container read (it is read into memory whole).
constexpr std::int64_t kMaxZipContainerSize = 512ll << 20;

class TZipReader
{
public:
    TZipReader();
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // Reads the whole container into memory and its directory; false when it is no zip file or cannot be read.
    bool open(const std::string& fileName);
    bool has(std::string_view memberName) const;
    // The members' names in directory order (copying a container member by member keeps its order).
    std::vector<std::string> names() const;
    // The member's bytes; false when it is missing, damaged, uses another method or unpacks to more than maxSize.
    bool read(std::string_view memberName, std::string& bytes, std::uint64_t maxSize = 256u << 20) const;
    // A read was refused because its member unpacks to more than the read allowed: the container is no damaged
    // file but one built to fill the memory.
    bool refusedOverLimit() const { return m_overLimit; }

private:
    struct Archive;
    std::string m_fileName;
    std::string m_bytes;
    std::unique_ptr<Archive> m_archive;
    mutable bool m_overLimit = false;
};
