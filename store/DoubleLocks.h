#pragma once
// Double locks: a rule of the client that the keys belonging to one double-lock record (kind 67) must never be held
// together by one holder, as with the two keys of a two-person lock. The handover asks before it issues a key. A
// double lock lists its member keys under link kind 16, each key its double locks under link kind 67; a key ring
// (kind 14) lists its keys under link kind 4, a holder its keys under 4 and its key rings under 14. Every routine
// reads MainDB.
#include <cstdint>
#include <memory>

class TItemList;

// The record's keys followed by its key rings; empty for record 0. The caller owns the list.
std::unique_ptr<TItemList> KeysAndKeyRings(std::int32_t record);
// Appends the keys of every key ring in the list, in list order; the rings stay in the list.
void ExpandKeyRings(TItemList& ids);
// The first double lock that two different entries of the ids (plus extraId when not 0; key rings opened up,
// duplicates removed) belong to; 0 when none.
std::int32_t FindDoubleLockFor(const TItemList& ids, std::int32_t extraId);
// FindDoubleLockFor over the holder's keys and key rings plus the extra ids (the keys about to be issued), with the
// holder itself as extra id.
std::int32_t DoubleLockOfItem(std::int32_t holder, const TItemList* extraIds);
