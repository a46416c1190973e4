#pragma once
// The settings the main window reads: program-wide at the start, per client when its database opens, per user
// after the login. Flags that a "0" clears stay cleared for the rest of the run.
#include <cstdint>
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

// What the settings change in the pages, which come from the feature folders (frames/ implements it, app/ installs
// it). While nobody installed it, or for a call it does not take, the settings change only themselves.
class ISettingsViews
{
public:
    virtual ~ISettingsViews() = default;
    virtual void PersonsTermsChanged() {} // the page captions take the new words
    virtual void KeysPageLanguage() {}    // the keys page applies its language again
    virtual void NameDisplays() {}        // keys and persons pages apply the user's name display
};
// The installed one, else one that does nothing.
ISettingsViews& settingsViews();

void LoadMainSettings();
// The language chosen for this station ("Lng": the start switch, else the program settings, else the user's own
// settings), its code's first three characters; empty when none was chosen.
std::string StationLanguageCode();
void LoadClientSettings();
// From the "ini" field of the logged-in user's record.
void LoadViewSettings(TMiniDB& db, std::int32_t userId);
