#pragma once
// The table of the keys-and-holders view: every holding of a key (held, lost, defect) with its key, marking,
// locking system, quantities, date, action, holder and the door the key opens. Row 0 is the heading; body rows carry
// the key in Tag1 and the holder in Tag2. In key order the key's cells show only in its first row; in person order
// (after SortTableByHolders) the holder's cells show only in the holder's first row. The table keeps the holdings
// and makes a body row when it is read (TTable::setRowLayout): a large client's list costs its holdings, not a row
// of cells each.
#include "foundation/WaitPanelUnit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTable;

namespace keysandholders
{

// The entry of every locking system (keys without one included).
constexpr std::int32_t kAllKeySystems = 2147483647;
constexpr int kColumnCount = 15;

// "0", or an optional "-" followed by digits without a leading "0" that fit a 32-bit integer.
bool IsPlainInteger(std::string_view text);

// The captions of the heading row in key order.
std::vector<std::string> KeysAndHoldersHeader();

// Fills the table: heading row, then a row per holding of type 4, 5, 6 or 7 of the active keys and key rings of the
// locking system (every key for kAllKeySystems, keys without one for 0). Without showDefect, lost and defect holdings
// stay out; with deptFilter, only holdings of holders of that department and defect ones. progress hears of each
// key and key ring looked at, and of the holdings read of one held by many.
void BuildKeysAndHoldersTable(TTable& table, std::int32_t keySystem, bool showDefect, bool deptFilter,
                              const std::string& department, const TWorkProgress& progress = {});
// Key order: the first row of each key shows its name in bold; later rows hide the name and the locking system.
void MarkKeyGroups(TTable& table);
// Person order: the columns exchanged so that the holder leads, the body sorted by holder name and id, and each
// holder's name, department and number shown only in its first row. progress hears of the holdings' sort keys made.
void SortTableByHolders(TTable& table, const TWorkProgress& progress);
void SortTableByHolders(TTable& table);

} // namespace keysandholders
