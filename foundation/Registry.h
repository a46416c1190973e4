#pragma once
// The program's registry key, kept in ini-style files: the current user's values in
// <config>/Olvar/Clavora/registry.ini, the machine's in <common config>/Olvar/Clavora/registry-machine.ini.
// Each key is a section named by its path; values keep their names (compared without case) and their kind:
//   [Software\Olvar\Clavora]
//   "Exec"="/opt/clavora/clavora"
//   "ini"="WindowState=1\r\nLng=de"
//   "Blob"=hex:01,a0
// In strings "\\", "\"", "\r", "\n" and "\t" stand for themselves; the file is UTF-8. Several processes may write
// the file: a read-modify-write holds a lock file beside it and the file is replaced in one piece.
#include <string>
#include <string_view>

// Value kinds, numbered as the registry numbers them.
enum TRegDataType : int { regNone = 0, regString = 1, regExpandString = 2, regBinary = 3 };

// Value names of the program key that the program uses.
constexpr std::string_view kRegExec = "Exec";
constexpr std::string_view kRegVersion = "Ver";
constexpr std::string_view kRegLoginDate = "LoginDate";
constexpr std::string_view kRegLastSubscriber = "LastSubscriber";
constexpr std::string_view kRegLastUser = "LastUser";
constexpr std::string_view kRegIni = "ini";

// The file standing in for HKEY_LOCAL_MACHINE (localMachine) or HKEY_CURRENT_USER; empty when no folder is known.
std::string registryFileName(bool localMachine);

// Writes a string value under the program key (gPgmSet.registryKey), creating key and file when missing. False
// when the program record has no key or the file cannot be written.
bool regWriteString(bool localMachine, std::string_view name, std::string_view value);
// The same for a binary value (bytes unchanged).
bool regWriteBinary(bool localMachine, std::string_view name, std::string_view bytes);
// Removes a value; true when it is gone afterwards.
bool regDeleteValue(bool localMachine, std::string_view name);
// Reads a value of the program key: strings as text, binary values as their bytes. regNone (and an empty value)
// when key, value or file are missing, empty, or cannot be read.
TRegDataType regReadValue(bool localMachine, std::string_view name, std::string& value);
// Only string and expandable string values; anything else reads as empty.
void regReadString(std::string& value, bool localMachine, std::string_view name);
std::string regReadString(bool localMachine, std::string_view name);
