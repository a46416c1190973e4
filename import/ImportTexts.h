#pragma once
// The numbered texts of the table import ("ImportUnit"), shared by the import passes, the window and the closing
// notice of the file importers. "#13#" comes back as CR.
#include "foundation/ToldText.h"

#include <string>
#include <string_view>
#include <vector>

std::string importText(int n);
// Text n with "%1" replaced by s.
std::string importText1(int n, std::string_view s);
// Text n in its parts, with its values: an account kept for a later start is composed in that start's language.
TToldText importTold(int n, std::vector<std::string> values = {});

// Of the program's numbered texts: an import whose save was refused, with the reason for %1.

// Two messages in one box, each on its line: the first ends as a sentence does, so that they read apart also where
// the line break becomes a blank (the error log).
std::string joinedMessages(std::string_view first, std::string_view second);
