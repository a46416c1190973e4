#pragma once
// The small text and number routines every unit uses, and the status log.
#include "foundation/CommaText.h"
#include "foundation/NumberParse.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextBytes.h"

#include <string_view>

// Sets "name=value" in a name=value string list, or deletes the name's line when the value is empty.
template <typename StringList>
void setOrDeleteValue(StringList& list, std::string_view name, std::string_view value)
{
    if (!value.empty()) {
        list.setValue(name, value);
        return;
    }
    if (const int index = list.indexOfName(name); index >= 0)
        list.erase(index);
}
