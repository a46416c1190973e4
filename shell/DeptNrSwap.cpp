/*
 * Exchanges two text fields of every person record in a single pass, with a wait panel open
 * throughout. Write access comes first, then the check for another lock holder, then the reload,
 * so the values swapped are read after access was gained.
 */
#include "shell/DeptNrSwap.h"

#include "foundation/ItemListUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/WaitPanelUnit.h"
#include "shell/UnitCV100Win.h"
#include "store/ItemKinds.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"

#include <string>

namespace
{
constexpr int kPumpEvery = 128;
} // namespace

bool SwapDeptAndNr(TMiniDB& db)
{
    const auto wait = openWaitPanel({});
    ProcessMessagesCounted();
    TWriteAccess access(db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    if (const TItemsLock* locks = db.itemsLock()) {
        const std::string holder = locks->findOtherHolder();
        if (!holder.empty()) {
            access.end();
            ShowExclusiveAccessRefused(holder);
            return false;
        }
    }
    db.reloadDB();
    TUpdateBracket update(db);
    TItemList ids;
    db.listIdsOfClass(kKindPerson, ids);
    for (int i = 0; i < ids.count(); ++i) {
        if (i % kPumpEvery == 0)
            ProcessMessagesCounted();
        const std::int32_t id = ids.get(i);
        // Both values are read before either is written; otherwise the second write would copy the
        // first back. A second run restores the old state.
        const std::string department = db.getField(id, "Abt");
        const std::string number = db.getField(id, "Nr");
        db.setField(id, "Abt", number);
        db.setField(id, "Nr", department);
    }
    return true;
}
