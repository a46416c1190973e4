#pragma once
// A symmetric byte cipher: a key builds a 256 x 256 substitution table E and its inverse D (D[E[x][y]][y] = x),
// and a buffer is enciphered in place by a forward and a backward chain over it, so that every output byte
// depends on the whole input and the length stays the same. The log files encipher their lines with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TCrypt
{
public:
    TCrypt();

    // Builds the tables from the key; a key shorter than 16 bytes is first stretched to 16 with the help of the
    // tables as they stand. False for an empty key. Every key gives its tables in bounded time.
    [[nodiscard]] bool init(const std::uint8_t* key, int keyLength);
    [[nodiscard]] bool init(std::string_view key);

    // In place; nothing for a length below 1. Without tables the bytes stay unchanged and the answer is false.
    bool encryptBytes(std::uint8_t* buffer, std::int64_t length) const;
    bool decryptBytes(std::uint8_t* buffer, std::int64_t length) const;

    bool ready() const { return m_ready; }
    std::uint8_t keySum() const { return m_keySum; }
    const std::vector<std::uint8_t>& key() const { return m_key; }
    std::uint8_t cellE(int x, int y) const { return m_E[index(x, y)]; }
    std::uint8_t cellD(int x, int y) const { return m_D[index(x, y)]; }

private:
    static std::size_t index(int x, int y)
    {
        return (static_cast<std::size_t>(x & 255) << 8) | static_cast<std::size_t>(y & 255);
    }

    std::vector<std::uint8_t> m_key;
    std::uint8_t m_keySum = 0;
    std::vector<std::uint8_t> m_E;
    std::vector<std::uint8_t> m_D;
    bool m_ready = false;
};

// The cipher keyed by two 32-bit values (the log files' key); unkeyed until setKey succeeds.
class TCustomerCry : public TCrypt
{
public:
    // Nothing happens when already keyed with the same values; otherwise builds new tables.
    bool setKey(std::int32_t value1, std::int32_t value2);
    // False, bytes unchanged, while not keyed; true otherwise (also for empty input).
    bool encryptStr(std::string& bytes) const;
    bool decryptStr(std::string& bytes) const;

    bool keyed() const { return m_keyed; }
    std::int32_t keyValue1() const { return m_keyValue1; }
    std::int32_t keyValue2() const { return m_keyValue2; }

    // The key bytes the two values give (89 to 599 bytes).
    static std::string deriveKey(std::int32_t value1, std::int32_t value2);

private:
    bool m_keyed = false;
    std::int32_t m_keyValue1 = 0;
    std::int32_t m_keyValue2 = 0;
};
