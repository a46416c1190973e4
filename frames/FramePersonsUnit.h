#pragma once
// The key-holders page without widgets: persons (kind 5) with their building, leaving and inspection dates and the
// main linked file. This unit holds the page's state, showing a person, the view and edit modes and the pick mode
// of the handover page (FramePersonsUnit.cpp), and the editor's commands: save, delete, final destruction,
// department renaming, personnel numbers, the date fields and the e-mail (FramePersonsCommands.cpp). The held keys,
// the photo, the doors and rooms and the list views and print are added by their own units through the hooks below
// (IPersonPageParts, see frames/ui/PersonPageParts.h).
#include "foundation/DateUnit.h"
#include "frames/FrameMotherUnit.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TOwnerInfo;
class TUpdateBracket;

// Text n of the page's table ("FramePersons"), translated, with CR line breaks; the second form replaces "%1".
std::string FramePersonsText(int n);
std::string FramePersonsText1(int n, const std::string& s);
TPageSpec PersonsPageSpec();

// What the held keys, photo, doors and rooms and list views add to the page (bound by frames/ui/PersonPageParts.cpp).
// A part overrides what it serves; the rest does nothing or answers no. A page without parts has none.
class IPersonPageParts
{
public:
    virtual ~IPersonPageParts() = default;
    // After ShowItem filled the inputs (id != 0): the held-keys grid, doors and rooms and the photo are filled.
    virtual void personShown(std::int32_t /*id*/) {}
    // After ClearItem emptied the inputs: the grid, both lists and the photo are emptied.
    virtual void personCleared() {}
    // After the page entered edit mode 1 (editing) or 2 (new person), and after it returned to view mode.
    virtual void editModeEntered(int /*mode*/) {}
    virtual void viewModeEntered() {}
    // After Refresh (the page reloaded its list and shows its person again).
    virtual void refreshed() {}
    // After the language was applied again.
    virtual void languageApplied() {}
    // "Liste drucken ..." and the main window's print and export commands; answers whether the output was made.
    virtual bool canPrintList() const { return false; }
    virtual bool printList(bool /*exportList*/) { return false; }
    // Removes the person's photo (after a delete and a final destruction); true when none is left.
    virtual bool deletePhoto(std::int32_t /*id*/) { return true; }
    // Reads the stored list view ("PersonName") and installs it; the page calls it once at set-up.
    virtual void loadListView() {}
    // The client's terms for persons and departments changed.
    virtual void applyPersonsTerms() {}
    // Closes the photo store (logout).
    virtual void closePhotoStore() {}
    // The main window's command that adds the selected holding to the basket: whether the held-keys grid has the
    // focus, and the holding of its selected row (null for none).
    virtual bool holdingsGridFocused() const { return false; }
    virtual TOwnerInfo* selectedHolding() { return nullptr; }
};

// The steps of the final destruction, each answering success; the store's routines unless a test installs others.
struct TPersonPurgeSteps {
    std::function<bool(std::int32_t id)> anonymize;       // the name in all history files
    std::function<bool(std::int32_t id)> purgeTimeTravel; // snapshots and change logs
    std::function<bool(std::int32_t id)> deleteReceipts;  // the stored receipt files of the person's handovers
    std::function<bool(std::int32_t id)> purgeRecord;     // the record itself
};
TPersonPurgeSteps& personPurgeSteps();
void resetPersonPurgeSteps();

// The history lines of a save; the store's writers unless a test installs its own.
// Each takes the bracket of the change it records: the line is written by that change's save (see AddHistoryLine).
struct TPersonsHistory {
    std::function<void(const TUpdateBracket& change, std::int32_t id, std::string_view name)> logNew;
    std::function<void(const TUpdateBracket& change, std::int32_t id, std::string_view oldName, std::string_view name)>
        logRename;
};
TPersonsHistory& personsHistory();
void resetPersonsHistory();

// The handover page takes the person shown as the holder of its pending handover (the shell's page switch makes it
// adopt it); the frames folder cannot reach the handover page itself.
using TAdoptPersonHook = std::function<void()>;
void setAdoptPersonHook(TAdoptPersonHook hook);

// "Diese Meldung nicht mehr anzeigen" was ticked under the number warning; kept until the program ends.
bool& PersonsNrCheckMuted();

// The lowest unused and the highest used + 1 of the personnel numbers ("Nr") of the active persons that are whole
// decimal numbers above 0; both 1 without any.
std::int64_t NextPersonNumber(bool highest);
std::int64_t NextPersonNumberOf(const std::vector<std::string>& numbers, bool highest);
// A date field's text: empty or a date (day required) is valid.
bool PersonDateTextValid(const std::string& text);
// The stored form of a typed date: "yyyy-mm-dd", empty when the text is no date.
std::string PersonDateToStore(const std::string& text);
// The display form of a stored date; empty when it is no date.
std::string PersonDateToShow(const std::string& stored);
// The date stepper: the next or previous day of the field's date, today when it holds none.
std::string PersonDateStep(const std::string& text, bool up, TPackedDate today);
// The "mailto:" address of a stored e-mail address; empty when it may not be opened (no "@" after the first
// character, or "?", "&", blanks or control characters in it).
std::string PersonMailUrl(const std::string& address);
// The holdings of keys and key rings the person holds (lost ones not counted), whatever the user may see.
int PersonHoldingsCount(std::int32_t person);
// The receipt files of the person's handovers inside the client's documents folder are deleted; true when none
// is left that could be deleted.
bool DeleteHoldingReceiptFiles(std::int32_t person);
// The decoded field lines of the record ("code=value"), empty without one.
std::string PersonRawRecordText(std::int32_t id);

// The look of the page's editor beyond the base's TMotherLook.
struct TPersonsLook {
    bool issueVisible = false; // IssueBtn
    bool datesEnabled = false; // ExternCheck, DateUpDown, InspectionUpDown
};

class TFramePersons : public TFrameMother
{
public:
    TFramePersons();
    ~TFramePersons() override;

    IPersonPageParts* Parts = nullptr; // owned by the view; null without the parts
    TPersonsLook PersonsLook;
    // The department before the last save and the one typed then; RenameDept1 offers to rename the pair.
    std::string DeptOld;
    std::string DeptNew;
    // The building chosen in HouseCombo (0 none); the view keeps it in step.
    std::int32_t SelectedBuilding = 0;
    // The main linked file line: the file name and the full path as hint.
    std::string FileText;
    std::string FileHint;

    // ---- page (FramePersonsUnit.cpp) ----
    void SetupPage();
    void ApplyLanguage() override;
    void EnterViewMode() override;
    void EnterEditMode() override;
    void ClearItem() override;
    bool SelectItem(std::int32_t id) override;
    void ShowItem(std::int32_t id) override;
    void Refresh() override;
    // ShowItem of the current person unless the page edits.
    void RedisplayCurrent();
    void ShowLinkedFilesInfo();
    // The person goes to the handover page as its holder (pick mode only); true when handed over.
    bool TransferBtnClick();
    // A double click in the list: the pick mode's hand-over when TransferBtn shows.
    bool ListingFrameListBoxDblClick();
    void JournalBtnClick();
    // Copies the record's decoded fields to the clipboard; false without a person.
    bool CopyRawRecord();
    // The linked-file popup: whether its items are enabled.
    bool FileCallEnabled() const { return !FileHint.empty(); }
    bool FileLinkEnabled() const { return CurrentId != 0; }
    // "Datei aufrufen" / "Datei im Ordner anzeigen": a missing file shows "Datei nicht gefunden:" and opens its folder.
    void CallLinkedFile1Click();
    void ShowLinkedFileFolder1Click();
    void LinkFileToPerson1Click();
    void ShowLinkedFiles2Click();

    // ---- editor commands (FramePersonsCommands.cpp) ----
    void NewBtnClick() override;
    TSaveResult SaveBtnClick() override;
    bool MayDelete() override;
    void KillBtnClick() override;
    bool Print(bool exportList) override;
    // The id of the list line after the one of id; 0 when id is 0, not listed or last.
    std::int32_t NextListEntry(std::int32_t id) const;
    // Final destruction of the deleted person shown; true when it ran through.
    bool FinallyDeletePerson1Click();
    bool FinallyDeleteEnabled() const;
    void RenameDept1Click();
    void InsertNrLowClick();
    void InsertNrHighClick();
    // The two items' captions for the popup (the caption up to "(" + "  (" + number + ")") and whether enabled.
    std::string NrMenuCaption(const std::string& caption, bool highest) const;
    bool NrMenuEnabled() const { return EditState != esView; }
    void DateUpDownClick(bool up) { stepDate("Out", up); }
    void InspectionUpDownClick(bool up) { stepDate("Insp", up); }
    bool SendEMailEnabled() const;
    // False when the address may not be opened.
    bool SendEMail1Click();

protected:
    void ReadValues(std::int32_t id) override;
    void WriteFields(std::int32_t id) override;
    bool PrintVisible() const override;

private:
    void updateButtons();
    void stepDate(const char* code, bool up);
    void linkedFileMissing(const std::string& path);
    // A new record this page created whose save stopped afterwards: the retry saves into it.
    bool m_createdPending = false;
};

// What the page asks of the desktop beyond the shell's desktop services; tests install their own.
struct TPersonsDesktop {
    std::function<void(const std::string& text)> copyToClipboard; // the widget layer sets it
    std::function<TPackedDate()> today;
    // The information and confirmation windows of the delete and the final destruction (the message frame);
    // without them the plain message boxes.
    std::function<void(const std::string& text)> infoWindow;
    std::function<bool(const std::string& text)> confirmWindow;
    // Lets pending messages run (the widget layer sets it).
    std::function<void()> pumpMessages;
};
TPersonsDesktop& personsDesktop();
