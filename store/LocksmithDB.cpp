/*
 * Opens a second database beside the main one and keeps values there in counterpart records.
 * OpenLocksmithDatabase reads the use flag and file name from the main settings record, has
 * LocksmithFilePath check the name, and publishes the opened object through LocksmithDB.
 * LocksmithValue and SetLocksmithValue then go from a main record through its "lmi" to the
 * counterpart. Both need the two databases open and otherwise return an empty text or false.
 */
#include "store/LocksmithDB.h"

#include "foundation/PgmSet.h"
#include "foundation/SettingsFiles.h"
#include "foundation/StatusMsgList.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace
{

constexpr std::uint8_t kKindCounterpart = 16;
constexpr std::string_view kRoutineOpen = "LocksmithDB.OpenLocksmithDatabase()";

// Owns the object that LocksmithDB points to; the two are set and cleared together.
std::unique_ptr<TMiniDB> g_locksmith;

TMiniDB* openMain()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

TMiniDB* openLocksmith()
{
    return LocksmithDB && LocksmithDB->isOpen() ? LocksmithDB : nullptr;
}

// "lmi" as a counterpart id: 0 when empty, not a number or below 1.
std::int32_t counterpartId(TMiniDB& main, std::int32_t mainId)
{
    const std::string text = main.getField(mainId, "lmi");
    std::int32_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be a number: "12x" yields 12 but stops early, so it counts as 0, as does
    // a value too large for 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || id < 1)
        return 0;
    return id;
}

bool absoluteAllowed()
{
    return getSettingValue(0, kLocksmithAbsoluteSetting) == "1";
}

bool isInside(const fs::path& path, const fs::path& folder)
{
    std::error_code error;
    // Resolving both paths first means that a link inside the folder leading elsewhere is judged
    // by its target. The file itself need not exist yet. The folder itself does not count as
    // inside, and a path that cannot be resolved is refused.
    const fs::path canonicalPath = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const fs::path canonicalFolder = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    const fs::path relative = canonicalPath.lexically_relative(canonicalFolder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Writes "LmDbUse" and "LmDbFn" under the write access, on the file as it stands now.
bool writeLocksmithSettings(TMiniDB& main)
{
    TWriteAccess access(main);
    if (!access.held())
        return false;
    (void)main.reloadDB();
    // Declared after the write access, the bracket ends before the access is released. Fields are
    // read only after the reload, so a file name already stored by another workstation is kept.
    TUpdateBracket update(main);
    const std::int32_t settings = main.getSettingsRecord(true);
    if (settings > 0) {
        if (main.getField(settings, kLocksmithUseField) != "1")
            main.setField(settings, kLocksmithUseField, "1");
        if (main.getField(settings, kLocksmithFileField).empty())
            main.setField(settings, kLocksmithFileField, kLocksmithDefaultFile);
    }
    return settings > 0;
}

} // namespace

std::string LocksmithFilePath(std::string_view fileName)
{
    std::string name(fileName);
    // Backslashes become slashes so that names written in Windows style split into folders here
    // too.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty())
        return {};
    const bool driveLetter = name.size() >= 2 && name[1] == ':';
    if (name.front() == '/' || driveLetter) {
        // A drive letter is refused even when the setting allows absolute paths; the setting helps
        // only names starting with a slash.
        if (driveLetter || !absoluteAllowed()) {
            logStatus(2, Status::InvalidFilePath, kRoutineOpen, "absolute locksmith database path not allowed", name);
            return {};
        }
        return fs::path(name).lexically_normal().string();
    }
    const std::string& dataPath = gPgmSet.dataPath;
    if (dataPath.empty())
        return {};
    // Joining an absolute name would discard the data path, which is why such names are dealt with
    // above.
    const fs::path full = (fs::path(dataPath) / name).lexically_normal();
    if (!isInside(full, dataPath)) {
        logStatus(2, Status::InvalidFilePath, kRoutineOpen, "locksmith database outside the data folder", name);
        return {};
    }
    return full.string();
}

bool OpenLocksmithDatabase(bool create)
{
    // An open database is kept as it is: neither create nor the current settings are looked at.
    if (openLocksmith())
        return true;
    TMiniDB* main = openMain();
    if (!main)
        return false;
    create = create && !gPgmSet.dataPath.empty();
    // With create the settings record is made by writeLocksmithSettings, under the write access.
    const std::int32_t settings = main->getSettingsRecord(false);
    const std::string inUse = settings > 0 ? main->getField(settings, kLocksmithUseField) : std::string();
    std::string fileName = settings > 0 ? main->getField(settings, kLocksmithFileField) : std::string();
    if (fileName.empty() || inUse != "1") {
        if (!create || !writeLocksmithSettings(*main))
            return false;
        // Read again, because writeLocksmithSettings reloads the file and may have found or made a
        // different settings record or name.
        fileName = main->getField(main->getSettingsRecord(false), kLocksmithFileField);
    }
    const std::string path = LocksmithFilePath(fileName);
    std::error_code error;
    if (path.empty() || !(create || fs::exists(path, error)))
        return false;
    auto database = std::make_unique<TMiniDB>();
    if (!database->openFile(path, std::string(kLocksmithAppName)))
        return false;
    // A new database lives in memory until its first save; written now, the next open without create finds it.
    if (!fs::exists(path, error)) {
        TWriteAccess access(*database);
        TFileSizeAndTime written;
        // A refused access or a failed save does not stop the opening; the reload follows only a
        // successful save.
        if (access.held() && database->saveToCVD({}, written))
            (void)database->reloadDB();
    }
    // Published only at the end, so the failures above free the new object and leave LocksmithDB
    // untouched.
    g_locksmith = std::move(database);
    LocksmithDB = g_locksmith.get();
    return true;
}

void CloseLocksmithDatabase()
{
    if (g_locksmith)
        g_locksmith->closeDB();
    // The shared pointer is cleared before the object is freed, so it does not point to a
    // destroyed database.
    LocksmithDB = nullptr;
    g_locksmith.reset();
}

std::string LocksmithValue(std::int32_t mainId, std::string_view field)
{
    TMiniDB* main = openMain();
    TMiniDB* locksmith = openLocksmith();
    if (!main || !locksmith)
        return {};
    const std::int32_t counterpart = counterpartId(*main, mainId);
    return counterpart > 0 ? locksmith->getField(counterpart, field) : std::string();
}

bool SetLocksmithValue(std::int32_t mainId, std::string_view field, std::string_view value)
{
    TMiniDB* main = openMain();
    TMiniDB* locksmith = openLocksmith();
    if (!main || !locksmith)
        return false;
    std::int32_t counterpart = counterpartId(*main, mainId);
    // An id the locksmith file does not hold (a replaced or restored file) counts as no counterpart: the value
    // would otherwise be dropped while the call reports success.
    if (counterpart > 0 && locksmith->kindOfId(counterpart) != kKindCounterpart)
        counterpart = 0;
    // Without a counterpart the value already reads as empty, so there is nothing to store. Past
    // this point a new counterpart is made only for a value that is not empty.
    if (counterpart == 0 && value.empty())
        return true;

    // The locksmith access is taken first, and the main one inside it only when a counterpart must
    // be made. Code taking them the other way round could leave two workstations waiting for each
    // other.
    TWriteAccess access(*locksmith);
    if (!access.held())
        return false;
    (void)locksmith->reloadDB();
    TUpdateBracket update(*locksmith);
    bool done = true;
    if (counterpart == 0) {
        TWriteAccess mainAccess(*main);
        done = mainAccess.held();
        if (done) {
            (void)main->reloadDB();
            // Another workstation may have made the counterpart meanwhile.
            counterpart = counterpartId(*main, mainId);
            if (counterpart > 0 && locksmith->kindOfId(counterpart) != kKindCounterpart)
                counterpart = 0;
        }
        if (done && counterpart == 0) {
            counterpart = locksmith->newRecord(kKindCounterpart);
            // Without a new record nothing is linked, and the call returns false.
            done = counterpart > 0;
            if (done) {
                locksmith->setField(counterpart, "n", main->getField(mainId, "n"));
                locksmith->setField(counterpart, "id1", std::to_string(mainId));
                TUpdateBracket mainUpdate(*main);
                // The link is written after the counterpart has its name and id. The main bracket
                // opens just for this step and closes while the main write access is still held.
                main->setField(mainId, "lmi", std::to_string(counterpart));
            }
        }
    }
    // After a failure the counterpart may still be 0, so done is tested first. An unchanged value
    // is not written again, while an empty one clears the field of an existing counterpart.
    if (done && locksmith->getField(counterpart, field) != value)
        locksmith->setField(counterpart, field, value);
    return done;
}
