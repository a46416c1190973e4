/*
 * Runs the display side of the keys page: it fills the editor from the data, switches between view
 * and edit mode and chooses the list filters and the name format. A record enters the page through
 * ShowItem and leaves it through ClearItem; both set CurrentId before EnterViewMode, which derives
 * the ring look and the buttons from it, and both tell the view and then Parts at the end. The
 * current key and the edit mode are copied to viewState() along the way. Refresh refills the list
 * and shows the record again, but leaves typed input alone while the page edits.
 */
#include "frames/FrameKeysUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/LocksmithDB.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/RecordNames.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace
{

// Built on the first call and kept from then on. Callers name a text by its number, as
// KeysPageSpec does with 1, 2 and 4, so a new text takes a free number and an existing one keeps
// its own. "#13#" marks a line break, which PageTableText turns into CR.
TLngUnitTexts& keysTexts()
{
    static TLngUnitTexts table(
        "FrameKeys",
        {{1, "Dieser Schlüssel wurde zwischenzeitlich gelöscht#13#und kann nicht mehr bearbeitet werden."},
         {2, "Es gibt bereits einen Schlüssel mit diesem Namen."},
         {4, "Dieser Schlüssel war bereits gelöscht."},
         {5, "Der Schlüssel kann nicht gelöscht werden#13#solange er einem Besitzer zugeordnet ist."},
         {6, "Schlüssel \"%1\" wirklich löschen?"},
         {8, "Die Besitzerliste enthält keine Daten zum Drucken."},
         {9, "Besitzer des Schlüssels %1"},
         {11, "nur der angezeigte Schlüssel"},
         {12, "die in der Liste angezeigten Schlüssel"},
         {13, "Liste aller Besitzer"},
         {14, "Liste aller Besitzer von"},
         {16, "Ein Generalhauptschlüssel (GHS) schließt alle Zylinder einer Schließanlage.#13#Deshalb werden "
              "automatisch alle zugehörigen Türen als schließbar gekennzeichnet."},
         {17, "Dem Bund sind noch Schlüssel zugeordnet."},
         {18, "Die verfügbare Anzahl weicht von der Eingabe bei den Schränken ab (Summe %1)."},
         {19, "Geben Sie bei der Neuanlage nur#13#die Gesamtzahl der Exemplare ein (rechts)."},
         {20, "Die verfügbare Anzahl ändert sich#13#automatisch z.B. bei der Schlüsselausgabe."},
         {21, "Die Gesamtzahl weicht von der Eingabe bei den Schränken ab (Summe %1)."},
         {24, "Bitte beenden Sie zuerst die Eingabe auf der Schränke-Karteikarte."},
         {25, "am Bund enthaltene Schlüssel"},
         // Captions the page sets in code.
         {101, "Schlüssel-Liste"},
         {102, "für"},
         {103, "Schlüssel passt zu den Türen ..."},
         {104, "schließt einzelne Zylinder ..."},
         {105, "schließt gesamte Gruppe ..."},
         {106, "mit Türen verknüpfen"},
         {107, "mit Zylindern verknüpfen"},
         {108, "mit Gruppen verknüpfen"},
         {109, "von insgesamt"},
         {110, "max."},
         {111, "Schlüssel am Bund"},
         {112, "Bestand / Gesamtmenge"},
         {113, "Schließung"}});
    return table;
}

// Binds the history lines to the store's writers. What the writers answer is dropped, so a caller
// cannot tell from these functions whether a line was recorded.
TKeysHistory keysStoreHistory()
{
    TKeysHistory history;
    history.logNew = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                        std::string_view stock) { (void)HistoryLogNew(change, kind, id, name, stock); };
    history.logRename = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view oldName,
                           std::string_view name) { (void)HistoryLogRename(change, kind, id, oldName, name); };
    history.logTotal = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name,
                          std::int64_t delta,
                          std::string_view stock) { (void)HistoryLogTotal(change, kind, id, name, delta, stock); };
    history.logDelete = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name) {
        (void)HistoryLogDelete(change, kind, id, name);
    };
    return history;
}

// The integer of a trimmed text; nullopt for anything else (also an empty text).
std::optional<std::int64_t> integerOf(const std::string& text)
{
    const std::string t(trimBlanks(text));
    // An empty text must not pass as 0: KeyStockOnSave keeps the stored total for "no number" but
    // writes a typed 0.
    if (t.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older error would make a good
    // number fail.
    errno = 0;
    const long long value = std::strtoll(t.c_str(), &end, 10);
    // The whole text has to be consumed: "12" gives 12, "12a" stops at the "a" and gives nullopt,
    // and a number beyond 64 bits sets errno.
    if (errno != 0 || end == nullptr || *end != '\0')
        return std::nullopt;
    return value;
}

// The client's settings ask for a minimum stock of keys.
bool minStockOn()
{
    TMiniDB* base = MainDB;
    if (!base || !base->isOpen())
        return false;
    const std::int32_t settings = base->findSettingsRecord();
    return settings != 0 && !base->getField(settings, "MinStkKeys").empty();
}

} // namespace

std::string FrameKeysText(int n)
{
    return PageTableText(keysTexts(), n);
}

std::string FrameKeysText1(int n, const std::string& s)
{
    return PageTableText1(keysTexts(), n, s);
}

// Describes the page to TFrameMother. The name has to stay the first field, because
// fullNameOfValues takes the front entry as the name and adds "n2" in brackets. "kc" and "min" are
// not among the fields, so the constructor and ReadValues of TFrameKeys look after them. The text
// numbers point into keysTexts.
TPageSpec KeysPageSpec()
{
    TPageSpec spec;
    spec.page = pgKeys;
    spec.itemKind = kKindKey;
    spec.rightsArea = UserCanEditKeys;
    // The inputs bound to widgets; the save writes them itself, in the order of the key record.
    spec.fields = {{"n", TInputRole::Text},    {"ks", TInputRole::KeySystem}, {"n2", TInputRole::Text},
                   {"area", TInputRole::Text}, {"kt", TInputRole::Text},      {"k603", TInputRole::Text},
                   {"cnt", TInputRole::Text},  {"total", TInputRole::Text},   {"r", TInputRole::Memo}};
    spec.secondNameField = "n2";
    spec.text = &FrameKeysText;
    spec.deletedMeanwhileText = 1;
    spec.duplicateNameText = 2;
    spec.alreadyDeletedText = 4;
    spec.saveLogLine = "User clicked SAVE Key";
    return spec;
}

// Returned by reference, so single functions can be replaced. resetKeysHistory assigns into the
// same object, which keeps references taken earlier valid.
TKeysHistory& keysHistory()
{
    static TKeysHistory history = keysStoreHistory();
    return history;
}

void resetKeysHistory()
{
    keysHistory() = keysStoreHistory();
}

std::int32_t KeysPageUser()
{
    // The user of gUserAuth goes first; without one, or with an id of 0 or below, the id kept in
    // the view state counts.
    if (gUserAuth && gUserAuth->userId() > 0)
        return gUserAuth->userId();
    return viewState().LoggedInUserId();
}

bool KeyInUsersCabinets(std::int32_t id)
{
    TMiniDB* base = MainDB;
    // Without data or without gUserAuth the key does not pass, so a filtered list comes out empty
    // rather than unfiltered.
    if (!base || !gUserAuth)
        return false;
    TItemList cabinets;
    base->getLinks(id, 8, cabinets);
    return cabinets.count() > 0 && gUserAuth->HasAssignedItem(cabinets);
}

bool KeyRingOnly(std::int32_t id)
{
    TMiniDB* base = MainDB;
    return base && base->getClass(id) == kKindKeyRing;
}

// Works out what a save writes without touching the data. A total that is negative or no number
// falls back to the stored one, which makes delta 0. Otherwise the available count moves with the
// total: stored total 5, typed total 8 and count 3 give delta 3 and count 6, so the two pieces
// that were not available stay that way.
TKeyStock KeyStockOnSave(bool newRecord, const std::string& totalText, const std::string& countText,
                         const std::string& storedTotal)
{
    TKeyStock stock;
    const std::optional<std::int64_t> typed = integerOf(totalText);
    stock.total = typed && *typed >= 0 ? std::string(trimBlanks(totalText)) : storedTotal;
    // All pieces of a new key start as available, so the typed count is ignored and delta stays 0.
    if (newRecord) {
        stock.count = stock.total;
        return stock;
    }
    stock.delta = integerOf(stock.total).value_or(0) - integerOf(storedTotal).value_or(0);
    // With an unchanged total the typed count is kept as text, even an empty one. A changed total
    // needs it as a number, and an unreadable count is then taken as 0.
    if (stock.delta == 0)
        stock.count = std::string(trimBlanks(countText));
    else
        stock.count = std::to_string(integerOf(countText).value_or(0) + stock.delta);
    return stock;
}

// ---- the page ----

TFrameKeys::TFrameKeys() : TFrameMother(KeysPageSpec())
{
    LinkDoorsFrame.LinkKind = 3;
    LinkDoorsFrame.ShowHouseFilter = true;
    LinkCylsFrame.LinkKind = 6;
    LinkGroupsFrame.LinkKind = 7;
    // These point at members of this very object, so they hold only as long as it stays at its
    // address. Their order is also the order in which takeEnteredInput collects the link choices.
    LinkFrames = {&LinkDoorsFrame, &LinkCylsFrame, &LinkGroupsFrame};
    for (TLinkingFrame* frame : LinkFrames)
        frame->HasTab = true;
    // The base makes entries only for the fields of the spec. These two are created here, so the
    // loop in ClearItem finds them as well.
    Values["kc"];
    Values["min"];
}

TFrameKeys::~TFrameKeys()
{
    // The program-wide state outlives the page only as "no key".
    if (viewState().CurrentKeyId() == CurrentId)
        viewState().setCurrentKeyId(0);
    viewState().setKeyEditMode(kKeyViewMode);
}

// Once there is a record, its own class decides, even in new-record mode; NewKind counts before
// that or without data. Any class other than the key ring is treated as a key.
std::uint8_t TFrameKeys::CurrentKind() const
{
    if (EditState == esNew && CurrentId == 0)
        return NewKind;
    TMiniDB* base = db();
    if (CurrentId == 0 || !base)
        return EditState == esNew ? NewKind : std::uint8_t{kKindKey};
    return base->getClass(CurrentId) == kKindKeyRing ? kKindKeyRing : kKindKey;
}

void TFrameKeys::SetupFrame()
{
    CurrentId = 0;
    LastKeySystem = 0;
    NewKind = kKindKey;
    ActiveSheet = kDoorsSheet;
    // Only sets the name format: the loaded mode is neither stored again nor followed by a refresh
    // of all views. ClearItem then brings the page into view mode.
    LoadKeyListView();
    ClearItem();
    ApplyLanguage();
}

void TFrameKeys::ApplyLanguage()
{
    const auto caption = [](TLinkingFrame& frame, const std::string& text) {
        // A caption counts as marked when marking it again changes nothing. The mark is read from
        // the old text and carried to the new one, so a change of language keeps it; an empty
        // caption counts as unmarked.
        const bool marked = MarkedTabCaption(frame.TabCaption, true) == frame.TabCaption && !frame.TabCaption.empty();
        frame.TabCaption = MarkedTabCaption(text, marked);
    };
    caption(LinkDoorsFrame, ItemKindWord(3, true).Text);
    caption(LinkCylsFrame, TextCylinders().Text);
    caption(LinkGroupsFrame, ItemKindWord(7, true).Text);
    lookChanged();
    if (Parts)
        Parts->languageApplied();
}

void TFrameKeys::updateButtons()
{
    const bool view = EditState == esView;
    // Resets the whole look, enabled included, so a transfer button disabled without a key does
    // not carry that into the next mode.
    for (TButtonLook& button : Look.buttons)
        button = TButtonLook{};
    if (view) {
        Look.buttons[NewBtn].visible = true;
        Look.buttons[EdBtn].visible = CurrentId != 0;
        Look.buttons[KillBtn].visible = CurrentId != 0;
        Look.buttons[JournalBtn].visible = CurrentId != 0;
        Look.buttons[PrintBtn].visible = PrintVisible();
        Look.buttons[TransferBtn].visible = true;
        Look.buttons[TransferBtn].enabled = CurrentId != 0;
        KeysLook.stampVisible = CurrentId != 0;
    } else {
        Look.buttons[SaveBtn].visible = true;
        Look.buttons[CancelBtn].visible = true;
    }
}

// Replaces the base's version without calling it. EditState is set first, because CurrentIsRing
// and updateButtons read it, and CurrentId must already be the record to show. A record lock is
// not given back here; that is left to the caller.
void TFrameKeys::EnterViewMode()
{
    EditState = esView;
    viewState().setKeyEditMode(kKeyViewMode);
    Look.listEnabled = true;
    Look.inputsEditable = false;
    KeysLook.isRing = CurrentIsRing();
    KeysLook.countsGreyed = false;
    KeysLook.systemEnabled = true;
    KeysLook.inventoryHint = false;
    KeysLook.cutsVisible = LocksmithDB != nullptr && LocksmithDB->isOpen();
    KeysLook.minStockVisible = minStockOn();
    updateButtons();
    // The ring's sheet is shown for rings only, so a plain key moves back to the doors sheet.
    if (!KeysLook.isRing && ActiveSheet == kRingKeysSheet)
        ActiveSheet = kDoorsSheet;
    lookChanged();
    if (Parts)
        Parts->viewModeEntered();
}

void TFrameKeys::EnterEditMode()
{
    EnterEditMode(esEditing);
}

// Serves both esEditing and esNew. The mode has to be stored first, because CurrentKind answers
// NewKind for a new record only once EditState says esNew.
void TFrameKeys::EnterEditMode(int mode)
{
    EditState = mode;
    viewState().setKeyEditMode(mode);
    Look.listEnabled = false;
    Look.inputsEditable = true;
    KeysLook.isRing = CurrentIsRing();
    TMiniDB* base = db();
    // A split copy's total comes from its mother.
    KeysLook.countsGreyed = KeysLook.isRing || (CurrentId != 0 && base && base->motherOf(CurrentId) != 0);
    // Set again at each start, since editing links switches it off.
    KeysLook.systemEnabled = true;
    KeysLook.cutsVisible = LocksmithDB != nullptr && LocksmithDB->isOpen();
    KeysLook.minStockVisible = minStockOn();
    updateButtons();
    if (KeysLook.isRing)
        ActiveSheet = kRingKeysSheet;
    // A ring's frames get false, the value ShowItem uses for mere display; a plain key's frames
    // get true.
    for (TLinkingFrame* frame : LinkFrames)
        frame->ShowViewMode(!KeysLook.isRing);
    lookChanged();
    if (Parts)
        Parts->editModeEntered(mode);
}

void TFrameKeys::ClearItem()
{
    CurrentId = 0;
    viewState().setCurrentKeyId(0);
    // A stopped save belongs to the record that is now left, so a later save must not carry on
    // with it.
    m_createdPending = false;
    m_pendingDelta = 0;
    for (auto& [code, value] : Values)
        value.clear();
    // These two hold numbers in which 0 means none, so they may not stay empty like the other
    // values.
    Values["ks"] = "0";
    Values["kt"] = "0";
    if (CabRows)
        CabRows->clear();
    EnterViewMode();
    for (TLinkingFrame* frame : LinkFrames) {
        frame->SetOwnerRecord(0, 0);
        frame->ClearLinks();
    }
    valuesChanged();
    if (Parts)
        Parts->keyCleared();
}

void TFrameKeys::ReadValues(std::int32_t id)
{
    TMiniDB* base = db();
    if (!base)
        return;
    Values["n"] = base->getField(id, "n");
    Values["n2"] = base->getField(id, "n2");
    Values["area"] = base->getField(id, "area");
    Values["ks"] = std::to_string(base->getKeySystem(id));
    const std::optional<std::int64_t> type = integerOf(base->getField(id, "kt"));
    // Only the entries 1 to 9 survive: "5" stays 5, while "10", "-1" and "abc" become the empty
    // entry 0.
    Values["kt"] = std::to_string(type && *type > 0 && *type < kKeyTypeEntries ? *type : 0);
    Values["k603"] = base->getField(id, "k603");
    Values["kc"] = LocksmithValue(id, "kc");
    Values["cnt"] = base->getField(id, "cnt");
    Values["min"] = base->getField(id, "min");
    Values["total"] = base->getField(id, "total");
    Values["r"] = base->getField(id, "r");
}

// CurrentId must be set before the call, as it becomes the owner of the frames' links.
void TFrameKeys::setLinkFramesKeySystem(std::int32_t keySystem)
{
    for (TLinkingFrame* frame : LinkFrames)
        frame->SetOwnerRecord(CurrentId, keySystem);
}

// Differs from the base's version: MayShow is not asked, and the cabinet rows, the program-wide
// key id and the pending save are handled too. Without data the page stays as it was. The frames
// get owner and key system before ShowLinks, so that the links belong to the new key.
void TFrameKeys::ShowItem(std::int32_t id)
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
    CurrentId = id;
    viewState().setCurrentKeyId(id);
    m_createdPending = false;
    m_pendingDelta = 0;
    ReadValues(id);
    if (CabRows)
        CabRows->load(id);
    EnterViewMode();
    setLinkFramesKeySystem(base->getKeySystem(id));
    for (TLinkingFrame* frame : LinkFrames) {
        frame->ShowViewMode(false);
        frame->ShowLinks();
    }
    LinkDoorsFrame.FillHouseFilter();
    valuesChanged();
    if (Parts)
        Parts->keyShown(id);
}

TListFilterFn TFrameKeys::ListFilterA() const
{
    return OnlyBunches ? TListFilterFn(&KeyRingOnly) : TListFilterFn();
}

// "saco" is read anew at each call, so a change takes effect as soon as the view asks again. No
// user, or one without an entry there, gets an empty filter.
TListFilterFn TFrameKeys::ListFilterB() const
{
    TMiniDB* base = db();
    const std::int32_t user = KeysPageUser();
    if (!base || user == 0 || trimBlanks(base->getField(user, "saco")).empty())
        return {};
    return &KeyInUsersCabinets;
}

void TFrameKeys::Refresh()
{
    TMiniDB* base = db();
    if (!base || !base->isOpen())
        return;
    lookChanged(); // the list's filters follow the user's "saco"
    if (view())
        view()->fillList();
    // While the page edits, only the choices of the cabinet rows are read again; showing the
    // record would overwrite the typed values.
    if (EditState != esView) {
        if (CabRows)
            CabRows->refillChoices();
    } else {
        ShowCurrentAgain();
    }
    DbChangeCount = base->changeCounter();
    if (Parts)
        Parts->refreshed();
}

bool TFrameKeys::SelectKey(std::int32_t id)
{
    return SelectListedItem(id);
}

void TFrameKeys::RedisplayKey()
{
    if (EditState == esView)
        ShowItem(CurrentId);
}

void TFrameKeys::SetKeyListView(int mode, bool store, bool refreshAll)
{
    if (mode < 0 || mode > 2)
        mode = 0;
    KeyListView = mode;
    lookChanged();
    TMiniDB* base = db();
    if (!base)
        return;
    const TListFormatter wanted = mode == 0 ? &KeyDetailName : mode == 1 ? &KeyWithK603Name : &KeyWithAreaName;
    // The installed formatter is found by swapping: setFormatter hands back the former one, and
    // the next line puts it in place again. If it is already the wanted one, the method ends there
    // and does not store the mode for the user either.
    const TListFormatter installed = base->setFormatter(kKindKey, wanted);
    base->setFormatter(kKindKey, installed);
    if (installed == wanted)
        return;
    base->installFormatter(kKindKey, wanted);
    if (refreshAll) {
        RefreshAllViews(false);
        if (PageFrame(pgKeys) == nullptr)
            Refresh();
    }
    const std::int32_t user = KeysPageUser();
    if (store && user != 0)
        (void)base->setIniValueLocked(user, "KeyName", std::to_string(mode));
}

void TFrameKeys::LoadKeyListView()
{
    TMiniDB* base = db();
    const std::int32_t user = KeysPageUser();
    if (!base || !base->isOpen())
        return;
    int mode = 0;
    if (user != 0) {
        const std::string value = base->getIniValue(user, "KeyName");
        // Only the first character is read: "2" gives 2, "x" or an empty setting leaves 0, and "7"
        // gets through here but is turned into 0 by SetKeyListView.
        if (!value.empty() && value[0] >= '0' && value[0] <= '9')
            mode = value[0] - '0';
    }
    SetKeyListView(mode, false, false);
}

void TFrameKeys::ShowOnlyBunches1Click(bool checked)
{
    // Flag and look change before fillList, so the refill already works with the new ListFilterA.
    OnlyBunches = checked;
    lookChanged();
    if (view())
        view()->fillList();
}

bool TFrameKeys::PrintVisible() const
{
    // Without a current key the button still serves the list, so one listed entry is enough.
    return CurrentId != 0 || ListedCount() > 0;
}
