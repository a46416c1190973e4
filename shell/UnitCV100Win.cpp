/*
 * Turns the state of the shell into message boxes, go-or-stop answers and window titles. The
 * helpers at the top ask the callbacks of shellContext() anew at the moment of use and test them
 * for being unset, so an exchanged database or callback takes effect with the next call. Texts
 * come from three places: the table below, the core texts of the context and the numbered language
 * texts. Error boxes go through a helper that stays quiet while the application is ending.
 * CheckLoggedInAndSaved chains the tests for pending work, login and an open database, and the
 * check at the program's end falls back on the ordinary one for pending work.
 */
#include "shell/UnitCV100Win.h"

#include "foundation/HeldLocks.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/ProgramModes.h"
#include "foundation/Registry.h"
#include "foundation/StringList.h"
#include "shell/Services.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"
#include "store/KindWords.h"
#include "store/MiniDBTexts.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"
#include "store/UserVisibility.h"

namespace
{

TLngUnitTexts& cvTexts()
{
    // Built at the first call and kept from then on. Some literals are split right after a hex
    // escape because such an escape swallows all hex digits that follow: in one piece, the "c"
    // after \xA4 would become part of the escape. Keep these splits when editing the words.
    static TLngUnitTexts table(
        "UnitCV100Win",
        {
            {1, "Die Eingabemaske ist nicht im Bearbeitungsmodus.#13#Bitte klicken Sie zuvor auf \"\xC3\x84ndern\" "
                "oder \"Neu\"."},
            {2, "eigene Anlage"},
            {3, "am Geb\xC3\xA4ude"},
            {4, "Eine Eingabe ist noch aktiv (gelbe Felder).#13#Bitte zun\xC3\xA4"
                "chst Speichern oder Abbrechen "
                "w\xC3\xA4hlen."},
            {7, "Internet-Links wurden vom Administrator gesperrt."},
            {8, "Clavora  -  Schl\xC3\xBCsselverwaltung    \xC2\xA9 Olvar 2026"},
            {9, "Export"},
            {10, "Der Datensatz wurde auf weitere %1 Datenbanken kopiert."},
            {11, "Bei folgenden Datenbanken ist die Kopie jedoch FEHLGESCHLAGEN ..."},
            {12, "Kopiervorgang fehlgeschlagen."},
            {13, "Datenbank \xC3\xB6"
                 "ffnen"},
            {14, "Bitte beenden Sie zuerst die aktuelle \xC3\x9C"
                 "bergabe."},
            {15, "Verlaufszeilen konnten nirgends geschrieben werden, weder in ihr Jahresprotokoll noch neben die "
                 "Datendatei; sie warten im Speicher.#13##13#Trotzdem beenden? Die Zeilen werden dann im "
                 "Fehlerprotokoll aufgef\xC3\xBChrt:#13#%1"},
        });
    return table;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. In "a#13##13#b" the first hit at 1 gives "a\r#13#b", and the
    // next search from 2 gives "a\r\rb". The searched text must not be empty, as an empty one is
    // found again without end.
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

std::string cvWithBreaks(std::string text)
{
    replaceAll(text, "#13#", "\r");
    return text;
}

std::string cvCoreText(int n)
{
    return ShellCoreText(n);
}

std::string cvLanguageText(int n)
{
    return cvWithBreaks(lngNumberedText(n));
}

bool terminating()
{
    const auto& test = shellContext().terminating;
    return test && test();
}

TMiniDB* contextDatabase()
{
    const auto& source = shellContext().database;
    return source ? source() : nullptr;
}

bool databaseOpen()
{
    const TMiniDB* db = contextDatabase();
    return db && db->isOpen();
}

void errorUnlessTerminating(const std::string& text)
{
    // While the application is ending the text is dropped without a trace. The checks still return
    // their refusal, so the action stops with or without a box.
    if (!terminating())
        showError(text);
}

} // namespace

TShellContext& shellContext()
{
    static TShellContext context;
    return context;
}

std::string ShellCoreText(int n)
{
    const auto& source = shellContext().coreText;
    return source ? source(n) : std::string();
}

std::string ShellText(int n)
{
    return cvWithBreaks(cvTexts().text(n));
}

std::string ShellTextParam(int n, std::string_view s)
{
    // The breaks are converted before the parameter goes in, so a "#13#" that happens to stand in
    // s, such as in a file name, is left as it is.
    std::string text = ShellText(n);
    lngReplacePlaceholder(text, "%1", s);
    return text;
}

void ShowFileAccessBlockedMsg()
{
    // Refused by another workstation while an outer access of this one may still be held. Where the user gave up
    // waiting, the box says that nothing was saved; where the system ended the program, that it did, and the next
    // start tells it.
    if (!terminating() || ProgramEndedBySystem())
        ShowWriteAccessRefused();
}

void ShowCannotCreateDatabaseMsg(std::string_view dataPath)
{
    errorUnlessTerminating(cvCoreText(151) + "\r" + std::string(dataPath));
}

void ShowPrintErrorMsg()
{
    errorUnlessTerminating(cvCoreText(29));
}

void ShowLoginFirstMsg()
{
    if (terminating())
        return;
    if (const auto& show = shellContext().showPage)
        show(0, false);
    showInfo(cvCoreText(30));
}

void ShowEnterNameMsg()
{
    errorUnlessTerminating(cvCoreText(31));
}

void ShowFinishInputFirstMsg()
{
    errorUnlessTerminating(cvWithBreaks(cvCoreText(32)));
}

void ShowProgramIncompleteMsg(std::uint8_t n)
{
    if (terminating())
        return;
    std::string text = cvCoreText(33);
    // to_string widens the byte to an integer, so 7 is shown as the digit "7" and not as the
    // character with code 7.
    lngReplacePlaceholder(text, "%1", std::to_string(n));
    showError(text);
}

void ShowNotInEditModeMsg()
{
    if (const auto& beep = shellContext().beep)
        beep();
    showInfo(ShellText(1));
}

bool CheckLoggedInAndSaved()
{
    // A command that arrives while long work lets messages run is ignored.
    if (messagePumpDepth() > 0)
        return false;
    // The first test that fails ends the check, so at most one message appears.
    // CheckUnsavedChanges brings its own box, which is why nothing is shown here.
    if (CheckUnsavedChanges())
        return false;
    if (!shellSession().LoggedIn) {
        ShowLoginFirstMsg();
        return false;
    }
    if (!databaseOpen()) {
        errorUnlessTerminating(cvCoreText(152));
        return false;
    }
    return true;
}

std::uint8_t PendingWorkFlags()
{
    // Only reads, shows nothing. The bits add up: write access held while history lines wait gives
    // 1 | 4 = 5. Without a database the first two bits stay 0, but the history is still asked.
    std::uint8_t flags = 0;
    if (const TMiniDB* db = contextDatabase()) {
        if (db->hasWriteAccess())
            flags |= kPendingWriteAccess;
        if (db->updateNesting() > 0)
            flags |= kPendingUpdateBracket;
    }
    if (const auto& buffered = shellContext().historyBuffered; buffered && buffered())
        flags |= kPendingHistoryLines;
    return flags;
}

bool CheckUnsavedChanges()
{
    if (PendingWorkFlags() == 0)
        return false;
    // Asked for while this workstation holds the write access (a user action run by a message pump): the box waits
    // until that work gives it back, and names what is pending then; nothing when it all ended meanwhile.
    showWhenLocksFree([] {
        // Read again because this may run later than the test above. The lambda captures nothing,
        // so it does not depend on locals of a call that has already returned.
        const std::uint8_t flags = PendingWorkFlags();
        if (flags == 0)
            return;
        std::string text = cvLanguageText(183) + "\r" + cvLanguageText(184);
        const std::pair<std::uint8_t, int> reasons[] = {
            {kPendingWriteAccess, 203}, {kPendingUpdateBracket, 204}, {kPendingHistoryLines, 205}};
        // Each set bit adds one line in the order of the table: flags 5 give the texts 203 and 205
        // below the two heading texts.
        for (const auto& [bit, n] : reasons)
            if (flags & bit)
                text += "\r" + cvLanguageText(n);
        errorUnlessTerminating(text);
    });
    // The answer rests on the first reading: the caller must stop even if the work ends before the
    // box could open.
    return true;
}

bool CheckUnsavedChangesAtExit()
{
    // Lines that no file takes do not come to an end by waiting: the user may end anyway, the lines listed in the
    // error log as the end by a signal lists them.
    if (PendingWorkFlags() != kPendingHistoryLines || terminating())
        return CheckUnsavedChanges();
    // Reached only with the flags at exactly 4. With 5, for example, other work is still open and
    // the ordinary check above answers. Whatever the box returns other than Yes keeps the program
    // running.
    return askYesNo(cvLanguageText(183) + "\r" + ShellTextParam(15, ErrorLogFileInUse())) != mrYes;
}

bool CanSaveChanges()
{
    const TMiniDB* db = contextDatabase();
    // One text covers all refusals: sandbox, time travel, and a database that is missing, closed
    // or in another load state than kLoadOk.
    if (!SandboxMode && !TimeTravelActive && db && db->isOpen() && db->loadState() == TMiniDB::kLoadOk)
        return true;
    errorUnlessTerminating(cvCoreText(75));
    return false;
}

bool CheckNameChars(std::string_view text, std::string_view fieldLabel)
{
    // Number of the language text to show, 0 for an accepted name. The length is tested first, so
    // 120 bytes with a "|" among them report 11 and not 95. Bytes are counted: 100 pass, 101 do
    // not, and an umlaut in UTF-8 takes two.
    int n = 0;
    if (text.size() > 100)
        n = 11;
    else if (text.find_first_of("|;") != std::string_view::npos)
        n = 95;
    if (n == 0)
        return true;
    std::string message = cvLanguageText(n);
    const std::string label = lngTranslated(fieldLabel, lngGerman);
    lngReplacePlaceholder(message, "%1", label);
    showWarning(message);
    return false;
}

bool CheckDatabaseMode5()
{
    const TMiniDB* db = contextDatabase();
    // A missing database answers false just as a normal one does, so this test does not stand in
    // for the one for an open database.
    if (!db || db->loadState() != TMiniDB::kDemoState)
        return false;
    const std::string text = db->getLoadErrorText();
    if (IInfoFrame* frame = service<IInfoFrame>())
        frame->ShowInfoFrame(text);
    else
        showInfo(text);
    return true;
}

void WarnBelowMinimumStock(const TItemList* ids)
{
    TMiniDB* db = contextDatabase();
    const auto& below = shellContext().belowMinimumStock;
    if (!shellSession().MinStockWarning || !ids || !db || !below)
        return;
    std::string names;
    // Each name brings its own leading CR and the heading adds another, which leaves an empty line
    // between them: "heading\r\rA\rB". An id listed twice is named twice.
    for (const std::int32_t id : *ids)
        if (below(id))
            names += "\r" + db->getDisplayName(id);
    if (!names.empty())
        showInfo(cvLanguageText(222) + "\r" + names);
}

void ShowLinkedRecordsMsg(std::int32_t id)
{
    TMiniDB* db = contextDatabase();
    if (!db)
        return;
    std::string text = cvLanguageText(47) + "\r\r";
    TItemList linked;
    // Links are listed here, not judged: for a record without any, the box would still appear,
    // with no names under the heading.
    db->getLinks(id, 16, linked);
    for (const std::int32_t other : linked)
        text += " *  " + db->formatItem(other, false, '(') + "\r";
    const std::string name = db->getName(id);
    if (!name.empty()) {
        const std::string reason = lngTranslated("Reason", lngEnglish);
        text += "\r" + reason + ": " + name;
    }
    showError(text);
}

void InfoItemRestrictedForUser(std::int32_t id)
{
    if (id == 0 || !gUserAuth)
        return;
    std::string restriction;
    // Without a database the lookup gives 0. The user's list is filled with positive numbers only,
    // so 0 is not found in it and no restriction is reported.
    if (gUserAuth->HiddenKeySystems.indexOf(KeySystemOfItem(id)) >= 0)
        restriction = cvCoreText(1);
    // The count is asked first, so that a refusal by ItemAllowedForUser is put down to the
    // building only for a user who has hidden buildings.
    if (gUserAuth->HiddenBuildings.count() > 0 && !ItemAllowedForUser(id)) {
        if (!restriction.empty())
            restriction += ", ";
        restriction += TextBuilding().Text;
    }
    if (!restriction.empty())
        showWarning(cvLanguageText(283) + "\r(" + restriction + ")");
}

std::int32_t KeySystemOfItem(std::int32_t id)
{
    TMiniDB* db = contextDatabase();
    return db ? KeySystemOfRecord(*db, id) : 0;
}

void ReadPreviousVersionFlag()
{
    std::string version;
    // Compares the first four characters as text, which orders four-digit years correctly:
    // "2020.4" gives "2020" and sets the flag, "2021.1" does not. When the registry holds no
    // value, the flag keeps its former state.
    if (regReadValue(false, kRegVersion, version) != regNone)
        shellSession().PreviousVersionBefore2021 = version.substr(0, 4) < "2021";
}

void ShowAutoImportNotice()
{
    const TShellSession& s = shellSession();
    if (!s.PreviousVersionBefore2021 || s.AutoImportNoticeShown || SandboxMode || TimeTravelActive)
        return;
    const TMiniDB* db = contextDatabase();
    if (!db || db->loadState() != TMiniDB::kLoadOk || !PgmParams().getParamValue("autoImport").empty())
        return;
    // Set before the box opens, so that a further call while it is showing returns at once. The
    // early returns above leave it unset, and a later call can still give the notice.
    shellSession().AutoImportNoticeShown = true;
    showWarning(cvLanguageText(117));
}

bool AddItemKindToList(std::uint8_t kind, TStringList* list)
{
    if (kind == 0 || !list)
        return false;
    std::string word = ItemKindWord(kind, true).Text;
    if (word.empty())
        return false;
    list->addObjectInt(std::move(word), kind);
    return true;
}

std::string MainCaption(std::string prefix)
{
    // A prefix given by the caller wins over the time-travel date. With prefix "A" and user "B"
    // the result is "A", the text 8 and "B", joined by "  -  "; empty parts bring no separator.
    if (TimeTravelActive && prefix.empty())
        if (const auto& date = shellContext().timeTravelDateText) {
            const std::string when = date();
            if (!when.empty())
                prefix = cvCoreText(108) + " " + when;
        }
    std::string caption = ShellText(8);
    if (!prefix.empty())
        caption = prefix + "  -  " + caption;
    if (const auto& nice = shellContext().userNice) {
        const std::string name = nice();
        if (!name.empty())
            caption += "  -  " + name;
    }
    return caption;
}

std::string ApplicationTitle(std::string text)
{
    // A text passed in wins over the time-travel one. The program name leads here, whereas
    // MainCaption puts the prefix in front.
    if (TimeTravelActive && text.empty())
        text = cvCoreText(107);
    return text.empty() ? std::string("Clavora") : "Clavora  -  " + text;
}
