#include "store/MiniDBUnit.h"

#include "foundation/StatusMsgList.h"
#include "foundation/MsgDlgUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/DsRepresentativesUnit.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBTexts.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

TMiniDB::TMiniDB() { m_kindCount.fill(-1); }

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
    return openDB(p.parent_path().string(), p.stem().string(), appName);
}

bool TMiniDB::openDB(const std::string& folder, const std::string& baseName, const std::string& appName)
{
    closeDB();
    if (folder.empty() || baseName.empty())
        return false;
    m_appName = appName;
    m_baseName = baseName;
    m_folder = folder.back() == '/' ? folder : folder + "/";
    m_fileName = m_folder + m_baseName + m_extension;
    if (!fileExists(m_fileName) && fileExists(m_fileName + "X")) {
        m_extension += "X";
        m_extensionFellBack = true;
        m_fileName += "X";
    }
    // The lock files live in the data folder: make it before anybody tries to lock, instead of failing ten
    // lock attempts first.
    std::error_code ec;
    if (!fs::is_directory(m_folder, ec) && !fs::create_directories(m_folder, ec)) {
        logStatus(4, Status::CannotCreateFolder, "DB.reloadDB()", {}, m_folder);
        m_fileName.clear();
        return false;
    }
    GetAccessProtection(m_fileName + ".wpf", m_writeAccess);
    m_itemsLock = std::make_unique<TItemsLock>(m_fileName + ".wpi", m_writeAccess);
    m_remembered = {};
    m_open = true;
    ReloadResult r = reloadDB();
    if (r != ReloadResult::Unchanged && r != ReloadResult::Reloaded && r != ReloadResult::NewFile) {
        m_open = false;
        return false;
    }
    // Locks left behind by a crashed earlier run of this workstation.
    (void)m_itemsLock->releaseAll();
    return true;
}

void TMiniDB::closeDB()
{
    m_saveAtOnce = true;
    releaseCurrent();
    saveDB();
    m_changeLog.reset();
    m_open = false;
    m_newFile = false;
    m_reloadCounter = 0;
    m_changeCounter = 0;
    m_settingsRecordId = 0;
    m_lastId = 0;
    m_itemsLock.reset();
    ReleaseAccessProtection(m_writeAccess);
    m_writeAccess = nullptr;
    m_records.reset();
    m_lineOfId.clear();
    m_kindOfId.clear();
    m_activeOfId.clear();
    clearTextCaches();
    m_fileName.clear();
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
    TFileSizeAndTime current;
    Status compared = compareFileSizeAndTime(m_fileName, m_remembered, current);
    if (compared == Status::FileNotFound) {
        if (m_newFile)
            return ReloadResult::Unchanged;
        std::error_code ec;
        if (!fs::is_directory(m_folder, ec) && !fs::create_directories(m_folder, ec)) {
            logStatus(4, Status::CannotCreateFolder, "DB.reloadDB()", {}, m_folder);
            return ReloadResult::NoAccess;
        }
    } else if (compared == Status::FileTimeUnchanged) {
        return ReloadResult::Unchanged;
    }

    std::int32_t ticket = 0;
    if (!beginWriteAccess(nullptr, ticket))
        return ReloadResult::NoAccess;
    ReloadResult result = ReloadResult::Reloaded;
    m_modified = false;
    m_settingsRecordId = 0;
    Status st = loadFromCVD();
    // A damaged file was read completely: remember it, so that its message comes once per change, not at
    // every later reload test.
    if (st == Status::Ok || st == Status::DataContainsZeros)
        (void)getFileSizeAndTime(m_fileName, m_remembered);
    endWriteAccess(ticket);

    switch (st) {
    case Status::DataContainsZeros:
        m_loadError = true;
        m_loadState = kBadFileFormat;
        result = ReloadResult::LoadError;
        break;
    case Status::FileNotFound:
        result = ReloadResult::NewFile;
        break;
    case Status::FileReadError:
        m_loadError = true;
        m_loadState = kLoadFailed;
        showError(getLoadErrorText());
        result = ReloadResult::LoadError;
        break;
    default:
        break;
    }
    ++m_reloadCounter;
    ++m_changeCounter;
    buildRecordIndex();
    if (result == ReloadResult::NewFile)
        m_newFile = true;
    return result;
}

Status TMiniDB::loadFromCVD()
{
    if (m_fileName.empty()) {
        logStatus(4, Status::ParameterError, "DB.loadFromCVD()", {}, m_fileName);
        return Status::ParameterError;
    }
    int previous = 0;
    if (!m_records) {
        m_records = std::make_unique<TQStringList>();
    } else {
        previous = m_records->count();
        m_records->clear();
    }
    m_records->setCapacity((previous == 0 ? 200 : previous) + 20);
    // The data file is always in the ANSI code page; a byte-order mark is not looked for.
    Status st = loadFileToStringlist(m_fileName, m_records.get(), true, false, 0);
    if (st == Status::Ok || st == Status::ParameterError || st == Status::FileNotFound)
        return st;
    if (st == Status::DataContainsZeros) {
        m_loadState = kBadFileFormat;
        showError(getLoadErrorText());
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
    if (m_loadState != kLoadOk) {
        logStatus(3, Status::Error, "DB.saveDB()", "(Saving is disabled)", m_fileName);
        return;
    }
    if (!m_modified) {
        logStatus(0, Status::FunctionCall, "DB.saveDB()", "(DB not modified)", m_fileName);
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
        showError(MiniDBText(7) + "\r" + m_fileName);
        return;
    }
    logStatus(0, Status::FunctionCall, "DB.saveDB()", {}, m_fileName);
    setHeaderLine("LastID", std::to_string(m_lastId), true);
    std::int32_t ticket = 0;
    if (!beginWriteAccess(nullptr, ticket)) {
        showError(MiniDBText(1) + "\r" + m_fileName);
        return;
    }
    TFileSizeAndTime written;
    if (saveToCVD({}, written)) {
        m_modified = false;
        m_remembered = written;
    } else {
        showError(MiniDBText(1) + "\r" + m_fileName);
    }
    endWriteAccess(ticket);
}

bool TMiniDB::saveToCVD(const std::string& path, TFileSizeAndTime& written)
{
    const std::string target = path.empty() ? m_fileName : path;
    logStatus(0, Status::FunctionCall, "DB.saveToCVD()", {}, target);
    if (!m_records || target.empty())
        return false;
    bool ok = useDirectSave() ? saveToFile_asAnsi(m_records.get(), target)
                              : saveToFile_asAnsi_detourTMP(m_records.get(), target);
    // Read while the write access is still held, so that the identity is that of this very write.
    if (ok)
        (void)getFileSizeAndTime(target, written);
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
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec) && !fs::create_directories(folder, ec)) {
        showError(errorText(Status::CannotCreateFolder) + "\r" + folder.string());
        return;
    }
    int saved = m_saveMethod;
    m_saveMethod = 2;
    TFileSizeAndTime written;
    (void)saveToCVD(path, written);
    m_saveMethod = saved;
}

void TMiniDB::flushCache()
{
    logStatus(0, Status::FunctionCall, "DB.flushCache()");
    if (!m_currentChanged)
        return;
    m_currentChanged = false;
    if (!m_open || m_currentId == 0 || !m_records)
        return;
    std::string line = m_fields.commaText();
    (void)reloadDB();
    std::int32_t index = lineOfId(m_currentId);
    if (index >= 0)
        m_records->setString(index, line);
    if (m_changeLog && m_currentId != m_idNotLogged && m_idNotLogged != kLogNone) {
        std::string snapshot = m_changeLog->logRecordLine(m_currentId, line);
        if (!snapshot.empty() && !fileExists(snapshot))
            writeSnapshot(snapshot);
    }
    m_modified = true;
    if (m_saveAtOnce)
        saveDB();
}

std::string TMiniDB::getLoadErrorText() const
{
    switch (m_loadState) {
    case kLoadOk:
        return {};
    case kLoadFailed:
        return MiniDBText(7) + "\r" + m_fileName;
    case kBadFileFormat:
        return MiniDBLanguageText(110) + "\r" + m_fileName;
    case 5:
        return MiniDBLanguageText(100);
    default:
        return MiniDBLanguageText(98);
    }
}

std::string getLoadErrorText(const TMiniDB* db)
{
    return db ? db->getLoadErrorText() : std::string("No database assigned.");
}

// ---- update bracket and write access ----

void TMiniDB::beginUpdate()
{
    ++m_updateNesting;
    if (m_changeLog)
        m_changeLog->beginUpdate();
}

void TMiniDB::endUpdate()
{
    if (m_updateNesting > 0)
        --m_updateNesting;
    if (m_updateNesting == 0)
        flushCacheAndSaveDB();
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

bool TMiniDB::hasWriteAccess() const { return m_writeAccess && m_writeAccess->held(); }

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
    std::int32_t ticket = 0;
    if (!beginWriteAccess(nullptr, ticket)) {
        showError(MiniDBText(1) + "\r" + m_fileName);
        return;
    }
    flushCacheAndSaveDB();
    std::vector<std::string> ids{std::to_string(id)};
    if (m_itemsLock)
        (void)m_itemsLock->setDBAccess(TItemsLock::kUnlock, &ids);
    endWriteAccess(ticket);
}
