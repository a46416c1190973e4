#include "shell/DataFileActions.h"

#include "foundation/FileNames.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ProcessStart.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFiles.h"
#include "foundation/StatusMsgList.h"
#include "foundation/TextChars.h"
#include "foundation/WaitPanelUnit.h"
#include "platform/ProcessLauncher.h"
#include "store/AccessProtectUnit.h"
#include "store/DataFileUnit.h"
#include "store/ItemKinds.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/TimeTravelLayout.h"

#include <QCoreApplication>

#include <filesystem>
#include <vector>

namespace
{

TMiniDB* g_mainDatabase = nullptr;

// German source texts, translated at display time with "#13#" as a line break. The shell's and the core's text
// tables will carry them; until they exist here they are translated directly.
std::string translated(std::string_view german)
{
    std::string text = lngTranslated(german);
    replaceLngLineBreaks(text, "\r");
    return text;
}

const char* const kNoDatabaseLoaded = "Es ist keine Datenbank geladen.";
const char* const kCopiedToDatabases = "Der Datensatz wurde auf weitere %1 Datenbanken kopiert.";
const char* const kCopyFailedFor = "Bei folgenden Datenbanken ist die Kopie jedoch FEHLGESCHLAGEN ...";
const char* const kCopyFailed = "Kopiervorgang fehlgeschlagen.";

void showFileAccessBlocked()
{
    ShowWriteAccessRefused();
}

TMiniDB* openMainDatabase()
{
    TMiniDB* db = mainDatabase();
    if (!db || !db->isOpen()) {
        (void)showError(translated(kNoDatabaseLoaded));
        return nullptr;
    }
    return db;
}

void reload(TMiniDB& db)
{
    TDataFileServices& services = dataFileServices();
    if (services.reloadDatabase)
        services.reloadDatabase(db);
}

std::string otherLockHolder(const TMiniDB& db)
{
    return db.itemsLock() ? db.itemsLock()->findOtherHolder() : std::string();
}

bool sameFile(const TMiniDB& db, const TClientTarget& target)
{
    std::error_code error;
    const auto a = std::filesystem::weakly_canonical(std::filesystem::path(db.folder()) / db.baseName(), error);
    const auto b = std::filesystem::weakly_canonical(std::filesystem::path(target.folder) / target.baseName, error);
    return a == b;
}

// Imports the record into one other client's file under that file's write access, after a reload; saved before
// the access ends.
bool copyInto(const TClientTarget& target, std::uint8_t kind, const std::string& guid, const TQStringList& fields)
{
    if (!MayOpenClientFile(ClientFileIn(target.folder, target.baseName), false))
        return false;
    TMiniDB other;
    if (!other.openDB(target.folder, target.baseName, "Clavora"))
        return false;
    TWriteAccess access(other);
    if (!access.held()) {
        logStatus(2, Status::FileAlreadyOpen, "Clavora.CopyItemToOtherDatabases()", "write access refused",
                  target.name);
        other.closeDB();
        return false;
    }
    const ReloadResult reloaded = other.reloadDB();
    bool copied = false;
    if (reloaded != ReloadResult::LoadError && reloaded != ReloadResult::NoAccess && !other.loadError()) {
        auto& import = dataFileServices().importRecord;
        copied = import && import(other, kind, guid, fields);
        other.flushCacheAndSaveDB();
    }
    access.end();
    other.closeDB();
    return copied;
}

TDataFileServices defaultServices()
{
    TDataFileServices services;
    services.reloadDatabase = [](TMiniDB& db) {
        const ReloadResult result = db.reloadDB();
        if ((result == ReloadResult::Reloaded || result == ReloadResult::NewFile) && dataFileServices().refreshAllViews)
            dataFileServices().refreshAllViews();
    };
    services.activeInputPending = [] { return false; };
    services.updateListText = [](TMiniDB& db, std::int32_t id) { db.updateListText(id); };
    services.ensureGuid = [](TMiniDB& db, std::int32_t id) {
        std::string guid;
        db.ensureGuid(id, guid, {});
        return guid;
    };
    services.copyFields = [](TMiniDB& db, std::int32_t id, TQStringList& fields) {
        return db.copyFieldsTo(id, fields);
    };
    services.importRecord = [](TMiniDB& db, std::uint8_t kind, const std::string& guid, const TQStringList& fields) {
        TQStringList items;
        items.addStrings(fields);
        return db.importRecord(kind, guid, &items) > 0;
    };
    services.otherClients = [] {
        // The register's first entry is its header; the open client is not a target.
        std::vector<TClientTarget> targets;
        for (std::size_t i = 1; i < gClientRegister.size(); ++i) {
            const TMandantInfoRec& entry = gClientRegister[i];
            if (&entry == gCurrentClientEntry)
                continue;
            TClientTarget target;
            target.name = entry.title.empty() ? entry.shortName : entry.title;
            registerEntryDataPath(target.folder, &entry);
            dataFolderName(target.baseName, &entry);
            targets.push_back(std::move(target));
        }
        return targets;
    };
    // Without any settings file the choice would last only for this run: the user's own file is made for it.
    services.storeDataPath = [](const std::string& path) {
        return setSettingValue(0, "DataPath", path) ||
               (createUserSettingsFile() && setSettingValue(0, "DataPath", path));
    };
    services.terminate = [] { QCoreApplication::quit(); };
    return services;
}

} // namespace

TMiniDB* mainDatabase()
{
    return g_mainDatabase;
}

void setMainDatabase(TMiniDB* database)
{
    g_mainDatabase = database;
}

TDataFileServices& dataFileServices()
{
    static TDataFileServices services = defaultServices();
    return services;
}

void resetDataFileServices()
{
    dataFileServices() = defaultServices();
}

bool BeginDatabaseWrite(std::int32_t& ticket)
{
    ticket = 0;
    TMiniDB* db = openMainDatabase();
    if (!db)
        return false;
    if (!db->beginWriteAccess(nullptr, ticket)) {
        showFileAccessBlocked();
        return false;
    }
    reload(*db);
    return true;
}

bool TestDatabaseLock()
{
    TMiniDB* db = openMainDatabase();
    if (!db)
        return false;
    TWriteAccess access(*db);
    if (!access.held()) {
        showFileAccessBlocked();
        return false;
    }
    const std::string other = otherLockHolder(*db);
    access.end();
    if (!other.empty()) {
        ShowExclusiveAccessRefused(other);
        return false;
    }
    return true;
}

bool RenameDepartment(std::string_view oldValue, std::string_view newValue)
{
    TDataFileServices& services = dataFileServices();
    if (services.activeInputPending && services.activeInputPending())
        return false;
    TMiniDB* db = openMainDatabase();
    if (!db)
        return false;
    TWriteAccess access(*db);
    if (!access.held()) {
        showFileAccessBlocked();
        return false;
    }
    // No record locks are taken: nobody else may hold any while all key holders change.
    if (const std::string other = otherLockHolder(*db); !other.empty()) {
        access.end();
        ShowExclusiveAccessRefused(other);
        return false;
    }
    reload(*db);
    const bool saveAtOnce = db->saveAtOnce();
    db->setSaveAtOnce(false);
    for (std::int32_t id = 1; id <= db->lastId(); ++id) {
        if (db->kindOfId(id) != kKindPerson || !db->isActive(id))
            continue;
        if (db->getField(id, "Abt") != oldValue)
            continue;
        db->setField(id, "Abt", newValue);
        if (services.updateListText)
            services.updateListText(*db, id);
    }
    db->setSaveAtOnce(saveAtOnce);
    db->flushCacheAndSaveDB();
    return true;
}

bool ReloadAndCheckCount(std::int32_t reloadCount)
{
    TMiniDB* db = mainDatabase();
    if (!db)
        return true;
    reload(*db);
    if (db->reloadCounter() == reloadCount)
        return true;
    if (dataFileServices().refreshAllViews)
        dataFileServices().refreshAllViews();
    std::string text = lngNumberedText(91);
    replaceLngLineBreaks(text, "\r");
    (void)showInfo(text);
    return false;
}

TCopyReport CopyItemToOtherDatabases(std::int32_t id)
{
    TCopyReport report;
    if (id == 0)
        return report;
    TMiniDB* db = openMainDatabase();
    if (!db)
        return report;
    TDataFileServices& services = dataFileServices();
    TWriteAccess access(*db);
    if (!access.held()) {
        showFileAccessBlocked();
        return report;
    }
    reload(*db);
    TRecordLock lock(*db, id, true, access);
    if (!lock.locked())
        return report; // the refusal is shown and write access ended
    const std::uint8_t kind = db->getClass(id);
    const std::string guid = services.ensureGuid ? services.ensureGuid(*db, id) : std::string();
    TQStringList fields;
    const bool haveFields = services.copyFields && services.copyFields(*db, id, fields);
    // The copies open the other clients' files: this one is released first.
    lock.unlock();
    access.end();
    if (guid.empty() || !haveFields) {
        (void)showError(translated(kCopyFailed));
        return report;
    }

    report.started = true;
    {
        auto panel = openWaitPanel(translated("Bitte warten"));
        for (const TClientTarget& target :
             services.otherClients ? services.otherClients() : std::vector<TClientTarget>()) {
            ProcessMessagesCounted();
            if (sameFile(*db, target))
                continue;
            if (copyInto(target, kind, guid, fields))
                ++report.copies;
            else
                report.failed.push_back(target.name);
        }
    }

    std::string text = translated(kCopiedToDatabases);
    lngReplacePlaceholder(text, "%1", std::to_string(report.copies));
    if (!report.failed.empty()) {
        text += "\r\r" + translated(kCopyFailedFor);
        for (const std::string& name : report.failed)
            text += "\r" + name;
    }
    (void)showInfo(text);
    return report;
}

std::vector<std::string> RestartArguments(std::string_view dataPath)
{
    std::string path(dataPath);
    // Paths are case-sensitive on this system, so the program folder must match exactly.
    const std::string& programFolder = gPgmSet.programFolder;
    if (!programFolder.empty() && path.size() > programFolder.size() && path.starts_with(programFolder))
        path.erase(0, programFolder.size());
    return {"wait:2", "multistart", "DataPath=" + path};
}

namespace
{

// Starts the program (the start program beside it when there is one) with the arguments, in this instance's
// language, and ends this instance; this instance goes on when nothing could be started.
bool startSuccessor(std::vector<std::string> arguments)
{
    ProcessRequest request;
    const std::string startProgram = gPgmSet.programFolder + "Start.exe";
    std::error_code error;
    request.program = std::filesystem::is_regular_file(startProgram, error) ? startProgram : PgmExeFileName();
    request.arguments = std::move(arguments);
    // The data path or file stays the last argument.
    if (const std::string language = InstanceLanguageArgument(); !language.empty())
        request.arguments.insert(request.arguments.end() - 1, language);
    request.workingFolder = std::filesystem::path(request.program).parent_path().string();

    ProcessMessagesCounted();
    const bool started = processLauncher().start(request);
    ProcessMessagesCounted();
    if (!started) {
        // This instance goes on: ending it without a successor would leave the user with nothing.
        logStatus(3, Status::Error, "Clavora.RestartWithDataPath()", "the program could not be started",
                  request.program);
        (void)showError(translated("Das Programm konnte nicht neu gestartet werden.") + "\r" + request.program);
        return false;
    }
    if (const TDataFileServices& services = dataFileServices(); services.terminate)
        services.terminate();
    return true;
}

} // namespace

bool RestartWithDataPath(std::string_view path)
{
    if (path.empty())
        return false;
    std::vector<std::string> arguments = RestartArguments(path);
    const std::string storedPath = arguments.back().substr(std::string_view("DataPath=").size());
    TDataFileServices& services = dataFileServices();
    if (!services.storeDataPath || !services.storeDataPath(storedPath)) {
        // What could not be written is named: the settings file, when there is one.
        std::string file;
        programSettingsFileName(file);
        std::string text = lngNumberedText(114) + (file.empty() ? "" : "\r" + file) + "\r" + lngNumberedText(115) +
                           "\r" + lngNumberedText(116);
        replaceLngLineBreaks(text, "\r");
        (void)showInfo(text);
    }
    return startSuccessor(std::move(arguments));
}

bool RestartWithDataFile(std::string_view file)
{
    if (file.empty())
        return false;
    return startSuccessor({"wait:2", "multistart", "DataFile=" + std::string(file)});
}

std::string DataFileOfCommandLine()
{
    std::string dataFile;
    if (PgmParams().findParam("datafile", &dataFile) <= 0 || dataFile.empty())
        return {};
    // Resolved as the data folder was taken from it: a relative name lies below the program's folder.
    ExpandUserNameMacro(dataFile);
    makeAbsolutePath(gPgmSet.programFileFolder, dataFile);
    return dataFile;
}

bool LiesInTimeTravelFolder(const std::string& path)
{
    namespace fs = std::filesystem;
    // Decided on the path the system resolves ("./", "..", symbolic links of the file or of a folder): a link
    // beside the data file may lead into a snapshot's folder. The part that does not exist yet stays as written.
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error)
        resolved = fs::path(path).lexically_normal();
    // A month's snapshot, there already or not.
    if (isMonthSnapshotPath(resolved))
        return true;
    // Anything in a folder the time travel writes: a client made there would lie among the snapshots. A folder of
    // that name holding no months is the user's own.
    for (fs::path folder = resolved.parent_path(); folder.has_relative_path(); folder = folder.parent_path())
        if (isTimeTravelFolderName(folder.filename().string()) && holdsTimeTravelMonths(folder))
            return true;
    // A snapshot's bytes under another name (a hard link), as far as this station can know of them: among the
    // snapshots beside the file, those of the file open, of the current client, of the data folder, of the station's
    // last client and stored data folder (a start on a file takes its folder for the data folder), and of every
    // client of the register, each with the snapshots of the files opened by name beside it. A copy is a file of its
    // own, which writes into no snapshot.
    std::vector<fs::path> clientFolders;
    if (const TClientPlace place = ClientPlace(); !place.folder.empty())
        clientFolders.emplace_back(place.folder);
    if (const std::optional<std::string> timeTravel = ClientTimeTravelFolder())
        clientFolders.emplace_back(fs::path(*timeTravel).parent_path().parent_path());
    clientFolders.emplace_back(gPgmSet.dataPath);
    clientFolders.emplace_back(gBaseDataFolder);
    if (const std::string last = regReadString(false, kRegLastSubscriber); last.find('\t') != std::string::npos)
        clientFolders.emplace_back(last.substr(last.find('\t') + 1));
    if (std::string stored = getSettingValue(0, "DataPath"); !stored.empty()) {
        makeAbsolutePath(gPgmSet.programFileFolder, stored);
        clientFolders.emplace_back(stored);
    }
    // The register as the login will read it, where it is not read yet.
    TMandantInfosArray read;
    if (gClientRegister.size() < 2)
        (void)readRegisterFile(false, read);
    for (const TMandantInfosArray* entries : {&gClientRegister, &read})
        for (std::size_t i = 1; i < entries->size(); ++i) {
            std::string dataPath;
            registerEntryDataPath(dataPath, &(*entries)[i]);
            clientFolders.emplace_back(dataPath);
        }
    return isHardLinkOfSnapshot(resolved, clientFolders);
}

bool IsOpenableDataFile(const std::string& file)
{
    namespace fs = std::filesystem;
    const std::string extension = asciiLowerCopy(fs::path(file).extension().string());
    if (extension != ".cvd" && extension != ".cvdx")
        return false;
    std::error_code error;
    if (!fs::is_regular_file(file, error) || LiesInTimeTravelFolder(file))
        return false;
    return beginsAsDatabaseFile(file, kDataFileAppName);
}

bool MayOpenClientFile(const std::string& file, bool named)
{
    namespace fs = std::filesystem;
    if (file.empty() || LiesInTimeTravelFolder(file))
        return false;
    std::error_code error;
    if (!fs::exists(file, error))
        return true;
    if (named)
        return IsOpenableDataFile(file);
    return fs::file_size(file, error) == 0 || beginsAsDatabaseFile(file, kDataFileAppName);
}

void ShowNotADataFile(const std::string& file)
{
    (void)showError(translated("Diese Datei kann nicht als Datenbank ge\xC3\xB6"
                               "ffnet werden:") +
                    "\r" + file);
}
