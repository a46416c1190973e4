#pragma once
// What belongs to one login rather than to the program: who is logged in, what the rights object hides from that
// user, what this login saved and when, and the time-travel date of the open client. One object per owner: this
// one for the store, TShellSession (shell/ShellSession.h) for the shell's pages and login state.
//
// Convention: the members keep the names the program's design gives these values, reached through the accessor,
// e.g. `storeSession().LoggedInUserId`. Process-wide configuration (the program record, settings and their texts,
// cipher keys, languages and word tables, sort settings, log file names, the database objects) stays in its own
// unit. resetStoreSession() returns the session to a just-started program with nobody logged in; tests call it
// (or resetSession() of the shell, which includes it) instead of restoring single values by hand.
#include "foundation/DateClock.h"
#include "foundation/DateUnit.h"

#include <cstdint>
#include <memory>
#include <string>

class TItemList;

struct TStoreSession {
    // The record id of the logged-in user (0 while nobody is logged in): new records get it in "cu", purged ones in
    // "ui", and its "ini" settings override the database's.
    std::int32_t LoggedInUserId = 0;
    // The logged-in user's stored name ("n") as the login kept it; empty after logout.
    std::string LoggedInUserName;
    // The "u" item of the history lines: "i=" + user id + ";n=" + scrambled user name; empty while nobody is logged
    // in (the item is then left out).
    std::string gHistoryUser;
    // What the logged-in user may not see: the rights object points these at the user's hidden locking-system
    // numbers (user field "cnvks") and hidden building ids ("cnvb") at login; null or empty for an unrestricted
    // user.
    const TItemList* HiddenKeySystemsOfUser = nullptr;
    const TItemList* HiddenBuildingsOfUser = nullptr;
    // Keys and cylinders saved since the last login; made by the core start-up, emptied by the logout.
    std::unique_ptr<TItemList> RecentlySavedIds;
    // Today's date when the login was recorded.
    TPackedDate LastLoginDate = 0;
    // The point in time a time-travel start shows.
    TDateTime TimeTravelDate = 0;
};

TStoreSession& storeSession();
// Every value back to its start, with the empty list of saved records the core start-up makes.
void resetStoreSession();
