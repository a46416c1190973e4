/*
 * Builds a zip archive in memory from members collected beforehand. Adding a member only queues
 * its name and bytes; building the container opens an archive over a growing memory source and
 * attaches a callback source for each member. Compression happens when the archive is closed:
 * libzip then pulls each member through the callback, which reports progress to a shared tally.
 * The finished bytes are read back from the memory source, and an empty string stands for failure
 * at any step.
 */
#include "foundation/ZipWriter.h"

#include "foundation/FileCtrl2.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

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
    // Lets mktime decide whether daylight saving applied; a wrong fixed value could shift the
    // stamp by an hour, back into 1979.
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
    // The size counts only when its valid bit is set. Opening comes last, so an earlier failure
    // leaves nothing to close.
    if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(source) != 0)
        return false;
    out.resize(static_cast<std::size_t>(stat.size));
    const zip_int64_t got = zip_source_read(source, out.data(), out.size());
    zip_source_close(source);
    // One read has to deliver everything: a short read or -1 counts as failure.
    return got == static_cast<zip_int64_t>(out.size());
}

// The bytes of all members as the compressor reads them.
struct TReadTally {
    const TWorkProgress* progress = nullptr;
    std::int64_t done = 0;
    std::int64_t total = 0;
    void read(std::size_t n)
    {
        done += static_cast<std::int64_t>(n);
        if (*progress)
            (*progress)(done, total);
    }
};

// A member read from its bytes in memory as libzip's buffer source reads it (the same size, method and seeking, so the
// container comes out the same), telling the tally of each piece read: the compressor reads its input piece by piece.
struct TMemberSource {
    // Not owned: the member's string must stay alive and unchanged until the archive is closed or
    // discarded.
    std::string_view bytes;
    TReadTally* tally = nullptr;
    zip_uint64_t at = 0;
    zip_uint64_t counted = 0; // a piece read again after a seek is not counted twice
    zip_error_t error{};
};

zip_int64_t memberSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<TMemberSource*>(state);
    const zip_uint64_t size = source->bytes.size();
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // At the end n is 0, which tells libzip the data is finished. The subtraction cannot wrap,
        // since reads and seeks keep the position within 0 to size.
        const zip_uint64_t n = std::min(length, size - source->at);
        std::memcpy(data, source->bytes.data() + source->at, static_cast<std::size_t>(n));
        source->at += n;
        // Only bytes beyond the furthest point reached are reported: after reading 100, seeking to
        // 0 and reading 150, the tally gets 100 and then 50.
        if (source->at > source->counted) {
            source->tally->read(static_cast<std::size_t>(source->at - source->counted));
            source->counted = source->at;
        }
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = size;
        stat->comp_size = size;
        // Describes the input as handed over, not the form it takes in the container, which is set
        // for each member after it is added.
        stat->comp_method = ZIP_CM_STORE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(source->at, size, data, length, &source->error);
        if (to < 0)
            return -1;
        source->at = static_cast<zip_uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(source->at);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    // The state ends here, when libzip lets go of the source.
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

zip_source_t* memberData(zip_t* zip, std::string_view bytes, TReadTally* tally)
{
    auto* source = new TMemberSource{bytes, tally};
    zip_error_init(&source->error);
    zip_source_t* made = zip_source_function(zip, memberSource, source);
    // Without a source no free command will ever come, so the state is released here.
    if (!made) {
        zip_error_fini(&source->error);
        delete source;
    }
    return made;
}

} // namespace

void TZipWriter::add(std::string_view memberName, std::string bytes, bool stored)
{
    // Names are not compared here. A second member of the same name makes zip_file_add fail later,
    // and the whole container comes out empty.
    m_members.push_back({std::string(memberName), std::move(bytes), stored});
}

bool TZipWriter::has(std::string_view memberName) const
{
    for (const Member& m : m_members)
        if (m.name == memberName)
            return true;
    return false;
}

std::string TZipWriter::bytes(const TWorkProgress& progress) const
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
    TReadTally tally{&progress};
    for (const Member& m : m_members)
        tally.total += static_cast<std::int64_t>(m.bytes.size());
    bool ok = true;
    for (const Member& m : m_members) {
        zip_source_t* data = memberData(zip, m.bytes, &tally);
        const zip_int64_t index = data ? zip_file_add(zip, m.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns the source only once the add succeeded; until then it is freed
            // here, and a null is harmless.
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
    // A failed close leaves the archive open, so it still has to be discarded.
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
    // Stops before the file is touched when building failed.
    if (container.empty())
        return Status::FileWriteError;
    return saveStringToFile(fileName, container);
}
