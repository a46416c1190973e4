#include "store/DataFileUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/StatusMsgList.h"
#include "foundation/Utf16.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/TimeTravelLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr int kFileNameNotFoundText = 43;
constexpr int kMainBuildingText = 116;
constexpr int kMainCabinetText = 117;
constexpr int kReceiptNameLength = 50;

std::string withDelimiter(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string fileNameSafe(std::string_view text)
{
    std::string name(text);
    replaceInvalidFileNameChars(name, U'_', kReceiptNameLength);
    return name;
}

bool isDirectory(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The same file, or the same name where it is not there yet.
bool isSameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) || a.lexically_normal() == b.lexically_normal();
}

// The first regular file in folder whose name holds name + "." (the pattern *<name>.*), by name order.
std::string firstMatch(const std::string& folder, std::string_view name)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return {};
    const std::string needle = std::string(name) + ".";
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string fileName = entry.path().filename().string();
        if (fileName.find(needle) != std::string::npos)
            found.push_back(fileName);
    }
    if (found.empty())
        return {};
    return folder + *std::min_element(found.begin(), found.end());
}

} // namespace

bool OpenDataFile()
{
    if (!MainDB)
        return false;
    if (MainDB->isOpen())
        return true;
    if (gPgmSet.dataPath.empty()) {
        if (gBaseDataFolder.empty())
            initBaseDataFolder(false, true);
        if (gBaseDataFolder.empty())
            return false;
        gPgmSet.dataPath = withDelimiter(gBaseDataFolder);
    }
    std::string baseName;
    dataFolderName(baseName, gCurrentClientEntry);
    const bool opened = MainDB->openDB(gPgmSet.dataPath, baseName, std::string(kDataFileAppName));
    if (opened)
        AfterOpenDataFile();
    return opened;
}

void AfterOpenDataFile()
{
    ClaimClientPlace();
    const TClientPlace place = ClientPlace();
    if (place.folder.empty())
        return;
    HistoryUnitStartup();
    OpenHistoryLog(place.folder);
    SetHistoryLogName(HistoryLogPrefixOf(place));
}

std::string ClientFileIn(const std::string& folder, const std::string& baseName)
{
    std::string file = (fs::path(folder) / baseName).string() + ".cvd";
    std::error_code error;
    if (!fs::exists(file, error) && fs::exists(file + "X", error))
        file += "X";
    return file;
}

namespace
{

// The folder's own client ("Data") and the clients of the register are opened through their data folders by every
// station, whose places nobody ties to a file: a backup put back keeps its history there.
bool isRegisterClientFile(const fs::path& file, const std::string& folder, const std::string& stem)
{
    if (stem == "Data")
        return true;
    for (std::size_t i = 1; i < gClientRegister.size(); ++i) {
        std::string dataPath;
        registerEntryDataPath(dataPath, &gClientRegister[i]);
        std::string baseName;
        dataFolderName(baseName, &gClientRegister[i]);
        if (!dataPath.empty() && baseName == stem && isSameFile(folder, dataPath) &&
            isSameFile(file, ClientFileIn(dataPath, baseName)))
            return true;
    }
    return false;
}

} // namespace

TClientPlace ClientPlace()
{
    if (!MainDB || !MainDB->isOpen() || MainDB->fileName().empty())
        return {};
    // The places of the file itself: a link to it, or to its folder, writes the history of the file it leads to.
    return ClientPlaceOf(MainDB->fileItself());
}

TClientPlace ClientPlaceOf(const std::string& fileName)
{
    if (fileName.empty())
        return {};
    const fs::path file(fileName);
    std::string shortName;
    if (const fs::path timeTravel = file.parent_path().parent_path();
        isMonthSnapshotPath(file) && isTimeTravelFolderName(timeTravel.filename().string(), &shortName))
        return {withDelimiter(timeTravel.parent_path().string()), shortName, false};
    std::string baseName;
    dataFolderName(baseName, gCurrentClientEntry);
    const std::string currentShortName = gCurrentClientEntry ? gCurrentClientEntry->shortName : std::string();
    if (!gPgmSet.dataPath.empty() && isSameFile(file, ClientFileIn(gPgmSet.dataPath, baseName)))
        return {withDelimiter(gPgmSet.dataPath), currentShortName, true};
    // Opened by its name. The short name of a client's data file is what follows "Data-". Any other name is a client
    // of its own whatever else the folder holds: places that followed the folder's content would be shared by every
    // such file of the folder, and would move to another file when a "Data.cvd" came.
    const std::string folder = withDelimiter(file.parent_path().string());
    const std::string stem = file.stem().string();
    constexpr std::string_view kDataPrefix = "Data-";
    const bool clientName = stem == "Data" || (stem.size() > kDataPrefix.size() && stem.starts_with(kDataPrefix));
    if (clientName && isSameFile(file, ClientFileIn(folder, stem)))
        return {folder, stem == "Data" ? std::string() : stem.substr(kDataPrefix.size()), false,
                !isRegisterClientFile(file, folder, stem)};
    return {folder, FileShortName(file.filename().string()), false, true};
}

namespace
{

constexpr std::string_view kClaimRoutine = "DataFileUnit.ClaimClientPlace()";
constexpr std::string_view kPlaceFolders[] = {kTimeTravelFolderName, "Images", "PrintTemplates", "ImportJournal"};

std::string ownerNoteOf(const TClientPlace& place)
{
    return place.folder + std::string(kHistoryDefaultPrefix) +
           (place.shortName.empty() ? std::string() : "-" + place.shortName) + ".owner";
}

bool isYearLogName(const std::string& name, const std::string& prefix)
{
    constexpr std::string_view kLogExtension = ".cvl";
    if (name.size() != prefix.size() + 4 + kLogExtension.size() || !name.starts_with(prefix) ||
        !name.ends_with(kLogExtension))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.begin() + static_cast<std::ptrdiff_t>(prefix.size() + 4),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Every file and folder the places hold, by name in their folder (the owner's note last).
std::vector<std::string> placeParts(const TClientPlace& place)
{
    std::vector<std::string> parts;
    const std::string prefix = HistoryLogPrefixOf(place);
    std::error_code error;
    for (fs::directory_iterator it(place.folder, error), end; !error && it != end; it.increment(error))
        if (const std::string name = it->path().filename().string(); isYearLogName(name, prefix))
            parts.push_back(name);
    for (const std::string_view name : kPlaceFolders) {
        const fs::path folder(clientFolderPath(place.folder, place.shortName, name));
        if (fs::exists(folder.parent_path(), error))
            parts.push_back(folder.parent_path().filename().string());
    }
    if (fs::exists(ownerNoteOf(place), error))
        parts.push_back(fs::path(ownerNoteOf(place)).filename().string());
    return parts;
}

// The name of a part under the short name of other places.
std::string renamedPart(const std::string& part, const TClientPlace& from, const TClientPlace& to)
{
    const std::string logPrefix = HistoryLogPrefixOf(from);
    if (isYearLogName(part, logPrefix))
        return HistoryLogPrefixOf(to) + part.substr(logPrefix.size());
    if (part == fs::path(ownerNoteOf(from)).filename().string())
        return fs::path(ownerNoteOf(to)).filename().string();
    for (const std::string_view name : kPlaceFolders)
        if (const fs::path folder(clientFolderPath(from.folder, from.shortName, name));
            part == folder.parent_path().filename().string())
            return fs::path(clientFolderPath(to.folder, to.shortName, name)).parent_path().filename().string();
    return {};
}

std::string readOwner(const TClientPlace& place)
{
    std::string text;
    if (loadFileToStringMax(ownerNoteOf(place), text, 4096) != Status::Ok)
        return {};
    return text.substr(0, text.find_first_of("\r\n"));
}

// Keeps the places aside under the first short name "<short>~<n>" none of whose places is there; a "~" is in no
// short name, so no client or file takes them. False when not every part could be moved.
bool keepAside(const TClientPlace& place)
{
    TClientPlace aside = place;
    for (int n = 1;; ++n) {
        aside.shortName = place.shortName + "~" + std::to_string(n);
        if (!ClientPlaceExists(aside))
            break;
    }
    // The owner's note goes last, once everything else went: while it stays, the next opening tries again.
    const std::string note = fs::path(ownerNoteOf(place)).filename().string();
    bool moved = true;
    std::vector<std::string> parts = placeParts(place);
    std::stable_partition(parts.begin(), parts.end(), [&note](const std::string& part) { return part != note; });
    for (const std::string& part : parts) {
        if (part == note && !moved)
            break;
        std::error_code error;
        fs::rename(place.folder + part, place.folder + renamedPart(part, place, aside), error);
        if (error) {
            logStatus(2, Status::CannotRenameFile, kClaimRoutine, error.message(), place.folder + part);
            moved = false;
        }
    }
    if (moved)
        logStatus(1, Status::Ok, kClaimRoutine, "the places of another file kept aside",
                  HistoryLogPrefixOf(aside) + "<year>.cvl");
    return moved;
}

} // namespace

std::string HistoryLogPrefixOf(const TClientPlace& place)
{
    return place.shortName.empty() ? std::string(kHistoryDefaultPrefix)
                                   : std::string(kHistoryDefaultPrefix) + "-" + place.shortName + " ";
}

bool ClientPlaceExists(const TClientPlace& place)
{
    return !place.folder.empty() && !placeParts(place).empty();
}

void ClaimClientPlace()
{
    const TClientPlace place = ClientPlace();
    if (!place.ownedByFile || TimeTravelActive || MainDB->loadState() != TMiniDB::kLoadOk)
        return;
    TMiniDB& db = *MainDB;
    TWriteAccess access(db);
    if (!access.held())
        return;
    (void)db.reloadDB();
    const std::int32_t known = db.findSettingsRecord();
    const std::string identity = known ? db.getField(known, "GUID") : std::string();
    const std::string owner = readOwner(place);
    if (!owner.empty() && owner == identity)
        return;
    if (!owner.empty() && !keepAside(place))
        return;
    // A new identity of its own: a copy of this file (an export, a second copy made alike) carries the same, and
    // would take these places for its own when made again under this name.
    TGUID guid;
    if (!createGuid(guid))
        return;
    const std::string made = guidToStr(guid);
    const int failedBefore = db.failedSaves();
    const std::int32_t settings = db.getSettingsRecord(true);
    if (settings == 0)
        return;
    std::string stored;
    db.ensureGuid(settings, stored, made);
    db.flushCacheAndSaveDB();
    if (db.failedSaves() != failedBefore || db.isModified())
        return;
    std::error_code error;
    fs::create_directories(place.folder, error);
    const std::string note = made + "\r\n" + fs::path(db.fileName()).filename().string() + "\r\n";
    if (saveStringToFile(ownerNoteOf(place), note) != Status::Ok)
        logStatus(2, Status::CannotCreateFile, kClaimRoutine, "", ownerNoteOf(place));
}

std::string ClientFolder(std::string_view name)
{
    std::string folder;
    if (const TClientPlace place = ClientPlace(); !place.folder.empty() && !place.currentClient)
        folder = clientFolderPath(place.folder, place.shortName, name);
    else
        registerEntryFilePath(folder, gCurrentClientEntry, name);
    return folder;
}

std::string ClientTimeTravelFolder()
{
    return ClientFolder(kTimeTravelFolderName);
}

std::string FileShortName(std::string_view fileName)
{
    if (!fileName.empty() && isValidShortName(fileName))
        return std::string(fileName);
    constexpr std::size_t kKept = kMaxShortNameLength - 9;
    std::u16string kept;
    for (const char16_t c : utf8ToUtf16(fileName)) {
        if (kept.size() == kKept)
            break;
        const char16_t one[] = {c, 0};
        kept += isValidShortName(utf16ToUtf8(one)) ? c : u'-';
    }
    // FNV-1a over the name's bytes: the same name gives the same short name at every workstation.
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : fileName)
        hash = (hash ^ c) * 16777619u;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(hash));
    return utf16ToUtf8(kept) + "-" + digits;
}

std::string DocumentsFolder()
{
    if (!DocPathSetting.empty())
        return withDelimiter(DocPathSetting);
    if (gPgmSet.dataPath.empty())
        return {};
    return withDelimiter(gPgmSet.dataPath) + std::string(kDocumentsFolderName) + "/";
}

std::string DocumentsSubfolder(std::string_view name, bool create)
{
    const std::string documents = DocumentsFolder();
    if (name.empty() || documents.empty())
        return {};
    const std::string folder = documents + std::string(name) + "/";
    if (create && !isDirectory(folder) && !createFolders(folder))
        return {};
    return folder;
}

std::string YearDocumentsFolder(bool attachedFiles, bool create)
{
    std::string name = std::to_string(currentYearChecked());
    if (attachedFiles)
        name += " attached files";
    return DocumentsSubfolder(name, create);
}

std::string ReceiptFileName(std::string_view firstName, std::string_view secondName, TDateTime& time, TGUID& guid,
                            bool wordDocument)
{
    if (time == 0)
        time = nowLocal();
    if (guid.isNull() && !createGuid(guid))
        return {};
    const TPackedDate date = dateTimeToPacked(time);
    const std::string folder = DocumentsSubfolder(std::to_string(packedYear(date)), true);
    if (folder.empty())
        return {};
    const double fraction = time - std::floor(time);
    const long long ms = std::min(std::llround(fraction * 86400000.0), 86399999LL);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02lld.%02lld", packedYear(date), packedMonth(date),
                  packedDay(date), ms / 3600000, (ms / 60000) % 60);
    std::string name = folder + stamp;
    if (!firstName.empty())
        name += " #" + fileNameSafe(firstName);
    if (!secondName.empty())
        name += " " + fileNameSafe(secondName);
    name += " " + guidToStr(guid);
    name += wordDocument ? ".docx" : ".pdf";
    return name;
}

std::string FindDocumentFile(std::string_view name, std::string_view firstSubfolder, std::string_view secondSubfolder,
                             bool showMissing)
{
    const std::string documents = DocumentsFolder();
    if (name.empty() || documents.empty())
        return {};
    std::string firstExisting;
    for (std::string_view sub : {firstSubfolder, secondSubfolder}) {
        const std::string folder = withDelimiter(documents + std::string(sub));
        if (!isDirectory(folder))
            continue;
        if (firstExisting.empty())
            firstExisting = folder;
        std::string found = firstMatch(folder, name);
        if (!found.empty())
            return found;
    }
    if (showMissing)
        showCopyableText(CoreText(kFileNameNotFoundText),
                         (firstExisting.empty() ? documents : firstExisting) + "*" + std::string(name) + ".*");
    return {};
}

std::string MandantName()
{
    if (!MainDB || !MainDB->isOpen())
        return {};
    const std::int32_t settings = MainDB->findSettingsRecord();
    return settings ? MainDB->getField(settings, "MandantName") : std::string();
}

std::int32_t NextFormSeqNo(bool commit)
{
    if (!MainDB || !MainDB->isOpen())
        return 0;
    TWriteAccess access(*MainDB);
    if (!access.held())
        return 0;
    MainDB->reloadDB();
    const std::int32_t settings = MainDB->getSettingsRecord(commit);
    if (settings == 0)
        return 0;
    const std::string stored = MainDB->getField(settings, "FormSeqNo");
    std::int32_t last = 0;
    const auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), last);
    std::int32_t next = 1;
    if (ec == std::errc() && end == stored.data() + stored.size() && last > 0) {
        if (last == INT32_MAX)
            return 0;
        next = last + 1;
    }
    if (!commit)
        return next;
    // A conflict shows the lock message and returns the write access itself.
    TRecordLock lock(*MainDB, settings, true, access);
    if (!lock.locked())
        return 0;
    MainDB->setField(settings, "FormSeqNo", std::to_string(next));
    return next;
}

std::string FormSeqNoText(std::int64_t n)
{
    if (n < 1)
        return {};
    std::string text = std::to_string(n);
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), '0');
    return text;
}

std::string PrtFieldsLendCtrl()
{
    if (MainDB && MainDB->isOpen()) {
        const std::int32_t settings = MainDB->findSettingsRecord();
        if (settings) {
            std::string fields = MainDB->getField(settings, "PrtFieldsLendCtrl");
            if (!fields.empty())
                return fields;
        }
    }
    return std::string(kDefaultPrtFieldsLendCtrl);
}

void EnsureMainBuildingAndCabinet(bool saveNow)
{
    if (!MainDB || !MainDB->isOpen())
        return;
    bool created = false;
    if (MainDB->firstActiveIdOfClass(kKindBuilding) == 0)
        created = MainDB->newNamedRecord(kKindBuilding, CoreText(kMainBuildingText), {}) != 0 || created;
    if (MainDB->firstActiveIdOfClass(kKindCabinet) == 0)
        created = MainDB->newNamedRecord(kKindCabinet, CoreText(kMainCabinetText), {}) != 0 || created;
    if (created && saveNow)
        MainDB->flushCacheAndSaveDB();
}

std::string UserNice()
{
    if (MainDB && MainDB->isOpen() && storeSession().LoggedInUserId > 0) {
        std::string nice = MainDB->getField(storeSession().LoggedInUserId, "nice");
        if (!nice.empty())
            return nice;
    }
    return storeSession().LoggedInUserName;
}
