#include "shell/ProgramFiles.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/SettingsFiles.h"
#include "shell/DesktopServices.h"
#include "shell/UnitCV100Win.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

bool WebLinksAllowed = true;

namespace {

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string SystemFilePath(std::string_view name, bool mustExist, bool trySettingsFolder)
{
    std::string path = withSlash(gPgmSet.programFolder) + "System/" + std::string(name);
    if (!mustExist || fileExists(path))
        return path;
    if (trySettingsFolder) {
        std::string folder;
        getSettingsFolder(folder);
        if (!folder.empty()) {
            path = withSlash(folder) + "System/" + std::string(name);
            if (fileExists(path))
                return path;
        }
    }
    return {};
}

std::string HelpFolder()
{
    const char* language = lngCurrentLanguage() == lngGerman ? "de" : "en";
    return withSlash(gPgmSet.programFolder) + "System/Languages/" + language + "/Help/";
}

std::string HelpFilePath(std::string_view name, bool mustExist)
{
    if (name.empty())
        return {};
    std::string path = HelpFolder() + std::string(name);
    return !mustExist || fileExists(path) ? path : std::string();
}

std::string PictureFileFilter(std::string_view pictureWord, std::string_view extraPatterns,
                              std::string_view extraFilters)
{
    return std::string(pictureWord) + "|*.jp*;*.bmp;*.gif;*.png;*.tif*" + std::string(extraPatterns) +
           "|JPEG|*.jp*|BMP|*.bmp|GIF|*.gif|PNG|*.png|TIFF|*.tif*" + std::string(extraFilters);
}

bool OpenUrl(const std::string& url)
{
    const auto& open = desktopServices().openAddress;
    return open && open(url);
}

bool OpenWebLink(const std::string& url)
{
    if (WebLinksAllowed)
        return OpenUrl(url);
    showInfo(ShellText(7) + "\r\r" + url);
    return false;
}

bool IsWebAddress(std::string_view url)
{
    std::string lower(url.substr(0, std::min<std::size_t>(url.size(), 16)));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A scheme other than "file:" leaves the computer (http, https, mailto, ftp ...); "www." without one as well.
    const std::size_t colon = lower.find(':');
    if (lower.rfind("www.", 0) == 0)
        return true;
    if (colon == std::string::npos || colon < 2) // no scheme, or a drive letter
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(lower[i])) && lower[i] != '+' && lower[i] != '-' &&
            lower[i] != '.')
            return false;
    return lower.compare(0, colon, "file") != 0;
}

bool OpenHelpLink(const std::string& url)
{
    if (!IsWebAddress(url))
        return false;
    OpenWebLink(url);
    return true;
}
