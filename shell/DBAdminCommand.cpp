/*
 * Opens the administration window after a chain of checks with a database reload between them; a
 * check that fails ends the command.
 */
#include "shell/DBAdminCommand.h"

#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"

void DBAdmin1Command()
{
    if (!CheckLoggedInAndSaved() || ActiveInputPending())
        return;
    ReloadDatabase();
    if (RightDenied(gUserAuth, UserCanEditSystems))
        return;
    if (IDBAdminForm* form = serviceOrNotice<IDBAdminForm>())
        form->ShowDBAdminForm();
}
