/*
 * Checks, stores and upgrades user passwords, and loads, saves and applies the rules for new ones.
 * CheckUserPassword() picks its test by the form found in the user's record; when an older form
 * matches, it hands over to upgradeStoredPassword(), which goes through SetUserPassword() to
 * PasswordDigest(). PasswordHash() rebuilds the earlier digest from framing texts held in one
 * global, so settings that differ from the defaults must be applied before the first login against
 * such a digest. saveCopyWithoutClearPasswords() turns clear items into digests with the same
 * PasswordDigest().
 */
#include "store/Passwords.h"

#include "foundation/SLUnit.h"
#include "foundation/SettingsFiles.h"
#include "foundation/Sha1.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/Utf16.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoredValue.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace
{

constexpr std::string_view kDigestPrefix = "$argon2id$";

// Read at each PasswordHash() call, so a change decides at once which earlier digests still match.
TPasswordFraming g_framing = defaultPasswordFraming();
bool g_leastDigestCost = false;

// equalInConstantTime(), verifyNewDigest() and PasswordDigest() ask this before they use
// libsodium; a failed start therefore refuses the password or yields no digest.
bool sodiumReady()
{
    // sodium_init() returns 0 on success, 1 when already initialised and -1 on failure. The static
    // keeps the first answer for the whole run, a failure included.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isNewDigest(std::string_view stored)
{
    return stored.substr(0, kDigestPrefix.size()) == kDigestPrefix;
}

// Equality that takes the same time wherever the texts differ, also when their lengths differ: both sides are
// reduced to fixed-size keyed hashes first.
bool equalInConstantTime(std::string_view a, std::string_view b)
{
    if (!sodiumReady())
        return false;
    // The key is drawn anew for each call and dropped afterwards, so the two hashes can be
    // compared only with each other.
    std::array<unsigned char, crypto_generichash_KEYBYTES> key{};
    randombytes_buf(key.data(), key.size());
    std::array<unsigned char, crypto_generichash_BYTES> ha{}, hb{};
    crypto_generichash(ha.data(), ha.size(), reinterpret_cast<const unsigned char*>(a.data()), a.size(), key.data(),
                       key.size());
    crypto_generichash(hb.data(), hb.size(), reinterpret_cast<const unsigned char*>(b.data()), b.size(), key.data(),
                       key.size());
    // Both hashes have the same fixed size, as sodium_memcmp() needs; it looks at every byte
    // instead of stopping at the first difference.
    return sodium_memcmp(ha.data(), hb.data(), ha.size()) == 0;
}

bool verifyNewDigest(const std::string& stored, std::string_view typed)
{
    // crypto_pwhash_STRBYTES includes the terminating zero, so a real digest is shorter than that;
    // a longer text is refused before it reaches the library.
    if (!sodiumReady() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
}

// Replaces an older stored form by the new digest. Reloads first and gives up when the stored form changed
// meanwhile (another workstation set a new password), so that nothing is overwritten unseen.
void upgradeStoredPassword(TMiniDB& db, std::int32_t userId, std::string_view typed, const std::string& oldPw2,
                           const std::string& oldPw)
{
    constexpr std::string_view routine = "Passwords.upgradeStoredPassword()";
    const std::string user = "user " + std::to_string(userId);
    // The upgrade is optional: each early return leaves the older form in place, and the login
    // stands because CheckUserPassword() does not look at the outcome.
    if (db.loadState() != TMiniDB::kLoadOk)
        return;
    TWriteAccess access(db);
    if (!access.held()) {
        logStatus(2, Status::NotChanged, routine, "no write access, older password form kept", user);
        return;
    }
    // Read the record afresh from the file, not from the copy this workstation selected before.
    db.releaseCurrent();
    (void)db.reloadDB();
    // This comparison has to follow the reload: before it, the fields could still be the ones the
    // caller already read.
    if (db.getField(userId, "pw2") != oldPw2 || db.getField(userId, "pw") != oldPw) {
        access.end();
        logStatus(2, Status::NotChanged, routine, "password changed meanwhile", user);
        return;
    }
    TRecordLock lock(db, userId, false, access);
    if (!lock.locked()) {
        logStatus(2, Status::NotChanged, routine, "user record in use, older password form kept", user);
        return;
    }
    // The bracket is ended before the lock and the write access are given up, so the change is
    // complete before another workstation can take the record.
    TUpdateBracket update(db);
    const bool done = SetUserPassword(db, userId, typed);
    update.end();
    lock.unlock();
    access.end();
    if (done)
        logStatus(1, Status::Ok, routine, "older password form replaced", user);
    else
        logStatus(4, Status::Error, routine, "digest could not be made", user);
}

} // namespace

TPasswordFraming defaultPasswordFraming()
{
    // The last escape ends before "t" because that is no hex digit; a letter from a to f there
    // would be read as part of the escape.
    return {"Q7", "k", "\xC3\xA9t"};
}

TPasswordFraming passwordFraming()
{
    return g_framing;
}

void setPasswordFraming(TPasswordFraming framing)
{
    g_framing = std::move(framing);
}

void applyPasswordFramingSettings()
{
    // Starts from the defaults, not from the framing in force, so a setting emptied since the last
    // call returns to its default.
    TPasswordFraming framing = defaultPasswordFraming();
    for (auto [name, target] :
         {std::pair{"PwFrameA", &framing.a}, {"PwFrameB", &framing.b}, {"PwFrameC", &framing.c}}) {
        std::string value = getSettingValue(0, name);
        if (!value.empty())
            *target = std::move(value);
    }
    setPasswordFraming(std::move(framing));
}

std::string PasswordHash(std::string_view password)
{
    const TPasswordFraming& f = g_framing;
    std::string first = f.a;
    first.append(password);
    first.append(f.b);
    std::string second(password);
    // Example: "abc" has 3 bytes, 'A' + 3 is 'D', and the second text becomes "abDc"; with 16
    // bytes the letter is 'A' again. Bytes are counted, not characters, so the insertion may fall
    // inside a UTF-8 sequence, and must, for stored digests to match.
    if (password.size() > 2)
        second.insert(2, 1, static_cast<char>('A' + password.size() % 16));
    second.append(f.c);
    std::string digest = sha1DigestToHex(sha1OfStr(first)) + sha1DigestToHex(sha1OfStr(second));
    // Both buffers contain the password. Unlike a plain memset() before destruction,
    // sodium_memzero() is not optimised away.
    sodium_memzero(first.data(), first.size());
    sodium_memzero(second.data(), second.size());
    return digest;
}

std::string PasswordDigest(std::string_view password)
{
    if (!sodiumReady())
        return {};
    std::array<char, crypto_pwhash_STRBYTES> out{};
    const unsigned long long passes =
        g_leastDigestCost ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const std::size_t memory = g_leastDigestCost ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // Argon2id fails here mainly when its working memory cannot be had, hence the status. Callers
    // must treat the empty result as "no digest" and not store it.
    if (crypto_pwhash_str(out.data(), password.data(), password.size(), passes, memory) != 0) {
        logStatus(4, Status::OutOfMemory, "Passwords.PasswordDigest()");
        return {};
    }
    // The library ends its text with a zero inside the larger buffer; the constructor stops there,
    // so no padding gets into the record.
    return std::string(out.data());
}

void setLeastPasswordDigestCostForTesting(bool least)
{
    g_leastDigestCost = least;
}

bool SetUserPassword(TMiniDB& db, std::int32_t userId, std::string_view password)
{
    // The login never accepts an empty typed password: its digest would lock the user out.
    if (password.empty() || !db.selectRecord(userId))
        return false;
    // Made before any field is touched, so that a failure leaves the old password usable.
    const std::string digest = PasswordDigest(password);
    if (digest.empty())
        return false;
    db.setField(userId, "pw2", digest);
    db.deleteField(userId, "pw");
    return true;
}

bool UserHasPassword(TMiniDB& db, std::int32_t userId)
{
    return !db.getField(userId, "pw2").empty() || !db.getField(userId, "pw").empty();
}

bool CheckUserPassword(TMiniDB& db, std::int32_t userId, std::string_view typed, bool mayUpgrade)
{
    const std::string pw2 = db.getField(userId, "pw2");
    // The new form is recognised by its prefix and needs no upgrade, so mayUpgrade plays no part
    // on this path.
    if (isNewDigest(pw2))
        return verifyNewDigest(pw2, typed);
    // "pw" counts only while "pw2" is empty; a user with an earlier digest is not also let in by a
    // clear password left in the record.
    const std::string pw = pw2.empty() ? db.getField(userId, "pw") : std::string();
    bool accepted = false;
    if (!pw2.empty())
        accepted = equalInConstantTime(PasswordHash(typed), pw2);
    else if (!pw.empty())
        accepted = equalInConstantTime(upperCaseQuick(std::string(typed)), upperCaseQuick(pw));
    // The values just checked go along, so that the upgrade can tell whether the stored password
    // is still the one that was accepted.
    if (accepted && mayUpgrade)
        upgradeStoredPassword(db, userId, typed, pw2, pw);
    return accepted;
}

bool LoadPasswordPolicy(TMiniDB* db, TPasswordPolicy& policy)
{
    // Reset first, so that every exit, also the one with false, leaves no values of an earlier
    // policy.
    policy = {};
    if (!db || !db->isOpen())
        return false;
    const std::int32_t id = db->findSettingsRecord();
    if (id > 0) {
        policy.length = db->getIntField(id, "PwLen");
        policy.lower = db->getIntField(id, "PwLow");
        policy.capitals = db->getIntField(id, "PwCap");
        policy.digits = db->getIntField(id, "PwDig");
        policy.special = db->getIntField(id, "PwSpc");
    }
    return true;
}

bool SavePasswordPolicy(TMiniDB* db, const TPasswordPolicy& policy)
{
    // A database that is not in its normal state is never saved: say so instead of answering success.
    if (!db || !db->isOpen() || db->loadState() != TMiniDB::kLoadOk)
        return false;
    // Makes the record when it is missing. Its id is not kept, because the reload below may bring
    // in another state of the file; the record is looked up again after it.
    if (db->getSettingsRecord(true) == 0)
        return false;
    TWriteAccess access(*db);
    if (!access.held())
        return false;
    db->releaseCurrent();
    (void)db->reloadDB();
    const std::int32_t id = db->findSettingsRecord();
    if (id > 0) {
        TUpdateBracket update(*db);
        db->setIntField(id, "PwLen", policy.length);
        db->setIntField(id, "PwLow", policy.lower);
        db->setIntField(id, "PwCap", policy.capitals);
        db->setIntField(id, "PwDig", policy.digits);
        db->setIntField(id, "PwSpc", policy.special);
    }
    return id > 0;
}

bool PasswordMeetsPolicy(std::string_view password, const TPasswordPolicy& policy)
{
    const std::u16string text = utf8ToUtf16(password);
    // The size is widened to a signed type: compared as unsigned, a negative minimum would become
    // huge and refuse every password.
    if (static_cast<std::int64_t>(text.size()) < policy.length)
        return false;
    std::int32_t lower = 0, capitals = 0, digits = 0, special = 0;
    // Example: "Ab1é" gives one capital, one lower-case letter, one digit and one special, since é
    // is 233 and below 256. "Ж" (1046) adds one to three counts but only one to the length.
    for (char16_t unit : text) {
        if (unit >= u'0' && unit <= u'9') {
            ++digits;
        } else if (unit >= u'A' && unit <= u'Z') {
            ++capitals;
        } else if (unit >= u'a' && unit <= u'z') {
            ++lower;
        } else if (unit < 256) {
            ++special;
        } else {
            ++lower;
            ++capitals;
            ++special;
        }
    }
    return lower >= policy.lower && capitals >= policy.capitals && digits >= policy.digits && special >= policy.special;
}

bool isPasswordItem(std::string_view item)
{
    const std::string_view key = item.substr(0, item.find('='));
    // Only the item's side is lowered, so the names passed in must be lower-case. The cast matters
    // because std::tolower() is undefined for negative char values.
    auto is = [key](std::string_view name) {
        return key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    };
    // Without "=" the key above is the whole item; this test keeps a bare "pw" from counting as a
    // password.
    return item.find('=') != std::string_view::npos && (is("pw") || is("pw2"));
}

namespace
{

// The line without its clear "pw"; with a digest of it when the line had no "pw2". Unchanged without "pw".
std::string lineWithoutClearPassword(const std::string& line)
{
    TQStringList items;
    items.setCommaText(line);
    std::string clear;
    bool hadClear = false, hasDigest = false;
    // Runs backwards so that erasing leaves the indexes still to come valid. With several "pw"
    // items the first in the line is read last, and its value is the one kept.
    for (int i = items.count() - 1; i >= 0; --i) {
        const std::string& item = items.strings(i);
        if (!isPasswordItem(item))
            continue;
        // isPasswordItem() has settled the key, so "=" at index 2 means "pw" and anything else
        // "pw2".
        if (item.find('=') == 2) {
            hadClear = true;
            clear = decodeStoredValue(std::string_view(item).substr(3));
            items.erase(i);
        } else {
            // "pw2=" alone is 4 characters long; only a longer item holds a value.
            hasDigest = hasDigest || item.size() > 4;
        }
    }
    if (!hadClear)
        return line;
    // An existing "pw2" wins, as at login. If no digest can be made, the clear item is still left
    // out and the user has no password in the copy.
    if (!clear.empty() && !hasDigest) {
        const std::string digest = PasswordDigest(clear);
        if (!digest.empty())
            items.add("pw2=" + encodeStoredValue(digest));
    }
    return items.commaText();
}

} // namespace

bool saveCopyWithoutClearPasswords(TMiniDB& db, const std::string& path)
{
    const TQStringList* lines = db.recordList();
    if (!lines || path.empty())
        return false;
    TStringList copy;
    copy.setCapacity(lines->count());
    for (int i = 0; i < lines->count(); ++i) {
        const std::string& line = lines->strings(i);
        // Cheap test first: most lines carry no password at all.
        bool mayCarry = false;
        // Looks for a "w" right before any "=". In "i=5,pw=abc" the "=" at 1 fails and the one at
        // 6 passes. A key that merely ends in "w" passes too, but then lineWithoutClearPassword()
        // returns the line unchanged.
        for (std::size_t at = 0; !mayCarry && (at = line.find('=', at)) != std::string::npos; ++at)
            mayCarry = at >= 2 && (line[at - 1] == 'w' || line[at - 1] == 'W');
        // The first two lines are copied as they stand, and every line keeps its position.
        copy.add(mayCarry && i >= 2 ? lineWithoutClearPassword(line) : line);
    }
    return saveToFile_asAnsi(&copy, path);
}
