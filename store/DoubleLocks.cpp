/*
 * Finds out whether a set of keys would bring two members of one double lock together. A holder's
 * keys and rings are gathered, the extra ids join them, rings are opened into their keys, and the
 * resulting ids are then tested in pairs through their double-lock links. With no open database
 * the lists stay as they are and the answer is 0.
 */
#include "store/DoubleLocks.h"

#include "foundation/ItemListUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"

namespace
{

constexpr std::uint8_t kLinkDoubleLockMembers = 16;

TMiniDB* doubleLocksDb()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

} // namespace

std::unique_ptr<TItemList> KeysAndKeyRings(std::int32_t record)
{
    auto ids = std::make_unique<TItemList>();
    TMiniDB* db = doubleLocksDb();
    if (!db || record == 0)
        return ids;
    db->getLinks(record, kKindKey, *ids);
    TItemList rings;
    db->getLinks(record, kKindKeyRing, rings);
    (void)ids->addList(&rings);
    return ids;
}

void ExpandKeyRings(TItemList& ids)
{
    TMiniDB* db = doubleLocksDb();
    if (!db)
        return;
    // Only the entries present before: keys appended here are not rings.
    const int count = ids.count();
    for (int i = 0; i < count; ++i) {
        const auto id = static_cast<std::int32_t>(ids.get(i));
        if (id != 0 && db->getClass(id) == kKindKeyRing)
            (void)ids.addList(getLinkedKeys(*db, id).get());
    }
}

std::int32_t FindDoubleLockFor(const TItemList& ids, std::int32_t extraId)
{
    TMiniDB* db = doubleLocksDb();
    if (!db)
        return 0;
    TItemList work;
    (void)work.addList(&ids);
    // Added before the expansion, so an extra id that is a key ring is opened up as well.
    if (extraId != 0)
        (void)work.add(extraId);
    ExpandKeyRings(work);
    // The pair test below compares positions, not ids: a key held both directly and on a ring
    // would otherwise count as its own partner.
    work.removeDuplicates();

    TItemList doubleLocks;
    for (int i = 0; i < work.count(); ++i) {
        const auto entry = static_cast<std::int32_t>(work.get(i));
        if (entry == 0)
            continue;
        db->getLinks(entry, kKindDoubleLock, doubleLocks);
        for (TItemValue value : doubleLocks) {
            const auto doubleLock = static_cast<std::int32_t>(value);
            for (int j = 0; j < work.count(); ++j) {
                const auto other = static_cast<std::int32_t>(work.get(j));
                // With ids 5 and 9 both members of double lock 70, entry 5 yields 70, the inner
                // loop reaches 9, and 70 is returned.
                if (j != i && other != 0 && db->isLinked(doubleLock, kLinkDoubleLockMembers, other))
                    return doubleLock;
            }
        }
    }
    return 0;
}

std::int32_t DoubleLockOfItem(std::int32_t holder, const TItemList* extraIds)
{
    std::unique_ptr<TItemList> ids = KeysAndKeyRings(holder);
    (void)ids->addList(extraIds);
    return FindDoubleLockFor(*ids, holder);
}
