#include "foundation/ZipWriter.h"

#include "foundation/FileCtrl2.h"

#include <zlib.h>

namespace
{

void put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

bool deflateRaw(std::string_view in, std::string& out)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.assign(deflateBound(&zs, static_cast<uLong>(in.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const bool ok = deflate(&zs, Z_FINISH) == Z_STREAM_END;
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return ok;
}

// A fixed DOS time stamp (1980-01-01 00:00) keeps written containers byte-identical from run to run.
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
// Bit 11: names are UTF-8.
constexpr std::uint16_t kFlags = 0x0800;

} // namespace

void TZipWriter::add(std::string_view memberName, std::string_view bytes, bool stored)
{
    Member m;
    m.name = std::string(memberName);
    m.size = bytes.size();
    m.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    std::string packed;
    if (!stored && deflateRaw(bytes, packed) && packed.size() < bytes.size()) {
        m.method = 8;
    } else {
        m.method = 0;
        packed = std::string(bytes);
    }
    m.packedSize = packed.size();
    m.localHeaderOffset = m_body.size();
    put32(m_body, 0x04034b50);
    put16(m_body, 20);
    put16(m_body, kFlags);
    put16(m_body, m.method);
    put16(m_body, kDosTime);
    put16(m_body, kDosDate);
    put32(m_body, m.crc);
    put32(m_body, static_cast<std::uint32_t>(m.packedSize));
    put32(m_body, static_cast<std::uint32_t>(m.size));
    put16(m_body, static_cast<std::uint32_t>(m.name.size()));
    put16(m_body, 0);
    m_body += m.name;
    m_body += packed;
    m_members.push_back(std::move(m));
}

bool TZipWriter::has(std::string_view memberName) const
{
    for (const Member& m : m_members)
        if (m.name == memberName)
            return true;
    return false;
}

std::string TZipWriter::bytes() const
{
    std::string out = m_body;
    const std::size_t directory = out.size();
    for (const Member& m : m_members) {
        put32(out, 0x02014b50);
        put16(out, 20);
        put16(out, 20);
        put16(out, kFlags);
        put16(out, m.method);
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, m.crc);
        put32(out, static_cast<std::uint32_t>(m.packedSize));
        put32(out, static_cast<std::uint32_t>(m.size));
        put16(out, static_cast<std::uint32_t>(m.name.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, static_cast<std::uint32_t>(m.localHeaderOffset));
        out += m.name;
    }
    const std::size_t directorySize = out.size() - directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(m_members.size()));
    put16(out, static_cast<std::uint32_t>(m_members.size()));
    put32(out, static_cast<std::uint32_t>(directorySize));
    put32(out, static_cast<std::uint32_t>(directory));
    put16(out, 0);
    return out;
}

Status TZipWriter::save(const std::string& fileName) const
{
    return saveStringToFile(fileName, bytes());
}
