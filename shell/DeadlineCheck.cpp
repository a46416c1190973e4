#include "shell/DeadlineCheck.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProcessStart.h"
#include "foundation/RootLanguages.h"
#include "foundation/StatusMsgList.h"
#include "shell/DataFileActions.h"
#include "shell/DeadlineAutostart.h"
#include "shell/MainSettings.h"
#include "shell/StartModeEntries.h"
#include "store/CoreLogs.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/MiniDBUnit.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace
{

constexpr const char* kRoutine = "Clavora.RunDeadlineCheck()";

enum TDeadlineText : int {
    kAskStartProgram = 14,    // after the lines: start the program now?
    kDueCount = 16,           // "%1" due holdings
    kReportHeading = 17,      // before the lines; also the autostart entry's name
    kNotCheckedSaving = 477,  // a client kept out by another workstation's save
    kNotCheckedDamaged = 478, // a client whose data file does not load
};

bool exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A register file that lists no client still says that the clients are kept apart: the data folder's own
// database is then not one of them. Without any register file the data folder is the one client.
bool registerFilePresent()
{
    for (const bool alt : {true, false}) {
        std::string name;
        registerFileName(name, alt);
        if (!name.empty() && exists(name))
            return true;
    }
    return false;
}

// The clients whose data file is there but could not be opened (kept out of the write access by another
// workstation's save, damaged): the check could not look at them, and the question says so, with the reason.
struct TUncheckedClients {
    int count = 0;
    std::vector<std::string> lines;
};

// Opens folder + baseName as MainDB and marks it at once as not to be saved, so that whatever closes it (also the
// opening of the next client) never writes it. A missing data file is not opened: opening would make the folder
// and a new empty database. A file that is there but does not open, or is no database of this program, is logged
// and counted.
bool openForCheck(TMiniDB& db, const std::string& folder, const std::string& baseName, const std::string& client,
                  TUncheckedClients& unchecked)
{
    if (folder.empty())
        return false;
    const std::string file = (folder.back() == '/' ? folder : folder + "/") + baseName + db.extension();
    if (!exists(file) && !exists(file + "X"))
        return false;
    // A file that is no database of this program is not opened at all: the opening would put lock files beside it.
    const bool mayOpen = MayOpenClientFile(ClientFileIn(folder, baseName), false);
    if (!mayOpen || !db.openDB(folder, baseName, std::string(kDataFileAppName))) {
        db.setLoadState(kLoadStateNotToBeSaved);
        ++unchecked.count;
        const std::string reason =
            lngNumberedTextRec(!mayOpen || db.loadError() ? kNotCheckedDamaged : kNotCheckedSaving).Text;
        unchecked.lines.push_back(client.empty() ? reason : client + ": " + reason);
        logStatus(4, Status::CannotOpenFile, kRoutine, "client not checked", file);
        return false;
    }
    db.setLoadState(kLoadStateNotToBeSaved);
    if (const auto& opened = deadlineCheckServices().databaseOpened)
        opened(db.fileName());
    return true;
}

void closeUnsaved(TMiniDB& db)
{
    db.setLoadState(kLoadStateNotToBeSaved);
    db.closeDB();
}

std::string clientName(const TMandantInfoRec& entry)
{
    return entry.title.empty() ? entry.shortName : entry.title;
}

// One line per client with due holdings; false once the list is full (the rest of the register is left alone).
bool addClientLine(std::vector<std::string>& lines, const std::string& name, int due)
{
    if (due <= 0)
        return true;
    if (lines.size() >= kDeadlineReportLines) {
        lines.emplace_back("...");
        return false;
    }
    lines.push_back(name + ": " + lngNumberedTextInt(kDueCount, due));
    return true;
}

std::vector<std::string> collectReport(TMiniDB& db, const std::function<int()>& countDue, TUncheckedClients& unchecked)
{
    std::vector<std::string> lines;
    if (gClientRegister.empty()) {
        if (registerFilePresent())
            return lines;
        if (!openForCheck(db, gPgmSet.dataPath, "Data", {}, unchecked))
            return lines;
        if (const int due = countDue(); due > 0)
            lines.push_back(lngNumberedTextInt(kDueCount, due));
        closeUnsaved(db);
        return lines;
    }
    // Entry 0 is the heading.
    for (std::size_t i = 1; i < gClientRegister.size(); ++i) {
        const TMandantInfoRec& entry = gClientRegister[i];
        if (entry.sandbox)
            continue;
        std::string path;
        registerEntryDataPath(path, &entry);
        if (path.empty())
            continue;
        gPgmSet.dataPath = path;
        std::string baseName;
        dataFolderName(baseName, &entry);
        if (!openForCheck(db, path, baseName, clientName(entry), unchecked))
            continue;
        const bool goOn = addClientLine(lines, clientName(entry), countDue());
        closeUnsaved(db);
        if (!goOn)
            break;
    }
    return lines;
}

} // namespace

TDeadlineCheckServices& deadlineCheckServices()
{
    static TDeadlineCheckServices services;
    return services;
}

std::string DeadlineCheckQuestion(const std::vector<std::string>& lines)
{
    std::string text = lngNumberedTextRec(kReportHeading).Text + "\r\r";
    for (const std::string& line : lines)
        text += line + "\r";
    return text + lngNumberedTextRec(kAskStartProgram).Text;
}

int RunDeadlineCheck()
{
    const std::function<int()> countDue = deadlineCheckServices().countDueHoldings;
    if (!countDue)
        return endStartWithFailure(kExitNotAvailable, kRoutine, "The deadline check is not available in this build");
    if (!initBaseDataFolder(false, false))
        return endStartWithFailure(kExitFailure, kRoutine, "no data folder was found for the deadline check");
    gPgmSet.dataPath = gBaseDataFolder;

    // The check speaks as the program it offers to start will: in the station's language, else the default one.
    if (gLngEnv && gLngEnv->fileCount() > 0) {
        const std::string code = StationLanguageCode();
        TLngId language = code.empty() || !gRootLanguages ? lngNone : gRootLanguages->idOfCode(code);
        if (language == lngNone)
            language = gLngEnv->defaultLanguage();
        gLngEnv->switchLanguage(language, lngEnglish);
    }
    LoadMainSettings();
    reloadClientRegister();

    TMiniDB* db = MainDB;
    if (!db)
        return endStartWithFailure(kExitFailure, kRoutine, "the data store is not started");
    TUncheckedClients unchecked;
    std::vector<std::string> lines;
    {
        // The walk runs at the desktop's login before any window: nobody answers a box or a question whether to
        // wait for another workstation's save; a client kept out is logged and left, and the walk goes on.
        const TNobodyAnswers nobody([](std::string_view text) { LogError(text, ""); });
        lines = collectReport(*db, countDue, unchecked);
        if (db->isOpen())
            closeUnsaved(*db);
    }
    const int code = unchecked.count == 0
                         ? kExitOk
                         : endStartWithFailure(kExitFailure, kRoutine,
                                               std::to_string(unchecked.count) + " client(s) could not be checked");
    // A client left unchecked is named even when no other has anything due: the user looks at it in the program.
    lines.insert(lines.end(), unchecked.lines.begin(), unchecked.lines.end());
    if (lines.empty() || askYesNo(DeadlineCheckQuestion(lines)) != mrYes)
        return code;
    // The program opens the data folder the check looked at.
    if (!RestartProgram(gPgmSet, DeadlineCheckArguments(), false))
        return endStartWithFailure(kExitFailure, kRoutine, "the program could not be started");
    return code;
}

void InstallDeadlineCheck(std::function<int()> countDueHoldings)
{
    deadlineCheckServices().countDueHoldings = std::move(countDueHoldings);
    startModeEntries().deadlineCheck = &RunDeadlineCheck;
}
