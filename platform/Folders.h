#pragma once
// The desktop system's special folders, following the XDG base-directory and user-dirs conventions. Results carry
// no trailing delimiter; an empty result means the folder is not known.
#include <string>

// The program's own sub-folder below the application-data folders.
constexpr const char* kAppSubfolder = "Olvar/Clavora";

std::string homeFolder();          // $HOME, else the password database's entry
std::string userDocumentsFolder(); // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents
std::string userDesktopFolder();   // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
std::string userConfigFolder();    // $XDG_CONFIG_HOME, else ~/.config (settings)
std::string userDataFolder();      // $XDG_DATA_HOME, else ~/.local/share (data)
std::string userAutostartFolder(); // <config>/autostart
// Machine-wide settings and data: /etc/xdg and /var/lib when the program's folder below them (or the deepest
// part of it that exists) can be written; otherwise the per-user folder.
std::string commonConfigFolder();
std::string commonDataFolder();

// The user's own temporary folder: <TMPDIR or /tmp>/clavora-<uid>, made with mode 0700 when missing (a loose one of
// ours is tightened). A folder of that name that is a symbolic link or another user's is never used: others must
// not be able to plant or read the program's temporary files. Nor may they switch the program's temporary files off
// (and with them the helpers a program started from its setup unpacks there) by taking the name first: the run
// then uses a folder made under a name nobody can know beforehand, <base>/clavora-<uid>-XXXXXX, for all its
// temporary files. Empty only when no folder can be made.
std::string userTempFolder();
// The program's end: the folder of the unforeseeable name this run made goes with its content; the shared
// <base>/clavora-<uid> only when empty (another running instance keeps its folder in it). A later call of
// userTempFolder() makes it again, so a caller that finds the folder gone (ENOENT) asks for it once more.
void releaseUserTempFolder();

// Tests point the machine-wide roots elsewhere; empty texts restore /etc/xdg and /var/lib.
void setCommonFolderRoots(const std::string& configRoot, const std::string& dataRoot);
