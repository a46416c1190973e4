#pragma once
// User passwords and the client's password policy. Users are records of kind 1. A password is kept only as a salted,
// slow digest (Argon2id, in the libsodium string form beginning "$argon2id$") in the user's "pw2". Older data files
// carry the earlier SHA-1 digest in "pw2" or the password itself in "pw"; both are still accepted at login and
// replaced by the new digest as soon as that user logs in successfully.
#include <cstdint>
#include <string>
#include <string_view>

class TMiniDB;
class TStringList;

// The framing texts of the earlier digest: A is a letter and a digit, B one letter, C a two-byte UTF-8 character and
// a letter. Digests made with other values cannot be checked.
struct TPasswordFraming {
    std::string a;
    std::string b;
    std::string c;
};

TPasswordFraming defaultPasswordFraming();
TPasswordFraming passwordFraming();
void setPasswordFraming(TPasswordFraming framing);
// Takes the settings "PwFrameA", "PwFrameB" and "PwFrameC" when set (an empty one keeps its default).
void applyPasswordFramingSettings();

// The earlier digest: 80 lower-case hex digits, SHA-1 of A + P + B, then SHA-1 of P' + C (P' is P with the letter
// "A" + (byte length mod 16) inserted after its second byte when it has more than 2 bytes).
std::string PasswordHash(std::string_view password);

// A new salted Argon2id digest; empty when it cannot be made.
std::string PasswordDigest(std::string_view password);
// New digests at the least cost Argon2id takes instead of its interactive limits (64 MiB, two passes), for tests
// that make and check many passwords; a check takes the cost written in the digest, so both kinds keep verifying.
void setLeastPasswordDigestCostForTesting(bool least);

// Stores the digest of the password in the user's "pw2" and removes "pw". The caller holds write access and the
// record lock, as for any change of the record. False (record unchanged) when the password is empty, the record
// does not exist or no digest could be made.
[[nodiscard]] bool SetUserPassword(TMiniDB& db, std::int32_t userId, std::string_view password);

// True when the user has a stored password of any form. A user without one cannot log in: the first login must
// set a password.
bool UserHasPassword(TMiniDB& db, std::int32_t userId);

// Checks a typed password against the user's stored one (compared in constant time): the digest in "pw2", or for
// older records the password in "pw" (letter case ignored). A user without a stored password is refused. After a
// successful check of an older form the new digest replaces it under the write protocol, unless the database is
// not in its normal state or mayUpgrade is false (the program's read-only mode); a failed upgrade keeps the login
// and is logged.
bool CheckUserPassword(TMiniDB& db, std::int32_t userId, std::string_view typed, bool mayUpgrade = true);

// Minimum length (UTF-16 code units) and minimum numbers of lower-case letters, capitals, digits and special
// characters, from the settings record's "PwLen", "PwLow", "PwCap", "PwDig" and "PwSpc".
struct TPasswordPolicy {
    std::int32_t length = 0;
    std::int32_t lower = 0;
    std::int32_t capitals = 0;
    std::int32_t digits = 0;
    std::int32_t special = 0;
    bool operator==(const TPasswordPolicy&) const = default;
};

// False (all 0) when no database is open; a missing settings record or value reads as 0. Creates nothing.
bool LoadPasswordPolicy(TMiniDB* db, TPasswordPolicy& policy);
// Writes the five values into the settings record, made when missing; false when no database is open, the database
// is not in its normal state (it would never be saved) or the write access was refused.
bool SavePasswordPolicy(TMiniDB* db, const TPasswordPolicy& policy);
// Counted per UTF-16 code unit: "0"-"9" digit, "A"-"Z" capital, "a"-"z" lower-case, any other unit below 256
// special, a unit of 256 or above lower-case, capital and special at once.
bool PasswordMeetsPolicy(std::string_view password, const TPasswordPolicy& policy);

// True for an item of a stored password ("pw" or "pw2", key compared without regard to case).
bool isPasswordItem(std::string_view item);

// Writes the database's lines to a copy that leaves this place (a monthly snapshot, a sandbox) without the legacy
// clear-text "pw" items. A user whose only password was such an item keeps it as a digest in "pw2", so that the copy
// neither shows the password nor lets anybody set a first one. The caller holds the write access.
[[nodiscard]] bool saveCopyWithoutClearPasswords(TMiniDB& db, const std::string& path);
