#pragma once
// What the converter helper program and the driver that starts it say to each other: the switches of the helper's
// argument vector, its exit codes, and the lines it prints on standard output (tab-separated fields, with tab,
// line break and backslash escaped), through which the loader's messages and status-log entries reach the program.
#include <string>
#include <string_view>
#include <vector>

namespace wkHtmlToXHelper
{

inline constexpr std::string_view kLibrary = "--library"; // path
inline constexpr std::string_view kSha256 = "--sha256";   // digest
inline constexpr std::string_view kLength = "--length";   // bytes
inline constexpr std::string_view kProbe = "--probe";     // check, load and initialise only
inline constexpr std::string_view kGlobal = "-g";         // name value
inline constexpr std::string_view kObject = "-o";         // starts the next object
inline constexpr std::string_view kSet = "-s";            // name value, of the current object

enum ExitCode : int { Converted = 0, ConversionFailed = 1, LibraryUnusable = 2, BadArguments = 3 };

inline constexpr std::string_view kMessageLine = "message"; // text number, path
inline constexpr std::string_view kLogLine = "log";         // level, code, routine, detail, info

std::string escapeField(std::string_view text);
std::string formatLine(const std::vector<std::string>& fields);
// The fields of one printed line (without its line end).
std::vector<std::string> parseLine(std::string_view line);

} // namespace wkHtmlToXHelper
