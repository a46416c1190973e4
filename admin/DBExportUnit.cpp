#include "admin/DBExportUnit.h"

#include "foundation/InstanceTemp.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/ItemKinds.h"
#include "store/LinkQueries.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/Passwords.h"
#include "store/RecordLockSet.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <filesystem>

namespace
{

namespace fs = std::filesystem;

constexpr int kTextFileExists = 111;
constexpr int kCoreTextExportFailed = 74;
constexpr int kCoreTextExporting = 154;

// The steps of an export in thousandths of its work, as measured at a large client: the copy of the open database
// written, read back, its persons filtered one by one (most of the time), then written filtered.
constexpr std::int64_t kExportStepsAll = 1000;
constexpr std::int64_t kStepCopied = 100;
constexpr std::int64_t kStepOpened = 250;
constexpr std::int64_t kStepFiltered = 900;

void report(const TWorkProgress& progress, std::int64_t done)
{
    if (progress)
        progress(done, kExportStepsAll);
}

TLngUnitTexts& exportTexts()
{
    static TLngUnitTexts table("DBExport", {
                                               {2, "Bitte wählen Sie einen anderen Namen."},
                                               {4, "Fotos, Grundrisse und das Protokoll sind in der exportierten "
                                                   "Datenbank nicht enthalten."},
                                               {5, "Die Datenbank wurde exportiert in die Datei %1"},
                                           });
    return table;
}

std::vector<std::int32_t> sortedIdsOfKind(TMiniDB& db, std::uint8_t kind, bool onlyActive)
{
    TItemList list;
    if (onlyActive)
        (void)db.listActiveIdsOfClass(kind, list);
    else
        (void)db.listIdsOfClass(kind, list);
    std::vector<std::int32_t> ids;
    for (TItemValue v : list)
        ids.push_back(static_cast<std::int32_t>(v));
    std::sort(ids.begin(), ids.end());
    return ids;
}

void removeFile(const std::string& path)
{
    std::error_code error;
    fs::remove(path, error);
}

// The lock files and the backup the copy's own opening made beside it.
void removeCompanions(const std::string& file)
{
    for (const char* extension : {".bak", ".wpf", ".wpi"}) {
        removeFile(file + extension);
        removeFile(fs::path(file).replace_extension(extension).string());
    }
}

// The copy's lock files would be the live database's: the copy must not lie beside it under its name.
bool isLiveDatabaseName(const std::string& file)
{
    if (!MainDB || !MainDB->isOpen())
        return false;
    const fs::path target(file);
    std::error_code error;
    const fs::path liveFolder = fs::weakly_canonical(fs::path(MainDB->folder()), error);
    const fs::path targetFolder = fs::weakly_canonical(target.parent_path(), error);
    return liveFolder == targetFolder && target.stem().string() == MainDB->baseName();
}

} // namespace

std::string ProposedExportFile()
{
    if (!MainDB || !MainDB->isOpen())
        return "Data.cvd";
    const fs::path folder(MainDB->folder());
    std::error_code error;
    // A name whose file and places are free: an export made under a used name would find the history, photos and
    // past states of the one made there before.
    const auto free = [&error](const fs::path& file) {
        return !fs::exists(file, error) && !ClientPlaceExists(ClientPlaceOf(file.string()));
    };
    for (int n = 1;; ++n) {
        const std::string stem = MainDB->baseName() + "-Export" + (n > 1 ? "-" + std::to_string(n) : "");
        const fs::path plain = folder / (stem + ".cvd");
        if (free(plain) && free(folder / (stem + ".cvdX")))
            return plain.string();
    }
}

namespace
{

void filterPersons(TMiniDB& copy, std::uint16_t options, const TItemList& chosen, const TWorkProgress& progress)
{
    int running = 0;
    const std::vector<std::int32_t> persons = sortedIdsOfKind(copy, kKindPerson, false);
    const auto count = static_cast<std::int64_t>(persons.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t person = persons[static_cast<std::size_t>(i)];
        report(progress, kStepOpened + (kStepFiltered - kStepOpened) * i / count);
        std::uint16_t own = options;
        if ((options & kExportBuildingPersons) &&
            !(buildingInList(copy, person, &chosen) || itemKeysReachBuilding(copy, person, &chosen)))
            own |= kExportAnonymous | kExportDropPersons;
        if (own & kExportNames)
            copy.setField(person, "n", "Person" + std::to_string(++running));
        if (own & kExportDepartment)
            copy.deleteField(person, "Abt");
        if (own & kExportNumber)
            copy.deleteField(person, "Nr");
        if (own & kExportRemarks)
            copy.deleteField(person, "r");
        if (own & kExportDropPersons)
            (void)copy.deleteRecord(person);
    }
}

void purgeOutsideBuildings(TMiniDB& copy, const TItemList& chosen)
{
    for (const std::uint8_t kind : {kKindKey, kKindCylinder, kKindDoor})
        for (const std::int32_t id : sortedIdsOfKind(copy, kind, true))
            if (!hasDoorInBuilding(copy, id, 0, &chosen)) {
                if (kind == kKindKey)
                    copy.deleteField(id, "own");
                (void)copy.purgeRecord(id);
            }
    for (const std::int32_t building : sortedIdsOfKind(copy, kKindBuilding, true))
        if (chosen.indexOf(building) < 0)
            (void)copy.purgeRecord(building);
}

} // namespace

std::string DBExportText(int n)
{
    return exportTexts().text(n);
}

bool ExportOptionsOf(const TDBExportChoices& c, std::uint16_t& options)
{
    options = 0;
    if (c.anonymise) {
        options = static_cast<std::uint16_t>((c.names ? kExportNames : 0) | (c.department ? kExportDepartment : 0) |
                                             (c.number ? kExportNumber : 0) | (c.remarks ? kExportRemarks : 0));
        if (options == 0)
            return false;
    }
    if (c.persons == TDBExportChoices::WithoutPersons)
        options = kExportAnonymous | kExportDropPersons;
    if (c.persons == TDBExportChoices::OnlyHousePersons)
        options |= kExportBuildingPersons;
    if (c.onlyMarkedHouses)
        options |= kExportMarkedBuildings;
    if (c.dropUsers || !MayKeepUsers())
        options |= kExportDropUsers;
    if (c.newUser)
        options |= kExportNewUser;
    return true;
}

std::string ExportFileName(const std::string& chosen, std::uint16_t options)
{
    return fs::path(chosen).replace_extension(options == 0 ? ".cvd" : ".cvdX").string();
}

bool MayKeepUsers()
{
    return gUserAuth && gUserAuth->RightForItem(UserCanEditUsers, 0);
}

TDBExportResult WriteDatabaseExport(const std::string& chosen, std::uint16_t options, const std::string& userName,
                                    const std::string& password, std::string& written)
{
    written = ExportFileName(chosen, options);
    if (!MainDB || !MainDB->isOpen())
        return TDBExportResult::Failed;
    const std::string name = fs::path(written).filename().string();
    std::error_code error;
    if (fs::exists(written, error)) {
        (void)showError(lngNumberedTextRec1(kTextFileExists, name).Text + "\r" + exportTexts().text(2));
        return TDBExportResult::Refused;
    }
    if (isLiveDatabaseName(written)) {
        (void)showError(exportTexts().text(2));
        return TDBExportResult::Refused;
    }
    const std::string user(trimBlanks(userName));
    const std::string pass(trimBlanks(password));
    if (options & kExportNewUser) {
        TPasswordPolicy policy;
        (void)LoadPasswordPolicy(MainDB, policy);
        // No login accepts an empty password: the copy's only user would be locked out.
        if (user.empty() || pass.empty() || !PasswordMeetsPolicy(pass, policy)) {
            (void)showError(TranslateFromGerman("Das Passwort erfüllt nicht die Passwort-Anforderungen.").Text);
            return TDBExportResult::Refused;
        }
    }
    // The full copy is filtered in the program's private temporary folder: only the filtered records are ever
    // written to the chosen place, so a save that fails there leaves no names or passwords behind.
    const std::string staging = getTempFileName(".cvd");
    bool done = false;
    {
        const std::unique_ptr<IWaitPanel> wait = openWaitPanel(CoreText(kCoreTextExporting));
        const TWorkProgress progress = panelProgress(wait.get());
        report(progress, 0);
        done = !staging.empty() && MainDB->saveCopyTo(staging);
        if (done) {
            report(progress, kStepCopied);
            TItemList marked;
            if (const TItemList* exportMarks = viewState().ExportMarkedBuildings.get())
                for (TItemValue b : *exportMarks)
                    (void)marked.add(b);
            done = FilterExportedDatabase(staging, options, user, pass, &marked, written, progress);
        }
        if (!staging.empty()) {
            removeFile(staging);
            removeCompanions(staging);
        }
    }
    if (!done) {
        removeFile(written);
        (void)showError(CoreText(kCoreTextExportFailed));
        return TDBExportResult::Failed;
    }
    (void)showInfo(exportTexts().text1(5, written));
    return TDBExportResult::Written;
}

bool FilterExportedDatabase(const std::string& file, std::uint16_t options, const std::string& userName,
                            const std::string& password, const TItemList* markedBuildings, const std::string& target,
                            const TWorkProgress& progress)
{
    TMiniDB copy;
    if (!copy.openFile(file, ""))
        return false;
    report(progress, kStepOpened);
    bool done = true;
    {
        TWriteAccess access(copy);
        if (!access.held())
            return false;
        // Nobody else opens the copy: one whole-database lock for the filter spares each dropped person's links a
        // lock and a release through the copy's record-lock file.
        TRecordLockSet locks(copy);
        (void)locks.lockAll();
        TUpdateBracket update(copy);
        TItemList chosen;
        if (markedBuildings)
            for (TItemValue b : *markedBuildings) {
                const std::unique_ptr<TItemList> family = getLinks11(copy, static_cast<std::int32_t>(b), true);
                for (TItemValue id : *family)
                    if (chosen.indexOf(id) < 0)
                        (void)chosen.add(id);
            }
        filterPersons(copy, options, chosen, progress);
        if (options & kExportMarkedBuildings)
            purgeOutsideBuildings(copy, chosen);
        report(progress, kStepFiltered);
        for (const std::int32_t user : sortedIdsOfKind(copy, kKindUser, false)) {
            copy.deleteField(user, "pw");
            if (options & kExportDropUsers) {
                copy.setField(user, "n", "User");
                copy.deleteField(user, "pw2");
                (void)copy.deleteRecord(user);
            }
        }
        if (options & kExportNewUser) {
            const std::int32_t user = copy.newNamedRecord(kKindUser, userName, "");
            done = user != 0 && SetUserPassword(copy, user, password);
        }
        // The export is a file of its own from here: it never takes the places (history, time travel, pictures) of
        // the file it was copied from, nor those of an earlier export made under its name.
        done = done && GiveNewFileIdentity(copy);
        // One checked write; the copy is then kept from saving again when its bracket ends and it closes, so a
        // failure is neither reported twice nor followed by a second attempt.
        copy.releaseCurrent();
        copy.setHeaderValue("LastID", std::to_string(copy.lastId()));
        TFileSizeAndTime written;
        done = done && copy.saveToCVD(target.empty() ? copy.fileName() : target, written);
        copy.setPastState();
    }
    copy.closeDB();
    if (done)
        report(progress, kExportStepsAll);
    return done;
}
