/*
 * Runs the bulk deletes of the special functions and supplies their message texts. A command
 * function tests the rights, asks for a locking system, building, department or remark, and hands
 * the answers to a worker. The worker asks for confirmation and starts RunBulkChange, whose
 * callback takes a list of ids first and then works through it, looking at runningLoopStopped
 * before each record and moving a weighted bar. Successful changes are counted in a variable
 * outside the callback, so the count is still there when the run has ended and goes into a message
 * with separate wording for one record.
 */
#include "admin/SpecialDeleteUnit.h"

#include "admin/BulkChange.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/LoopRun.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringCuts.h"
#include "shell/BulkToolServices.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"
#include "store/KindWords.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"

namespace
{

constexpr int kHandoverWord = 92;
// Added to a message number to reach its singular form: message 2 becomes 102, message 4 becomes
// 104. A new count message that can meet a count of 1 needs an entry at that offset too.
constexpr int kSingularForm = 100;
constexpr int kDepartmentPrompt = 25;

// The table is built at the first call and shared by all later ones. Callers address the texts by
// number, so an entry's number must not change without its callers.
TLngUnitTexts& specialDeleteTexts()
{
    static TLngUnitTexts table(
        "SpecialDelete",
        {{1, "Wollen Sie wirklich alle Personen ohne Schlüssel unwiederbringlich löschen?"},
         {2, "Es wurden %1 Personen gelöscht."},
         {3, "Wollen Sie wirklich alle %1 unwiederbringlich löschen?"},
         {4, "Es wurden %1 gelöscht."},
         {5, "Sollen aus den Eingaben bei den Türen#13#echte Zylinder-Datensätze erzeugt werden?"},
         {6, "Es wurden %1 neue Zylinder extrahiert."},
         {7, "Sollen aus Schlüssel-Tür-Zuordnungen echte Schlüssel-Zylinder-Schließungen erzeugt werden?"},
         {8, "Bei %1 Schlüsseln wurden die Zuordnungen aktualisiert."},
         {9, "Wie sollen die neuen Zylinder benannt werden?"},
         {10, "wie Türen"},
         {11, "wie Schlüssel"},
         {12, "Führen Sie vor der Benutzung dieser Spezialfunktionen eine Datensicherung durch."},
         {13, "Es wurden %1 redundante Schlüssel:Tür-Schließungen entfernt."},
         {14, "Es wurden %1 redundante Obergruppen:Zylinder-Schließungen entfernt."},
         {15, "%1 zuvor undefinierte Schlüssel schließen nun ihre gleichnamigen Zylinder."},
         {16, "%1 zuvor undefinierte Schlüssel schließen nun ihre gleichnamigen Gruppen."},
         {17, "%1 zuvor undefinierte Schlüssel haben den Gruppenschlüssel-Status bekommen."},
         {18, "%1 Zylinder wurden mit passenden Schlüsseln verknüpft."},
         {20, "Schlüssel gelöscht"},
         {21, "Person gelöscht"},
         {22, "Bemerkungstext für die Einträge im Protokoll"},
         {23, "Personen"},
         {24, "Schlüsselübergaben"},
         {25, "Abgebrochen: die Obergruppen:Zylinder-Schließungen blieben unverändert."},
         {26, "Das Programm wurde vom System beendet: die Obergruppen:Zylinder-Schließungen blieben unverändert."},
         // The singular forms of the count messages: 100 + the number of the plural form.
         {102, "Es wurde 1 Person gelöscht."},
         {104, "Es wurde %1 gelöscht."},
         {106, "Es wurde 1 neuer Zylinder extrahiert."},
         {108, "Bei 1 Schlüssel wurden die Zuordnungen aktualisiert."},
         {113, "Es wurde 1 redundante Schlüssel:Tür-Schließung entfernt."},
         {114, "Es wurde 1 redundante Obergruppen:Zylinder-Schließung entfernt."},
         {115, "1 zuvor undefinierter Schlüssel schließt nun seine gleichnamigen Zylinder."},
         {128, "Es wurde 1 Datensatz erzeugt."}});
    return table;
}

// Progress and a message pump after every 4th counted record.
void stepProgress(TWeightedBar& bar, int counted, std::size_t index)
{
    // The number of changed records decides, not the position in the list: the 4th, 8th and 12th
    // change move the bar, each to the index reached by then.
    if (counted % 4 != 0)
        return;
    bar.at(index, 1, 1);
    ProcessMessagesCounted();
}

// Progress within the record at index, and a message pump, every 16th of its returns.
TWorkProgress withinRecord(TWeightedBar& bar, std::size_t index)
{
    // The returned function keeps a reference to the bar, so it must not be used after the bar is
    // gone; the index is copied and stays that of the record it was made for.
    return [&bar, index](std::int64_t done, std::int64_t total) {
        // A total of zero or less gives no fraction to show, so the bar is left where it is.
        if (done % 16 != 0 || total <= 0)
            return;
        bar.at(index, done, total);
        ProcessMessagesCounted();
    };
}

// Each record weighs one, a key one more for each of its holdings when its deletion returns them.
std::vector<std::int64_t> recordWeights(TMiniDB& db, const std::vector<std::int32_t>& records, bool byHoldings)
{
    // One weight per record in the same order, so that an index into the records is also the bar's
    // index.
    std::vector<std::int64_t> weights(records.size(), 1);
    if (byHoldings)
        for (std::size_t i = 0; i < records.size(); ++i)
            weights[i] = HoldingsWeight(db, records[i]);
    return weights;
}

// Soft-deletes the record and writes its "Del" history line; false when the delete failed.
bool deleteWithHistory(TMiniDB& db, std::int32_t id, std::uint8_t kind)
{
    // The name is read while the record still exists, because the history line is written after
    // the deletion and has to carry it.
    const std::string name = db.getDisplayName(id);
    // Inside the run's bracket: the deletion and its line are saved together at its end.
    const TUpdateBracket change(db);
    if (!db.deleteRecord(id))
        return false;
    (void)HistoryLogDelete(change, kind, id, name);
    return true;
}

std::string keySystemName(std::int32_t keySystem)
{
    return KeySystemName(keySystem);
}

} // namespace

// Looks in the numbered language texts first and goes through the built-in wordings when that
// gives nothing. A number found in neither place yields an empty text.
std::string ToolLngText(int n)
{
    struct Default {
        int n;
        const char* german;
    };
    static constexpr Default kDefaults[] = {
        {25, "Nur Personen einer Abteilung löschen? (Teil des Abteilungsnamens, leer für alle)"},
        {27, "Es wurden viele Datensätze erzeugt. Löschen Sie nicht mehr benötigte Test-Datensätze über die "
             "Spezialfunktionen."},
        {28, "Es wurden %1 Datensätze erzeugt."},
        {42, "nur Schließnummer"},
        {43, "Schließnummer + Name"},
        {44, "Name + Schließnummer"},
        {52, "Sollen die neuen Schlüssel wie die Zylinder benannt werden?#13#(Nein: Benennung nach Schließnummer)"},
        {170, "Bitte wählen Sie jetzt das Gebäude, dessen Türen umgezogen werden sollen."},
        {171, "Bitte wählen Sie jetzt das Gebäude, dem die Türen zugeordnet werden sollen."},
        {172, "Sollen die Türen eines bestimmten Gebäudes umgezogen werden?#13#(Nein: alle Türen ohne Gebäude)"},
    };
    std::string text = lngNumberedText(n);
    if (text.empty())
        for (const Default& d : kDefaults)
            if (d.n == n)
                text = lngTranslated(d.german, lngGerman);
    // Done after the fallback, so that the "#13#" of a language file and that of a built-in
    // wording, as in text 52, are both turned into line breaks.
    replaceLngLineBreaks(text, "\r");
    return text;
}

std::string ToolLngText1(int n, std::string_view s)
{
    // Line breaks are already converted here, before the value goes in, so a "#13#" that is part
    // of the value is not converted by this step.
    std::string text = ToolLngText(n);
    (void)lngReplacePlaceholder(text, "%1", s);
    return text;
}

std::string SpecialDeleteText(int n)
{
    std::string text = specialDeleteTexts().text(n);
    replaceLngLineBreaks(text, "\r");
    return text;
}

std::string SpecialDeleteText1(int n, std::string_view s)
{
    std::string text = SpecialDeleteText(n);
    (void)lngReplacePlaceholder(text, "%1", s);
    return text;
}

// Built from the told form, so that the shown message and the stored one follow the same choice of
// singular and plural.
std::string SpecialDeleteCount(int n, int count)
{
    return SpecialDeleteCountTold(n, count).shown();
}

TToldText SpecialDeleteTold(int n)
{
    return TToldText::ofTable(specialDeleteTexts(), n);
}

// With n = 2, a count of 1 selects text 102, and a count of 5 selects text 2 with "5" for its
// placeholder. A count of 0 takes the plural form as well.
TToldText SpecialDeleteCountTold(int n, int count)
{
    return count == 1 ? TToldText::ofTable(specialDeleteTexts(), kSingularForm + n, {"1"})
                      : TToldText::ofTable(specialDeleteTexts(), n, {std::to_string(count)});
}

// The two forms come from different places: for n = 28 a count of 1 reads entry 128 of the special
// functions' table, while other counts read the numbered tool text 28.
std::string ToolCount(int n, int count)
{
    return count == 1 ? SpecialDeleteText1(kSingularForm + n, "1") : ToolLngText1(n, std::to_string(count));
}

bool AnyRightDenied(std::initializer_list<TUserAuthIndex> rights)
{
    // Stops at the first missing right, so the user sees one refusal even when several rights are
    // lacking. An empty list denies nothing.
    for (const TUserAuthIndex right : rights)
        if (RightDenied(gUserAuth, right))
            return true;
    return false;
}

void ShowToolPage(int page)
{
    // The callback may be unset, in which case the page stays as it is; page numbers of 0 or below
    // are ignored too.
    if (page > 0 && pageCallbacks().showPage)
        pageCallbacks().showPage(page, true);
}

void ShowToolResult(const std::string& text)
{
    (void)showInfo(text);
}

// Tests its own right, unlike DeleteAllOfKind, which leaves that to its callers. The order is
// right, question, run, so that nobody is asked about something they may not do.
int DeletePersonsWithoutKeys()
{
    if (AnyRightDenied({UserCanEditPersons}))
        return -1;
    if (askYesCancel(SpecialDeleteText(1)) != mrYes)
        return -1;
    int count = 0;
    TBulkChange how;
    how.variant = TBulkVariant::A;
    how.waitPanel = true;
    how.action = TSaveAction::Deletion;
    const bool ran = RunBulkChange(how, [&count](TMiniDB& db, IWaitPanel* panel) {
        // The ids are collected before the loop, so the deletions do not disturb the walk through
        // them.
        const std::vector<std::int32_t> persons = activeIdsOf(db, kKindPerson);
        TWeightedBar bar(panel, recordWeights(db, persons, false));
        for (std::size_t i = 0; i < persons.size() && !runningLoopStopped(); ++i) {
            const std::int32_t person = persons[i];
            // A person linked to a key or to a key ring counts as having keys and is kept.
            if (db.hasLinks(person, kKindKey) || db.hasLinks(person, kKindKeyRing))
                continue;
            // Only what was really deleted counts.
            if (!deleteWithHistory(db, person, kKindPerson))
                continue;
            ++count;
            stepProgress(bar, count, i);
        }
    });
    // A run that did not go through gives no number to report, so the page switch and the message
    // are left out and the local count is dropped.
    if (!ran)
        return -1;
    ShowToolPage(pgPersons);
    ShowToolResult(SpecialDeleteCount(2, count));
    return count;
}

// Tests no rights itself; the command functions do so before they call it. A key system of 0, a
// building of 0 and an empty department each switch that filter off, so a caller must not pass on
// a cancelled choice, which is also 0.
int DeleteAllOfKind(const std::string& word, std::uint8_t kind, int page, std::int32_t keySystem, std::string remark,
                    std::string departmentFilter, std::int32_t building)
{
    if (askYesCancel(SpecialDeleteText1(3, word)) != mrYes)
        return -1;
    // Normalised once before the loop: " lager " becomes "LAGER", which is then found in the
    // upper-case form of "Zentrallager". Input of blanks alone becomes empty and so filters
    // nothing.
    departmentFilter = upperCaseQuick(trimmed(departmentFilter));
    // The remark goes along with the returns of holdings, so only keys and persons get a default
    // here; for other kinds it is not used and may stay empty.
    if (remark.empty() && kind == kKindKey)
        remark = SpecialDeleteText(20);
    if (remark.empty() && kind == kKindPerson)
        remark = SpecialDeleteText(21);
    // Stays null for kinds that hold nothing. The loop uses it only in the key and person
    // branches, and for these the check below has made sure that it is set.
    IBulkToolServices* returns = nullptr;
    if (kind == kKindKey || kind == kKindPerson) {
        // Holdings of deleted keys or holders must go back first; without the handover engine nothing is deleted.
        returns = serviceOrNotice<IBulkToolServices>();
        if (!returns)
            return -1;
    }
    int count = 0;
    TBulkChange how;
    how.variant = TBulkVariant::A;
    how.waitPanel = true;
    how.action = TSaveAction::Deletion;
    const bool ran = RunBulkChange(how, [&](TMiniDB& db, IWaitPanel* panel) {
        const std::vector<std::int32_t> records = activeIdsInKeySystem(db, kind, keySystem);
        // Only keys are weighted by their holdings, because the key branch below is the one that
        // reports progress from inside a record.
        TWeightedBar bar(panel, recordWeights(db, records, kind == kKindKey));
        for (std::size_t i = 0; i < records.size() && !runningLoopStopped(); ++i) {
            const std::int32_t id = records[i];
            // Only the first linked building is compared, so a record with a second building is
            // not picked by that one.
            if (building != 0 && db.firstLink(id, kKindBuilding) != building)
                continue;
            // Looks for the filter anywhere in the department name; a record with an empty "Abt"
            // never matches a filter and is kept.
            if (!departmentFilter.empty() &&
                upperCaseQuick(db.getField(id, "Abt")).find(departmentFilter) == std::string::npos)
                continue;
            // The return comes before the delete further down, while the record is still active.
            // For a key the bar also moves within the key's own share, since one key can have many
            // holdings.
            if (kind == kKindKey)
                (void)returns->ReturnAllHoldingsOfKey(id, remark, withinRecord(bar, i));
            else if (kind == kKindPerson)
                (void)returns->ReturnAllKeysOfHolder(id, remark);
            if (!deleteWithHistory(db, id, kind))
                continue;
            ++count;
            stepProgress(bar, count, i);
        }
    });
    if (!ran)
        return -1;
    ShowToolPage(page);
    if (kind == kKindPerson) {
        // The client's word for persons may have no plural ("24000 Employee were deleted"): persons are counted as
        // the other person deletes count them.
        ShowToolResult(SpecialDeleteCount(2, count));
        return count;
    }
    // One record is named with the client's singular word of its kind.
    std::string one = ItemKindWord(kind, false).Text;
    if (keySystem != 0)
        one += "/" + keySystemName(keySystem);
    // The placeholder takes number and noun together: 12 records give text 4 with "12 " and the
    // word, a single one gives text 104 with "1 " and the singular.
    ShowToolResult(count == 1 ? SpecialDeleteText1(kSingularForm + 4, "1 " + one)
                              : SpecialDeleteText1(4, std::to_string(count) + " " + word));
    return count;
}

// Neither tests rights nor shows a result; DeleteAllHandoversCommand does both around it. The keys
// themselves stay, only their holdings are returned.
int DeleteAllHandovers(std::int32_t keySystem, const std::string& remark)
{
    const std::string word = SpecialDeleteText(24);
    if (askYesCancel(SpecialDeleteText1(3, word)) != mrYes)
        return 0;
    IBulkToolServices* returns = serviceOrNotice<IBulkToolServices>();
    if (!returns)
        return 0;
    int count = 0;
    TBulkChange how;
    how.variant = TBulkVariant::B;
    how.waitPanel = true;
    // Each return is a handover saved with its own journal; after a refused save (told once by the run) the file
    // takes none of the others either. Thousands of returns take seconds: the panel shows how far through the keys
    // they are, as the deletes do.
    how.action = TSaveAction::Deletion;
    const bool ran = RunBulkChange(how, [&](TMiniDB& db, IWaitPanel* panel) {
        // The run's outcome so far: after a refused save the file takes none of the other returns either.
        const TActionSaves saves(db, TSaveAction::Deletion, true);
        const std::vector<std::int32_t> keys = activeIdsInKeySystem(db, kKindKey, keySystem);
        TWeightedBar bar(panel, recordWeights(db, keys, true));
        // A stop by the user is noticed between two keys; the holdings of a key already begun are
        // worked through first.
        for (std::size_t i = 0; i < keys.size() && !runningLoopStopped(); ++i) {
            const std::unique_ptr<TOwnersInfoList> holdings = LoadHoldersOf(keys[i], 0, false);
            if (!holdings)
                continue;
            // Counts the holdings tried, whereas count holds the successful returns of the whole
            // run. If the first of 8 holdings fails and the next four succeed, count reaches 4 at
            // the fifth, and the bar is set to 5 of 8 within this key.
            std::size_t returned = 0;
            for (const auto& holding : *holdings) {
                ++returned;
                if (returns->ReturnHolding(holding.get(), remark)) {
                    ++count;
                    if (count % 4 == 0) {
                        bar.at(i, static_cast<std::int64_t>(returned), holdings->count());
                        ProcessMessagesCounted();
                    }
                }
                // Tested after every attempt, successful or not. The return leaves the whole
                // callback, and with it both loops.
                if (saves.outcome().refused())
                    return;
            }
        }
    });
    // Cancelled, refused, or its save refused: the run told so, and the file holds none of the returns.
    return ran ? count : -1;
}

void DeleteAllPersonsCommand()
{
    // The right to return keys is needed as well, because deleting a person first returns what the
    // person holds.
    if (AnyRightDenied({UserCanEditPersons, UserCanKeyReturn}))
        return;
    std::string filter;
    if (!inputDialog(lngNumberedText(kDepartmentPrompt), filter, true))
        return;
    // The default is put into the input field, where the user can change it. If the field is
    // emptied, DeleteAllOfKind fills in the same text again.
    std::string remark = SpecialDeleteText(21);
    if (!inputDialog(SpecialDeleteText(22), remark, true))
        return;
    // The question names the persons in the plural and the department chosen.
    std::string word = ItemKindWord(kKindPerson, true).Text;
    // When the singular and plural words are the same, the question could not show that many
    // persons are meant, so the table's own plural is used.
    if (word == ItemKindWord(kKindPerson, false).Text)
        word = SpecialDeleteText(23);
    // The question shows the department as typed, without outer blanks; upper case is applied
    // later and only for the comparison.
    if (const std::string department = trimmed(filter); !department.empty())
        word += " (" + DepartmentTerm.Text + " \"" + department + "\")";
    (void)DeleteAllOfKind(word, kKindPerson, pgPersons, 0, remark, filter, 0);
}

void DeleteAllKeysCommand(IToolChoices& choices, const std::string& caption)
{
    if (AnyRightDenied({UserCanEditKeys, UserCanKeyReturn}))
        return;
    const std::int32_t keySystem = choices.SelectKeySystem(caption);
    // Has to stop here: 0 means a cancelled choice, but DeleteAllOfKind would read it as no
    // restriction and delete the keys of all systems.
    if (keySystem == 0)
        return;
    std::string remark = SpecialDeleteText(20) + " (" + keySystemName(keySystem) + ")";
    if (!inputDialog(SpecialDeleteText(22), remark, true))
        return;
    (void)DeleteAllOfKind(TextKeys().Text + "/" + keySystemName(keySystem), kKindKey, pgKeys, keySystem, remark, {}, 0);
}

void DeleteAllDoorsCommand(IToolChoices& choices, const std::string& caption)
{
    if (AnyRightDenied({UserCanEditDoors}))
        return;
    const std::int32_t building = choices.SelectBuilding(caption);
    // A cancelled choice must not go further, since a building of 0 would switch the filter off
    // and take the doors of every building.
    if (building == 0)
        return;
    (void)DeleteAllOfKind(TextDoors().Text, kKindDoor, pgDoors, 0, {}, {}, building);
}

void DeleteAllCylindersCommand(IToolChoices& choices, const std::string& caption)
{
    if (AnyRightDenied({UserCanEditSystems}))
        return;
    const std::int32_t keySystem = choices.SelectKeySystem(caption);
    // As with the keys, a 0 passed on would mean the cylinders of all key systems.
    if (keySystem == 0)
        return;
    (void)DeleteAllOfKind(TextCylinders().Text + "/" + keySystemName(keySystem), kKindCylinder, pgCylinders, keySystem,
                          {}, {}, 0);
}

void DeleteAllHandoversCommand(IToolChoices& choices, const std::string& caption)
{
    if (AnyRightDenied({UserCanKeyReturn}))
        return;
    const std::int32_t keySystem = choices.SelectKeySystem(caption);
    // DeleteAllHandovers takes 0 as all key systems, so a cancelled choice ends here.
    if (keySystem == 0)
        return;
    const int count = DeleteAllHandovers(keySystem, {});
    // The run has already told the user why it ended, so no second message follows.
    if (count < 0)
        return;
    ShowToolResult(count == 1 ? SpecialDeleteText1(kSingularForm + 4, "1 " + CoreText(kHandoverWord))
                              : SpecialDeleteText1(4, std::to_string(count) + " " + SpecialDeleteText(24)));
}
