/*
 * Decides whether the logged-in user may see a record by finding the building it belongs to and
 * looking that up in the session's hidden lists. Both lists go through one membership test, in
 * which a missing list or the number 0 hides nothing, so a door or person without a building stays
 * visible.
 */
#include "store/UserVisibility.h"

#include "foundation/ItemListUnit.h"
#include "store/CoreGlobals.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"

namespace
{

bool listed(const TItemList* list, std::int32_t value)
{
    return list && value != 0 && list->indexOf(value) >= 0;
}

} // namespace

bool KeySystemHiddenForUser(std::int32_t number)
{
    return listed(storeSession().HiddenKeySystemsOfUser, number);
}

bool BuildingHiddenForUser(std::int32_t building)
{
    return listed(storeSession().HiddenBuildingsOfUser, building);
}

bool ItemAllowedForUser(std::int32_t id)
{
    if (!MainDB)
        return true;
    switch (MainDB->kindOfId(id)) {
    case 2:
        return !BuildingHiddenForUser(id);
    case 3:
    case 5:
        return !BuildingHiddenForUser(MainDB->firstLink(id, 2));
    case 4:
    case 6: {
        std::unique_ptr<TItemList> doors = doorsOfItem(*MainDB, id);
        if (!doors || doors->count() == 0)
            return MainDB->kindOfId(id) == 6;
        // One visible door is enough: an item opening doors in a hidden and in a visible building
        // is allowed.
        for (TItemValue door : *doors)
            if (!BuildingHiddenForUser(MainDB->firstLink(static_cast<std::int32_t>(door), 2)))
                return true;
        return false;
    }
    default:
        return true;
    }
}
