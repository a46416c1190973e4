/*
 * Links files on disk to database records and copies such files into the data folder. A linked
 * record leads to a date group, from there to an entry and on to a reference, which points at a
 * file record and that at its folder record; a main file's reference also hangs directly on the
 * record. The operations taking a TMiniDB reference only read or change records, while the outer
 * functions choose the file, take write access, reload, lock the record and open the update
 * bracket before calling them. Folder paths are stored with the data path replaced by a
 * placeholder and are expanded again when read.
 */
#include "frames/LinkedFilesUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StringCuts.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <unistd.h>

namespace
{

constexpr int kTextDialogTitle = 188;
constexpr int kTextDeleteFailed1 = 189;
constexpr int kTextDeleteFailed2 = 190;
constexpr int kTextDeleteFailed3 = 191;
constexpr int kTextFolderNotMade = 169;
constexpr int kTextDeleteOriginal1 = 206;
constexpr int kTextDeleteOriginal2 = 207;
// Each try covers its own block of one hundred numbers: the step sets the block and a random part
// from 0 to 99 is added, giving 100 to 199, then 200 to 299. Raising the random range above the
// step would make blocks overlap.
constexpr int kCopyNumberStep = 100;
// A folder full of copies up to this range gives up instead of looping on.
constexpr int kCopyNumberLimit = 100000000;

TLinkedFileDialog& fileDialog()
{
    static TLinkedFileDialog dialog;
    return dialog;
}

// An empty function means that randomBelow100 uses its own generator.
std::function<int()>& randomSource()
{
    static std::function<int()> source;
    return source;
}

int randomBelow100()
{
    if (randomSource())
        return randomSource()() % 100;
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<int>(generator() % 100);
}

// The marker "#13#" in the texts becomes one CR. The search goes on one place after it, because
// the four characters have shrunk to one.
std::string numbered(int n)
{
    std::string text = lngNumberedText(n);
    for (std::size_t at = text.find("#13#"); at != std::string::npos; at = text.find("#13#", at + 1))
        text.replace(at, 4, "\r");
    return text;
}

// An empty path stays empty; adding a slash would turn "no folder" into the root folder.
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// A stored folder path as this system compares it: "\" read as "/", the placeholder in one spelling.
std::string comparablePath(std::string_view path)
{
    // Used for comparing only, never for storing. With the placeholder in front, "\Plans" and
    // "Plans/" both end as placeholder plus "Plans/". Upper and lower case in the rest of the path
    // stay distinct.
    std::string result;
    if (IsDataPathMacro(path)) {
        result = kDataPathMacro;
        path.remove_prefix(kDataPathMacro.size());
        // The placeholder stands for the data path with its trailing delimiter; a stored one may repeat it.
        if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
            path.remove_prefix(1);
    }
    for (char c : path)
        result += c == '\\' ? '/' : c;
    return withSlash(result);
}

bool pathExists(const std::string& path)
{
    // Looks at the name itself without following a symbolic link, so a link whose target is
    // missing still counts as a taken name.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

TMiniDB* database()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

// A deleted record is made active again by removing its "v" field, so its id and links can be used
// further instead of creating a second record.
void reactivate(TMiniDB& db, std::int32_t id)
{
    if (!db.isActive(id))
        db.deleteField(id, "v");
}

// Common end of both ways to add a file. An empty guid makes a plain entry, a filled one an entry
// for a holding; asMainFile has an effect only without a guid. Returns the new reference, or 0
// when access, record, lock or file record was not to be had.
std::int32_t linkFile(std::int32_t record, const TRealFileNameRec& info, const std::string& date,
                      const std::string& guid, const std::string& description, bool asMainFile)
{
    TMiniDB* db = database();
    if (!db || record == 0)
        return 0;
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return 0;
    }
    // The reload comes after write access is held, so that the checks and changes below work on
    // the current state and not on one that another workstation has since replaced.
    db->releaseCurrent();
    (void)db->reloadDB();
    // Read only after the reload: the record may have vanished while the file dialog was open, and
    // kind 0 then ends the linking.
    const std::uint8_t kind = db->getClass(record);
    if (kind == 0)
        return 0;
    TRecordLock lock(*db, record, true, access);
    if (!lock.locked())
        return 0;
    // Declared after the access and the lock, so it is destroyed first: the bracket closes while
    // record and database are still held.
    TUpdateBracket update(*db);
    const std::int32_t file = GetOrCreateFileRecord(*db, info);
    if (file == 0)
        return 0;
    // A new reference is made for each linking even if the file record already exists. Two records
    // linking the same file thus share one file record but have a reference each.
    const std::int32_t reference = NewFileReference(*db, file);
    if (reference == 0)
        return 0;
    // Without a given date the file's own date counts. The first ten characters are the day:
    // "2024-03-05 14:30:00" gives "2024-03-05".
    const std::string day = !date.empty() ? date : linkedFileDateText(info.date).substr(0, 10);
    const std::int32_t entry = guid.empty() ? AddLinkedEntry(*db, record, day, description)
                                            : AddHoldingEntry(*db, record, day, guid, description);
    if (entry != 0) {
        db->link(reference, entry, kLinkReferenceKind, kLinkEntryKind);
        if (asMainFile && guid.empty()) {
            // The record's earlier direct references are unlinked before the new one is linked, so
            // MainLinkedFilePath, which takes the first link, finds the new file. Only the direct
            // link goes; the old references keep their entries and files. The ids are collected
            // first, so unlinking does not disturb the loop.
            TItemList previous;
            db->getLinks(record, kLinkReferenceKind, previous);
            for (int i = 0; i < previous.count(); ++i)
                db->unlink(record, static_cast<std::int32_t>(previous.get(i)), kind, kLinkReferenceKind);
            db->link(record, reference, kind, kLinkReferenceKind);
        }
    }
    return reference;
}

// Keeps the trailing slash, so folderPart and namePart together give the path again: "/a/b.txt"
// splits into "/a/" and "b.txt".
std::string folderPart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Must be set before files can be chosen; while it is empty, ChooseLinkedFile returns false.
void setLinkedFileDialog(TLinkedFileDialog dialog)
{
    fileDialog() = std::move(dialog);
}

void setLinkedFilesRandom(std::function<int()> random)
{
    randomSource() = std::move(random);
}

std::string linkedFileDateText(TDateTime dateTime)
{
    const TPackedDate day = dateTimeToPacked(dateTime);
    double fraction = dateTime - std::floor(dateTime);
    // The day fraction is rounded to whole seconds: 0.5 gives 43200 and so 12:00:00. A fraction
    // just below 1 can round to 86400, which would read 24:00:00; it is held at 23:59:59 because
    // the day has already been taken from the unrounded value.
    auto seconds = static_cast<int>(std::lround(fraction * 86400.0));
    if (seconds >= 86400)
        seconds = 86399;
    char time[32];
    std::snprintf(time, sizeof time, " %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return packedDateToIsoText(day) + time;
}

// Fills info only from a file whose size and time can be read. On false, info may already hold
// folder and name and must not be used.
bool ChooseLinkedFile(std::int32_t record, TRealFileNameRec& info)
{
    std::string title = numbered(kTextDialogTitle);
    if (MainDB)
        title += " " + MainDB->getDisplayName(record);
    std::string path;
    if (!fileDialog() || !fileDialog()(title, path) || path.empty())
        return false;
    // Dialog and message handling let other things happen in between, so login and database are
    // checked after them, not before.
    ProcessMessagesCounted();
    if (!shellSession().LoggedIn) {
        ShowLoginFirstMsg();
        return false;
    }
    if (!database()) {
        (void)showError(CoreText(152));
        return false;
    }
    info.folder = folderPart(path);
    info.name = namePart(path);
    TFileSizeAndTime sizeAndTime;
    if (info.name.empty() || !getFileSizeAndTime(path, sizeAndTime))
        return false;
    info.size = sizeAndTime.size;
    info.lastWriteTime = sizeAndTime.time;
    // Zero stands for "no date", and NewFileRecord then writes no "fdt" field.
    info.date = 0;
    (void)fileTimeToLocalDateTime(sizeAndTime.time, info.date);
    return true;
}

// An empty date is allowed here; linkFile then takes the day of the file. The record is tested
// first, so no dialog opens for record 0.
std::int32_t AddLinkedFile(std::int32_t record, const std::string& date, const std::string& description,
                           bool asMainFile)
{
    TRealFileNameRec info;
    if (record == 0 || !ChooseLinkedFile(record, info))
        return 0;
    return linkFile(record, info, date, {}, description, asMainFile);
}

// Date and guid are both required. An empty guid would make linkFile create a plain entry that
// FindHoldingEntry could not assign to the holding.
std::int32_t AddLinkedFileForHolding(std::int32_t record, const std::string& date, const std::string& guid,
                                     const std::string& description)
{
    TRealFileNameRec info;
    if (record == 0 || date.empty() || guid.empty() || !ChooseLinkedFile(record, info))
        return 0;
    return linkFile(record, info, date, guid, description, false);
}

std::int32_t FileOfReference(std::int32_t reference)
{
    return MainDB && reference != 0 ? MainDB->firstLink(reference, kLinkFileKind) : 0;
}

std::int32_t FolderOfFile(std::int32_t file)
{
    return MainDB && file != 0 ? MainDB->firstLink(file, kLinkFolderKind) : 0;
}

// Joins the expanded folder path and the file name. Any missing piece, be it name, folder link or
// stored path, gives an empty result rather than half a path. It does not check that the file
// exists.
std::string FullPathOfFile(std::int32_t file)
{
    if (!MainDB || file == 0)
        return {};
    const std::string name = MainDB->getField(file, "fnp");
    const std::int32_t folder = FolderOfFile(file);
    if (name.empty() || folder == 0)
        return {};
    const std::string stored = MainDB->getField(folder, "path");
    if (stored.empty())
        return {};
    std::string path = ExpandDataPathMacro(stored);
    if (path.empty())
        return {};
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return withSlash(path) + name;
}

// Follows record, reference, file and folder in turn; an id of 0 on the way passes through the
// inner calls and ends as an empty path.
std::string MainLinkedFilePath(std::int32_t record)
{
    if (!MainDB || record == 0)
        return {};
    return FullPathOfFile(FileOfReference(MainDB->firstLink(record, kLinkReferenceKind)));
}

// Decided by the placeholder in the stored path alone, so a folder record holding a written-out
// path counts as outside.
bool IsInDataFolder(std::int32_t folder)
{
    return MainDB && folder != 0 && IsDataPathMacro(MainDB->getField(folder, "path"));
}

std::string DisplayFolderPath(std::int32_t folder)
{
    if (!MainDB || folder == 0)
        return {};
    const std::string path = MainDB->getField(folder, "path");
    if (!IsDataPathMacro(path))
        return path;
    // Takes off the placeholder and one delimiter after it. If nothing remains, the folder is the
    // data path itself and the result is empty.
    std::string rest = path.substr(kDataPathMacro.size());
    if (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.erase(0, 1);
    if (rest.empty())
        return {};
    // The documents folder's name is cut only together with its delimiter and regardless of case.
    // A folder whose name merely begins the same way therefore keeps its full name.
    const std::string documents = upperCaseQuick(rest.substr(0, kDocumentsFolderName.size() + 1));
    const std::string upperName = upperCaseQuick(std::string(kDocumentsFolderName));
    if (documents == upperName + "\\" || documents == upperName + "/")
        rest.erase(0, kDocumentsFolderName.size() + 1);
    if (!rest.empty() && (rest.back() == '/' || rest.back() == '\\'))
        rest.pop_back();
    return "intern Clavora " + rest;
}

// ---- record operations ----

std::int32_t FindFolderRecord(TMiniDB& db, const std::string& path)
{
    if (path.empty())
        return 0;
    // The searched path goes through the same conversion as the stored ones, so a written-out data
    // path finds a record stored with the placeholder, whatever slashes either uses.
    const std::string wanted = comparablePath(PathToDataPathMacro(path));
    TItemList folders;
    (void)db.listIdsOfClass(kLinkFolderKind, folders);
    for (int i = 0; i < folders.count(); ++i) {
        const auto id = static_cast<std::int32_t>(folders.get(i));
        if (comparablePath(db.getField(id, "path")) == wanted)
            return id;
    }
    return 0;
}

// Does not look for an existing record; GetOrCreateFolder does that first, which keeps a folder
// from getting two records.
std::int32_t NewFolderRecord(TMiniDB& db, const std::string& path)
{
    const std::int32_t id = db.newRecord(kLinkFolderKind);
    if (id != 0)
        db.setField(id, "path", withSlash(PathToDataPathMacro(path)));
    return id;
}

// Returns 0 only for an empty path or when no record could be made. A found but deleted folder
// record is made active again before it is handed out.
std::int32_t GetOrCreateFolder(TMiniDB& db, const std::string& path)
{
    if (path.empty())
        return 0;
    const std::int32_t found = FindFolderRecord(db, path);
    if (found == 0)
        return NewFolderRecord(db, path);
    reactivate(db, found);
    return found;
}

// Searches only the files linked to the folder record, so equal names in different folders stay
// separate. The name must match exactly, including case.
std::int32_t FindFileRecord(TMiniDB& db, const TRealFileNameRec& info)
{
    const std::int32_t folder = FindFolderRecord(db, info.folder);
    if (folder == 0)
        return 0;
    TItemList files;
    db.getLinks(folder, kLinkFileKind, files);
    for (int i = 0; i < files.count(); ++i) {
        const auto id = static_cast<std::int32_t>(files.get(i));
        if (db.getField(id, "fnp") == info.name)
            return id;
    }
    return 0;
}

std::int32_t NewFileRecord(TMiniDB& db, const TRealFileNameRec& info)
{
    const std::int32_t folder = GetOrCreateFolder(db, info.folder);
    if (folder == 0)
        return 0;
    const std::int32_t id = db.newRecord(kLinkFileKind);
    if (id == 0)
        return 0;
    db.setField(id, "fnp", info.name);
    // Unknown values are left out instead of being stored as zero: a date of 0 writes no "fdt",
    // and a size below 1 writes no "fsz", which includes an empty file.
    if (info.date != 0)
        db.setField(id, "fdt", linkedFileDateText(info.date));
    if (info.size >= 1)
        db.setField(id, "fsz", std::to_string(info.size));
    // Without this link FindFileRecord would not find the record again, and FullPathOfFile would
    // have no folder for it.
    db.link(id, folder, kLinkFileKind, kLinkFolderKind);
    return id;
}

// The way to get a file record without duplicates. A found record keeps its stored date and size;
// info only serves to find it.
std::int32_t GetOrCreateFileRecord(TMiniDB& db, const TRealFileNameRec& info)
{
    if (info.folder.empty() || info.name.empty())
        return 0;
    const std::int32_t found = FindFileRecord(db, info);
    if (found == 0)
        return NewFileRecord(db, info);
    reactivate(db, found);
    // A folder record deleted meanwhile comes back with its file.
    reactivate(db, db.firstLink(found, kLinkFolderKind));
    return found;
}

std::int32_t NewFileReference(TMiniDB& db, std::int32_t file)
{
    const std::int32_t id = db.newRecord(kLinkReferenceKind);
    if (id != 0 && file != 0)
        db.link(id, file, kLinkReferenceKind, kLinkFileKind);
    return id;
}

// Changes the records only; the file on disk must be moved or copied by the caller. An empty
// folder path or name leaves that part as it is.
void MoveFileRecord(TMiniDB& db, std::int32_t file, const std::string& newFolderPath, const std::string& newName)
{
    if (file == 0)
        return;
    if (!newFolderPath.empty()) {
        const std::int32_t folder = GetOrCreateFolder(db, newFolderPath);
        const std::int32_t old = db.firstLink(file, kLinkFolderKind);
        // Equal folders must be skipped: linking and then unlinking the same pair would leave the
        // file without a folder.
        if (folder != 0 && folder != old) {
            db.link(file, folder, kLinkFileKind, kLinkFolderKind);
            if (old != 0) {
                db.unlink(file, old, kLinkFileKind, kLinkFolderKind);
                // Asked only after the unlinking, since the file's own link would otherwise count.
                // A folder record that nothing links to any more is deleted.
                if (!db.hasAnyLinks(old))
                    (void)db.deleteRecord(old);
            }
        }
    }
    if (!newName.empty())
        db.setField(file, "fnp", newName);
}

// Dates are compared as text, so callers must pass the same notation as the one stored; another
// notation for the same day would lead to a second group.
std::int32_t FindDateGroup(TMiniDB& db, std::int32_t record, const std::string& date)
{
    TItemList groups;
    db.getLinks(record, kLinkDateGroupKind, groups);
    for (int i = 0; i < groups.count(); ++i) {
        const auto id = static_cast<std::int32_t>(groups.get(i));
        if (db.getField(id, "d") == date)
            return id;
    }
    return 0;
}

std::int32_t NewDateGroup(TMiniDB& db, std::int32_t record, const std::string& date)
{
    const std::int32_t id = db.newRecord(kLinkDateGroupKind);
    if (id == 0)
        return 0;
    db.setField(id, "d", date);
    // The link needs the kind at both ends. The record can be of various kinds, so its kind is
    // read from the database.
    db.link(id, record, kLinkDateGroupKind, db.getClass(record));
    return id;
}

std::int32_t NewLinkedEntry(TMiniDB& db, std::int32_t group, const std::string& description, const std::string& guid)
{
    const std::int32_t id = db.newNamedRecord(kLinkEntryKind, description, "");
    if (id == 0)
        return 0;
    // Only entries of holdings carry "holg"; FindEntryOfHolding recognises them by it.
    if (!guid.empty())
        db.setField(id, "holg", guid);
    if (group != 0)
        db.link(id, group, kLinkEntryKind, kLinkDateGroupKind);
    return id;
}

// Entries of the same record and day share one date group. Each call adds a new entry, even if the
// description is already there.
std::int32_t AddLinkedEntry(TMiniDB& db, std::int32_t record, const std::string& date, const std::string& description)
{
    std::int32_t group = FindDateGroup(db, record, date);
    if (group == 0)
        group = NewDateGroup(db, record, date);
    return group == 0 ? 0 : NewLinkedEntry(db, group, description, {});
}

std::int32_t FindEntryOfHolding(TMiniDB& db, std::int32_t group, const std::string& guid)
{
    TItemList entries;
    db.getLinks(group, kLinkEntryKind, entries);
    for (int i = 0; i < entries.count(); ++i) {
        const auto id = static_cast<std::int32_t>(entries.get(i));
        if (db.getField(id, "holg") == guid)
            return id;
    }
    return 0;
}

// Looks through the groups of all days, because the holding's entry may stand under another date
// than the one now given.
std::int32_t FindHoldingEntry(TMiniDB& db, std::int32_t record, const std::string& guid)
{
    TItemList groups;
    db.getLinks(record, kLinkDateGroupKind, groups);
    for (int i = 0; i < groups.count(); ++i)
        if (const std::int32_t entry = FindEntryOfHolding(db, static_cast<std::int32_t>(groups.get(i)), guid))
            return entry;
    return 0;
}

std::int32_t AddHoldingEntry(TMiniDB& db, std::int32_t record, const std::string& date, const std::string& guid,
                             const std::string& description)
{
    // A holding has one entry per record. If it exists, further files are attached to it by
    // linkFile, and the date and description passed now are not used.
    if (const std::int32_t found = FindHoldingEntry(db, record, guid))
        return found;
    std::int32_t group = FindDateGroup(db, record, date);
    if (group == 0)
        group = NewDateGroup(db, record, date);
    return group == 0 ? 0 : NewLinkedEntry(db, group, description, guid);
}

// ---- copies ----

std::string UniqueFileName(const std::string& folder, const std::string& name, int& counter)
{
    // On this system an absolute path takes the place of the drive letter or the two slashes.
    if (name.empty() || folder.empty() || folder.front() != '/')
        return {};
    const std::string base = withSlash(folder);
    // Counter 0 allows the plain name; a higher value goes straight to numbered names from that
    // block on.
    int n = counter;
    if (n == 0 && !pathExists(base + name))
        return name;
    n = std::max(n, kCopyNumberStep);
    // The number goes before the last dot: "plan.pdf" with block 100 and random part 37 becomes
    // "plan [137].pdf", and "a.tar.gz" becomes "a.tar [137].gz". For ".profile" the stem is empty,
    // so the result is "[137].profile" without a leading blank.
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    while (n < kCopyNumberLimit) {
        // Hands the block in use back to the caller, so that UniqueCopyName can go on with the
        // next one.
        counter = n;
        const std::string number = "[" + std::to_string(n + randomBelow100()) + "]";
        const std::string candidate = (stem.empty() ? number : stem + " " + number) + extension;
        if (!pathExists(base + candidate))
            return candidate;
        n += kCopyNumberStep;
    }
    return {};
}

std::string UniqueCopyName(const std::string& sourceFolder, const std::string& targetFolder, const std::string& name)
{
    if (sourceFolder.empty() || sourceFolder.front() != '/')
        return {};
    int counter = 0;
    while (true) {
        std::string result = UniqueFileName(targetFolder, name, counter);
        // A numbered name must be free in the source folder too. The unchanged name is accepted
        // although the original bears it there. If "plan [137].pdf" is free in the target but
        // taken in the source, the counter goes from 100 to 200 and the next try lies between 200
        // and 299. The loop ends at the latest when UniqueFileName reaches its limit and returns
        // an empty name.
        if (result.empty() || result == name || !pathExists(withSlash(sourceFolder) + result))
            return result;
        counter += kCopyNumberStep;
    }
}

void ShowDeleteFailedInfo(const std::string& path)
{
    (void)showInfo(numbered(kTextDeleteFailed1) + "\r" + path + "\r" + numbered(kTextDeleteFailed2) + "\r" +
                   numbered(kTextDeleteFailed3));
}

// Copies first, then points the file record at the copy, and only at the end offers to delete the
// original. Up to the copying, each refusal returns NotDone with the database unchanged. If the
// record cannot be changed afterwards, the copy is removed again.
TCopyToDataFolder CopyFileToDataFolder(std::int32_t file)
{
    if (file == 0 || !CanSaveChanges())
        return TCopyToDataFolder::NotDone;
    TMiniDB* db = database();
    if (!db || IsInDataFolder(FolderOfFile(file)))
        return TCopyToDataFolder::NotDone;
    // Must be read before MoveFileRecord, because afterwards the record gives the path of the
    // copy. It is needed later for "origFn" and for deleting the original.
    const std::string original = FullPathOfFile(file);
    if (original.empty())
        return TCopyToDataFolder::NotDone;
    if (!isRegularFile(original)) {
        (void)showFileNotFound(original);
        return TCopyToDataFolder::NotDone;
    }
    const std::string target = YearDocumentsFolder(true, true);
    if (target.empty()) {
        (void)showError(numbered(kTextFolderNotMade) + "\r" + YearDocumentsFolder(true, false));
        return TCopyToDataFolder::NotDone;
    }
    const std::string name = UniqueCopyName(folderPart(original), target, namePart(original));
    if (name.empty())
        return TCopyToDataFolder::NotDone;
    ProcessMessagesCounted();
    const std::string copy = withSlash(target) + name;
    // Copying happens before write access is taken, so a large file does not keep the database
    // blocked for other workstations.
    if (!copyFileChecked(original, copy, false, false, true))
        return TCopyToDataFolder::NotDone;
    ProcessMessagesCounted();
    // These two flags carry the outcome out of the block below, whose end releases lock and
    // access; messages and clean-up follow after that.
    bool moved = false;
    bool goneMeanwhile = false;
    {
        TWriteAccess access(*db);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
        } else {
            db->releaseCurrent();
            (void)db->reloadDB();
            // Deleted or purged by another workstation meanwhile: there is nothing to point at the copy.
            if (db->getClass(file) != kLinkFileKind || !db->isActive(file)) {
                goneMeanwhile = true;
            } else {
                TRecordLock lock(*db, file, true, access);
                if (lock.locked()) {
                    // Folder, name and "origFn" change within one bracket, while both the record
                    // lock and the write access are held.
                    TUpdateBracket update(*db);
                    MoveFileRecord(*db, file, target, name);
                    db->setField(file, "origFn", original);
                    moved = true;
                }
            }
        }
    }
    // Said with the write access given back, so that the other workstations can go on while it is read.
    if (goneMeanwhile)
        (void)showInfo(TranslateFromGerman("Der Dateieintrag wurde inzwischen an einem anderen Arbeitsplatz "
                                           "gelöscht; die Datei wird nicht kopiert.")
                           .Text);
    // Blocked access, a vanished record and a refused lock all come here and share the answer
    // RecordLocked.
    if (!moved) {
        // The database still points at the original: the copy would only be a stray file.
        ::unlink(copy.c_str());
        return TCopyToDataFolder::RecordLocked;
    }
    // Asked only once the record points at the copy. Whether the user declines or the deletion
    // fails, the result stays Moved; an original that has already gone also brings the message,
    // since remove then returns false.
    if (askYesNo(numbered(kTextDeleteOriginal1) + "\r" + numbered(kTextDeleteOriginal2)) == mrYes) {
        std::error_code error;
        if (!std::filesystem::remove(original, error) || error)
            ShowDeleteFailedInfo(original);
    }
    return TCopyToDataFolder::Moved;
}
