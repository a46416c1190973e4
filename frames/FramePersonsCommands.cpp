// The editor's commands of the key-holders page: save, delete, final destruction, department renaming, personnel
// numbers, the date fields and the e-mail.
#include "frames/FramePersonsUnit.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/TextChars.h"
#include "shell/DataFileActions.h"
#include "shell/FeatureServices.h"
#include "shell/MainCommands.h"
#include "shell/UserAuthUnit.h"
#include "shell/ProgramFiles.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/ReceiptIndex.h"
#include "foundation/GuidText.h"
#include "foundation/StringList.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"
#include "store/TimeBackUnit.h"
#include "tables/ViewState.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

namespace
{

// A language-file text with its line breaks.
std::string personsNumbered(int n)
{
    std::string text = lngNumberedText(n);
    // The callers join several of these texts with "\r" into one message, so the breaks inside a
    // text have to be the same character.
    replaceLngLineBreaks(text, "\r");
    return text;
}

// The one-argument counterpart of personsNumbered: s is filled in before the breaks are replaced,
// so a break marker inside s is converted too.
std::string personsNumbered1(int n, const std::string& s)
{
    std::string text = lngNumberedText1(n, s);
    replaceLngLineBreaks(text, "\r");
    return text;
}

// Builds the default table of purge steps. Each step answers true for success, and
// FinallyDeletePerson1Click stops at the first false, so a step with nothing to do has to answer
// true.
TPersonPurgeSteps storePurgeSteps()
{
    TPersonPurgeSteps steps;
    steps.anonymize = [](std::int32_t id) { return AnonymizeInHistory(id); };
    steps.purgeTimeTravel = [](std::int32_t id) {
        // None without a data folder, where no time travel is; a file without its places keeps the name in its own.
        const std::optional<std::string> folder = ClientTimeTravelFolder();
        // Without a folder the answer depends on the reason: true where none is expected, false
        // while the client's places are unsettled, so that the purge stops there instead of
        // skipping data.
        if (!folder)
            return !ClientPlaceUnsettled();
        return PurgeItemFromTimeTravel(*folder, id, nullptr, [] {
            // Lets pending messages run during the purge. The callback answers true on every call,
            // whether or not a message pump is installed.
            if (personsDesktop().pumpMessages)
                personsDesktop().pumpMessages();
            return true;
        });
    };
    steps.deleteReceipts = [](std::int32_t id) { return DeleteHoldingReceiptFiles(id); };
    // Without an open database this answers false, so a purge cannot count as done while the
    // record was not removed.
    steps.purgeRecord = [](std::int32_t id) { return MainDB && MainDB->purgeRecord(id); };
    return steps;
}

// Default writers for the history lines of a save. Their results are dropped on purpose:
// SaveBtnClick takes its success from the update bracket, not from these calls.
TPersonsHistory personsStoreHistory()
{
    TPersonsHistory history;
    history.logNew = [](const TUpdateBracket& change, std::int32_t id, std::string_view name) {
        (void)HistoryLogNew(change, kKindPerson, id, name, "");
    };
    history.logRename = [](const TUpdateBracket& change, std::int32_t id, std::string_view oldName,
                           std::string_view name) { (void)HistoryLogRename(change, kKindPerson, id, oldName, name); };
    return history;
}

// Does nothing until the widget layer has installed a message pump, so the commands also run
// without widgets.
void pump()
{
    if (personsDesktop().pumpMessages)
        personsDesktop().pumpMessages();
}

// Prefers the installed window and falls back to the plain message box. The hook is looked up at
// each call, so it can be installed or replaced at any time.
void infoWindow(const std::string& text)
{
    if (personsDesktop().infoWindow)
        personsDesktop().infoWindow(text);
    else
        (void)showInfo(text);
}

// True only for a clear yes. In the fallback box, every result other than mrOk counts as a
// refusal, including a closed box.
bool confirmWindow(const std::string& text)
{
    if (personsDesktop().confirmWindow)
        return personsDesktop().confirmWindow(text);
    return askOkCancel(text) == mrOk;
}

// Accepts digits only, so "12a", "-3" and " 7" are refused, while "007" gives 7. On false the
// caller must not use value: "0" writes 0 into it and is still refused.
bool wholePositiveNumber(const std::string& text, std::int64_t& value)
{
    // 18 digits always fit into 64 bits, so std::stoll below cannot throw for overflow; longer
    // numbers are treated as no number.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoll(text);
    return value > 0;
}

} // namespace

// Built on first use and returned by reference, so an assignment to a member replaces that step
// for every later purge until resetPersonPurgeSteps runs.
TPersonPurgeSteps& personPurgeSteps()
{
    static TPersonPurgeSteps steps = storePurgeSteps();
    return steps;
}

void resetPersonPurgeSteps()
{
    personPurgeSteps() = storePurgeSteps();
}

// The reference is writable: SaveBtnClick stores the answer of the number warning here and skips
// the duplicate search while it is true.
bool& PersonsNrCheckMuted()
{
    static bool muted = false;
    return muted;
}

// One shared table, built on first use. SaveBtnClick tests each member before the call, so an
// empty function simply switches that history line off.
TPersonsHistory& personsHistory()
{
    static TPersonsHistory history = personsStoreHistory();
    return history;
}

void resetPersonsHistory()
{
    personsHistory() = personsStoreHistory();
}

// Works on plain texts, apart from the database. For "1", "2", "4" and "A7" the lowest free number
// is 3 and the highest plus one is 5; "A7" is ignored.
std::int64_t NextPersonNumberOf(const std::vector<std::string>& numbers, bool highest)
{
    // The set drops duplicates such as "7" and "007" and keeps the numbers sorted, so its last
    // element is the highest.
    std::set<std::int64_t> kept;
    for (const std::string& number : numbers) {
        std::int64_t value = 0;
        if (wholePositiveNumber(number, value))
            kept.insert(value);
    }
    if (highest)
        return kept.empty() ? 1 : *kept.rbegin() + 1;
    std::int64_t lowest = 1;
    // Ends after at most kept.size() steps, because each step uses up another number of the set.
    while (kept.count(lowest) != 0)
        ++lowest;
    return lowest;
}

// Only a proposal: nothing is reserved, so two users can be offered the same number. SaveBtnClick
// looks for a duplicate when the number is saved.
std::int64_t NextPersonNumber(bool highest)
{
    std::vector<std::string> numbers;
    if (MainDB) {
        TItemList ids;
        (void)MainDB->listActiveIdsOfClass(kKindPerson, ids);
        // The numbers of deleted persons are not collected, so they can be proposed again.
        for (TItemValue id : ids)
            numbers.push_back(MainDB->getField(static_cast<std::int32_t>(id), "Nr"));
    }
    return NextPersonNumberOf(numbers, highest);
}

// Trims first, so blanks around the address do no harm while a blank inside it is refused. An
// empty result tells SendEMail1Click to show its error instead of opening anything.
std::string PersonMailUrl(const std::string& address)
{
    std::string text = trimStr(address);
    const std::size_t at = text.find('@');
    if (at == std::string::npos || at < 1)
        return {};
    // Only the address: parameters after "?" would change what the mail program does (attachments, body).
    for (const char c : text)
        if (c == '?' || c == '&' || c == ' ' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return {};
    // A stored address may already carry the prefix in any letter case; it is then returned as it
    // is, so the prefix is not doubled.
    if (text.size() >= 7 && startsWithIgnoringAsciiCase(text, "mailto:"))
        return text;
    return "mailto:" + text;
}

// Counts holdings, not items: an item with two holdings of this person adds 2. MayDelete refuses
// the delete for any result above 0.
int PersonHoldingsCount(std::int32_t person)
{
    if (!MainDB || person == 0)
        return 0;
    // The key is made from the holder type and the id, so the comparison below does not rest on
    // the bare id.
    const std::string holder = HolderKeyOf(kHolderPerson, person);
    int count = 0;
    for (const std::uint8_t kind : {std::uint8_t{4}, std::uint8_t{14}}) {
        TItemList ids;
        (void)MainDB->listActiveIdsOfClass(kind, ids);
        for (TItemValue id : ids) {
            // Lost and retired holdings are not read: they do not tie the person.
            const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(id, 0, false);
            for (const auto& holding : *holdings)
                if (holding->holderKey == holder)
                    ++count;
        }
    }
    return count;
}

namespace
{

// The value of item key in a history line ("key=value" between commas).
std::string historyItem(const std::string& line, const std::string& key)
{
    // The key must stand at the line's start or right after a comma. A search for "lig" therefore
    // does not hit "prelig=": in "a=New,prelig=X" there is no ",lig=".
    std::size_t at = line.rfind(key + "=", 0) == 0 ? 0 : line.find("," + key + "=");
    if (at == std::string::npos)
        return {};
    // The position is that of the key or of the comma before it; the next "=" ends the key in both
    // cases. The value runs to the next comma or to the end of the line.
    at = line.find('=', at) + 1;
    const std::size_t end = line.find(',', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Tells whether file lies below folder, at any depth. The folder itself is not inside, and a
// folder that resolves to an empty path contains nothing.
bool insideFolder(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path f = std::filesystem::weakly_canonical(file, error);
    const std::filesystem::path d = std::filesystem::weakly_canonical(folder, error);
    if (error || d.empty())
        return false;
    // Compares whole path components, not characters: "docs2/a.pdf" is not inside "docs", though
    // the text begins alike. All parts of the folder must match and the file must have at least
    // one more.
    const auto mismatch = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
    return mismatch.first == d.end() && mismatch.second != f.end();
}

} // namespace

// Walks from the person's history lines to the handover GUIDs in them, from there to the receipts
// found for each GUID, and then to the files. It reads the history by the person's id, not by
// name, so it can run after the names were anonymized.
bool DeleteHoldingReceiptFiles(std::int32_t person)
{
    const std::string documents = DocumentsFolder();
    // No person or no documents folder means that there is nothing to delete, which counts as
    // success and lets the purge go on.
    if (person == 0 || documents.empty())
        return true;
    TStringList lines;
    ListHistory(kKindPerson, person, lines);
    bool allGone = true;
    std::set<std::string> done;
    for (const TStringList::Item& item : lines.items()) {
        for (const char* key : {"lig", "prelig"}) {
            const std::string guid = historyItem(item.text, key);
            // Several history lines can name the same handover; the set makes sure that its
            // receipts are searched once.
            if (guid.empty() || !done.insert(guid).second)
                continue;
            const std::unique_ptr<TFoundPdfGuidsList> found = FindPdfReceipts(guid);
            if (!found)
                continue;
            for (const TPdfGuidAndLineGuid* entry : found->entries()) {
                const std::string stem = guidToStr(entry->pdfGuid);
                const std::string file = FindFileByBaseName(stem, entry->pdfDate, entry->pdfDate, false, false);
                // Only files filed in the client's documents folder are deleted, whatever the stored data name.
                if (file.empty() || !insideFolder(file, documents))
                    continue;
                std::error_code error;
                // A file that is already gone is no failure. One that cannot be removed turns the
                // result to false, but the loop goes on and deletes the others.
                if (std::filesystem::is_regular_file(file, error) && !std::filesystem::remove(file, error))
                    allGone = false;
            }
        }
    }
    return allGone;
}

// ---- new, save ----

void TFramePersons::NewBtnClick()
{
    if (CheckUnsavedChanges() || RightDenied(gUserAuth, RightsArea))
        return;
    // Has to come before EnterEditMode, because ClearItem itself puts the page into view mode. It
    // also sets CurrentId to 0, by which SaveBtnClick recognizes a new person.
    ClearItem();
    if (view())
        view()->selectListId(0);
    ReloadDatabase();
    SelectedBuilding = 0;
    EnterEditMode();
    // EnterEditMode sets esEditing and reports that to the parts, so the state for a new person is
    // set afterwards and reported a second time.
    EditState = esNew;
    lookChanged();
    if (Parts)
        Parts->editModeEntered(esNew);
    if (view())
        view()->focusFirstInput();
}

// Expects DeptNew to be set already, and the caller to hold the write access and the record lock.
// The building is not written here, since it is a link that SaveBtnClick sets.
void TFramePersons::WriteFields(std::int32_t id)
{
    TMiniDB* base = db();
    if (!base)
        return;
    base->setField(id, "n", trimStr(Values["n"]));
    // The memo text is stored untrimmed, so its leading and trailing blanks and line breaks
    // survive.
    base->setField(id, "r", Values["r"]);
    base->setField(id, "Abt", DeptNew);
    for (const char* code : {"Nr", "Firm"})
        base->setField(id, code, trimStr(Values[code]));
    // The flag is stored as "1" or not at all; an unticked box removes the field instead of
    // storing an empty value.
    if (Values["ext"] == "1")
        base->setField(id, "ext", "1");
    else
        base->deleteField(id, "ext");
    for (const char* code : {"Room", "Adr", "Tel", "eMail"})
        base->setField(id, code, trimStr(Values[code]));
    // Turns the displayed date into the stored form. A text that is no date is stored as empty, so
    // the old date is lost as well.
    base->setField(id, "Out", PersonDateToStore(Values["Out"]));
    base->setField(id, "Insp", PersonDateToStore(Values["Insp"]));
}

// The order is write access, reload, update bracket, record lock, link, fields, end of the
// bracket, then lock and access are released. Views are refreshed and warnings shown only after
// that. A stop on the way returns its own result and leaves the page ready for a retry where
// possible.
TSaveResult TFramePersons::SaveBtnClick()
{
    if (CheckUnsavedChanges())
        return TSaveResult::Refused;
    // The trimmed name is used for the check, the history and the duplicate search, so a name of
    // blanks only counts as missing.
    const std::string name = trimStr(Values["n"]);
    if (name.empty())
        return AskForName();
    logStatus(1, Status::Ok, "FramePersons.SaveBtnClick()", "User clicked: SAVE Person");
    // MainDB is tested again after OpenDataFile, because the reference below needs an open
    // database whatever that call answered.
    if ((!MainDB || !MainDB->isOpen()) && (!OpenDataFile() || !MainDB || !MainDB->isOpen())) {
        ShowCannotCreateDatabaseMsg(gPgmSet.dataPath);
        return TSaveResult::WriteRefused;
    }
    TMiniDB& base = *MainDB;
    std::optional<TWriteAccess> access;
    access.emplace(base, view() ? view()->waitParent() : nullptr);
    if (!access->held()) {
        ShowFileAccessBlockedMsg();
        return TSaveResult::WriteRefused;
    }
    // The reload happens under write access, so the old name, number and department read below are
    // those now in the file and not an earlier copy.
    base.releaseCurrent();
    (void)base.reloadDB();

    std::string oldName;
    std::string oldNr;
    // Taken before the page's state changes, so that each refusal below can hand the same input
    // back to the editor.
    const TEnteredInput input = takeEnteredInput();
    TUpdateBracket update(base);
    // False in a retry after a stopped save, because CurrentId then already names the new record.
    // m_createdPending is what still marks the person as new in that case.
    const bool created = CurrentId == 0;
    if (created) {
        const std::int32_t id = base.newRecord(kKindPerson);
        if (id == 0) {
            update.end();
            access->end();
            (void)showError(FramePersonsText(13));
            return TSaveResult::NotCreated;
        }
        // From here on the new person is the one being edited: a stopped save keeps it, a retry saves into it.
        CurrentId = id;
        EditState = esEditing;
        m_createdPending = true;
        // A stopped save leaves no nameless person behind. The person and its "a=New" line are one change: the line
        // is written by the save that writes the person, whichever end the bracket takes.
        base.setField(id, "n", name);
        if (personsHistory().logNew)
            personsHistory().logNew(update, id, name);
    }
    const std::int32_t id = CurrentId;
    if (!created) {
        // Old values are read before WriteFields overwrites them; a new person keeps both empty,
        // so any number typed for it is checked.
        oldName = base.getName(id);
        oldNr = base.getField(id, "Nr");
    }
    TRecordLock lock(base, id, true, *access, &update);
    if (!lock.locked()) {
        // The refusal ended the bracket, which saved what the page wrote so far.
        if (resumeEditingAfterRefusal(update.outcome(), input, lock)) {
            m_createdPending = false;
            return TSaveResult::SaveRefused;
        }
        return TSaveResult::LockRefused;
    }
    // The building link goes first. When it is refused, none of the page's other fields has been
    // written over yet.
    if (!base.setSingleLink(id, SelectedBuilding, kKindPerson, 2, access->ticket())) {
        // The editor stays in edit mode and keeps the person's lock; the retry saves into the same record.
        if (resumeEditingAfterRefusal(update.end(), input, lock)) {
            m_createdPending = false;
            access->end();
            return TSaveResult::SaveRefused;
        }
        lock.keep();
        access->end();
        return TSaveResult::LinksRefused;
    }
    // This pair is what RenameDept1Click offers to rename. The stored department must be read
    // before WriteFields runs, or old and new would always be equal.
    DeptNew = trimStr(Values["Abt"]);
    DeptOld = base.getField(id, "Abt");
    WriteFields(id);

    // View mode is entered before the outcome is known; if the bracket then reports a refusal,
    // resumeEditingAfterRefusal gets the input taken at the start.
    EnterViewMode();
    pump();
    // Inside the bracket: the line joins the save's journal and reaches the history after the data file.
    if (!created && oldName != name && personsHistory().logRename)
        personsHistory().logRename(update, id, oldName, name);
    if (resumeEditingAfterRefusal(update.end(), input, lock)) {
        if (input.creates)
            m_createdPending = false;
        access->end();
        return TSaveResult::SaveRefused;
    }
    lock.unlock();
    // Copied before the flag is cleared, so a person created in an earlier stopped attempt still
    // refreshes the handover page's choices.
    const bool madeHere = m_createdPending;
    m_createdPending = false;
    access->end();
    viewState().rememberSessionItem(id);
    base.updateListText(id);
    RefreshAllViews(false);
    if (PageFrame(pgPersons) == nullptr)
        Refresh();
    if (madeHere)
        if (IHandoverWindows* handover = service<IHandoverWindows>())
            handover->RefreshNewOwnerCombo(); // the handover page refills its holder choices

    // The person is saved and the file released by now, so these warnings do not block other users
    // and cannot undo the save; the result stays Saved.
    if (base.findByName(name, kKindPerson, id) != 0)
        (void)showWarning(FramePersonsText(12));
    const std::string nr = upperCaseQuick(trimStr(Values["Nr"]));
    // Checked only when the number has changed, ignoring letter case and outer blanks: going from
    // "a12" to "A12" gives no warning.
    if (!PersonsNrCheckMuted() && !nr.empty() && nr != upperCaseQuick(trimStr(oldNr))) {
        const std::int32_t other = FindPersonByNr(nr, id);
        if (other != 0)
            PersonsNrCheckMuted() = showInfoWithDontShowAgain(FramePersonsText1(22, base.getName(other)));
    }
    (void)CheckDatabaseMode5();
    if (view())
        view()->focusList();
    return TSaveResult::Saved;
}

// ---- delete, final destruction ----

bool TFramePersons::MayDelete()
{
    if (CurrentId == 0)
        return false;
    // Every holding counts, also those the user's cabinet and locking-system restrictions hide from the grid.
    if (PersonHoldingsCount(CurrentId) > 0) {
        (void)showError(FramePersonsText(15));
        return false;
    }
    return true;
}

// For a list of 3, 7, 9 the entry after 7 is 9, and after 9 it is 0. It follows the list as
// displayed, not the order of the ids.
std::int32_t TFramePersons::NextListEntry(std::int32_t id) const
{
    if (id == 0)
        return 0;
    const std::vector<std::int32_t> listed = ListedIds();
    const auto at = std::find(listed.begin(), listed.end(), id);
    if (at == listed.end() || at + 1 == listed.end())
        return 0;
    return *(at + 1);
}

void TFramePersons::KillBtnClick()
{
    if (CheckUnsavedChanges())
        return;
    const std::int32_t id = CurrentId;
    // The successor and the person's text are fetched before the delete, because afterwards the
    // list and the record no longer provide them.
    const std::int32_t next = NextListEntry(id);
    const std::string text = id != 0 && MainDB ? MainDB->formatItem(id, false, 40) : std::string();
    DeleteCurrent();
    // DeleteCurrent returns no result here; a CurrentId that has become 0 shows that the person is
    // gone. Only then are the photo removed and the notice shown.
    if (id != 0 && CurrentId == 0) {
        if (Parts)
            (void)Parts->deletePhoto(id);
        infoWindow(personsNumbered1(160, text) + "\r" + personsNumbered(161) + "\r" + personsNumbered(162) + "\r" +
                   personsNumbered(163));
    }
    if (next != 0 && next != id)
        (void)SelectItem(next);
}

// Only a person already deleted, whose record is no longer active, can be destroyed for good.
bool TFramePersons::FinallyDeleteEnabled() const
{
    return CurrentId != 0 && MainDB && !MainDB->isActive(CurrentId);
}

bool TFramePersons::FinallyDeletePerson1Click()
{
    TMiniDB* base = db();
    if (CurrentId == 0 || !base || RightDenied(gUserAuth, RightsArea))
        return false;
    // A file without its places would keep the name in the history and time travel that come back with them.
    if (ClientPlaceUnsettled()) {
        (void)showError(ClientPlaceMissingText());
        return false;
    }
    const std::int32_t id = CurrentId;
    if (!confirmWindow(personsNumbered1(160, base->formatItem(id, false, 40)) + "\r" + personsNumbered(164) + "\r" +
                       personsNumbered(165)))
        return false;
    // Emptied before the purge, so that the history page does not go on showing lines read while
    // the name was still in them.
    if (IPageView* history = PageFrame(pgHistory))
        history->clear();
    pump();
    bool done = false;
    {
        TWriteAccess access(*base, view() ? view()->waitParent() : nullptr);
        if (!access.held()) {
            ShowFileAccessBlockedMsg();
            return false;
        }
        (void)base->reloadDB();
        pump();
        const TPersonPurgeSteps& steps = personPurgeSteps();
        // Stops at the first step that is missing or fails. The record goes last, so after an
        // earlier failure the person is still there and the command can be repeated.
        done = steps.anonymize && steps.anonymize(id) && steps.purgeTimeTravel && steps.purgeTimeTravel(id) &&
               steps.deleteReceipts && steps.deleteReceipts(id) && steps.purgeRecord && steps.purgeRecord(id);
        if (done && Parts)
            (void)Parts->deletePhoto(id);
        // Runs after a failed purge too, while the write access is still held, so changes made up
        // to that point are saved.
        base->flushCacheAndSaveDB();
    }
    pump();
    // After a failure the person stays on the page, ready for another try.
    if (done)
        ClearItem();
    RefreshAllViews(false);
    if (!done)
        (void)showError(personsNumbered(166));
    return done;
}

// ---- department, numbers, dates, e-mail ----

void TFramePersons::RenameDept1Click()
{
    // Both are empty before the first save and after a successful rename, so the command then only
    // shows the notice.
    if (DeptOld == DeptNew) {
        (void)showInfo(personsNumbered(174));
        return;
    }
    if (ActiveInputPending())
        return;
    // Renaming changes every person of the department: the page's rights area is required.
    if (RightDenied(gUserAuth, RightsArea))
        return;
    const std::string question = lngGermanOrEnglish("alter Name", "old name").Text + ": " + DeptOld + "\r" +
                                 lngGermanOrEnglish("neuer Name", "new name").Text + ": " + DeptNew + "\r" +
                                 personsNumbered(173);
    if (askYesCancel(question) != mrYes)
        return;
    // The pair is forgotten only after success; after a failure it stays and the rename can be
    // tried again.
    if (RenameDepartment(DeptOld, DeptNew)) {
        DeptOld.clear();
        DeptNew.clear();
        Refresh();
    }
}

void TFramePersons::InsertNrLowClick()
{
    // Fills the input only; the number reaches the record with the next save.
    Values["Nr"] = std::to_string(NextPersonNumber(false));
    valuesChanged();
}

void TFramePersons::InsertNrHighClick()
{
    Values["Nr"] = std::to_string(NextPersonNumber(true));
    valuesChanged();
}

std::string TFramePersons::NrMenuCaption(const std::string& caption, bool highest) const
{
    // Cuts off an earlier number first, so repeated calls do not pile up: "Next (12)" becomes
    // "Next  (15)". A caption without a bracket is kept whole.
    return trimStr(caption.substr(0, caption.find('('))) + "  (" + std::to_string(NextPersonNumber(highest)) + ")";
}

void TFramePersons::stepDate(const char* code, bool up)
{
    // In view mode the click is ignored, as the changed date would be shown without belonging to
    // any edit.
    if (EditState == esView)
        return;
    const TPackedDate today = personsDesktop().today ? personsDesktop().today() : todayPacked();
    Values[code] = PersonDateStep(Values[code], up, today);
    valuesChanged();
}

// A looser test than PersonMailUrl: an address with a "?" behind the "@" enables the command, and
// the click then explains the refusal.
bool TFramePersons::SendEMailEnabled() const
{
    const auto at = Values.find("eMail");
    if (at == Values.end())
        return false;
    const std::string address = trimStr(at->second);
    const std::size_t sign = address.find('@');
    return sign != std::string::npos && sign >= 1;
}

bool TFramePersons::SendEMail1Click()
{
    if (!SendEMailEnabled())
        return false;
    const std::string url = PersonMailUrl(Values["eMail"]);
    if (url.empty()) {
        (void)showError(lngGermanOrEnglish("Die E-Mail-Adresse enthält unzulässige Zeichen.",
                                           "The e-mail address contains characters that are not allowed.")
                            .Text);
        return false;
    }
    return OpenUrl(url);
}

// ---- print ----

bool TFramePersons::Print(bool exportList)
{
    // Without parts there is no list output, and the answer is false.
    return Parts && Parts->printList(exportList);
}
