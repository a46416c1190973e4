#include "import/AutoImport.h"

#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/MainSettings.h"
#include "shell/ShellSession.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreLogs.h"
#include "store/ItemKinds.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace
{

// "Sie haben keine Befugnis Änderungen durchzuführen."
constexpr int kTextNoAuthority = 42;

// Every box of a quiet run becomes an error-log line; nobody is there to answer.
class TErrorLogDialogHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        LogError(request.text, "");
        return {};
    }
};

// What the menu entry of the kind requires.
std::vector<TUserAuthIndex> rightsOfKind(int kind)
{
    switch (kind) {
    case kKindKey:
        return {UserCanEditKeys};
    case kKindPerson:
        return {UserCanEditPersons};
    case kKindDoor:
        return {UserCanEditDoors};
    case kKindHandover:
        return {UserCanEditPersons, UserCanEditKeys};
    case kKindUser:
        return {UserCanEditUsers};
    default:
        return {UserCanEditSystems};
    }
}

// Whoever reads standard error learns where the lines went (the setting's log, else the one in the user's data
// folder): the log that took the failure's line (written), else the one that could not be written.
void sayWhereTheErrorLogIs(const std::string& written)
{
    const std::string file = ErrorLogFileInUse();
    if (!written.empty())
        std::fprintf(stderr, "Error log: %s\n", written.c_str());
    else if (file.empty())
        std::fprintf(stderr, "No error log is written: the setting \"ErrorLogFile\" names none.\n");
    else
        std::fprintf(stderr, "The error log %s could not be written.\n", file.c_str());
}

void failed(const std::string& reason, const std::string& profile, const std::vector<std::string>& rows)
{
    const std::string errorLog = LogError("Import failed", reason.empty() ? profile : reason + ": " + profile);
    std::fprintf(stderr, "Import failed: %s%s%s\n", reason.c_str(), reason.empty() ? "" : ": ", profile.c_str());
    // A row's box text keeps its line break between row and error: one line each on the terminal.
    for (std::string row : rows) {
        std::replace(row.begin(), row.end(), '\r', ' ');
        std::fprintf(stderr, "%s\n", row.c_str());
    }
    sayWhereTheErrorLogIs(errorLog);
}

// Why the profile did not load: which file, and whether it is missing or could not be read. The profile's name
// follows the reason in the failure's line; its table's is given here.
std::string loadFailure(const std::string& profile, const std::string& unreadFile)
{
    const std::string& file = unreadFile.empty() ? profile : unreadFile;
    std::error_code ec;
    const std::string state = std::filesystem::exists(file, ec) ? " could not be read" : " not found";
    return file == profile ? "Profile" + state : "Data file" + state + " (" + file + ")";
}

} // namespace

std::string AutoImportProfilePath(const std::string& profileName)
{
    const std::filesystem::path name(profileName);
    if (name.is_absolute())
        return name.lexically_normal().string();
    std::error_code ec;
    const std::filesystem::path base =
        ImportPathSetting.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(ImportPathSetting);
    return (base / name).lexically_normal().string();
}

std::string AutoImportRightRefusal(int kind, bool removesUnlistedPersons)
{
    std::vector<TUserAuthIndex> rights = rightsOfKind(kind);
    if (removesUnlistedPersons)
        rights.push_back(UserCanEditPersons);
    for (TUserAuthIndex right : rights)
        if (!gUserAuth || gUserAuth->RightDeniedFor(right, 0, true))
            return UserAuthText(kTextNoAuthority) + " (" + UserAuthCaption(right) + ")";
    return {};
}

bool AutoImport(IAutoImportForm& form, const std::string& profileFile, bool quiet)
{
    TErrorLogDialogHost logHost;
    const TScopedDialogHost boxes(quiet ? &logHost : dialogHost());
    if (!form.prepare(quiet)) {
        // The catalogue's loader has logged what it met in the file; this says what it cost.
        failed("Field catalogue could not be loaded", AutoImportProfilePath(profileFile), {});
        return false;
    }
    // A client without users is logged in without a name, as its interactive login is: that login imports too.
    if (!shellSession().LoggedIn) {
        const std::string errorLog = LogError("Login missing", "");
        std::fprintf(stderr, "Login missing\n");
        sayWhereTheErrorLogIs(errorLog);
        return false;
    }
    const bool wasVisible = form.visible();
    if (!wasVisible) {
        form.setVisible(true);
        ProcessMessagesCounted();
    }

    const std::string profile = AutoImportProfilePath(profileFile);
    bool ok = false;
    std::string reason;
    std::vector<std::string> rows;
    if (std::string unreadFile; !form.loadProfile(profile, quiet, unreadFile)) {
        reason = loadFailure(profile, unreadFile);
    } else {
        reason = AutoImportRightRefusal(form.profileKind(), form.removesUnlistedPersons());
        ok = reason.empty() && form.runImportPass(quiet);
        if (!ok && reason.empty())
            rows = form.passFailures();
    }
    if (ok)
        LogOk("Import successful", profile);
    else
        failed(reason, profile, rows);

    if (!wasVisible)
        form.setVisible(false);
    form.clearData();
    return ok;
}
