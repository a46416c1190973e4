/*
 * Hands paths to replaceable callbacks kept in one shared table, refusing a path that is not
 * absolute or a callback that is not set.
 */
#include "shell/DesktopServices.h"

#include <chrono>
#include <thread>

TDesktopServices& desktopServices()
{
    static TDesktopServices services{
        [](const std::string&) { return false; },
        [](const std::string&) { return false; },
        [](const std::string&) { return false; },
        [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
    };
    return services;
}

bool isExplorablePath(const std::string& path)
{
    // The empty test must come first, as front() needs a character. "/srv/a" passes, "srv/a" does
    // not.
    return !path.empty() && path.front() == '/';
}

bool ExploreFolder(const std::string& path)
{
    // Calling an empty std::function would throw.
    if (!isExplorablePath(path) || !desktopServices().exploreFolder)
        return false;
    return desktopServices().exploreFolder(path);
}

bool ExploreSelectFile(const std::string& path)
{
    if (!isExplorablePath(path) || !desktopServices().exploreSelectFile)
        return false;
    return desktopServices().exploreSelectFile(path);
}
