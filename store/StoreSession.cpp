#include "store/StoreSession.h"

#include "foundation/ItemListUnit.h"

TStoreSession& storeSession()
{
    static TStoreSession session;
    return session;
}

void resetStoreSession()
{
    TStoreSession& s = storeSession();
    std::unique_ptr<TItemList> saved = std::move(s.RecentlySavedIds);
    if (saved)
        saved->clear();
    s = TStoreSession{};
    s.RecentlySavedIds = std::move(saved);
}
