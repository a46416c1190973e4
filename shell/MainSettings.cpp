/*
 * Reads stored settings into the program's globals in three layers: program, client, and the
 * user's view settings from the database. Most values are assigned only when the stored one is
 * present or has one particular content, so a missing entry leaves the earlier value standing.
 * Changes that views must show are passed on through settingsViews().
 */
#include "shell/MainSettings.h"

#include "foundation/DateUnit.h"
#include "foundation/FileNames.h"
#include "foundation/MandantUnit.h"
#include "foundation/SettingsFiles.h"
#include "shell/MainCommands.h"
#include "shell/ProgramFiles.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/ItemLockUnit.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"
#include "store/ViewSettings.h"

std::string StoredWindowState;
bool SigPadEnabled = true;
bool BackupNoticeOn = false;
std::string ImportPathSetting;
std::string PlanViewSettings;

namespace
{

constexpr int kProgramScope = 0;
constexpr int kClientScope = 1;

// A file named relative to the program settings file's folder.
std::string besideSettingsFile(std::string file)
{
    std::string folder;
    getSettingsFolder(folder);
    // With no settings folder the name is returned as it was given.
    if (!folder.empty())
        makeAbsolutePath(folder, file);
    return file;
}

void readPersonsTerms(int scope)
{
    const std::string term = getSettingValue(scope, "PersonsTerm");
    const std::string departmentTerm = getSettingValue(scope, "PersonsDeptTerm");
    if (term.empty() && departmentTerm.empty())
        return;
    // The words and the captions that show them change together.
    SetPersonsTerms(term, departmentTerm);
    settingsViews().PersonsTermsChanged();
}

// Checks digits without converting them, so long input cannot overflow: "+07" is true, while "-0",
// "7a", "-" and an empty text are false.
bool isNonZeroNumber(const std::string& text)
{
    if (text.empty())
        return false;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size())
        return false;
    bool nonZero = false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        nonZero = nonZero || text[i] != '0';
    }
    return nonZero;
}

} // namespace

// Falls back to a shared default object, so callers can use the result without a null test even
// before a view service is installed.
ISettingsViews& settingsViews()
{
    static ISettingsViews nothing;
    ISettingsViews* installed = service<ISettingsViews>();
    return installed ? *installed : nothing;
}

std::string StationLanguageCode()
{
    // The settings entry wins over the registry; either is cut to three characters.
    std::string code = getSettingValue(0, "Lng");
    if (code.empty())
        code = getRegistrySetting("Lng");
    return code.substr(0, 3);
}

void LoadMainSettings()
{
    if (const std::string sample = getSettingValue(kProgramScope, "DateFormat"); !sample.empty())
        setDateFormatFromSample(sample);
    readPersonsTerms(kProgramScope);
    // Only the exact text "0" switches this off; an empty or other value keeps the current state.
    if (getSettingValue(kProgramScope, "SigPad") == "0")
        SigPadEnabled = false;
    if (getSettingValue(kProgramScope, "Menu.Install") == "0")
        InstallMenuAllowed = false;
    if (std::string path = getSettingValue(kProgramScope, "ImportPath"); !path.empty())
        ImportPathSetting = path;
    if (std::string file = getSettingValue(kProgramScope, "ErrorLogFile"); !file.empty())
        ErrorLogFile = besideSettingsFile(file);
    if (std::string file = getSettingValue(kProgramScope, "SuccessLogFile"); !file.empty())
        SuccessLogFile = besideSettingsFile(file);
    // A register file that is already set takes precedence over the stored one.
    if (gAltRegisterFile.empty())
        if (std::string file = getSettingValue(kProgramScope, "MultiSubscriber"); !file.empty())
            gAltRegisterFile = besideSettingsFile(file);
    LoadFormTemplateNames(kProgramScope);
}

void LoadClientSettings()
{
    readPersonsTerms(kClientScope);
    if (std::string path = getSettingValue(kClientScope, "DocPath"); !path.empty()) {
        // The trailing slash is added once: "docs" becomes "docs/" and "docs/" stays.
        if (path.back() != '/')
            path += '/';
        DocPathSetting = path;
    }
    if (!BackupNoticeOn && isNonZeroNumber(getSettingValue(kClientScope, "BackupInterval")))
        BackupNoticeOn = true;
    if (getSettingValue(kClientScope, "WebLinks") == "0")
        WebLinksAllowed = false;
    // Unlike the conditional settings above, this and SomeViewsSet are set on every load, so a
    // client without the entries does not inherit the previous client's values.
    SetLockIdentity(getSettingValue(kClientScope, "AltBlocking") == "1");
    SomeViewsSet = getSettingValue(kClientScope, "SomeViews").substr(0, kSomeViewsMax);
    settingsViews().KeysPageLanguage();
    LoadFormTemplateNames(kClientScope);
}

void LoadViewSettings(TMiniDB& db, std::int32_t userId)
{
    // Values of three characters or fewer are ignored and the current tabs stay; longer ones are
    // cut to seven.
    if (const std::string tabs = db.getIniValue(userId, "ViewTab"); tabs.size() > 3)
        shellSession().ViewTabDigits = tabs.substr(0, 7);
    LoadViewSort();
    settingsViews().NameDisplays();
    if (std::string plan = db.getIniValue(userId, "PlanView"); !plan.empty())
        PlanViewSettings = plan;
    if (db.getIniValue(userId, "SigPad") == "0")
        SigPadEnabled = false;
}
