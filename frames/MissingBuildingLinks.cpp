/*
 * Drops a record's link to its first building when that building is not among the active ones,
 * working only with write access held and no other lock holder found.
 */
#include "frames/MissingBuildingLinks.h"

#include "foundation/ItemListUnit.h"
#include "store/ItemKinds.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

int RemoveLinksToMissingBuildings(TMiniDB& db, std::uint8_t kind)
{
    TWriteAccess access(db);
    if (!access.held())
        return -1;
    if (const TItemsLock* locks = db.itemsLock(); locks && !locks->findOtherHolder().empty())
        return -1;
    (void)db.reloadDB();
    // Both lists are read after the reload, so they match each other.
    TItemList buildings;
    (void)db.listActiveIdsOfClass(kKindBuilding, buildings);
    TItemList records;
    (void)db.listActiveIdsOfClass(kind, records);
    int count = 0;
    {
        // One save for all changes, when the bracket ends.
        TUpdateBracket update(db);
        for (const TItemValue value : records) {
            const auto id = static_cast<std::int32_t>(value);
            const std::int32_t first = db.firstLink(id, kKindBuilding);
            // A record without a building has 0 here; further building links of a record are not
            // looked at.
            if (first == 0 || buildings.indexOf(first) >= 0)
                continue;
            ++count;
            db.unlink(id, first, kind, kKindBuilding);
        }
    }
    return count;
}
