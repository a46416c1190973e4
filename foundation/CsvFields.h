#pragma once
// Fields of separated lines (";" or TAB), optionally quoted with double quotes or apostrophes.
#include "foundation/StringList.h"

#include <string>
#include <string_view>

// The text between the opening and the closing quote with doubled quotes made single, when quote is not 0 and
// the field starts with it; otherwise the field unchanged.
std::string dequoteField(std::string_view field, char quote);
// Takes the next field of a line: a field starting with a quote ends at that quote followed by the separator;
// without an end the rest of the line is the field and the line becomes empty.
void nextCsvField(std::string& field, std::string& line, char sep);

// Rewrites every line as TAB-separated unquoted fields. The lines are read with ";" unless any line holds a TAB.
void csvLinesToTabLines(TStringList& strings);
