#include "platform/Folders.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

std::string g_commonConfigRoot = "/etc/xdg";
std::string g_commonDataRoot = "/var/lib";

std::string envValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// XDG variables must hold absolute paths; anything else is ignored.
std::string absoluteEnv(const char* name)
{
    std::string value = envValue(name);
    return !value.empty() && value.front() == '/' ? excludeTrailingPathDelimiter(value) : std::string();
}

// One entry of user-dirs.dirs: KEY="$HOME/Folder" or KEY="/abs/path".
std::string userDirEntry(const std::string& key)
{
    const std::string config = userConfigFolder();
    if (config.empty())
        return {};
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        std::size_t pos = line.find_first_not_of(" \t");
        if (pos == std::string::npos || line[pos] == '#' || line.compare(pos, key.size(), key) != 0)
            continue;
        pos += key.size();
        if (pos >= line.size() || line[pos] != '=')
            continue;
        std::string value = line.substr(pos + 1);
        if (value.size() >= 2 && value.front() == '"') {
            const auto close = value.find('"', 1);
            value = close == std::string::npos ? std::string() : value.substr(1, close - 1);
        }
        if (value.rfind("$HOME", 0) == 0)
            value = homeFolder() + value.substr(5);
        if (!value.empty() && value.front() == '/')
            found = excludeTrailingPathDelimiter(value); // the last definition wins, as in a shell
    }
    return found;
}

std::string homeBased(const std::string& relative)
{
    const std::string home = homeFolder();
    return home.empty() ? std::string() : joinPath(home, relative);
}

bool deepestExistingIsWritable(const std::string& path)
{
    std::string probe = path;
    while (!probe.empty()) {
        struct stat st = {};
        if (::stat(probe.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) && ::access(probe.c_str(), W_OK | X_OK) == 0;
        const std::string parent = excludeTrailingPathDelimiter(extractFilePath(probe));
        if (parent == probe)
            break;
        probe = parent;
    }
    return false;
}

std::string commonOrUser(const std::string& root, std::string (*userFolder)())
{
    if (!root.empty() && deepestExistingIsWritable(joinPath(root, kAppSubfolder)))
        return root;
    return userFolder();
}

} // namespace

std::string homeFolder()
{
    std::string home = absoluteEnv("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buf(16384);
    struct passwd pw = {};
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return excludeTrailingPathDelimiter(result->pw_dir);
    return {};
}

std::string userConfigFolder()
{
    const std::string xdg = absoluteEnv("XDG_CONFIG_HOME");
    return xdg.empty() ? homeBased(".config") : xdg;
}

std::string userDataFolder()
{
    const std::string xdg = absoluteEnv("XDG_DATA_HOME");
    return xdg.empty() ? homeBased(".local/share") : xdg;
}

std::string userAutostartFolder()
{
    const std::string config = userConfigFolder();
    return config.empty() ? std::string() : joinPath(config, "autostart");
}

std::string userDocumentsFolder()
{
    const std::string dir = userDirEntry("XDG_DOCUMENTS_DIR");
    return dir.empty() ? homeBased("Documents") : dir;
}

std::string userDesktopFolder()
{
    const std::string dir = userDirEntry("XDG_DESKTOP_DIR");
    return dir.empty() ? homeBased("Desktop") : dir;
}

std::string commonConfigFolder()
{
    return commonOrUser(g_commonConfigRoot, &userConfigFolder);
}
std::string commonDataFolder()
{
    return commonOrUser(g_commonDataRoot, &userDataFolder);
}

void setCommonFolderRoots(const std::string& configRoot, const std::string& dataRoot)
{
    g_commonConfigRoot = configRoot.empty() ? "/etc/xdg" : configRoot;
    g_commonDataRoot = dataRoot.empty() ? "/var/lib" : dataRoot;
}

namespace
{

// A real folder (lstat: a symbolic link planted under the name is refused, never followed) of the user's, closed to
// others (a loose one is tightened).
bool isOwnPrivateFolder(const std::string& folder, uid_t uid)
{
    struct stat st = {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// The folder of an unforeseeable name this run made, and the base it was made in.
struct TUnforeseenTemp {
    std::string base;
    std::string folder;
    // Every folder userTempFolder() answered in this run: those of an unforeseeable name it made, the shared ones.
    std::vector<std::string> made;
    std::vector<std::string> shared;
};

TUnforeseenTemp& unforeseenTemp()
{
    // Never destroyed: the release at the program's end may come after the static objects are gone.
    static TUnforeseenTemp& own = *new TUnforeseenTemp;
    return own;
}

void remember(std::vector<std::string>& folders, const std::string& folder);

} // namespace

std::string userTempFolder()
{
    std::string base = absoluteEnv("TMPDIR");
    if (base.empty())
        base = "/tmp";
    const uid_t uid = ::getuid();
    const std::string folder = joinPath(base, "clavora-" + std::to_string(uid));
    const bool made = ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
    if (made && isOwnPrivateFolder(folder, uid)) {
        remember(unforeseenTemp().shared, folder);
        return folder;
    }
    // The name is taken (or the base refuses it): one folder of an unforeseeable name for the rest of the run.
    TUnforeseenTemp& own = unforeseenTemp();
    if (own.base == base && isOwnPrivateFolder(own.folder, uid))
        return own.folder;
    std::string pattern = folder + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    own.base = base;
    own.folder = pattern;
    remember(own.made, pattern);
    return own.folder;
}

namespace
{

// Every run ends with the release, also one that never asked for an instance folder (exit() runs it; a crash
// cannot, and the shared folder then stays for the user's next run).
void releaseAtExit()
{
    releaseUserTempFolder();
}

void remember(std::vector<std::string>& folders, const std::string& folder)
{
    static const bool registered = std::atexit(&releaseAtExit) == 0;
    (void)registered;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
}

} // namespace

void releaseUserTempFolder()
{
    TUnforeseenTemp& own = unforeseenTemp();
    // A folder of an unforeseeable name is this run's alone: it goes with what is left in it.
    for (const std::string& folder : own.made)
        if (isOwnPrivateFolder(folder, ::getuid())) {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
    // The shared one only when empty: other runs of the user keep their instance folders in it.
    for (const std::string& folder : own.shared)
        if (isOwnPrivateFolder(folder, ::getuid()))
            (void)::rmdir(folder.c_str());
}
