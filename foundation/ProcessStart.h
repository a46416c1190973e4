#pragma once
// Starting other programs, restarting the program itself and the process priority.
//
// Arguments travel as one command-line text (built with AddCmdLineArg), as the program's callers build them. The
// text is split into an argument vector here and the program is started without a shell, so no part of an
// argument can run a command.
#include "foundation/PgmSet.h"

#include <string>
#include <string_view>
#include <vector>

// Splits a command-line text into arguments: blanks and tabs separate outside double quotes; a double quote
// switches quoting on or off and is dropped, except that two of them inside quotes stand for one double quote of
// the argument; nothing else is special ("" gives an empty argument). Reverses AddCmdLineArg for every value.
std::vector<std::string> SplitCmdLineArgs(std::string_view commandLine);

// Starts the program with the arguments in the program file's folder; with wait, returns only when it ended.
// False when the program file name is empty or the program could not be started. The show mode is kept for the
// callers' sake; a desktop program shows its own windows.
bool RunProcess(std::string_view programFile, std::string_view arguments, int showMode, bool wait);

// Starts the file with administrator rights through pkexec, without waiting. Where pkexec is missing the start is
// refused (false, with a status-log entry).
bool RunElevated(std::string_view file, std::string_view parameters);
// Runs the file with administrator rights through pkexec with the argument vector and waits until it ended: its exit
// code (pkexec's own when the rights were refused: kPkexecRefused, kPkexecNotAuthorised), kElevationUnavailable when
// this computer has no pkexec (logged), or -1 when it could not be started. errorOutput, when given, receives what
// the run wrote to standard error.
int RunElevatedAndWait(std::string_view file, const std::vector<std::string>& arguments,
                       std::string* errorOutput = nullptr);
constexpr int kElevationUnavailable = -2;
// pkexec's exit codes: the user dismissed the request or was not authorised; no authentication agent or it failed.
constexpr int kPkexecRefused = 126;
constexpr int kPkexecNotAuthorised = 127;

// The interface language the running program shows, as a language code: every instance it starts shows it too.
// Empty (the default): the instances take the "Lng" switch of this run, when there is one.
void SetInstanceLanguage(std::string code);
// "Lng=<code>" for the command line of an instance of the program, empty when no language is to be carried.
std::string InstanceLanguageArgument();

// Starts the program file of the record again (filling the record first when it is empty); with addMultistart the
// new instance gets "multistart" so that it does not hand over to this one. The instance shows this one's language
// (InstanceLanguageArgument) unless the arguments name one. This instance goes on running.
bool RestartProgram(TPgmSet& record, std::string arguments, bool addMultistart);
// The same with the arguments as a vector, for callers that have them apart already; failure, when given, receives
// why the program could not be started.
bool RestartProgram(TPgmSet& record, std::vector<std::string> arguments, bool addMultistart,
                    std::string* failure = nullptr);

// Process priority classes as the callers name them; changing the priority does nothing on this system.
constexpr int kNormalPriorityClass = 32;
constexpr int kHighPriorityClass = 128;
void SetHighPriority();
void SetNormalPriority();
// The class last set, 0 before any.
int lastPriorityClass();
