/*
 * Finds, loads, caches and saves settings as name=value lines in three in-memory stores: program
 * file, data folder file and registry text. A read asks the command line first, then a store,
 * which is loaded on demand. A write changes the store's lines and then saves them as a whole, so
 * a store must have been read properly before it may overwrite its file. The search for the
 * program file also sets the shared portable flag. Resetting replaces the stores, which
 * invalidates pointers handed out earlier.
 */
#include "foundation/SettingsFiles.h"

#include "foundation/BasicsUnit.h"
#include "foundation/DateClock.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/Registry.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

bool gPortableSettings = false;

namespace
{

constexpr int kRegistryStoreMaxAgeSeconds = 5;

struct Stores {
    TIniFileStore program;
    TIniFileStore dataFolder;
    TRegistryIniStore registry;
};

// Created on first use and returned by reference to the owner, so that resetSettingsStores can
// swap in a fresh set.
std::unique_ptr<Stores>& stores()
{
    static std::unique_ptr<Stores> s = std::make_unique<Stores>();
    return s;
}

// Without a config root the result is empty rather than a relative path that would point into the
// current folder.
std::string appDataSettingsFile(const std::string& configRoot)
{
    if (configRoot.empty())
        return {};
    return joinPath(joinPath(configRoot, kAppSubfolder), kSettingsFileName);
}

std::string changeFileExt(const std::string& name, std::string_view ext)
{
    const std::string oldExt = extractFileExt(name);
    return name.substr(0, name.size() - oldExt.size()) + std::string(ext);
}

// The user's folder is tried before the machine-wide one, so a personal file hides the common one.
std::string settingsFileInAppData()
{
    for (const std::string& root : {userConfigFolder(), commonConfigFolder()}) {
        const std::string name = appDataSettingsFile(root);
        if (isRegularFile(name))
            return name;
    }
    return {};
}

} // namespace

std::string settingsFileFromRegistry()
{
    // false reads the current user's value, true the machine's. A user value whose sibling file
    // does not exist does not end the search; the machine value is still tried.
    for (bool localMachine : {false, true}) {
        const std::string exec = regReadString(localMachine, kRegExec);
        if (exec.empty())
            continue;
        const std::string name = changeFileExt(nativePath(exec), ".ini");
        if (isRegularFile(name))
            return name;
    }
    return {};
}

namespace
{

std::string joinLines(const TStringList& lines)
{
    std::string text;
    for (int i = 0; i < lines.count(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines.strings(i);
    }
    return text;
}

// "  \"rel/dir\"" -> "rel/dir": one pair of enclosing quotes, with blanks around and inside them.
std::string unquotePathSetting(std::string value)
{
    value = trimStr(std::move(value));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = trimStr(value.substr(1, value.size() - 2));
    return value;
}

int secondsNow()
{
    return secondsOfDayNow();
}

} // namespace

// A given name replaces the stored one even when reading then fails, so a later call without a
// name tries the same file again.
Status TIniFileStore::load(const std::string& name)
{
    if (!name.empty())
        fileName = name;
    else if (fileName.empty())
        return Status::ParameterError;
    loadTime = secondsNow();
    // Read into a separate list so that a missing or unreadable file leaves the lines in memory
    // untouched.
    TQStringList fresh;
    const Status status = loadFileToStringlist(fileName, &fresh, true, true, 0, LineEnds::CrOrLf);
    if (status == Status::FileNotFound) {
        state = FileMissing;
    } else if (isOk(status)) {
        lines = fresh;
        state = Loaded;
    } else {
        state = LoadError;
        logStatus(2, status, "SettingsFiles.load()", "settings file not read", fileName);
    }
    return status;
}

void getSettingsFileName(std::string& fileName, bool find, bool useRegistry)
{
    fileName =
        gPgmSet.programFileFolder.empty() ? std::string() : joinPath(gPgmSet.programFileFolder, kSettingsFileName);
    if (!find)
        return;
    if (isRegularFile(fileName)) {
        gPortableSettings = true;
        return;
    }
    fileName = settingsFileInAppData();
    if (fileName.empty()) {
        gPortableSettings = false;
        if (useRegistry)
            fileName = settingsFileFromRegistry();
    }
}

void getSettingsFolder(std::string& folder)
{
    std::string fileName;
    getSettingsFileName(fileName, true, true);
    folder = fileName.empty() ? std::string() : extractFilePath(fileName);
}

void programSettingsFileName(std::string& fileName)
{
    TSettingsStore* store = getSettingsStore(0);
    fileName = store ? store->fileName : std::string();
}

// Returns a cached store or tries to load it. The result can be a store that is not loaded, when
// no file name is known or reading failed, so a caller that wants to write must check the state.
TSettingsStore* getSettingsStore(int scope)
{
    TIniFileStore* store = nullptr;
    std::string name;
    if (scope == 0) {
        store = &stores()->program;
        if (store->state == TSettingsStore::Loaded)
            return store;
        // A name from an earlier attempt is used again; the search runs just while the store has
        // none.
        name = store->fileName;
        if (name.empty())
            getSettingsFileName(name, true, true);
    } else if (scope == 1) {
        store = &stores()->dataFolder;
        name = gPgmSet.dataPath.empty() ? std::string() : joinPath(gPgmSet.dataPath, kSettingsFileName);
        // Another client's folder has its own file: what was loaded from the former one no longer applies.
        if (store->state == TSettingsStore::Loaded && store->fileName == name)
            return store;
        // The old lines go before the new file is read, since a failed load keeps whatever lines
        // are there and would show one folder's settings under another.
        if (store->fileName != name) {
            store->lines.clear();
            store->state = TSettingsStore::NotLoaded;
            store->fileName.clear();
        }
    } else {
        return nullptr;
    }
    if (name.empty())
        return store;
    (void)store->load(name);
    // Counting a missing file as loaded stops repeated attempts on every access and lets
    // setSettingValue treat the store as writable. A load error keeps its state and is retried.
    if (store->state == TSettingsStore::FileMissing)
        store->state = TSettingsStore::Loaded;
    return store;
}

void getSettingValue(std::string& value, int scope, std::string_view name)
{
    value.clear();
    if (name.empty())
        return;
    bool isPath = false;
    bool isDataPath = false;
    // Both path settings begin with D, so other names skip the upper-casing.
    if (name.front() == 'D' || name.front() == 'd') {
        const std::string upper = upperCaseQuick(std::string(name));
        isDataPath = upper == "DATAPATH";
        isPath = isDataPath || upper == "DOCPATH";
    }
    // A switch that is present wins even with an empty value; the store is then not consulted.
    if (PgmParams().findParam(name, &value) > 0) {
        if (isPath && !value.empty()) {
            ExpandUserNameMacro(value);
            makeAbsolutePath(gPgmSet.programFileFolder, value);
        }
        return;
    }
    if (isDataPath)
        scope = 0; // the data path always comes from the program settings file
    const TSettingsStore* store = getSettingsStore(scope);
    if (!store)
        return;
    value = store->lines.value(name);
    if (isPath && !value.empty()) {
        value = unquotePathSetting(std::move(value));
        ExpandUserNameMacro(value);
        value = nativePath(value);
        // The base is the settings file's own folder, so "data" in a file in /srv/app means a
        // folder below /srv/app, wherever the program lies. A switch is resolved against the
        // program folder instead.
        makeAbsolutePath(extractFilePath(store->fileName), value);
    }
}

std::string getSettingValue(int scope, std::string_view name)
{
    std::string value;
    getSettingValue(value, scope, name);
    return value;
}

bool setSettingValue(int scope, std::string_view name, std::string_view value)
{
    if (name.empty())
        return false;
    // Reports success without touching the lines in memory either, so a later read still gives the
    // old value.
    if (SandboxMode || TimeTravelActive)
        return true;
    if (upperCaseQuick(std::string(name)) == "DATAPATH")
        scope = 0;
    TSettingsStore* store = getSettingsStore(scope);
    if (!store)
        return false;
    // An unchanged value costs no file write.
    if (store->lines.value(name) == value)
        return true;
    // Memory changes before it is known whether the file can be written. After a false result the
    // value still holds for this run, and createUserSettingsFile can save it later.
    setOrDeleteValue(store->lines, name, value);
    // After a load error the lines do not reflect the file, and saving them would wipe out its
    // real contents.
    const bool mayWrite = store->state == TSettingsStore::FileMissing || store->state == TSettingsStore::Loaded;
    if (!mayWrite || store->fileName.empty())
        return false;
    // Unless the language file lies beside the program, a save updates an existing file but does
    // not create one.
    if (!gPgmSet.languageFileBesideProgram && !isRegularFile(store->fileName))
        return false;
    const bool saved = saveToFile_asAnsi_detourTMP(&store->lines, store->fileName);
    if (!saved)
        logStatus(3, Status::FileWriteError, "SettingsFiles.setSettingValue()", std::string(name), store->fileName);
    return saved;
}

// Uses the lines the program store already holds, without loading them, so settings made while
// there was no file are what gets written.
bool createUserSettingsFile()
{
    if (SandboxMode || TimeTravelActive)
        return false;
    std::string found;
    getSettingsFileName(found, true, true);
    if (isRegularFile(found))
        return false; // a settings file is there: a failure to write it is another matter
    const std::string name = appDataSettingsFile(userConfigFolder());
    if (name.empty())
        return false;
    // The error code is not examined: if the folder could not be made, the save below fails and is
    // logged.
    std::error_code ec;
    std::filesystem::create_directories(extractFilePath(name), ec);
    TIniFileStore& store = stores()->program;
    if (!saveToFile_asAnsi_detourTMP(&store.lines, name)) {
        logStatus(3, Status::FileWriteError, "SettingsFiles.createUserSettingsFile()", "", name);
        return false;
    }
    // From here on the store belongs to the new file, and later calls of setSettingValue for scope
    // 0 save there.
    store.fileName = name;
    store.state = TSettingsStore::Loaded;
    return true;
}

TSettingsStore* getRegistryStore()
{
    TSettingsStore& store = stores()->registry;
    const int now = secondsNow();
    // Times are seconds of the day. A load at 100 is reused at 104 and read again at 105. Across
    // midnight, 86398 against 2 differs by 86396, which simply causes a new read. A load time of 0
    // counts as not loaded.
    if (store.state == TSettingsStore::Loaded && store.loadTime != 0 &&
        std::abs(now - store.loadTime) < kRegistryStoreMaxAgeSeconds)
        return &store;
    store.fileName = std::string(kRegIni);
    store.lines.setText(regReadString(false, kRegIni));
    store.state = TSettingsStore::Loaded;
    store.loadTime = now;
    return &store;
}

void getRegistrySetting(std::string& value, std::string_view name)
{
    value = name.empty() ? std::string() : getRegistryStore()->lines.value(name);
}

std::string getRegistrySetting(std::string_view name)
{
    std::string value;
    getRegistrySetting(value, name);
    return value;
}

// Going through getRegistryStore first refreshes an old copy. This matters because the value is
// written back as one text with all its lines, so a stale copy would undo changes made elsewhere.
void setRegistrySetting(std::string_view name, std::string_view value)
{
    if (SandboxMode || name.empty())
        return;
    TSettingsStore* store = getRegistryStore();
    if (store->lines.value(name) == value)
        return;
    setOrDeleteValue(store->lines, name, value);
    if (!regWriteString(false, kRegIni, joinLines(store->lines)))
        logStatus(3, Status::RegistryWriteError, "SettingsFiles.setRegistrySetting()", std::string(name));
}

// Pointers from getSettingsStore or getRegistryStore must not be used after this call, as the old
// stores are destroyed.
void resetSettingsStores()
{
    stores() = std::make_unique<Stores>();
    gPortableSettings = false;
}
