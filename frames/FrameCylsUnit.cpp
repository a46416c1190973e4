/*
 * Drives a page for cylinder records on top of TFrameMother: it loads a record into Values and
 * some extra members, lets it be edited with its links to doors, groups and keys, and saves it.
 * ShowItem and ClearItem refill the shared state (Values, CountText, PinText, LockTypes, Holdings,
 * OwnerRows), which the click handlers then read. An edit runs from MayEdit through BeginEdit and
 * EnterEditMode to SaveBtnClick, whose base part does the saving with the overrides here supplying
 * fields and name check. Actions on holdings are refused during an edit if they would reload the
 * record.
 */
#include "frames/FrameCylsUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "frames/PrintService.h"
#include "shell/DataFileActions.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/LocksmithDB.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "store/RecordNames.h"
#include "store/StockUnit.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

// The empty entry stands for a cylinder without a type. ReadValues adds a differing stored value
// to the page's copy, so this list itself stays unchanged.
const std::vector<std::string> kLockTypeEntries = {"", "E", "I", "M", "Z"};

namespace
{

// The table is built on the first call and kept for the whole run. Its numbers are used as bare
// literals throughout this page, so renumbering an entry means changing each FrameCylsText call
// that uses it.
TLngUnitTexts& cylsTexts()
{
    static TLngUnitTexts table(
        "FrameCyls",
        {{1, "Dieser Zylinder wurde zwischenzeitlich gelöscht#13#und kann nicht mehr bearbeitet werden."},
         {2, "Es gibt bereits einen Zylinder mit diesem Namen."},
         {3, "Bitte den Namen ändern!"},
         {4, "Es konnte keine neue Datenbank angelegt werden."},
         {5, "Bitte schließen Sie zuvor die Änderungen an der zugehörigen Tür ab."},
         {6, "Folgende Türen enthalten neben diesem Zylinder auch noch weitere Zylinder"},
         {7, "Der Status wurde geändert."},
         {8, "Soll der markierte Eintrag entfernt werden?"},
         {9, "Die Bestiftung ist eine Spezialfunktion für Schlüsseldienste.#13#Sie muss bei Bedarf zunächst in den "
             "Einstellungen aktiviert werden."},
         {10, "Zyl.-Liste"},
         {11, "ist in Türen ..."},
         {12, "gehört zur Gruppe"},
         {13, "wird geschlossen von Gruppen und folgenden Schlüsseln"},
         {14, "Türen"},
         {15, "Schließgruppen"},
         {16, "Verbleib"},
         {17, "Position:"},
         {18, "Länge:"},
         {19, "Typ:"},
         {20, "Färbung:"},
         {21, "Schließart:"},
         {22, "Bestiftung:"},
         {23, "Anzahl:"},
         {24, "verfügbar"},
         {25, "von insgesamt"},
         {26, "Stück"},
         {27, "Bemerkung:"},
         {28, "Schließanlage:"},
         {29, "Zylinder ausmustern ..."},
         {30, "Beleg drucken"},
         {31, "Defekt/Verlust widerrufen"},
         {32, "Bereits zugeordnete Schlüssel bleiben erhalten."},
         {33, "nur Zylinder ohne Schließfunktion zeigen"},
         {34, "Ansicht: Zylinder und Schließanlage"},
         {35, "Ansicht: Zylinder und Schließung"},
         {36, "diesem Zylinder keine Schlüssel zuweisen"},
         {37, "Doppelklick zeigt die markierte Gruppe"},
         {38, "zur Gruppe wechseln"},
         {39, "Zylinderfüllung"},
         {40, "Bestand / Gesamtmenge"},
         {41, "Zylinderlänge A / B"},
         {42, "Ausführung / Artikel"},
         {43, "Oberfläche"},
         {44, "Schließungsnummer"},
         {45, "Schließung"},
         {46, "Bezeichnung"},
         {47, "[Zusatzbezeichnung]"},
         {48, "nur der angezeigte Zylinder"},
         {49, "die in der Liste angezeigten Zylinder"}});
    return table;
}

// The ";"-separated "dnl" with kind "4" added or removed.
std::string toggledDnl(const std::string& dnl, bool& added)
{
    // Toggling "7" gives "7;4" with added true; toggling "7;4" gives "7" with added false. An
    // empty text gives "4".
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= dnl.size()) {
        // Without a further ";" find returns npos, which min cuts to the text's size; start then
        // passes the size and the loop ends. Empty parts, as in "7;;4", are dropped.
        const std::size_t end = std::min(dnl.find(';', start), dnl.size());
        if (end > start)
            parts.push_back(dnl.substr(start, end - start));
        start = end + 1;
    }
    const auto found = std::find(parts.begin(), parts.end(), "4");
    added = found == parts.end();
    if (added)
        parts.emplace_back("4");
    else
        parts.erase(found);
    // The separator is put before each part except the first, so the result has no leading or
    // trailing ";".
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : ";") + part;
    return joined;
}

// Runs the toggle on a throwaway result: if "4" would have been removed, it is in the list. Both
// functions thus split the text by the same rule.
bool dnlHasKeys(const std::string& dnl)
{
    bool added = false;
    (void)toggledDnl(dnl, added);
    return !added;
}

// Empty text stays empty instead of becoming a pair of quotes, so LockLabelClick passes no phrase
// at all for a missing value.
std::string cylsExactPhrase(const std::string& text)
{
    return text.empty() ? std::string() : "\"" + text + "\"";
}

} // namespace

std::string FrameCylsText(int n)
{
    return PageTableText(cylsTexts(), n);
}

TPageSpec CylsPageSpec()
{
    // The two message numbers below index the same table as FrameCylsText, which is handed over as
    // the spec's text source.
    TPageSpec spec;
    spec.page = pgCylinders;
    spec.itemKind = kKindCylinder;
    spec.rightsArea = UserCanEditSystems;
    // The save order; "k605" is written as the combo holds it, untrimmed.
    spec.fields = {{"n", TInputRole::Text},    {"ks", TInputRole::KeySystem}, {"n2", TInputRole::Text},
                   {"len", TInputRole::Text},  {"pos", TInputRole::Text},     {"ctyp", TInputRole::Text},
                   {"ofl", TInputRole::Text},  {"k603", TInputRole::Text},    {"k605", TInputRole::Memo},
                   {"ccnt", TInputRole::Text}, {"r", TInputRole::Memo}};
    spec.secondNameField = "n2";
    spec.text = &FrameCylsText;
    spec.deletedMeanwhileText = 1;
    spec.duplicateNameText = 2;
    spec.saveLogLine = "User clicked SAVE Cylinder";
    return spec;
}

// A plain function without a page, so it reads the global MainDB. With no database nothing passes
// the filter.
bool CylinderWithoutKeysFilter(std::int32_t id)
{
    TMiniDB* base = MainDB;
    return base && !base->hasLinks(id, 4) && !base->hasLinks(id, 7);
}

// LinkFrames holds the addresses of three members, so these pointers are good just as long as this
// object stays where it is. OwnerRows starts with one empty row so that SelectedOwnerRow 0 is a
// valid index from the start.
TFrameCyls::TFrameCyls() : TFrameMother(CylsPageSpec())
{
    LinkDoorsFrame.LinkKind = 3;
    LinkGroupsFrame.LinkKind = 7;
    LinkKeysFrame.LinkKind = 4;
    LinkFrames = {&LinkDoorsFrame, &LinkGroupsFrame, &LinkKeysFrame};
    for (TLinkingFrame* frame : LinkFrames)
        frame->HasTab = true;
    LockTypes = kLockTypeEntries;
    OwnerRows.resize(1);
    ApplyLanguage();
}

TFrameCyls::~TFrameCyls() = default;

void TFrameCyls::ApplyLanguage()
{
    // A caption that equals its own marked form already carries the mark. This is tested before
    // the text is replaced, so a change of language keeps the mark on the tabs that had it; an
    // empty caption counts as unmarked.
    const auto caption = [](TLinkingFrame& frame, const std::string& text) {
        const bool marked = MarkedTabCaption(frame.TabCaption, true) == frame.TabCaption && !frame.TabCaption.empty();
        frame.TabCaption = MarkedTabCaption(text, marked);
    };
    caption(LinkDoorsFrame, FrameCylsText(14));
    caption(LinkGroupsFrame, FrameCylsText(15));
    caption(LinkKeysFrame, ItemKindWord(4, true).Text);
    lookChanged();
}

// Restores the user's list view before the first clearing. The stored text counts by its first
// character if that is a digit: "1" gives view 1, while "7" is passed on but SetCylinderView
// ignores it and the default view 0 stays. Neither storing nor refreshing is asked for here, as
// the value was just read.
void TFrameCyls::SetupFrame()
{
    ActiveSheet = LinkDoorsSheet;
    int mode = 0;
    if (TMiniDB* base = db(); base && gUserAuth && gUserAuth->userId() != 0) {
        const std::string value = base->getIniValue(gUserAuth->userId(), "CylName");
        if (!value.empty() && value[0] >= '0' && value[0] <= '9')
            mode = value[0] - '0';
    }
    SetCylinderView(mode, false, false);
    ClearItem();
    ApplyLanguage();
}

// Chooses how cylinders are named in lists by installing one of two formatters for their kind. The
// formatter belongs to the database, not to this page, so a change affects other views as well.
void TFrameCyls::SetCylinderView(int mode, bool store, bool refreshViews)
{
    if (mode != 0 && mode != 1)
        return;
    CylinderView = mode;
    lookChanged();
    TMiniDB* base = db();
    if (!base)
        return;
    const TListFormatter wanted = mode == 0 ? &NameWithKeySystem : &CylinderWithK603Name;
    // setFormatter hands back the formatter it replaces. Swapping the wanted one in and the old
    // one back is how the current one is found out; the real change is left to installFormatter
    // below.
    const TListFormatter installed = base->setFormatter(kKindCylinder, wanted);
    base->setFormatter(kKindCylinder, installed);
    // With the wanted formatter already in place, the method ends before both the refresh and the
    // storing of the setting.
    if (installed == wanted)
        return;
    base->installFormatter(kKindCylinder, wanted);
    if (refreshViews) {
        RefreshAllViews(false);
        // When no cylinders page is registered with the shell, this page is refreshed directly.
        if (PageFrame(pgCylinders) == nullptr)
            Refresh();
    }
    if (store && gUserAuth && gUserAuth->userId() != 0) {
        TWriteAccess access(*base);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
            return;
        }
        (void)base->setIniValue(gUserAuth->userId(), "CylName", std::to_string(mode));
    }
}

// An empty function means no filtering.
TListFilterFn TFrameCyls::ListFilter() const
{
    if (!OnlyWithoutKeys)
        return {};
    return &CylinderWithoutKeysFilter;
}

void TFrameCyls::ViewOnlyCylsWithoutKeys1Click(bool checked)
{
    // The flag must be set before the list is refilled, because ListFilter decides by it.
    OnlyWithoutKeys = checked;
    lookChanged();
    if (view())
        view()->fillList();
}

// Whether the item is enabled follows the selection in the list, while its check mark follows the
// shown cylinder's "dnl".
TCylsMenuLook TFrameCyls::CylsPopupLook()
{
    TCylsMenuLook look;
    look.base = ListPopupPopup();
    look.cannotKeysEnabled = SelectedListId() != 0;
    TMiniDB* base = db();
    look.cannotKeysChecked = CurrentId != 0 && base && dnlHasKeys(base->getField(CurrentId, "dnl"));
    look.countCaption = CoreTextParam(102, std::to_string(ListedCount()));
    return look;
}

void TFrameCyls::CylCannotKeys1Click()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base || RightDenied(gUserAuth, UserCanEditSystems))
        return;
    // The id is copied first, so the reload and the message below keep to the same cylinder even
    // if CurrentId changes.
    const std::int32_t id = CurrentId;
    bool added = false;
    {
        TWriteAccess access(*base, view() ? view()->waitParent() : nullptr);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
            return;
        }
        // The data is reloaded under the write access and before "dnl" is read. The toggle thus
        // starts from the stored state, not from an older copy in memory that may lack another
        // user's change.
        base->releaseCurrent();
        (void)base->reloadDB();
        TRecordLock lock(*base, id, true, access);
        if (!lock.locked())
            return;
        {
            TUpdateBracket update(*base);
            base->setField(id, "dnl", toggledDnl(base->getField(id, "dnl"), added));
        }
    }
    std::string message = FrameCylsText(7);
    // The note that existing keys are kept is added just when the mark was set and the cylinder
    // has key links; clearing the mark gives the short message.
    if (added && base->hasLinks(id, 4))
        message += "\r\n" + FrameCylsText(32);
    (void)showInfo(message);
}

// A missing entry and a text that does not start with a number both give 0, which is also what
// ClearItem sets.
std::int32_t TFrameCyls::selectedKeySystem() const
{
    const auto found = Values.find("ks");
    return found == Values.end() ? 0 : std::atoi(found->second.c_str());
}

// The doors frame gets 0 in place of a locking system; groups and keys get the given one.
void TFrameCyls::setLinkFramesRecord(std::int32_t keySystem)
{
    LinkDoorsFrame.SetOwnerRecord(CurrentId, 0);
    LinkGroupsFrame.SetOwnerRecord(CurrentId, keySystem);
    LinkKeysFrame.SetOwnerRecord(CurrentId, keySystem);
}

// All three frames receive the record and the selected system before the clicked one enters link
// editing, since its candidates are built from them. If the database lock test fails, nothing has
// been changed yet.
bool TFrameCyls::LinkEdBtnClick(TLinkingFrame& frame)
{
    if (!TestDatabaseLock())
        return false;
    // The locking system is fixed for the rest of this edit: the candidates offered depend on it.
    KeySystemEnabled = false;
    for (TLinkingFrame* link : LinkFrames)
        link->SetOwnerRecord(CurrentId, selectedKeySystem());
    frame.EnterLinkEdit();
    frame.StartLinkEdit(0);
    lookChanged();
    return true;
}

void TFrameCyls::EnterViewMode()
{
    KeySystemEnabled = false;
    TFrameMother::EnterViewMode();
}

// Each edit starts with the locking system open to change and the link lists in view mode;
// LinkEdBtnClick reverses both once a list is edited.
void TFrameCyls::EnterEditMode()
{
    KeySystemEnabled = true;
    TFrameMother::EnterEditMode();
    for (TLinkingFrame* frame : LinkFrames)
        frame->ShowViewMode(true);
}

// A filled list is enough even with no cylinder shown, as Print can also output the listed ones.
bool TFrameCyls::PrintVisible() const
{
    return CurrentId != 0 || ListedCount() > 0;
}

// The base clears first, then the values this page needs are set, so "ks" ends as "0" and not as
// missing. m_enteringNew is reset here, so a new item must be marked after the clearing, as
// PrepareNewItem does.
void TFrameCyls::ClearItem()
{
    TFrameMother::ClearItem();
    m_enteringNew = false;
    Values["ks"] = "0";
    CountText.clear();
    PinText.clear();
    LockTypes = kLockTypeEntries;
    // The rows point into Holdings, so both are replaced together; a row left over would hold a
    // dangling pointer.
    Holdings.reset();
    OwnerRows.assign(1, THoldingRow{});
    SelectedOwnerRow = 0;
    valuesChanged();
}

void TFrameCyls::ReadValues(std::int32_t id)
{
    TFrameMother::ReadValues(id);
    TMiniDB* base = db();
    if (!base)
        return;
    // The older field "total" wins over "ccnt" if it is filled: "12" and "10" show 12, an empty
    // "total" and "10" show 10. WriteFields empties "total", so after a save "ccnt" counts.
    const std::string total = base->getField(id, "total");
    Values["ccnt"] = total.empty() ? base->getField(id, "ccnt") : total;
    CountText = Values["ccnt"].empty() ? std::string() : std::to_string(CylinderAvailable(id, false));
    LockTypes = kLockTypeEntries;
    // A stored type outside the offered ones, such as "X", is appended as a further entry so that
    // the combo can show it and a save keeps it. The list is reset first, or entries of earlier
    // cylinders would pile up.
    if (std::find(LockTypes.begin(), LockTypes.end(), Values["k605"]) == LockTypes.end())
        LockTypes.push_back(Values["k605"]);
    PinText = LocksmithValue(id, "cp");
}

void TFrameCyls::WriteFields(std::int32_t id)
{
    TFrameMother::WriteFields(id);
    TMiniDB* base = db();
    // The older form of the total is moved into "ccnt" by every save.
    base->setField(id, "total", "");
    // An empty pin text is written only over a stored one, to clear it; when both are empty, no
    // locksmith entry is touched.
    if (LocksmithDB && (!PinText.empty() || !LocksmithValue(id, "cp").empty()))
        (void)SetLocksmithValue(id, "cp", PinText);
}

// The quantity typed is the total the save writes (the older "total" goes).
void TFrameCyls::AddStockChange(TCylinderStockChange& change)
{
    change.setTotal(CurrentId, Values["ccnt"]);
}

// Names must be unique within a locking system, so the same name may occur in two systems.
// Returning nullopt accepts the name.
std::optional<std::string> TFrameCyls::NameRefusal(const std::string&, const std::string& fullName)
{
    TMiniDB* base = db();
    const std::int32_t system = selectedKeySystem();
    // Builds the stored name in the form of fullName: "A1" with the second name "Nord" gives "A1
    // [Nord]", without one just "A1". The two are compared as texts, so both forms must stay
    // alike.
    const auto storedName = [&] {
        const std::string second = trimStr(base->getField(CurrentId, "n2"));
        return trimStr(base->getField(CurrentId, "n")) + (second.empty() ? "" : " [" + second + "]");
    };
    // An unchanged name in an unchanged system passes without the search, so a cylinder whose name
    // was already a duplicate can still have its other fields saved.
    if (CurrentId != 0 && base && storedName() == fullName && base->getKeySystemInt(CurrentId) == system)
        return std::nullopt;
    if (FindByDisplayNameInKeySystem(fullName, kKindCylinder, system, CurrentId) == 0)
        return std::nullopt;
    return FrameCylsText(2) + "\r" + FrameCylsText(3);
}

void TFrameCyls::ShowItem(std::int32_t id)
{
    TFrameMother::ShowItem(id);
    // The base may end without showing the wanted record; the links and holdings are then not
    // loaded for it.
    if (id == 0 || CurrentId != id)
        return;
    LinkDoorsFrame.SetOwnerRecord(id, 0);
    LinkDoorsFrame.ShowLinks();
    LinkDoorsFrame.FillHouseFilter();
    FillOwnersGrid();
    valuesChanged();
}

// Goes through the linked doors and compares each with the record the doors page is editing. One
// match refuses the edit with a notice.
bool TFrameCyls::MayEdit()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base)
        return false;
    // A door the doors page edits right now is saved or cancelled there first.
    TItemList doors;
    base->getLinks(CurrentId, 3, doors);
    for (TItemValue door : doors) {
        const IPageView* page = PageFrame(pgDoors);
        if (page && page->editing() && page->currentId() == static_cast<std::int32_t>(door)) {
            (void)showInfo(FrameCylsText(5));
            return false;
        }
    }
    return true;
}

bool TFrameCyls::BeginEdit()
{
    if (!TFrameMother::BeginEdit())
        return false;
    // The pin text is read again after the base has begun the edit, so the edit starts from the
    // stored value and not from the one loaded when the cylinder was shown.
    PinText = LocksmithValue(CurrentId, "cp");
    valuesChanged();
    return true;
}

// A new cylinder starts in the locking system of the last new one that was saved, which helps when
// entering a series. The frames get the same system so that their lists fit it.
void TFrameCyls::PrepareNewItem()
{
    m_enteringNew = true;
    Values["ks"] = std::to_string(LastKeySystem);
    setLinkFramesRecord(LastKeySystem);
    for (TLinkingFrame* frame : LinkFrames) {
        frame->ShowViewMode(true);
        frame->FillHouseFilter();
    }
}

std::string TFrameCyls::doorsWithFurtherCylinders(std::int32_t id) const
{
    TMiniDB* base = db();
    if (!base)
        return {};
    TItemList doors;
    base->getLinks(id, 3, doors);
    std::string lines;
    for (TItemValue door : doors)
        if (base->countLinks(static_cast<std::int32_t>(door), kKindCylinder) > 1)
            lines += "\r" + base->getDisplayName(static_cast<std::int32_t>(door));
    return lines;
}

TSaveResult TFrameCyls::SaveBtnClick()
{
    // Read before the base saves, because saving ends the edit and with it the frame's link
    // editing.
    const bool doorsEdited = LinkDoorsFrame.LinkEditMode;
    DoorsNotice.clear();
    const TSaveResult result = TFrameMother::SaveBtnClick();
    // A save that did not go through leaves m_enteringNew set, so the next successful attempt
    // still records the locking system for the following new cylinder.
    if (result != TSaveResult::Saved)
        return result;
    if (m_enteringNew)
        LastKeySystem = selectedKeySystem();
    m_enteringNew = false;
    if (doorsEdited)
        if (const std::string lines = doorsWithFurtherCylinders(CurrentId); !lines.empty()) {
            DoorsNotice = FrameCylsText(6) + lines;
            (void)showInfo(DoorsNotice);
        }
    InfoItemRestrictedForUser(CurrentId);
    return result;
}

bool TFrameCyls::Print(bool preselectSpreadsheet)
{
    TRecordListPrint print;
    print.recordKind = kKindCylinder;
    print.shownCaption = FrameCylsText(48);
    print.listCaption = FrameCylsText(49);
    print.placeholderTitle = TextCylinders().Text;
    print.failureText = "Err #54t";
    print.current = CurrentId;
    // Both the shown cylinder and the listed ones are passed on; the two captions above name that
    // choice.
    print.listed = ListedIds();
    print.preselectSpreadsheet = preselectSpreadsheet;
    return PrintRecordList(db(), print, LastTemplate);
}

// ---- holdings and actions ----

void TFrameCyls::FillOwnersGrid()
{
    // Old rows point into the old list, so both go together and the selection returns to the first
    // row.
    Holdings.reset();
    OwnerRows.clear();
    SelectedOwnerRow = 0;
    if (CurrentId != 0 && db()) {
        Holdings = LoadHoldersOf(CurrentId, 0, true);
        Holdings->sortByDate();
        for (const auto& holding : *Holdings) {
            THoldingRow row;
            row.holder = HolderDisplayText(THolderRef{holding->holderType, holding->holderId});
            row.quantity = holding->quantity;
            row.date = isoDateToDisplayText(holding->date);
            row.remark = holding->remark;
            // A borrowed pointer: Holdings keeps ownership, and the pointer is good until the next
            // FillOwnersGrid or ClearItem.
            row.holding = holding.get();
            OwnerRows.push_back(std::move(row));
        }
    }
    if (OwnerRows.empty())
        OwnerRows.resize(1);
    valuesChanged();
}

// Null for an index outside the rows and for the empty placeholder row, so callers need just one
// test. The result must not be kept across a refill of the grid.
const TOwnerInfo* TFrameCyls::SelectedHolding() const
{
    if (SelectedOwnerRow < 0 || SelectedOwnerRow >= static_cast<int>(OwnerRows.size()))
        return nullptr;
    return OwnerRows[static_cast<std::size_t>(SelectedOwnerRow)].holding;
}

// The look depends on the selection alone; rights and edit state are tested when an item is
// clicked.
TOwnersMenuLook TFrameCyls::OwnersPopupPopup() const
{
    TOwnersMenuLook look;
    look.retireEnabled = CurrentId != 0;
    look.receiptEnabled = SelectedHolding() != nullptr;
    look.notDamagedEnabled = look.receiptEnabled;
    return look;
}

void TFrameCyls::defectCyls1Click()
{
    if (CurrentId == 0 || RightDenied(gUserAuth, UserCanEditSystems))
        return;
    // Retiring is refused while an edit is open, and the user gets a message instead.
    if (EditState != esView) {
        (void)showInfo(CoreText(32));
        return;
    }
    if (IHandoverWindows* handover = serviceOrNotice<IHandoverWindows>())
        handover->RetireCylinder();
}

bool TFrameCyls::PrintReceipt1Click()
{
    const TOwnerInfo* holding = SelectedHolding();
    // A holder type whose action is 0 has no receipt, so nothing is printed for it.
    if (!holding || CurrentId == 0 || ActionOfCopyState(holding->holderType) == 0)
        return false;
    return PrintHoldingReceipt(CurrentId, *holding);
}

// Removing a defect or loss changes the cylinder's stock: it needs the right to edit locking systems, and the
// removal is written by the one writer of holdings under the write access.
bool TFrameCyls::NotDamaged1Click()
{
    const TOwnerInfo* holding = SelectedHolding();
    if (!holding || CurrentId == 0 || RightDenied(gUserAuth, UserCanEditSystems))
        return false;
    // Showing the cylinder again afterwards would throw away what the editor holds.
    if (EditState != esView) {
        ShowFinishInputFirstMsg();
        return false;
    }
    if (askYesCancel(FrameCylsText(8)) != mrYes)
        return false;
    const std::int32_t id = CurrentId;
    char* end = nullptr;
    const long long quantity = std::strtoll(holding->quantity.c_str(), &end, 10);
    // The whole text must be a number: "3" books a change of -3, whereas "3x" or an empty quantity
    // books 0 and leaves the entry to be identified by its other values.
    const bool number = !holding->quantity.empty() && end && *end == '\0';
    std::string guid;
    const bool changed = ChangeHolding(guid, id, true, THolderRef{holding->holderType, holding->holderId},
                                       number ? -quantity : 0, todayPacked(), 0, "", holding->documentNumber,
                                       holding->copyId, "", "", holding->cabinetId, holding->guid);
    // This rebuilds Holdings, so the holding pointer is dangling from here on; all of its values
    // were used above. The grid is reloaded even if the change failed.
    ShowItem(id);
    return changed;
}

void TFrameCyls::LockLabelClick(bool withLength)
{
    TKeyBoxPreset preset;
    preset.category = kKindCylinder;
    const std::int32_t system = selectedKeySystem();
    // The largest number is passed only when no cylinder is shown and no system is selected. A
    // shown cylinder without a system passes 0, so the two cases stay distinct for the stock
    // overview.
    preset.keySystem = system == 0 && CurrentId == 0 ? std::numeric_limits<std::int32_t>::max() : system;
    preset.lockCode = cylsExactPhrase(trimStr(Values["k603"]));
    if (withLength)
        preset.lengthText = cylsExactPhrase(trimStr(Values["len"]));
    // The stock overview tests its own rights.
    if (IHandoverWindows* handover = serviceOrNotice<IHandoverWindows>())
        (void)handover->ShowKeyBoxForm(preset);
}

// Opens the pinning editor on the current pin text. The result is just held in PinText;
// WriteFields stores it with the cylinder, which is why an edit must be open first.
void TFrameCyls::PinsLabelClick()
{
    if (!LocksmithDB || !LocksmithDB->isOpen()) {
        (void)showInfo(FrameCylsText(9));
        return;
    }
    // Beginning the edit reloads PinText, so the editor below gets the stored value. A refused
    // edit ends the action.
    if (EditState == esView && !BeginEdit())
        return;
    IHandoverWindows* handover = serviceOrNotice<IHandoverWindows>();
    if (!handover)
        return;
    const std::string result = handover->EditPinning(CurrentId, PinText);
    // An empty result leaves the pin text as it was, so this path cannot clear it.
    if (!result.empty()) {
        PinText = result;
        valuesChanged();
    }
}
