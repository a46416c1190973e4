#pragma once
// How many record lines the databases of the process parsed to make a record current: the cost of lookups that ask
// the same records again and again, which tests watch.
#include <cstdint>

std::int64_t RecordParseCount();
