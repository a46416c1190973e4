/*
 * Keeps a program-wide list of the existing TFieldList objects: the constructor appends each one,
 * the destructor removes it, and fieldLists gives read access.
 */
#include "frames/InputFieldsUnit.h"

#include <algorithm>

namespace
{

// Built on first use.
std::vector<TFieldList*>& registry()
{
    static std::vector<TFieldList*> lists;
    return lists;
}

} // namespace

TFieldList::TFieldList(std::uint8_t kind, QWidget* edPanel) : m_kind(kind), m_edPanel(edPanel)
{
    (void)m_firstRef;
    (void)m_secondRef;
    registry().push_back(this);
}

TFieldList::~TFieldList()
{
    auto& lists = registry();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
    clear();
}

const std::vector<TFieldList*>& fieldLists()
{
    return registry();
}
