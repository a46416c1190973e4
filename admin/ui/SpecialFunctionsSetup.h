#pragma once
// Fills the administration service's slots of the special functions, the demo records and the mass renaming, and
// offers the field operations window for the hidden menu entry.
class IDBAdminForm;
struct TAdminViewSlots;

void InstallSpecialFunctionWindows(TAdminViewSlots& windows);
IDBAdminForm& dbAdminFormService();
// The logout: the windows that stay open beside the pages (the demo records) close.
void CloseSpecialFunctionWindowsAtLogout();
