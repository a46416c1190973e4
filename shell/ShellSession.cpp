#include "shell/ShellSession.h"

#include "shell/UserAuthUnit.h"
#include "tables/ViewState.h"

TShellSession& shellSession()
{
    static TShellSession session;
    return session;
}

void resetSession()
{
    shellSession() = TShellSession{};
    if (gUserAuth)
        gUserAuth->Reset();
    // The view state's reset includes the store session's.
    resetViewState();
}
