#pragma once
// Key types ("kt" 1..9: ES, GS, HGS, HS, GHS, OGS, GFS, I, M), the general master key of a locking system, and
// which keys open a door or cylinder.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TGroupLinks;
class TItemList;
class TStringList;

constexpr int kGeneralMasterKeyType = 5;

// The abbreviation of the key's type in the UI language; empty for no type.
std::string KeyTypeAbbrev(std::int32_t key);
// 1..9 from an abbreviation (2 to 5 characters, first word, any case) or a full German word; else 0.
int ParseKeyType(std::string_view text);
// The first active key of type 5 in the locking system; 0 for none or system 0.
std::int32_t GeneralMasterKeyOf(std::int32_t keySystem);

// Direct keys, keys of the cylinders with their groups, optionally the general master keys and the key rings of
// the keys found. The caller owns the list.
std::unique_ptr<TItemList> KeysOpeningItem(std::int32_t item, bool withGeneralMasterKeys, bool withKeyRings);
// The same through group links read once for many items.
std::unique_ptr<TItemList> KeysOpeningItem(std::int32_t item, bool withGeneralMasterKeys, bool withKeyRings,
                                           TGroupLinks& groupLinks);

// "alle von <system>" for a general master key; else the sorted list texts of the doors it opens (each once), or
// "-" when there are none.
std::unique_ptr<TStringList> DoorsOfKeyText(std::int32_t key);
void AssignDoorsOfKeyText(std::int32_t key, TStringList& list);

// Links the key with every active cylinder of its locking system whose "k603" equals the locking number; answers
// the number of new links.
int LinkCylindersByK603(std::int32_t key, std::string_view lockingNumber);
