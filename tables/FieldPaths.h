#pragma once
// Values of dotted field paths such as "door.lock.keysystem": each class word steps from a record to a linked one
// (or to the record of that kind in a record set), and the last word names a catalogue field of the record reached.
// A record set holds one record id per item kind (entry 5 the key holder, 8 the key cabinet, ...), or is nil.
#include "foundation/ItemListUnit.h"

#include <cstdint>
#include <string>
#include <string_view>

// The path's value on the record; "" for record 0.
std::string ValueOfPath(std::int32_t record, std::string_view path, const TIdsByKind* recordsByKind);
// A placeholder's value: "item." and the record's own class word read the record, another class word the record
// set's record of that kind, a leading "." the record itself; a head that is no class word reads the whole path.
std::string FieldValueOfPath(std::string_view path, std::int32_t record, const TIdsByKind* recordsByKind);
