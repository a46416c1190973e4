#pragma once
// Command strings: a sequence of typed binary records packed into one byte string (the directories of packed file
// groups and the install records). A record has a type, a sub-type, a group and up to 2^31 - 1 data bytes; its
// head is 4 bytes (type, sub-type, low 16 bits of the length). Control records carry the group (254) and the
// length bits 16..23 (253) and 24..31 (252) of the next data record.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TCommandRec {
    std::uint8_t type = 0; // 0..251 for data records
    std::uint8_t group = 0;
    std::uint8_t subType = 0;
    const std::uint8_t* data = nullptr; // on reading: points into the command string, no copy
    std::int32_t length = 0;
};

constexpr std::uint8_t kCommandTypeHigh24 = 252;
constexpr std::uint8_t kCommandTypeHigh16 = 253;
constexpr std::uint8_t kCommandTypeGroup = 254;

// Results of reading.
constexpr int kCommandEnd = 0;
constexpr int kCommandRecord = 1;
constexpr int kCommandNoString = 2;

class TCommandStr
{
public:
    // Empties the string; a non-zero group is written at once as a group record.
    void reset(std::uint8_t group = 0);
    // Takes a serialised string to read.
    void setText(std::string_view bytes);

    // Refused once a reader has handed out data of this string (until reset or setText), for a negative length
    // or for a positive length without data.
    [[nodiscard]] bool addRec(std::uint8_t group, std::uint8_t type, std::uint8_t subType, std::string_view data);
    [[nodiscard]] bool addRecord(const TCommandRec& rec);
    [[nodiscard]] bool setGroup(std::uint8_t group);

    // kCommandRecord with the next data record, or kCommandEnd. A head whose length runs past the end of the
    // string is refused: reading ends there, damaged() becomes true and nothing behind it is handed out.
    int readRecord(TCommandRec& rec);

    const std::string& text() const { return m_buffer; }
    bool damaged() const { return m_damaged; }

private:
    void writeHighLength(std::int32_t length);
    void appendHead(std::uint8_t type, std::uint8_t carried, std::uint16_t low);

    std::string m_buffer;
    std::size_t m_readPos = 0;
    std::uint8_t m_readGroup = 0;
    std::uint8_t m_writeGroup = 0;
    bool m_dataHandedOut = false;
    bool m_damaged = false;
};

// kCommandNoString for a missing command string, else its readRecord.
int readCommandRecord(TCommandStr* commandStr, TCommandRec& rec);

struct TCommandRecAsObject {
    TCommandRec rec;
};

// The records of one command string; their data point into that string, which must outlive the list unchanged.
class TCommandList
{
public:
    // Appends every record; true when the end was reached (false for no string or a damaged one).
    bool readAll(TCommandStr* commandStr);
    TCommandRecAsObject* findFirst(std::uint8_t type) const;
    // The first record of the type at or after position (negative counts as 0); position then points behind it.
    TCommandRecAsObject* findNext(std::uint8_t type, int& position) const;

    int count() const { return static_cast<int>(m_items.size()); }
    TCommandRecAsObject* item(int index) const;
    void clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TCommandRecAsObject>> m_items;
};

// A copy of the record's data; empty for none.
std::string commandRecDataToStr(const TCommandRec* rec);
// The data begin with a block whose first two bytes (little-endian) give its size n, those two included. Copies
// min(n, bufferSize) bytes and gives the bytes after the block as rest. False when the block does not fit the
// data, for no buffer or a buffer below 2 bytes.
[[nodiscard]] bool readSizedStruct(const TCommandRec& rec, void* buffer, int bufferSize, std::string& rest);
// field := text up to the first TAB, text := what follows; without TAB the field takes all.
void nextTabField(std::string& field, std::string& text);
