#include "frames/InputFieldsUnit.h"

#include <algorithm>

namespace
{

std::vector<TFieldList*>& registry()
{
    static std::vector<TFieldList*> lists;
    return lists;
}

} // namespace

TFieldList::TFieldList(std::uint8_t kind, QWidget* editPanel) : m_kind(kind), m_editPanel(editPanel)
{
    registry().push_back(this);
}

TFieldList::~TFieldList()
{
    std::vector<TFieldList*>& lists = registry();
    lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
    // The entries go last to first.
    while (!m_entries.empty())
        m_entries.pop_back();
}

const std::vector<TFieldList*>& AllFieldLists()
{
    return registry();
}
