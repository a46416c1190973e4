/*
 * Works on path text alone, without touching the file system, so a path need not exist. The
 * functions that cut or join expect "/" as delimiter; stored paths go through nativePath first.
 */
#include "platform/Paths.h"

#include <algorithm>

std::string includeTrailingPathDelimiter(std::string_view path)
{
    std::string result(path);
    if (!result.empty() && result.back() != kPathDelim)
        result += kPathDelim;
    return result;
}

std::string excludeTrailingPathDelimiter(std::string_view path)
{
    // Stops at one character: "/a//" becomes "/a" and "///" becomes "/".
    while (path.size() > 1 && path.back() == kPathDelim)
        path.remove_suffix(1);
    return std::string(path);
}

bool isStoredPathDelimiter(char c)
{
    return c == '/' || c == '\\';
}

std::string nativePath(std::string_view storedPath)
{
    std::string result(storedPath);
    std::replace(result.begin(), result.end(), '\\', kPathDelim);
    return result;
}

std::string extractFileName(std::string_view path)
{
    const auto pos = path.rfind(kPathDelim);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string extractFilePath(std::string_view path)
{
    const auto pos = path.rfind(kPathDelim);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string extractFileExt(std::string_view path)
{
    // Cutting to the file name first keeps a folder's dot out: "/a.d/file" has no extension, while
    // ".profile" is all extension.
    const std::string name = extractFileName(path);
    const auto pos = name.rfind('.');
    return pos == std::string::npos ? std::string() : name.substr(pos);
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    // A leading "/" in name does not restart at the root: "/a" and "/b" give "/a/b", and an empty
    // folder gives "b".
    while (!name.empty() && name.front() == kPathDelim)
        name.remove_prefix(1);
    if (folder.empty())
        return std::string(name);
    return includeTrailingPathDelimiter(folder) + std::string(name);
}

bool samePath(std::string_view a, std::string_view b)
{
    return excludeTrailingPathDelimiter(a) == excludeTrailingPathDelimiter(b);
}
