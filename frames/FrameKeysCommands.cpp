// The keys page's editor commands: new key or key ring, editing, the save with its stock arithmetic, cancel,
// delete, duplicate, reactivate, the key-type guess and the small commands of the list popup and the editor.
#include "frames/FrameKeysUnit.h"

#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "shell/DataFileActions.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/KeyTypes.h"
#include "store/LocksmithDB.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "store/StockUnit.h"
#include "tables/ViewState.h"

#include <cstdlib>
#include <limits>

namespace
{

bool keysRightDenied(std::int32_t record)
{
    return !gUserAuth || gUserAuth->RightDeniedFor(UserCanEditKeys, record, false);
}

// The cabinets page has an input in progress: its text 24 is shown.
bool cabinetsPageEditing()
{
    if (!PageEditing(pgCabinets))
        return false;
    (void)showError(FrameKeysText(24));
    return true;
}

void showPage(int page)
{
    if (const auto& show = pageCallbacks().showPage)
        show(page, true);
}

std::string exactPhrase(const std::string& text)
{
    return text.empty() ? std::string() : "\"" + text + "\"";
}

} // namespace

std::int32_t TFrameKeys::selectedKeySystem() const
{
    const auto found = Values.find("ks");
    return found == Values.end() ? 0 : std::atoi(found->second.c_str());
}

// ---- new, edit ----

bool TFrameKeys::NewKey(std::uint8_t kind, const std::string& name, std::int32_t keySystem, std::int32_t cylinder)
{
    if (EditState != esView)
        return false;
    ReloadDatabase();
    if (RightDenied(gUserAuth, UserCanEditKeys) || cabinetsPageEditing())
        return false;
    ClearItem();
    if (view())
        view()->selectListId(0);
    NewKind = kind == kKindKeyRing ? kKindKeyRing : kKindKey;
    EnterEditMode(esNew);
    Values["total"] = "1";
    const std::int32_t system = keySystem != 0 ? keySystem : NewKind == kKindKey ? LastKeySystem : 0;
    Values["ks"] = std::to_string(system);
    setLinkFramesKeySystem(system);
    for (TLinkingFrame* frame : LinkFrames) {
        frame->FillHouseFilter();
        frame->SelectHouse(0);
    }
    if (CabRows) {
        std::int32_t cabinet = LastCabinet;
        if (cabinet == 0)
            if (TMiniDB* base = db(); base && KeysPageUser() != 0)
                cabinet = base->onlyLink(KeysPageUser(), 8);
        if (cabinet != 0)
            CabRows->preset(cabinet);
    }
    if (cylinder != 0) {
        ActiveSheet = kDoorsSheet;
        LinkCylsFrame.EnterLinkEdit();
        LinkCylsFrame.StartLinkEdit(cylinder);
    }
    Values["n"] = !name.empty() || NewKind == kKindKey ? name : CoreText(85);
    KeysLook.inventoryHint = true;
    lookChanged();
    valuesChanged();
    if (view())
        view()->focusFirstInput();
    return true;
}

bool TFrameKeys::MayEdit()
{
    if (CurrentId == 0 || keysRightDenied(CurrentId))
        return false;
    return !cabinetsPageEditing();
}

bool TFrameKeys::BeginEdit()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base)
        return false;
    if (!reloadAndLockForEditing(*base, CurrentId, view() ? view()->waitParent() : nullptr,
                                 [this] { return MayEdit(); }))
        return false;
    if (!base->isActive(CurrentId)) {
        base->unlockItem(CurrentId);
        (void)showError(FrameKeysText(1));
        return false;
    }
    m_pendingDelta = 0;
    EnterEditMode(esEditing);
    if (view())
        view()->focusFirstInput();
    return true;
}

// ---- save ----

void TFrameKeys::storeKey(std::int32_t id, bool created, const std::string& storedTotal)
{
    TMiniDB* base = db();
    const TKeyStock stock = KeyStockOnSave(created, Values["total"], Values["cnt"], storedTotal);
    base->setField(id, "n", trimStr(Values["n"]));
    base->setKeySystem(id, selectedKeySystem());
    base->setField(id, "n2", trimStr(Values["n2"]));
    base->setField(id, "area", trimStr(Values["area"]));
    const int type = std::atoi(Values["kt"].c_str());
    base->setField(id, "kt", std::to_string(type > 0 && type < kKeyTypeEntries ? type : 0));
    base->setField(id, "k603", trimStr(Values["k603"]));
    base->setField(id, "cnt", stock.count);
    base->setField(id, "total", stock.total);
    base->setField(id, "r", Values["r"]);
    // The doors of a grand master key follow from its locking system; stored door links would contradict them.
    if (type == kKeyTypeGhs) {
        std::string conflict;
        base->setLinks(conflict, id, CurrentKind(), 3, nullptr, false);
    }
    base->updateListText(id);
    if (KeysLook.cutsVisible)
        (void)SetLocksmithValue(id, "kc", trimStr(Values["kc"]));
    base->setField(id, "min", trimStr(Values["min"]));
    Values["cnt"] = stock.count;
    Values["total"] = stock.total;
    m_pendingStock = stock.count + " / " + stock.total;
    m_pendingDelta += stock.delta;
}

// A total lowered below the pieces out takes the available count below zero: asked as a handover asks it, and a
// Cancel leaves the inputs as typed.
std::optional<TSaveResult> TFrameKeys::refuseStockBelowZero(TMiniDB& base)
{
    if (CurrentId == 0 || m_createdPending)
        return std::nullopt;
    const TKeyStock stock = KeyStockOnSave(false, Values["total"], Values["cnt"], base.getField(CurrentId, "total"));
    if (stock.delta >= 0 || StockBelowZeroAccepted(CurrentId, std::atoll(stock.count.c_str())))
        return std::nullopt;
    return TSaveResult::Refused;
}

// The data file the save writes to, opened when none is open yet; null (the message shown) when it cannot be.
TMiniDB* TFrameKeys::openDataForSave()
{
    TMiniDB* base = db();
    if (base && base->isOpen())
        return base;
    if (!OpenDataFile() || !MainDB || !MainDB->isOpen()) {
        ShowCannotCreateDatabaseMsg(gPgmSet.dataPath);
        return nullptr;
    }
    return db();
}

// The cabinet rows as chosen, and a user restricted to assigned cabinets must have chosen one of them.
std::optional<TSaveResult> TFrameKeys::checkCabinetChoice(std::vector<std::int32_t>& cabinets)
{
    if (CabRows) {
        std::string fault;
        if (!CabRows->save(CurrentId, fault, true)) {
            (void)showError(fault);
            return TSaveResult::Refused;
        }
        cabinets = CabRows->selectedCabinets();
    }
    if (gUserAuth && gUserAuth->Levels[UserCanEditKeys] == UaAssignedCabinet) {
        TItemList chosen;
        for (std::int32_t cabinet : cabinets)
            chosen.add(cabinet);
        if (!gUserAuth->HasAssignedItem(chosen)) {
            (void)showError(CoreText(122));
            return TSaveResult::Refused;
        }
    }
    return std::nullopt;
}

// A new or renamed key must not take the name of another key of its locking system (a key ring: of another ring).
std::optional<TSaveResult> TFrameKeys::refuseDuplicateName(TMiniDB& base, TWriteAccess& access, const std::string& name,
                                                           std::uint8_t kind, std::int32_t system)
{
    std::string fullName = name;
    if (const std::string second = trimStr(Values["n2"]); !second.empty())
        fullName += " [" + second + "]";
    if (CurrentId != 0 && fullName == base.getDisplayName(CurrentId) && system == base.getKeySystem(CurrentId))
        return std::nullopt;
    const std::int32_t other = kind == kKindKeyRing
                                   ? FindByDisplayName(fullName, kKindKeyRing, CurrentId)
                                   : FindByDisplayNameInKeySystem(fullName, kKindKey, system, CurrentId);
    if (other == 0)
        return std::nullopt;
    access.end();
    (void)showError(FrameKeysText(2) + "\r" + CoreText(119));
    if (view())
        view()->focusFirstInput();
    return TSaveResult::Duplicate;
}

// Creates the record a new key is saved into; from here on it is the one being edited, so a retry saves into it.
// The record and its "a=New" line are one change: the line is written by the save that writes the record, whichever
// end the bracket takes (a refused lock or link ends the save there).
bool TFrameKeys::makeRecordToEdit(TMiniDB& base, const TUpdateBracket& change, std::uint8_t kind)
{
    const std::int32_t id = base.newRecord(kind);
    if (id == 0)
        return false;
    CurrentId = id;
    viewState().setCurrentKeyId(id);
    EditState = esEditing;
    viewState().setKeyEditMode(kKeyEditing);
    m_createdPending = true;
    m_pendingDelta = 0;
    base.setField(id, "n", trimStr(Values["n"]));
    base.setField(id, "n2", trimStr(Values["n2"]));
    const TKeyStock stock = KeyStockOnSave(true, Values["total"], Values["cnt"], {});
    if (keysHistory().logNew)
        keysHistory().logNew(change, kind, id, base.getDisplayName(id), stock.count + " / " + stock.total);
    return true;
}

// Writes the key, its cabinet rows and its links under the record lock; false when a linking frame was refused.
bool TFrameKeys::storeKeyAndLinks(std::int32_t id, std::uint8_t kind, bool created, std::int32_t system,
                                  const std::string& storedTotal)
{
    storeKey(id, m_createdPending, storedTotal);
    // The rows were checked before the write; a record of the rows held elsewhere is named after the save.
    m_cabinetFault.clear();
    if (CabRows)
        (void)CabRows->save(id, m_cabinetFault, false);
    if (kind == kKindKey && created)
        LastKeySystem = system;
    FillKeySystemFilterList();
    for (TLinkingFrame* frame : LinkFrames)
        if (!frame->SaveLinks(id, kKindKey))
            return false;
    return true;
}

// The history lines of the save of a key made before (its "a=New" went with the save that made it): a new name, and
// a changed total once the key is saved whole; the pending state ends with them.
void TFrameKeys::writeKeyHistory(TMiniDB& base, const TUpdateBracket& change, std::uint8_t kind, std::int32_t id,
                                 const std::string& oldName, bool created)
{
    const TKeysHistory& history = keysHistory();
    const std::string newName = base.getDisplayName(id);
    if (!created) {
        if (oldName != newName && history.logRename)
            history.logRename(change, kind, id, oldName, newName);
        if (!m_createdPending && m_pendingDelta != 0 && history.logTotal)
            history.logTotal(change, kind, id, newName, m_pendingDelta, m_pendingStock);
    }
    m_createdPending = false;
    m_pendingDelta = 0;
}

// After the write access ended: the views follow, and the cabinet faults and sums and the user's restrictions are
// told.
void TFrameKeys::afterKeySave(TMiniDB& base, std::int32_t id)
{
    viewState().rememberSessionItem(id);
    RefreshAllViews(false);
    if (PageFrame(pgKeys) == nullptr)
        Refresh();
    if (!m_cabinetFault.empty()) {
        (void)showError(m_cabinetFault);
        m_cabinetFault.clear();
    }
    CabinetSumsNotice.clear();
    std::int32_t ctSum = 0;
    std::int32_t tlSum = 0;
    const int differs = CabinetLinkSumsDiffer(id, base.getField(id, "cnt"), base.getField(id, "total"), ctSum, tlSum);
    if (differs & kCtSumDiffers)
        CabinetSumsNotice += FrameKeysText1(18, std::to_string(ctSum)) + "\r";
    if (differs & kTlSumDiffers)
        CabinetSumsNotice += FrameKeysText1(21, std::to_string(tlSum));
    if (!CabinetSumsNotice.empty())
        (void)showInfo(CabinetSumsNotice);
    InfoItemRestrictedForUser(id);
    (void)CheckDatabaseMode5();
    if (view())
        view()->focusList();
}

// The save of a key or key ring. Everything that can refuse without writing is checked before the write access;
// a save that stops at a refused record lock or link keeps the page in edit mode with the inputs as typed, and a
// record it created stays the record being edited (a retry saves into it; its "a=New" line went with the record).
TSaveResult TFrameKeys::SaveBtnClick()
{
    if (!CheckLoggedInAndSaved())
        return TSaveResult::Refused;
    const std::string name = trimStr(Values["n"]);
    if (name.empty())
        return AskForName();
    logStatus(1, Status::Ok, "FrameKeys.KeySaveBtnClick()", "User clicked SAVE Key");
    TMiniDB* base = openDataForSave();
    if (!base)
        return TSaveResult::NotCreated;
    std::vector<std::int32_t> cabinets;
    if (const auto refused = checkCabinetChoice(cabinets))
        return *refused;
    if (const auto refused = refuseStockBelowZero(*base))
        return *refused;
    if (std::atoi(Values["kt"].c_str()) < 1)
        GuessKeyType();
    for (TLinkingFrame* frame : LinkFrames)
        frame->AskFamilyBeforeSave(CurrentId);

    TWriteAccess access(*base, view() ? view()->waitParent() : nullptr);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return TSaveResult::WriteRefused;
    }
    base->releaseCurrent();
    (void)base->reloadDB();
    const std::uint8_t kind = CurrentId != 0 ? CurrentKind() : NewKind;
    const std::int32_t system = selectedKeySystem();
    if (const auto refused = refuseDuplicateName(*base, access, name, kind, system))
        return *refused;

    const TEnteredInput input = takeEnteredInput();
    TUpdateBracket update(*base);
    const bool created = CurrentId == 0;
    std::string oldName;
    std::string storedTotal;
    if (created) {
        if (!makeRecordToEdit(*base, update, kind)) {
            update.end();
            access.end();
            ShowCannotCreateDatabaseMsg(gPgmSet.dataPath);
            return TSaveResult::NotCreated;
        }
    } else {
        oldName = base->getDisplayName(CurrentId);
        storedTotal = base->getField(CurrentId, "total");
    }
    const std::int32_t id = CurrentId;
    TRecordLock lock(*base, id, true, access, &update);
    if (!lock.locked()) {
        // The refusal ended the bracket, which saved what the page wrote so far.
        if (resumeEditingAfterRefusal(update.outcome(), input, lock)) {
            m_createdPending = false;
            return TSaveResult::SaveRefused;
        }
        return TSaveResult::LockRefused;
    }
    if (!storeKeyAndLinks(id, kind, created, system, storedTotal)) {
        if (resumeEditingAfterRefusal(update.end(), input, lock)) {
            m_createdPending = false;
            access.end();
            return TSaveResult::SaveRefused;
        }
        lock.keep();
        return TSaveResult::LinksRefused;
    }

    if (m_createdPending && kind == kKindKey && cabinets.size() == 1)
        LastCabinet = cabinets.front();
    EnterViewMode();
    for (TLinkingFrame* frame : LinkFrames)
        frame->ShowViewMode(false);
    if (view())
        view()->pumpMessages();
    // Inside the bracket: the lines join the save's journal and reach the history after the data file.
    writeKeyHistory(*base, update, kind, id, oldName, created);
    if (resumeEditingAfterRefusal(update.end(), input, lock)) {
        if (created)
            m_createdPending = false;
        access.end();
        return TSaveResult::SaveRefused;
    }
    lock.unlock();
    access.end();
    afterKeySave(*base, id);
    return TSaveResult::Saved;
}

void TFrameKeys::KeyCancelBtnClick()
{
    m_createdPending = false;
    CancelBtnClick();
}

// ---- delete, duplicate, reactivate ----

// Every refusal ends the command: nothing is deleted after a refusal was shown.
void TFrameKeys::KillBtnClick()
{
    if (CheckUnsavedChanges())
        return;
    TMiniDB* base = db();
    if (CurrentId == 0 || !base) {
        ClearItem();
        return;
    }
    ReloadDatabase();
    const std::int32_t id = CurrentId;
    if (!base->isActive(id)) {
        (void)showInfo(FrameKeysText(4));
        ClearItem();
        return;
    }
    if (keysRightDenied(id))
        return;
    if (base->hasLinks(id, 11)) {
        (void)showError(CoreText(76));
        return;
    }
    if (base->hasLinks(id, 5)) {
        (void)showError(FrameKeysText(5));
        RefreshAllViews(false);
        return;
    }
    const bool ring = base->getClass(id) == kKindKeyRing;
    if (ring && base->hasLinks(id, kKindKey)) {
        (void)showError(FrameKeysText(17));
        return;
    }
    // A split copy gives its pieces back to its mother first.
    if (base->motherOf(id) != 0 && ReturnDaughterQuantity(id, std::numeric_limits<std::int32_t>::max()) != 0) {
        (void)showError(CoreText(77));
        return;
    }
    const std::string name = base->getDisplayName(id);
    if (askYesNo(FrameKeysText1(6, name)) != mrYes)
        return;
    if (view())
        view()->pumpMessages();
    bool deleted = false;
    {
        TWriteAccess access(*base, view() ? view()->waitParent() : nullptr);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
            return;
        }
        TRecordLock lock(*base, id, true, access);
        if (!lock.locked())
            return;
        base->releaseCurrent();
        (void)base->reloadDB();
        TUpdateBracket update(*base);
        if (const std::int32_t mother = base->motherOf(id); mother != 0)
            base->removeDaughter(mother, id);
        deleted = base->deleteRecord(id);
        // Keys and key rings alike are deleted under item kind 4.
        if (deleted && keysHistory().logDelete)
            keysHistory().logDelete(update, kKindKey, id, name);
        deleted = update.end().saved() && deleted;
    }
    if (deleted)
        ClearItem();
    RefreshAllViews(false);
    if (PageFrame(pgKeys) == nullptr && view())
        view()->fillList();
}

bool TFrameKeys::MayDuplicate()
{
    return !CurrentIsRing();
}

// Reactivation writes under the write access after a reload, so a stale copy of the record is never written back
// over what another workstation stored meanwhile.
bool TFrameKeys::ReactivateKey()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base) {
        ClearItem();
        return false;
    }
    if (base->isActive(CurrentId) || keysRightDenied(CurrentId))
        return false;
    const std::int32_t id = CurrentId;
    TWriteAccess access(*base, view() ? view()->waitParent() : nullptr);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    base->releaseCurrent();
    (void)base->reloadDB();
    const std::uint8_t kind = base->getClass(id);
    if (base->isActive(id) || (kind != kKindKey && kind != kKindKeyRing)) {
        const bool reactivatedElsewhere = base->isActive(id) && (kind == kKindKey || kind == kKindKeyRing);
        access.end();
        ShowNotReactivatedMsg(reactivatedElsewhere);
        return false;
    }
    TRecordLock lock(*base, id, true, access);
    if (!lock.locked())
        return false;
    base->deleteField(id, "v");
    return true;
}

// ---- type guess ----

void TFrameKeys::GuessKeyType()
{
    const std::string name = trimStr(Values["n"]);
    const std::string word = name.substr(0, name.find(' '));
    if (const int type = ParseKeyType(word); type > 0) {
        Values["kt"] = std::to_string(type);
        valuesChanged();
    }
}

void TFrameKeys::KeyNameEdExit()
{
    if (EditState != esView && std::atoi(Values["kt"].c_str()) < 1)
        GuessKeyType();
}

void TFrameKeys::KeyKeysystemComboChange()
{
    if (EditState != esView && selectedKeySystem() != 0 && std::atoi(Values["kt"].c_str()) < 1)
        GuessKeyType();
}

// ---- popup and small commands ----

TKeysMenuLook TFrameKeys::KeysPopupPopup()
{
    TKeysMenuLook look;
    const std::int32_t selected = SelectedListId();
    look.editEnabled = selected != 0;
    look.pasteEnabled = LinkSource != 0;
    TMiniDB* base = db();
    look.reactivateEnabled = selected != 0 && base && base->getClass(selected) != 0 && !base->isActive(selected);
    const int listed = ListedCount();
    look.printEnabled = listed > 0;
    look.countCaption = CoreTextParam(102, std::to_string(listed));
    return look;
}

void TFrameKeys::Inventur1Click()
{
    if (CurrentId == 0)
        return;
    const bool startedHere = EditState == esView;
    if (startedHere && !BeginEdit())
        return;
    if (EditState == esEditing) {
        IKeyPageServices* services = serviceOrNotice<IKeyPageServices>();
        if (services && services->showInventory(CurrentId)) {
            if (TMiniDB* base = db())
                Values["cnt"] = base->getField(CurrentId, "cnt");
            valuesChanged();
        }
    }
    if (startedHere)
        CancelBtnClick();
}

void TFrameKeys::KeyHistoryBtnClick()
{
    if (CurrentId != 0)
        ShowHistoryOf(kKindKey, CurrentId, Values["n"]);
}

void TFrameKeys::EditBarcode1Click()
{
    if (CurrentId == 0 || keysRightDenied(CurrentId))
        return;
    if (IHandoverWindows* handover = serviceOrNotice<IHandoverWindows>())
        (void)handover->ShowBarcodeForm(CurrentId);
}

void TFrameKeys::DoubleLock1Click()
{
    if (CurrentId == 0)
        return;
    if (IKeyPageServices* services = serviceOrNotice<IKeyPageServices>())
        services->showDoubleLock(CurrentId);
}

bool TFrameKeys::createAsDoor1Click()
{
    if (CurrentId == 0)
        return false;
    const std::string name = trimStr(trimStr(Values["n"]) + " " + trimStr(Values["n2"]));
    const std::int32_t system = selectedKeySystem();
    IKeyPageDoors* doors = serviceOrNotice<IKeyPageDoors>();
    return doors && doors->startNewDoor(name, system == 0 ? kKeySystemNoneChosen : system, CurrentId);
}

void TFrameKeys::LockLabelClick()
{
    const std::int32_t chosen = selectedKeySystem();
    const std::int32_t system = chosen != 0 ? chosen : (CurrentId == 0 ? std::numeric_limits<std::int32_t>::max() : 0);
    if (IKeyPageServices* services = serviceOrNotice<IKeyPageServices>())
        services->showKeyBox(system, 0, exactPhrase(trimStr(Values["k603"])), "");
}

void TFrameKeys::CabLabelClick()
{
    const std::int32_t cabinet = CabRows ? CabRows->currentCabinet() : 0;
    if (cabinet == 0 || !ShowItemInItsPage(cabinet, true))
        showPage(pgCabinets);
}

void TFrameKeys::KeyStampBtnClick()
{
    if (IKeyPageServices* services = serviceOrNotice<IKeyPageServices>())
        services->showStampedCopies();
}

bool TFrameKeys::KeyTransferBtnClick()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base || RightDenied(gUserAuth, UserCanKeyIssue))
        return false;
    const std::string count = trimStr(Values["cnt"]);
    // An issue of one piece takes a count below 1 below zero.
    if (!count.empty() && !StockBelowZeroAccepted(CurrentId, std::int64_t{std::atoi(count.c_str())} - 1))
        return false;
    showPage(pgTransfer);
    IPageView* transfer = PageFrame(pgTransfer);
    if (!transfer) {
        (void)showInfo(notAvailableText());
        return false;
    }
    TItemList keys;
    keys.add(CurrentId);
    const std::int32_t cabinet = CabRows ? CabRows->currentCabinet() : base->onlyLink(CurrentId, 8);
    // Quantity 0: the panel offers 1, up to 999 (a 1 here would cap the issue at one piece).
    return transfer->startTransfer(2, 0, cabinet, "", "", "", 0, &keys, "", "");
}

bool TFrameKeys::Print(bool exportList)
{
    if (!Parts) {
        (void)showInfo(notAvailableText());
        return false;
    }
    return Parts->printKeyList(exportList);
}

bool TFrameKeys::LinkEdBtnClick(TLinkingFrame& frame)
{
    if (Parts) {
        Parts->linkEditClicked(frame);
        return frame.LinkEditMode;
    }
    if (!TestDatabaseLock())
        return false;
    // The candidates offered depend on the locking system: it stays fixed while links are edited.
    KeysLook.systemEnabled = false;
    const std::int32_t system = selectedKeySystem();
    setLinkFramesKeySystem(system == 0 ? kKeySystemNoneChosen : system);
    lookChanged();
    if (std::atoi(Values["kt"].c_str()) == kKeyTypeGhs) {
        (void)showInfo(FrameKeysText(16));
        return false;
    }
    frame.EnterLinkEdit();
    if (CurrentId != 0)
        frame.StartLinkEdit(0);
    else
        frame.FillCheckList();
    return true;
}
