#pragma once
// The key cuts that a cylinder pinning accepts. A pinning is ";"-separated codes, one decimal digit per pin
// chamber: the first code the bottom pins, the next ones the further pin segments. Each chamber offers the sums
// (mod 10) of its first 1, 2, 3... segments; every combination over the chambers is one cut.
#include <string>
#include <string_view>
#include <vector>

class TStringList;

// Clears the lines and fills them with every cut, chamber by chamber in code order. With prefix fields the text is
// field TAB field TAB codes; only the codes count (nothing with fewer than two tabs).
void FillPinningTree(std::string_view text, bool withPrefixFields, TStringList& lines);
// One chamber: recurses over the stacked segments at the position.
void BuildPinningLevel(const std::vector<std::string>& codes, const std::string& prefix, std::size_t position,
                       std::size_t maxLength, TStringList& lines);
