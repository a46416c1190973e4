#pragma once
// Installing the program from its setup bundle and uninstalling it again. The installation runs in a second,
// elevated instance that gets the order on its command line; it writes the file groups into the target folder,
// records every file and folder it makes, writes launchers, the uninstall entry (an ini manifest) and the install
// log "System/install.log", which the uninstall reads back.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TShortcutExtras;

class TPgmParams;

struct TInstallOptions {
    std::string DisplayName;
    std::string Version;
    std::string ProductId;
    std::string ExeName;
    std::string Publisher;
    std::string InfoUrl;
    std::int32_t EstimatedSizeKB = 0;
    bool Succeeded = false;
    bool ProgramStarted = false;
    std::string ErrorText;
    // The failure came from rights this user lacks: a run with administrator rights may succeed where this failed.
    bool RightsMissing = false;
};

struct TInstallOrderRec {
    std::uint16_t SizeOfRec = 0;
    bool DesktopLink = false;
    bool StartMenuLink = false;
    bool AllUsers = false;
    bool UninstallEntry = false;
    bool StartAfterInstall = false;
    std::uintptr_t OwnerWindow = 0; // not encoded
    std::string DestPath8;          // the target folder, ending with "/"
};

// The bytes of the order that travel: SizeOfRec and the five option bytes.
constexpr std::uint16_t kInstallOrderSize = 7;

class TInstall;
// Writes (write) or only proves readable (dry run) the file groups; full adds the program files, guides and library.
using TCopyHook = std::function<bool(TInstall& install, bool full, bool write)>;
void setInstallCopyHook(TCopyHook hook);
const TCopyHook& installCopyHook();

class TInstall
{
public:
    TInstall(TInstallOptions* options, TInstallOrderRec* order) : m_options(options), m_order(order) {}

    int Prepare(bool withHook);
    int Run(bool withHook);

    // MakeFolder and WriteFile note why they failed (failure()).
    bool MakeFolder(const std::string& folder);
    bool WriteFile(const std::string& path, std::string_view bytes);
    void RecordFile(const std::string& path);
    std::string ProgramExePath() const;
    // The launchers are named after the installation (installationLauncherName), so that installations in several
    // folders keep theirs apart.
    bool AddProgramLink(const std::string& folder);
    bool AddDesktopLink();
    bool AddStartMenuLink();
    // The uninstall launcher beside the menu's launchers, its command the manifest's uninstall line.
    bool AddUninstallLink();
    bool WriteUninstallEntry();
    bool WriteInstallLog();

    TInstallOptions* options() const { return m_options; }
    TInstallOrderRec* order() const { return m_order; }
    const std::vector<std::string>& createdFolders() const { return m_createdFolders; }
    const std::vector<std::string>& writtenFiles() const { return m_writtenFiles; }
    const std::vector<std::string>& logValues() const { return m_logValues; }
    // What stopped the last folder or file that could not be made: the status text, the path and the system's word.
    const std::string& failure() const { return m_failure; }

private:
    void noteFailure(int status, const std::string& path, int error);
    bool failedForRights() const;
    // An update keeps what the installation's earlier runs recorded in its log, so that the uninstall removes it.
    void takeEarlierLog();
    // The launchers of installations that are gone (their program missing) and this installation's launchers of an
    // older name go.
    void removeStaleLaunchers();
    // The launcher of the program (with its arguments) in folder under the title name, with the program's icon: its
    // file there (launcherFile) belongs to the invoking user where it lies in their home, and is recorded.
    bool addLauncher(const std::string& program, const std::string& arguments, const std::string& folder,
                     const std::string& name, const std::string& launcherFile, TShortcutExtras extras);
    // The menu's launcher folder, made when missing; empty when there is none.
    std::string MakeMenuFolder();
    // Calls the copy hook (checking only, or copying too); Ok, or the status with the error text set.
    int runCopyHook(bool copying, const char* missingText, const char* failedText);
    std::vector<std::string> m_createdFolders;
    std::vector<std::string> m_writtenFiles;
    std::vector<std::string> m_logValues;
    std::vector<std::string> m_earlierFiles;
    std::vector<std::string> m_earlierFolders; // as the earlier log lists them, deepest first
    std::vector<std::string> m_earlierValues;
    std::string m_failure;
    int m_failureError = 0;
    TInstallOptions* m_options;
    TInstallOrderRec* m_order;
};

// The target folder's check before the elevated run writes or removes anything there: absolute and normalised, no
// symbolic link on the way, not "/", not a system folder and not a home folder itself. Empty when accepted, else
// the reason.
std::string CheckInstallTarget(const std::string& folder);

// The user who asked for an elevated run (pkexec names them in PKEXEC_UID): per-user launchers go into their home,
// owned by them, not into root's. Empty when not running elevated for another user.
struct TInvokingUser {
    std::string home;
    unsigned uid = 0;
    unsigned gid = 0;
};
using TInvokingUserLookup = std::function<std::optional<TInvokingUser>()>;
// Tests replace the lookup of PKEXEC_UID in the password database; nullptr restores it.
void setInvokingUserLookup(TInvokingUserLookup lookup);
std::optional<TInvokingUser> invokingUser();

// The file names of an installation's launchers: "<DisplayName>-<id>.desktop" and
// "<DisplayName>-<id>-uninstall.desktop", the id eight hexadecimal digits that the installation's folder gives, the
// same at every update.
std::string installationLauncherName(const std::string& displayName, const std::string& installFolder);
std::string uninstallLauncherName(const std::string& displayName, const std::string& installFolder);
// The file name of the deadline check's autostart entry of the installation whose program is programFile:
// "<title>-<id>.desktop", as the autostart entries' names are made.
std::string deadlineCheckLauncherName(const std::string& title, const std::string& programFile);
// Removes the launchers of the product (named "<DisplayName>...desktop", made by an installation: their icon the
// installation's) whose program is gone, and, when installFolder is given, those of that installation under another
// name than its own; in the user's desktop and menu folders (under pkexec the asking user's), with machineMenu as
// root in the machine's menu too. In the user's autostart folder the deadline check's entries whose program is gone
// go too, whatever their name (it is a language text).
void RemoveStaleLaunchers(const std::string& displayName, const std::string& installFolder, bool machineMenu);

// The machine's folders an installation uses: the folder of programs ("/opt") and the menu of all users
// ("/usr/local/share/applications"). Tests point them into their temporary folders; empty texts restore them.
std::string systemProgramsFolder();
std::string systemApplicationsFolder();
void setSystemInstallFolders(const std::string& programs, const std::string& applications);

// Tests make a folder or a file of the installation fail as the file system would: an errno for the path, 0 for
// none; nullptr restores the file system's own answers.
void setInstallWriteFaultForTesting(std::function<int(const std::string& path)> fault);

// The processes of this user (all, as root) that run the program file, other than this one.
std::vector<int> RunningProgramProcesses(const std::string& programPath);

// The folder of the uninstall manifests: system-wide when running as root, else the user's data folder.
std::string uninstallManifestFolder(bool systemWide);

// The launcher's program start; tests replace it (program, argument vector). Answers whether it started.
using TProgramLauncher = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
void setProgramLauncher(TProgramLauncher launcher);

bool StartInstalledProgram(const std::string& programPath);
std::string InstallDoneMessage(bool withHint);
// The installation-done message with the word that the installed program (its path) could not be started.
std::string InstallDoneNotStartedMessage(const std::string& programPath);

std::string InstallOrderToCommandStr(TInstallOrderRec& order);
bool CommandStrToInstallOrder(std::string_view bytes, TInstallOrderRec& order);
bool VerifyInstallOrder(const std::string& base64, const TInstallOrderRec& order, bool showErrors);
std::string encodeBase64(std::string_view bytes);
// Strict: any character outside the alphabet gives false.
bool decodeBase64(std::string_view text, std::string& bytes);

// How the elevated run ended, and in errorText the reason its run (or pkexec) gave on standard error.
enum class TElevatedInstall {
    Installed,
    Unavailable, // this computer cannot give administrator rights: no pkexec
    Refused,     // the user cancelled the request or was not authorised
    Failed,      // the run with administrator rights did not install (or the order could not be encoded)
};
struct TElevatedInstallResult {
    TElevatedInstall outcome = TElevatedInstall::Failed;
    std::string errorText;
};
// Runs the running program elevated (pkexec, an argument vector) with the encoded order and waits for it.
TElevatedInstallResult RunElevatedInstall(TInstallOrderRec& order);
bool InstallFromCommandLine(const TPgmParams& params, TInstallOptions& options);
bool InstallFromOrder(std::string_view bytes, TInstallOptions& options);

// Reads "System/install.log" below the program folder and removes what it lists: files only inside the
// installation folder and not data files, then the emptied folders; then the manifests of this installation.
// Status 9 when the log was read, 37 when there is none.
int Uninstall(TInstallOptions& options);
// The first manifest of the product whose program lies in the folder; empty when none.
std::string FindUninstallKey(const std::string& productId, const std::string& programFolder);
void DeleteUninstallKeys(const std::string& productId, const std::string& programFolder);

// The runs with administrator rights (the installation from an order, the confirmed uninstall): pkexec gives them
// no display, and they show nothing; their outcome goes to standard error and the exit code.
bool RunsWithAdministratorRights(const TPgmParams& params);

// The start modes: exit code 0 on success, else non-zero with the reason on standard error.
int RunPostInstall(const TPgmParams& params);
int RunUninstall();
