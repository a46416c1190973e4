#pragma once
// Path rules of the program on this system: "/" is the only delimiter of native paths, comparisons are
// case-sensitive, and a path read from a stored (Windows-made) file may use either "\" or "/".
#include <string>
#include <string_view>

constexpr char kPathDelim = '/';

inline bool hasTrailingPathDelimiter(std::string_view path)
{
    return !path.empty() && path.back() == kPathDelim;
}
// An empty path stays empty: a missing base must not turn into the root folder.
std::string includeTrailingPathDelimiter(std::string_view path);
// Drops trailing delimiters, but keeps "/" itself.
std::string excludeTrailingPathDelimiter(std::string_view path);

// A path from a stored file: backslashes become "/". Native paths pass unchanged unless they contain "\".
std::string nativePath(std::string_view storedPath);
bool isStoredPathDelimiter(char c);

// The part after the last "/" (the whole path when there is none).
std::string extractFileName(std::string_view path);
// The part up to and including the last "/" (empty when there is none).
std::string extractFilePath(std::string_view path);
// The extension with its dot ("" when the file name has no dot).
std::string extractFileExt(std::string_view path);
// folder + "/" + name, with exactly one delimiter between them.
std::string joinPath(std::string_view folder, std::string_view name);

// Case-sensitive; a trailing delimiter makes no difference ("/a/b/" and "/a/b" are the same folder).
bool samePath(std::string_view a, std::string_view b);
