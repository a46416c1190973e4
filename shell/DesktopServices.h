#pragma once
// Opening addresses, documents and folders with the desktop's own programs, and the short waits between them.
// The widget layer fills these in (installQtDesktopServices); tests replace them with recorders.
#include <functional>
#include <string>

struct TDesktopServices {
    std::function<bool(const std::string& address)> openAddress; // a web address or a document
    std::function<bool(const std::string& folder)> exploreFolder;
    std::function<bool(const std::string& file)> exploreSelectFile; // the folder, with the file selected
    std::function<void(int milliseconds)> sleep;
};

// Without the widget layer: nothing opens (false) and sleep waits for real.
TDesktopServices& desktopServices();

// Only absolute local paths are handed to the file manager.
bool isExplorablePath(const std::string& path);
bool ExploreFolder(const std::string& path);
bool ExploreSelectFile(const std::string& path);
