// The launchers of an installation: the program's on the desktop and in the menu, the uninstall's in the menu, each
// named after its installation; under pkexec the per-user ones go to the user who asked. Launchers of installations
// that are gone are removed.
#include "shell/Install.h"

#include "foundation/FileCtrl2.h"
#include "foundation/TextChars.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "shell/DeadlineAutostart.h"
#include "shell/InstallSetup.h"
#include "shell/InstallShared.h"
#include "shell/ProgramFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <set>
#include <sys/types.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace installshared;

namespace
{

TInvokingUserLookup& invokingUserLookup()
{
    static TInvokingUserLookup lookup;
    return lookup;
}

std::optional<TInvokingUser> pkexecUser()
{
    const char* value = std::getenv("PKEXEC_UID");
    if (!runningAsRoot() || !value || !*value)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long uid = std::strtoul(value, &end, 10);
    if (*end != 0 || uid == 0)
        return std::nullopt;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return std::nullopt;
    return TInvokingUser{found->pw_dir, static_cast<unsigned>(found->pw_uid), static_cast<unsigned>(found->pw_gid)};
}

// The desktop folder of a home: XDG_DESKTOP_DIR of its "user-dirs.dirs" when it names one below the home,
// else "Desktop".
std::string desktopOfHome(const std::string& home)
{
    std::ifstream dirs(home + "/.config/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_DESKTOP_DIR=\"$HOME/";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 2 || line.back() != '"')
            continue;
        const std::string rest = line.substr(key.size(), line.size() - key.size() - 1);
        if (!rest.empty() && rest.find("..") == std::string::npos)
            return home + "/" + rest;
    }
    return home + "/Desktop";
}

// Makes the folder's missing parts; under pkexec those below the invoking user's home become theirs.
bool makeUserFolder(const std::string& folder)
{
    const auto user = invokingUser();
    std::vector<fs::path> made;
    std::error_code error;
    for (fs::path p = fs::path(folder); !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
        made.push_back(p);
        if (p == p.parent_path())
            break;
    }
    if (!createFolders(folder))
        return false;
    if (user)
        for (const fs::path& p : made)
            if (isInsideFolder(p, fs::path(user->home)))
                (void)::chown(p.c_str(), user->uid, user->gid);
    return true;
}

std::string& systemProgramsRoot()
{
    static std::string folder;
    return folder;
}

std::string& systemApplicationsRoot()
{
    static std::string folder;
    return folder;
}

// The installation's id in its launchers' names: FNV-1a of its folder (without trailing "/"), stable across runs
// and builds.
std::string installationId(const std::string& installFolder)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : withoutTrailingSlash(installFolder)) {
        hash ^= c;
        hash *= 16777619u;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

std::string stemOf(const std::string& launcherName)
{
    return launcherName.substr(0, launcherName.size() - std::char_traits<char>::length(".desktop"));
}

// The value of a desktop entry's line with its string escapes undone.
std::string entryValue(const std::string& line, std::size_t from)
{
    std::string value;
    for (std::size_t i = from; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else {
            value += line[i];
        }
    }
    return value;
}

} // namespace

namespace installshared
{

std::string launcherDesktopFolder()
{
    if (const auto user = invokingUser())
        return desktopOfHome(user->home);
    return desktopFolder(false);
}

std::string launcherApplicationsFolder()
{
    if (const auto user = invokingUser())
        return user->home + "/.local/share/applications";
    const std::string data = userDataFolder();
    return data.empty() ? std::string() : data + "/applications";
}

std::vector<std::string> launcherFolders(bool machineMenu)
{
    std::vector<std::string> folders = {desktopFolder(false), launcherDesktopFolder(),
                                        userDataFolder().empty() ? std::string() : userDataFolder() + "/applications",
                                        launcherApplicationsFolder()};
    if (machineMenu && runningAsRoot())
        folders.push_back(systemApplicationsFolder());
    std::vector<std::string> distinct;
    for (const std::string& folder : folders)
        if (!folder.empty() && std::find(distinct.begin(), distinct.end(), folder) == distinct.end())
            distinct.push_back(folder);
    return distinct;
}

// The program is the first word of the "Exec=" line, read as the desktop entry's rules write it
// (shell/ProgramFiles.cpp): the value's string escapes first, then the quoting, where a backslash takes the next
// character as it is, and "%%" stands for "%".
TLauncherEntry readLauncher(const fs::path& launcher)
{
    TLauncherEntry entry;
    std::ifstream in(launcher);
    std::string line;
    bool execRead = false;
    while (std::getline(in, line)) {
        if (line.rfind("Icon=", 0) == 0) {
            entry.icon = entryValue(line, 5);
            continue;
        }
        if (execRead || line.rfind("Exec=", 0) != 0)
            continue;
        execRead = true;
        const std::string value = entryValue(line, 5);
        bool quoted = false;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            if (quoted && c == '\\' && i + 1 < value.size())
                entry.program += value[++i];
            else if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == ' ' || c == '\t'))
                break;
            else if (c == '%' && i + 1 < value.size() && value[i + 1] == '%')
                entry.program += value[i++];
            else
                entry.program += c;
        }
    }
    return entry;
}

} // namespace installshared

void setInvokingUserLookup(TInvokingUserLookup lookup)
{
    invokingUserLookup() = std::move(lookup);
}

std::optional<TInvokingUser> invokingUser()
{
    return invokingUserLookup() ? invokingUserLookup()() : pkexecUser();
}

std::string systemProgramsFolder()
{
    return systemProgramsRoot().empty() ? std::string("/opt") : systemProgramsRoot();
}

std::string systemApplicationsFolder()
{
    return systemApplicationsRoot().empty() ? std::string("/usr/local/share/applications") : systemApplicationsRoot();
}

void setSystemInstallFolders(const std::string& programs, const std::string& applications)
{
    systemProgramsRoot() = programs;
    systemApplicationsRoot() = applications;
}

std::string installationLauncherName(const std::string& displayName, const std::string& installFolder)
{
    return displayName + "-" + installationId(installFolder) + ".desktop";
}

std::string uninstallLauncherName(const std::string& displayName, const std::string& installFolder)
{
    return displayName + "-" + installationId(installFolder) + "-uninstall.desktop";
}

std::string deadlineCheckLauncherName(const std::string& title, const std::string& programFile)
{
    return AutostartFileName(title + "-" + installationId(fs::path(programFile).parent_path().string()));
}

void RemoveStaleLaunchers(const std::string& displayName, const std::string& installFolder, bool machineMenu)
{
    if (displayName.empty())
        return;
    std::error_code error;
    const fs::path installation =
        installFolder.empty() ? fs::path() : fs::weakly_canonical(withoutTrailingSlash(installFolder), error);
    const std::set<std::string> own = installFolder.empty()
                                          ? std::set<std::string>()
                                          : std::set<std::string>{installationLauncherName(displayName, installFolder),
                                                                  uninstallLauncherName(displayName, installFolder)};
    std::vector<std::string> folders = launcherFolders(machineMenu);
    const std::size_t autostartFrom = folders.size();
    for (const std::string& folder :
         {userAutostartFolder(), invokingUser() ? invokingUser()->home + "/.config/autostart" : std::string()})
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string& folder = folders[i];
        // An autostart entry is named with a language text and may have another name in another language.
        const bool autostart = i >= autostartFrom;
        std::vector<fs::path> launchers;
        for (const auto& item : fs::directory_iterator(folder, error)) {
            const std::string name = item.path().filename().string();
            std::error_code e;
            if ((autostart || name.rfind(displayName, 0) == 0) && endsWithIgnoringAsciiCase(name, ".desktop") &&
                fs::is_regular_file(fs::symlink_status(item.path(), e)))
                launchers.push_back(item.path());
        }
        for (const fs::path& launcher : launchers) {
            const TLauncherEntry entry = readLauncher(launcher);
            // Only launchers an installation made: the program's own file name, its icon where it put it.
            if (entry.program.empty() || fs::path(entry.program).filename() != kProgramFileName ||
                entry.icon != folderOf(entry.program) + kProgramIconFile)
                continue;
            std::error_code e;
            const bool gone = !fs::exists(entry.program, e);
            const bool renamed = !autostart && !installation.empty() && !own.count(launcher.filename().string()) &&
                                 fs::weakly_canonical(fs::path(entry.program).parent_path(), e) == installation;
            if (gone || renamed)
                fs::remove(launcher, e);
        }
    }
}

void TInstall::removeStaleLaunchers()
{
    if (m_options && m_order)
        RemoveStaleLaunchers(m_options->DisplayName, m_order->DestPath8, m_order->AllUsers);
}

bool TInstall::AddProgramLink(const std::string& folder)
{
    const std::string program = ProgramExePath();
    if (program.empty() || folder.empty() || !m_options)
        return false;
    const std::string name = installationLauncherName(m_options->DisplayName, m_order->DestPath8);
    TShortcutExtras extras;
    extras.title = m_options->DisplayName;
    return addLauncher(program, "", folder, stemOf(name), name, extras);
}

bool TInstall::addLauncher(const std::string& program, const std::string& arguments, const std::string& folder,
                           const std::string& name, const std::string& launcherFile, TShortcutExtras extras)
{
    extras.icon = m_order->DestPath8 + kProgramIconFile;
    if (!CreateShortcut(program, arguments, folder, name, extras))
        return false;
    const std::string launcher = includeTrailingPathDelimiter(folder) + launcherFile;
    // Under pkexec a launcher in the invoking user's home is theirs, as if they had made it.
    if (const auto user = invokingUser(); user && isInsideFolder(fs::path(launcher), fs::path(user->home)))
        (void)::chown(launcher.c_str(), user->uid, user->gid);
    RecordFile(launcher);
    return true;
}

bool TInstall::AddDesktopLink()
{
    // A Linux desktop has no desktop folder of all users: the icon goes to the desktop of the user who installs (under
    // pkexec the one who asked, not root), also for "all users", whose menu entry is the machine's.
    const std::string desktop = launcherDesktopFolder();
    if (desktop.empty() || (invokingUser() && !makeUserFolder(desktop)))
        return false;
    return AddProgramLink(desktop);
}

std::string TInstall::MakeMenuFolder()
{
    // The menu lists the launchers of the applications folder; for all users the machine's one (as root).
    const bool system = m_order && m_order->AllUsers && runningAsRoot();
    const std::string folder = system ? systemApplicationsFolder() : launcherApplicationsFolder();
    if (folder.empty() || (!system && invokingUser() ? !makeUserFolder(folder) : !MakeFolder(folder)))
        return {};
    return folder;
}

bool TInstall::AddStartMenuLink()
{
    const std::string folder = MakeMenuFolder();
    return !folder.empty() && AddProgramLink(folder);
}

bool TInstall::AddUninstallLink()
{
    const std::string program = ProgramExePath();
    const std::string folder = program.empty() ? std::string() : MakeMenuFolder();
    if (folder.empty())
        return false;
    const std::string name = uninstallLauncherName(m_options->DisplayName, m_order->DestPath8);
    TShortcutExtras extras;
    extras.title = "Uninstall " + m_options->DisplayName;
    extras.localTitles = {{"de", m_options->DisplayName + " deinstallieren"}};
    return addLauncher(program, kUninstallArgument, folder, stemOf(name), name, extras);
}
