#include "foundation/ZipWriter.h"

#include "foundation/FileCtrl2.h"

#include <zip.h>

#include <ctime>
#include <memory>

namespace
{

// A fixed time stamp (1980-01-01 00:00 local time, the first a zip file can hold) keeps written containers
// byte-identical from run to run.
time_t fixedStamp()
{
    std::tm t{};
    t.tm_year = 80;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// The written container's bytes, read back out of its memory source.
bool sourceBytes(zip_source_t* source, std::string& out)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(source) != 0)
        return false;
    out.resize(static_cast<std::size_t>(stat.size));
    const zip_int64_t got = zip_source_read(source, out.data(), out.size());
    zip_source_close(source);
    return got == static_cast<zip_int64_t>(out.size());
}

} // namespace

void TZipWriter::add(std::string_view memberName, std::string_view bytes, bool stored)
{
    m_members.push_back({std::string(memberName), std::string(bytes), stored});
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
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> source(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!source) {
        zip_error_fini(&error);
        return {};
    }
    zip_t* zip = zip_open_from_source(source.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip)
        return {};
    zip_source_keep(source.get()); // the archive's close would free it, but its bytes are wanted after
    const time_t stamp = fixedStamp();
    bool ok = true;
    for (const Member& m : m_members) {
        zip_source_t* data = zip_source_buffer(zip, m.bytes.data(), m.bytes.size(), 0);
        const zip_int64_t index = data ? zip_file_add(zip, m.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(data);
            ok = false;
            break;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        ok = zip_set_file_compression(zip, i, m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0 &&
             zip_file_set_mtime(zip, i, stamp, 0) == 0;
        if (!ok)
            break;
    }
    if (!ok) {
        zip_discard(zip);
        return {};
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return {};
    }
    std::string out;
    return sourceBytes(source.get(), out) ? out : std::string();
}

Status TZipWriter::save(const std::string& fileName) const
{
    const std::string container = bytes();
    if (container.empty())
        return Status::FileWriteError;
    return saveStringToFile(fileName, container);
}
