#pragma once
// The file dialogs of inventory taking and its two entries of the administration service.
struct TAdminViewSlots;

void InstallInventoryTaking(TAdminViewSlots& views);
