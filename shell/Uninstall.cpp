// The uninstall: it reads the install log back and removes what the installation made (keeping data files), the
// installation's manifests and the launchers of installations that are gone; the start mode asks first, in the
// station's language, and says when the program still runs.
#include "shell/Install.h"

#include "foundation/FileCtrl2.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProcessStart.h"
#include "foundation/RootLanguages.h"
#include "foundation/TextChars.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "shell/InstallSetup.h"
#include "shell/InstallShared.h"
#include "shell/LanguageFile.h"
#include "shell/MainSettings.h"
#include "shell/StartModeEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace installshared;

namespace
{
// The lines of a manifest or install log, LF or CR LF ended.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        begin = end + 1;
    }
    return lines;
}
} // namespace

namespace installshared
{

std::map<std::string, std::string> readManifest(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::string text;
    if (loadFileToString(text, path) != Status::Ok)
        return values;
    for (const std::string& line : linesOf(text)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

std::vector<std::string> manifestsOf(const std::string& productId, const std::string& programFolder)
{
    std::vector<std::string> found;
    const std::string prefix = asciiUpperCopy(productId) + " ";
    for (const bool systemWide : {true, false}) {
        const std::string folder = uninstallManifestFolder(systemWide);
        std::error_code error;
        if (folder.empty() || !fs::is_directory(folder, error))
            continue;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (asciiUpperCopy(name).rfind(prefix, 0) != 0 || !endsWithIgnoringAsciiCase(name, ".ini"))
                continue;
            const auto values = readManifest(folder + name);
            const auto icon = values.find("DisplayIcon");
            if (icon != values.end() &&
                includeTrailingPathDelimiter(folderOf(icon->second)) == includeTrailingPathDelimiter(programFolder) &&
                std::find(found.begin(), found.end(), folder + name) == found.end())
                found.push_back(folder + name);
        }
    }
    return found;
}

} // namespace installshared

namespace
{

// The launchers the installation wrote lie outside the installation folder: only launchers of the product in the
// launcher folders go as well.
bool isLauncherOfProduct(const fs::path& canonicalPath, const std::string& displayName)
{
    const std::string name = canonicalPath.filename().string();
    if (name.rfind(displayName, 0) != 0 || !endsWithIgnoringAsciiCase(name, ".desktop"))
        return false;
    std::error_code error;
    for (const std::string& folder : launcherFolders(true))
        if (fs::canonical(folder, error) == canonicalPath.parent_path())
            return true;
    return false;
}

std::size_t depthOf(const std::string& folder)
{
    return static_cast<std::size_t>(std::count(folder.begin(), folder.end(), '/'));
}

// The manifests' folder and the program's folders above it, each when emptied.
void removeEmptyManifestFolders()
{
    for (const bool systemWide : {true, false}) {
        const std::string folder = uninstallManifestFolder(systemWide);
        if (folder.empty())
            continue;
        fs::path path = fs::path(withoutTrailingSlash(folder));
        for (int level = 0; level < 3; ++level, path = path.parent_path()) {
            std::error_code error;
            if (!fs::is_directory(fs::symlink_status(path, error)) || !fs::is_empty(path, error) || error ||
                !fs::remove(path, error))
                break;
        }
    }
}

// The station's language: the "lng" switch, else the settings' or the registry's, else the default one.
void applyStationLanguage()
{
    if (!gLngEnv || gLngEnv->fileCount() == 0)
        return;
    const std::string code = StationLanguageCode();
    TLngId language = code.empty() || !gRootLanguages ? lngNone : gRootLanguages->idOfCode(code);
    if (language == lngNone)
        language = gLngEnv->defaultLanguage();
    gLngEnv->switchLanguage(language, lngEnglish);
}

} // namespace

std::string FindUninstallKey(const std::string& productId, const std::string& programFolder)
{
    const auto found = manifestsOf(productId, programFolder);
    return found.empty() ? std::string() : found.front();
}

void DeleteUninstallKeys(const std::string& productId, const std::string& programFolder)
{
    for (int i = 0; i < 3; ++i) {
        const std::string key = FindUninstallKey(productId, programFolder);
        std::error_code error;
        if (key.empty() || !fs::remove(key, error))
            return;
    }
}

std::vector<int> RunningProgramProcesses(const std::string& programPath)
{
    std::vector<int> found;
    std::error_code error;
    const fs::path program = fs::weakly_canonical(programPath, error);
    if (programPath.empty() || error)
        return found;
    const std::string deleted = program.string() + " (deleted)";
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::atoi(name.c_str());
        std::error_code e;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", e);
        if (!e && pid != ::getpid() && (exe == program || exe.string() == deleted))
            found.push_back(pid);
    }
    std::sort(found.begin(), found.end());
    return found;
}

int Uninstall(TInstallOptions& options)
{
    const std::string programFolder = includeTrailingPathDelimiter(gPgmSet.programFolder);
    const std::string logFile = programFolder + "System/" + kInstallLogName;
    std::string text;
    Status status = Status::Ok;
    loadTextFile(text, logFile, status);
    if (status != Status::Ok || text.empty())
        return static_cast<int>(Status::FileNotFound);

    const std::vector<std::string> lines = linesOf(text);
    std::error_code error;
    const fs::path installFolder = fs::canonical(programFolder, error);
    if (error)
        return static_cast<int>(Status::FileNotFound);
    // Only what lies inside the installation folder is removed; a log naming anything else is not obeyed there.
    auto inside = [&](const std::string& path, bool folder, bool tell = true) {
        std::error_code e;
        const fs::path parent = fs::canonical(fs::path(path).parent_path(), e);
        if (e)
            return false;
        const fs::path full = parent / fs::path(path).filename();
        // A launcher outside the installation goes only when it starts this installation's program.
        if (!folder && isLauncherOfProduct(full, options.DisplayName)) {
            const fs::path program = fs::weakly_canonical(readLauncher(full).program, e);
            if (!e && !program.empty() && isInsideFolder(program, installFolder))
                return true;
            if (tell)
                std::fprintf(stderr, "Clavora: not removed, a launcher of another installation: %s\n", path.c_str());
            return false;
        }
        if (!isInsideFolder(full, installFolder) || (!folder && full == installFolder)) {
            if (tell)
                std::fprintf(stderr, "Clavora: not removed, outside the installation folder: %s\n", path.c_str());
            return false;
        }
        return true;
    };
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!startsWithIgnoringAsciiCase(*it, "file="))
            continue;
        const std::string path = it->substr(5);
        const std::string extension = asciiLowerCopy(fs::path(path).extension().string());
        if (extension == ".cvd" || extension == ".cvl" || extension == ".filg" || extension == ".bdb")
            continue;
        std::error_code e;
        const fs::file_status state = fs::symlink_status(path, e);
        if (e || state.type() == fs::file_type::not_found || fs::is_directory(state) || !inside(path, false))
            continue;
        fs::remove(path, e);
    }
    fs::remove(logFile, error);

    // The folders deepest first, whatever order the log gives (an update's log adds the earlier runs' folders):
    // each goes when emptied, then its parent.
    std::vector<std::string> folders;
    for (const std::string& line : lines)
        if (startsWithIgnoringAsciiCase(line, "dir="))
            folders.push_back(withoutTrailingSlash(line.substr(4)));
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return depthOf(a) > depthOf(b); });
    // A listed folder on the way to the installation folder was made by the installation as well ("Olvar" below
    // the folder of programs), as was a listed menu folder that was missing: each goes when emptied. The parents are
    // not listed: one outside the installation is left without a word.
    std::vector<fs::path> menus;
    for (const std::string& menu : {launcherApplicationsFolder(), systemApplicationsFolder(),
                                    userDataFolder().empty() ? std::string() : userDataFolder() + "/applications"}) {
        std::error_code e;
        if (!menu.empty())
            menus.push_back(fs::weakly_canonical(menu, e));
    }
    auto onTheWay = [&](const std::string& folder) {
        std::error_code e;
        const fs::path canonical = fs::canonical(folder, e);
        return !e && canonical != canonical.root_path() && canonical != fs::path(homeFolder()) &&
               (isInsideFolder(installFolder, canonical) ||
                std::find(menus.begin(), menus.end(), canonical) != menus.end());
    };
    auto removeEmpty = [&](const std::string& folder, bool listed) {
        std::error_code e;
        if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, e)) ||
            !((listed && onTheWay(folder)) || inside(folder, true, listed)))
            return;
        if (fs::is_empty(folder, e) && !e)
            fs::remove(folder, e);
    };
    for (const std::string& folder : folders)
        removeEmpty(folder, true);
    for (const std::string& folder : folders)
        removeEmpty(fs::path(folder).parent_path().string(), false);

    DeleteUninstallKeys(options.ProductId, programFolder);
    removeEmptyManifestFolders();
    // This installation's launchers start nothing now, nor do those of installations whose folder was deleted.
    RemoveStaleLaunchers(options.DisplayName, {}, true);
    return static_cast<int>(Status::Ok);
}

int RunUninstall()
{
    const std::string logFile = includeTrailingPathDelimiter(gPgmSet.programFolder) + "System/" + kInstallLogName;
    std::error_code error;
    if (!fs::is_regular_file(logFile, error))
        return kExitOk;
    if (gLngEnv && !EnsureLanguageFile(gPgmSet, *gLngEnv))
        return endStartWithFailure(kExitFailure, "Clavora.RunUninstall()", "the language file is missing");
    applyStationLanguage();
    // The run with administrator rights was asked for by this user's run, which asked the question already.
    const bool confirmed = runningAsRoot() && PgmParams().findParam(kUninstallConfirmed) > 0;
    if (!confirmed) {
        std::string question = lngTranslated("Uninstall Clavora now?", lngEnglish);
        if (!RunningProgramProcesses(includeTrailingPathDelimiter(gPgmSet.programFolder) + kProgramFileName).empty())
            question = lngTranslated("Clavora is running at the moment. Please end it first: otherwise it goes on "
                                     "without its program files until it ends.",
                                     lngEnglish) +
                       "\r\r" + question;
        if (askYesCancel(question) != mrYes)
            return kExitOk;
    }
    // An installation the user cannot change (made as root, in /opt) is removed by a run with administrator rights,
    // as it was installed.
    if (!runningAsRoot() && ::access(gPgmSet.programFolder.c_str(), W_OK) != 0) {
        const std::string program = gPgmSet.programFile.empty() ? PgmExeFileName() : gPgmSet.programFile;
        std::string errorOutput;
        const int code =
            RunElevatedAndWait(program, {"multistart", kUninstallArgument, kUninstallConfirmed}, &errorOutput);
        const TElevatedInstall outcome = elevatedOutcome(code);
        if (outcome == TElevatedInstall::Installed) {
            showInfo(lngTranslated("Clavora has been uninstalled. Your data files are kept.", lngEnglish));
            return kExitOk;
        }
        std::string cause = lngTranslated("Clavora could not be uninstalled.", lngEnglish) + "\r";
        if (outcome == TElevatedInstall::Unavailable)
            cause += lngTranslated("The folder of the program cannot be changed without administrator rights, and "
                                   "they cannot be requested on this computer (pkexec is not installed).",
                                   lngEnglish);
        else if (outcome == TElevatedInstall::Refused)
            cause += lngTranslated("The request for administrator rights was refused or cancelled.", lngEnglish);
        else
            cause += lastReason(errorOutput);
        showError(cause + "\r" + gPgmSet.programFolder);
        return endStartWithFailure(kExitFailure, "Clavora.RunUninstall()",
                                   "uninstall with administrator rights: " + std::to_string(code));
    }
    TInstallOptions options;
    InstallDefaults(options);
    if (Uninstall(options) != static_cast<int>(Status::Ok))
        return endStartWithFailure(kExitFailure, "Clavora.RunUninstall()", "the install log cannot be read");
    if (!confirmed)
        showInfo(lngTranslated("Clavora has been uninstalled. Your data files are kept.", lngEnglish));
    return kExitOk;
}
