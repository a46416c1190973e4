#pragma once
// Making, removing and renaming double-lock pairs (records of kind 67 listing their two keys under link kind 16,
// each key listing its pairs under link kind 67). Every change needs the key-edit right for the keys concerned:
// a pair changes the key records and the rule that guards every issue. Read-only and time-travel modes refuse
// through the same right test.
#include <cstdint>
#include <string_view>

class QWidget;

// The answers of LinkDoubleLock and UnlinkDoubleLock.
enum TDoubleLockStatus : std::int32_t {
    dlRefused = 0, // no right, write access refused or a record locked at another workstation: nothing changed
    dlDone = 1,
    dlUnchanged = 2, // the pair exists already (link) or there is no such pair (unlink)
    dlInvalid = 3,   // a key 0 or both the same
};

// The double-lock record whose members include both keys; 0 when a or b is 0 or a = b, or there is none.
std::int32_t FindDoubleLock(std::int32_t a, std::int32_t b);
// A new pair named with the remark.
TDoubleLockStatus LinkDoubleLock(std::int32_t a, std::int32_t b, std::string_view remark);
// Removes both keys from their pair; the pair's record stays, without members, and no longer takes part in the rule.
TDoubleLockStatus UnlinkDoubleLock(std::int32_t a, std::int32_t b);
// Stores the pair's remark ("n") under the record's lock; false when refused or not a pair. A wait for the write
// access shows its panel over waitParent, the window the remark was typed in.
bool RenameDoubleLock(std::int32_t doubleLock, std::string_view remark, QWidget* waitParent = nullptr);
