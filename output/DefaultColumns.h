#pragma once
// Catalogue columns of tables, and the default column sets of the person, key,
// door and cylinder lists.
#include <cstdint>
#include <string>
#include <string_view>

class TTableCol;
class TTableCols;

// The column of the catalogue field whose full name is name ("person.name"),
// else a column of that (lower-cased) name whose values come from path
// evaluation. A column without caption yet becomes hidden unless visible; a
// given caption replaces the column's caption. Nil without columns or name.
TTableCol* addField(TTableCols* cols, std::string_view name, std::string_view caption, bool visible);

// The column's value on the record: its catalogue field's value, else the value
// of its name as a path.
std::string ColumnValueOfRecord(const TTableCol* col, std::int32_t record);

// The shared default sets, built on first request and kept for the run (callers
// never free them); each request gives the captions of the language and the
// client's terms of that moment. Nil while the field catalogue cannot be loaded;
// the next request tries again.
TTableCols* DefaultPersonColumns();
TTableCols* DefaultKeyColumns();
TTableCols* DefaultDoorColumns();
TTableCols* DefaultCylinderColumns();
// Frees the sets, so that a test can watch them being built.
void ResetDefaultColumnSetsForTesting();
