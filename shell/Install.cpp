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
#include "shell/LanguageFile.h"
#include "shell/ProgramFiles.h"
#include "shell/StartModeEntries.h"
#include "platform/Paths.h"

#include <QByteArray>

#include <algorithm>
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

namespace
{

TCopyHook& copyHook()
{
    static TCopyHook hook;
    return hook;
}

std::string withoutTrailingSlash(std::string folder)
{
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

} // namespace

void setInstallCopyHook(TCopyHook hook)
{
    copyHook() = std::move(hook);
}

const TCopyHook& installCopyHook()
{
    return copyHook();
}

bool TInstall::MakeFolder(const std::string& folder)
{
    const std::string path = withoutTrailingSlash(folder);
    if (path.empty())
        return false;
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    const auto cut = path.find_last_of('/');
    const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut == 0 ? 1 : cut);
    if (parent.empty() || parent == path || !MakeFolder(parent))
        return false;
    if (!std::filesystem::create_directory(path, error) || error)
        return false;
    m_createdFolders.push_back(path);
    return true;
}

bool TInstall::WriteFile(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return false;
    const auto cut = path.find_last_of('/');
    if (cut != std::string::npos && cut > 0 && !MakeFolder(path.substr(0, cut)))
        return false;
    if (saveStringToFile(path, bytes) != Status::Ok)
        return false;
    RecordFile(path);
    return true;
}

void TInstall::RecordFile(const std::string& path)
{
    const std::string name = trimmed(path);
    if (name.empty())
        return;
    for (const std::string& known : m_writtenFiles)
        if (equalsIgnoringAsciiCase(known, name))
            return;
    m_writtenFiles.push_back(name);
}

std::string TInstall::ProgramExePath() const
{
    if (!m_options || !m_order || m_order->DestPath8.empty() || m_options->ExeName.empty())
        return {};
    return m_order->DestPath8 + m_options->ExeName;
}

namespace
{

constexpr std::uint8_t kOrderRecordType = '(';
constexpr std::uint8_t kOrderGroup = 1;
constexpr const char* kInstallLogName = "install.log";
constexpr const char* kVendorId = "Olvar.Clavora";

std::string localStamp(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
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

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

std::string folderOf(const std::string& path)
{
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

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

TProgramLauncher& launcher()
{
    static TProgramLauncher start;
    return start;
}

TInvokingUserLookup& invokingUserLookup()
{
    static TInvokingUserLookup lookup;
    return lookup;
}

std::optional<TInvokingUser> pkexecUser()
{
    const char* value = std::getenv("PKEXEC_UID");
    if (!runningAsRoot() || !value || !*value)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long uid = std::strtoul(value, &end, 10);
    if (*end != 0 || uid == 0)
        return std::nullopt;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return std::nullopt;
    return TInvokingUser{found->pw_dir, static_cast<unsigned>(found->pw_uid), static_cast<unsigned>(found->pw_gid)};
}

// The desktop folder of a home: XDG_DESKTOP_DIR of its "user-dirs.dirs" when it names one below the home,
// else "Desktop".
std::string desktopOfHome(const std::string& home)
{
    std::ifstream dirs(home + "/.config/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_DESKTOP_DIR=\"$HOME/";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 2 || line.back() != '"')
            continue;
        const std::string rest = line.substr(key.size(), line.size() - key.size() - 1);
        if (!rest.empty() && rest.find("..") == std::string::npos)
            return home + "/" + rest;
    }
    return home + "/Desktop";
}

// The per-user launcher folders: the invoking user's under pkexec, else the running user's.
std::string launcherDesktopFolder()
{
    if (const auto user = invokingUser())
        return desktopOfHome(user->home);
    return desktopFolder(false);
}

std::string launcherApplicationsFolder()
{
    if (const auto user = invokingUser())
        return user->home + "/.local/share/applications";
    const std::string data = userDataFolder();
    return data.empty() ? std::string() : data + "/applications";
}

// Makes the folder's missing parts; under pkexec those below the invoking user's home become theirs.
bool makeUserFolder(const std::string& folder)
{
    const auto user = invokingUser();
    std::vector<fs::path> made;
    std::error_code error;
    for (fs::path p = fs::path(folder); !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
        made.push_back(p);
        if (p == p.parent_path())
            break;
    }
    if (!createFolders(folder))
        return false;
    if (user)
        for (const fs::path& p : made)
            if (isInsideFolder(p, fs::path(user->home)))
                (void)::chown(p.c_str(), user->uid, user->gid);
    return true;
}

// The program a launcher starts: the first word of its "Exec=" line, read as the desktop entry's rules write it
// (shell/ProgramFiles.cpp): the value's string escapes first, then the quoting, where a backslash takes the next
// character as it is, and "%%" stands for "%".
std::string launcherProgram(const fs::path& launcher)
{
    std::ifstream in(launcher);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Exec=", 0) != 0)
            continue;
        std::string value;
        for (std::size_t i = 5; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char next = line[++i];
                value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
            } else {
                value += line[i];
            }
        }
        std::string program;
        bool quoted = false;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            if (quoted && c == '\\' && i + 1 < value.size())
                program += value[++i];
            else if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == ' ' || c == '\t'))
                break;
            else if (c == '%' && i + 1 < value.size() && value[i + 1] == '%')
                program += value[i++];
            else
                program += c;
        }
        return program;
    }
    return {};
}

std::map<std::string, std::string> readManifest(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::string text;
    if (loadFileToString(text, path) != Status::Ok)
        return values;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        begin = end + 1;
    }
    return values;
}

// The launchers the installation wrote lie outside the installation folder: only those exact files go as well.
bool isOwnLauncher(const fs::path& canonicalPath, const std::string& displayName)
{
    if (canonicalPath.filename() != displayName + ".desktop" &&
        canonicalPath.filename() != uninstallLauncherName(displayName))
        return false;
    std::error_code error;
    for (const std::string& folder :
         {desktopFolder(false), desktopFolder(true), launcherDesktopFolder(), userDataFolder() + "/applications",
          launcherApplicationsFolder(), std::string("/usr/local/share/applications")}) {
        if (!folder.empty() && fs::canonical(folder, error) == canonicalPath.parent_path())
            return true;
    }
    return false;
}

// The uninstall command of the manifest: the program and its one argument.
constexpr const char* kUninstallArgument = "action=uninstall";
// Given by the uninstall to its run with administrator rights, which then asks nothing (it may have no display).
constexpr const char* kUninstallConfirmed = "uninstall.confirmed";

} // namespace

std::string uninstallLauncherName(const std::string& displayName)
{
    return displayName + "-uninstall.desktop";
}

void setInvokingUserLookup(TInvokingUserLookup lookup)
{
    invokingUserLookup() = std::move(lookup);
}

std::optional<TInvokingUser> invokingUser()
{
    return invokingUserLookup() ? invokingUserLookup()() : pkexecUser();
}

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
    if (normal != plain)
        return "the target folder is not a normalised path";
    if (normal == "/")
        return "the target folder is the root folder";
    // The system's own trees, each folder below them too: an elevated run must never write into them.
    for (const char* system :
         {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/var", "/boot", "/proc", "/sys", "/dev"}) {
        const std::string s(system);
        if (normal == s || normal.rfind(s + "/", 0) == 0)
            return "the target folder is a system folder";
    }
    const std::string home = homeFolder();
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
    if (root.empty())
        return {};
    return root + "/" + kAppSubfolder + "/installations/";
}

void setProgramLauncher(TProgramLauncher start)
{
    launcher() = std::move(start);
}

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
    if (withHook) {
        if (const int refused = runCopyHook(false, "Error #46", "Error #290 b");
            refused != static_cast<int>(Status::Ok))
            return refused;
    }
    if (!MakeFolder(m_order->DestPath8)) {
        m_options->ErrorText = errorTextWithDetail(Status::CannotCreateFolder, m_order->DestPath8);
        return static_cast<int>(Status::CannotCreateFolder);
    }
    const Status writable = testFolderWritable(m_order->DestPath8, false);
    if (writable != Status::Ok) {
        m_options->ErrorText = errorTextWithDetail(writable, m_order->DestPath8);
        return static_cast<int>(writable);
    }
    return static_cast<int>(Status::Ok);
}

int TInstall::runCopyHook(bool copying, const char* missingText, const char* failedText)
{
    if (!installCopyHook()) {
        m_options->ErrorText = missingText;
        return static_cast<int>(Status::ParameterError);
    }
    if (!installCopyHook()(*this, true, copying)) {
        m_options->ErrorText = failedText;
        return static_cast<int>(Status::Error);
    }
    return static_cast<int>(Status::Ok);
}

int TInstall::Run(bool withHook)
{
    if (!m_options || !m_order)
        return static_cast<int>(Status::ParameterError);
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
    WriteInstallLog();
    m_options->Succeeded = true;
    m_options->ProgramStarted = false;
    if (m_order->StartAfterInstall)
        m_options->ProgramStarted = StartInstalledProgram(ProgramExePath());
    return static_cast<int>(Status::Ok);
}

bool TInstall::AddProgramLink(const std::string& folder)
{
    const std::string program = ProgramExePath();
    if (program.empty() || folder.empty() || !m_options)
        return false;
    return addLauncher(program, "", folder, m_options->DisplayName, m_options->DisplayName + ".desktop", {});
}

bool TInstall::addLauncher(const std::string& program, const std::string& arguments, const std::string& folder,
                           const std::string& name, const std::string& launcherFile, TShortcutExtras extras)
{
    extras.icon = m_order->DestPath8 + kProgramIconFile;
    if (!CreateShortcut(program, arguments, folder, name, extras))
        return false;
    const std::string launcher = includeTrailingPathDelimiter(folder) + launcherFile;
    // Under pkexec a launcher in the invoking user's home is theirs, as if they had made it.
    if (const auto user = invokingUser(); user && isInsideFolder(fs::path(launcher), fs::path(user->home)))
        (void)::chown(launcher.c_str(), user->uid, user->gid);
    RecordFile(launcher);
    return true;
}

bool TInstall::AddDesktopLink()
{
    // A Linux desktop has no desktop folder of all users: the icon goes to the desktop of the user who installs (under
    // pkexec the one who asked, not root), also for "all users", whose menu entry is the machine's.
    const std::string desktop = launcherDesktopFolder();
    if (desktop.empty() || (invokingUser() && !makeUserFolder(desktop)))
        return false;
    return AddProgramLink(desktop);
}

std::string TInstall::MakeMenuFolder()
{
    // The menu lists the launchers of the applications folder; for all users the machine's one (as root).
    const bool system = m_order && m_order->AllUsers && runningAsRoot();
    const std::string folder = system ? std::string("/usr/local/share/applications") : launcherApplicationsFolder();
    if (folder.empty() || (!system && invokingUser() ? !makeUserFolder(folder) : !MakeFolder(folder)))
        return {};
    return folder;
}

bool TInstall::AddStartMenuLink()
{
    const std::string folder = MakeMenuFolder();
    return !folder.empty() && AddProgramLink(folder);
}

bool TInstall::AddUninstallLink()
{
    const std::string program = ProgramExePath();
    const std::string folder = program.empty() ? std::string() : MakeMenuFolder();
    if (folder.empty())
        return false;
    const std::string name = uninstallLauncherName(m_options->DisplayName);
    TShortcutExtras extras;
    extras.title = "Uninstall " + m_options->DisplayName;
    extras.localTitles = {{"de", m_options->DisplayName + " deinstallieren"}};
    return addLauncher(program, kUninstallArgument, folder, name, name, extras);
}

bool TInstall::WriteUninstallEntry()
{
    if (!m_options || !m_order)
        return false;
    const std::string folder = uninstallManifestFolder(runningAsRoot());
    if (folder.empty() || !createFolders(folder))
        return false;
    const std::string key = m_options->ProductId + localStamp(" %Y-%m-%d %H.%M.%S");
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
    if (saveStringToFile(folder + key + ".ini", text) != Status::Ok)
        return false;
    m_logValues.push_back("UninstallKey=" + key);
    return true;
}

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
    for (const std::string& file : m_writtenFiles)
        log += "File=" + file + "\r\n";
    for (auto it = m_createdFolders.rbegin(); it != m_createdFolders.rend(); ++it)
        log += "Dir=" + *it + "\r\n";
    return saveStringToFile(m_order->DestPath8 + "System/" + kInstallLogName, log) == Status::Ok;
}

std::string InstallDoneMessage(bool withHint)
{
    std::string text = lngNumberedText(74) + "\r";
    if (withHint)
        text += lngNumberedText(140) + "\r";
    const std::string setupName = fs::path(gPgmSet.programFile).filename().string();
    std::string last = lngNumberedText(141);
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
    if (const std::string message = InstallDoneMessage(true); !message.empty())
        arguments.push_back("ShowMsg=" + encodeBase64(message));
    if (launcher())
        return launcher()(programPath, arguments);
    std::string commandLine;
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
    auto result = QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    bytes = result.decoded.toStdString();
    return true;
}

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
        const std::size_t taken = std::min<std::size_t>(size, kInstallOrderSize);
        order.SizeOfRec = size;
        bool* flags[] = {&order.DesktopLink, &order.StartMenuLink, &order.AllUsers, &order.UninstallEntry,
                         &order.StartAfterInstall};
        for (std::size_t i = 2; i < taken; ++i)
            *flags[i - 2] = data[i] != 0;
        const auto firstTab = data.find('\t', size);
        if (firstTab == std::string::npos)
            return false;
        const auto secondTab = data.find('\t', firstTab + 1);
        order.DestPath8 =
            data.substr(firstTab + 1, secondTab == std::string::npos ? std::string::npos : secondTab - firstTab - 1);
        return !order.DestPath8.empty();
    }
    return false;
}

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

namespace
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
        if (std::string line = trimmed(std::string_view(errorOutput).substr(begin, end - begin)); !line.empty())
            reason = std::move(line);
        begin = end + 1;
    }
    for (const char* prefix : {"Clavora: ", "installation failed: "})
        if (reason.rfind(prefix, 0) == 0)
            reason.erase(0, std::char_traits<char>::length(prefix));
    return reason;
}

} // namespace

TElevatedInstallResult RunElevatedInstall(TInstallOrderRec& order)
{
    TElevatedInstallResult result;
    const std::string bytes = InstallOrderToCommandStr(order);
    const std::string base64 = bytes.empty() ? std::string() : encodeBase64(bytes);
    if (base64.empty() || !VerifyInstallOrder(base64, order, false)) {
        result.errorText = "the order cannot be encoded";
        return result;
    }
    std::string program = gPgmSet.programFile.empty() ? PgmExeFileName() : gPgmSet.programFile;
    std::error_code error;
    program = fs::absolute(program, error).lexically_normal().string();
    std::string errorOutput;
    const int code = RunElevatedAndWait(
        program, {"elevated=runas", "multistart", "action=install.cs", "install.cs=" + base64}, &errorOutput);
    result.errorText = lastReason(errorOutput);
    result.outcome = elevatedOutcome(code);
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
    TInstall install(&options, &order);
    if (install.Prepare(true) != static_cast<int>(Status::Ok))
        return false;
    return install.Run(true) == static_cast<int>(Status::Ok);
}

bool InstallFromCommandLine(const TPgmParams& params, TInstallOptions& options)
{
    std::string value;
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

namespace
{

std::vector<std::string> manifestsOf(const std::string& productId, const std::string& programFolder)
{
    std::vector<std::string> found;
    const std::string prefix = asciiUpperCopy(productId) + " ";
    for (const bool systemWide : {true, false}) {
        const std::string folder = uninstallManifestFolder(systemWide);
        std::error_code error;
        if (folder.empty() || !fs::is_directory(folder, error))
            continue;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (asciiUpperCopy(name).rfind(prefix, 0) != 0 || !endsWithIgnoringAsciiCase(name, ".ini"))
                continue;
            const auto values = readManifest(folder + name);
            const auto icon = values.find("DisplayIcon");
            if (icon != values.end() &&
                includeTrailingPathDelimiter(folderOf(icon->second)) == includeTrailingPathDelimiter(programFolder))
                found.push_back(folder + name);
        }
    }
    return found;
}

} // namespace

std::string FindUninstallKey(const std::string& productId, const std::string& programFolder)
{
    const auto found = manifestsOf(productId, programFolder);
    return found.empty() ? std::string() : found.front();
}

void DeleteUninstallKeys(const std::string& productId, const std::string& programFolder)
{
    for (int i = 0; i < 3; ++i) {
        const std::string key = FindUninstallKey(productId, programFolder);
        std::error_code error;
        if (key.empty() || !fs::remove(key, error))
            return;
    }
}

int Uninstall(TInstallOptions& options)
{
    const std::string programFolder = includeTrailingPathDelimiter(gPgmSet.programFolder);
    const std::string logFile = programFolder + "System/" + kInstallLogName;
    std::string text;
    Status status = Status::Ok;
    loadTextFile(text, logFile, status);
    if (status != Status::Ok || text.empty())
        return static_cast<int>(Status::FileNotFound);

    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        begin = end + 1;
    }
    std::error_code error;
    const fs::path installFolder = fs::canonical(programFolder, error);
    if (error)
        return static_cast<int>(Status::FileNotFound);
    // Only what lies inside the installation folder is removed; a log naming anything else is not obeyed there.
    auto inside = [&](const std::string& path, bool folder) {
        std::error_code e;
        const fs::path parent = fs::canonical(fs::path(path).parent_path(), e);
        if (e)
            return false;
        const fs::path full = parent / fs::path(path).filename();
        // A launcher outside the installation goes only when it starts this installation's program.
        if (!folder && isOwnLauncher(full, options.DisplayName)) {
            const fs::path program = fs::weakly_canonical(launcherProgram(full), e);
            if (!e && !program.empty() && isInsideFolder(program, installFolder))
                return true;
            std::fprintf(stderr, "Clavora: not removed, a launcher of another installation: %s\n", path.c_str());
            return false;
        }
        if (!isInsideFolder(full, installFolder) || (!folder && full == installFolder)) {
            std::fprintf(stderr, "Clavora: not removed, outside the installation folder: %s\n", path.c_str());
            return false;
        }
        return true;
    };
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!startsWithIgnoringAsciiCase(*it, "file="))
            continue;
        const std::string path = it->substr(5);
        const std::string extension = asciiLowerCopy(fs::path(path).extension().string());
        if (extension == ".cvd" || extension == ".cvl" || extension == ".filg" || extension == ".bdb")
            continue;
        std::error_code e;
        const fs::file_status state = fs::symlink_status(path, e);
        if (e || state.type() == fs::file_type::not_found || fs::is_directory(state) || !inside(path, false))
            continue;
        fs::remove(path, e);
    }
    fs::remove(logFile, error);

    std::vector<std::string> folders;
    for (const std::string& line : lines)
        if (startsWithIgnoringAsciiCase(line, "dir="))
            folders.push_back(line.substr(4));
    auto removeEmpty = [&](const std::string& folder) {
        std::error_code e;
        if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, e)) || !inside(folder, true))
            return;
        if (fs::is_empty(folder, e) && !e)
            fs::remove(folder, e);
    };
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        removeEmpty(*it);
    for (const std::string& folder : folders)
        removeEmpty(fs::path(folder).parent_path().string());

    DeleteUninstallKeys(options.ProductId, programFolder);
    return static_cast<int>(Status::Ok);
}

bool RunsWithAdministratorRights(const TPgmParams& params)
{
    const std::string action = asciiLowerCopy(params.getParamValue("action"));
    return action == "install.cs" || (action == "uninstall" && params.findParam(kUninstallConfirmed) > 0);
}

int RunPostInstall(const TPgmParams& params)
{
    if (gLngEnv && !EnsureLanguageFile(gPgmSet, *gLngEnv))
        return endStartWithFailure(kExitFailure, "Clavora.RunPostInstall()", "the language file is missing");
    TInstallOptions options;
    InstallDefaults(options);
    if (InstallFromCommandLine(params, options)) {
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
    return endStartWithFailure(kExitFailure, "Clavora.RunPostInstall()",
                               "installation failed: " + (options.ErrorText.empty() ? "unknown" : options.ErrorText));
}

int RunUninstall()
{
    const std::string logFile = includeTrailingPathDelimiter(gPgmSet.programFolder) + "System/" + kInstallLogName;
    std::error_code error;
    if (!fs::is_regular_file(logFile, error))
        return kExitOk;
    if (gLngEnv && !EnsureLanguageFile(gPgmSet, *gLngEnv))
        return endStartWithFailure(kExitFailure, "Clavora.RunUninstall()", "the language file is missing");
    // The run with administrator rights was asked for by this user's run, which asked the question already.
    const bool confirmed = runningAsRoot() && PgmParams().findParam(kUninstallConfirmed) > 0;
    if (!confirmed && askYesCancel(lngTranslated("Uninstall Clavora now?", lngEnglish)) != mrYes)
        return kExitOk;
    // An installation the user cannot change (made as root, in /opt) is removed by a run with administrator rights,
    // as it was installed.
    if (!runningAsRoot() && ::access(gPgmSet.programFolder.c_str(), W_OK) != 0) {
        const std::string program = gPgmSet.programFile.empty() ? PgmExeFileName() : gPgmSet.programFile;
        std::string errorOutput;
        const int code =
            RunElevatedAndWait(program, {"multistart", kUninstallArgument, kUninstallConfirmed}, &errorOutput);
        const TElevatedInstall outcome = elevatedOutcome(code);
        if (outcome == TElevatedInstall::Installed) {
            showInfo(lngTranslated("Clavora has been uninstalled. Your data files are kept.", lngEnglish));
            return kExitOk;
        }
        std::string cause = lngTranslated("Clavora could not be uninstalled.", lngEnglish) + "\r";
        if (outcome == TElevatedInstall::Unavailable)
            cause += lngTranslated("The folder of the program cannot be changed without administrator rights, and "
                                   "they cannot be requested on this computer (pkexec is not installed).",
                                   lngEnglish);
        else if (outcome == TElevatedInstall::Refused)
            cause += lngTranslated("The request for administrator rights was refused or cancelled.", lngEnglish);
        else
            cause += lastReason(errorOutput);
        showError(cause + "\r" + gPgmSet.programFolder);
        return endStartWithFailure(kExitFailure, "Clavora.RunUninstall()",
                                   "uninstall with administrator rights: " + std::to_string(code));
    }
    TInstallOptions options;
    InstallDefaults(options);
    if (Uninstall(options) != static_cast<int>(Status::Ok))
        return endStartWithFailure(kExitFailure, "Clavora.RunUninstall()", "the install log cannot be read");
    if (!confirmed)
        showInfo(lngTranslated("Clavora has been uninstalled. Your data files are kept.", lngEnglish));
    return kExitOk;
}
