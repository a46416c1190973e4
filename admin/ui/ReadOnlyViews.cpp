/*
 * Fills the administration's view slots by letting each of the four read-only windows install
 * itself into the same table.
 */
#include "admin/ui/ReadOnlyViews.h"

#include "admin/ui/AdminViewSlots.h"
#include "admin/ui/ChangeLogForm.h"
#include "admin/ui/KeysAndHoldersFrameUnit.h"
#include "admin/ui/PlanForm.h"
#include "admin/ui/RelationsForm.h"

void InstallReadOnlyViews(TAdminViewSlots& views)
{
    InstallPlanForm(views);
    InstallRelationsForm(views);
    InstallKeysAndHolders(views);
    InstallChangeLogForm(views);
}
