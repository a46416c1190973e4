#pragma once
// The small text and number routines every unit uses, and the status log.
#include "foundation/CommaText.h"
#include "foundation/NumberParse.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "foundation/TextBytes.h"

#include <string_view>

// Sets "name=value", or deletes the name's line when the value is empty.
void setOrDeleteValue(TStringList& list, std::string_view name, std::string_view value);
