#include "foundation/ItemListUnit.h"

#include <algorithm>
#include <unordered_set>

const std::array<std::string_view, 13> TransferModeNames = {
    "", "Order", "Issuance", "Return", "Damaged", "Lost", "Found", "NotDamaged", "", "", "", "", "",
};

bool TItemList::ensureCapacity(int n)
{
    return m_list.capacity() < n ? setCapacity(n) : true;
}

void TItemList::sort(const TItemCompare& compare)
{
    if (m_list.count() > 0)
        quickSort(0, m_list.count() - 1, compare);
}

void TItemList::quickSort(int low, int high, const TItemCompare& compare)
{
    TItemValue* items = m_list.data();
    while (low < high) {
        const TItemValue pivot = items[(low + high) / 2];
        int i = low;
        int j = high;
        do {
            // The bounds only matter for a compare function that contradicts itself; a consistent one stops at
            // the pivot's value before leaving the range.
            while (i < high && compare(items[i], pivot) < 0)
                ++i;
            while (j > low && compare(items[j], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The two parts are independent, so recursing into the smaller one gives the same order while keeping the
        // stack depth logarithmic.
        if (j - low < high - i) {
            if (low < j)
                quickSort(low, j, compare);
            low = i;
        } else {
            if (i < high)
                quickSort(i, high, compare);
            high = j;
        }
    }
}

void TItemList::removeDuplicates()
{
    std::unordered_set<TItemValue> seen;
    seen.reserve(static_cast<std::size_t>(m_list.count()));
    TItemValue* items = m_list.data();
    int kept = 0;
    for (int i = 0; i < m_list.count(); ++i)
        if (seen.insert(items[i]).second)
            items[kept++] = items[i];
    m_list.setCountWithin(kept, 0);
}

std::int32_t compareDescending(TItemValue a, TItemValue b)
{
    return b > a ? 1 : (b < a ? -1 : 0);
}

void clearIdsByKind(TIdsByKind& table)
{
    table.fill(0);
}
