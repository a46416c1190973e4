/*
 * Turns refusals of saving, editing and locking into sentences for the user. The wording comes
 * from one numbered table or, for a few numbers, from the language file first; line-break markers
 * are converted before values are filled in. Lock-file errors are sorted by errno and file
 * ownership into a text naming the file. The refusal functions ask the lock units for their
 * present state and pick the most specific cause. Message boxes are handed on to be shown later,
 * so their wording is settled at the time of the call.
 */
#include "store/MiniDBTexts.h"

#include "store/AccessProtectUnit.h"
#include "store/CoreTexts.h"
#include "store/ItemLockUnit.h"
#include "foundation/HeldLocks.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"

#include "foundation/FileFaultText.h"

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

TLngUnitTexts& miniDbTexts()
{
    // Built once, at the first call. Where a hex escape is followed by a letter from a to f, the
    // literal must be split: in "ge\xC3\xB6" "ffnet" an unsplit "\xB6ff" would be read as one
    // oversized escape. The numbers are keys, so their order in the list does not matter.
    static TLngUnitTexts table(
        "MultiItemsDB",
        {
            {1, "Speichern der Datenbank fehlgeschlagen."},
            {2, "Das Speichern wurde abgewiesen."},
            {3, "Die Bearbeitung wurde abgewiesen."},
            {4, "Es konnte kein Schreibzugriff reserviert werden."},
            {5, "Ein betreffender Datensatz wird gerade am Arbeitsplatz %1 ge\xC3\xA4ndert."},
            {6, "Bitte versuchen Sie es sp\xC3\xA4ter nochmal."},
            {7, "Datenbank-Ladefehler! Beenden Sie das Programm und reparieren Sie die Datei."},
            {8, "Fehlerhaftes Dateiformat oder falsche Verschl\xC3\xBCsselung."},
            {9, "Es konnte kein exklusiver Datenbankzugriff reserviert werden.#13#Warten Sie bis die Eingabe am "
                "Arbeitsplatz %1 beendet wurde."},
            {10, "Kopie"},
            {11, "Es kann kein weiterer Datensatz angelegt werden: die h\xC3\xB6"
                 "chste Datensatznummer %1 ist "
                 "erreicht."},
            {12, "Der Mandant wird gerade an einem anderen Arbeitsplatz gespeichert."},
            {13, "Der Mandant wird gerade am Arbeitsplatz %1 gespeichert."},
            {14, "Bis dahin kann hier nichts gespeichert werden.#13##13#Erneut versuchen: weiter warten.#13#Abbrechen: "
                 "was Sie gerade tun, wird nicht gespeichert."},
            {15, "Es wurde nichts gespeichert: Sie haben das Warten auf den Schreibzugriff abgebrochen."},
            {16, "Das Programm am Arbeitsplatz %1 konnte seine Sperre noch nicht zur\xC3\xBC"
                 "ckgeben; es gibt sie zur\xC3\xBC"
                 "ck, sobald es wieder speichern kann."},
            {17, "Es konnte kein exklusiver Datenbankzugriff reserviert werden."},
            {18, "Es wurde nichts gespeichert: Das Programm wurde vom System beendet, w\xC3\xA4hrend es auf den "
                 "Schreibzugriff wartete."},
            {19, "Der Mandant wurde nicht ge\xC3\xB6"
                 "ffnet: Sie haben das Warten auf den Schreibzugriff abgebrochen."},
            {20, "Der Mandant wurde nicht ge\xC3\xB6"
                 "ffnet: Das Programm wurde vom System beendet, w\xC3\xA4hrend es "
                 "auf den Schreibzugriff wartete."},
            {21,
             "Die Datendatei %1 hat weitere Namen (harte Verkn\xC3\xBCpfungen). Arbeitspl\xC3\xA4tze, die sie unter "
             "verschiedenen Namen \xC3\xB6"
             "ffnen, w\xC3\xBCrden einander nicht ausschlie\xC3\x9F"
             "en, und ein Speichern w\xC3\xBCrde die Namen in getrennte Dateien aufteilen. Deshalb wird hier "
             "nichts gespeichert.#13##13#Entfernen Sie die weiteren Namen der Datei (an ihre Stelle darf eine "
             "symbolische Verkn\xC3\xBCpfung treten) und \xC3\xB6"
             "ffnen Sie den Mandanten dann erneut."},
            {22,
             "Sie d\xC3\xBCrfen im Ordner des Mandanten nicht schreiben: die Sperrdatei %1 kann nicht angelegt oder "
             "ge\xC3\xB6"
             "ffnet werden."},
            {23,
             "Der Ordner des Mandanten liegt auf einem schreibgesch\xC3\xBCtzten Datentr\xC3\xA4ger: die Sperrdatei "
             "%1 kann nicht angelegt oder ge\xC3\xB6"
             "ffnet werden."},
            {24, "Bis dahin kann hier nichts gespeichert werden.#13##13#Erneut versuchen: sobald Sie dort schreiben "
                 "d\xC3\xBCrfen.#13#Abbrechen: was Sie gerade tun, wird nicht gespeichert."},
            {25, "Es wurde nichts gespeichert: Sie d\xC3\xBCrfen die Dateien des Mandanten nicht schreiben."},
            {26, "Der Mandant wurde nicht ge\xC3\xB6"
                 "ffnet: Sie d\xC3\xBCrfen die Dateien des Mandanten nicht schreiben."},
            {45, "Der Name %1 f\xC3\xBChrt jetzt zu einer anderen Datei (%2) als zu der, die hier ge\xC3\xB6"
                 "ffnet wurde (%3). Von hier aus wird in keine der beiden etwas gespeichert; der Mandant wird mit der "
                 "Datei, zu der der Name jetzt f\xC3\xBChrt, neu ge\xC3\xB6"
                 "ffnet."},
            {46, "Der Mandant wurde nicht ge\xC3\xB6"
                 "ffnet: Der Name %1 ist eine Schleife symbolischer Verkn\xC3\xBCpfungen und f\xC3\xBChrt zu keiner "
                 "Datei."},
            {27, "Die Sperrdatei %1 kann nicht angelegt oder ge\xC3\xB6"
                 "ffnet werden: %2."},
            {28, "Bis dahin kann hier nichts gespeichert werden.#13##13#Erneut versuchen: sobald das behoben ist."
                 "#13#Abbrechen: was Sie gerade tun, wird nicht gespeichert."},
            {29, "Es wurde nichts gespeichert: %1"},
            {30, "Sie d\xC3\xBCrfen die Sperrdatei %1 nicht schreiben: sie geh\xC3\xB6rt dem Benutzer %2, der "
                 "sie nicht f\xC3\xBCr Sie ge\xC3\xB6"
                 "ffnet hat."},
            {31, "Die Sperrdatei %1 kann nicht geschrieben werden: %2."},
            {32, "Der Mandant wurde nicht ge\xC3\xB6"
                 "ffnet: %1"},
        });
    return table;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    // The search goes on behind the inserted text, so a replacement is never examined again.
    // "#13##13#" becomes two breaks: the first marker shrinks to one character at 0 and the next
    // search starts at 1. An empty search text would never end the loop.
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

} // namespace

std::string MiniDBText(int n)
{
    std::string text = miniDbTexts().text(n);
    // Converted after the lookup, so a translation may carry the marker as well. Placeholders such
    // as %1 are still in the returned text.
    replaceAll(text, "#13#", "\r");
    return text;
}

std::string MiniDBTextParam(int n, std::string_view param)
{
    // The markers are gone before the value goes in, so a file name that happens to contain "#13#"
    // is shown unaltered. Only %1 is filled here; a text with %2 needs a further step by its
    // caller.
    std::string text = MiniDBText(n);
    lngReplacePlaceholder(text, "%1", param);
    return text;
}

namespace
{

// The user who owns a lock file this user may not write in a folder this user may write: the cause is that file
// alone. Empty where that is not so.
std::string ownerOfUnwritableLockFile(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The slash stays on the folder: "/data/a.wpf" gives "/data/", and a file directly under the
    // root gives "/" instead of an empty name. A bare file name means the working folder.
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    struct stat st {
    };
    // Three ways out: the folder itself refuses new entries, the file cannot be examined, or it
    // can be written after all. In each the owner of the file is not the cause.
    if (::access(folder.c_str(), W_OK | X_OK) != 0 || ::stat(path.c_str(), &st) != 0 ||
        ::access(path.c_str(), W_OK) == 0)
        return {};
    // A file of the user's own that its mode makes unwritable is no other user's doing; the caller
    // then uses the general rights text.
    if (st.st_uid == ::geteuid())
        return {};
    // getpwuid_r puts the strings of the entry into this buffer, so the name is copied into the
    // result before the buffer goes. If the buffer is too small the call fails, and the number
    // below is used.
    std::vector<char> buffer(16384);
    struct passwd pw {
    };
    struct passwd* found = nullptr;
    if (::getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    // A user id without an account entry here, as can happen on a share, is named by its number,
    // for example "1042".
    return std::to_string(st.st_uid);
}

} // namespace

std::string LockFileFaultText(int error, std::string_view path, bool writing)
{
    // The system calls need a terminated string, which a string_view does not promise.
    const std::string file(path);
    // Comes before the errno cases: their texts speak of making or opening the file, which is not
    // what failed here.
    if (writing)
        return withValues(MiniDBText(31), {file, FileFaultText(error)});
    // On a read-only medium no change of rights would help, so it has its own text.
    if (error == EROFS)
        return MiniDBTextParam(23, path);
    if (isRightsError(error)) {
        if (const std::string owner = ownerOfUnwritableLockFile(file); !owner.empty())
            return withValues(MiniDBText(30), {file, owner});
        // No other owner to name: the text speaks of the folder instead.
        return MiniDBTextParam(22, path);
    }
    return withValues(MiniDBText(27), {file, FileFaultText(error)});
}

std::string LockFileFaultText(const TLockFileFault& fault)
{
    return LockFileFaultText(fault.error, fault.path, fault.writing);
}

std::string MiniDBLanguageText(int n)
{
    // These numbers belong to the language file, not to the table above: its 110 corresponds to
    // entry 8 there.
    std::string text = lngNumberedText(n);
    if (!text.empty()) {
        replaceAll(text, "#13#", "\r");
        return text;
    }
    // Without a language file that numbers the text, a wording of our own, in the user's language where a
    // language file has it.
    switch (n) {
    case 110:
        return MiniDBText(8);
    case 100: {
        std::string text = lngTranslated("Die Datenbank enth\xC3\xA4lt Demo-Daten.#13#\xC3\x84nderungen werden "
                                         "nicht gespeichert.");
        // The marker is converted only after translation, so the lookup gets the German text
        // exactly as written above.
        replaceAll(text, "#13#", "\r");
        return text;
    }
    default:
        // Serves 98 and every number without a case, so an unexpected load state still gets an
        // explanation.
        return lngTranslated("Die Datenbank zeigt einen vergangenen Stand und kann nicht gespeichert werden.");
    }
}

// A record-lock refusal no workstation holds: what kept the record-lock file from being made, opened or written where
// that is the cause (missing rights, its folder gone, no room, an input/output error), not another workstation's work.
static std::string recordLocksRefusedWithoutHolder()
{
    const TLockFileFault fault = RecordLockFileFault();
    // The path, not the error number, tells whether a fault is recorded.
    if (fault.path.empty())
        return MiniDBText(4);
    return LockFileFaultText(fault);
}

void ShowDbAccessRefused(std::string_view identity, bool saving)
{
    // The shortened name is for display only; HolderReleaseWaits below is asked with the full
    // identity.
    std::string who = displayIdentity(identity);
    std::string text = MiniDBText(saving ? 2 : 3) + "\r";
    // An object without an item lock reports "*" from lockItem. With no file fault recorded, the
    // message is then text 3, text 4, a blank line and text 6.
    if (who.empty() || who == "*")
        text += recordLocksRefusedWithoutHolder();
    else
        text += MiniDBTextParam(HolderReleaseWaits(identity) ? 16 : 5, who);
    text += "\r\r" + MiniDBText(6);
    showErrorWhenFree(std::move(text));
}

std::string ExclusiveAccessRefusedText(std::string_view identity)
{
    // A holder whose release only waits for the write access is not at work: the refusal says it ends by itself.
    if (HolderReleaseWaits(identity))
        return MiniDBText(17) + "\r" + MiniDBTextParam(16, displayIdentity(identity)) + "\r" + MiniDBText(6);
    // The path is tested here because without a fault the function called would answer with the
    // general text 4.
    if (identity == "*" && !RecordLockFileFault().path.empty())
        return recordLocksRefusedWithoutHolder();
    return MiniDBTextParam(9, identity);
}

TToldText WriteAccessRefusedTold()
{
    // The system's end leaves the question as closed, or refuses the access without asking: not the user's doing.
    if (ProgramEndedBySystem())
        return TToldText::ofTable(miniDbTexts(), 18);
    // The order of the tests sets the priority: if rights are missing and the user also gave up
    // waiting, the missing rights are told, as the cause to be removed.
    if (WriteAccessRightsMissing())
        return TToldText::ofTable(miniDbTexts(), 25);
    // The complete sentence about the lock file becomes the %1 of text 29, behind "nothing was
    // saved".
    if (const TLockFileFault fault = WriteAccessLockFault(); !fault.path.empty())
        return TToldText::ofTable(miniDbTexts(), 29, {LockFileFaultText(fault)});
    return WriteAccessWaitGivenUp() ? TToldText::ofTable(miniDbTexts(), 15) : TToldText::asItStands(CoreText(27));
}

std::string WriteAccessRefusedText()
{
    return WriteAccessRefusedTold().shown();
}

void ShowWriteAccessRefused()
{
    // The reason is determined now and carried along by value. Asked only when the box appears,
    // the lock state could already be a different one.
    showWhenLocksFree([told = WriteAccessRefusedTold()] { tellOutcome(TMsgDlgType::Error, told); });
}

void ShowExclusiveAccessRefused(std::string_view identity)
{
    showErrorWhenFree(ExclusiveAccessRefusedText(identity));
}
