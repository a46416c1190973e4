/*
 * Checks a record against the session's two hidden lists, cheapest test first, so a user with
 * neither list filled costs no lookup.
 */
#include "admin/AdminVisibility.h"

#include "foundation/ItemListUnit.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"
#include "store/UserVisibility.h"

namespace
{

bool anyListed(const TItemList* list)
{
    return list && list->count() > 0;
}

} // namespace

bool ViewShowsItem(std::int32_t id)
{
    const bool hiddenBuildings = anyListed(storeSession().HiddenBuildingsOfUser);
    const bool hiddenSystems = anyListed(storeSession().HiddenKeySystemsOfUser);
    // Also keeps a null MainDB from being dereferenced below; every record then shows.
    if (!MainDB || (!hiddenBuildings && !hiddenSystems))
        return true;
    if (hiddenSystems && KeySystemHiddenForUser(MainDB->getKeySystem(id)))
        return false;
    return !hiddenBuildings || ItemAllowedForUser(id);
}
