/*
 * Keeps blocks of bytes, each named by a number, in one file made of a header, a table of entries
 * and a data area. Opening reads the whole file into a table and a data string; reads, writes and
 * deletes then work on that memory alone. Flushing takes the write access, rebuilds the complete
 * image and replaces the file with it. Changes are also noted in a list of pending changes by id,
 * so that a flush which finds the file altered by another workstation can load the new content and
 * apply them again. Closing flushes first, and the destructor closes.
 */
#include "store/BinDatabaseUnit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/StatusMsgList.h"
#include "platform/AtomicFile.h"
#include "platform/SiteRights.h"
#include "store/AccessProtectUnit.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Puts the bytes together lowest first, whatever the byte order of the machine: 01 02 00 00 gives
// 513. Without the cast to unsigned char a byte from 0x80 up would be sign-extended and spoil the
// higher bits.
std::int32_t readInt32(const char* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<std::int32_t>(v);
}

std::uint16_t readUInt16(const char* p)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}

void putInt32(std::string& out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putUInt16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// Owns one descriptor, so that each early return of readStore closes it. Copying is barred because
// two owners would close the same number twice.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// An empty image is a valid empty store, which is what a newly made file gives. On false both
// outputs stay empty, since entries are gathered locally and handed over only after the last
// check.
bool parseBinStoreImage(std::string_view image, std::vector<TFatEntryRec>& table, std::string& data)
{
    table.clear();
    data.clear();
    if (image.empty())
        return true;
    if (image.size() <= static_cast<std::size_t>(kBinHeaderSize))
        return false;
    const std::int32_t tableLength = readInt32(image.data());
    const std::int32_t dataLength = readInt32(image.data() + 4);
    if (tableLength < 0 || dataLength < 0 || tableLength % kBinFatEntrySize != 0)
        return false;
    // Summed in 64 bits, as two lengths near INT32_MAX would overflow 32. Bytes after the declared
    // end are tolerated and not loaded.
    const std::int64_t end = std::int64_t{kBinHeaderSize} + tableLength + dataLength;
    if (end > static_cast<std::int64_t>(image.size()))
        return false;

    // Table order is data-area order without gaps; a positive id names one block only.
    std::set<std::int32_t> ids;
    std::int64_t next = 0;
    const char* p = image.data() + kBinHeaderSize;
    std::vector<TFatEntryRec> entries;
    entries.reserve(static_cast<std::size_t>(tableLength / kBinFatEntrySize));
    for (std::int32_t i = 0; i < tableLength / kBinFatEntrySize; ++i, p += kBinFatEntrySize) {
        TFatEntryRec e;
        e.id = readInt32(p);
        e.kind = readUInt16(p + 4);
        e.reserved = readUInt16(p + 6);
        e.value = readInt32(p + 8);
        e.offset = readInt32(p + 12);
        e.size = readInt32(p + 16);
        // Each entry must begin where the one before it ended: sizes 10 and 5 need offsets 0 and
        // 10. The placing and merging of blocks rely on this, since they treat neighbours in the
        // table as neighbours in the data.
        if (e.id < 0 || e.size < 0 || e.offset != next || next + e.size > dataLength)
            return false;
        // Id 0 marks a free block and may occur many times, so it is left out of the duplicate
        // check.
        if (e.id > 0 && !ids.insert(e.id).second)
            return false;
        next += e.size;
        entries.push_back(e);
    }
    table = std::move(entries);
    data.assign(
        image.substr(kBinHeaderSize + static_cast<std::size_t>(tableLength), static_cast<std::size_t>(dataLength)));
    return true;
}

TBinDatabase::~TBinDatabase()
{
    close();
}

// Fills only its outputs and leaves the members alone, so open and flushLocked can take over the
// content after success and keep their state on failure.
bool TBinDatabase::readStore(const std::string& fileName, std::vector<TFatEntryRec>& table, std::string& data,
                             FileIdentity& identity) const
{
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    if (!folder.empty() && !createFolders(folder)) {
        logStatus(3, Status::CannotCreateFolder, "TBinDatabase.open()", {}, folder);
        return false;
    }
    // Made new with the rights of the site's data file, as the photos are every user's.
    FileDescriptor fd(openMakingWithRights(fileName, O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) {
        logStatus(3, Status::CannotOpenFile, "TBinDatabase.open()", {}, fileName);
        return false;
    }
    // Taken from the descriptor the bytes are read from, so identity and content belong to the
    // same file even if the name is given to another one meanwhile.
    identity = readFileIdentity(fd.get());
    if (!identity.exists || identity.size >= INT32_MAX) {
        logStatus(3, Status::InvalidLength, "TBinDatabase.open()", {}, fileName);
        return false;
    }
    std::string image(static_cast<std::size_t>(identity.size), '\0');
    if (readAll(fd.get(), image.data(), image.size()) != identity.size) {
        logStatus(3, Status::FileReadError, "TBinDatabase.open()", {}, fileName);
        return false;
    }
    if (!parseBinStoreImage(image, table, data)) {
        logStatus(4, Status::DataError, "TBinDatabase.open()", "damaged store", fileName);
        return false;
    }
    return true;
}

// A store already open is flushed and closed first, even if the new one then fails to open; after
// a failure the object is closed.
bool TBinDatabase::open(const std::string& fileName)
{
    if (m_mode != Closed)
        close();
    m_lastId = 0;
    std::vector<TFatEntryRec> table;
    std::string data;
    FileIdentity identity;
    if (fileName.empty() || !readStore(fileName, table, data, identity))
        return false;
    m_table = std::move(table);
    m_data = std::move(data);
    m_identity = identity;
    m_fileName = fileName;
    m_mode = SingleFile;
    m_dataInMemory = true;
    m_dataLoaded = true;
    m_tableChanged = false;
    m_dataChanged = false;
    m_pending.clear();
    // Does not mark the table as changed: merging alone causes no write and is simply done again
    // at the next open.
    mergeFreeBlocks();
    takeLastId();
    return true;
}

// The state is cleared even when the flush fails; the changes are then gone and only the log tells
// of it. A caller who wants to react must call flush before.
void TBinDatabase::close()
{
    if (m_mode != Closed && !flush())
        logStatus(3, Status::FileWriteError, "TBinDatabase.close()", "changes lost", m_fileName);
    m_mode = Closed;
    m_table.clear();
    m_data.clear();
    m_fileName.clear();
    m_pending.clear();
    m_identity = {};
    m_tableChanged = m_dataInMemory = m_dataLoaded = m_dataChanged = false;
}

void TBinDatabase::mergeFreeBlocks()
{
    // Also guards the loop start below, where size() - 1 would wrap around on an empty table.
    if (m_table.size() < 2)
        return;
    // Runs from the back so that an erased entry shifts only entries already visited, and a run
    // collapses in one pass: free blocks of 10, 5 and 3 become 10 and 8, then 18.
    for (std::size_t i = m_table.size() - 1; i-- > 0;) {
        if (m_table[i].id == 0 && m_table[i + 1].id == 0) {
            m_table[i].size += m_table[i + 1].size;
            m_table.erase(m_table.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
}

// While the store stays open m_lastId does not fall on a delete, so a freed number is not given
// out again; once the table is read anew, a deleted highest id can be.
void TBinDatabase::takeLastId()
{
    m_lastId = 0;
    for (const auto& e : m_table)
        m_lastId = std::max(m_lastId, e.id);
}

int TBinDatabase::indexOf(std::int32_t id) const
{
    // Without this, a search for 0 would find the first free block.
    if (id <= 0)
        return -1;
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].id == id)
            return static_cast<int>(i);
    return -1;
}

bool TBinDatabase::readBlob(std::int32_t id, std::string& bytes) const
{
    bytes.clear();
    if (m_mode == Closed || id <= 0)
        return false;
    const int i = indexOf(id);
    if (i < 0)
        return false;
    const TFatEntryRec& e = m_table[static_cast<std::size_t>(i)];
    if (e.offset < 0 || e.size < 0)
        return false;
    if (e.size == 0)
        return true;
    if (std::int64_t{e.offset} + e.size > static_cast<std::int64_t>(m_data.size()))
        return false;
    bytes.assign(m_data, static_cast<std::size_t>(e.offset), static_cast<std::size_t>(e.size));
    return true;
}

// Null or empty bytes delete the block. An unknown id still answers true here, whereas deleteBlob
// answers false for it.
bool TBinDatabase::writeBlob(std::int32_t& id, std::uint16_t kind, std::int32_t value, const char* bytes,
                             std::int32_t length)
{
    if (!bytes || length <= 0) {
        if (id > 0 && freeBlock(id))
            m_pending[id] = PendingChange{true, 0, 0, {}};
        return true;
    }
    return writeBlob(id, kind, value, std::string_view(bytes, static_cast<std::size_t>(length)));
}

bool TBinDatabase::writeBlob(std::int32_t& id, std::uint16_t kind, std::int32_t value, std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return writeBlob(id, kind, value, nullptr, 0);
    if (m_mode == Closed)
        return false;
    if (!storeBlock(id, kind, value, bytes))
        return false;
    // Noted after storing, because storeBlock may only then have chosen the id. A later change of
    // the same id replaces this one. The bytes are copied since flushLocked may exchange m_data
    // before it needs them.
    m_pending[id] = PendingChange{false, kind, value, std::string(bytes)};
    return true;
}

// Finds a place in this order: the block's own place if the size is unchanged, a free block of the
// exact size, a larger free block that is split, the end of the table. It leaves m_pending alone,
// which flushLocked needs while it walks through that map.
bool TBinDatabase::storeBlock(std::int32_t& id, std::uint16_t kind, std::int32_t value, std::string_view bytes)
{
    const auto size = static_cast<std::int32_t>(bytes.size());
    const int existing = indexOf(id);
    if (existing >= 0 && m_table[static_cast<std::size_t>(existing)].size == size) {
        TFatEntryRec& e = m_table[static_cast<std::size_t>(existing)];
        e.kind = kind;
        e.value = value;
        std::memcpy(m_data.data() + e.offset, bytes.data(), bytes.size());
        m_tableChanged = m_dataChanged = true;
        return true;
    }

    // Plan the place before touching anything, so that a refusal leaves the old block in place.
    int exact = -1;
    int larger = -1;
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        const TFatEntryRec& e = m_table[i];
        // The block's own old place counts as free, so a block that shrinks can be written into
        // its former space.
        const bool free = e.id == 0 || static_cast<int>(i) == existing;
        if (!free)
            continue;
        if (e.size == size && exact < 0)
            exact = static_cast<int>(i);
        else if (e.size > size)
            larger = static_cast<int>(i);
    }
    std::int32_t appendOffset = 0;
    if (exact < 0 && larger < 0) {
        if (!m_table.empty()) {
            const std::int64_t end = std::int64_t{m_table.back().offset} + m_table.back().size;
            if (end >= INT32_MAX)
                return false;
            appendOffset = static_cast<std::int32_t>(end);
        }
        if (std::int64_t{appendOffset} + size >= INT32_MAX)
            return false;
    }

    if (existing >= 0)
        m_table[static_cast<std::size_t>(existing)].id = 0;
    // A positive id missing from the table is kept as given, so a replayed change keeps its
    // number.
    if (id <= 0)
        id = std::max(m_lastId, 0) + 1;
    m_lastId = std::max(m_lastId, id);

    TFatEntryRec placed{id, kind, 0, value, 0, size};
    if (exact >= 0) {
        placed.offset = m_table[static_cast<std::size_t>(exact)].offset;
        m_table[static_cast<std::size_t>(exact)] = placed;
    } else if (larger >= 0) {
        const TFatEntryRec old = m_table[static_cast<std::size_t>(larger)];
        placed.offset = old.offset;
        m_table[static_cast<std::size_t>(larger)] = placed;
        // The remainder goes directly behind the new block to keep table order equal to offset
        // order: 30 bytes put into a free block of 100 at offset 200 leave a free block of 70 at
        // 230.
        const TFatEntryRec rest{0, 0, 0, 0, old.offset + size, old.size - size};
        m_table.insert(m_table.begin() + larger + 1, rest);
    } else {
        placed.offset = appendOffset;
        m_table.push_back(placed);
    }
    const std::size_t end = static_cast<std::size_t>(placed.offset) + bytes.size();
    if (m_data.size() < end)
        m_data.resize(end, '\0');
    std::memcpy(m_data.data() + placed.offset, bytes.data(), bytes.size());
    m_tableChanged = m_dataChanged = true;
    return true;
}

// Only the id is cleared. The bytes stay in the data area until a later block takes the space, so
// the file does not shrink.
bool TBinDatabase::freeBlock(std::int32_t id)
{
    const int i = indexOf(id);
    if (i < 0)
        return false;
    m_table[static_cast<std::size_t>(i)].id = 0;
    m_tableChanged = true;
    return true;
}

bool TBinDatabase::deleteBlob(std::int32_t id)
{
    if (m_mode == Closed)
        return false;
    if (id <= 0)
        return true;
    if (!freeBlock(id))
        return false;
    m_pending[id] = PendingChange{true, 0, 0, {}};
    return true;
}

// The table length is in bytes, not entries: three entries of 20 bytes give 60. Free blocks are
// written too, as the reader accepts no gaps.
std::string TBinDatabase::fileImage() const
{
    std::string out;
    const std::size_t tableBytes = m_table.size() * kBinFatEntrySize;
    out.reserve(kBinHeaderSize + tableBytes + m_data.size());
    putInt32(out, static_cast<std::int32_t>(tableBytes));
    putInt32(out, static_cast<std::int32_t>(m_data.size()));
    out.append(8, '\0');
    for (const TFatEntryRec& e : m_table) {
        putInt32(out, e.id);
        putUInt16(out, e.kind);
        putUInt16(out, e.reserved);
        putInt32(out, e.value);
        putInt32(out, e.offset);
        putInt32(out, e.size);
    }
    out += m_data;
    return out;
}

// After a failure the change flags and pending changes remain, so a later call tries again.
bool TBinDatabase::flush()
{
    if (m_mode == Closed || (!m_tableChanged && !m_dataChanged))
        return true;
    TAccessProtection* lock = m_writeAccess ? m_writeAccess : GlobalAccessProtection;
    std::int32_t ticket = 0;
    if (!StartAccess(lock, nullptr, ticket)) {
        logStatus(3, Status::CannotOpenFile, "TBinDatabase.flush()", "no write access", m_fileName);
        return false;
    }
    // The comparison with the file on disk happens inside the hold as well; otherwise another
    // workstation could write between the check and the replacement.
    const bool ok = flushLocked();
    lock->Finish(ticket);
    return ok;
}

bool TBinDatabase::flushLocked()
{
    const FileIdentity now = readFileIdentity(m_fileName);
    // A file that has vanished is not a conflict: it is written anew from memory.
    if (now.exists && !(now == m_identity)) {
        // Another workstation wrote the store since: build on its content and apply this instance's changes.
        std::vector<TFatEntryRec> table;
        std::string data;
        FileIdentity identity;
        if (!readStore(m_fileName, table, data, identity)) {
            logStatus(3, Status::DataError, "TBinDatabase.flush()", "store not written", m_fileName);
            return false;
        }
        // m_identity keeps its old value here, so if the write below fails, the next flush sees
        // the difference again, reloads and replays.
        m_table = std::move(table);
        m_data = std::move(data);
        mergeFreeBlocks();
        takeLastId();
        for (auto& [id, change] : m_pending) {
            std::int32_t blockId = id;
            if (change.deleted)
                freeBlock(blockId);
            else if (!storeBlock(blockId, change.kind, change.value, change.bytes))
                logStatus(4, Status::InvalidLength, "TBinDatabase.flush()", "block not stored", std::to_string(id));
        }
        m_tableChanged = m_dataChanged = true;
    }
    if (!writeFileAtomically(m_fileName, fileImage())) {
        logStatus(3, Status::FileWriteError, "TBinDatabase.flush()", {}, m_fileName);
        return false;
    }
    // Without the new identity the next flush would take this write for another workstation's.
    m_identity = readFileIdentity(m_fileName);
    m_pending.clear();
    m_tableChanged = m_dataChanged = false;
    return true;
}
