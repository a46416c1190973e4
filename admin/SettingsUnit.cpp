/*
 * Gathers the program's settings into one value set and writes changes back. The values live in
 * three places: the client-scope settings store, the settings or user record of the open database,
 * and globals or session fields. Functions writing to the database first take write access and
 * give up with a message when it is not held. Holder words and single options have functions of
 * their own, apart from SaveSettingsValues. Choosing another data file ends in a restart with that
 * file or its folder.
 */
#include "admin/SettingsUnit.h"

#include "foundation/FileNames.h"
#include "foundation/InstanceTemp.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "foundation/SettingsFiles.h"
#include "foundation/TextChars.h"
#include "shell/DataFileActions.h"
#include "shell/MainSettings.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/LocksmithDB.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/Passwords.h"
#include "store/StoreSession.h"
#include "store/ViewSettings.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace
{

constexpr int kClientScope = 1;

enum SettingsTextNo : int {
    kTextSubfolderRefused = 4,
    kTextStaff = 9,
    kTextTenants = 10,
    kTextCustomers = 11,
    kTextPersonnel = 12,
    kTextIdentifier = 13,
    kTextCustomerNo = 14,
    kTextRestartNeeded = 16,
    kTextCompanies = 18,
    kTextArea = 19,
    kTextNotStored = 20,
};

TLngUnitTexts& settingsTexts()
{
    static TLngUnitTexts table(
        "SettingsUnit",
        {
            {1, "Angaben"},
            {2, "Dateien"},
            {kTextSubfolderRefused, "Ein \"%1\"-Unterordner wird nicht als Datenordner akzeptiert."},
            {kTextStaff, "Mitarbeiter"},
            {kTextTenants, "Mieter"},
            {kTextCustomers, "Kunden"},
            {kTextPersonnel, "Personal"},
            {kTextIdentifier, "Kennung"},
            {kTextCustomerNo, "Kunden-Nr."},
            {kTextRestartNeeded, "Es ist ein Neustart des Programms erforderlich, damit die Einstellungen aktiv "
                                 "werden."},
            {17, "Sonstiges"},
            {kTextCompanies, "Firmen"},
            {kTextArea, "Bereich"},
            {kTextNotStored, "Die Einstellung konnte nicht gespeichert werden:"},
        });
    return table;
}

// Same order as passwordRules is filled in LoadSettingsValues; SaveSettingsValues pairs the two by
// index, so a new rule needs its place in both.
constexpr const char* kPasswordRuleFields[] = {"PwLen", "PwLow", "PwCap", "PwDig", "PwSpc"};

// The whole text must be a number: "12" gives 12, while "12a", an empty text and "3000000000", too
// large for 32 bits, give 0.
std::int32_t trimmedInt32(std::string_view text)
{
    text = trimBlanks(text);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

TMiniDB* openDatabase()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

// Empty unless a user with a password is logged in and the database is open. Only the user's id is
// filled in; dots stand in place of the rest.
std::string autoLoginText()
{
    const std::int32_t user = storeSession().LoggedInUserId;
    TMiniDB* db = openDatabase();
    if (!shellSession().LoggedIn || !db || user == 0 || !UserHasPassword(*db, user))
        return {};
    // The login items stay off the command line: a one-time file only the user can read, or standard input.
    return "autoLoginFile=<" + TranslateFromGerman("Datei").Text + ">  |  autoLogin=- (" + std::to_string(user) +
           ";...)";
}

} // namespace

std::vector<std::string> HolderWordChoices()
{
    return {settingsTexts().text(kTextStaff),
            settingsTexts().text(kTextTenants),
            TextHolders().Text,
            settingsTexts().text(kTextCustomers),
            TranslateFromGerman("Personen").Text,
            settingsTexts().text(kTextCompanies),
            settingsTexts().text(kTextPersonnel)};
}

std::vector<std::string> DepartmentWordChoices()
{
    return {TranslateFromGerman("Abteilung").Text, settingsTexts().text(kTextIdentifier),
            settingsTexts().text(kTextCustomerNo), settingsTexts().text(kTextArea)};
}

// A word not among the choices gives 0, the same as the first choice; so does an empty list, where
// 0 is no valid index.
int WordChoiceIndex(const std::vector<std::string>& choices, const std::string& word)
{
    const auto it = std::find(choices.begin(), choices.end(), word);
    return it == choices.end() ? 0 : static_cast<int>(it - choices.begin());
}

TSettingsValues LoadSettingsValues()
{
    RefreshIfReloaded();
    TSettingsValues v;
    v.personsTerm = getSettingValue(kClientScope, "PersonsTerm");
    v.personsDeptTerm = getSettingValue(kClientScope, "PersonsDeptTerm");
    v.minStock = shellSession().MinStockWarning;
    v.webLinks = WebLinksAllowed;
    v.altBlocking = std::string(trimBlanks(getSettingValue(kClientScope, "AltBlocking"))) == "1";
    v.sigPad = SigPadEnabled;
    v.locksmith = LocksmithDB != nullptr;
    // Without an open database the start kind, password rules and direct-save flag keep the
    // defaults of TSettingsValues.
    if (TMiniDB* db = openDatabase()) {
        const std::int32_t settings = db->findSettingsRecord();
        const std::int32_t kind = settings ? trimmedInt32(db->getIniValue(settings, "stic")) : 0;
        // Accepts 2 to 5; a missing record, unreadable text or a number such as 7 falls back to 4.
        v.startKind = kind >= 2 && kind <= 5 ? kind : 4;
        TPasswordPolicy policy;
        (void)LoadPasswordPolicy(db, policy);
        v.passwordRules = {std::to_string(policy.length), std::to_string(policy.lower), std::to_string(policy.capitals),
                           std::to_string(policy.digits), std::to_string(policy.special)};
        v.directSave = db->useDirectSave();
    }
    v.dataPath = gPgmSet.dataPath;
    v.mayChooseDataFolder = !gCurrentClientEntry || gCurrentClientEntry->dataPath.empty();
    const std::string documents = DocumentsFolder();
    v.pdfFolder = documents.empty() ? std::string("*DataPath*/Documents/*Year*/") : documents + "*Year*";
    v.tempFolder = getInstanceTempFolder(true);
    v.autoLogin = autoLoginText();
    return v;
}

// Saves the start kind, the stock warning, the password rules and the use of the locksmith
// database. The web links, blocking, signature pad, direct save and holder words in the values are
// not written here; their own functions do that. False means no setting was changed.
bool SaveSettingsValues(const TSettingsValues& values)
{
    TMiniDB* db = openDatabase();
    if (!db)
        return false;
    // The password rules protect every account: only a user with the settings right may change them. Told before
    // the access, so that the other workstations go on while the box is open.
    const bool mayChangeRules = !RightDenied(gUserAuth, UserCanSettings);
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    (void)db->reloadDB();
    // Declared after access and so destroyed before it: the bracket ends while the file access is
    // still held.
    TUpdateBracket update(*db);
    if (values.locksmith) {
        (void)OpenLocksmithDatabase(true);
    } else {
        CloseLocksmithDatabase();
        if (const std::int32_t settings = db->findSettingsRecord();
            settings && !db->getField(settings, kLocksmithUseField).empty())
            db->deleteField(settings, kLocksmithUseField);
    }
    // Session, database and keys page change together, and only for a real difference; the record
    // holds "1" for on and an empty text for off.
    if (values.minStock != shellSession().MinStockWarning) {
        shellSession().MinStockWarning = values.minStock;
        db->setField(db->getSettingsRecord(true), "MinStkKeys", values.minStock ? "1" : "");
        settingsViews().KeysPageLanguage();
    }
    if (const std::int32_t settings = db->getSettingsRecord(true))
        (void)db->setIniValue(settings, "stic", std::to_string(values.startKind));
    // Without the right the rules are passed over; the other settings are still saved and the
    // result stays true.
    if (mayChangeRules) {
        const std::int32_t settings = db->getSettingsRecord(true);
        for (std::size_t i = 0; i < values.passwordRules.size(); ++i)
            db->setIntField(settings, kPasswordRuleFields[i], trimmedInt32(values.passwordRules[i]));
    }
    return true;
}

bool StoreHolderWords(const std::string& personsTerm, const std::string& deptTerm)
{
    const std::string term = TranslateFromGerman(personsTerm).Text;
    const std::string dept = TranslateFromGerman(deptTerm).Text;
    // Read before the first write, as they are the only way back when either word is refused.
    const std::string termBefore = getSettingValue(kClientScope, "PersonsTerm");
    const std::string deptBefore = getSettingValue(kClientScope, "PersonsDeptTerm");
    if (!setSettingValue(kClientScope, "PersonsTerm", term) ||
        !setSettingValue(kClientScope, "PersonsDeptTerm", dept)) {
        // The store took the words before its file refused them (a data folder without settings file is never
        // given one): they go back, so that nothing shows words that are not stored.
        (void)setSettingValue(kClientScope, "PersonsTerm", termBefore);
        (void)setSettingValue(kClientScope, "PersonsDeptTerm", deptBefore);
        const TSettingsStore* store = getSettingsStore(kClientScope);
        (void)showError(settingsTexts().text(kTextNotStored) + "\r" + (store ? store->fileName : std::string()));
        return false;
    }
    SetPersonsTerms(term, dept);
    return true;
}

// On is stored as an empty text and off as "0". The running flag changes at once; the result tells
// only whether the store took the value.
bool SetWebLinksOption(bool on)
{
    WebLinksAllowed = on;
    return setSettingValue(kClientScope, "WebLinks", on ? "" : "0");
}

// Stored the other way round from the web links: "1" for on, empty for off. No running flag is
// touched, hence the message about the restart.
bool SetAltBlockingOption(bool on)
{
    const bool stored = setSettingValue(kClientScope, "AltBlocking", on ? "1" : "");
    (void)showInfo(settingsTexts().text(kTextRestartNeeded));
    return stored;
}

// The option belongs to the logged-in user and is kept in that user's record, so it needs a login
// and an open database.
bool SetSigPadOption(bool on)
{
    const std::int32_t user = storeSession().LoggedInUserId;
    TMiniDB* db = openDatabase();
    if (!shellSession().LoggedIn || !db || user == 0)
        return false;
    ProcessMessagesCounted();
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    (void)db->reloadDB();
    if (!db->setIniValue(user, "SigPad", on ? "" : "0"))
        return false;
    db->flushCacheAndSaveDB();
    // Set last, so that every refusal above leaves the running flag as it was.
    SigPadEnabled = on;
    return true;
}

bool SetDirectSaveOption(bool on)
{
    TMiniDB* db = openDatabase();
    if (!db)
        return false;
    // Taken before the save mode changes: a refusal leaves the mode as it was, not changed here alone.
    TWriteAccess access(*db);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    db->setDirectSave(on);
    return true;
}

namespace
{

// Opening the folder opens "Data.cvd", or "Data.cvdX" when only that one is there.
bool isTheFoldersDataFile(const std::string& file)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(file).parent_path();
    std::error_code error;
    // Data.cvd wins when both files are there and also when neither is. With both present, picking
    // Data.cvdX gives false, so it is opened by name; if it is alone it gives true.
    const std::string own =
        fs::exists(folder / "Data.cvd", error) || !fs::exists(folder / "Data.cvdX", error) ? "Data.cvd" : "Data.cvdX";
    return fs::path(file).filename() == own;
}

} // namespace

// Hands out a reference so that a picker can be installed from outside; while none is set,
// ChooseDataFolder acts as if the choice was cancelled.
std::function<std::string()>& dataFilePicker()
{
    static std::function<std::string()> picker;
    return picker;
}

// True can come only from the restart functions; each refusal before them returns false and leaves
// the open database as it is.
bool ChooseDataFolder()
{
    if (SandboxMode) {
        (void)showInfo(TranslateFromGerman("Diese Funktion ist im Sandkasten-Modus nicht verfügbar.").Text);
        return false;
    }
    if (ActiveInputPending())
        return false;
    const std::string file = dataFilePicker() ? dataFilePicker()() : std::string();
    if (file.empty())
        return false;
    if (TMiniDB* db = openDatabase(); db && db->fileName() == file)
        return false;
    // The words are looked for anywhere in the path, so a file in a folder "Backups" is refused as
    // well.
    for (const char* part : {"Sandbox", "Backup"})
        if (file.find(part) != std::string::npos) {
            (void)showError(settingsTexts().text1(kTextSubfolderRefused, part));
            return false;
        }
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        (void)showFileNotFound(file);
        return false;
    }
    if (!IsOpenableDataFile(file)) {
        ShowNotADataFile(file);
        return false;
    }
    ProcessMessagesCounted();
    // The folder would open its own data file (or make one): any other file is opened by its name.
    if (!isTheFoldersDataFile(file))
        return RestartWithDataFile(file);
    // The folder is passed with a closing slash: D:/Plan/Data.cvd becomes D:/Plan/.
    return RestartWithDataPath(std::filesystem::path(file).parent_path().string() + "/");
}
