#pragma once
// The registry values the program writes at login, and the two append-only logs of errors and successes whose
// file names the settings "ErrorLogFile" and "SuccessLogFile" give.
#include <string>
#include <string_view>

// Only when the settings file lies beside the program: "Exec" = the program file, "Ver" = the version, so that
// other programs and later starts find the settings through "Exec".
void RegistryWriteExec();
// LastLoginDate := today; "LoginDate" := that packed date, stored as the 4 bytes of a 32-bit integer.
void RegistryWriteLoginDate();

// Appends "yyyy-mm-dd hh:nn:ss" TAB word TAB text TAB parameter (local time, UTF-8, CR LF) to the file, creating
// file and folder; a line break inside text or parameter becomes a blank. Nothing for an empty file name, word or
// text, or when the file cannot be opened.
void AppendLogLine(const std::string& file, std::string_view word, std::string_view text, std::string_view parameter);
void LogError(std::string_view text, std::string_view parameter);
void LogFileNotLoaded(const std::string& fileName);
void LogOk(std::string_view text, std::string_view parameter);
