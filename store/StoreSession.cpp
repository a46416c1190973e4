#include "store/StoreSession.h"

#include "foundation/ItemListUnit.h"

TStoreSession& storeSession()
{
    // Never destroyed: objects with static lifetime (the program's rights object) still reach it at exit.
    static TStoreSession* const session = new TStoreSession;
    return *session;
}

void resetStoreSession()
{
    TStoreSession& s = storeSession();
    s = TStoreSession{};
    s.RecentlySavedIds = std::make_unique<TItemList>();
}
