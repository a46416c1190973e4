/*
 * Reads the list by position or searches it by number; the -1 of a failed search may go straight
 * into text or number, which answer with empty text or 0.
 */
#include "foundation/TextTable.h"

std::string TMLStringList::text(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_entries[static_cast<std::size_t>(index)].text;
}

std::int32_t TMLStringList::number(int index) const
{
    if (index < 0 || index >= count())
        return 0;
    return m_entries[static_cast<std::size_t>(index)].number;
}

int TMLStringList::indexOfNumber(std::int32_t n) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].number == n)
            return static_cast<int>(i);
    return -1;
}
