#pragma once
// The shell's part of the session state: whether and how the user logged in, the current record and edit state of
// the users page, the page to return to, the visible optional tabs and the user pick mode. The store's part (the
// logged-in user's id and name, the hidden lists, the records saved since login) is TStoreSession; the keys page's
// record and mode and the person pick mode are in the view state (tables/ViewState.h).
//
// Convention: the members keep the names the program's design gives these values, reached through the accessor,
// e.g. `shellSession().LoggedIn`, `storeSession().LoggedInUserId`. resetSession() returns both parts, the view state
// and the rights object to a just-started program with nobody logged in; tests call it in SetUp and TearDown instead of
// restoring single values by hand. The logout keeps its own steps: it ends a login, it does not restart the program.
#include "store/StoreSession.h"

#include <cstdint>
#include <string>

struct TShellSession {
    // Who is logged in; set by the login and cleared by the logout.
    bool LoggedIn = false;
    // Set by a completed login, cleared when the login page is entered again.
    bool LoginFinished = false;
    // At least one user record carries a rights string; the login sets it, a save of rights raises it.
    bool UserRightsInUse = false;
    // Read when a client is opened: the version that ran last was older than 2021.
    bool PreviousVersionBefore2021 = false;
    // The notice about the automatic import was shown in this run.
    bool AutoImportNoticeShown = false;
    // Set when a client is opened whose settings record names a minimum stock ("MinStkKeys").
    bool MinStockWarning = false;
    // The file the unattended import of this run reads; set after the login, when the "autoImport" switch is
    // removed.
    std::string AutoImportFileName;

    // The users page keeps its current record and edit state here.
    std::int32_t CurrentUserId = 0;
    bool UserEditing = false;
    int PreviousPage = -1;
    std::int32_t RememberedReloadCount = -1;
    // The digits of the visible optional tabs.
    std::string ViewTabDigits;
    // Set by the handover page when it sends the user to the users page to pick a clerk.
    bool UserPickMode = false;
    // The user shown in the users page's editor (0 = none) and the page's state: 0 view, 1 editing a user, 2
    // entering a new one. CurrentUserId and UserEditing follow them.
    std::int32_t UsersViewUserId = 0;
    std::int32_t UsersViewState = 0;
};

TShellSession& shellSession();
// The one reset: the shell's and the store's session state and the view state back to their start, the rights
// object (gUserAuth) emptied.
void resetSession();
