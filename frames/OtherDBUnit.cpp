#include "frames/OtherDBUnit.h"

#include "foundation/InstanceTemp.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProcessStart.h"
#include "foundation/RandomStrings.h"
#include "foundation/StringCuts.h"
#include "shell/DataFileActions.h"
#include "shell/LoginLogic.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/TimeBackUnit.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace
{

constexpr const char* kOtherDbField = "otherDB";

// The path error has a table of its own: the numbered text the dialog once used is the handover's deadline
// question in this program's language file.
TLngUnitTexts& otherDbTexts()
{
    static TLngUnitTexts table("ExtraDbLinkUnit",
                               {{1, "Unter diesem Pfad gibt es weder eine Datei noch ein Verzeichnis."}});
    return table;
}

TMiniDB* otherDbMain()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

// A fresh one-time file with a login token for the logged-in user, in this instance's own temporary folder (only
// this user may enter it) under a random name; empty when there is no user with a password or it cannot be written.
std::string writeLoginFile()
{
    TMiniDB* db = otherDbMain();
    const std::int32_t user = storeSession().LoggedInUserId;
    if (!db || user <= 0)
        return {};
    const std::string items = MakeLoginTokenItems(*db, user);
    const std::string folder = getInstanceTempFolder(true);
    const std::string name = randomAlnumString(24);
    if (items.empty() || folder.empty() || name.empty())
        return {};
    const std::string file = folder + "otherdb-" + name + ".login";
    return writeLoginTokenFile(file, items) ? file : std::string();
}

} // namespace

std::string OtherDbText(int n)
{
    return otherDbTexts().text(n);
}

std::string OtherDbPathErrorText()
{
    return OtherDbText(1);
}

std::string GetOtherDB(std::int32_t holder)
{
    TMiniDB* db = otherDbMain();
    return db && holder != 0 ? db->getField(holder, kOtherDbField) : std::string();
}

bool SetOtherDB(std::int32_t holder, const std::string& path)
{
    TMiniDB* db = otherDbMain();
    if (!db || holder == 0 || db->getField(holder, kOtherDbField) == path)
        return false;
    // The link is a field of the key holder: it needs the right to edit key holders like every other field.
    if (!gUserAuth || gUserAuth->RightDeniedFor(UserCanEditPersons, holder, false))
        return false;
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    TRecordLock lock(*db, holder, true, access);
    if (!lock.locked())
        return false;
    db->releaseCurrent();
    (void)db->reloadDB();
    if (path.empty())
        db->deleteField(holder, kOtherDbField);
    else
        db->setField(holder, kOtherDbField, path);
    return true;
}

TOtherDbTarget OtherDbTargetOf(const std::string& path)
{
    if (path.empty())
        return TOtherDbTarget::None;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_regular_file(status))
        return TOtherDbTarget::File;
    if (std::filesystem::is_directory(status))
        return TOtherDbTarget::Folder;
    return TOtherDbTarget::None;
}

std::vector<std::string> OtherDbArguments(const std::string& path, TOtherDbTarget target, const std::string& loginFile)
{
    std::vector<std::string> arguments{"window=small"};
    arguments.push_back((target == TOtherDbTarget::File ? "datafile=" : "datapath=") + path);
    if (!loginFile.empty())
        arguments.push_back("autoLoginFile=" + loginFile);
    return arguments;
}

std::string OtherDbRefusedFile(const std::string& path, TOtherDbTarget target)
{
    if (target == TOtherDbTarget::File)
        return IsOpenableDataFile(path) ? std::string() : path;
    if (target != TOtherDbTarget::Folder)
        return {};
    // A folder opens its "Data.cvd" (the other instance reads no client register), and refuses it at its start as
    // the file dialog refuses a file: a folder of the time travel, or one whose file is no database.
    std::string baseName;
    dataFolderName(baseName, nullptr);
    std::string file = ClientFileIn(path, baseName);
    return MayOpenClientFile(file, false) ? std::string() : file;
}

bool OtherDbCanStart(const std::string& path)
{
    const TOtherDbTarget target = OtherDbTargetOf(path);
    return target != TOtherDbTarget::None && OtherDbRefusedFile(path, target).empty();
}

bool StartOtherDatabase(const std::string& path)
{
    const TOtherDbTarget target = OtherDbTargetOf(path);
    if (target == TOtherDbTarget::None) {
        (void)showError(OtherDbPathErrorText());
        return false;
    }
    // The other instance would take any file for a client and write into it: a file that is no database of this
    // program, or a part of a time-travel folder, is refused as Select database refuses it.
    if (const std::string refused = OtherDbRefusedFile(path, target); !refused.empty()) {
        ShowNotADataFile(refused);
        return false;
    }
    const std::string loginFile = writeLoginFile();
    if (RestartProgram(gPgmSet, OtherDbArguments(path, target, loginFile), true))
        return true;
    if (!loginFile.empty())
        ::unlink(loginFile.c_str());
    return false;
}
