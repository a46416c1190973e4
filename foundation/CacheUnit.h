#pragma once
// Append buffers for building long texts: a byte buffer with spare room that grows by a fixed step, and the same
// buffer bound to a code page that converts appended text into it. A run of small appends reallocates once per
// step, and the content is handed out without a copy.
#include "platform/CodePage.h"

#include <cstdint>
#include <string>
#include <string_view>

constexpr std::uint16_t kCodePageNone = 0xFFFF; // raw bytes: never converted

class TGrowingMem
{
public:
    static constexpr std::int32_t kDefaultGrowStep = 1000;

    // A step of 0 or less means the default.
    explicit TGrowingMem(std::int32_t growStep = kDefaultGrowStep);
    TGrowingMem(const TGrowingMem&) = delete;
    TGrowingMem& operator=(const TGrowingMem&) = delete;
    virtual ~TGrowingMem() = default;

    // Lengthens the buffer by n spare bytes; false (content kept) when memory runs out.
    [[nodiscard]] bool grow(std::int64_t n);
    // Makes the buffer exactly n bytes long when it is shorter.
    [[nodiscard]] bool reserve(std::int64_t n);
    bool appendBytes(const void* bytes, std::int64_t n);
    // Appends the bytes as they are, whatever their code page.
    bool appendStr(std::string_view bytes);
    bool appendChar(char byte);
    bool append2(std::string_view a, std::string_view b);
    bool append3(std::string_view a, std::string_view b, std::string_view c);
    // Replaces the content, reusing the buffer when it is long enough.
    void setText(std::string_view bytes);
    // The content: the buffer is cut to it, the content stays, and later appends continue behind it.
    const std::string& takeString();
    // Empties the content and keeps the allocation for the next job.
    void reset();
    void releaseBuffer();

    // The first byte of the buffer (of an empty text when there is none).
    const char* data() const { return m_buffer.c_str(); }
    // The byte at a 1-based position of the buffer, or nullptr outside it.
    const char* byteAt(std::int64_t position) const;

    std::uint16_t codePage() const { return m_codePage; }
    std::int64_t used() const { return m_used; }
    std::int64_t free() const { return static_cast<std::int64_t>(m_buffer.size()) - m_used; }
    std::int64_t bufferLength() const { return static_cast<std::int64_t>(m_buffer.size()); }
    std::int32_t growStep() const { return m_growStep; }
    std::string_view content() const { return {m_buffer.data(), static_cast<std::size_t>(m_used)}; }

protected:
    std::uint16_t m_codePage = kCodePageNone;

private:
    bool appendParts(std::initializer_list<std::string_view> parts);

    std::string m_buffer; // its length is the allocated size; the content is its first m_used bytes
    std::int64_t m_used = 0;
    std::int32_t m_growStep;
};

class TGrowingString : public TGrowingMem
{
public:
    // Code page 0 means the ANSI code page (gAnsiCodePage); kCodePageNone keeps appended text as it is.
    explicit TGrowingString(std::int32_t growStep = kDefaultGrowStep, std::uint16_t codePage = kCodePageUtf8);

    // Appends text given in sourceCodePage (0: the ANSI code page), converted into the buffer's code page.
    // Raw bytes (kCodePageNone), a buffer without code page and a code page that cannot be converted take the
    // bytes unchanged.
    bool appendConv(std::string_view text, std::uint16_t sourceCodePage = kCodePageUtf8);
    // Converts into the buffer's code page (UTF-8 when it has none).
    bool appendUnicode(std::u16string_view text);
    // appendConv of count bytes from the 1-based index.
    bool appendSubstr(std::string_view text, std::int64_t index, std::int64_t count,
                      std::uint16_t sourceCodePage = kCodePageUtf8);
};
