#pragma once
// Display names and list texts of the program's item kinds, installed into the database per kind, the alternative
// list layouts the views switch to, and a few text builders around names.
//
// A list formatter's mode: '\0' name only; '(' and '[' the detail in brackets; any other character stands between
// name and detail (the list-text cache asks with TAB so that lists can show the detail in a column).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TMiniDB;
class TQStringList;
class TStringList;

std::string CombineDetail(std::string_view name, std::string_view detail, char mode);

// Name builder of kinds 2, 4, 6 and 14: "n", with " [n2]" when "n2" is set; empty when "n" is empty.
std::string NameWithN2(TMiniDB& db, std::int32_t id, const TQStringList& fields, std::uint8_t kind);

// Installed list formatters.
std::string DoorDetailName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);
std::string KeyDetailName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);
std::string PersonDetailName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);
std::string NameWithKeySystem(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);

// Alternative list formatters.
std::string PersonDeptFirstName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);
std::string PersonNrFirstName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);
std::string PersonWithFirmName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);
std::string CylinderWithK603Name(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);
std::string DoorWithCylinderName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);
std::string KeyWithK603Name(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);
std::string KeyWithAreaName(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);

std::string AppendBracketSuffix(std::string_view text, std::string_view suffix);
// "romn" and "rom" of the record, trimmed.
std::string RoomText(std::int32_t id);
// The display names of the record's keys (and key rings), with " (<locking system>)" when asked; the key id as
// each line's object; ordered by the keys' sort keys, duplicates kept.
std::unique_ptr<TStringList> KeyNamesList(std::int32_t record, bool withKeySystem, bool withKeyRings);
std::string KeyNamesText(std::int32_t record, bool withKeySystem, bool withKeyRings);
