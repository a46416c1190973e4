#include "store/DataFileUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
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
    const TClientLogsPlace place = ClientLogsPlace();
    if (place.folder.empty())
        return;
    HistoryUnitStartup();
    OpenHistoryLog(place.folder);
    if (!place.shortName.empty())
        SetHistoryLogName(std::string(kHistoryDefaultPrefix) + "-" + place.shortName + " ");
    else
        SetHistoryLogName(kHistoryDefaultPrefix);
}

std::string ClientFileIn(const std::string& folder, const std::string& baseName)
{
    std::string file = (fs::path(folder) / baseName).string() + ".cvd";
    std::error_code error;
    if (!fs::exists(file, error) && fs::exists(file + "X", error))
        file += "X";
    return file;
}

TClientLogsPlace ClientLogsPlace()
{
    if (!MainDB || !MainDB->isOpen() || MainDB->fileName().empty())
        return {};
    const fs::path file(MainDB->fileName());
    std::string shortName;
    if (const fs::path timeTravel = file.parent_path().parent_path();
        isMonthSnapshotPath(file) && isTimeTravelFolderName(timeTravel.filename().string(), &shortName))
        return {withDelimiter(timeTravel.parent_path().string()), shortName};
    if (!gPgmSet.dataPath.empty()) {
        std::string baseName;
        dataFolderName(baseName, gCurrentClientEntry);
        if (isSameFile(file, ClientFileIn(gPgmSet.dataPath, baseName)))
            return {withDelimiter(gPgmSet.dataPath), gCurrentClientEntry ? gCurrentClientEntry->shortName : ""};
    }
    // Opened by its name. The short name of a client's data file is what follows "Data-"; a file no client would
    // open (another name, or the ".cvdX" beside a ".cvd") goes by its whole name, extension included.
    const std::string folder = MainDB->folder();
    const std::string stem = file.stem().string();
    constexpr std::string_view kDataPrefix = "Data-";
    const bool clientName = stem == "Data" || (stem.size() > kDataPrefix.size() && stem.starts_with(kDataPrefix));
    if (clientName && isSameFile(file, ClientFileIn(folder, stem)))
        return {folder, stem == "Data" ? std::string() : stem.substr(kDataPrefix.size())};
    return {folder, file.filename().string()};
}

std::string ClientTimeTravelFolder()
{
    const TClientLogsPlace place = ClientLogsPlace();
    return clientFolderPath(place.folder, place.shortName, kTimeTravelFolderName);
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
