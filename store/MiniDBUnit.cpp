#include "store/MiniDBUnit.h"

#include "foundation/FileCtrl2.h"
#include "foundation/FileFaultText.h"
#include "foundation/InstanceTemp.h"
#include "foundation/StatusMsgList.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/WaitPanelUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/DsRepresentativesUnit.h"
#include "store/InPlaceSave.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBTexts.h"
#include "store/HistoryJournal.h"
#include "store/SaveSteps.h"
#include "store/TimeBackUnit.h"

#include "platform/FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

// The share (hundredths) of a reread that reading the file takes; indexing its lines takes the rest.
constexpr int kReadShare = 50;

// Other workstations notice a save by the file's size, time and identity. Two saves within one tick of the file
// system's clock can leave all three as they were (same size, a reused inode, or the same file written in place),
// and a workstation would then keep working on the older content. Each save therefore gets a modification time
// later than the version it replaces; the smallest step the file system keeps is taken.
void advanceStamp(const std::string& path, const FileIdentity& replaced)
{
    if (!replaced.exists)
        return;
    for (std::int64_t step :
         {std::int64_t(1'000), std::int64_t(1'000'000), std::int64_t(1'000'000'000), std::int64_t(2'000'000'000)}) {
        FileIdentity now = readFileIdentity(path);
        if (!now.exists || now.mtimeNs > replaced.mtimeNs)
            return;
        std::int64_t wanted = replaced.mtimeNs + step;
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(wanted / 1'000'000'000);
        times[1].tv_nsec = static_cast<long>(wanted % 1'000'000'000);
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
            return;
    }
}

// Data-file saves of the run, by any database object: another object on the same file may have written it.
std::uint64_t g_dataFileSaves = 0;

} // namespace

TMiniDB::TMiniDB()
{
    m_kindCount.fill(-1);
}

TMiniDB::~TMiniDB()
{
    closeDB();
    // Cached representatives keep their last values but never ask this object again.
    gDsRepresentatives.replaceDatabase(this, nullptr);
}

// ---- life ----

bool TMiniDB::openFile(const std::string& fullPath, const std::string& appName)
{
    fs::path p(fullPath);
    if (p.has_extension())
        m_extension = p.extension().string();
    m_extensionFellBack = false;
    return openAt(p.parent_path().string(), p.stem().string(), appName, false);
}

bool TMiniDB::openPastFile(const std::string& fullPath, const std::string& appName)
{
    fs::path p(fullPath);
    if (p.has_extension())
        m_extension = p.extension().string();
    m_extensionFellBack = false;
    return openAt(p.parent_path().string(), p.stem().string(), appName, true);
}

bool TMiniDB::openDB(const std::string& folder, const std::string& baseName, const std::string& appName)
{
    return openAt(folder, baseName, appName, false);
}

bool TMiniDB::openAt(const std::string& folder, const std::string& baseName, const std::string& appName, bool past)
{
    closeDB();
    m_openRefusal.clear();
    // Both belong to the file opened before, not to this object: the file opened now is asked anew.
    if (m_loadState == kSeveralNames || m_loadState == kNameMoved)
        m_loadState = kLoadOk;
    if (folder.empty() || baseName.empty())
        return false;
    m_appName = appName;
    m_baseName = baseName;
    // Made absolute now: the save's temporary file must be named by a full path, and a later change of the
    // working folder must not move the database.
    std::error_code absoluteFailed;
    std::string full = fs::path(folder).is_absolute() ? folder : fs::absolute(folder, absoluteFailed).string();
    if (absoluteFailed)
        full = folder;
    m_folder = full.back() == '/' ? full : full + "/";
    m_fileName = m_folder + m_baseName + m_extension;
    if (!isRegularFile(m_fileName) && isRegularFile(m_fileName + "X")) {
        m_extension += "X";
        m_extensionFellBack = true;
        m_fileName += "X";
    }
    // A loop of links leads to no file: a new client written there would take the place of a link.
    if (!past && isLinkLoop(m_fileName)) {
        logStatus(4, Status::CannotOpenFile, "DB.openDB()", "(a loop of links)", m_fileName);
        m_openRefusal = MiniDBTextParam(46, m_fileName);
        m_fileName.clear();
        return false;
    }
    // The lock files live in the data folder: make it before anybody tries to lock, instead of failing ten
    // lock attempts first.
    std::error_code ec;
    if (!fs::is_directory(m_folder, ec) && !fs::create_directories(m_folder, ec)) {
        logStatus(4, Status::CannotCreateFolder, "DB.reloadDB()", {}, m_folder);
        m_fileName.clear();
        return false;
    }
    // Everything that belongs to the file lies beside the file itself: a station that reaches it through a link
    // takes the same locks as one that opens it by its own name (also one of an earlier build, which locks beside
    // the name it opens), and its saves replace the file, not the link.
    // Every read and write of this opening goes to that file, whatever the name leads to later.
    m_opened = TOpenedFile(m_fileName, !past);
    std::string writeLockFile = fileItself() + ".wpf";
    std::string itemsLockFile = fileItself() + ".wpi";
    if (past) {
        // Each open its own pair: nobody else ever locks a file of the past.
        std::string privateWrite = getTempFileName(".wpf");
        std::string privateItems = getTempFileName(".wpi");
        if (!privateWrite.empty() && !privateItems.empty()) {
            writeLockFile = privateWrite;
            itemsLockFile = privateItems;
            m_privateLockFiles = {std::move(privateWrite), std::move(privateItems)};
        } else {
            for (const std::string& made : {privateWrite, privateItems})
                if (!made.empty())
                    fs::remove(made, ec);
        }
    }
    const bool writeLockExisted = fs::exists(writeLockFile, ec);
    const bool itemsLockExisted = fs::exists(itemsLockFile, ec);
    GetAccessProtection(writeLockFile, m_writeAccess);
    if (!past)
        m_writeAccess->setRightsOf(fileItself());
    m_itemsLock = std::make_unique<TItemsLock>(itemsLockFile, m_writeAccess);
    m_remembered = {};
    m_fileChecked = {};
    m_open = true;
    ReloadResult r = reloadDB();
    if (r != ReloadResult::Unchanged && r != ReloadResult::Reloaded && r != ReloadResult::NewFile) {
        m_open = false;
        // A file that cannot be opened leaves no lock files of its own beside it: only empty ones this open made,
        // and the write lock only when not held.
        m_itemsLock.reset();
        const auto removeIfMadeAndEmpty = [&](const std::string& path, bool existed) {
            if (!existed && fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec)
                fs::remove(path, ec);
        };
        removeIfMadeAndEmpty(itemsLockFile, itemsLockExisted);
        if (!m_writeAccess || !m_writeAccess->held())
            removeIfMadeAndEmpty(writeLockFile, writeLockExisted);
        return false;
    }
    // Locks left behind by a crashed earlier run of this workstation, under this identity or another instance's.
    (void)m_itemsLock->releaseAll();
    (void)m_itemsLock->releaseLeftInstances();
    return true;
}

void TMiniDB::closeDB()
{
    m_saveAtOnce = true;
    // Closed inside a bracket: its change is not saved, and what was kept goes with it.
    forgetKeptOf(0);
    releaseCurrent();
    saveDB();
    // Closed inside an update bracket: the journal of a save that never came goes.
    if (journalWritesChangeLog(*this))
        dropHistoryJournal();
    m_changeLog.reset();
    m_linesChangedInPlace.clear();
    m_quietlyChanged.clear();
    m_headersChanged.clear();
    m_updateAbandoned = false;
    m_open = false;
    m_newFile = false;
    m_fileSeen = false;
    m_missingShown = false;
    m_reloadCounter = 0;
    m_changeCounter = 0;
    m_settingsRecordId = 0;
    m_lastId = 0;
    m_itemsLock.reset();
    ReleaseAccessProtection(m_writeAccess);
    m_writeAccess = nullptr;
    for (const std::string& file : m_privateLockFiles) {
        // The run's first lock file stays the global lock's for the rest of the run.
        std::error_code ec;
        if (!GlobalAccessProtection || GlobalAccessProtection->lockFilePath() != file)
            fs::remove(file, ec);
    }
    m_privateLockFiles.clear();
    m_records.reset();
    m_index.clear();
    m_fileName.clear();
    m_opened = {};
    if (m_extensionFellBack) {
        m_extension.pop_back();
        m_extensionFellBack = false;
    }
}

// ---- loading ----

ReloadResult TMiniDB::reloadDB()
{
    if (!m_open) {
        logStatus(4, Status::ParameterError, "DB.reloadDB()", {}, m_fileName);
        return ReloadResult::NotOpen;
    }
    // Found unchanged in this bracket under this hold of the write access: no other workstation can have written
    // it since, so the reloads of every handover of a large save do not open and examine the file again.
    if (fileKnownUnchanged() && !m_rereadOwed)
        return ReloadResult::Unchanged;
    ReloadResult answer = ReloadResult::Unchanged;
    if (!fileNeedsReading(answer))
        return answer;
    Status st = Status::Ok;
    bool keptHeld = false;
    bool cut = false;
    // The reread of a large client takes seconds, also under a panel whose work knows nothing of it (a tool's change
    // dropped, a save refused): the bar of the panel standing moves through the read and the index of its lines.
    TStandingPanelBar bar;
    const TWorkProgress progress = bar.progress();
    if (!readFileUnderWriteAccess(st, keptHeld, cut, partOfProgress(progress, 0, kReadShare)))
        return ReloadResult::NoAccess;
    // The lines read replace those the kept values were taken from.
    if (!keptHeld)
        forgetKeptOf(0);
    m_rereadOwed = false;
    if (st == Status::FileNotFound && m_fileSeen)
        return reportVanishedFile(); // gone between the test and the read
    if (keptHeld)
        return refuseUnreadableFile(st);
    ReloadResult result = takeLoadStatus(st);
    ++m_reloadCounter;
    ++m_changeCounter;
    // Cut by a save that broke off: saving it would make the loss permanent.
    if (cut && m_loadState == kLoadOk)
        result = refuseDamagedFile(Status::IncompleteData);
    // Ids beyond the limit: the file is not what this program writes.
    if (!buildRecordIndex(partOfProgress(progress, kReadShare, 100)) && m_loadState == kLoadOk)
        result = refuseDamagedFile(Status::NumberTooBig);
    if (result == ReloadResult::NewFile)
        m_newFile = true;
    rereadCurrentRecord();
    return result;
}

ReloadResult TMiniDB::rereadAfterFailedSave()
{
    // The changed current record must not be written back over the line read, nor the old identity stop the read.
    m_currentChanged = false;
    m_remembered = {};
    m_fileChecked = {};
    return reloadDB();
}

bool TMiniDB::fileNeedsReading(ReloadResult& answer)
{
    TFileSizeAndTime current;
    ++m_fileChecks;
    // The name pointed elsewhere: this opening keeps to its file (read on below) and writes it no more.
    (void)refuseMovedName();
    // Asked as a change begins, before its history lines are taken (never inside a bracket, whose lines so far were
    // dropped with its file's state).
    if (m_updateNesting == 0)
        allowSavingWithOneName();
    Status compared = compareFileSizeAndTime(fileItself(), m_remembered, current);
    if (compared == Status::FileNotFound) {
        if (m_newFile) {
            answer = ReloadResult::Unchanged;
            return false;
        }
        if (m_fileSeen) {
            answer = reportVanishedFile();
            return false;
        }
        std::error_code ec;
        if (!fs::is_directory(m_folder, ec) && !fs::create_directories(m_folder, ec)) {
            logStatus(4, Status::CannotCreateFolder, "DB.reloadDB()", {}, m_folder);
            answer = ReloadResult::NoAccess;
            return false;
        }
        return true;
    }
    m_missingShown = false;
    answer = ReloadResult::Unchanged;
    if (compared != Status::FileTimeUnchanged)
        return true;
    if (m_updateNesting > 0 && hasWriteAccess())
        m_fileChecked = {true, m_writeAccess->holdNumber(), g_dataFileSaves};
    return false;
}

bool TMiniDB::fileKnownUnchanged() const
{
    return m_fileChecked.valid && m_updateNesting > 0 && hasWriteAccess() &&
           m_fileChecked.hold == m_writeAccess->holdNumber() && m_fileChecked.saves == g_dataFileSaves;
}

void TMiniDB::reloadBeforeWriteBack()
{
    // Inside an update bracket under this workstation's write access no other workstation writes the file: found
    // unchanged once in the bracket, it is not asked again for each record written back (a file opened and
    // examined per record of a large import). A hold taken anew, or a save in the run, asks again. A past state is
    // never saved and is built in memory by a replay: a reload would only throw away the lines replayed so far.
    if (!fileKnownUnchanged() && m_loadState != kPastState)
        (void)reloadDB();
}

bool TMiniDB::readFileUnderWriteAccess(Status& st, bool& keptHeld, bool& cut, const TReadProgress& progress)
{
    TWriteAccess access(*this);
    if (!access.held())
        return false;
    // A save in place that broke off left the old content in a copy beside the file: it goes back before the
    // file is read, so that a cut file is never taken for the database.
    const InPlaceRecovery recovered = recoverInterruptedSave(fileItself());
    if (!m_fileSeen)
        (void)removeStaleSaveFiles(fileItself(), kStaleSaveFileSeconds);
    std::unique_ptr<TQStringList> held = std::move(m_records);
    st = loadFromCVD(progress);
    cut = recovered == InPlaceRecovery::Failed || (st == Status::Ok && !endsWithLineEnd(fileItself()));
    // A file that could not be read at all leaves what is held: an empty list in its place would pass for the
    // database and be written by the next save.
    keptHeld = held && (st == Status::CannotOpenFile || (st == Status::FileNotFound && m_fileSeen));
    if (keptHeld || !m_records)
        m_records = held ? std::move(held) : std::make_unique<TQStringList>();
    // A damaged file was read completely: remember it, so that its message comes once per change, not at
    // every later reload test.
    if (st == Status::Ok || st == Status::DataContainsZeros) {
        // Asked under the write access: a save that keeps the old file under a second name has put the new one in
        // place by then. A file of the past (its lock files are private) is never saved.
        if (!m_fileSeen && m_privateLockFiles.empty())
            (void)refuseSeveralNames(true);
        (void)getFileSizeAndTime(fileItself(), m_remembered);
        m_fileSeen = true;
    }
    return true;
}

ReloadResult TMiniDB::takeLoadStatus(Status st)
{
    m_modified = false;
    m_settingsRecordId = 0;
    switch (st) {
    case Status::DataContainsZeros:
        m_loadError = true;
        m_loadState = kBadFileFormat;
        return ReloadResult::LoadError;
    case Status::FileNotFound:
        return ReloadResult::NewFile;
    case Status::FileReadError:
    case Status::CannotOpenFile: {
        const bool told = m_loadState == kLoadFailed;
        m_loadError = true;
        m_loadState = kLoadFailed;
        if (!told)
            showErrorWhenFree(getLoadErrorText());
        return ReloadResult::LoadError;
    }
    default:
        return ReloadResult::Reloaded;
    }
}

void TMiniDB::rereadCurrentRecord()
{
    // An unchanged current record is read anew: its old fields would make the next change of it start from the
    // older content and undo what another workstation saved. A changed one is written back over the new line.
    if (m_currentId == 0 || m_currentChanged)
        return;
    std::int32_t index = lineOfId(m_currentId);
    m_fields.clear();
    if (index >= 0)
        m_fields.setCommaText((*m_records)[index]);
    else
        m_currentId = 0;
}

Status TMiniDB::loadFromCVD(const TReadProgress& progress)
{
    if (m_fileName.empty()) {
        logStatus(4, Status::ParameterError, "DB.loadFromCVD()", {}, m_fileName);
        return Status::ParameterError;
    }
    forgetLinkHints(0);
    int previous = 0;
    if (!m_records) {
        m_records = std::make_unique<TQStringList>();
    } else {
        previous = m_records->count();
        m_records->clear();
    }
    m_records->setCapacity((previous == 0 ? 200 : previous) + 20);
    // The data file is always in the ANSI code page; a byte-order mark is not looked for.
    Status st = loadFileToStringlist(fileItself(), m_records.get(), true, false, 0, LineEnds::Cr, progress);
    if (st == Status::Ok || st == Status::ParameterError || st == Status::FileNotFound)
        return st;
    if (st == Status::DataContainsZeros) {
        // Read again after a refused save: said already.
        const bool told = m_loadState == kBadFileFormat;
        m_loadState = kBadFileFormat;
        if (!told)
            showErrorWhenFree(getLoadErrorText());
    } else {
        m_loadState = kLoadFailed;
    }
    logStatus(4, Status::FileReadError, "DB.loadFromCVD()", "SaveDisabled=TRUE", m_fileName);
    return st;
}

// ---- saving ----

void TMiniDB::saveDB()
{
    if (m_updateNesting > 0)
        return;
    if (m_modified)
        (void)refuseMovedName();
    if (m_loadState != kLoadOk) {
        logStatus(3, Status::Error, "DB.saveDB()", "(Saving is disabled)", m_fileName);
        // A file that may not be saved refuses every change as any refused save: its caller learns it, the user is
        // told each time, and memory goes back to the file, so that no later save writes it without its lines.
        if (m_modified && m_open && savingRefusedForFault())
            refuseSave(TSaveOutcome::refusedSave(false, faultRefusalText(), false), true);
        return;
    }
    if (!m_modified) {
        logStatus(0, Status::FunctionCall, "DB.saveDB()", "(DB not modified)", m_fileName);
        return;
    }
    if (m_changeLog && (!m_linesChangedInPlace.empty() || !m_headersChanged.empty()) && !m_loadError) {
        // Records changed with immediate saving off wait for this save to log them: it runs as a bracket's end, so
        // that their lines join its journal ahead of the data file.
        beginUpdate();
        endUpdate();
        return;
    }
    ++m_changeCounter;
    if (!m_open || !m_records || m_fileName.empty()) {
        m_modified = false;
        logStatus(4, Status::NoData, "DB.saveDB()", {}, m_fileName);
        return;
    }
    if (m_loadError) {
        logStatus(4, Status::Error, "DB.saveDB()", "(DB Error)", m_fileName);
        refuseSave(TSaveOutcome::refusedSave(false, MiniDBText(7) + "\r" + m_fileName, false), false);
        return;
    }
    logStatus(0, Status::FunctionCall, "DB.saveDB()", {}, m_fileName);
    reachSaveBegin();
    setHeaderLine("LastID", std::to_string(m_lastId), true);
    // Every save of the client's data file carries its change-log and history lines through the journal beside it.
    if (m_changeLog || this == MainDB)
        (void)beginHistoryJournal(*this);
    const bool journaled = journalWritesChangeLog(*this);
    bool saved = false;
    bool journalRefused = false;
    std::string refusal;
    const bool handover = journalHoldsHandover(*this);
    {
        TWriteAccess access(*this);
        TFileSizeAndTime written;
        std::string token;
        // A refused change still in memory cannot be told apart from what was changed on top of it: none of it is
        // written.
        journalRefused = access.held() && !m_rereadOwed && !writeJournalBeforeSave(*this, refusal, token);
        if (access.held() && !m_rereadOwed && !journalRefused) {
            if (!token.empty())
                setHeaderLine(kHistoryJournalHeader, token, true);
            if (saveToCVD({}, written)) {
                m_modified = false;
                m_remembered = written;
                m_fileSeen = true;
                saved = true;
            }
        }
        // The journal's lines follow the data file: appended after it, or dropped with the change they belong to.
        if (journalWritesChangeLog(*this)) {
            if (saved)
                (void)appendJournalLines();
            else
                dropHistoryJournal();
        }
    }
    if (saved)
        return;
    // A file that may not be saved (a name made for it meanwhile) says why in its refusal.
    const std::string why = savingRefusedForFault() ? faultRefusalText() : MiniDBText(1) + "\r" + m_fileName;
    refuseSave(journalRefused ? TSaveOutcome::refusedSave(true, refusal, handover)
                              : TSaveOutcome::refusedSave(false, why, handover),
               journaled || m_rereadOwed || savingRefusedForFault());
}

void TMiniDB::refuseSave(TSaveOutcome outcome, bool forgetChange)
{
    ++m_failedSaves;
    m_lastRefusal = std::move(outcome);
    // The change's lines went with the failed save: memory goes back to the file as it is, so that no later save
    // writes the change without them.
    if (forgetChange)
        forgetRefusedChange();
    // A caller that tells what was not saved names the reason itself.
    tellRefusedSave(m_lastRefusal);
}

void TMiniDB::forgetRefusedChange()
{
    // The bracket's change-log lines would otherwise be written when it ends, for a change the file does not hold.
    if (m_changeLog)
        m_changeLog->dropLinesOfUpdate();
    m_linesChangedInPlace.clear();
    m_quietlyChanged.clear();
    m_headersChanged.clear();
    if (rereadAfterFailedSave() != ReloadResult::NoAccess) {
        if (m_droppedChangeHook)
            m_droppedChangeHook(*this);
        return;
    }
    // Another workstation still holds the file: the next read drops the change (the file's identity is forgotten),
    // and until then no save writes it.
    m_modified = false;
    m_rereadOwed = true;
}

bool TMiniDB::saveToCVD(const std::string& path, TFileSizeAndTime& written)
{
    const std::string target = path.empty() ? fileItself() : path;
    logStatus(0, Status::FunctionCall, "DB.saveToCVD()", {}, target);
    if (!m_records || target.empty())
        return false;
    // A name made for the file while it was open: refused from now on, before anything is written.
    if (path.empty() && refuseSeveralNames(false))
        return false;
    const FileIdentity replaced = readFileIdentity(target);
    ++g_dataFileSaves;
    if (path.empty())
        reachSaveStep(TSaveStep::DataFileBefore);
    bool ok = useDirectSave() ? saveLinesInPlace(m_records.get(), target) : saveLinesReplacing(m_records.get(), target);
    // Read while the write access is still held, so that the identity is that of this very write.
    if (ok) {
        advanceStamp(target, replaced);
        (void)getFileSizeAndTime(target, written);
        if (path.empty() && m_savedHook)
            m_savedHook(*this);
        if (path.empty())
            reachSaveStep(TSaveStep::DataFileWritten);
    }
    return ok;
}

bool TMiniDB::saveCopyTo(const std::string& path)
{
    flushCacheAndSaveDB();
    TFileSizeAndTime written;
    return saveToCVD(path, written);
}

void TMiniDB::flushCacheAndSaveDB()
{
    logStatus(0, Status::FunctionCall, "DB.flushCacheAndSaveDB()");
    if (m_currentChanged)
        flushCache();
    if (m_modified)
        saveDB();
}

void TMiniDB::releaseCurrent()
{
    flushCache();
    m_fields.clear();
    m_currentId = 0;
}

void TMiniDB::reserveRecords(int n)
{
    if (n < 5 || !m_records)
        return;
    m_records->setCapacity(m_records->count() + n);
}

bool TMiniDB::useDirectSave()
{
    if (m_saveMethod == 0) {
        std::int32_t settings = findSettingsRecord();
        // Read from the line itself: making the settings record current here would write back the current
        // record in the middle of a save.
        m_saveMethod = (settings > 0 && fieldOfLine(settings, "SaveMethod") == "1") ? 2 : 1;
    }
    return m_saveMethod == 2;
}

void TMiniDB::setDirectSave(bool direct)
{
    m_saveMethod = direct ? 2 : 1;
    (void)setSettingValue("SaveMethod", direct ? "1" : "");
}

void TMiniDB::writeSnapshot(const std::string& path)
{
    fs::path folder = fs::path(path).parent_path();
    // Made with the site's rights (createFolders), so that every other user can add to it; a folder this user may not
    // even look into is told as that, not as missing.
    if (!folder.empty() && !createFolders(folder.string())) {
        const int error = errno;
        showErrorWhenFree(errorText(Status::CannotCreateFolder) + "\r" + FileWithFaultText(folder.string(), error));
        return;
    }
    // Whoever finds the snapshot missing writes it, so it goes through a temporary file that is put in place
    // only when no other workstation has done so meanwhile.
    int saved = m_saveMethod;
    m_saveMethod = 2;
    (void)writeSnapshotOnce(*this, path);
    m_saveMethod = saved;
}

void TMiniDB::flushCache()
{
    logStatus(0, Status::FunctionCall, "DB.flushCache()");
    if (!m_currentChanged)
        return;
    if (m_updateNesting == 0 && m_saveAtOnce && m_changeLog) {
        // The record's change-log line waits in the bracket for the save, which journals it ahead of the data file.
        beginUpdate();
        flushCache();
        endUpdate();
        return;
    }
    m_currentChanged = false;
    if (!m_open || m_currentId == 0 || !m_records)
        return;
    const std::int32_t id = m_currentId;
    TQStringList fields = m_fields;
    std::string line = fields.commaText();
    reloadBeforeWriteBack();
    // The reload reads an unchanged current record anew from the file; this one's fields are the change being
    // written back, so they stay as they were (unless a user action run during the wait has changed them since).
    if (m_currentId == id && !m_currentChanged)
        m_fields = std::move(fields);
    std::int32_t index = lineOfId(id);
    if (index >= 0)
        m_records->setString(index, line);
    noteRecordChanged(id);
    m_modified = true;
    if (m_saveAtOnce)
        saveDB();
}

std::uint64_t TMiniDB::recordsChangedAt() const
{
    const std::uint64_t lines = m_records ? m_records->lastChange() : 0;
    // The current record's items change with every record made current; they differ from its line only while it has
    // changes not written back.
    return m_currentChanged ? std::max(lines, m_fields.lastChange()) : lines;
}

void TMiniDB::noteRecordChanged(std::int32_t id)
{
    // A record may be written back again and again before the save (a building losing its persons one by one, a
    // loop with immediate saving off): it is logged once, with the state the save writes.
    if (!m_changeLog)
        return;
    if (m_idNotLogged == kLogNone)
        m_quietlyChanged.insert(id);
    else if (id != m_idNotLogged)
        m_linesChangedInPlace.insert(id);
}

void TMiniDB::setIdNotLogged(std::int32_t id)
{
    const bool quietEnds = m_idNotLogged == kLogNone && id != kLogNone;
    m_idNotLogged = id;
    if (!quietEnds || m_quietlyChanged.empty())
        return;
    if (m_changeLog)
        m_linesChangedInPlace.insert(m_quietlyChanged.begin(), m_quietlyChanged.end());
    m_quietlyChanged.clear();
    // Outside a bracket the run's lines go to the log now, in one piece; inside one, with its end.
    if (m_changeLog && m_updateNesting == 0) {
        beginUpdate();
        endUpdate();
    }
}

void TMiniDB::logRecordLineOf(std::int32_t id, const std::string& line)
{
    m_linesChangedInPlace.erase(id);
    std::string snapshot = m_changeLog->logRecordLine(id, line);
    if (!snapshot.empty() && !isRegularFile(snapshot))
        writeSnapshot(snapshot);
}

void TMiniDB::logLinesChangedInPlace()
{
    const std::set<std::string, std::less<>> headers = std::move(m_headersChanged);
    m_headersChanged.clear();
    for (const std::string& name : headers)
        if (m_changeLog)
            logRecordLineOf(0, loggedHeaderLine(name, getHeaderValue(name)));
    const std::set<std::int32_t> ids = std::move(m_linesChangedInPlace);
    m_linesChangedInPlace.clear();
    // Every record of a large client changed in place (a tool's reassignment) takes seconds to log: the save's
    // progress follows it.
    std::size_t logged = 0;
    for (std::int32_t id : ids) {
        if (logged++ % 1024 == 0)
            reachLoggedRecord(logged - 1, ids.size());
        const std::int32_t index = lineOfId(id);
        // The current record's write-back logs it.
        if (!m_changeLog || !m_records || index < 0 || (id == m_currentId && m_currentChanged))
            continue;
        logRecordLineOf(id, (*m_records)[index]);
    }
}

// ---- update bracket and write access ----

void TMiniDB::beginUpdate()
{
    if (m_updateNesting == 0)
        m_fileChecked = {};
    ++m_updateNesting;
    if (m_changeLog)
        m_changeLog->beginUpdate();
}

void TMiniDB::endUpdate()
{
    if (m_updateNesting == 1 && m_updateAbandoned) {
        dropUpdate();
        return;
    }
    // What was kept for the bracket goes into its records while the bracket still holds the save back.
    if (m_updateNesting == 1)
        writeKeptOf(0);
    if (m_updateNesting > 0)
        --m_updateNesting;
    bool journaled = false;
    if (m_updateNesting == 0) {
        // The current record is written back first, so that all of the bracket's records are logged together.
        if (m_currentChanged)
            flushCache();
        logLinesChangedInPlace();
        journaled = journalWritesChangeLog(*this);
        flushCacheAndSaveDB();
        // History lines written inside a bracket that changed nothing: the data file needs no save for them.
        if (journalWritesChangeLog(*this) && !m_modified)
            (void)appendJournalWithoutSave(*this);
        // A journal whose save never came (saving disabled) holds lines of no saved change.
        if (journalWritesChangeLog(*this))
            dropHistoryJournal();
    }
    if (m_changeLog)
        m_changeLog->endUpdate();
    // A journal writes the change-log lines of its save itself, with the save.
    if (m_updateNesting == 0 && !journaled)
        reachSaveStep(TSaveStep::ChangeLogWritten);
}

void TMiniDB::abandonUpdate()
{
    if (m_updateNesting == 0)
        return;
    if (m_updateNesting > 1) {
        // Its part of the change cannot be told apart from the outer brackets': the whole change goes at their end.
        m_updateAbandoned = true;
        --m_updateNesting;
        if (m_changeLog)
            m_changeLog->endUpdate();
        return;
    }
    dropUpdate();
}

void TMiniDB::dropUpdate()
{
    m_updateAbandoned = false;
    // What was kept for the bracket is never written into its records.
    forgetKeptOf(0);
    m_updateNesting = 0;
    // The history lines waiting for the save go with the change; lines of earlier saves carried along stay due.
    if (journalWritesChangeLog(*this))
        dropHistoryJournal();
    // The change-log lines are dropped while the log's bracket is still open, so that its end writes none of them.
    if (m_modified || m_currentChanged) {
        forgetRefusedChange();
    } else {
        // Nothing changed in memory: the file need not be read again.
        if (m_changeLog)
            m_changeLog->dropLinesOfUpdate();
        m_linesChangedInPlace.clear();
        m_quietlyChanged.clear();
        m_headersChanged.clear();
    }
    if (m_changeLog)
        m_changeLog->endUpdate();
}

bool TMiniDB::beginWriteAccess(QWidget* waitParent, std::int32_t& ticket)
{
    ticket = 0;
    if (!m_writeAccess)
        return false;
    return m_writeAccess->Start(waitParent, ticket);
}

bool TMiniDB::hasWriteAccess() const
{
    return m_writeAccess && m_writeAccess->held();
}

void TMiniDB::endWriteAccess(std::int32_t ticket)
{
    if (m_writeAccess)
        m_writeAccess->Finish(ticket);
}

bool TMiniDB::lockItem(std::int32_t id, bool showMessage, std::int32_t ticket, bool endUpdateOnFailure)
{
    m_saveAtOnce = true;
    std::vector<std::string> ids{std::to_string(id)};
    std::string conflict = m_itemsLock ? m_itemsLock->setDBAccess(TItemsLock::kLock, &ids) : std::string("*");
    if (conflict.empty())
        return true;
    if (endUpdateOnFailure)
        endUpdate();
    endWriteAccess(ticket);
    if (showMessage)
        ShowDbAccessRefused(conflict, false);
    return false;
}

void TMiniDB::unlockItem(std::int32_t id)
{
    m_saveAtOnce = true;
    std::vector<std::string> ids{std::to_string(id)};
    // Nothing to save (an edit cancelled or saved already): only the lock goes back, which waits for nobody. Where
    // another workstation saves just then, it goes at this program's next write access or by the retry timer
    // (TItemsLock::releaseLater), and nothing failed that the user must be told.
    if (!m_currentChanged && !m_modified) {
        if (m_itemsLock)
            (void)m_itemsLock->setDBAccess(TItemsLock::kUnlock, &ids);
        return;
    }
    TWriteAccess access(*this);
    if (!access.held()) {
        // The record is given back all the same: its lock goes as soon as this program has the write access again,
        // and meanwhile the other workstations are told why it still stands.
        if (m_itemsLock)
            m_itemsLock->releaseLater(ids);
        showErrorWhenFree(MiniDBText(1) + "\r" + m_fileName);
        return;
    }
    flushCacheAndSaveDB();
    if (m_itemsLock)
        (void)m_itemsLock->setDBAccess(TItemsLock::kUnlock, &ids);
}
