/*
 * Connects the database administration window to its interface and passes the logout on to the
 * demo data window.
 */
#include "admin/ui/SpecialFunctionsSetup.h"

#include "admin/ui/DBAdminForm.h"
#include "admin/ui/DemoDataForm.h"
#include "admin/ui/RenameForm.h"
#include "admin/ui/SpecialDeleteForm.h"
#include "shell/DBAdminCommand.h"

namespace
{

class TDBAdminFormService : public IDBAdminForm
{
public:
    void ShowDBAdminForm() override { ::ShowDBAdminForm(); }
};

} // namespace

void CloseSpecialFunctionWindowsAtLogout()
{
    CloseDemoDataFormAtLogout();
}

IDBAdminForm& dbAdminFormService()
{
    // Made on the first call; callers share it and must not delete it.
    static TDBAdminFormService service;
    return service;
}
