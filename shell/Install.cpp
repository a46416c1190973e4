/*
 * Carries out an installation order: checks and makes the target folder, has the files copied by a
 * hook, writes the uninstall manifest, links and log, and starts the installed program. Prepare
 * has to succeed before Run is called. An order can also be packed into base64 and handed to a
 * second, elevated run of the program, which unpacks it in InstallFromCommandLine and goes through
 * the same two steps. TInstall collects the folders made, the files written and the last failure;
 * the log is built from these lists and from the log of an earlier run. The copy hook, the
 * launcher and the test fault are kept once for the whole process.
 */
#include "shell/Install.h"

#include "foundation/CommandStrUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProcessStart.h"
#include "foundation/TextChars.h"
#include "platform/Folders.h"
#include "shell/InstallSetup.h"
#include "shell/InstallShared.h"
#include "shell/LanguageFile.h"
#include "shell/ProgramFiles.h"
#include "shell/StartModeEntries.h"
#include "platform/Paths.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <set>
#include <sys/types.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace installshared;

namespace
{

// A static inside a function is made at its first use, so the hook can be set from other start-up
// code without depending on the order of initialisation.
TCopyHook& copyHook()
{
    static TCopyHook hook;
    return hook;
}

// Gives an errno value for a path that is to fail, or 0 to let the real write go ahead.
std::function<int(const std::string&)>& writeFault()
{
    static std::function<int(const std::string&)> fault;
    return fault;
}

int faultFor(const std::string& path)
{
    return writeFault() ? writeFault()(path) : 0;
}

} // namespace

namespace installshared
{

std::string withoutTrailingSlash(std::string folder)
{
    // Stops at one character, so the root folder "/" does not become an empty path.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string trimmed(std::string_view text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

bool runningAsRoot()
{
    // The effective user id decides, since file access goes by it.
    return ::geteuid() == 0;
}

std::string folderOf(const std::string& path)
{
    // The slash stays on: "/opt/App/x" gives "/opt/App/". Callers compare the result with texts
    // that end in a slash, and a name without any slash gives an empty text.
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Compares whole path components, so "/opt/App2" does not count as inside "/opt/App", while the
// folder itself does. Both paths must be canonical already, because links and ".." are not
// resolved here.
bool isInsideFolder(const fs::path& canonicalPath, const fs::path& canonicalFolder)
{
    auto folder = canonicalFolder.begin();
    auto path = canonicalPath.begin();
    for (; folder != canonicalFolder.end(); ++folder, ++path) {
        if (folder->empty())
            continue; // a trailing separator
        if (path == canonicalPath.end() || *path != *folder)
            return false;
    }
    return true;
}

} // namespace installshared

void setInstallWriteFaultForTesting(std::function<int(const std::string& path)> fault)
{
    writeFault() = std::move(fault);
}

void setInstallCopyHook(TCopyHook hook)
{
    copyHook() = std::move(hook);
}

const TCopyHook& installCopyHook()
{
    return copyHook();
}

// Makes the missing parents first by calling itself, up to a folder that exists. Folders made here
// are noted, parents before children; those found in place are not noted, so the log does not
// claim them. With "/opt" present, "/opt/App/System" notes "/opt/App" and then "/opt/App/System".
bool TInstall::MakeFolder(const std::string& folder)
{
    const std::string path = withoutTrailingSlash(folder);
    if (path.empty())
        return false;
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    const auto cut = path.find_last_of('/');
    // For "/opt" the slash is at 0 and the parent must stay "/" instead of becoming empty. A
    // relative name without a slash has no parent and is refused.
    const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut == 0 ? 1 : cut);
    if (parent.empty() || parent == path || !MakeFolder(parent))
        return false;
    if (const int fault = faultFor(path); fault != 0) {
        noteFailure(static_cast<int>(Status::CannotCreateFolder), path, fault);
        return false;
    }
    // create_directory can answer false without setting an error; EEXIST then serves as the cause.
    if (!std::filesystem::create_directory(path, error) || error) {
        noteFailure(static_cast<int>(Status::CannotCreateFolder), path, error ? error.value() : EEXIST);
        return false;
    }
    m_createdFolders.push_back(path);
    return true;
}

void TInstall::noteFailure(int status, const std::string& path, int error)
{
    // The number is kept beside the text because failedForRights decides by it. A later failure
    // replaces an earlier one, and error 0 leaves the system's reason out of the text.
    m_failureError = error;
    m_failure =
        errorTextWithDetail(static_cast<Status>(status), error == 0 ? path : path + " (" + std::strerror(error) + ")");
}

bool TInstall::failedForRights() const
{
    return m_failureError == EACCES || m_failureError == EPERM;
}

bool TInstall::WriteFile(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return false;
    const auto cut = path.find_last_of('/');
    // A slash at 0 means a file directly in the root folder, where no folder has to be made.
    if (cut != std::string::npos && cut > 0 && !MakeFolder(path.substr(0, cut)))
        return false;
    int error = faultFor(path);
    // A fault set for testing takes the place of the write, so the failure path runs without
    // touching the disk.
    const Status saved = error != 0 ? Status::CannotCreateFile : saveStringToFileTellingCause(path, bytes, error);
    if (saved != Status::Ok) {
        noteFailure(static_cast<int>(saved), path, error);
        return false;
    }
    // Noted after the write succeeded, so a file that could not be written does not get into the
    // log.
    RecordFile(path);
    return true;
}

void TInstall::RecordFile(const std::string& path)
{
    const std::string name = trimmed(path);
    if (name.empty())
        return;
    // Names that differ in ASCII case alone count as one, and the spelling noted first stays.
    for (const std::string& known : m_writtenFiles)
        if (equalsIgnoringAsciiCase(known, name))
            return;
    m_writtenFiles.push_back(name);
}

std::string TInstall::ProgramExePath() const
{
    if (!m_options || !m_order || m_order->DestPath8.empty() || m_options->ExeName.empty())
        return {};
    // Joined without a separator: DestPath8 must end in a slash, as "/opt/App/" does. The log path
    // is built in the same way.
    return m_order->DestPath8 + m_options->ExeName;
}

namespace
{

// Type and group mark the order's record; InstallOrderToCommandStr writes them and
// CommandStrToInstallOrder looks for them, so both must use the same values.
constexpr std::uint8_t kOrderRecordType = '(';
constexpr std::uint8_t kOrderGroup = 1;
constexpr const char* kVendorId = "Olvar.Clavora";

std::string localStamp(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The formatted time, with its closing zero, has to fit into these 64 bytes.
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// The elevated run under pkexec may have no display: then its outcome goes only to standard output or error.
bool displayReachable()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

TProgramLauncher& launcher()
{
    static TProgramLauncher start;
    return start;
}

} // namespace

// Answers an empty text when the folder is accepted, else the reason. Prepare asks before it makes
// or writes anything, in normal and elevated runs alike. The path is judged by its text first,
// then by what exists on disk.
std::string CheckInstallTarget(const std::string& folder)
{
    if (folder.empty() || folder.front() != '/')
        return "the target folder is not an absolute path";
    const fs::path given = fs::path(folder).lexically_normal();
    std::string normal = given.string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    std::string plain = folder;
    while (plain.size() > 1 && plain.back() == '/')
        plain.pop_back();
    // Any ".." or doubled slash makes the two texts differ: "/opt/../etc/x" normalises to "/etc/x"
    // and is refused. Slashes at the end are taken off both sides first, so "/opt/App/" passes.
    if (normal != plain)
        return "the target folder is not a normalised path";
    if (normal == "/")
        return "the target folder is the root folder";
    // The system's own trees, each folder below them too: an elevated run must never write into them.
    for (const char* system :
         {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/var", "/boot", "/proc", "/sys", "/dev"}) {
        const std::string s(system);
        // The added slash keeps "/usrdata" apart from "/usr", while "/usr/local/App" is refused.
        if (normal == s || normal.rfind(s + "/", 0) == 0)
            return "the target folder is a system folder";
    }
    const std::string home = homeFolder();
    // The parent test refuses a folder directly below /home, such as "/home/user", but lets
    // "/home/user/App" through.
    if (normal == "/root" || normal == "/home" || folderOf(normal) == "/home/" ||
        (!home.empty() && fs::path(home).lexically_normal() == fs::path(normal)))
        return "the target folder is a home folder";
    // No symbolic link on the way: the elevated run must write where the order says, nowhere else.
    std::string step;
    for (const auto& part : given) {
        if (part == "/" || part.empty())
            continue;
        step += "/" + part.string();
        std::error_code error;
        // symlink_status looks at the link itself instead of following it. The first part that
        // does not exist ends the walk, as nothing can lie below it yet.
        const fs::file_status status = fs::symlink_status(step, error);
        if (error || status.type() == fs::file_type::not_found)
            break;
        if (status.type() == fs::file_type::symlink)
            return "the target folder has a symbolic link on its path (" + step + ")";
    }
    return {};
}

std::string uninstallManifestFolder(bool systemWide)
{
    const std::string root = systemWide ? commonConfigFolder() : userDataFolder();
    // Without a root folder the result is empty instead of a path that starts at "/";
    // WriteUninstallEntry then fails.
    if (root.empty())
        return {};
    return root + "/" + kAppSubfolder + "/installations/";
}

void setProgramLauncher(TProgramLauncher start)
{
    // A launcher set here replaces RunProcess in StartInstalledProgram; an empty function brings
    // RunProcess back.
    launcher() = std::move(start);
}

// Answers a Status as a number and leaves the reason in ErrorText, except when the options or the
// order are missing. RightsMissing is set when the cause was a lack of access, so the caller can
// tell this from other failures.
int TInstall::Prepare(bool withHook)
{
    if (!m_options || !m_order)
        return static_cast<int>(Status::ParameterError);
    if (m_order->DestPath8.empty()) {
        m_options->ErrorText = errorText(Status::PathMissing);
        return static_cast<int>(Status::PathMissing);
    }
    if (const std::string refused = CheckInstallTarget(m_order->DestPath8); !refused.empty()) {
        m_options->ErrorText = refused + ": " + m_order->DestPath8;
        return static_cast<int>(Status::ParameterError);
    }
    // The hook is called with copying false before the target folder is made, so a refusal comes
    // before this method changes the disk.
    if (withHook) {
        if (const int refused = runCopyHook(false, "Error #46", "Error #290 b");
            refused != static_cast<int>(Status::Ok))
            return refused;
    }
    if (!MakeFolder(m_order->DestPath8)) {
        m_options->ErrorText =
            m_failure.empty() ? errorTextWithDetail(Status::CannotCreateFolder, m_order->DestPath8) : m_failure;
        m_options->RightsMissing = failedForRights();
        return static_cast<int>(Status::CannotCreateFolder);
    }
    const Status writable = testFolderWritable(m_order->DestPath8, false);
    if (writable != Status::Ok) {
        // access is asked just for the cause, and errno must be read right after it. When access
        // sees no obstacle, the text names the folder alone and RightsMissing stays false.
        const int error = ::access(m_order->DestPath8.c_str(), W_OK) == 0 ? 0 : errno;
        m_options->ErrorText = errorTextWithDetail(
            writable, error == 0 ? m_order->DestPath8 : m_order->DestPath8 + " (" + std::strerror(error) + ")");
        m_options->RightsMissing = error == EACCES || error == EPERM;
        return static_cast<int>(writable);
    }
    return static_cast<int>(Status::Ok);
}

// Both callers have checked m_options before. A missing hook and a hook that fails get different
// texts and status values, so the two cases can be told apart.
int TInstall::runCopyHook(bool copying, const char* missingText, const char* failedText)
{
    if (!installCopyHook()) {
        m_options->ErrorText = missingText;
        return static_cast<int>(Status::ParameterError);
    }
    if (!installCopyHook()(*this, true, copying)) {
        // The copy's own cause where a folder or file said one, else the step's number.
        m_options->ErrorText = m_failure.empty() ? failedText : m_failure;
        m_options->RightsMissing = failedForRights();
        return static_cast<int>(Status::Error);
    }
    return static_cast<int>(Status::Ok);
}

// Expects a successful Prepare. A failing copy or manifest ends the run with an error; the results
// of the steps after these do not change the outcome.
int TInstall::Run(bool withHook)
{
    if (!m_options || !m_order)
        return static_cast<int>(Status::ParameterError);
    // The earlier log has to be read first, because WriteInstallLog later overwrites the same
    // file.
    takeEarlierLog();
    if (withHook) {
        if (const int refused = runCopyHook(true, "Error #48", "Error #49"); refused != static_cast<int>(Status::Ok))
            return refused;
    }
    if (m_order->UninstallEntry && !WriteUninstallEntry()) {
        m_options->ErrorText = "Error #50";
        return static_cast<int>(Status::RegistryWriteError);
    }
    if (m_order->DesktopLink)
        AddDesktopLink();
    if (m_order->StartMenuLink)
        AddStartMenuLink();
    if (m_order->UninstallEntry)
        AddUninstallLink();
    removeStaleLaunchers();
    // Comes after the copy, the manifest and the links, so that the log takes in what they noted.
    WriteInstallLog();
    m_options->Succeeded = true;
    m_options->ProgramStarted = false;
    // Success is already recorded at this point: a program that does not start leaves the
    // installation valid and shows in ProgramStarted alone.
    if (m_order->StartAfterInstall)
        m_options->ProgramStarted = StartInstalledProgram(ProgramExePath());
    return static_cast<int>(Status::Ok);
}

bool TInstall::WriteUninstallEntry()
{
    if (!m_options || !m_order)
        return false;
    // A run as root writes to the common folder, any other run to the user's own.
    const std::string folder = uninstallManifestFolder(runningAsRoot());
    if (folder.empty() || !createFolders(folder))
        return false;
    // An update keeps the installation's manifest (one for every installation, however often it is updated); the
    // others that name its folder describe the same installation and go.
    std::string key = m_options->ProductId + localStamp(" %Y-%m-%d %H.%M.%S");
    const std::vector<std::string> earlier = manifestsOf(m_options->ProductId, m_order->DestPath8);
    for (const std::string& manifest : earlier)
        if (folderOf(manifest) == folder) {
            // stem() takes off the last extension alone, so the dots inside the time part of the
            // name stay. A manifest in the other folder lends no name, because the new one is
            // written to this folder.
            key = fs::path(manifest).stem().string();
            break;
        }
    const std::string program = ProgramExePath();
    std::string uninstall;
    AddCmdLineArg(uninstall, program);
    // The value begins with the program, not with the blank that parts arguments.
    uninstall.erase(0, std::min(uninstall.size(), uninstall.find_first_not_of(' ')));
    uninstall += std::string(" ") + kUninstallArgument;
    const std::string text = "DisplayName=" + m_options->DisplayName + "\nUninstallString=" + uninstall +
                             "\nDisplayIcon=" + program + "\nPublisher=" + m_options->Publisher +
                             "\nURLInfoAbout=" + m_options->InfoUrl + "\nDisplayVersion=" + m_options->Version +
                             "\nEstimatedSize=" + std::to_string(m_options->EstimatedSizeKB) +
                             "\nInstallDate=" + localStamp("%Y%m%d") + "\nNoModify=1\nNoRepair=1\n";
    // The new manifest is written before the earlier ones are removed; if the write fails, those
    // are still there.
    if (saveStringToFile(folder + key + ".ini", text) != Status::Ok)
        return false;
    for (const std::string& manifest : earlier)
        if (manifest != folder + key + ".ini") {
            std::error_code error;
            // The error is ignored: a manifest that this user may not remove stays and does not
            // fail the installation.
            fs::remove(manifest, error);
        }
    // The log names the manifest by this key; it is added after the write, so it does not point to
    // a file that was not made.
    m_logValues.push_back("UninstallKey=" + key);
    return true;
}

// Merges this run with the earlier log read by takeEarlierLog. The text starts with a UTF-8 byte
// order mark and uses CR LF line ends; each entry is one "name=value" line.
bool TInstall::WriteInstallLog()
{
    if (!m_options || !m_order || m_order->DestPath8.empty())
        return false;
    std::string log = "\xEF\xBB\xBF\r\n";
    log += std::string("LogFileType=") + kVendorId + "\tinstaller logfile\t3.0\r\n";
    log += "PgmPath=" + m_order->DestPath8 + "\r\n";
    log += "PgmVersion=" + m_options->Version + "\r\n";
    for (const std::string& value : m_logValues)
        log += value + "\r\n";
    for (const std::string& value : m_earlierValues)
        if (std::none_of(m_logValues.begin(), m_logValues.end(), [&](const std::string& own) {
                // Compares the names before "=": a new "UninstallKey=B" drops an earlier
                // "UninstallKey=A". A run without an uninstall entry has no such value, so the
                // earlier key is carried over.
                return own.substr(0, own.find('=')) == value.substr(0, value.find('='));
            }))
            log += value + "\r\n";
    // What earlier runs made stays listed, each file and folder once: the uninstall removes all installations made.
    std::vector<std::string> files = m_earlierFiles;
    for (const std::string& file : m_writtenFiles)
        if (std::none_of(files.begin(), files.end(),
                         [&](const std::string& known) { return equalsIgnoringAsciiCase(known, file); }))
            files.push_back(file);
    for (const std::string& file : files)
        log += "File=" + file + "\r\n";
    // Reversed, so that a subfolder stands before its parent: "/opt/App/System" comes ahead of
    // "/opt/App". Working down the list then empties a folder before its own turn comes.
    std::vector<std::string> folders(m_createdFolders.rbegin(), m_createdFolders.rend());
    for (const std::string& folder : m_earlierFolders)
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    for (const std::string& folder : folders)
        log += "Dir=" + folder + "\r\n";
    // Saved directly instead of through WriteFile, so the log is not noted as a file of its own.
    return saveStringToFile(m_order->DestPath8 + "System/" + kInstallLogName, log) == Status::Ok;
}

void TInstall::takeEarlierLog()
{
    m_earlierFiles.clear();
    m_earlierFolders.clear();
    m_earlierValues.clear();
    std::string text;
    Status status = Status::Ok;
    loadTextFile(text, m_order->DestPath8 + "System/" + kInstallLogName, status);
    // No readable log means a first installation here, and the three lists stay empty.
    if (status != Status::Ok)
        return;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        // The last line may lack its line end. The CR of other lines is removed by the trimming
        // below.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(std::string_view(text).substr(begin, end - begin));
        begin = end + 1;
        // "file=" has 5 characters, so a longer line carries a name, which starts at index 5. The
        // heading, path and version lines match no branch, since WriteInstallLog writes them anew.
        if (startsWithIgnoringAsciiCase(line, "file=") && line.size() > 5) {
            if (std::none_of(m_earlierFiles.begin(), m_earlierFiles.end(),
                             [&](const std::string& known) { return equalsIgnoringAsciiCase(known, line.substr(5)); }))
                m_earlierFiles.push_back(line.substr(5));
        } else if (startsWithIgnoringAsciiCase(line, "dir=") && line.size() > 4) {
            m_earlierFolders.push_back(line.substr(4));
        } else if (startsWithIgnoringAsciiCase(line, "UninstallKey=")) {
            m_earlierValues.push_back(line);
        }
    }
}

std::string InstallDoneMessage(bool withHint)
{
    // Message texts use CR as the line break.
    std::string text = lngNumberedText(74) + "\r";
    if (withHint)
        text += lngNumberedText(140) + "\r";
    const std::string setupName = fs::path(gPgmSet.programFile).filename().string();
    std::string last = lngNumberedText(141);
    // Puts the quoted setup file name in place of the first "%1"; a text without it is shown as it
    // is.
    if (const auto at = last.find("%1"); at != std::string::npos)
        last.replace(at, 2, "\"" + setupName + "\"");
    return text + "\r" + last;
}

std::string InstallDoneNotStartedMessage(const std::string& programPath)
{
    return InstallDoneMessage(false) + "\r\r" +
           lngTranslated("Das installierte Programm konnte nicht gestartet werden:") + "\r" + programPath;
}

bool StartInstalledProgram(const std::string& programPath)
{
    if (programPath.empty())
        return false;
    std::vector<std::string> arguments = {"multistart"};
    // Base64 turns the message, with its blanks and line breaks, into one plain argument for the
    // new process.
    if (const std::string message = InstallDoneMessage(true); !message.empty())
        arguments.push_back("ShowMsg=" + encodeBase64(message));
    if (launcher())
        return launcher()(programPath, arguments);
    std::string commandLine;
    // RunProcess takes a single command line, whereas a launcher gets the arguments as a list.
    for (const std::string& argument : arguments)
        AddCmdLineArg(commandLine, argument);
    return RunProcess(programPath, commandLine, 1, false);
}

std::string encodeBase64(std::string_view bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

bool decodeBase64(std::string_view text, std::string& bytes)
{
    bytes.clear();
    // With this option a foreign character makes decoding fail; by default Qt would skip it and
    // return altered bytes. Empty text decodes without error, so the callers test for empty bytes
    // themselves.
    auto result = QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    bytes = result.decoded.toStdString();
    return true;
}

// The data are a two-byte size, lowest byte first, one byte for each flag, a tab, the path and a
// tab. The size is also stored in the caller's order, which VerifyInstallOrder later compares. An
// empty result means the record could not be added.
std::string InstallOrderToCommandStr(TInstallOrderRec& order)
{
    order.SizeOfRec = kInstallOrderSize;
    std::string data;
    data += static_cast<char>(order.SizeOfRec & 0xFF);
    data += static_cast<char>(order.SizeOfRec >> 8);
    for (const bool flag :
         {order.DesktopLink, order.StartMenuLink, order.AllUsers, order.UninstallEntry, order.StartAfterInstall})
        data += static_cast<char>(flag ? 1 : 0);
    data += '\t' + order.DestPath8 + '\t';
    TCommandStr commands;
    commands.reset(kOrderGroup);
    if (!commands.addRec(kOrderGroup, kOrderRecordType, 0, data))
        return {};
    return commands.text();
}

// Skips foreign records and lets the first order record decide. On false the order may already be
// partly filled, so the caller must not use it.
bool CommandStrToInstallOrder(std::string_view bytes, TInstallOrderRec& order)
{
    TCommandStr commands;
    commands.setText(bytes);
    TCommandRec rec;
    while (commands.readRecord(rec) == kCommandRecord) {
        if (rec.type != kOrderRecordType || rec.group != kOrderGroup)
            continue;
        const std::string data = commandRecDataToStr(&rec);
        if (data.size() < 2)
            return false;
        const std::uint16_t size = static_cast<std::uint16_t>(static_cast<unsigned char>(data[0]) |
                                                              (static_cast<unsigned char>(data[1]) << 8));
        if (size <= 1 || size > data.size())
            return false;
        // A record with more flags than are known here has the extra ones ignored; a shorter one
        // leaves the remaining flags as the caller set them.
        const std::size_t taken = std::min<std::size_t>(size, kInstallOrderSize);
        order.SizeOfRec = size;
        bool* flags[] = {&order.DesktopLink, &order.StartMenuLink, &order.AllUsers, &order.UninstallEntry,
                         &order.StartAfterInstall};
        for (std::size_t i = 2; i < taken; ++i)
            *flags[i - 2] = data[i] != 0;
        // Searching from size onwards keeps a size or flag byte of value 9 from being taken for
        // the tab.
        const auto firstTab = data.find('\t', size);
        if (firstTab == std::string::npos)
            return false;
        const auto secondTab = data.find('\t', firstTab + 1);
        // The path ends at the second tab, or at the end of the data when there is none. A path
        // therefore cannot contain a tab.
        order.DestPath8 =
            data.substr(firstTab + 1, secondTab == std::string::npos ? std::string::npos : secondTab - firstTab - 1);
        return !order.DestPath8.empty();
    }
    return false;
}

// Decodes the text again and compares size and path with the order it was made from. The order
// must have gone through InstallOrderToCommandStr before, which sets its size.
bool VerifyInstallOrder(const std::string& base64, const TInstallOrderRec& order, bool showErrors)
{
    std::string bytes;
    if (!decodeBase64(base64, bytes) || bytes.empty()) {
        if (showErrors)
            DebugShowMessage("Err DecodeStringBase64()\r" + base64);
        return false;
    }
    TInstallOrderRec decoded;
    if (!CommandStrToInstallOrder(bytes, decoded)) {
        if (showErrors)
            DebugShowMessage("Err CommandStrToInstallOrder()");
        return false;
    }
    if (decoded.SizeOfRec != order.SizeOfRec) {
        if (showErrors)
            DebugShowMessage("Err OrderRec.SizeOfRec");
        return false;
    }
    if (decoded.DestPath8 != order.DestPath8) {
        if (showErrors)
            DebugShowMessage("Err OrderRec.DestPath8\r" + order.DestPath8 + "\r" + decoded.DestPath8);
        return false;
    }
    return true;
}

namespace installshared
{

// What the exit code of a run with administrator rights says: done, no way to ask for the rights (pkexec missing), the
// request refused or cancelled, or failed.
TElevatedInstall elevatedOutcome(int code)
{
    switch (code) {
    case kExitOk:
        return TElevatedInstall::Installed;
    case kElevationUnavailable:
        return TElevatedInstall::Unavailable;
    case kPkexecRefused:
    case kPkexecNotAuthorised:
        return TElevatedInstall::Refused;
    default:
        return TElevatedInstall::Failed;
    }
}

// The reason a run wrote last on standard error: its last line, without the program's own prefixes.
std::string lastReason(const std::string& errorOutput)
{
    std::string reason;
    std::size_t begin = 0;
    while (begin < errorOutput.size()) {
        std::size_t end = errorOutput.find('\n', begin);
        if (end == std::string::npos)
            end = errorOutput.size();
        // Blank lines do not replace a reason found earlier.
        if (std::string line = trimmed(std::string_view(errorOutput).substr(begin, end - begin)); !line.empty())
            reason = std::move(line);
        begin = end + 1;
    }
    // Each prefix is taken off once and in this order, so "Clavora: installation failed: Error
    // #49" leaves "Error #49". The second one is the text RunPostInstall puts before its reason.
    for (const char* prefix : {"Clavora: ", "installation failed: "})
        if (reason.rfind(prefix, 0) == 0)
            reason.erase(0, std::char_traits<char>::length(prefix));
    return reason;
}

} // namespace installshared

TElevatedInstallResult RunElevatedInstall(TInstallOrderRec& order)
{
    TElevatedInstallResult result;
    const std::string bytes = InstallOrderToCommandStr(order);
    const std::string base64 = bytes.empty() ? std::string() : encodeBase64(bytes);
    // The order is encoded and read back before the user is asked for administrator rights, so a
    // broken one does not lead to a password request.
    if (base64.empty() || !VerifyInstallOrder(base64, order, false)) {
        result.errorText = "the order cannot be encoded";
        return result;
    }
    std::string program = gPgmSet.programFile.empty() ? PgmExeFileName() : gPgmSet.programFile;
    std::error_code error;
    // Made absolute because another process starts the program and may work in a different folder.
    program = fs::absolute(program, error).lexically_normal().string();
    std::string errorOutput;
    // RunsWithAdministratorRights recognises the action, and InstallFromCommandLine reads the
    // order from "install.cs".
    const int code = RunElevatedAndWait(
        program, {"elevated=runas", "multistart", "action=install.cs", "install.cs=" + base64}, &errorOutput);
    result.errorText = lastReason(errorOutput);
    result.outcome = elevatedOutcome(code);
    // Fills in a reason when the run gave none: a negative code means it never started, and code 5
    // becomes "exit code 5". The text can also be set for other outcomes, so callers should go by
    // the outcome.
    if (result.outcome == TElevatedInstall::Failed && result.errorText.empty())
        result.errorText = code < 0 ? "pkexec could not be started" : "exit code " + std::to_string(code);
    return result;
}

bool InstallFromOrder(std::string_view bytes, TInstallOptions& options)
{
    TInstallOrderRec order;
    if (!CommandStrToInstallOrder(bytes, order)) {
        options.ErrorText = "Decode error #2";
        return false;
    }
    // TInstall keeps pointers to both objects, so the order must live until Run has returned.
    TInstall install(&options, &order);
    if (install.Prepare(true) != static_cast<int>(Status::Ok))
        return false;
    return install.Run(true) == static_cast<int>(Status::Ok);
}

bool InstallFromCommandLine(const TPgmParams& params, TInstallOptions& options)
{
    std::string value;
    // A parameter that is absent and one that is blank are treated alike. The numbered decode
    // errors tell bad base64 (#1) from bad order data (#2).
    if (params.findParam("install.cs", &value) < 0 || trimBlanks(value).empty()) {
        options.ErrorText = "Parameter missing";
        return false;
    }
    std::string bytes;
    if (!decodeBase64(trimBlanks(value), bytes) || bytes.empty()) {
        options.ErrorText = "Decode error #1";
        return false;
    }
    return InstallFromOrder(bytes, options);
}

bool RunsWithAdministratorRights(const TPgmParams& params)
{
    const std::string action = asciiLowerCopy(params.getParamValue("action"));
    // The action is compared in lower case. An uninstall counts here only together with its
    // confirmation parameter.
    return action == "install.cs" || (action == "uninstall" && params.findParam(kUninstallConfirmed) > 0);
}

// The elevated side of RunElevatedInstall: its exit code becomes the outcome there, and its last
// line on standard error becomes the reason.
int RunPostInstall(const TPgmParams& params)
{
    // Comes first because the messages below are translated. Without a language environment the
    // check is skipped.
    if (gLngEnv && !EnsureLanguageFile(gPgmSet, *gLngEnv))
        return endStartWithFailure(kExitFailure, "Clavora.RunPostInstall()", "the language file is missing");
    TInstallOptions options;
    InstallDefaults(options);
    if (InstallFromCommandLine(params, options)) {
        // A program that was started shows the success message itself through its ShowMsg
        // argument, so a box here would repeat it.
        if (!options.ProgramStarted && displayReachable())
            showInfo(lngTranslated("The program has been successfully installed.", lngEnglish));
        // Under pkexec there may be no display: the outcome also goes to standard output.
        std::printf("Clavora: the program has been installed\n");
        return kExitOk;
    }
    std::string text = lngTranslated("Unfortunately the installation was not successful.", lngEnglish);
    if (!options.ErrorText.empty())
        text += "\r" + options.ErrorText;
    if (displayReachable())
        showError(text);
    // One line on standard error: the installing window shows its last line as the reason.
    std::string reason = options.ErrorText.empty() ? "unknown" : options.ErrorText;
    // Error texts can contain CR as a line break; blanks keep the reason on one line.
    std::replace(reason.begin(), reason.end(), '\r', ' ');
    return endStartWithFailure(kExitFailure, "Clavora.RunPostInstall()", "installation failed: " + reason);
}
