#pragma once
// A growable list of 32-bit integers (row indexes, history references, counts).
#include "foundation/ListCore.h"

#include <cstdint>

class TIntegerList : public TValueList<std::int32_t, 536870911>
{ // 2^29 - 1
public:
    // 0 outside 0..count-1.
    std::int32_t item(int index) const { return m_list.at(index, 0); }
};
