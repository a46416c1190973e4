/*
 * Collects text in a string whose length is the allocated size, while a separate count marks how
 * much of it is content. The byte appends, single characters aside, run through one routine that
 * makes room once and then copies. The code-page variant converts its input first and hands the
 * result to the same byte append, falling back to unconverted bytes when a conversion fails.
 * Taking the string cuts off the spare room, so the next append has to grow the buffer again.
 */
#include "foundation/CacheUnit.h"

#include "foundation/Utf16.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

TGrowingMem::TGrowingMem(std::int32_t growStep) : m_growStep(growStep <= 0 ? kDefaultGrowStep : growStep) {}

bool TGrowingMem::grow(std::int64_t n)
{
    if (n <= 0)
        return true;
    try {
        m_buffer.resize(m_buffer.size() + static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool TGrowingMem::reserve(std::int64_t n)
{
    if (bufferLength() >= n)
        return true;
    return grow(n - bufferLength());
}

bool TGrowingMem::appendParts(std::initializer_list<std::string_view> parts)
{
    // The parts are summed first, so that the buffer grows at most once and a failure leaves none
    // of them appended.
    std::int64_t total = 0;
    for (std::string_view p : parts)
        total += static_cast<std::int64_t>(p.size());
    if (total == 0)
        return true;
    // The step comes on top of what is needed: with a step of 1000, 10 bytes put into an empty
    // buffer make it 1010 long and leave 1000 free.
    if (free() < total && !grow(total + m_growStep))
        return false;
    for (std::string_view p : parts) {
        std::memcpy(m_buffer.data() + m_used, p.data(), p.size());
        m_used += static_cast<std::int64_t>(p.size());
    }
    return true;
}

bool TGrowingMem::appendBytes(const void* bytes, std::int64_t n)
{
    if (n < 0 || (!bytes && n > 0))
        return false;
    return appendParts({std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(n))});
}

bool TGrowingMem::appendStr(std::string_view bytes)
{
    return appendParts({bytes});
}

bool TGrowingMem::appendChar(char byte)
{
    if (free() == 0 && !grow(std::int64_t{m_growStep} + 4))
        return false;
    m_buffer[static_cast<std::size_t>(m_used++)] = byte;
    return true;
}

bool TGrowingMem::append2(std::string_view a, std::string_view b)
{
    return appendParts({a, b});
}

bool TGrowingMem::append3(std::string_view a, std::string_view b, std::string_view c)
{
    return appendParts({a, b, c});
}

void TGrowingMem::setText(std::string_view bytes)
{
    if (bytes.empty()) {
        reset();
        return;
    }
    if (bufferLength() < static_cast<std::int64_t>(bytes.size())) {
        const std::string keep(bytes); // bytes may point into the buffer being released
        releaseBuffer();
        // The old buffer is already gone, so a failure here leaves the content empty.
        if (!reserve(static_cast<std::int64_t>(keep.size()) + m_growStep))
            return;
        std::memcpy(m_buffer.data(), keep.data(), keep.size());
    } else {
        // memmove, because bytes may be a part of this same buffer and overlap the target.
        std::memmove(m_buffer.data(), bytes.data(), bytes.size());
    }
    m_used = static_cast<std::int64_t>(bytes.size());
}

const std::string& TGrowingMem::takeString()
{
    static const std::string empty;
    if (m_used == 0)
        return empty;
    // The reference handed out is the buffer itself, so later appends or a reset change what the
    // caller sees.
    m_buffer.resize(static_cast<std::size_t>(m_used));
    return m_buffer;
}

void TGrowingMem::reset()
{
    m_used = 0;
}

void TGrowingMem::releaseBuffer()
{
    // Swapping with a temporary gives the allocation back, which reset() deliberately keeps.
    std::string().swap(m_buffer);
    m_used = 0;
}

const char* TGrowingMem::byteAt(std::int64_t position) const
{
    // The limit is the buffer's length, not the content's, so positions in the spare room are
    // valid too.
    if (position < 1 || position > bufferLength())
        return nullptr;
    return m_buffer.data() + (position - 1);
}

TGrowingString::TGrowingString(std::int32_t growStep, std::uint16_t codePage) : TGrowingMem(growStep)
{
    m_codePage = resolveCodePage(codePage);
}

bool TGrowingString::appendConv(std::string_view text, std::uint16_t sourceCodePage)
{
    if (text.empty())
        return true;
    if (m_codePage != kCodePageNone) {
        const std::uint16_t source = resolveCodePage(sourceCodePage);
        std::string utf8;
        std::string converted;
        // UTF-8 is the bridge between two code pages; if either half fails, the original bytes are
        // appended below.
        if (source != m_codePage && source != kCodePageNone && codePageToUtf8(text, source, utf8) &&
            utf8ToCodePage(utf8, m_codePage, converted))
            return appendStr(converted);
    }
    return appendStr(text);
}

bool TGrowingString::appendUnicode(std::u16string_view text)
{
    if (text.empty())
        return true;
    std::string utf8 = utf16ToUtf8(text);
    std::string converted;
    if (m_codePage == kCodePageNone || !utf8ToCodePage(utf8, m_codePage, converted))
        return appendStr(utf8);
    return appendStr(converted);
}

bool TGrowingString::appendSubstr(std::string_view text, std::int64_t index, std::int64_t count,
                                  std::uint16_t sourceCodePage)
{
    // A start below 1 is raised without shortening count: index -2 with count 3 gives the first
    // three bytes. A count reaching past the end is clipped by substr.
    index = std::max<std::int64_t>(index, 1);
    if (count <= 0 || index > static_cast<std::int64_t>(text.size()))
        return true;
    return appendConv(text.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)),
                      sourceCodePage);
}
