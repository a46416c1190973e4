#pragma once
// A plain growable list of pointer-sized values, mostly record ids; it never frees what a value points to.
// Beside it two small shared tables: record ids by item kind and the English names of the document kinds.
#include "foundation/ListCore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

using TItemValue = std::intptr_t;
// Negative when a sorts before b, 0 when equal, positive when after.
using TItemCompare = std::function<std::int32_t(TItemValue a, TItemValue b)>;

class TItemList : public TValueList<TItemValue, 268435455>
{ // 2^28 - 1
public:
    // 0 outside 0..count-1.
    TItemValue get(int index) const { return m_list.at(index, 0); }
    [[nodiscard]] bool ensureCapacity(int n);
    // Unstable in-place quicksort.
    void sort(const TItemCompare& compare);
    // Keeps the first occurrence of every value, in order.
    void removeDuplicates();

private:
    void quickSort(int low, int high, const TItemCompare& compare);
};

// Orders record ids from the highest to the lowest.
std::int32_t compareDescending(TItemValue a, TItemValue b);

// One record id (or 0) per item-kind byte: the records of one handover by kind.
using TIdsByKind = std::array<std::int64_t, 256>;
void clearIdsByKind(TIdsByKind& table);

// English names of the document kinds, indexed by the document-kind number 0..12.
extern const std::array<std::string_view, 13> TransferModeNames;
