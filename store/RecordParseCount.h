#pragma once
// How many record lines (and how many characters of them) the databases of the process parsed to make a record
// current, and how many items of link lists they split: the cost of lookups that ask the same records again and
// again, of reading a long record whole for one short field, and of changes that read a long list whole for each
// link, which tests watch.
#include <cstdint>

std::int64_t RecordParseCount();
std::int64_t RecordParseChars();
std::int64_t LinkItemsSplitCount();
// Characters of stored record lines passed over to find a field in them where they stand.
std::int64_t StoredLineCharsScanned();
