/*
 * Finds, makes, dissolves and renames the records that tie two keys together as a double lock.
 * Each change tests its arguments and the key-edit right first, then takes write access, reloads
 * the database and locks the records, and writes last, inside an update bracket. Linking and
 * unlinking search for the pair twice, since the reload can bring in changes from elsewhere.
 */
#include "handover/DoubleLockEdit.h"

#include "foundation/ItemListUnit.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"

#include <string>
#include <vector>

namespace
{

constexpr std::uint8_t kLinkMembers = 16; // a double lock's list of its keys

// The key-edit right for every key; the first refusal shows its message.
bool mayEditKeys(const std::vector<std::int32_t>& keys)
{
    if (!gUserAuth)
        return false;
    for (std::int32_t key : keys)
        if (gUserAuth->RightDeniedFor(UserCanEditKeys, key, false))
            return false;
    return true;
}

// Write access with a fresh view of the file and the records locked; false (shown, nothing held) when refused.
bool beginChange(TWriteAccess& access, TRecordLockSet& locks, const std::vector<std::int32_t>& records)
{
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    (void)MainDB->reloadDB();
    const std::string conflict = locks.lockRecords(records);
    if (!conflict.empty()) {
        // Locks and write access are given up before the message, so that neither is held while it
        // is shown.
        locks.unlock();
        access.end();
        ShowDbAccessRefused(conflict, false);
        return false;
    }
    return true;
}

} // namespace

std::int32_t FindDoubleLock(std::int32_t a, std::int32_t b)
{
    if (a == 0 || b == 0 || a == b || !MainDB)
        return 0;
    TItemList pairs;
    MainDB->getLinks(a, kKindDoubleLock, pairs);
    // The links of a give its pairs with every partner, so each pair's own member list must name
    // both keys: with pairs {a, c} and {a, b}, the first is passed over because b is not in it.
    for (TItemValue pair : pairs)
        if (MainDB->isLinked(static_cast<std::int32_t>(pair), kLinkMembers, a) &&
            MainDB->isLinked(static_cast<std::int32_t>(pair), kLinkMembers, b))
            return static_cast<std::int32_t>(pair);
    return 0;
}

TDoubleLockStatus LinkDoubleLock(std::int32_t a, std::int32_t b, std::string_view remark)
{
    if (a == 0 || b == 0 || a == b || !MainDB)
        return dlInvalid;
    if (FindDoubleLock(a, b) != 0)
        return dlUnchanged;
    if (!mayEditKeys({a, b}))
        return dlRefused;
    TWriteAccess access(*MainDB);
    TRecordLockSet locks(*MainDB);
    if (!beginChange(access, locks, {a, b}))
        return dlRefused;
    // This search sees the reloaded data under the locks; without it, two workstations could each
    // make a pair for the same keys.
    if (FindDoubleLock(a, b) != 0) // made at another workstation meanwhile
        return dlUnchanged;
    TUpdateBracket update(*MainDB);
    const std::int32_t pair = MainDB->newRecord(kKindDoubleLock);
    if (pair == 0)
        return dlRefused;
    if (!remark.empty())
        MainDB->setField(pair, "n", remark);
    MainDB->link(a, pair, kLinkMembers, kKindDoubleLock);
    MainDB->link(b, pair, kLinkMembers, kKindDoubleLock);
    return dlDone;
}

TDoubleLockStatus UnlinkDoubleLock(std::int32_t a, std::int32_t b)
{
    if (a == 0 || b == 0 || a == b || !MainDB)
        return dlInvalid;
    std::int32_t pair = FindDoubleLock(a, b);
    if (pair == 0)
        return dlUnchanged;
    if (!mayEditKeys({a, b}))
        return dlRefused;
    TWriteAccess access(*MainDB);
    TRecordLockSet locks(*MainDB);
    // The pair is locked along with its keys because its member list changes too.
    if (!beginChange(access, locks, {a, b, pair}))
        return dlRefused;
    // Compared with the locked id, not with 0: if pair 40 was replaced by pair 52 meanwhile, the
    // locks cover 40 and nothing may be unlinked.
    if (FindDoubleLock(a, b) != pair) // removed at another workstation meanwhile
        return dlUnchanged;
    TUpdateBracket update(*MainDB);
    MainDB->unlink(a, pair, kLinkMembers, kKindDoubleLock);
    MainDB->unlink(b, pair, kLinkMembers, kKindDoubleLock);
    MainDB->clearLinkAttrs(a, pair, true);
    MainDB->clearLinkAttrs(b, pair, true);
    return dlDone;
}

bool RenameDoubleLock(std::int32_t doubleLock, std::string_view remark, QWidget* waitParent)
{
    if (doubleLock == 0 || !MainDB || MainDB->kindOfId(doubleLock) != kKindDoubleLock)
        return false;
    TItemList members;
    MainDB->getLinks(doubleLock, kLinkMembers, members);
    std::vector<std::int32_t> keys;
    for (TItemValue key : members)
        keys.push_back(static_cast<std::int32_t>(key));
    if (!mayEditKeys(keys))
        return false;
    TWriteAccess access(*MainDB, waitParent);
    TRecordLockSet locks(*MainDB);
    // Only the pair's record is locked, as the keys are read for the right test but not written.
    if (!beginChange(access, locks, {doubleLock}))
        return false;
    TUpdateBracket update(*MainDB);
    // An empty remark is stored as well and so clears the old one, whereas LinkDoubleLock leaves
    // the field unset.
    MainDB->setField(doubleLock, "n", remark);
    return true;
}
