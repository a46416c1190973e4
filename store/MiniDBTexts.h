#pragma once
// The database unit's texts (section "MultiItemsDB") and its refusal messages.
#include "foundation/HeldLocks.h" // showErrorWhenFree
#include "foundation/ToldText.h"
#include "store/AccessProtectUnit.h" // TLockFileFault

#include <string>
#include <string_view>

// Text n of the table, translated; "#13#" becomes a line break.
std::string MiniDBText(int n);
// The same with "%1" replaced.
std::string MiniDBTextParam(int n, std::string_view param);
// A lock file at path that could not be made or opened (the open's errno), or with writing, not written: a read-only
// medium; missing rights (where only the file is another user's, that user named); any other cause in the user's words
// (FileFaultText: its folder gone, no room, an input/output error). The file is named in each.
std::string LockFileFaultText(int error, std::string_view path, bool writing = false);
std::string LockFileFaultText(const TLockFileFault& fault);
// A numbered text of the language file (98, 100, 110) used by the load-error text.
std::string MiniDBLanguageText(int n);

// "The save / the edit was refused": names the other workstation (cut before "@@"), or says that no write access
// could be reserved when the identity is empty or "*". Where that workstation's program could not give its lock back
// yet (HolderReleaseWaits), says so instead of that the record is being changed there.
void ShowDbAccessRefused(std::string_view identity, bool saving);
// Both shown once the locks are free (see showErrorWhenFree).
// No exclusive access: names the workstation as given, or says that its program could not give its lock back yet.
void ShowExclusiveAccessRefused(std::string_view identity);
std::string ExclusiveAccessRefusedText(std::string_view identity);
// Why a change could not take the write access: core text 27 "Der Dateizugriff wird derzeit von einem anderen
// Benutzer blockiert.", or, where the user cancelled the wait for it in this action, that nothing was saved; where
// the system ends the program (it left the question, or nobody was there to wait), that nothing was saved because
// the system ended the program.
TToldText WriteAccessRefusedTold();
std::string WriteAccessRefusedText();
// Tells that refusal in an error box once the locks are free (see showWhenLocksFree); at the system's end it is kept
// for the next start (see tellOutcome).
void ShowWriteAccessRefused();
