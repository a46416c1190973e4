#pragma once
// A unit's numbered source texts. Entry 0 is the unit's section name; numbers ascend and may have gaps.
#include "foundation/LngStrRec.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMLStringList
{
public:
    explicit TMLStringList(TLngId sourceLanguage = lngGerman) : sourceLanguage(sourceLanguage) {}

    void add(std::string_view text, std::int32_t n) { m_entries.push_back({std::string(text), n}); }
    void setCapacity(int capacity) { m_entries.reserve(static_cast<std::size_t>(capacity > 0 ? capacity : 0)); }
    int count() const { return static_cast<int>(m_entries.size()); }
    // Empty text and number 0 outside the list.
    std::string text(int index) const;
    std::int32_t number(int index) const;
    // The first entry carrying that number, -1 when none.
    int indexOfNumber(std::int32_t n) const;

    TLngId sourceLanguage;

private:
    struct Entry {
        std::string text;
        std::int32_t number;
    };
    std::vector<Entry> m_entries;
};
