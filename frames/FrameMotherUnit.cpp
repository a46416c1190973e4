/*
 * Gives the editor pages their common behaviour: showing a record, switching modes, saving,
 * deleting, reactivating and duplicating. A page describes its inputs in a TPageSpec, and Values
 * carries their text between view and record: ReadValues fills it and WriteFields writes it back.
 * CurrentId and EditState steer the rest, where id 0 means no record or one not created yet.
 * BeginEdit takes a record lock that lasts until a save or CancelBtnClick gives it back. Saving
 * and deleting take the write access, reload, and only then write inside an update bracket.
 */
#include "frames/FrameMotherUnit.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StockUnit.h"
#include "store/RecordLookups.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <cctype>
#include <optional>

// The size is fixed by kMotherButtonCount. A button added there without a name here would leave a
// null pointer at the end of the array.
const std::array<const char*, kMotherButtonCount> kMotherButtonNames = {
    "NewBtn", "EdBtn", "CancelBtn", "KillBtn", "SaveBtn", "JournalBtn", "TransferBtn", "PrintBtn"};

namespace
{

// Texts for pages in general: 1 stands in when a page has no text of its own for a deleted record,
// 2 is the delete question, and 3 and 4 explain why a reactivation did not happen.
TLngUnitTexts& motherTexts()
{
    static TLngUnitTexts table("FrameMother",
                               {{1, "Dieser Datensatz war bereits gelöscht."},
                                {2, "\"%1\" wirklich löschen?"},
                                {3, "Dieser Datensatz wurde inzwischen an einem anderen Arbeitsplatz reaktiviert."},
                                {4, "Dieser Datensatz besteht nicht mehr: er wurde inzwischen an einem anderen "
                                    "Arbeitsplatz endgültig gelöscht."}});
    return table;
}

TFramesHistory framesStoreHistory()
{
    TFramesHistory history;
    // The empty last argument takes the place of the stock text, which the keys page passes
    // through its own TKeysHistory.
    history.logNew = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name) {
        (void)HistoryLogNew(change, kind, id, name, "");
    };
    history.logRename = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view oldName,
                           std::string_view name) { (void)HistoryLogRename(change, kind, id, oldName, name); };
    history.logDelete = [](const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name) {
        (void)HistoryLogDelete(change, kind, id, name);
    };
    return history;
}

// To be called once the page's CurrentId is final, because Refresh shows that record again.
void refreshAllViewsAfterChange(TFrameMother& page)
{
    RefreshAllViews(false);
    // A page that the main window does not know (yet) refreshes itself.
    if (PageFrame(page.Spec().page) == nullptr)
        page.Refresh();
}

} // namespace

// True picks the text for a record that is active again, false the one for a record that no longer
// exists.
void ShowNotReactivatedMsg(bool activeMeanwhile)
{
    (void)showInfo(FrameMotherText(activeMeanwhile ? 3 : 4));
}

std::string FrameMotherText(int n)
{
    return PageTableText(motherTexts(), n);
}

// Works on a copy, so the table keeps its markers for the next call. Pages with a table of their
// own, such as the keys page, use it too.
std::string PageTableText(TLngUnitTexts& table, int n)
{
    std::string text = table.text(n);
    replaceLngLineBreaks(text, "\r");
    return text;
}

std::string PageTableText1(TLngUnitTexts& table, int n, std::string_view s)
{
    std::string text = table.text1(n, s);
    replaceLngLineBreaks(text, "\r");
    return text;
}

// Created on the first call. resetFramesHistory overwrites the object in place, so every holder of
// the reference is back to the store's writers.
TFramesHistory& framesHistory()
{
    static TFramesHistory history = framesStoreHistory();
    return history;
}

void resetFramesHistory()
{
    framesHistory() = framesStoreHistory();
}

TFrameMother::TFrameMother(TPageSpec spec) : m_spec(std::move(spec))
{
    // Read from m_spec, because the parameter has been moved from by now.
    ItemKind = m_spec.itemKind;
    RightsArea = m_spec.rightsArea;
    FieldList = std::make_unique<TFieldList>(ItemKind, nullptr);
    // Gives each field an empty entry at once, so the loop in ClearItem and the lookups in
    // fullNameOfValues find it before any record was shown.
    for (const TInputField& field : m_spec.fields)
        Values[field.code];
}

TFrameMother::~TFrameMother() = default;

// Asked anew on each call instead of being stored, so the page follows MainDB, including while it
// is null.
TMiniDB* TFrameMother::db() const
{
    return MainDB;
}

void TFrameMother::lookChanged()
{
    // A page may run without a view; its state changes all the same and there is just nothing to
    // repaint.
    if (m_view)
        m_view->lookChanged();
}

void TFrameMother::valuesChanged()
{
    if (m_view)
        m_view->valuesChanged();
}

// ---- modes ----

void TFrameMother::EnterViewMode()
{
    Look.listEnabled = true;
    // Only visibility is reset; the enabled flags keep what ShowItem or a derived page gave them.
    for (TButtonLook& button : Look.buttons)
        button.visible = false;
    Look.buttons[NewBtn].visible = true;
    // CurrentId must already be final here, or the buttons would follow the former record.
    Look.buttons[EdBtn].visible = CurrentId != 0;
    Look.buttons[KillBtn].visible = CurrentId != 0;
    Look.buttons[PrintBtn].visible = PrintVisible();
    Look.inputsEditable = false;
    EditState = esView;
    lookChanged();
}

void TFrameMother::EnterEditMode()
{
    Look.listEnabled = false;
    for (TButtonLook& button : Look.buttons)
        button.visible = false;
    Look.buttons[SaveBtn].visible = true;
    Look.buttons[CancelBtn].visible = true;
    Look.inputsEditable = true;
    // This is plain editing even for a new record. NewBtnClick and ResumeEditMode set esNew
    // afterwards, so the assignment there must not move in front of the call.
    EditState = esEditing;
    lookChanged();
}

void TFrameMother::ClearItem()
{
    // Cleared first, because EnterViewMode hides the edit and delete buttons for id 0.
    CurrentId = 0;
    for (auto& [code, value] : Values)
        value.clear();
    for (TLinkingFrame* frame : LinkFrames) {
        frame->SetOwnerRecord(0, 0);
        frame->ClearLinks();
    }
    EnterViewMode();
    valuesChanged();
}

bool TFrameMother::SelectItem(std::int32_t id)
{
    // Showing another record would replace typed input, so the call is refused while the page
    // edits.
    if (EditState != esView)
        return false;
    ShowItem(id);
    // MayShow can turn the record down and leave the former one in place, which this comparison
    // reports as false.
    return CurrentId == id;
}

bool TFrameMother::SelectListedItem(std::int32_t id)
{
    if (EditState != esView)
        return false;
    if (m_view) {
        m_view->selectListId(id);
        const std::vector<std::int32_t> listed = m_view->listedIds();
        // The order of the conditions matters: the seek box is emptied only when the id is not
        // listed, and the line is selected a second time only if clearListSeek answers true. The
        // record is shown below even if it stays unlisted.
        if (std::find(listed.begin(), listed.end(), id) == listed.end() && clearListSeek && clearListSeek())
            m_view->selectListId(id);
    }
    ShowItem(id);
    // Id 0 empties the page but does not count as a selected record.
    return CurrentId == id && id != 0;
}

std::int32_t TFrameMother::LinkSystemOf(std::int32_t id)
{
    TMiniDB* base = db();
    return base && id != 0 ? base->getKeySystem(id) : 0;
}

// The order carries the result. CurrentId comes first, since EnterViewMode builds the buttons from
// it; then the values are read; then each linking frame gets its owner and key system before
// ShowLinks. When MayShow refuses, the former record stays on the page.
void TFrameMother::ShowItem(std::int32_t id)
{
    if (id == 0) {
        ClearItem();
        return;
    }
    if (!MayShow(id))
        return;
    if (m_view)
        m_view->selectListId(id);
    CurrentId = id;
    EnterViewMode();
    ReadValues(id);
    const std::int32_t system = LinkSystemOf(id);
    for (TLinkingFrame* frame : LinkFrames) {
        frame->SetOwnerRecord(id, system);
        frame->ShowViewMode(false);
        frame->ShowLinks();
    }
    Look.buttons[EdBtn].enabled = true;
    Look.buttons[KillBtn].enabled = true;
    lookChanged();
    valuesChanged();
}

void TFrameMother::ReadValues(std::int32_t id)
{
    TMiniDB* base = db();
    for (const TInputField& field : m_spec.fields) {
        std::string& value = Values[field.code];
        // Without data the fields are emptied rather than left with the former record's text.
        if (!base) {
            value.clear();
            continue;
        }
        switch (field.role) {
        case TInputRole::KeySystem:
            // Kept as decimal text. WriteFields converts it back with atoi, where an empty or
            // non-numeric text becomes 0.
            value = std::to_string(base->getKeySystemInt(id));
            break;
        default:
            value = base->getField(id, field.code);
            break;
        }
    }
}

// Does not check for missing data, so the caller has to. SaveBtnClick calls it after the reload
// and inside the update bracket, and for an existing record only once that is locked.
void TFrameMother::WriteFields(std::int32_t id)
{
    TMiniDB* base = db();
    for (const TInputField& field : m_spec.fields) {
        const std::string& value = Values[field.code];
        switch (field.role) {
        case TInputRole::Text:
            base->setField(id, field.code, trimStr(value));
            break;
        case TInputRole::Memo:
            // Written as typed: blanks and line ends at the edges may belong to a memo, whereas
            // the Text role trims them.
            base->setField(id, field.code, value);
            break;
        case TInputRole::KeySystem:
            base->setKeySystem(id, std::atoi(value.c_str()));
            break;
        }
    }
}

void TFrameMother::ShowCurrentAgain()
{
    // Showing the record again would overwrite typed input.
    if (EditState != esView)
        return;
    // A record deleted meanwhile (a bulk delete, an import, another workstation) is no longer the page's record,
    // unless the list offers deleted entries, where it may be reactivated.
    TMiniDB* base = db();
    // An inactive record counts as gone, except when deleted entries are shown and it still has a
    // class. With class 0 nothing is left at this id, so even then the page is emptied.
    const bool gone =
        CurrentId != 0 && (!base || !(base->isActive(CurrentId) || (ShowsDeleted && base->getClass(CurrentId) != 0)));
    ShowItem(gone ? 0 : CurrentId);
    // The refilled list keeps its former selection: beside an empty form no line may stay marked.
    if (CurrentId == 0 && m_view)
        m_view->selectListId(0);
}

void TFrameMother::Refresh()
{
    // The list is refilled first, so that the selection made by ShowItem meets the new lines.
    if (m_view)
        m_view->fillList();
    ShowCurrentAgain();
    if (TMiniDB* base = db(); base && base->isOpen())
        DbChangeCount = base->changeCounter();
}

// ---- editing ----

bool TFrameMother::BeginEdit()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base)
        return false;
    // Success means that the data was reloaded and the record is locked. The lock then stays for
    // the whole of edit mode.
    if (!reloadAndLockForEditing(*base, CurrentId, m_view ? m_view->waitParent() : nullptr,
                                 [this] { return !RightDenied(gUserAuth, RightsArea) && MayEdit(); }))
        return false;
    // The reload may reveal a deletion made elsewhere. The lock just taken is given back before
    // the message, as no edit mode follows that would release it.
    if (!base->isActive(CurrentId)) {
        base->unlockItem(CurrentId);
        (void)showError(m_spec.text ? m_spec.text(m_spec.deletedMeanwhileText) : FrameMotherText(1));
        return false;
    }
    EnterEditMode();
    if (m_view)
        m_view->focusFirstInput();
    return true;
}

void TFrameMother::EdBtnClick()
{
    if (CheckLoggedInAndSaved())
        (void)BeginEdit();
}

void TFrameMother::CancelBtnClick()
{
    // ShowItem reads the record again, which drops the typed values. A record not created yet has
    // id 0 and no lock, so emptying the page is enough.
    if (CurrentId != 0) {
        EnterViewMode();
        if (TMiniDB* base = db())
            base->unlockItem(CurrentId);
        ShowItem(CurrentId);
    } else {
        ClearItem();
    }
    if (m_view)
        m_view->focusList();
}

void TFrameMother::NewBtnClick()
{
    if (!CheckLoggedInAndSaved())
        return;
    // No record is created here; that happens in SaveBtnClick, so cancelling has nothing to undo
    // in the data.
    ClearItem();
    if (m_view) {
        m_view->selectListId(0);
        m_view->pumpMessages();
    }
    ReloadDatabase();
    // Asked after the page was emptied and the data reloaded; a refusal leaves the empty page in
    // view mode.
    if (RightDenied(gUserAuth, RightsArea))
        return;
    EnterEditMode();
    // Has to follow EnterEditMode, which sets esEditing. PrepareNewItem then already finds the
    // page in new-record mode.
    EditState = esNew;
    PrepareNewItem();
    lookChanged();
    valuesChanged();
    if (m_view)
        m_view->focusFirstInput();
}

// Builds the full name that the save compares with the record's display name: "A1" with the second
// name "Keller" gives "A1 [Keller]", an empty second name gives just "A1". The first field of the
// spec is taken as the name.
std::string TFrameMother::fullNameOfValues() const
{
    const auto name = Values.find(m_spec.fields.empty() ? std::string() : m_spec.fields.front().code);
    std::string full = name == Values.end() ? std::string() : trimStr(name->second);
    if (!m_spec.secondNameField.empty())
        if (const auto second = Values.find(m_spec.secondNameField); second != Values.end())
            if (const std::string text = trimStr(second->second); !text.empty())
                full += " [" + text + "]";
    return full;
}

// Answers the message to show, or nullopt when the name may be used. CurrentId goes along with the
// search and is 0 for a record not created yet.
std::optional<std::string> TFrameMother::NameRefusal(const std::string& name, const std::string& fullName)
{
    std::int32_t other = 0;
    switch (m_spec.nameScope) {
    case TNameScope::None:
        return std::nullopt;
    case TNameScope::DisplayName:
        other = FindByDisplayName(fullName, ItemKind, CurrentId);
        break;
    case TNameScope::NameInKeySystem: {
        // Taken from the inputs and not from the stored record, so a record moved to another key
        // system is checked where it is going. It stays 0 on a page without such a field.
        std::int32_t system = 0;
        for (const TInputField& field : m_spec.fields)
            if (field.role == TInputRole::KeySystem)
                system = std::atoi(Values[field.code].c_str());
        other = FindByNameInKeySystem(name, ItemKind, system, CurrentId);
        break;
    }
    }
    if (other == 0)
        return std::nullopt;
    return (m_spec.text ? m_spec.text(m_spec.duplicateNameText) : std::string()) + "\r" + CoreText(119);
}

void TFrameMother::ResumeEditMode(bool asNew)
{
    EnterEditMode();
    if (asNew)
        EditState = esNew;
}

// Has to run before the save assigns a new id: creates is read from CurrentId being 0, and after a
// refusal it decides whether the page returns to a new record or to an existing one.
TEnteredInput TFrameMother::takeEnteredInput() const
{
    TEnteredInput input;
    input.values = Values;
    for (const TLinkingFrame* frame : LinkFrames)
        input.links.push_back(frame->linkChoice());
    input.creates = CurrentId == 0;
    return input;
}

// After a successful save it answers false and changes nothing. After a refused one the page is
// back in edit mode with the input as entered. If the save was to create the record, the lock is
// released and CurrentId returns to 0, so the next try creates it afresh.
bool TFrameMother::resumeEditingAfterRefusal(const TSaveOutcome& outcome, const TEnteredInput& input, TRecordLock& lock)
{
    if (outcome.saved())
        return false;
    if (input.creates) {
        lock.unlock();
        CurrentId = 0;
    } else {
        lock.keep(); // edit mode holds the record's lock
    }
    // The view showed the saved state already: the input comes back after the mode, which empties the link lists.
    ResumeEditMode(input.creates);
    Values = input.values;
    // Choices are matched by position, in the order in which takeEnteredInput collected them.
    for (std::size_t i = 0; i < LinkFrames.size() && i < input.links.size(); ++i)
        LinkFrames[i]->restoreLinkChoice(input.links[i]);
    lookChanged();
    valuesChanged();
    if (m_view)
        m_view->focusFirstInput();
    return true;
}

TSaveResult TFrameMother::AskForName()
{
    ShowEnterNameMsg();
    if (m_view)
        m_view->focusFirstInput();
    return TSaveResult::EmptyName;
}

// The save every page shares. The record's fields are written before its links, so a record is never left
// without its name; a save that stops at a refused link keeps the record's lock while the page stays in edit mode,
// and a record it created is from then on the record being edited.
TSaveResult TFrameMother::SaveBtnClick()
{
    if (!CheckLoggedInAndSaved())
        return TSaveResult::Refused;
    TMiniDB* base = db();
    // The first field of the spec is the name; a name of blanks only is trimmed to nothing and
    // refused like an empty one.
    const std::string name = m_spec.fields.empty() ? std::string() : trimStr(Values[m_spec.fields.front().code]);
    if (name.empty() || !base)
        return AskForName();
    if (!m_spec.saveLogLine.empty())
        logStatus(1, Status::Ok, "FrameMother.SaveBtnClick()", m_spec.saveLogLine);

    // Placed before the write access too, so the access is not held while the user is being asked.
    for (TLinkingFrame* frame : LinkFrames)
        frame->AskFamilyBeforeSave(CurrentId);
    // Asked before the access, as every change that lowers a stock asks; Cancel leaves the inputs as typed.
    TCylinderStockChange stock;
    for (TLinkingFrame* frame : LinkFrames)
        frame->AddStockChange(stock, CurrentId, ItemKind);
    AddStockChange(stock);
    if (!stock.accepted())
        return TSaveResult::Refused;
    // Empty until beginWriteAndReload succeeds. If that refuses, nothing has been written and the
    // page is still in edit mode with its input.
    std::optional<TWriteAccess> access;
    if (!beginWriteAndReload(*base, access, m_view ? m_view->waitParent() : nullptr))
        return TSaveResult::WriteRefused;
    const std::string fullName = fullNameOfValues();
    // Checked after the reload, so a name stored elsewhere in the meantime is found. The access
    // ends before the message, which waits for the user.
    if (const std::optional<std::string> refusal = NameRefusal(name, fullName)) {
        access->end();
        (void)showError(*refusal);
        if (m_view)
            m_view->focusFirstInput();
        return TSaveResult::Duplicate;
    }

    // Taken while CurrentId still tells a new record from an existing one; newRecord below changes
    // that.
    const TEnteredInput input = takeEnteredInput();
    // Joins fields, links and history line into one save. Its outcome tells whether the data was
    // really stored.
    TUpdateBracket update(*base);
    std::string oldName;
    bool fieldsWritten = false;
    if (CurrentId == 0) {
        const std::int32_t id = base->newRecord(ItemKind);
        if (id == 0) {
            // The bracket ends before the access, so the save that closes it still runs under the
            // access. The same order holds in the other branches that end both.
            update.end();
            access->end();
            (void)showError(m_spec.text ? m_spec.text(m_spec.cannotCreateText) : std::string());
            return TSaveResult::NotCreated;
        }
        // From here on the new record is the one being edited: a retry saves into it.
        CurrentId = id;
        EditState = esEditing;
        WriteFields(id);
        fieldsWritten = true;
        // The record and its line are one change: whichever end the bracket takes (a refused lock or link ends the
        // save there), the line is written by the save that writes the record, or goes with it.
        if (m_spec.historyOnSave && framesHistory().logNew)
            framesHistory().logNew(update, ItemKind, id, fullName);
    } else {
        // Read before WriteFields changes the name; the rename line further down needs the old
        // one.
        oldName = base->getDisplayName(CurrentId);
    }
    const std::int32_t id = CurrentId;
    TRecordLock lock(*base, id, true, *access, &update);
    if (!lock.locked()) {
        // The refusal ended the bracket, which saved what the page wrote so far.
        if (resumeEditingAfterRefusal(update.outcome(), input, lock))
            return TSaveResult::SaveRefused;
        return TSaveResult::LockRefused;
    }
    // The fields of an existing record wait until its lock is held. Those of a new record were
    // written right after its creation.
    if (!fieldsWritten)
        WriteFields(id);
    for (TLinkingFrame* frame : LinkFrames)
        if (!frame->SaveLinks(id, ItemKind)) {
            // A refused link has two outcomes. If closing the bracket fails as well, the entered
            // input is restored as after any refused save. Otherwise what was written so far is
            // stored, the lock is kept and the page stays in edit mode for another try.
            if (resumeEditingAfterRefusal(update.end(), input, lock)) {
                access->end();
                return TSaveResult::SaveRefused;
            }
            lock.keep();
            return TSaveResult::LinksRefused;
        }

    EnterViewMode();
    for (TLinkingFrame* frame : LinkFrames)
        frame->ShowViewMode(false);
    // Inside the bracket: the line joins the save's journal and reaches the history after the data file.
    if (m_spec.historyOnSave && !input.creates && oldName != fullName && framesHistory().logRename)
        framesHistory().logRename(update, ItemKind, id, oldName, fullName);
    // View mode was entered before the bracket is closed, so a refusal at this point has to bring
    // back both the edit mode and the input.
    if (resumeEditingAfterRefusal(update.end(), input, lock)) {
        access->end();
        return TSaveResult::SaveRefused;
    }
    // Given back in reverse order of taking: first the record lock, then the write access.
    lock.unlock();
    access->end();
    viewState().rememberSessionItem(id);
    // Renewed before the views are refreshed, so their lists already find the new text.
    base->updateListText(id);
    refreshAllViewsAfterChange(*this);
    (void)CheckDatabaseMode5();
    if (m_view)
        m_view->focusList();
    return TSaveResult::Saved;
}

// ---- delete, reactivate, duplicate ----

void TFrameMother::KillBtnClick()
{
    if (CheckUnsavedChanges())
        return;
    DeleteCurrent();
}

// Reloads twice: before the question, to judge the present state, and again under the write
// access, because others may have saved while the question stood open. A declined question, a
// missing access or a refused lock leaves the record on the page.
void TFrameMother::DeleteCurrent()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base) {
        ClearItem();
        return;
    }
    ReloadDatabase();
    if (!base->isActive(CurrentId)) {
        (void)showInfo(m_spec.alreadyDeletedText != 0 && m_spec.text ? m_spec.text(m_spec.alreadyDeletedText)
                                                                     : FrameMotherText(1));
        ClearItem();
        return;
    }
    if (RightDenied(gUserAuth, RightsArea) || !MayDelete())
        return;
    const std::int32_t id = CurrentId;
    // Kept for the history line, which is written after the record was deleted.
    const std::string name = base->getDisplayName(id);
    if (askYesNo(DeleteQuestion(name)) != mrYes)
        return;
    if (m_view)
        m_view->pumpMessages();
    bool deleted = false;
    {
        // The inner block closes bracket, lock and access before the page is emptied and the list
        // refilled.
        TWriteAccess access(*base, m_view ? m_view->waitParent() : nullptr);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
            return;
        }
        base->releaseCurrent();
        (void)base->reloadDB();
        TRecordLock lock(*base, id, true, access);
        if (!lock.locked())
            return;
        // One save for the deletion and its line: the line waits in the save's journal for the data file.
        TUpdateBracket update(*base);
        deleted = base->deleteRecord(id);
        if (deleted && framesHistory().logDelete)
            framesHistory().logDelete(update, ItemKind, id, name);
        // end() stands first so that it runs even when deleteRecord answered false. A deletion
        // counts only if it was also saved.
        deleted = update.end().saved() && deleted;
    }
    if (deleted) {
        ClearItem();
        AfterDelete();
    }
}

std::string TFrameMother::DeleteQuestion(const std::string& name)
{
    return PageTableText1(motherTexts(), 2, name);
}

void TFrameMother::AfterDelete()
{
    if (m_view)
        m_view->fillList();
}

// Reactivation writes under the write access after a reload, so a stale copy of the record is never written back
// over what another workstation stored meanwhile.
bool TFrameMother::ReactivateEntry1Click()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base) {
        ClearItem();
        return false;
    }
    if (base->isActive(CurrentId) || RightDenied(gUserAuth, RightsArea))
        return false;
    TWriteAccess access(*base, m_view ? m_view->waitParent() : nullptr);
    if (!access.held()) {
        ShowFileAccessBlockedMsg();
        return false;
    }
    base->releaseCurrent();
    (void)base->reloadDB();
    // Purged, reactivated or reused elsewhere meanwhile: nothing to do, and the user hears why once the access is
    // given back.
    if (base->isActive(CurrentId) || base->getClass(CurrentId) != ItemKind) {
        // Worked out while the access still holds the data in place. A record that is active but
        // of another kind gives false, so it is reported as no longer existing.
        const bool reactivatedElsewhere = base->isActive(CurrentId) && base->getClass(CurrentId) == ItemKind;
        access.end();
        ShowNotReactivatedMsg(reactivatedElsewhere);
        return false;
    }
    TRecordLock lock(*base, CurrentId, true, access);
    if (!lock.locked())
        return false;
    // Removing this one field is the whole reactivation; the other fields stay as stored. No view
    // is refreshed here.
    base->deleteField(CurrentId, "v");
    return true;
}

bool TFrameMother::DuplicateItem()
{
    // Works from view mode only, so the copy is made from the stored record and no typed input is
    // in play.
    if (EditState != esView || CurrentId == 0 || !MayEdit() || !MayDuplicate())
        return false;
    TMiniDB* base = db();
    if (!base)
        return false;
    // The copy of a door holds one more piece of each of its cylinders (a cylinder's copy leaves its doors behind).
    if (ItemKind == kKindDoor) {
        TItemList cylinders;
        base->getLinks(CurrentId, kKindCylinder, cylinders);
        TCylinderStockChange stock;
        // The copy has no id yet, hence the 0, while the cylinders are those of the original. The
        // question comes before the copy is made, so a refusal leaves nothing behind.
        stock.setLinks(0, kKindDoor, kKindCylinder, cylinders);
        if (!stock.accepted())
            return false;
    }
    const std::int32_t copy = base->duplicateRecord(CurrentId, true, false);
    if (copy == 0) {
        std::string text = CoreText(113);
        (void)showError(text);
        return false;
    }
    // Set before the refresh, which shows the current record again; otherwise it would still show
    // the original.
    CurrentId = copy;
    refreshAllViewsAfterChange(*this);
    ShowItem(copy);
    // If editing is refused, the answer is false although the copy stays in the data and on the
    // page.
    return BeginEdit();
}

// ---- keys and menus ----

bool TFrameMother::HandleShortcutKey(char letter)
{
    // A shortcut does only what its button would do. A hidden or disabled button leaves the key
    // unhandled, so 'S' has no effect in view mode.
    const auto click = [this](TMotherButton button, const std::function<void()>& action) {
        const TButtonLook& look = Look.buttons[button];
        if (!look.visible || !look.enabled)
            return false;
        action();
        return true;
    };
    // The cast is needed because char may be negative, for which toupper is undefined. Both cases
    // of a letter act alike.
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    // There is no button to ask; DuplicateItem checks the conditions itself, and the key counts as
    // handled even when it refuses.
    case 'D':
        (void)DuplicateItem();
        return true;
    case 'E':
        return click(EdBtn, [this] { EdBtnClick(); });
    case 'N':
        return click(NewBtn, [this] { NewBtnClick(); });
    case 'S':
        return click(SaveBtn, [this] {
            // Lives until the save has returned, so the refreshes the save sets off fall into its
            // lifetime.
            const TViewRefreshBatch oneRefresh;
            (void)SaveBtnClick();
        });
    default:
        return false;
    }
}

// Tells a user who types into a read-only field that the page is not in edit mode. Only the space,
// digits and the letters A to Z in both cases count; 'ü', punctuation and control characters give
// false, as does any key while the page edits.
bool TFrameMother::EdKeyPress(bool fieldReadOnly, char32_t ch)
{
    if (EditState != esView || !fieldReadOnly)
        return false;
    const bool refused =
        ch == U' ' || (ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z');
    if (!refused)
        return false;
    ShowNotInEditModeMsg(); // beeps first
    return true;
}

void TFrameMother::ListingFrameListBoxClick()
{
    if (!m_view)
        return;
    // Without a selected line the id is 0, and the record on the page stays instead of being
    // cleared.
    if (const std::int32_t id = m_view->selectedListId(); id != 0)
        ShowItem(id);
}

// Editing depends on the line selected in the list, reactivating on the record shown on the page.
TListMenuLook TFrameMother::ListPopupPopup()
{
    TListMenuLook look;
    look.editEnabled = SelectedListId() != 0;
    look.printListEnabled = ListedCount() > 0;
    TMiniDB* base = db();
    look.reactivateEnabled = CurrentId != 0 && base && !base->isActive(CurrentId);
    return look;
}

void TFrameMother::ShowDeletedEntries1Click(bool checked)
{
    // Kept in the page as well as in the view, because ShowCurrentAgain uses it to decide whether
    // a deleted record may stay.
    ShowsDeleted = checked;
    if (!m_view)
        return;
    m_view->setShowDeleted(checked);
    m_view->fillList();
}

// Without a view the list counts as empty, and ListedCount and SelectedListId answer 0 in the same
// way.
std::vector<std::int32_t> TFrameMother::ListedIds() const
{
    return m_view ? m_view->listedIds() : std::vector<std::int32_t>{};
}

int TFrameMother::ListedCount() const
{
    return m_view ? m_view->listedCount() : 0;
}

std::int32_t TFrameMother::SelectedListId() const
{
    return m_view ? m_view->selectedListId() : 0;
}
