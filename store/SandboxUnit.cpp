/*
 * Makes a copy of the open database in a folder of its own, registers it as a client, and later
 * removes such a copy again. StartSandbox fills the folder, registers it and leaves the entry for
 * TakeSandboxToEnter to collect once. DropSandbox works on the current client's entry and deletes
 * the folder only after checks on its name, its place and its use by other register entries. File
 * operations here mostly report through error codes, which the functions turn into false.
 */
#include "store/SandboxUnit.h"

#include "foundation/MandantUnit.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/Passwords.h"

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace
{

constexpr std::string_view kRoutineDrop = "SandboxUnit.DropSandbox()";

THistoryBackup& historyBackup()
{
    // A static inside the function exists from the first call on, so the backup can be set during
    // the start of other units regardless of initialization order.
    static THistoryBackup backup;
    return backup;
}

// The year files of the open file's places as they lie there, for runs without the history unit's backup.
bool copyYearFiles(const std::string& targetFolder)
{
    static const std::regex yearFile(R"(\d{4}\.cvl)");
    const TClientPlace place = ClientPlace();
    const std::string prefix = HistoryLogPrefixOf(place);
    const std::string& dataFolder = place.folder;
    std::error_code error;
    bool ok = true;
    for (fs::directory_iterator it(dataFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The 8 is the length of four digits plus ".cvl": with the prefix "log", "log2024.cvl" has
        // 3 + 8 characters and passes. Comparing the size first also makes the substr below valid.
        if (!it->is_regular_file() || name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0 ||
            !std::regex_match(name.substr(prefix.size()), yearFile))
            continue;
        std::error_code copyError;
        // A file that cannot be copied makes the result false but does not stop the loop, so the
        // remaining years are still copied.
        if (!fs::copy_file(it->path(), fs::path(targetFolder) / name, fs::copy_options::overwrite_existing, copyError))
            ok = false;
    }
    return ok && !error;
}

std::string withoutTrailingDelimiter(std::string path)
{
    // One character is left in any case, so that the root "/" does not become an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool sameEntry(const TMandantInfoRec& a, const TMandantInfoRec& b)
{
    std::string keyA;
    std::string keyB;
    registerEntryKey(keyA, &a);
    registerEntryKey(keyB, &b);
    return upperCaseQuick(keyA) == upperCaseQuick(keyB);
}

// True when a register entry other than the current one has its data in that folder.
bool usedByOtherClient(const fs::path& canonicalFolder, const TMandantInfoRec* current)
{
    for (std::size_t i = 1; i < gClientRegister.size(); ++i) {
        const TMandantInfoRec& entry = gClientRegister[i];
        // The current client may be present as another object with the same key; that one must not
        // count as another user of the folder, or its sandbox could not be dropped.
        if (&entry == current || (current && sameEntry(entry, *current)))
            continue;
        std::string path;
        registerEntryDataPath(path, &entry);
        std::error_code error;
        // The weak form also resolves paths whose last parts do not exist, so an entry with a
        // vanished folder does not end the search.
        if (!path.empty() && fs::weakly_canonical(withoutTrailingDelimiter(path), error) == canonicalFolder)
            return true;
    }
    return false;
}

} // namespace

void setSandboxHistoryBackup(THistoryBackup backup)
{
    historyBackup() = std::move(backup);
}

bool FillSandboxFolder(const std::string& folder)
{
    TMiniDB* db = MainDB;
    if (!db || !db->isOpen() || folder.empty())
        return false;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error))
        return false;
    // The lock of the file open now: with several clients in one run the first file's lock guards another file.
    TWriteAccess access(*db);
    if (!access.held())
        return false;
    const std::string target = (fs::path(folder) / (db->baseName() + db->extension())).string();
    // Pending changes are written before the copy is made, and the write access taken above is
    // held until the history files are copied too, so data and history belong together.
    db->flushCacheAndSaveDB();
    bool ok = saveCopyWithoutClearPasswords(*db, target);
    if (ok) {
        const THistoryBackup& backup = historyBackup();
        ok = backup ? backup(folder) : copyYearFiles(folder);
    }
    return ok;
}

namespace
{

std::optional<TMandantInfoRec>& sandboxToEnter()
{
    static std::optional<TMandantInfoRec> entry;
    return entry;
}

} // namespace

bool StartSandbox()
{
    // An entry left from an earlier start is dropped first, so that after a failure there is none
    // to enter.
    sandboxToEnter().reset();
    std::string folder;
    sandboxFolderName(folder);
    if (folder.empty() || !FillSandboxFolder(folder))
        return false;
    TMandantInfoRec made;
    if (!rememberLastClient(folder, &made))
        return false;
    sandboxToEnter() = std::move(made);
    return true;
}

std::optional<TMandantInfoRec> TakeSandboxToEnter()
{
    std::optional<TMandantInfoRec> entry = std::move(sandboxToEnter());
    // Moving from an optional leaves it engaged with a moved-from value. The reset is what makes a
    // second call answer nothing.
    sandboxToEnter().reset();
    return entry;
}

// Accepts just a real directory that lies directly in the base data folder and whose whole name
// has the form "Sandbox 2024-01-31 14.05.09". A file system error along the way gives false.
bool IsDroppableSandboxFolder(const std::string& dataPath)
{
    static const std::regex sandboxName(R"(Sandbox \d{4}-\d{2}-\d{2} \d{2}\.\d{2}\.\d{2})");
    if (gBaseDataFolder.empty() || dataPath.empty())
        return false;
    // The trailing delimiter has to go before the link test: with it, a path to a symbolic link
    // would be resolved to its target and no longer be seen as a link.
    const fs::path folder = withoutTrailingDelimiter(dataPath);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (error || fs::is_symlink(status) || !fs::is_directory(status))
        return false;
    const fs::path canonicalFolder = fs::canonical(folder, error);
    if (error)
        return false;
    const fs::path canonicalBase = fs::canonical(withoutTrailingDelimiter(gBaseDataFolder), error);
    // Both paths are canonical here, so the comparison holds for differently written paths as
    // well. Folders nested deeper than one level are refused.
    if (error || canonicalFolder.parent_path() != canonicalBase)
        return false;
    return std::regex_match(canonicalFolder.filename().string(), sandboxName);
}

bool DropSandbox()
{
    const TMandantInfoRec* entry = gCurrentClientEntry;
    if (!entry || !entry->sandbox)
        return false;
    std::string dataPath;
    registerEntryDataPath(dataPath, entry);
    if (dataPath.find("Sandbox") == std::string::npos)
        return false;
    std::error_code error;
    // The resolved path is used both for the comparison with other clients and for the deletion,
    // so the folder compared is the folder removed.
    const fs::path folder = fs::canonical(withoutTrailingDelimiter(dataPath), error);
    if (error || !IsDroppableSandboxFolder(dataPath) || usedByOtherClient(folder, entry)) {
        logStatus(2, Status::InvalidFilePath, kRoutineDrop, "not a sandbox folder of this client", dataPath);
        return false;
    }
    fs::remove_all(folder, error);
    if (error) {
        logStatus(2, Status::CannotDeleteFile, kRoutineDrop, error.message(), dataPath);
        return false;
    }
    // The register entry goes last. When deleting the folder fails, the entry stays and the
    // remaining files can still be reached through it.
    return removeRegisterEntry(*entry, entry->fromAltRegister);
}
