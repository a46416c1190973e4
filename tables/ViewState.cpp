/*
 * Keeps the program's one view state behind a function and reads the user and the recently saved
 * ids from the store session, so those two follow that session's lifetime, not the view state's.
 */
#include "tables/ViewState.h"

#include "foundation/ItemListUnit.h"
#include "store/StoreSession.h"

#include <memory>

namespace
{

std::unique_ptr<TViewState>& instance()
{
    static std::unique_ptr<TViewState> state = std::make_unique<TViewState>();
    return state;
}

} // namespace

std::int32_t TViewState::LoggedInUserId() const
{
    return storeSession().LoggedInUserId;
}

const std::string& TViewState::LoggedInUserName() const
{
    return storeSession().LoggedInUserName;
}

TItemList& TViewState::gSessionItems()
{
    std::unique_ptr<TItemList>& items = storeSession().RecentlySavedIds;
    if (!items)
        items = std::make_unique<TItemList>();
    return *items;
}

void TViewState::rememberSessionItem(std::int32_t id)
{
    // Id 0 means no record and is never listed.
    if (id == 0)
        return;
    TItemList& items = gSessionItems();
    if (items.indexOf(static_cast<TItemValue>(id)) < 0)
        (void)items.add(static_cast<TItemValue>(id));
}

TViewState& viewState()
{
    return *instance();
}

void resetViewState()
{
    // The object itself is replaced, so a reference taken from viewState() earlier dangles; fetch
    // it again after a reset.
    instance() = std::make_unique<TViewState>();
    resetStoreSession();
}

void SetExportMark(std::int32_t building, bool marked)
{
    // A reference to the owning pointer, so that making and freeing the list below change the view
    // state's own member.
    std::unique_ptr<TItemList>& list = viewState().ExportMarkedBuildings;
    if (marked) {
        if (!list)
            list = std::make_unique<TItemList>();
        if (list->indexOf(building) < 0)
            (void)list->add(building);
        return;
    }
    if (!list)
        return;
    (void)list->remove(building);
    if (list->count() == 0)
        list.reset();
}

bool ExportMarked(std::int32_t building)
{
    const std::unique_ptr<TItemList>& list = viewState().ExportMarkedBuildings;
    // The pointer is tested first because no list exists while nothing is marked.
    return list && list->indexOf(building) >= 0;
}
