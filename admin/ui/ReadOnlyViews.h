#pragma once
// The read-only views of the administration menu: the locking plan, the relations, the keys and their holders and
// the detailed change log. Fills their slots of the administration service.
struct TAdminViewSlots;

void InstallReadOnlyViews(TAdminViewSlots& views);
