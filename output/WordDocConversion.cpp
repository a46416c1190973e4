// The outside converter: LibreOffice found, started headless with a private profile and a time limit, and its
// result copied to the target; the private work folders it and the document steps use.
#include "output/WordDocInternal.h"
#include "output/WordDocOLEUnit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/HelperProcess.h"
#include "foundation/InstanceTemp.h"
#include "foundation/StoppableWait.h"
#include "foundation/WaitBound.h"
#include "foundation/SettingsFiles.h"
#include "platform/FileLock.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace worddoc
{

namespace
{

constexpr int kDefaultTimeLimitMs = 120000;
int g_timeLimitMs = kDefaultTimeLimitMs;

std::vector<std::string> splitPath(std::string_view path)
{
    std::vector<std::string> folders;
    for (std::size_t start = 0;;) {
        const std::size_t colon = path.find(':', start);
        folders.emplace_back(path.substr(start, colon - start));
        if (colon == std::string_view::npos)
            return folders;
        start = colon + 1;
    }
}

bool isExecutableFile(const std::string& path)
{
    return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

// file:// URL of a local path, every byte outside the unreserved set and "/" percent-encoded.
std::string fileUrl(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

// Runs the program from an argument vector in a process group of its own, output discarded, ended with the program
// (startChildProgram); the whole group is stopped when the time limit passes or the user stops the wait at its panel.
// True when it ended by itself with exit code 0.
bool runWithTimeLimit(const std::string& program, const std::vector<std::string>& arguments, int limitMs)
{
    TChildStart start;
    start.program = program;
    start.arguments = arguments;
    const pid_t pid = startChildProgram(start).pid;
    if (pid < 0)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Goes with this scope: no messages run between the reap and the return.
    const TWaitBound bound(deadline, [pid] { ::kill(-pid, SIGKILL); });
    TStoppableWait wait({});
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline || wait.pump()) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string makeWorkFolder()
{
    const std::string base = getInstanceTempFolder(true);
    if (base.empty())
        return {};
    std::string pattern = base + "word-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern + "/";
}

void removeWorkFolder(const std::string& folder)
{
    std::error_code ec;
    if (!folder.empty())
        fs::remove_all(folder, ec);
}

} // namespace worddoc

std::string LibreOfficeProgram()
{
    const std::string configured = getSettingValue(0, kLibreOfficeSetting);
    if (!configured.empty())
        return configured.front() == '/' && worddoc::isExecutableFile(configured) ? configured : std::string();
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    // Only absolute folders of PATH: a relative one would depend on the current folder.
    for (const char* name : {"soffice", "libreoffice"})
        for (const std::string& folder : worddoc::splitPath(path))
            if (!folder.empty() && folder.front() == '/' && worddoc::isExecutableFile(folder + "/" + name))
                return folder + "/" + name;
    return {};
}

bool LibreOfficeAvailable()
{
    return !LibreOfficeProgram().empty();
}

void setLibreOfficeTimeLimit(int milliseconds)
{
    worddoc::g_timeLimitMs = milliseconds > 0 ? milliseconds : worddoc::kDefaultTimeLimitMs;
}

bool ConvertWithLibreOffice(const std::string& source, const std::string& targetFilter, const std::string& target,
                            TWordError& error)
{
    error = TWordError::None;
    const std::string program = LibreOfficeProgram();
    if (program.empty()) {
        error = TWordError::ConverterMissing;
        return false;
    }
    std::error_code ec;
    const std::string input = fs::absolute(source, ec).lexically_normal().string();
    const std::string work = worddoc::makeWorkFolder();
    if (work.empty() || input.empty() || !isRegularFile(input)) {
        error = TWordError::ConverterFailed;
        return false;
    }
    const std::string outFolder = work + "out";
    fs::create_directories(outFolder, ec);
    const std::vector<std::string> arguments = {"-env:UserInstallation=" + worddoc::fileUrl(work + "profile"),
                                                "--headless",
                                                "--invisible",
                                                "--nologo",
                                                "--nodefault",
                                                "--norestore",
                                                "--nolockcheck",
                                                "--convert-to",
                                                targetFilter,
                                                "--outdir",
                                                outFolder,
                                                input};
    const std::string extension = targetFilter.substr(0, targetFilter.find(':'));
    const std::string produced = outFolder + "/" + fs::path(input).stem().string() + "." + extension;
    bool ok = worddoc::runWithTimeLimit(program, arguments, worddoc::g_timeLimitMs) && isRegularFile(produced);
    if (!ok) {
        error = TWordError::ConverterFailed;
    } else if (isFileLockedByOther(target)) {
        error = TWordError::CannotReplace;
        ok = false;
    } else if (!copyFileChecked(produced, target, false, true, false)) {
        error = TWordError::WriteFailed;
        ok = false;
    }
    worddoc::removeWorkFolder(work);
    return ok;
}
