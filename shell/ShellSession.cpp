#include "shell/ShellSession.h"

#include "shell/UserAuthUnit.h"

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
    resetStoreSession();
}
