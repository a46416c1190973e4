#pragma once
// What the installer, its launchers and the uninstall share inside the shell: the log's and the manifests' names,
// the folders the launchers go to, and the reading of a launcher and of a manifest.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class TElevatedInstall;

namespace installshared
{

constexpr const char* kInstallLogName = "install.log";
// The uninstall command of the manifest: the program and its one argument.
constexpr const char* kUninstallArgument = "action=uninstall";
// Given by the uninstall to its run with administrator rights, which then asks nothing (it may have no display).
constexpr const char* kUninstallConfirmed = "uninstall.confirmed";

bool runningAsRoot();
std::string folderOf(const std::string& path);
std::string withoutTrailingSlash(std::string folder);
std::string trimmed(std::string_view text);
// Compares canonical paths part by part: the path is the folder or lies below it.
bool isInsideFolder(const std::filesystem::path& canonicalPath, const std::filesystem::path& canonicalFolder);

// The per-user launcher folders: the invoking user's under pkexec, else the running user's.
std::string launcherDesktopFolder();
std::string launcherApplicationsFolder();
// Every folder a launcher of an installation may lie in: the desktops and menus of the user (and of the one who
// asked under pkexec) and, with machineMenu as root, the machine's menu.
std::vector<std::string> launcherFolders(bool machineMenu);

// The program a launcher starts and its icon, read as the desktop entry's rules write them.
struct TLauncherEntry {
    std::string program;
    std::string icon;
};
TLauncherEntry readLauncher(const std::filesystem::path& launcher);

// The name=value lines of a manifest.
std::map<std::string, std::string> readManifest(const std::string& path);
// The manifests of the product whose program lies in the folder, system-wide first, each sorted by name.
std::vector<std::string> manifestsOf(const std::string& productId, const std::string& programFolder);

// What the exit code of a run with administrator rights says.
TElevatedInstall elevatedOutcome(int code);
// The reason a run wrote last on standard error: its last line, without the program's own prefixes.
std::string lastReason(const std::string& errorOutput);

} // namespace installshared
