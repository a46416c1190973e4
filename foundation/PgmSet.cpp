#include "foundation/PgmSet.h"

#include "foundation/HeldLocks.h"
#include "foundation/TextChars.h"
#include "platform/Paths.h"
#include "platform/ProcessInfo.h"

#include <cstdio>
#include <sys/random.h>

namespace
{

// Version-4 GUID bytes; the GUID-text helpers live with the temporary-folder unit.
std::array<std::uint8_t, 16> newGuidBytes()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n <= 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

// UTF-16 length of a UTF-8 text: every byte that does not continue a character counts, four-byte characters
// count twice.
std::size_t utf16Length(std::string_view text)
{
    std::size_t length = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            length += c >= 0xF0 ? 2 : 1;
    }
    return length;
}

std::optional<std::string> g_userNameForTesting;

void debugToStderr(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}
PlainMessageSink g_debugSink = &debugToStderr;

} // namespace

TPgmSet gPgmSet;

namespace
{
// The record is filled as part of the program's start-up, before main runs.
[[maybe_unused]] const bool g_pgmSetFilled = (InitPgmSet(gPgmSet), true);
} // namespace

void InitPgmSet(TPgmSet& record)
{
    record.programFile = executablePath();
    record.programFileFolder = extractFilePath(record.programFile);
    record.programFolder = record.programFileFolder;
    record.startGuid = newGuidBytes();
}

std::string PgmExeFileName()
{
    return gPgmSet.programFile;
}

std::string PathToDataPathMacro(std::string_view path)
{
    const std::string& dataPath = gPgmSet.dataPath;
    if (dataPath.empty() || path.size() < dataPath.size() || path.substr(0, dataPath.size()) != dataPath)
        return std::string(path);
    return std::string(kDataPathMacro) + std::string(path.substr(dataPath.size()));
}

bool IsDataPathMacro(std::string_view text)
{
    return !text.empty() && text.front() == '*' && startsWithIgnoringAsciiCase(text, kDataPathMacro);
}

std::string ExpandDataPathMacro(std::string_view text)
{
    if (!IsDataPathMacro(text))
        return std::string(text);
    if (gPgmSet.dataPath.empty())
        return {};
    std::string_view rest = text.substr(kDataPathMacro.size());
    if (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    std::string result = gPgmSet.dataPath;
    for (char c : rest)
        result += c == '\\' ? '/' : c;
    return result;
}

std::string WindowsUserName()
{
    std::string name = g_userNameForTesting ? *g_userNameForTesting : systemUserName();
    // The name is asked for with room for 255 characters; a longer one counts as no answer.
    const std::size_t length = utf16Length(name);
    if (length < 1 || length > 255)
        return {};
    return name;
}

void setWindowsUserNameForTesting(std::optional<std::string> name)
{
    g_userNameForTesting = std::move(name);
}

void ExpandUserNameMacro(std::string& text)
{
    if (text.find('*') == std::string::npos)
        return;
    const std::string userName = WindowsUserName();
    if (userName.empty())
        return;
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        if (startsWithIgnoringAsciiCase(std::string_view(text).substr(i), kUserNameMacro)) {
            result += userName;
            i += kUserNameMacro.size();
        } else {
            result += text[i++];
        }
    }
    text = std::move(result);
}

void AddCmdLineArg(std::string& commandLine, std::string_view argument)
{
    if (argument.empty())
        return;
    // Quoted when it holds a blank, a control character or a double quote; a double quote inside is doubled, so
    // that no value can close the quotes and smuggle in an argument of its own (SplitCmdLineArgs reverses it).
    bool needsQuotes = false;
    for (unsigned char c : argument)
        needsQuotes = needsQuotes || c <= 32 || c == '"';
    commandLine += ' ';
    if (!needsQuotes) {
        commandLine += argument;
        return;
    }
    appendDoubleQuoted(commandLine, argument);
}

void DebugShowMessage(std::string_view text)
{
    // The program shows it in a modal box: under the write access or a lock it waits, as every box does.
    showWhenLocksFree([text = std::string(text)] { g_debugSink(text); });
}

void setDebugMessageSink(PlainMessageSink sink)
{
    g_debugSink = sink ? sink : &debugToStderr;
}
