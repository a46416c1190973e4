/*
 * Collects UTF-16 units in a string kept longer than its content: both append methods first make
 * room, then write behind the first m_used units. getText cuts the spare room off, so the next
 * append has to grow the string again.
 */
#include "foundation/LongUnicodeString.h"

#include <algorithm>

void TLongUnicodeString::reserveFor(std::int64_t n)
{
    if (capacity() < m_used + n)
        m_text.resize(static_cast<std::size_t>(capacity() + n + m_growStep));
}

void TLongUnicodeString::append(std::u16string_view text)
{
    if (text.empty())
        return;
    reserveFor(static_cast<std::int64_t>(text.size()));
    std::copy(text.begin(), text.end(), m_text.begin() + m_used);
    m_used += static_cast<std::int32_t>(text.size());
}

void TLongUnicodeString::appendBytes(const void* bytes, std::int64_t byteCount)
{
    if (!bytes || byteCount <= 1)
        return;
    const std::int64_t units = byteCount / 2;
    reserveFor(units);
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::int64_t i = 0; i < units; ++i)
        m_text[static_cast<std::size_t>(m_used + i)] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    m_used += static_cast<std::int32_t>(units);
}

const std::u16string& TLongUnicodeString::getText()
{
    m_text.resize(static_cast<std::size_t>(m_used));
    return m_text;
}

void TLongUnicodeString::clear()
{
    m_text.clear();
    m_text.shrink_to_fit();
    m_used = 0;
}

void TLongUnicodeString::dropLast(std::int32_t n)
{
    // Only the count moves, and it stops at 0: dropping 8 of 5 units leaves none. The next append
    // overwrites the dropped units.
    if (n > 0)
        m_used = std::max(0, m_used - n);
}
