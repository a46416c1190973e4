#pragma once
// The settings the main window reads: program-wide at the start, per client when its database opens, per user
// after the login. Flags that a "0" clears stay cleared for the rest of the run.
#include <cstdint>
#include <functional>
#include <string>

class TMiniDB;

// InstallMenuAllowed (the install item of the File menu) lives with the menu commands.
// The last window placement read from or written to the per-user settings ("WindowState"), at most 31 characters.
extern std::string StoredWindowState;
extern bool SigPadEnabled;
extern bool BackupNoticeOn;
// The start folder of the import dialogs.
extern std::string ImportPathSetting;
// The locking-plan view settings of the logged-in user.
extern std::string PlanViewSettings;

// What the settings change in views that come from elsewhere. Empty members do nothing.
struct TSettingsHooks {
    std::function<void()> personsTermsChanged; // the page captions take the new words
    std::function<void()> keysPageLanguage;    // the keys page applies its language again
    std::function<void()> nameDisplays;        // keys and persons pages apply the user's name display
};
TSettingsHooks& settingsHooks();

void LoadMainSettings();
void LoadClientSettings();
// From the "ini" field of the logged-in user's record.
void LoadViewSettings(TMiniDB& db, std::int32_t userId);
