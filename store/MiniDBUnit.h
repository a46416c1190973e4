#pragma once
// The database of one client: the whole data file held in memory as a list of lines with per-id tables, a parsed
// "current record", and the two lock objects through which workstations coordinate. Workstations never talk to
// each other: each notices changes of the others by the file's identity (size, time, inode) and reloads before it
// changes anything, while the write-access lock serialises writers.
#include "foundation/ErrorUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/SLUnit.h"
#include "store/DatabaseBasis.h"
#include "store/OpenedFile.h"
#include "store/StoreSession.h"
#include "store/RecordFieldText.h"
#include "store/RecordIndex.h"
#include "store/SaveOutcome.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_set>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

class QWidget;
class TItemList;
class TMiniDB;
class TStringList;

// The display name of a record of one kind, made from the record's items as stored (plain fields as they are,
// other values scrambled and encoded).
using TNameBuilder = std::string (*)(TMiniDB& db, std::int32_t id, const TQStringList& fields, std::uint8_t kind);
// The list text of a record of one kind; mode is a character chosen by the caller (the list-text cache uses TAB).
using TListFormatter = std::string (*)(TMiniDB& db, std::int32_t id, const TQStringList& fields, char mode);

// A logged line not yet written, with the key of its file; earlier when it was logged before the update bracket under
// way began (a change saved before, whose line could not be written then).
struct TUnwrittenChangeLine {
    std::string key;
    std::string line;
    bool earlier = false;
};

struct TLogAppendLeft;

// The time-travel change log as the database sees it.
class IRecordChangeLog
{
public:
    virtual ~IRecordChangeLog() = default;
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    // Logs a written-back record line; answers the path of a month snapshot that must be written now, or empty.
    virtual std::string logRecordLine(std::int32_t id, const std::string& line) = 0;
    // The logged lines not yet written, handed over to a caller that writes them itself (with appendLinesNow), so
    // that they are written once whatever happens between. None by default. progress is told how much of them is
    // taken, now and then.
    virtual std::vector<TUnwrittenChangeLine>
    takeUnwrittenLines(const std::function<void(std::int64_t done, std::int64_t total)>& /*progress*/ = {})
    {
        return {};
    }
    // Drops the lines logged inside the update bracket under way (those of a save that was refused); lines logged
    // before it began stay. None by default.
    virtual void dropLinesOfUpdate() {}
    // Writes the lines to the key's file at once; true when they are on disk. ownFrom: the size noted before an
    // earlier append of them; left: where a failed one left some of them (TLogFile::appendLinesNow).
    virtual bool appendLinesNow(std::string_view /*key*/, const std::vector<std::string>& /*lines*/,
                                std::int64_t /*ownFrom*/ = -1, TLogAppendLeft* /*left*/ = nullptr)
    {
        return false;
    }
    // Where a search for lines appended to the key's file from now on may start (logSearchStart; 0 when none).
    virtual std::int64_t searchStartOf(std::string_view /*key*/) { return 0; }
    // Which of the lines the key's file holds from byte offset from on, up to to (TLogFile::findLines; with
    // sinceEarlierSize TLogFile::findLinesSinceEarlierSize).
    virtual std::vector<bool> findLines(std::string_view /*key*/, std::int64_t /*from*/,
                                        const std::vector<std::string>& lines, bool /*sinceEarlierSize*/ = false,
                                        std::int64_t /*to*/ = -1)
    {
        return std::vector<bool>(lines.size(), false);
    }
    virtual std::string fileNameOf(std::string_view /*key*/) const { return {}; }
};

// The values of one field that a layer above keeps for some records while an update bracket lasts, read and changed
// there and written into the records once: the holder lists that many handovers of one save change. The database
// has a kept value written before anything reads the field or the record whole, and when the outermost bracket ends;
// it has it forgotten when the field is set another way or the file is read anew.
class IKeptFieldValues
{
public:
    virtual ~IKeptFieldValues() = default;
    // The key of the field kept.
    virtual std::string_view keptKey() const = 0;
    // Writes what is kept of the record (of every record for 0) into it and forgets it.
    virtual void writeKept(TMiniDB& db, std::int32_t id) = 0;
    // Forgets what is kept of the record (of every record for 0) without writing it.
    virtual void forgetKept(std::int32_t id) = 0;
};

enum class ReloadResult : int {
    Unchanged = 0,
    Reloaded = 1,
    NewFile = 2,
    NoAccess = 3,
    LoadError = 4,
    NotOpen = 5,
};

class TMiniDB : public TOlvarDatabaseBasis
{
public:
    // Load states; any state but Ok disables saving for the rest of the object's life.
    static constexpr int kLoadOk = 0;
    static constexpr int kLoadFailed = 2;
    static constexpr int kBadFileFormat = 3;
    static constexpr int kPastState = 4;
    // Demo records made in memory for a new user: never saved, dropped with the closing.
    static constexpr int kDemoState = 5;
    // The file has further names (hard links): stations opening it by another name would not exclude each other,
    // and a save through a new file would part the names. Nothing is saved until it has one name.
    static constexpr int kSeveralNames = 6;
    // The name the file was opened by leads to another file now (a link pointed elsewhere): this opening writes
    // neither file any more, and the client is opened anew.
    static constexpr int kNameMoved = 7;

    static constexpr std::int32_t kLogNone = 2147483647;
    // The highest record id (and "LastID") a file may hold; a file beyond this loads as damaged and is never
    // written, and no record is made past it.
    static constexpr std::int32_t kMaxRecordId = 10'000'000;

    TMiniDB();
    ~TMiniDB() override;

    // ---- life ----
    // Splits the path into folder, base name and extension (which replaces the default) and opens it.
    bool openFile(const std::string& fullPath, const std::string& appName);
    // openFile for a file of the past (a time-travel snapshot), opened to be read: no database ever writes it, so
    // its lock files are this instance's own, in its temporary folder, and nothing is left beside the file.
    bool openPastFile(const std::string& fullPath, const std::string& appName);
    // Closes what is open and opens folder/baseName + extension; true when the database is usable. An opening refused
    // before the file was read (a loop of links) says why in openRefusal().
    bool openDB(const std::string& folder, const std::string& baseName, const std::string& appName);
    // Writes back and saves, then forgets the file.
    void closeDB();

    // ---- loading and saving ----
    ReloadResult reloadDB();
    // Reads the file again although it looks unchanged, dropping the changes a failed save could not write.
    ReloadResult rereadAfterFailedSave();
    Status loadFromCVD(const TReadProgress& progress = {});
    // Saves when modified (not inside an update bracket, never after a load failure).
    void saveDB();
    // Writes the record list to the data file (path empty) or to path; written receives the file's identity.
    bool saveToCVD(const std::string& path, TFileSizeAndTime& written);
    // Writes back and saves, then writes the record list to another file.
    bool saveCopyTo(const std::string& path);
    void flushCache();
    void flushCacheAndSaveDB();
    void releaseCurrent();
    void reserveRecords(int n);
    bool useDirectSave();
    void setDirectSave(bool direct);
    std::string getHeaderValue(std::string_view name) const;
    // Sets a header value and saves. A change is logged like a record's, under id 0 (its data belong to the
    // client: the locking systems' names), so that past states hold it.
    void setHeaderValue(std::string_view name, std::string_view value);
    std::string getLoadErrorText() const;

    // ---- update bracket, write access and record locks ----
    // Taken through the scope guards of store/MiniDBGuards.h, which end them on every path.
    void beginUpdate();
    void endUpdate();
    // Ends the update bracket dropping its change: memory goes back to the file as it is (a refused save's way),
    // and none of the change's history or change-log lines is written, nor its journal. An inner bracket drops the
    // whole change: the outermost end then saves nothing of it.
    void abandonUpdate();
    [[nodiscard]] bool beginWriteAccess(QWidget* waitParent, std::int32_t& ticket);
    bool hasWriteAccess() const;
    void endWriteAccess(std::int32_t ticket);
    // Announces the record as edited here. On a conflict: ends the update when asked, returns the write-access
    // ticket, shows the refusal when asked, and answers false.
    [[nodiscard]] bool lockItem(std::int32_t id, bool showMessage, std::int32_t ticket, bool endUpdateOnFailure);
    // Gives the record's lock back after saving, at once when nothing is to save; a release refused waits for the next
    // write access (TItemsLock::releaseLater), and a save refused is shown where a change stayed unsaved.
    void unlockItem(std::int32_t id);

    // ---- a field kept above while an update bracket lasts (see IKeptFieldValues) ----
    void setKeptValues(std::unique_ptr<IKeptFieldValues> kept);
    IKeptFieldValues* keptValues() const { return m_kept.get(); }
    // The kept values hold the record's field from now on, until they write or forget it.
    void keepFieldOf(std::int32_t id);
    // The kept values wrote or dropped what they held of the record.
    void releaseKeptOf(std::int32_t id) { m_keptIds.erase(id); }
    bool fieldKept(std::int32_t id) const { return !m_keptIds.empty() && m_keptIds.count(id) != 0; }
    // Has the kept value of the record (of every record for 0) written into it.
    void writeKeptOf(std::int32_t id);

    // ---- records and fields ----
    bool selectRecord(std::int32_t id);
    bool isActive(std::int32_t id) const;
    // The kind read from the record's "c"; 0 when it cannot be selected or "c" is no number 0..255.
    std::uint8_t getClass(std::int32_t id);
    std::string getField(std::int32_t id, std::string_view key);
    // getField without making the record current: another record's item is cut from its stored line, so a list
    // reading one short field of every line does not parse every record whole (a key with its holders).
    std::string peekField(std::int32_t id, std::string_view key);
    std::u16string getFieldW(std::int32_t id, std::string_view key);
    void setField(std::int32_t id, std::string_view key, std::string_view value);
    void storeField(std::int32_t id, std::string_view key, std::u16string_view value);
    void deleteField(std::int32_t id, std::string_view key);
    // The first record of kind 12 (deleted ones count), looked up in the per-id tables; 0 when none.
    std::int32_t findSettingsRecord();
    bool setSettingValue(std::string_view name, std::string_view value);

    // Makes the record current, marks it changed and writes it back at once.
    void touchRecord(std::int32_t id);
    std::string getFieldByLetter(std::int32_t id, char letter);
    std::int32_t getIntField(std::int32_t id, std::string_view key);
    // "ks" as a number when it is 1 or more / 0 or more, else 0.
    std::int32_t getKeySystem(std::int32_t id);
    std::int32_t getKeySystemInt(std::int32_t id);
    std::string getName(std::int32_t id);
    std::string getNameIfActive(std::int32_t id);
    std::string getRemarks(std::int32_t id);
    void setIntField(std::int32_t id, std::string_view key, std::int64_t value);
    void setFieldIfEmpty(std::int32_t id, std::string_view key, std::string_view value);
    void setFieldIfValue(std::int32_t id, std::string_view key, std::string_view value);
    void setFieldIfChanged(std::int32_t id, std::string_view key, std::string_view value);
    // "ks" := number; 0 deletes the field.
    void setKeySystem(std::int32_t id, std::int32_t number);
    // Replaces the record's fields by the items of a logged line (values as stored); creates the record when missing.
    void putRecordLine(std::int32_t id, std::string_view line);
    // A logged header line (id 0: "name=value", the value in a record value's stored form) put back as the header
    // value, without saving.
    void putLoggedHeaderLine(std::string_view line);
    // The change-log form of a header line.
    static std::string loggedHeaderLine(std::string_view name, std::string_view value);
    // The settings record (the first of kind 12); made with a GUID when missing and asked to create. 0 when none.
    std::int32_t getSettingsRecord(bool create);
    // One setting of a record's "ini"; id 0 means the settings record.
    std::string getIniValue(std::int32_t id, std::string_view name);
    // The logged-in user's setting, else the database's.
    std::string getUserIniValue(std::string_view name);
    bool setIniValue(std::int32_t id, std::string_view name, std::string_view value);
    bool setIniValueLocked(std::int32_t id, std::string_view name, std::string_view value);

    // ---- links (a link is stored on both records: "l" + the partner's kind lists the partner ids) ----
    void link(std::int32_t a, std::int32_t b, std::uint8_t kindOfA, std::uint8_t kindOfB);
    void unlink(std::int32_t a, std::int32_t b, std::uint8_t kindOfA, std::uint8_t kindOfB);
    // Replaces the record's links of one kind. conflict receives the workstation holding a lock, "[No Dataset]"
    // when the record cannot be selected, empty on success. The caller holds the write access.
    void setLinks(std::string& conflict, std::int32_t id, std::uint8_t kindOfId, std::uint8_t kind,
                  const TItemList* newIds, bool oneWay);
    bool setSingleLink(std::int32_t id, std::int32_t newPartner, std::uint8_t kindOfId, std::uint8_t kindOfPartner,
                       std::int32_t ticket);
    bool removeAllLinks(std::int32_t id, bool withKind66);
    bool takeOverLinks(std::int32_t source, std::int32_t target);
    void addLinkOneWay(std::int32_t id, std::int32_t partner, std::uint8_t kind);
    void removeLinkOneWay(std::int32_t id, std::int32_t partner, std::uint8_t kind);
    void getLinks(std::int32_t id, std::uint8_t kind, TItemList& ids);
    std::int32_t firstLink(std::int32_t id, std::uint8_t kind);
    std::int32_t onlyLink(std::int32_t id, std::uint8_t kind);
    std::string getLinkText(std::int32_t id, std::uint8_t kind);
    bool hasLinks(std::int32_t id, std::uint8_t kind);
    bool hasAnyLinks(std::int32_t id);
    bool isLinked(std::int32_t id, std::uint8_t kind, std::int32_t partner);
    int countLinks(std::int32_t id, std::uint8_t kind);
    bool sameLinks(std::int32_t a, std::int32_t b, std::uint8_t kind);
    std::string getLinkAttr(std::int32_t id, std::int32_t partner, std::string_view name);
    bool setLinkAttr(std::int32_t id, std::int32_t partner, std::string_view name, std::string_view value);
    void clearLinkAttrs(std::int32_t id, std::int32_t partner, bool bothSides);
    std::int32_t motherOf(std::int32_t daughter);
    void addDaughter(std::int32_t mother, std::int32_t daughter);
    void removeDaughter(std::int32_t mother, std::int32_t daughter);
    void moveDaughter(std::int32_t daughter, std::int32_t newMother);
    void listMotherAndDaughters(std::int32_t id, TItemList& ids);

    // ---- display names and list texts ----
    std::string getDisplayName(std::int32_t id) const;
    std::string getActiveDisplayName(std::int32_t id) const;
    std::string getListText(std::int32_t id, bool onlyActive) const;
    std::string formatItem(std::int32_t id, bool onlyActive, char mode);
    void setCachedName(std::int32_t id, std::uint8_t kind, const TQStringList& fields);
    void updateListText(std::int32_t id);
    void rebuildListTexts();
    void updateCachedTexts();
    // Name builders and list formatters per kind; each setter answers the previous function.
    TNameBuilder setNameBuilder(std::uint8_t kind, TNameBuilder builder);
    TListFormatter setFormatter(std::uint8_t kind, TListFormatter formatter);
    void installFormatter(std::uint8_t kind, TListFormatter formatter);
    void refreshListTextsOfClass(std::uint8_t kind);
    // The display names of the active records of a kind, each with its id as the line's object.
    void fillStrings(TStringList& list, std::uint8_t kind);
    // CR and the name of each listed record with a name; after maximum + 1 names CR and "...".
    void joinDisplayNames(std::string& out, const TItemList& ids, int maximum);

    // ---- record life ----
    std::int32_t newRecord(std::uint8_t kind);
    std::int32_t newNamedRecord(std::uint8_t kind, std::string_view name, std::string_view secondName);
    bool ensureRecord(std::int32_t id, std::uint8_t kind);
    // The record's GUID, made when missing; a given GUID replaces the stored one.
    void ensureGuid(std::int32_t id, std::string& guid, std::string_view given);
    bool deleteRecord(std::int32_t id);
    bool deleteRecordLocked(std::int32_t id);
    bool purgeRecord(std::int32_t id);
    int purgeDeleted(bool quiet);
    std::int32_t findByGuid(std::string_view guid, std::uint8_t kind);
    std::int32_t findByName(std::string_view name, std::uint8_t kind, std::int32_t excluded);
    std::int32_t findByFieldValue(std::uint8_t kind, std::string_view key, std::string_view value, bool exactCase);
    std::int32_t findInList(const TItemList& ids, std::string_view key, std::string_view value);
    [[nodiscard]] std::unique_ptr<TItemList> newIdListOfClass(std::uint8_t kind);
    bool listIdsOfClass(std::uint8_t kind, TItemList& ids);
    bool listActiveIdsOfClass(std::uint8_t kind, TItemList& ids);
    void listAllIds(TItemList& ids, bool onlyActive);
    std::int32_t firstActiveIdOfClass(std::uint8_t kind);
    int countActive(std::uint8_t kind);
    int countActiveInList(const TItemList& ids) const;

    // ---- copies ----
    bool copyFieldsTo(std::int32_t id, TStringList& items);
    // Replaces the record's fields by the items (as stored), keeping "i", "c", "GUID" and the links. The items
    // "i", "c", "GUID" and the link lists are taken out of the given list.
    void replaceFields(TStringList* items, std::int32_t id);
    std::int32_t importRecord(std::uint8_t kind, std::string_view guid, TStringList* items);
    std::int32_t duplicateRecord(std::int32_t id, bool asCopy, bool withDoorLinksOfCylinder);
    void checkDuplicateExtIDs(std::string& report);

    // ---- record texts and change reports ----
    bool getRecordText(std::int32_t id, bool decoded, std::string& text);
    bool getRecordLine(std::int32_t id, std::string& line);
    // Adds one line to the list: the items the logged line changes against the record, with a TChangeEntry.
    void reportChange(TStringList& list, double time, std::int32_t id, std::string_view loggedLine,
                      std::int32_t userId);
    // Appends the bare record line "i=<last id + 1>,c=<kind>" and indexes it (no creation stamps); 0 without a
    // record list or for kind 0. The first steps of record creation.
    std::int32_t appendRecordLine(std::uint8_t kind);

    // ---- state ----
    bool isOpen() const { return m_open; }
    bool isNewFile() const { return m_newFile; }
    bool isModified() const { return m_modified; }
    // The saves refused so far (no write access, the journal or the data file not written, saving disabled). A
    // caller learns its own save's outcome from the end of its bracket (TUpdateBracket::end) or its action's scope
    // (TActionSaves), which read this.
    int failedSaves() const { return m_failedSaves; }
    // The latest refused save: the file that could not be written and why.
    const TSaveOutcome& lastSaveOutcome() const { return m_lastRefusal; }
    bool loadError() const { return m_loadError; }
    int loadState() const { return m_loadState; }
    // A state in which the file may not be saved for a fault of the file (damaged, unreadable, with further names, its
    // name leading elsewhere): a change saved then is a refused save. A past state, demo records and a run that saves
    // nothing by design are not.
    bool savingRefusedForFault() const;
    // Why the last opening was refused before its file was read; empty when it was not.
    const std::string& openRefusal() const { return m_openRefusal; }
    void setPastState() { m_loadState = kPastState; }
    // Any state but Ok keeps the database from being saved for the rest of its life.
    void setLoadState(int state) { m_loadState = state; }
    std::int32_t lastId() const { return m_lastId; }
    std::int32_t reloadCounter() const { return m_reloadCounter; }
    // How often the data file was asked whether it changed since it was read or written.
    std::int64_t fileChecks() const { return m_fileChecks; }
    std::int32_t changeCounter() const { return m_changeCounter; }
    // When a record last changed, its unsaved changes included, on the clock of the string lists: equal as long as no
    // record changed (reading records changes nothing).
    std::uint64_t recordsChangedAt() const;
    int updateNesting() const { return m_updateNesting; }
    bool saveAtOnce() const { return m_saveAtOnce; }
    void setSaveAtOnce(bool on) { m_saveAtOnce = on; }
    std::int32_t currentRecordId() const { return m_currentId; }
    bool currentChanged() const { return m_currentChanged; }
    const std::string& fileName() const { return m_fileName; }
    // The file the name stands for (links followed, see fileItselfPath): its lock files, journal, temporary files and
    // places lie beside it, so that stations that reach it by different names exclude each other and never part it.
    const std::string& fileItself() const { return m_opened.empty() ? m_fileName : m_opened.file(); }
    // The opening: the name and the file every read and write meets.
    const TOpenedFile& opened() const { return m_opened; }
    const std::string& folder() const { return m_folder; }
    const std::string& baseName() const { return m_baseName; }
    const std::string& extension() const { return m_extension; }
    // Every line of the file (UTF-8); null before the first load.
    const TQStringList* recordList() const { return m_records.get(); }
    // Line index of a record, -1 when none; kind and active flag from the per-id tables.
    std::int32_t lineOfId(std::int32_t id) const;
    std::uint8_t kindOfId(std::int32_t id) const;
    TItemsLock* itemsLock() const { return m_itemsLock.get(); }
    TAccessProtection* writeAccess() const { return m_writeAccess; }
    void attachChangeLog(std::unique_ptr<IRecordChangeLog> log) { m_changeLog = std::move(log); }
    // Called once memory went back to the file after a dropped change (a refused save, an abandoned bracket), for
    // what a layer above keeps read from the file; null for none.
    using TDroppedChangeHook = void (*)(TMiniDB& db);
    void setDroppedChangeHook(TDroppedChangeHook hook) { m_droppedChangeHook = hook; }
    // Called after each save that wrote the data file itself, while the write access is held; null for none.
    using TSavedHook = void (*)(TMiniDB& db);
    void setSavedHook(TSavedHook hook) { m_savedHook = hook; }
    IRecordChangeLog* changeLog() const { return m_changeLog.get(); }
    // One record id whose write-backs are not logged (its own write-back follows), or kLogNone for a quiet run: the
    // records a quiet run writes are logged once, with their last lines, when it ends (past states and the change-log
    // browser must know every record of the file).
    void setIdNotLogged(std::int32_t id);

private:
    bool openAt(const std::string& folder, const std::string& baseName, const std::string& appName, bool past);
    bool ensureCurrent(std::int32_t id);
    // Lets go of the current record when it is this one, unchanged and stored in a long line, so that a change is made
    // where its line stands instead of in the parsed record, which would be joined and written back whole.
    void setAsideUnchangedLongCurrent(std::int32_t id);
    bool isKeptKey(std::string_view key) const;
    // Drops what is kept of the record (of every record for 0): its field was set another way or the file read.
    void forgetKeptOf(std::int32_t id);
    // Makes the list text of an entry marked stale, as the formatter of its kind gives it now.
    void makeStaleListText(std::int32_t id);
    // The steps of reloadDB. False (with the answer) when the file needs no reading or cannot be read now.
    bool fileNeedsReading(ReloadResult& answer);
    // What a write-back reads first: the file as other workstations saved it (see reloadBeforeWriteBack).
    void reloadBeforeWriteBack();
    bool fileKnownUnchanged() const;
    // Reads the file under the write access; an unreadable file leaves the held lines (keptHeld). False without
    // write access.
    bool readFileUnderWriteAccess(Status& st, bool& keptHeld, bool& cut, const TReadProgress& progress);
    ReloadResult refuseUnreadableFile(Status st);
    // Load errors turn into the load state and the answer.
    ReloadResult takeLoadStatus(Status st);
    ReloadResult refuseDamagedFile(Status reason);
    // A file with further names is held with saving off, the message shown once (see kSeveralNames); false when it
    // has one name.
    bool refuseSeveralNames(bool tell);
    // A file with further names whose other names are gone saves again.
    void allowSavingWithOneName();
    // The name leads to another file now: saving is refused from now on, the user told and the program asked to open
    // the client anew (see kNameMoved); true then.
    bool refuseMovedName();
    // Why a save in a state that may not be saved was refused.
    std::string faultRefusalText() const;
    // A save refused: counted for its caller, told, and memory back to the file as it is.
    void refuseSave(TSaveOutcome outcome, bool forgetChange);
    void rereadCurrentRecord();
    ReloadResult reportVanishedFile();
    // False when an id or "LastID" lies beyond kMaxRecordId (such lines are left out of the index).
    bool buildRecordIndex(const TReadProgress& progress = {});
    // "LastID" of the lines (header lines made for an empty file); false when it lies beyond kMaxRecordId.
    bool readLastIdHeader();
    // Enters every record line into the tables with its display name; false when an id lies beyond kMaxRecordId.
    bool indexRecordLines(const TReadProgress& progress);
    void setHeaderLine(std::string_view name, std::string_view value, bool addWhenEmpty);
    std::string fieldOfLine(std::int32_t id, std::string_view key) const;
    void writeSnapshot(const std::string& path);
    // Sets a field stored plain (link lists); answers whether the record changed.
    bool setPlainField(std::int32_t id, std::string_view key, std::string_view value);
    // Adds a link to the stored line of a record that is not the current one; false when the line must be parsed.
    bool appendLinkInLine(std::int32_t id, std::int32_t partner, std::uint8_t kind);
    // Takes the link out of the stored line of a record other than the current one; false when the line must be
    // parsed for it.
    bool removeLinkInLine(std::int32_t id, std::int32_t partner, std::uint8_t kind);
    struct TLinkListHint;
    // The hint kept for the record's list of that kind, else a slot given up for it; and the record's lists of
    // other kinds forgotten, as an edit of this one moves them in the line.
    TLinkListHint& linkHintFor(std::int32_t id, std::uint8_t kind);
    // Forgets the hints of a record (0: of all records).
    void forgetLinkHints(std::int32_t id);
    // Writes a record's line to the change log (and the month's snapshot when it is due).
    void logRecordLineOf(std::int32_t id, const std::string& line);
    // Logs the lines changed in place inside the update bracket that ends, each once.
    void logLinesChangedInPlace();
    // A record's line changed: it is logged by the save that writes it (not before the data file holds it).
    void noteRecordChanged(std::int32_t id);
    // A refused save's change goes: its change-log lines, and memory back to the file as it is.
    void forgetRefusedChange();
    // The outermost bracket ends without its change (see abandonUpdate).
    void dropUpdate();
    std::int32_t knownCountCapacity(std::uint8_t kind) const;
    bool fillIdList(std::uint8_t kind, bool onlyActive, TItemList& ids);
    // The tables' entry of a record being added or changed (id > 0).
    TRecordIndex::Entry& indexEntry(std::int32_t id) { return m_index.at(id); }
    // Refuses a new record past the largest allowed id, with the message; true when one can be made.
    bool roomForNewRecord(std::int32_t id);
    // Runs builders or formatters without disturbing the current record: they may read other records.
    void keepingCurrent(const std::function<void()>& work);
    void removeMotherDaughterEntries(std::int32_t id);

    std::unique_ptr<TQStringList> m_records;
    TQStringList m_fields; // the current record's items, "key=value" as stored
    std::int32_t m_lastId = 0;
    std::int32_t m_currentId = 0;
    bool m_currentChanged = false;
    bool m_loadError = false;
    TFileSizeAndTime m_remembered;
    std::string m_appName;
    TRecordIndex m_index; // line, kind, active flag, display name and list text per id
    bool m_open = false;
    int m_loadState = kLoadOk;
    int m_saveMethod = 0; // 0 not known, 1 temporary file, 2 direct
    std::string m_folder;
    std::string m_baseName;
    std::string m_extension = ".cvd";
    bool m_extensionFellBack = false;
    TOpenedFile m_opened; // see fileItself(); empty while nothing is open
    std::string m_openRefusal;
    std::string m_movedTo; // the file the name leads to now (kNameMoved)
    // The lock files of a file of the past, made in the instance's temporary folder; deleted at the close.
    std::vector<std::string> m_privateLockFiles;
    std::unique_ptr<IRecordChangeLog> m_changeLog;
    std::int32_t m_idNotLogged = 0;
    std::set<std::int32_t> m_linesChangedInPlace;        // not logged yet
    std::set<std::int32_t> m_quietlyChanged;             // written during a quiet run, logged when it ends
    std::set<std::string, std::less<>> m_headersChanged; // header values set, not logged yet
    // A refused save's change is still in memory: the file could not be read after it.
    bool m_rereadOwed = false;
    // Where a link list last added to or taken from in a stored line lies, so that the next link of the same
    // record and kind with a higher id is added, and one of a plain list taken out, without searching the line.
    // Forgotten when the record is selected (only then can its line change otherwise) or the file is read.
    struct TLinkListHint {
        std::int32_t id = 0;
        std::uint8_t kind = 0;
        std::int32_t line = -1;
        std::size_t lineSize = 0;
        std::size_t listBegin = 0;
        std::size_t listEnd = 0;
        std::int32_t largestListed = 0;
        bool plain = false;     // names no partner twice and has no empty item
        std::uint64_t used = 0; // when last asked for
        // Still where the record's list of that kind lies: same record, kind, line and line length.
        bool holds(std::int32_t recordId, std::uint8_t listKind, std::int32_t index, std::size_t size) const
        {
            return id == recordId && kind == listKind && line == index && lineSize == size;
        }
    };
    // A few lists at once: a conversion adds keys to a cylinder's list while it takes them from a door's.
    std::array<TLinkListHint, 4> m_linkHints{};
    std::uint64_t m_linkHintClock = 0;
    // Where the items of one long stored line lie, so that a field behind its long lists (a key's stock count
    // behind its thousands of holders) is read and set, and its link attributes looked for, without searching the
    // whole line for every handover. Moved along by the changes made in the line where it stands; forgotten with
    // the link hints and by any other change of the line's length.
    using TLineItem = recordtext::ItemSpan;
    struct TLineItems {
        std::int32_t id = 0;
        std::int32_t line = -1;
        std::size_t lineSize = 0;
        std::vector<TLineItem> items;
        std::uint64_t used = 0;
    };
    // A few lines at once: a person deleted leaves both the key it held and its building's long list.
    std::array<TLineItems, 4> m_lineItems{};
    std::uint64_t m_lineItemsClock = 0;
    TLineItems* lineItemsSlotOf(std::int32_t id);
    // The items of the record's long stored line (found once for the line as it stands); null for a short line,
    // the current record or one not stored.
    const TLineItems* itemsOfLongLine(std::int32_t id);
    // The first item of the long line whose key ("key=") is the one asked for, case aside; null when there is none.
    const TLineItem* longLineItem(const TLineItems& items, std::string_view key) const;
    // A field's stored value read from a long line (at index) where it stands.
    std::string longLineValue(std::int32_t id, std::int32_t index, std::string_view key);
    // The record's line had `erased` characters from `pos` on replaced by `inserted` ones, inside one item.
    void longLineChanged(std::int32_t id, std::int32_t index, std::size_t sizeBefore, std::size_t pos,
                         std::size_t erased, std::size_t inserted);
    std::int32_t m_settingsRecordId = 0;
    std::unique_ptr<IKeptFieldValues> m_kept;
    std::unordered_set<std::int32_t> m_keptIds;
    std::array<std::int32_t, 256> m_kindCount{};
    bool m_newFile = false;
    bool m_fileSeen = false;     // the data file was read or written in this session
    bool m_missingShown = false; // the vanished file was reported; cleared when it is seen again
    bool m_modified = false;
    int m_failedSaves = 0;
    TSaveOutcome m_lastRefusal;
    std::int32_t m_reloadCounter = 0;
    std::int64_t m_fileChecks = 0;
    // The file found unchanged inside the current update bracket, under this hold of the write access and with no
    // save of a data file in the run since.
    struct TFileChecked {
        bool valid = false;
        std::uint64_t hold = 0;
        std::uint64_t saves = 0;
    } m_fileChecked;
    std::int32_t m_changeCounter = 0;
    int m_updateNesting = 0;
    // An inner bracket was abandoned: the outermost end drops the change instead of saving it.
    bool m_updateAbandoned = false;
    TDroppedChangeHook m_droppedChangeHook = nullptr;
    TSavedHook m_savedHook = nullptr;
    bool m_saveAtOnce = true;
    std::array<TNameBuilder, 256> m_nameBuilders{};
    std::array<TListFormatter, 256> m_listFormatters{};
};

// Called when the name the main database was opened by leads to another file now, with the text that says so; the
// program opens the client anew. Without a handler the text is shown.
using TNameMovedHandler = std::function<void(const std::string& text)>;
void setNameMovedHandler(TNameMovedHandler handler);

// The load-error text of a database; "No database assigned." without one.
std::string getLoadErrorText(const TMiniDB* db);

// Whether the file begins as this store writes a database of that application: the marker line and "LastID=", and
// no "AppName=" among the header lines after them that names another application. Only read: a file that is no
// database must not be opened, which would write lock files beside it and header lines into it.
bool beginsAsDatabaseFile(const std::string& file, std::string_view appName);
