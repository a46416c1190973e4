#pragma once
// The registry values the program writes at login, and the two append-only logs of errors and successes whose
// file names the settings "ErrorLogFile" and "SuccessLogFile" give.
#include "foundation/ToldText.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Only when the settings file lies beside the program: "Exec" = the program file, "Ver" = the version, so that
// other programs and later starts find the settings through "Exec".
void RegistryWriteExec();
// LastLoginDate := today; "LoginDate" := that packed date, stored as the 4 bytes of a 32-bit integer.
void RegistryWriteLoginDate();

// Appends "yyyy-mm-dd hh:nn:ss" TAB word TAB text TAB parameter (local time, UTF-8, CR LF) to the file, creating
// file and folder; a line break inside text or parameter becomes a blank. Nothing for an empty file name, word or
// text, or when the file cannot be opened.
void AppendLogLine(const std::string& file, std::string_view word, std::string_view text, std::string_view parameter);
// An "Error" line in the error log the setting "ErrorLogFile" names; without the setting, or where its file cannot be
// written, in the default one (DefaultErrorLogFile) and on the standard error, so that no error goes unrecorded.
// Answers the file that holds the line: empty when none took it (it stands on the standard error alone).
std::string LogError(std::string_view text, std::string_view parameter);
// "Error.log" in the program's folder of the user's data (<XDG data>/Olvar/Clavora); empty without a home.
std::string DefaultErrorLogFile();
// The file LogError writes to first: the setting's, else the default one.
std::string ErrorLogFileInUse();
void LogFileNotLoaded(const std::string& fileName);
void LogOk(std::string_view text, std::string_view parameter);

// What the program could tell nobody (history lines it could write nowhere, an outcome left unread after a
// terminating signal), kept in the user's data folder for the next start at this workstation, which shows it: in its
// parts, composed in the language of that start, or a text as it stands. Where that folder cannot be made, the text
// is kept beside the station's settings (the program's folder of the user's settings).
void TellAtNextStart(const TToldText& text);
void TellAtNextStart(std::string_view text);
// The texts kept so far, taken by this process: with them those that earlier starts took and could not show before
// their process ended. They stay kept (under this process's name) until ForgetTextsOfLastRun.
std::vector<std::string> TakeTextsOfLastRun();
// The texts taken were read.
void ForgetTextsOfLastRun();
// Shows the texts kept so far in one warning and forgets them once it is answered; nothing while nobody answers a
// box (they wait for a start somebody watches). Left unanswered by the system's end, they wait for the next start.
void ShowTextsOfLastRun();
// "<lines> history lines could be written nowhere. They are listed in the error log: <file>" (one: "A history
// line ..."); without a file, that not even the error log took them: they stand on the standard error alone.
std::string LostHistoryLinesText(std::size_t lines, std::string_view errorLog);
TToldText LostHistoryLinesTold(std::size_t lines, std::string_view errorLog);
