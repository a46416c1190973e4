#include "store/DataFileUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/StatusMsgList.h"
#include "foundation/Utf16.h"
#include "platform/FileIdentity.h"
#include "store/AccessProtectUnit.h"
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

// The data file whose places could not be settled at its opening: it has none until it is opened again.
std::string& unsettledFile()
{
    static std::string file;
    return file;
}
// The history log was switched off for such a file (and is switched on again for the next).
bool g_historyOffForUnsettled = false;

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
    const bool unsettled = ClientPlaceUnsettled();
    if (place.folder.empty() && !unsettled)
        return;
    HistoryUnitStartup();
    // A file without places shows no history and writes none: no other file's log is ever in its place.
    if (gHistoryLog && (unsettled || g_historyOffForUnsettled) && !TimeTravelActive) {
        gHistoryLog->setEnabled(!unsettled);
        g_historyOffForUnsettled = unsettled;
    }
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
    if (!MainDB || !MainDB->isOpen() || MainDB->fileName().empty() || ClientPlaceUnsettled())
        return {};
    // The places of the file itself: a link to it, or to its folder, writes the history of the file it leads to.
    return ClientPlaceOf(MainDB->fileItself());
}

bool ClientPlaceUnsettled()
{
    return MainDB && MainDB->isOpen() && !unsettledFile().empty() && MainDB->fileName() == unsettledFile();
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
constexpr std::string_view kOwnerExtension = ".owner";

TLngUnitTexts& placeTexts()
{
    static TLngUnitTexts table(
        "DataFileUnit",
        {
            {1, "Unter dem Namen dieser Datei lagen Verlauf, Zeitreise und Bilder einer anderen Datei. Sie wurden "
                "unver\xC3\xA4ndert beiseitegelegt: %1"},
            {2, "Verlauf, Zeitreise und Bilder dieser Datei wurden unter ihrem fr\xC3\xBCheren Platz gefunden und "
                "geh\xC3\xB6ren wieder zu ihr: %1"},
            {3, "Verlauf, Zeitreise und Bilder, die eine fr\xC3\xBChere Version in diesem Ordner geschrieben hat, "
                "geh\xC3\xB6ren jetzt zu dieser Datei, der einzigen Datendatei des Ordners: %1"},
            {4, "Verlauf, Zeitreise und Bilder, die eine fr\xC3\xBChere Version in diesem Ordner geschrieben hat, "
                "lassen sich keiner Datei zuordnen. Sie wurden unver\xC3\xA4ndert beiseitegelegt: %1"},
            {5, "Verlauf, Zeitreise und Bilder dieser Datei konnten nicht eingerichtet werden: %1#13#Bis zum "
                "n\xC3\xA4"
                "chsten \xC3\x96"
                "ffnen zeigt und schreibt das Programm f\xC3\xBCr diese Datei keinen "
                "Verlauf; alle Ordner bleiben, wie sie sind."},
            {6, "Sie haben das Warten auf den Schreibzugriff abgebrochen."},
            {7, "Der Schreibzugriff auf die Datei war nicht zu bekommen."},
            {8, "Die Datei konnte nicht gespeichert werden."},
            {9, "%1 konnte nicht umbenannt werden"},
            {10, "In diesem Ordner liegt eine weitere Kopie dieser Datei: %1#13#Jede beh\xC3\xA4lt von jetzt an "
                 "eigenen Verlauf, eigene Zeitreise und eigene Bilder; was in der einen ge\xC3\xA4ndert wird, fehlt "
                 "in der anderen."},
            {11, "F\xC3\xBCr diese Datei ist bis zu ihrem n\xC3\xA4"
                 "chsten \xC3\x96"
                 "ffnen kein Ort f\xC3\xBCr Verlauf, Zeitreise, Bilder und Vorlagen eingerichtet; nichts davon "
                 "wird geschrieben."},
        });
    return table;
}

std::string placeText(int n, std::string_view parameter = {})
{
    std::string text = placeTexts().text1(n, parameter);
    lngReplacePlaceholder(text, "#13#", "\r");
    return text;
}

std::string ownerNoteOf(const TClientPlace& place)
{
    return place.folder + std::string(kHistoryDefaultPrefix) +
           (place.shortName.empty() ? std::string() : "-" + place.shortName) + std::string(kOwnerExtension);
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
    std::sort(parts.begin(), parts.end());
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

struct TOwnerNote {
    std::string identity;
    std::string fileName; // of the file that took the places, in their folder
    std::string fileId;   // its device and inode at its last save ("<device>:<inode>"); none in an older note
};

TOwnerNote readOwnerNote(const std::string& path)
{
    std::string text;
    if (loadFileToStringMax(path, text, 4096) != Status::Ok)
        return {};
    TOwnerNote note;
    std::string* const lines[] = {&note.identity, &note.fileName, &note.fileId};
    std::size_t start = 0;
    for (std::string* line : lines) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        *line = text.substr(start, end - start);
        start = text.find_first_not_of("\r\n", end);
        if (start == std::string::npos)
            break;
    }
    return note;
}

// What tells the file from a copy of it: its device and inode, which a rename keeps and a copy does not. Empty when
// it cannot be read.
std::string fileIdOf(const std::string& file)
{
    const FileIdentity identity = readFileIdentity(file);
    return identity.exists ? std::to_string(identity.device) + ":" + std::to_string(identity.inode) : std::string();
}

bool writeOwnerNote(const TClientPlace& place, const TOwnerNote& note)
{
    return saveStringToFile(ownerNoteOf(place),
                            note.identity + "\r\n" + note.fileName + "\r\n" + note.fileId + "\r\n") == Status::Ok;
}

// The note of the open file's own places, kept so that each save notes the file's device and inode anew (a save
// that replaces the file gives it a new inode): a rename is then told from a copy whenever the places are chosen.
struct TNotedPlaces {
    const TMiniDB* db = nullptr;
    std::string file; // the file itself, as opened
    TClientPlace place;
    TOwnerNote note;
};
TNotedPlaces& notedPlaces()
{
    static TNotedPlaces noted;
    return noted;
}

void noteFileAfterSave(TMiniDB& db)
{
    TNotedPlaces& noted = notedPlaces();
    if (noted.db != &db || noted.file != db.fileItself())
        return;
    std::string fileId = fileIdOf(db.fileItself());
    if (fileId.empty() || fileId == noted.note.fileId)
        return;
    // The places stay another's where a claim elsewhere kept them aside meanwhile.
    if (readOwnerNote(ownerNoteOf(noted.place)).identity != noted.note.identity)
        return;
    noted.note.fileId = std::move(fileId);
    if (!writeOwnerNote(noted.place, noted.note))
        logStatus(2, Status::CannotCreateFile, "DataFileUnit.noteFileAfterSave()", "", ownerNoteOf(noted.place));
}

std::string readOwner(const TClientPlace& place)
{
    return readOwnerNote(ownerNoteOf(place)).identity;
}

// What a claim did or could not do, told once its write access has ended.
struct TClaimReport {
    std::vector<std::string> told;
    std::string failure; // why the places could not be settled; empty when they were
};

// The parts moved, by their new names: the owner's note only where nothing else was there.
std::string partsNamed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        if (!name.ends_with(kOwnerExtension) || names.size() == 1)
            text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Moves every part of the places from one short name to the other, whose places are free. All or nothing: a part
// that cannot go (a name too long for the folder, missing rights) brings back those moved before it, so that no
// history is ever split between two names. The parts' new names, empty when nothing was there to move.
bool movePlaces(const TClientPlace& from, const TClientPlace& to, std::vector<std::string>& movedTo,
                std::string& failure)
{
    movedTo.clear();
    const std::vector<std::string> parts = placeParts(from);
    std::vector<std::pair<std::string, std::string>> done;
    for (const std::string& part : parts) {
        const std::string target = renamedPart(part, from, to);
        std::error_code error;
        if (target.empty() || fs::exists(to.folder + target, error))
            error = std::make_error_code(std::errc::file_exists);
        else
            fs::rename(from.folder + part, to.folder + target, error);
        if (error) {
            logStatus(2, Status::CannotRenameFile, kClaimRoutine, error.message(), from.folder + part);
            failure = placeText(9, part) + " (" + error.message() + ").";
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                std::error_code back;
                fs::rename(to.folder + it->second, from.folder + it->first, back);
                if (back)
                    logStatus(3, Status::CannotRenameFile, kClaimRoutine, back.message(), to.folder + it->second);
            }
            movedTo.clear();
            return false;
        }
        done.emplace_back(part, target);
        movedTo.push_back(target);
    }
    if (!done.empty())
        logStatus(1, Status::Ok, kClaimRoutine, "places moved", from.folder + parts.front() + " -> " + movedTo.front());
    return true;
}

// Keeps the places aside under the first short name "<short>~<n>" none of whose places is there and which no data
// file of the folder has: a "~" is in no short name a client or a file is given, but a file named "Data-<short>~<n>"
// takes what follows "Data-".
bool keepAside(const TClientPlace& place, std::vector<std::string>& movedTo, std::string& failure)
{
    TClientPlace aside = place;
    for (int n = 1;; ++n) {
        aside.shortName = place.shortName + "~" + std::to_string(n);
        std::error_code error;
        if (!ClientPlaceExists(aside) && !fs::exists(ClientFileIn(place.folder, "Data-" + aside.shortName), error))
            break;
    }
    return movePlaces(place, aside, movedTo, failure);
}

// Whether the places are those of a file in their folder now: the file their note names is there and has them
// (places kept aside, "<short>~<n>", are no file's, whatever their note names).
bool heldByAFileThere(const TClientPlace& places, const TOwnerNote& note)
{
    if (note.fileName.empty())
        return places.shortName.find('~') == std::string::npos;
    const std::string file = places.folder + note.fileName;
    std::error_code error;
    return fs::exists(file, error) && ClientPlaceOf(file).shortName == places.shortName;
}

// Every place in the folder (but the file's own name) whose owner's note names this identity, with its note.
std::vector<std::pair<TClientPlace, TOwnerNote>> placesNoted(const TClientPlace& place, const std::string& identity)
{
    const std::string notePrefix = std::string(kHistoryDefaultPrefix) + "-";
    std::vector<std::pair<TClientPlace, TOwnerNote>> found;
    std::error_code error;
    for (fs::directory_iterator it(place.folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(notePrefix) || !name.ends_with(kOwnerExtension))
            continue;
        const std::string shortName =
            name.substr(notePrefix.size(), name.size() - notePrefix.size() - kOwnerExtension.size());
        if (shortName.empty() || shortName == place.shortName)
            continue;
        TOwnerNote note = readOwnerNote(it->path().string());
        if (note.identity != identity)
            continue;
        TClientPlace other = place;
        other.shortName = shortName;
        found.emplace_back(std::move(other), std::move(note));
    }
    return found;
}

// Places in the folder whose owner's note names this identity, and which no file there holds now: places kept aside
// ("<short>~<n>"), or those the file had under the name it had before it was renamed. First those noted with the
// file's device and inode (the file itself, renamed; a copy has others), then the most recently written.
std::vector<TClientPlace> placesOfIdentity(const TClientPlace& place, const std::string& identity,
                                           const std::string& fileItself)
{
    struct Candidate {
        bool itself;
        fs::file_time_type newest;
        TClientPlace place;
    };
    const std::string fileId = fileIdOf(fileItself);
    std::vector<Candidate> found;
    for (auto& [other, note] : placesNoted(place, identity)) {
        if (heldByAFileThere(other, note))
            continue;
        auto newest = fs::file_time_type::min();
        for (const std::string& part : placeParts(other)) {
            std::error_code timeError;
            if (const auto time = fs::last_write_time(place.folder + part, timeError); !timeError)
                newest = std::max(newest, time);
        }
        found.push_back({!fileId.empty() && note.fileId == fileId, newest, std::move(other)});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.itself != b.itself)
            return a.itself;
        return a.newest != b.newest ? a.newest > b.newest : a.place.shortName < b.place.shortName;
    });
    std::vector<TClientPlace> places;
    for (Candidate& candidate : found)
        places.push_back(std::move(candidate.place));
    return places;
}

// The other data files in the folder that hold places of this identity: copies of the file, which each keep
// history and pictures of their own from now on.
std::vector<std::string> copiesThere(const TClientPlace& place, const std::string& identity,
                                     const std::string& fileItself)
{
    std::vector<std::string> names;
    for (const auto& [other, note] : placesNoted(place, identity))
        if (heldByAFileThere(other, note) && !note.fileName.empty() &&
            !isSameFile(place.folder + note.fileName, fileItself))
            names.push_back(note.fileName);
    std::sort(names.begin(), names.end());
    return names;
}

bool isDataFileName(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".cvd" || extension == ".cvdX";
}

// The folder's own places ("Log<year>.cvl", "TimeTravel/" ...) where no file owns them: the folder has no "Data" file.
// An earlier version wrote them for every file opened by its name there (and the folder's "Data" file, renamed since,
// for itself). Only where a year log shows such a history.
bool folderPlacesOfAnEarlierVersion(const TClientPlace& folderPlace)
{
    std::error_code error;
    if (fs::exists(ClientFileIn(folderPlace.folder, "Data"), error))
        return false;
    const std::vector<std::string> parts = placeParts(folderPlace);
    const std::string prefix = HistoryLogPrefixOf(folderPlace);
    return std::any_of(parts.begin(), parts.end(),
                       [&prefix](const std::string& part) { return isYearLogName(part, prefix); });
}

// Whether file is the only data file of its folder: every data file name there leads to it (a link to it beside it
// is no second file; a link to another file is one).
bool onlyDataFileOfFolder(const std::string& file)
{
    std::error_code error;
    bool itself = false;
    for (fs::directory_iterator it(fs::path(file).parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (!isDataFileName(it->path()) || !it->is_regular_file(typeError))
            continue;
        std::error_code sameError;
        if (!fs::equivalent(it->path(), file, sameError))
            return false;
        itself = true;
    }
    return !error && itself;
}

// Under the write access: the places at the file's name become the file's own, as the owner's note says. A claim
// that cannot finish moves nothing it has not brought back, and leaves report.failure.
void settlePlaces(TMiniDB& db, const TClientPlace& place, TClaimReport& report)
{
    const std::string owner = readOwner(place);
    std::int32_t settings = db.findSettingsRecord();
    std::string identity = settings ? db.getField(settings, "GUID") : std::string();
    // An identity first (a file of an earlier version, or one never saved with it): nothing moves before it is
    // saved, as the note could not name the file otherwise.
    if (identity.empty()) {
        TGUID guid;
        const int failedBefore = db.failedSaves();
        settings = createGuid(guid) ? db.getSettingsRecord(true) : 0;
        if (settings != 0) {
            db.ensureGuid(settings, identity, guidToStr(guid));
            db.flushCacheAndSaveDB();
        }
        if (settings == 0 || db.failedSaves() != failedBefore || db.isModified()) {
            report.failure = placeText(8);
            return;
        }
    }
    std::vector<std::string> moved;
    const bool own = !owner.empty() && owner == identity;
    if (!own) {
        // Another file's places: kept aside whole, or none of them moves.
        if (!owner.empty()) {
            if (!keepAside(place, moved, report.failure))
                return;
            report.told.push_back(placeText(1, partsNamed(moved)));
        }
        // The file's own places under another name come back to it; else, where it is the only data file of its
        // folder, the places an earlier version wrote for it there.
        if (!ClientPlaceExists(place)) {
            const std::vector<TClientPlace> its = placesOfIdentity(place, identity, db.fileItself());
            if (!its.empty()) {
                if (!movePlaces(its.front(), place, moved, report.failure))
                    return;
                report.told.push_back(placeText(2, partsNamed(moved)));
            } else if (const TClientPlace folderPlace{place.folder, {}, false, false};
                       folderPlacesOfAnEarlierVersion(folderPlace) && onlyDataFileOfFolder(db.fileItself())) {
                if (!movePlaces(folderPlace, place, moved, report.failure))
                    return;
                report.told.push_back(placeText(3, partsNamed(moved)));
            }
        }
        // Two copies in one folder keep apart from now on: the user had better know before changing either.
        if (const std::vector<std::string> copies = copiesThere(place, identity, db.fileItself()); !copies.empty())
            report.told.push_back(placeText(10, partsNamed(copies)));
        (void)createFolders(place.folder);
        const TOwnerNote note{identity, fs::path(db.fileItself()).filename().string(), fileIdOf(db.fileItself())};
        if (!writeOwnerNote(place, note))
            logStatus(2, Status::CannotCreateFile, kClaimRoutine, "", ownerNoteOf(place));
    }
    // An earlier version's places that no file can be told to own never go to one later (a "Data" file copied in).
    if (const TClientPlace folderPlace{place.folder, {}, false, false}; folderPlacesOfAnEarlierVersion(folderPlace)) {
        std::string failure;
        if (keepAside(folderPlace, moved, failure))
            report.told.push_back(placeText(4, partsNamed(moved)));
    }
}

// Whether the file can use the places at its name as they are, without the write access: they are its own, or they
// hold no other file's history and its own lies nowhere else.
bool placesUsableAsTheyAre(TMiniDB& db, const TClientPlace& place)
{
    const std::int32_t settings = db.findSettingsRecord();
    const std::string identity = settings ? db.getField(settings, "GUID") : std::string();
    const std::string owner = readOwner(place);
    if (!owner.empty())
        return owner == identity;
    if (ClientPlaceExists(place))
        return true;
    return identity.empty() || placesOfIdentity(place, identity, db.fileItself()).empty();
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
    unsettledFile().clear();
    notedPlaces() = {};
    // A file that cannot be saved (damaged, with further names) is not known to own the places at its name, and a
    // second name's places are another opening's: it writes into none. Its message said why.
    if (MainDB && MainDB->isOpen() && MainDB->savingRefusedForFault() && !TimeTravelActive) {
        unsettledFile() = MainDB->fileName();
        return;
    }
    const TClientPlace place = ClientPlace();
    if (!place.ownedByFile || TimeTravelActive || MainDB->loadState() != TMiniDB::kLoadOk)
        return;
    TMiniDB& db = *MainDB;
    db.setSavedHook(&noteFileAfterSave);
    // The places are the file's own: each save notes the file's inode in them from now on.
    const auto noteOwnPlaces = [&db, &place] {
        const std::int32_t settings = db.findSettingsRecord();
        const std::string identity = settings ? db.getField(settings, "GUID") : std::string();
        if (TOwnerNote note = readOwnerNote(ownerNoteOf(place)); !identity.empty() && note.identity == identity)
            notedPlaces() = {&db, db.fileItself(), place, std::move(note)};
    };
    // The usual opening: the places are the file's already, and no earlier version's wait beside them.
    if (const std::int32_t settings = db.findSettingsRecord(); settings != 0) {
        const std::string identity = db.getField(settings, "GUID");
        if (!identity.empty() && readOwner(place) == identity &&
            !folderPlacesOfAnEarlierVersion({place.folder, {}, false, false})) {
            noteOwnPlaces();
            return;
        }
    }
    TClaimReport report;
    {
        TWriteAccess access(db);
        if (access.held()) {
            (void)db.reloadDB();
            settlePlaces(db, place, report);
        } else if (!placesUsableAsTheyAre(db, place)) {
            report.failure = placeText(WriteAccessWaitGivenUp() ? 6 : 7);
        }
    }
    if (!report.failure.empty()) {
        unsettledFile() = db.fileName();
        logStatus(2, Status::Error, kClaimRoutine, report.failure, db.fileName());
        report.told.push_back(placeText(5, report.failure));
    } else {
        noteOwnPlaces();
    }
    std::string told;
    for (const std::string& text : report.told)
        told += (told.empty() ? "" : "\r\r") + text;
    if (!told.empty())
        (void)showInfo(told);
}

bool GiveNewFileIdentity(TMiniDB& db)
{
    TGUID guid;
    if (!createGuid(guid))
        return false;
    const std::int32_t settings = db.getSettingsRecord(true);
    if (settings == 0)
        return false;
    std::string stored;
    db.ensureGuid(settings, stored, guidToStr(guid));
    return stored == guidToStr(guid);
}

std::optional<std::string> ClientFolder(std::string_view name)
{
    if (ClientPlaceUnsettled())
        return std::nullopt;
    std::string folder;
    if (const TClientPlace place = ClientPlace(); !place.folder.empty() && !place.currentClient)
        folder = clientFolderPath(place.folder, place.shortName, name);
    else
        registerEntryFilePath(folder, gCurrentClientEntry, name);
    if (folder.empty())
        return std::nullopt;
    return folder;
}

std::optional<std::string> ClientTimeTravelFolder()
{
    return ClientFolder(kTimeTravelFolderName);
}

std::string ClientPlaceMissingText()
{
    return placeText(11);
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
