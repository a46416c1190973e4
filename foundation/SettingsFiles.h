#pragma once
// The program's settings: files of name=value lines (names compared without case) and the small name=value store
// kept in the registry value "ini". A command-line switch of the same name overrides any setting read through a
// settings file.
//
// The program settings file "Clavora.ini" is looked for beside the program (which makes the settings portable),
// then in the user's and in the machine-wide config folder (<config>/Olvar/Clavora/), last beside the program file
// named by the registry value "Exec". A second settings file of the same name may lie in the open data folder.
#include "foundation/ErrorUnit.h"
#include "foundation/SLUnit.h"

#include <cstdint>
#include <string>
#include <string_view>

constexpr std::string_view kSettingsFileName = "Clavora.ini";

// The settings held in memory, from a file or from the registry value "ini".
class TSettingsStore
{
public:
    enum State : std::int32_t { NotLoaded = 0, FileMissing = 1, LoadError = 2, Loaded = 3 };

    TSettingsStore() = default;
    virtual ~TSettingsStore() = default;
    TSettingsStore(const TSettingsStore&) = delete;
    TSettingsStore& operator=(const TSettingsStore&) = delete;

    std::int32_t state = NotLoaded;
    std::int32_t loadTime = 0; // seconds since local midnight at the last load
    TQStringList lines;
    std::string fileName; // the settings file; "ini" for the registry store
};

class TIniFileStore : public TSettingsStore
{
public:
    // Reads fileName (or, when empty, the store's file name) into the store: 12 without any name; 37 marks the
    // file missing, 9 replaces the lines, any other status marks a load error and keeps the old lines.
    Status load(const std::string& fileName = {});
};

class TRegistryIniStore : public TSettingsStore
{
};

// True when the settings file lies beside the program file; set by the first search.
extern bool gPortableSettings;

// The program folder's "Clavora.ini" without find; with find the first existing file of the search order (empty
// when none), with useRegistry including the "Exec" value's sibling.
void getSettingsFileName(std::string& fileName, bool find, bool useRegistry);
// The settings file beside the program file the registry's "Exec" value names (the user's value first), when it
// exists; else empty.
std::string settingsFileFromRegistry();
// The folder of the found settings file, with trailing "/"; empty when there is none.
void getSettingsFolder(std::string& folder);
// The file name of the program settings store, loading it first when the name is still empty.
void programSettingsFileName(std::string& fileName);

// Scope 0: the program settings file; scope 1: "Clavora.ini" in the open data folder (gPgmSet.dataPath). Loaded on
// first use; a missing file counts as loaded and empty; a load error leaves it unloaded and the next access tries
// again. Other scopes give nullptr.
TSettingsStore* getSettingsStore(int scope);

// The setting: the command-line switch of the same name first, else the store's value. "DATAPATH" always comes
// from the program settings file. "DATAPATH" and "DOCPATH" are unquoted, trimmed, "*UserName*" is expanded and a
// relative path is made absolute (against the settings file's folder, or the program's for a switch).
void getSettingValue(std::string& value, int scope, std::string_view name);
std::string getSettingValue(int scope, std::string_view name);
// Sets the setting and saves its file at once; an empty value removes the line. In sandbox and time-travel mode
// nothing is written (true). "DATAPATH" always goes to scope 0. A file that failed to load is never written.
bool setSettingValue(int scope, std::string_view name, std::string_view value);

// Where no settings file exists anywhere (no installation made one), makes the current user's own
// ($XDG_CONFIG_HOME/Olvar/Clavora/Clavora.ini) from the program settings held in memory, so that they last beyond
// the run; false when a settings file exists already or the new one cannot be written (logged).
bool createUserSettingsFile();

// The current user's registry store ("ini"), re-read when older than 5 seconds.
TSettingsStore* getRegistryStore();
void getRegistrySetting(std::string& value, std::string_view name);
std::string getRegistrySetting(std::string_view name);
// Nothing in sandbox mode; otherwise a changed value is written back at once.
void setRegistrySetting(std::string_view name, std::string_view value);

// Forgets the three stores and gPortableSettings (tests, and a restart of the settings layer).
void resetSettingsStores();
