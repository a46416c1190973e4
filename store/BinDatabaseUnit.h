#pragma once
// A small blob store in one file: numbered blocks of bytes behind a 16-byte header and an allocation table. The
// whole file is held in memory; flush writes it as a whole. Freed blocks stay in the table with id 0 and are
// reused (a larger one is split). Key-holder photos live in such a store ("Persons.bdb"), one block per person.
//
// Several workstations share the file. A flush therefore runs under the write-access lock, reads the file again
// when another workstation replaced it since, applies this instance's pending changes to that content and puts
// the result in place through a temporary file. A file that does not pass the checks is refused and never
// written over.
#include "platform/FileIdentity.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TAccessProtection;

// The header of the single-file layout (all integers 32-bit little-endian).
struct TSingleFileHeaderRec {
    std::int32_t tableLength = 0; // bytes, a multiple of 20
    std::int32_t dataLength = 0;  // bytes
    std::uint8_t reserved[8] = {};
};

// One block of the allocation table: 20 bytes in the file.
struct TFatEntryRec {
    std::int32_t id = 0; // 0 marks a free block
    std::uint16_t kind = 0;
    std::uint16_t reserved = 0;
    std::int32_t value = 0;
    std::int32_t offset = 0; // in the data area, from 0
    std::int32_t size = 0;

    bool operator==(const TFatEntryRec&) const = default;
};

constexpr std::int32_t kBinHeaderSize = 16;
constexpr std::int32_t kBinFatEntrySize = 20;

class TBinDatabase
{
public:
    enum Mode : std::int32_t { Closed = 0, TwoFiles = 1, SingleFile = 2 };

    TBinDatabase() = default;
    ~TBinDatabase();
    TBinDatabase(const TBinDatabase&) = delete;
    TBinDatabase& operator=(const TBinDatabase&) = delete;

    // Closes a store that is open (flushing it), then opens the file, creating it and its folder when missing,
    // reads and checks it and merges adjacent free blocks. False (and closed) when the file cannot be read or is
    // damaged; the file is left as it was.
    [[nodiscard]] bool open(const std::string& fileName);
    // Flushes, then forgets everything.
    void close();

    // The bytes of block id. False (no bytes) when closed, for id <= 0, an unknown id or a block outside the
    // data; true with no bytes for an empty block.
    [[nodiscard]] bool readBlob(std::int32_t id, std::string& bytes) const;
    // Stores the bytes under id. id <= 0 asks for a new id (highest id + 1), which is handed back; a positive id
    // keeps its number also when the store does not know it yet. No bytes frees the block of id (true). False when
    // closed or when the data area would pass the 32-bit range (nothing changed then).
    [[nodiscard]] bool writeBlob(std::int32_t& id, std::uint16_t kind, std::int32_t value, const char* bytes,
                                 std::int32_t length);
    [[nodiscard]] bool writeBlob(std::int32_t& id, std::uint16_t kind, std::int32_t value, std::string_view bytes);
    // Frees a block. True for id <= 0 (nothing to do); false when closed or the id is unknown.
    [[nodiscard]] bool deleteBlob(std::int32_t id);
    // Writes what changed (see the class comment). True when nothing was pending or all of it is on disk; on
    // failure the changes stay pending for the next flush.
    [[nodiscard]] bool flush();

    // The write-access lock a flush takes; GlobalAccessProtection when none is given. Not owned.
    void setWriteAccess(TAccessProtection* lock) { m_writeAccess = lock; }

    Mode mode() const { return m_mode; }
    std::int32_t lastId() const { return m_lastId; }
    const std::vector<TFatEntryRec>& table() const { return m_table; }
    std::int64_t dataLength() const { return static_cast<std::int64_t>(m_data.size()); }
    bool tableChanged() const { return m_tableChanged; }
    bool dataChanged() const { return m_dataChanged; }
    const std::string& fileName() const { return m_fileName; }

    // The store content as the file holds it: header, table, data area.
    std::string fileImage() const;

private:
    // A change of this instance not yet on disk, kept to apply it again over another workstation's newer file.
    struct PendingChange {
        bool deleted = false;
        std::uint16_t kind = 0;
        std::int32_t value = 0;
        std::string bytes;
    };

    int indexOf(std::int32_t id) const;
    bool storeBlock(std::int32_t& id, std::uint16_t kind, std::int32_t value, std::string_view bytes);
    bool freeBlock(std::int32_t id);
    void mergeFreeBlocks();
    void takeLastId();
    // Reads and checks the file into table and data; identity of what was read.
    bool readStore(const std::string& fileName, std::vector<TFatEntryRec>& table, std::string& data,
                   FileIdentity& identity) const;
    bool flushLocked();

    std::vector<TFatEntryRec> m_table;
    std::string m_data;
    Mode m_mode = Closed;
    bool m_tableChanged = false;
    bool m_dataInMemory = false;
    bool m_dataLoaded = false;
    bool m_dataChanged = false;
    std::int32_t m_lastId = 0;
    std::string m_fileName;
    FileIdentity m_identity; // of the file as last read or written
    std::map<std::int32_t, PendingChange> m_pending;
    TAccessProtection* m_writeAccess = nullptr;
};

// Parses a store image (header, table, data) with every check a file must pass. False for a damaged image; an
// empty image is an empty store.
[[nodiscard]] bool parseBinStoreImage(std::string_view image, std::vector<TFatEntryRec>& table, std::string& data);
