#pragma once
// Reading members of a zip container (the packaging of .xlsx and .ods workbooks): stored and deflated members,
// found through the central directory. Only what reading a workbook needs; no writing, no zip64, no encryption.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TZipReader
{
public:
    // Reads the whole container into memory and its directory; false when it is no zip file or cannot be read.
    bool open(const std::string& fileName);
    bool has(std::string_view memberName) const;
    // The members' names in directory order (copying a container member by member keeps its order).
    std::vector<std::string> names() const;
    // The member's bytes; false when it is missing, damaged, uses another method or unpacks to more than maxSize.
    bool read(std::string_view memberName, std::string& bytes, std::uint64_t maxSize = 256u << 20) const;

private:
    struct Member {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t packedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t localHeaderOffset = 0;
    };
    const Member* find(std::string_view memberName) const;

    std::string m_bytes;
    std::vector<Member> m_members;
};
