#pragma once
// Offers the field operations window for the hidden menu entry.
class IDBAdminForm;

IDBAdminForm& dbAdminFormService();
// The logout: the windows that stay open beside the pages (the demo records) close.
void CloseSpecialFunctionWindowsAtLogout();
