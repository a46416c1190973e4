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
    s = TStoreSession{};
    s.RecentlySavedIds = std::make_unique<TItemList>();
}
