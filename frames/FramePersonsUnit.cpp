/*
 * Keeps the state of the persons page and moves it between viewing, editing and empty, with no
 * widgets of its own. ShowItem and ClearItem set CurrentId first and then enter view mode, because
 * the button states are worked out from CurrentId and EditState. Record values pass through the
 * shared Values map, with dates changed to display form on reading and to stored form on saving.
 * After each change the page reports it through lookChanged or valuesChanged and then to Parts,
 * which may be null. Hooks for the desktop and the handover page live in function-local statics
 * and may be empty.
 */
#include "frames/FramePersonsUnit.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "frames/LinkedFilesUnit.h"
#include "shell/DesktopServices.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{

// The numbers are lookup keys: callers of FramePersonsText use them directly, and PersonsPageSpec
// names 1, 12 and 13, so renumbering an entry means changing those places too. "#13#" marks a line
// break and "%1" the inserted text.
TLngUnitTexts& personsTexts()
{
    static TLngUnitTexts table(
        "FramePersons",
        {{1, "Diese Person wurde zwischenzeitlich gelöscht#13#und kann nicht mehr bearbeitet werden."},
         {2, "Ausgeben des Schlüssels: %1"},
         {7, "nur die angezeigte Person"},
         {8, "die in der Liste angezeigten Personen"},
         {12, "Es gibt bereits eine Person mit diesem Namen."},
         {13, "Es kann keine neue Person angelegt werden."},
         {14, "Foto laden"},
         {15, "Die Person kann nicht gelöscht werden,#13#solange ihr Schlüssel zugeordnet sind."},
         {17, "Ansicht: Abteilung: Name (Nummer)"},
         {18, "Ansicht: Nummer: Name (Abteilung)"},
         {19, "Ansicht: Name (Abteilung/Nummer)"},
         {20, "Bitte speichern Sie den Mitarbeiter zunächst.#13#Anschließend können Sie ein Foto hinzufügen."},
         {21, "Kein Zugriff auf die Foto-Datenbank."},
         {22, "Die eingegebene Nummer wird bereits verwendet#13#bei Person: %1"},
         {23, "Möchten Sie das Foto wirklich löschen?"}});
    return table;
}

// Empty until setAdoptPersonHook is called, so TransferBtnClick tests it before the call.
TAdoptPersonHook& adoptHook()
{
    static TAdoptPersonHook hook;
    return hook;
}

// True for a regular file only; a folder counts as missing. With the error code, an unreachable
// path gives false instead of an exception.
bool fileThere(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

std::string FramePersonsText(int n)
{
    return PageTableText(personsTexts(), n);
}

std::string FramePersonsText1(int n, const std::string& s)
{
    return PageTableText1(personsTexts(), n, s);
}

TPageSpec PersonsPageSpec()
{
    TPageSpec spec;
    spec.page = pgPersons;
    spec.itemKind = kKindPerson;
    // The page's commands pass this area to RightDenied before they change persons.
    spec.rightsArea = UserCanEditPersons;
    // The inputs bound to widgets; the save writes them itself. "ext", the dates and the building are the page's own.
    spec.fields = {{"n", TInputRole::Text},    {"Abt", TInputRole::Text},   {"Nr", TInputRole::Text},
                   {"Firm", TInputRole::Text}, {"Room", TInputRole::Text},  {"Adr", TInputRole::Text},
                   {"Tel", TInputRole::Text},  {"eMail", TInputRole::Text}, {"Out", TInputRole::Text},
                   {"Insp", TInputRole::Text}, {"r", TInputRole::Memo}};
    spec.nameScope = TNameScope::None; // an equal name only warns after the save
    spec.text = &FramePersonsText;
    spec.deletedMeanwhileText = 1;
    spec.duplicateNameText = 12;
    spec.cannotCreateText = 13;
    spec.saveLogLine = "User clicked: SAVE Person";
    return spec;
}

// Replaces the earlier hook; an empty function switches the adoption off.
void setAdoptPersonHook(TAdoptPersonHook hook)
{
    adoptHook() = std::move(hook);
}

TPersonsDesktop& personsDesktop()
{
    static TPersonsDesktop desktop;
    return desktop;
}

// Needed because PersonDateToStore turns both an empty field and a mistyped date into an empty
// text; only this check tells them apart.
bool PersonDateTextValid(const std::string& text)
{
    const std::string t = trimStr(text);
    return t.empty() || textToPackedDate(t, true) != 0;
}

// The packed date 0 stands for "no date" in all these helpers, so it must not be formatted.
std::string PersonDateToStore(const std::string& text)
{
    const TPackedDate date = textToPackedDate(trimStr(text), true);
    return date == 0 ? std::string() : packedDateToIsoText(date);
}

std::string PersonDateToShow(const std::string& stored)
{
    const TPackedDate date = textToPackedDate(trimStr(stored), true);
    return date == 0 ? std::string() : gPackedDateToText(date);
}

// On an empty or unreadable field the first click gives today in either direction; a second click
// up then gives tomorrow. The result is in display form, ready for the input.
std::string PersonDateStep(const std::string& text, bool up, TPackedDate today)
{
    TPackedDate date = textToPackedDate(trimStr(text), true);
    if (date == 0)
        date = today;
    else
        date = up ? nextDayPacked(date) : previousDayPacked(date);
    return gPackedDateToText(date);
}

// An id of 0, no database and an unreadable record all give the same empty text.
std::string PersonRawRecordText(std::int32_t id)
{
    std::string text;
    if (id == 0 || !MainDB || !MainDB->getRecordText(id, true, text))
        return {};
    return text;
}

// ---- the page ----

TFramePersons::TFramePersons() : TFrameMother(PersonsPageSpec()) {}

TFramePersons::~TFramePersons() = default;

void TFramePersons::SetupPage()
{
    // Set before the list view is loaded, so that no person counts as shown while the page is
    // being built.
    CurrentId = 0;
    if (Parts)
        Parts->loadListView();
    ClearItem();
    ApplyLanguage();
}

void TFramePersons::ApplyLanguage()
{
    lookChanged();
    if (Parts)
        Parts->languageApplied();
}

void TFramePersons::updateButtons()
{
    // Reads EditState and CurrentId, so both must be set before the call. Within this method the
    // local name hides the member function view().
    const bool view = EditState == esView;
    // All buttons start from the default look and the branches only switch some on, so a button
    // not named for a mode cannot keep its state from the other one.
    for (TButtonLook& button : Look.buttons)
        button = TButtonLook{};
    if (view) {
        // Handing a person over makes sense only while the handover page is waiting for a choice.
        Look.buttons[TransferBtn].visible = CurrentId != 0 && viewState().PersonPickMode();
        Look.buttons[NewBtn].visible = true;
        Look.buttons[EdBtn].visible = CurrentId != 0;
        Look.buttons[KillBtn].visible = CurrentId != 0;
        Look.buttons[JournalBtn].visible = CurrentId != 0;
        Look.buttons[PrintBtn].visible = PrintVisible();
        PersonsLook.issueVisible = CurrentId != 0;
    } else {
        Look.buttons[SaveBtn].visible = true;
        Look.buttons[CancelBtn].visible = true;
        PersonsLook.issueVisible = false;
    }
}

bool TFramePersons::PrintVisible() const
{
    // A list with entries can be printed even when no person is shown.
    return CurrentId != 0 || ListedCount() > 0;
}

// The state is set before updateButtons, which reads it. The parts are told last, when the page's
// own look is complete.
void TFramePersons::EnterViewMode()
{
    EditState = esView;
    Look.listEnabled = true;
    Look.inputsEditable = false;
    PersonsLook.datesEnabled = false;
    updateButtons();
    lookChanged();
    if (Parts)
        Parts->viewModeEntered();
}

// Sets esEditing even for a new person; NewBtnClick changes it to esNew afterwards. The list is
// locked so that no other person can be selected while typed input is unsaved.
void TFramePersons::EnterEditMode()
{
    EditState = esEditing;
    Look.listEnabled = false;
    Look.inputsEditable = true;
    PersonsLook.datesEnabled = true;
    updateButtons();
    lookChanged();
    if (Parts)
        Parts->editModeEntered(EditState);
}

void TFramePersons::ClearItem()
{
    CurrentId = 0;
    // Ends the claim on a record from a stopped save; otherwise the next save could take another
    // person for the new one.
    m_createdPending = false;
    // Empties the values but keeps their keys. "ext" is not among the page's bound fields, so the
    // line below creates its entry if it is missing.
    for (auto& [code, value] : Values)
        value.clear();
    Values["ext"].clear();
    SelectedBuilding = 0;
    FileText.clear();
    FileHint.clear();
    EnterViewMode();
    valuesChanged();
    if (Parts)
        Parts->personCleared();
}

// The counterpart of WriteFields: a field added to one has to be added to the other, or a save
// would lose or blank it.
void TFramePersons::ReadValues(std::int32_t id)
{
    TMiniDB* base = db();
    if (!base)
        return;
    Values["n"] = base->getName(id);
    for (const char* code : {"Abt", "Nr", "Firm", "Room", "Adr", "Tel", "eMail"})
        Values[code] = base->getField(id, code);
    // Anything other than "1" counts as not set, matching the way WriteFields stores the flag.
    Values["ext"] = base->getField(id, "ext") == "1" ? "1" : "";
    Values["Out"] = PersonDateToShow(base->getField(id, "Out"));
    Values["Insp"] = PersonDateToShow(base->getField(id, "Insp"));
    Values["r"] = base->getField(id, "r");
    // The building is a link between records and not a field, so it is looked up separately.
    SelectedBuilding = BuildingOfItem(id);
}

void TFramePersons::ShowItem(std::int32_t id)
{
    if (id == 0) {
        ClearItem();
        return;
    }
    TMiniDB* base = db();
    if (!base)
        return;
    if (view())
        view()->selectListId(id);
    // Set before EnterViewMode, since the buttons depend on it. The values are read after that,
    // and the parts are called once all inputs are filled.
    CurrentId = id;
    m_createdPending = false;
    EnterViewMode();
    ReadValues(id);
    ShowLinkedFilesInfo();
    valuesChanged();
    if (Parts)
        Parts->personShown(id);
}

void TFramePersons::Refresh()
{
    TMiniDB* base = db();
    if (!base || !base->isOpen())
        return;
    TFrameMother::Refresh();
    lookChanged(); // the list's filter boxes are filled again
    // Taken after the reload, so the counter belongs to the data now on the page.
    DbChangeCount = base->changeCounter();
    if (Parts)
        Parts->refreshed();
}

bool TFramePersons::SelectItem(std::int32_t id)
{
    return SelectListedItem(id);
}

void TFramePersons::RedisplayCurrent()
{
    // While editing, nothing is read again, because that would overwrite the typed input. With no
    // current person, ShowItem(0) clears the page.
    if (EditState == esView)
        ShowItem(CurrentId);
}

void TFramePersons::ShowLinkedFilesInfo()
{
    // The full path goes to FileHint, which the file commands use, and only the last part is
    // displayed: "docs/a.pdf" shows as "a.pdf". Without a linked file both are empty and the
    // commands do nothing.
    const std::string path = CurrentId != 0 ? MainLinkedFilePath(CurrentId) : std::string();
    FileHint = path;
    FileText = path.empty() ? std::string() : std::filesystem::path(path).filename().string();
    valuesChanged();
}

bool TFramePersons::TransferBtnClick()
{
    if (!CheckLoggedInAndSaved() || !viewState().PersonPickMode() || CurrentId == 0)
        return false;
    // The handover page is brought up first and the hook called after it, so the adoption happens
    // with that page in front.
    if (pageCallbacks().showPage)
        pageCallbacks().showPage(pgTransfer, true);
    if (adoptHook())
        adoptHook()();
    return true;
}

bool TFramePersons::ListingFrameListBoxDblClick()
{
    // The button's visibility covers the rest of the conditions: a shown person and view mode. A
    // double click during editing therefore does nothing.
    if (!viewState().PersonPickMode() || !Look.buttons[TransferBtn].visible)
        return false;
    return TransferBtnClick();
}

void TFramePersons::JournalBtnClick()
{
    if (CheckLoggedInAndSaved() && CurrentId != 0)
        ShowHistoryOf(kKindPerson, CurrentId, trimStr(Values["n"]));
}

bool TFramePersons::CopyRawRecord()
{
    if (CurrentId == 0)
        return false;
    const std::string text = PersonRawRecordText(CurrentId);
    // The clipboard is reached through a hook, because this unit has no widget access.
    if (personsDesktop().copyToClipboard)
        personsDesktop().copyToClipboard(text);
    return true;
}

void TFramePersons::linkedFileMissing(const std::string& path)
{
    (void)showFileNotFound(path);
    (void)ExploreFolder(folderOf(path));
}

void TFramePersons::CallLinkedFile1Click()
{
    if (FileHint.empty())
        return;
    // Checked at the click and not when the person is shown, as the file may have been moved or
    // deleted in between.
    if (fileThere(FileHint))
        (void)OpenUrl(FileHint);
    else
        linkedFileMissing(FileHint);
}

void TFramePersons::ShowLinkedFileFolder1Click()
{
    if (FileHint.empty())
        return;
    if (fileThere(FileHint))
        (void)ExploreSelectFile(FileHint);
    else
        linkedFileMissing(FileHint);
}

void TFramePersons::LinkFileToPerson1Click()
{
    if (CurrentId == 0) {
        (void)showInfoNumbered(187);
        return;
    }
    // Linking changes the person's record: the page's rights area is required.
    if (!CheckLoggedInAndSaved() || RightDenied(gUserAuth, RightsArea))
        return;
    if (IMasterDataPages* pages = serviceOrNotice<IMasterDataPages>())
        (void)pages->AddLinkedFile(kKindPerson, CurrentId);
    // Read again after the call, since linking may have given the person a different main file.
    ShowLinkedFilesInfo();
}

void TFramePersons::ShowLinkedFiles2Click()
{
    if (CurrentId == 0) {
        (void)showInfoNumbered(187);
        return;
    }
    // Looking at the linked files needs no editing right here, unlike adding one; it only requires
    // a login and no unsaved input.
    if (!CheckLoggedInAndSaved())
        return;
    if (ILinkedFilesWindow* window = serviceOrNotice<ILinkedFilesWindow>())
        (void)window->ShowLinkedFilesWindow(kKindPerson, CurrentId);
    ShowLinkedFilesInfo();
}
