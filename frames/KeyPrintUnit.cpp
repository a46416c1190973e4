/*
 * Turns what the keys page shows into print jobs for the key list and the holder list, and runs
 * them. A job carries its choices, preselections and a callback; the callback builds titles,
 * records or table rows from the page and the current key when a pick is made, and gives nothing
 * back when there is nothing to output. Template names and field ticks of the last pick are stored
 * in the object and preset the next job. Both public prints take the same path through printList
 * and RunKeyPrint.
 */
#include "frames/KeyPrintUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/TextChars.h"
#include "shell/ListTitles.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KindWords.h"
#include "store/MiniDBUnit.h"
#include "tables/ViewState.h"

namespace
{

// The table is a function-local static, so it is built at the first text request rather than at
// program start. The numbers are the keys callers use; gaps between them are harmless.
TLngUnitTexts& keyPrintTexts()
{
    static TLngUnitTexts table("KeyPrint", {{8, "Die Besitzerliste enthält keine Daten zum Drucken."},
                                            {9, "Besitzer des Schlüssels %1"},
                                            {11, "nur der angezeigte Schlüssel"},
                                            {12, "die in der Liste angezeigten Schlüssel"},
                                            {13, "Liste aller Besitzer"},
                                            {14, "Liste aller Besitzer von"},
                                            {25, "am Bund enthaltene Schlüssel"},
                                            {26, "Schlüsselbund"}});
    return table;
}

// One test for both "no database" and "database closed", so callers only need to check for null.
TMiniDB* keyPrintDb()
{
    return MainDB && MainDB->isOpen() ? MainDB : nullptr;
}

std::string datedTitle(const std::string& word)
{
    return DatedListTitle(word);
}

// Decides whether the choice for the keys on a ring is enabled; no current record or no open
// database counts as "not a ring".
bool currentIsRing()
{
    TMiniDB* db = keyPrintDb();
    const std::int32_t key = viewState().CurrentKeyId();
    return db && key != 0 && db->getClass(key) == kKindKeyRing;
}

// The key is tested first, so the holder list is not loaded when no key is current.
bool currentHasHoldings()
{
    const std::int32_t key = viewState().CurrentKeyId();
    return key != 0 && keyPrintDb() && !LoadHoldersOf(key, 0, true)->empty();
}

} // namespace

std::string KeyPrintText(int n)
{
    std::string text = keyPrintTexts().text(n);
    replaceLngLineBreaks(text, "\r");
    return text;
}

// The content callback holds this object's pointer, so the TKeyPrint must outlive the job. The
// choices' enabled state is taken now, while the records are only gathered when the callback runs.
TPrintJob TKeyPrint::KeyListJob(bool presetExport)
{
    TPrintJob job;
    job.recordKind = kKindKey;
    job.documentKind = 10;
    job.choices = {{KeyPrintText(11), kPrintShownKey, viewState().CurrentKeyId() != 0, false},
                   {KeyPrintText(12), kPrintListedKeys, true, true},
                   {KeyPrintText(25), kPrintRingKeys, currentIsRing(), false}};
    job.preselectSpreadsheet = presetExport;
    job.listName = ItemKindWord(kKindKey, true).Text;
    job.lastTemplate = KeyPrintTemplate;
    job.content = [this](const TPrintPick& pick) { return KeyListContent(pick); };
    return job;
}

TPrintJob TKeyPrint::HolderListJob()
{
    TPrintJob job;
    job.recordKind = kKindPerson;
    job.documentKind = 10;
    // Without a page or with an empty name the caption falls back to the text for all holders,
    // which needs no name after it.
    const std::string name = Page ? Page->keyNameText() : std::string();
    const std::string caption = name.empty() ? KeyPrintText(13) : KeyPrintText(14) + " " + name;
    job.choices = {{caption, kPrintHolders, currentHasHoldings(), true}};
    // The fields to tick are the grid's columns, as they make up the printed table; the last ticks are kept.
    const std::vector<std::vector<std::string>> table =
        Page ? Page->holderTable() : std::vector<std::vector<std::string>>{};
    // The heading row gives the field names, and front() needs at least one row. A column without
    // a stored tick starts ticked: with stored ticks {true, false} and four columns the result is
    // true, false, true, true.
    if (!table.empty())
        for (std::size_t c = 0; c < table.front().size(); ++c)
            job.tableFields.push_back({table.front()[c], c >= HolderFieldsTicked.size() || HolderFieldsTicked[c]});
    job.lastTemplate = HolderPrintTemplate;
    job.listName = TranslateFromGerman("Besitzer-Liste").Text;
    job.content = [this](const TPrintPick& pick) { return HolderListContent(pick); };
    return job;
}

std::optional<TPrintContent> TKeyPrint::KeyListContent(const TPrintPick& pick)
{
    // Stored before the pick is examined, so the template choice is kept even when the pick yields
    // no records.
    KeyPrintTemplate = pick.templateName;
    const std::int32_t current = viewState().CurrentKeyId();
    TPrintContent content;
    content.record = current;
    content.placeholderTitle = TextKeys().Text;
    switch (pick.choiceTag) {
    case kPrintShownKey:
        content.title = datedTitle(ItemKindWord(kKindKey, false).Text);
        if (current != 0)
            content.records.push_back(current);
        break;
    case kPrintListedKeys:
        content.title = datedTitle(ItemKindWord(kKindKey, true).Text);
        if (Page)
            content.records = Page->listedKeys();
        break;
    case kPrintRingKeys:
        content.title = datedTitle(ItemKindWord(kKindKey, true).Text);
        // For a ring the placeholder title names the ring itself; without database or current
        // record the general keys title set above stays.
        if (TMiniDB* db = keyPrintDb(); db && current != 0)
            content.placeholderTitle = KeyPrintText(26) + " " + db->getDisplayName(current);
        if (Page)
            content.records = Page->ringKeys();
        break;
    default:
        return std::nullopt;
    }
    // One test for all choices: no current key, no page and an empty list each end here without an
    // order.
    if (content.records.empty())
        return std::nullopt;
    return content;
}

std::optional<TPrintContent> TKeyPrint::HolderListContent(const TPrintPick& pick)
{
    HolderPrintTemplate = pick.templateName;
    // Kept for the next HolderListJob, which matches the ticks to the columns by position, not by
    // name.
    HolderFieldsTicked = pick.fieldsTicked;
    if (pick.choiceTag != kPrintHolders)
        return std::nullopt;
    const std::int32_t key = viewState().CurrentKeyId();
    if (key == 0) {
        (void)showInfo(KeyPrintText(8));
        return std::nullopt;
    }
    TPrintContent content;
    content.title = datedTitle(TranslateFromGerman("Besitzer-Liste").Text);
    content.placeholderTitle = keyPrintTexts().text1(9, Page ? Page->keyNameText() : std::string());
    content.record = key;
    // The table is read again here, so it shows the grid as it is at output time, not as it was
    // when the job was built.
    if (Page)
        content.tableRows = Page->holderTable();
    if (content.tableRows.empty())
        return std::nullopt;
    return content;
}

// Reduces the outcome to 9 or 10. The optional outcome pointer lets the caller tell a failed
// output from other reasons for 10, which show no message here.
int TKeyPrint::RunKeyPrint(const TPrintJob& job, TPrintOutcome* outcome)
{
    const TPrintResult result = RunPrintJob(job);
    if (outcome)
        *outcome = result.outcome;
    if (result.outcome == TPrintOutcome::Done)
        return kPrintDone;
    // The output's own answer counts: a failed table output is no success.
    if (result.outcome == TPrintOutcome::Failed)
        ShowPrintErrorMsg();
    return kPrintFailed;
}

// The print right is checked before the database, and both before the job runs. The failure text
// appears only for a failed output; other outcomes return false without it.
bool TKeyPrint::printList(const TPrintJob& job, const char* failureText)
{
    if (RightDenied(gUserAuth, UserCanPrint))
        return false;
    if (!keyPrintDb()) {
        (void)showError(CoreText(152));
        return false;
    }
    TPrintOutcome outcome = TPrintOutcome::NotAvailable;
    if (RunKeyPrint(job, &outcome) == kPrintDone)
        return true;
    if (outcome == TPrintOutcome::Failed)
        (void)showError(failureText);
    return false;
}

bool TKeyPrint::PrintKeyList(bool presetExport)
{
    return printList(KeyListJob(presetExport), "Err #54v1");
}

bool TKeyPrint::PrintHolderList()
{
    return printList(HolderListJob(), "Err #54v2");
}
