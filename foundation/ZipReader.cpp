#include "foundation/ZipReader.h"

#include "foundation/FileCtrl2.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StoppableWait.h"

#include <algorithm>

#include <zip.h>

struct TZipReader::Archive {
    zip_t* zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

TZipReader::TZipReader() = default;
TZipReader::~TZipReader() = default;

bool TZipReader::open(const std::string& fileName)
{
    m_archive.reset();
    m_bytes.clear();
    m_fileName = fileName;
    if (!isOk(loadFileToStringMax(fileName, m_bytes, kMaxZipContainerSize)) || m_bytes.size() < 22)
        return false;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    // The directory is checked against the members' headers: a damaged container is no container.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return false;
    }
    m_archive = std::make_unique<Archive>();
    m_archive->zip = zip;
    return true;
}

std::vector<std::string> TZipReader::names() const
{
    std::vector<std::string> out;
    if (!m_archive)
        return out;
    const zip_int64_t count = zip_get_num_entries(m_archive->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(m_archive->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW))
            out.emplace_back(name);
    return out;
}

bool TZipReader::has(std::string_view memberName) const
{
    return m_archive && zip_name_locate(m_archive->zip, std::string(memberName).c_str(), ZIP_FL_ENC_RAW) >= 0;
}

bool TZipReader::read(std::string_view memberName, std::string& bytes, std::uint64_t maxSize) const
{
    bytes.clear();
    if (!m_archive)
        return false;
    const std::string name(memberName);
    const zip_int64_t index = zip_name_locate(m_archive->zip, name.c_str(), ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(m_archive->zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return false;
    if (stat.size > maxSize) {
        logStatus(2, Status::OutOfMemory, "ZipReader.read()",
                  "member unpacks to " + std::to_string(stat.size) + " bytes, more than " + std::to_string(maxSize),
                  m_fileName + ": " + name);
        m_overLimit = true;
        return false;
    }
    zip_file_t* file = zip_fopen_index(m_archive->zip, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return false;
    // One byte more than the directory says: a member that unpacks to more than it claims is damaged (libzip checks
    // the CRC at the member's end).
    bytes.resize(static_cast<std::size_t>(stat.size) + 1);
    zip_uint64_t done = 0;
    bool ok = true;
    // A large member unpacks for a while: a piece at a time, so that a wait standing over the read shows itself (a
    // stop is read at the reader's next step).
    constexpr zip_uint64_t kPiece = 1 << 20;
    while (done < bytes.size()) {
        const zip_int64_t got =
            zip_fread(file, bytes.data() + done, std::min<zip_uint64_t>(kPiece, bytes.size() - done));
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        done += static_cast<zip_uint64_t>(got);
        (void)pumpStandingWait();
    }
    zip_fclose(file);
    ok = ok && done == stat.size;
    if (ok)
        bytes.resize(static_cast<std::size_t>(done));
    else
        bytes.clear();
    return ok;
}
