#pragma once
// The program record: where the running program lies, its title, version and registry key, and the data folder
// of the open client; and the two path placeholders that stored paths use.
#include "foundation/ErrorUnit.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TPgmSet {
    std::string programFile;       // full name of the running program file
    std::string programFileFolder; // its folder, with a trailing "/"
    // The folder whose "System" folder holds the program's other files: the program file's folder, or the
    // unpacked temporary program folder when the program runs from its setup file.
    std::string programFolder;
    // Where the helper programs lie when not beside the program file: the unpacked temporary program folder when
    // the program runs from its setup file; empty otherwise.
    std::string helperFolder;
    std::string commWindowTitle;
    bool firstInstance = false;
    bool languageFileBesideProgram = false;
    std::string title;
    std::string version;
    std::string registryKey;
    // The data folder of the open client, with a trailing "/"; empty until a client is chosen. A native path
    // (UTF-8), as every path inside the program.
    std::string dataPath;
    // Set by routines that caught an allocation or conversion failure.
    bool exceptionSeen = false;
    std::array<std::uint8_t, 16> startGuid{};
};

// The record of this run, filled when the program starts.
extern TPgmSet gPgmSet;

// Program file, its folder and the program folder from the running process; a new start GUID.
void InitPgmSet(TPgmSet& record);
std::string PgmExeFileName();

constexpr std::string_view kDataPathMacro = "*DataPath*";
constexpr std::string_view kUserNameMacro = "*UserName*";

// A leading data path (compared case-sensitively, as paths are) replaced by "*DataPath*".
std::string PathToDataPathMacro(std::string_view path);
// True when the first 10 characters are "*DataPath*" in any case.
bool IsDataPathMacro(std::string_view text);
// A leading "*DataPath*" replaced by the data path; empty when there is no data path. The rest of such a path may
// come from a file written on Windows, so its backslashes become "/".
std::string ExpandDataPathMacro(std::string_view text);

// The login name of the user running the program; empty when the system answers nothing usable.
std::string WindowsUserName();
// Tests fix the user name; std::nullopt asks the system again.
void setWindowsUserNameForTesting(std::optional<std::string> name);
// Every "*UserName*" (any case) replaced by the user name; unchanged when the name is empty.
void ExpandUserNameMacro(std::string& text);

// Appends one argument to a command line: quoted when it holds a blank, a control character or a double quote, each
// double quote inside doubled, so that SplitCmdLineArgs gives back exactly this argument.
void AddCmdLineArg(std::string& commandLine, std::string_view argument);

// Shows a technical fault that should never happen in a plain message box (the widget layer installs the box;
// until then it goes to standard error).
void DebugShowMessage(std::string_view text);
void setDebugMessageSink(PlainMessageSink sink);
