#pragma once
// Names and paths of the file layer: tests for valid and absolute names, making names from free text.
// Names keep to the Windows rules for file names (so that files stay usable on shared Windows folders); folder
// parts follow this system, where "/" is the delimiter.
#include <string>
#include <string_view>

// The nine characters never allowed in a file name, in their stored order; codes below 32 are refused too.
constexpr std::string_view kFileNameForbiddenChars = "/*?\"<>|\\:";
// In a folder part "/" is the delimiter, and backslash and colon are ordinary characters.
constexpr std::string_view kFolderForbiddenChars = "*?\"<>|";

// Native paths have no drive letters or UNC prefixes: a path from the root ("/...") stands in for both.
bool startsWithDriveOrUnc(std::string_view path);
bool isAbsolutePath(std::string_view path);
inline bool isAbsolutePathW(std::string_view path)
{
    return isAbsolutePath(path);
}

// At most 255 characters (code points), at least one allowed character and no forbidden one.
bool isValidFileNamePart(std::string_view name);
// Not empty and no folder-forbidden character.
bool isValidFolderPart(std::string_view folder);
// Absolute, with a valid file name after the last "/" and a valid folder before it.
bool isValidFullFileName(std::string_view path);
inline bool isValidFullFileNameA(std::string_view path)
{
    return isValidFullFileName(path);
}

// Character tests on code points: a character of text occurs in set / a character of text is missing from set.
bool containsCharOf(std::string_view text, std::string_view set);
bool hasCharNotIn(std::string_view text, std::string_view set);

// A relative path is put below base (one leading "/" or "\" dropped); empty or absolute paths stay as they are.
void makeAbsolutePath(std::string_view baseFolder, std::string& path);
inline void makeAbsolutePathW(std::string_view baseFolder, std::string& path)
{
    makeAbsolutePath(baseFolder, path);
}

// A file name from free text: trimmed, forbidden characters replaced by look-alikes, double blanks halved, and cut
// to maxLength UTF-16 units when maxLength > 0 (never inside a surrogate pair), then trimmed at the end.
void textToFileName(std::string& result, std::string_view text, int maxLength);

// The name with the extension (".pdf") after it, the name's trailing dots and blanks left out: a name ending in "."
// gave "Hans-Joachim 2..pdf".
std::string withFileExtension(std::string_view name, std::string_view extension);

// Replaces (or, for replacement 0, removes) every forbidden code point and cuts the name to maxLength code points
// when maxLength > 0. Returns whether anything changed; only then is name written.
bool replaceInvalidFileNameChars(std::string& name, char32_t replacement, int maxLength);
inline bool replaceInvalidFileNameCharsW(std::string& name, char32_t replacement, int maxLength)
{
    return replaceInvalidFileNameChars(name, replacement, maxLength);
}
