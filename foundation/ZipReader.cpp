#include "foundation/ZipReader.h"

#include "foundation/FileCtrl2.h"

#include <zlib.h>

namespace
{

constexpr std::uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::int64_t kMaxContainerSize = 512ll << 20;

std::uint16_t le16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t le32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

bool inflateRaw(std::string_view packed, std::uint64_t size, std::string& out)
{
    out.assign(size, '\0');
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && zs.total_out == size;
    inflateEnd(&zs);
    return ok;
}

} // namespace

bool TZipReader::open(const std::string& fileName)
{
    m_members.clear();
    m_bytes.clear();
    if (!isOk(loadFileToStringMax(fileName, m_bytes, kMaxContainerSize)))
        return false;
    const std::string_view b = m_bytes;
    if (b.size() < 22)
        return false;
    // The end record lies in the last 64 KiB + 22 bytes (its comment may be up to 65535 bytes long).
    std::size_t end = std::string_view::npos;
    const std::size_t lowest = b.size() > 65557 ? b.size() - 65557 : 0;
    for (std::size_t at = b.size() - 22 + 1; at-- > lowest;) {
        if (le32(b, at) == kEndOfDirectorySignature) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos)
        return false;
    const std::uint16_t count = le16(b, end + 10);
    std::size_t at = le32(b, end + 16);
    for (std::uint16_t i = 0; i < count; ++i) {
        if (at + 46 > b.size() || le32(b, at) != kDirectoryEntrySignature)
            return false;
        Member m;
        m.method = le16(b, at + 10);
        m.crc = le32(b, at + 16);
        m.packedSize = le32(b, at + 20);
        m.size = le32(b, at + 24);
        const std::size_t nameLength = le16(b, at + 28);
        const std::size_t extraLength = le16(b, at + 30);
        const std::size_t commentLength = le16(b, at + 32);
        m.localHeaderOffset = le32(b, at + 42);
        if (at + 46 + nameLength > b.size())
            return false;
        m.name = std::string(b.substr(at + 46, nameLength));
        m_members.push_back(std::move(m));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

const TZipReader::Member* TZipReader::find(std::string_view memberName) const
{
    for (const Member& m : m_members)
        if (m.name == memberName)
            return &m;
    return nullptr;
}

std::vector<std::string> TZipReader::names() const
{
    std::vector<std::string> out;
    out.reserve(m_members.size());
    for (const Member& m : m_members)
        out.push_back(m.name);
    return out;
}

bool TZipReader::has(std::string_view memberName) const
{
    return find(memberName) != nullptr;
}

bool TZipReader::read(std::string_view memberName, std::string& bytes, std::uint64_t maxSize) const
{
    bytes.clear();
    const Member* m = find(memberName);
    if (!m || m->size > maxSize)
        return false;
    const std::string_view b = m_bytes;
    const std::uint64_t at = m->localHeaderOffset;
    if (at + 30 > b.size() || le32(b, at) != kLocalHeaderSignature)
        return false;
    const std::uint64_t data = at + 30 + le16(b, at + 26) + le16(b, at + 28);
    if (data > b.size() || m->packedSize > b.size() - data)
        return false;
    const std::string_view packed = b.substr(data, m->packedSize);
    bool ok = false;
    if (m->method == 0)
        ok = packed.size() == m->size && (bytes = std::string(packed), true);
    else if (m->method == 8)
        ok = inflateRaw(packed, m->size, bytes);
    ok = ok && crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) == m->crc;
    if (!ok)
        bytes.clear();
    return ok;
}
