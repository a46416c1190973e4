#pragma once
// The file dialogs of inventory taking.
void InstallInventoryTaking();
