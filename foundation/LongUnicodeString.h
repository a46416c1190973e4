#pragma once
// An append buffer for UTF-16 text: it grows by the request plus a large fixed step, so that reading a long
// UTF-16 file line by line does not reallocate per character.
#include <cstdint>
#include <string>
#include <string_view>

class TLongUnicodeString
{
public:
    TLongUnicodeString() = default;
    TLongUnicodeString(const TLongUnicodeString&) = delete;
    TLongUnicodeString& operator=(const TLongUnicodeString&) = delete;

    void append(std::u16string_view text);
    // Appends UTF-16LE data given as bytes; an odd last byte is dropped.
    void appendBytes(const void* bytes, std::int64_t byteCount);
    // The content; the text is cut to it.
    const std::u16string& getText();
    void clear();
    void dropLast(std::int32_t n);

    std::int32_t used() const { return m_used; }
    std::int32_t capacity() const { return static_cast<std::int32_t>(m_text.size()); }
    std::int32_t growStep() const { return m_growStep; }

private:
    void reserveFor(std::int64_t n);

    std::u16string m_text; // its length is the capacity; the content is its first m_used units
    std::int32_t m_used = 0;
    std::int32_t m_growStep = 30000;
};
