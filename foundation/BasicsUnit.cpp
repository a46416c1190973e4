/*
 * Keeps empty values out of a name=value list: an empty value erases the line found for the name,
 * if there is one.
 */
#include "foundation/BasicsUnit.h"

void setOrDeleteValue(TStringList& list, std::string_view name, std::string_view value)
{
    if (!value.empty()) {
        list.setValue(name, value);
        return;
    }
    if (const int index = list.indexOfName(name); index >= 0)
        list.erase(index);
}
