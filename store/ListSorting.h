#pragma once
// Sort keys of record lists. Each kind may sort its names naturally (room 5 before room 12) and may have a sort
// mode: mode 2 puts the locking number ("k603") first, mode 1 of doors and cylinders orders by position ("pos").
// The logged-in user's "ViewSort" setting holds both per kind.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

extern std::array<bool, 256> NaturalSortKinds;
extern std::array<std::int32_t, 256> KindSortMode;

// (out key, id, kind, list text, with mother, mother id, mother list text, out mother key). An empty kind and list
// text are filled from the record; with mother and mother id 0 the mother is looked up. The mother key stays
// empty without a mother id or mother text.
using TSortKeyBuilder = void (*)(std::string& key, std::int32_t id, std::uint8_t& kind, std::string& listText,
                                 bool withMother, std::int32_t& motherId, std::string& motherListText,
                                 std::string& motherKey);
extern TSortKeyBuilder ListSortKeyBuilder;

void SortKeyDefault(std::string& key, std::int32_t id, std::uint8_t& kind, std::string& listText, bool withMother,
                    std::int32_t& motherId, std::string& motherListText, std::string& motherKey);
void SortKeyByPosition(std::string& key, std::int32_t id, std::uint8_t& kind, std::string& listText, bool withMother,
                       std::int32_t& motherId, std::string& motherListText, std::string& motherKey);

// All kinds back to plain sorting in mode 0.
void ResetViewSort();
// ResetViewSort, then the entries of the logged-in user's "ViewSort" (nothing when nobody is logged in).
void LoadViewSort();
// Applies a "ViewSort" text: tab-separated entries <kind in hex 1..FF>=<"1" natural><mode digit>.
void ApplyViewSortText(std::string_view text);

// The text as sort key of the kind: digit runs padded to 7 digits when the kind sorts naturally.
std::string SortKeyFor(int kind, std::string_view text);
void ApplySortKey(int kind, std::string& text);
// Picks the position builder for doors and cylinders in mode 1, else the default builder.
void SelectSortCompare(int kind);
