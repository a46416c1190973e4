#pragma once
// Merging duplicate keys and cylinders of one locking system: stock keys with equal locking number and links, a
// held key without locking data absorbing the free key of a similar name, and cylinders with equal locking number,
// length and links. Each runs with the whole-database lock, one save, no history lines.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TMiniDB;

// Blanks, control characters, "-", "/" and "_" removed, then upper-cased.
std::string NormalizedKeyName(std::string_view text);
// The one entry (not 0, not own) whose upper-cased display name starts with the upper-cased name followed by its
// end or a byte below 128 that is no ASCII digit or letter; 0 when none or several.
std::int32_t FindUniquePrefixMatch(TMiniDB& db, std::string_view name, std::int32_t own,
                                   const std::vector<std::int32_t>& candidates);
// The one entry with the same normalised display name; 0 when none or several.
std::int32_t FindUniqueSameName(TMiniDB& db, std::string_view name, std::int32_t own,
                                const std::vector<std::int32_t>& candidates);
// How many display names of candidates the searches above read in this process: a merge reading every candidate
// for each held key grows with the square of the keys, which tests watch.
std::int64_t SimilarKeyNamesRead();
// Merges the partner found for the key into it; the partner's entry becomes 0.
void AbsorbSimilarKey(TMiniDB& db, std::int32_t key, std::vector<std::int32_t>& candidates);

// Workers (inside the bulk change); each answers the number of merged-away records.
int MergeKeysOfSameLocking(TMiniDB& db, std::int32_t keySystem);
int MergeKeysOfSimilarName(TMiniDB& db, std::int32_t keySystem);
int MergeCylindersOfSameLockingIn(TMiniDB& db, std::int32_t keySystem);

// The whole tools: the bulk change around the workers; -1 when refused.
int MeldKeys(std::int32_t keySystem);
int MeldKeysBySimilarName(std::int32_t keySystem);
int MergeCylindersOfSameLocking(std::int32_t keySystem);
