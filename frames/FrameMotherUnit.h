#pragma once
// The base of the master-data pages (buildings, doors, key holders, cylinders, key groups, key cabinets) without
// widgets: the life of one page (view mode, editing the current record, entering a new one), the edit protocol, the
// shared save sequence, delete, reactivate, duplicate and the keyboard shortcuts. A page is described by a table
// (TPageSpec: kind, rights area, input fields, texts) and overrides only what differs; what the widgets show is
// data here (TMotherLook, Values) that the page's widget (frames/ui/FrameMotherView.h) applies.
#include "foundation/HeldLocks.h"
#include "frames/InputFieldsUnit.h"
#include "frames/LinkingFrameUnit.h"
#include "shell/ShellPages.h"
#include "shell/UserAuthUnit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class TCylinderStockChange;
class TLngUnitTexts;
class TMiniDB;
class TRecordLock;
class TSaveOutcome;
class TUpdateBracket;
class TWriteAccess;

// Text n of the base's table ("FrameMother"), translated: 1 already deleted, 2 the delete question, 3 reactivated
// meanwhile, 4 purged meanwhile.
std::string FrameMotherText(int n);
// Why a reactivation found nothing to do after its reload: another workstation reactivated the record, or purged it
// (its id may even carry a record of another kind now).
void ShowNotReactivatedMsg(bool activeMeanwhile);
// Text n of a page's table, translated, with CR line breaks; the second form also replaces "%1".
std::string PageTableText(TLngUnitTexts& table, int n);
std::string PageTableText1(TLngUnitTexts& table, int n, std::string_view s);

enum TEditState : int { esView = 0, esEditing = 1, esNew = 2 };

// The buttons of the row, in their left-to-right order; the names are the widgets' object names.
enum TMotherButton : int { NewBtn, EdBtn, CancelBtn, KillBtn, SaveBtn, JournalBtn, TransferBtn, PrintBtn };
inline constexpr int kMotherButtonCount = 8;
extern const std::array<const char*, kMotherButtonCount> kMotherButtonNames;

struct TButtonLook {
    bool visible = false;
    bool enabled = true;
};

// What the widgets show of the page's mode.
struct TMotherLook {
    std::array<TButtonLook, kMotherButtonCount> buttons{};
    bool listEnabled = true;
    bool inputsEditable = false; // editable look (pale yellow), else read-only (white)
};

// The state of the list's popup menu when it opens.
struct TListMenuLook {
    bool editEnabled = false;       // Ed1 "Eintrag ändern ..."
    bool printListEnabled = false;  // PrintList1
    bool reactivateEnabled = false; // ReactivateEntry1
};

// How an input field is read and written.
enum class TInputRole {
    Text,      // trimmed text
    Memo,      // the memo's lines as comma text, stored as they are
    KeySystem, // the locking-system number as text; written with setKeySystem (0 removes "ks")
};
struct TInputField {
    std::string code; // field code; also the key of the value in TFrameMother::Values
    TInputRole role = TInputRole::Text;
};

// Which records a new name may not repeat.
enum class TNameScope {
    None,
    DisplayName,     // another record of the kind with the same display name (name and second name)
    NameInKeySystem, // another record of the kind in the same locking system with the same name
};

// The table that tells one page from another.
struct TPageSpec {
    int page = 0; // the page number (pgBuildings ...)
    std::uint8_t itemKind = 0;
    TUserAuthIndex rightsArea = UserCanEditSystems;
    // Written on save in this order; the first one holds the name.
    std::vector<TInputField> fields;
    // Field whose trimmed text, when not empty, follows the name as " [" + text + "]" in the display name.
    std::string secondNameField;
    TNameScope nameScope = TNameScope::DisplayName;
    // The page's own texts, already translated with CR line breaks.
    std::function<std::string(int n)> text;
    int deletedMeanwhileText = 0; // the record was deleted while the user wanted to edit it
    int duplicateNameText = 0;    // "Es gibt bereits ... mit diesem Namen." (core text 119 follows)
    int cannotCreateText = 0;     // a new record could not be made
    int alreadyDeletedText = 0;   // the delete found the record gone; 0: the base's text
    std::string saveLogLine;      // status-log line at level 1 when the user saves; empty: none
    bool historyOnSave = false;   // "a=New" for a new record, "a=Ren" when the display name changed
};

// The history lines the base writes; the store's writers unless a test installs its own.
// Each takes the bracket of the change it records: the line is written by that change's save (see AddHistoryLine).
struct TFramesHistory {
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name)> logNew;
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view oldName,
                       std::string_view name)>
        logRename;
    std::function<void(const TUpdateBracket& change, std::uint8_t kind, std::int32_t id, std::string_view name)>
        logDelete;
};
TFramesHistory& framesHistory();
void resetFramesHistory();

// What the logic asks of the page's widgets; every call may be left out (tests without widgets).
class IMotherView
{
public:
    virtual ~IMotherView() = default;
    virtual void lookChanged() {}   // Look, EditState
    virtual void valuesChanged() {} // Values
    virtual void focusFirstInput() {}
    virtual void focusList() {}
    // The record list (the page's listing frame).
    virtual void fillList() {}
    virtual void selectListId(std::int32_t /*id*/) {} // 0: no line selected
    virtual std::int32_t selectedListId() const { return 0; }
    virtual std::vector<std::int32_t> listedIds() const { return {}; }
    // How many lines the list shows: the pages ask it on every record shown and every refresh, where copying the ids
    // of a list of tens of thousands of records only to count them was a noticeable share of each refresh.
    virtual int listedCount() const { return static_cast<int>(listedIds().size()); }
    virtual void setShowDeleted(bool /*on*/) {}
    virtual void pumpMessages() {}
    virtual QWidget* waitParent() const { return nullptr; }
};

enum class TSaveResult {
    Saved,
    Refused,      // a shared check refused (login, pending changes)
    EmptyName,    // focus the name
    WriteRefused, // the write access was refused
    Duplicate,    // focus the name
    NotCreated,
    LockRefused,  // the page stays in edit mode
    LinksRefused, // a linking frame was refused; the page stays in edit mode and keeps the record's lock
    SaveRefused,  // the file was not written (its journal or the data file); the page edits the input again
};

// The user's input as a save takes it. The store may still refuse the save once the page has written it (the journal
// or the data file cannot be written): memory then goes back to the file, and the page edits this input again.
struct TEnteredInput {
    std::map<std::string, std::string> values;
    std::vector<TLinkingFrame::TLinkChoice> links;
    bool creates = false; // the save makes the record, which a refusal takes away again
};

class TFrameMother : public IPageView
{
public:
    explicit TFrameMother(TPageSpec spec);
    ~TFrameMother() override;
    TFrameMother(const TFrameMother&) = delete;
    TFrameMother& operator=(const TFrameMother&) = delete;

    const TPageSpec& Spec() const { return m_spec; }
    void setView(IMotherView* view) { m_view = view; }
    IMotherView* view() const { return m_view; }

    // ---- state of the page ----
    std::int32_t CurrentId = 0;
    int EditState = esView;
    std::uint8_t ItemKind = 0;
    TUserAuthIndex RightsArea = UserCanEditSystems;
    std::int32_t DbChangeCount = 0;
    std::int32_t LastKeySystem = 0;
    // The list offers deleted entries too ("gelöschte Einträge anzeigen").
    bool ShowsDeleted = false;
    TMotherLook Look;
    // The inputs by field code, as TInputRole says.
    std::map<std::string, std::string> Values;
    // Made with the page's kind; the widget base gives it the edit panel.
    std::unique_ptr<TFieldList> FieldList;
    // The page's linking frames in the order they save.
    std::vector<TLinkingFrame*> LinkFrames;

    // ---- the virtual operations ----
    virtual void InitLayout() {}
    virtual void ApplyLanguage() {}
    virtual void EnterViewMode();
    virtual void EnterEditMode();
    virtual void ClearItem();
    virtual bool SelectItem(std::int32_t id);
    // Shows the record in view mode and selects its list line; a seek text that hides the record is given up
    // (through clearListSeek). False while editing or when the record could not be shown.
    bool SelectListedItem(std::int32_t id);
    // The view keeps the list's seek box; SelectListedItem empties it through this (true when it held text).
    std::function<bool()> clearListSeek;
    virtual void ShowItem(std::int32_t id);
    virtual void Refresh();
    // After the list was refilled: in view mode the current record again, or nothing (and no list line marked) when
    // it is gone.
    void ShowCurrentAgain();
    virtual bool MayEdit() { return true; }
    virtual bool BeginEdit();
    virtual bool MayDelete() { return true; }
    virtual bool Print(bool /*flag*/) { return false; }
    virtual bool MayDuplicate() { return true; }
    virtual void HandleKeyDown(int /*key*/, int /*shift*/) {}

    // ---- commands ----
    void ListingFrameListBoxClick();
    void Ed1Click() { (void)BeginEdit(); }
    void EdBtnClick();
    void PrintBtnClick() { (void)Print(false); }
    TListMenuLook ListPopupPopup();
    void ShowDeletedEntries1Click(bool checked);
    virtual void NewBtnClick();
    virtual TSaveResult SaveBtnClick();
    void CancelBtnClick();
    virtual void KillBtnClick();
    // False when nothing was reactivated.
    bool ReactivateEntry1Click();
    bool DuplicateItem();
    // N, E, S click their button when it is visible and enabled, D duplicates; answers whether the letter was
    // handled (the caller beeps otherwise).
    bool HandleShortcutKey(char letter);
    // A character typed into an input; true when it was refused (beep and the not-in-edit-mode message).
    bool EdKeyPress(bool fieldReadOnly, char32_t ch);
    std::vector<std::int32_t> ListedIds() const;
    int ListedCount() const;
    std::int32_t SelectedListId() const;

    // ---- IPageView ----
    bool editing() const override { return EditState != esView; }
    std::int32_t currentId() const override { return CurrentId; }
    void refresh() override { Refresh(); }
    void cancelInput() override { CancelBtnClick(); }
    void clear() override { ClearItem(); }
    bool showItem(std::int32_t id) override { return SelectItem(id); }
    void applyLanguage() override { ApplyLanguage(); }
    bool handleShortcutKey(char key) override { return HandleShortcutKey(key); }

protected:
    // Hooks of the shared steps; each page overrides what differs.
    // Reads the record's fields into Values.
    virtual void ReadValues(std::int32_t id);
    // Writes Values into the record (inside the save's update bracket and record lock).
    virtual void WriteFields(std::int32_t id);
    // The refusal of a name before anything is written (duplicate), as the message to show; nullopt: allowed.
    virtual std::optional<std::string> NameRefusal(const std::string& name, const std::string& fullName);
    // What the save does to cylinder stock beyond the link frames' doors (a cylinder's own total).
    virtual void AddStockChange(TCylinderStockChange& /*change*/) {}
    // Whether the page shows a record at all (a page may skip records without a name).
    virtual bool MayShow(std::int32_t /*id*/) { return true; }
    // After a new entry was opened (defaults of the inputs, link frames).
    virtual void PrepareNewItem() {}
    // The print button's visibility in view mode.
    virtual bool PrintVisible() const { return false; }
    // The locking system of the record for its linking frames.
    virtual std::int32_t LinkSystemOf(std::int32_t id);
    // Back to edit mode after a refused save, as a new entry when the refusal took the record away.
    virtual void ResumeEditMode(bool asNew);
    // The delete's question for the record's display name.
    virtual std::string DeleteQuestion(const std::string& name);
    // A save without a name: asks for one, with the focus on the name input.
    TSaveResult AskForName();
    // After the record was deleted and the page cleared.
    virtual void AfterDelete();
    // The shared delete once the page's first check allowed it: reload, the record already gone, rights,
    // MayDelete, the question, then the delete under write access and the record's lock with its "a=Del".
    void DeleteCurrent();

    // Taken before the save's update bracket opens.
    TEnteredInput takeEnteredInput() const;
    // After the bracket ended: true when the store refused the save. The page then edits the input again, the
    // record's lock kept; a record the save made is gone, and the next save makes it anew.
    bool resumeEditingAfterRefusal(const TSaveOutcome& outcome, const TEnteredInput& input, TRecordLock& lock);

    TMiniDB* db() const;
    void lookChanged();
    void valuesChanged();
    std::string fullNameOfValues() const;

private:
    TPageSpec m_spec;
    IMotherView* m_view = nullptr;
    // In edit mode the record stays locked on purpose: the boxes the page shows meanwhile are about it.
    TEditedRecordSource m_editedRecord{[this] { return EditState != esView ? CurrentId : 0; }};
};
