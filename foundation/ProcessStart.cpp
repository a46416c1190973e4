/*
 * Starts programs from a command-line text or an argument vector, directly or through pkexec, and
 * restarts the program itself. The entry points build a ProcessRequest and hand it to
 * processLauncher().start(). Texts go through SplitCmdLineArgs first; the two elevated starts
 * share elevatedRequest, which puts pkexec in front of the file. The language given to
 * SetInstanceLanguage is kept for the whole process and read back by InstanceLanguageArgument when
 * RestartProgram completes its arguments.
 */
#include "foundation/ProcessStart.h"

#include "foundation/PgmParams.h"
#include "foundation/StatusMsgList.h"
#include "foundation/TextChars.h"
#include "platform/Paths.h"
#include "platform/ProcessLauncher.h"

namespace
{

constexpr int kShow = 5;

int g_priorityClass = 0;

std::string& instanceLanguage()
{
    static std::string code;
    return code;
}

} // namespace

std::vector<std::string> SplitCmdLineArgs(std::string_view commandLine)
{
    // The text a "b ""c""" x gives three arguments: a, then b "c", then x. The doubled quotes add
    // one quote each, and the single one after them ends the quoting.
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '"' && quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
            current += '"'; // doubled inside quotes: one double quote of the argument
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inArgument)
                arguments.push_back(std::move(current));
            // A moved-from string has no defined content, so it is emptied before the next
            // argument is collected.
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The end of the text closes the last argument, even inside an open quote; trailing blanks
    // leave nothing to add.
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

bool RunProcess(std::string_view programFile, std::string_view arguments, int showMode, bool wait)
{
    (void)showMode;
    if (programFile.empty())
        return false;
    ProcessRequest request;
    request.program = programFile;
    request.arguments = SplitCmdLineArgs(arguments);
    request.workingFolder = extractFilePath(programFile);
    request.wait = wait;
    return processLauncher().start(request);
}

namespace
{

// The pkexec request for the file; false (logged) where pkexec is missing.
bool elevatedRequest(std::string_view file, std::vector<std::string> arguments, ProcessRequest& request)
{
    const std::string pkexec = processLauncher().findExecutable("pkexec");
    if (pkexec.empty()) {
        logStatus(3, Status::FileNotFound, "PgmSet.RunElevated()",
                  "pkexec is not installed: a start with administrator rights is not possible", file);
        return false;
    }
    request.program = pkexec;
    // pkexec takes the program to run as its first argument and passes the rest on to it, so the
    // file must come before the caller's arguments.
    request.arguments.emplace_back(file);
    for (std::string& argument : arguments)
        request.arguments.push_back(std::move(argument));
    return true;
}

} // namespace

bool RunElevated(std::string_view file, std::string_view parameters)
{
    ProcessRequest request;
    if (file.empty() || !elevatedRequest(file, SplitCmdLineArgs(parameters), request))
        return false;
    return processLauncher().start(request);
}

int RunElevatedAndWait(std::string_view file, const std::vector<std::string>& arguments, std::string* errorOutput)
{
    if (file.empty())
        return -1;
    ProcessRequest request;
    if (!elevatedRequest(file, arguments, request))
        return kElevationUnavailable;
    // The request points to this local, so it has to wait: the exit code must be written before
    // the function returns.
    int exitCode = -1;
    request.wait = true;
    request.exitCode = &exitCode;
    request.errorOutput = errorOutput;
    return processLauncher().start(request) ? exitCode : -1;
}

bool RestartProgram(TPgmSet& record, std::string arguments, bool addMultistart)
{
    return RestartProgram(record, SplitCmdLineArgs(arguments), addMultistart);
}

void SetInstanceLanguage(std::string code)
{
    instanceLanguage() = std::move(code);
}

std::string InstanceLanguageArgument()
{
    // A language set at run time wins over the Lng parameter this run was started with.
    const std::string code = instanceLanguage().empty() ? PgmParams().getParamValue("Lng") : instanceLanguage();
    return code.empty() ? std::string() : "Lng=" + code;
}

bool RestartProgram(TPgmSet& record, std::vector<std::string> arguments, bool addMultistart, std::string* failure)
{
    // Filled first because the program file and its folder are taken from the record below.
    if (record.programFile.empty())
        InitPgmSet(record);
    // A result of 0 means the switch is absent; a language the caller named is left as it is.
    if (const std::string language = InstanceLanguageArgument();
        !language.empty() && TPgmParams(arguments).findParam("Lng") == 0)
        arguments.push_back(language);
    // Present only as the switch itself, as the started program reads it: not as a word inside another argument
    // ("DataPath=/multistart-clients/").
    if (addMultistart && TPgmParams(arguments).findParam("multistart") == 0)
        arguments.push_back("multistart");
    ProcessRequest request;
    request.program = record.programFile;
    request.arguments = std::move(arguments);
    request.workingFolder = extractFilePath(record.programFile);
    request.failure = failure;
    return processLauncher().start(request);
}

void SetHighPriority()
{
    g_priorityClass = kHighPriorityClass;
}

void SetNormalPriority()
{
    g_priorityClass = kNormalPriorityClass;
}

int lastPriorityClass()
{
    return g_priorityClass;
}
