#pragma once
// Change reports: for every logged record line, what it changed against the record's state before it. Each report
// line carries a TChangeEntry as its object; ClearChangeEntries releases them.
#include <cstdint>
#include <string>

class TStringList;

struct TChangeEntry {
    std::int64_t recordId = 0;
    std::int64_t keySystem = 0; // "ks" after the change, 0 when none
    std::int64_t userId = 0;
    std::int64_t kind = 0; // "c" after the change, 0 when not a number
    double time = 0;       // UTC date-time of the change
};

// Frees the entry of every line, then empties the list.
void ClearChangeEntries(TStringList& list);
// "2024-05": the year, "-", the month with two digits.
std::string MonthKey(int year, int month);
