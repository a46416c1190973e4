/*
 * Hands out the messages of the KWD import by number. A text comes from one shared table, made
 * when the first text is asked for. Its line break marks are replaced before its placeholders are
 * filled, so an inserted file name is not searched for such marks.
 */
#include "import/KwdTexts.h"

#include "foundation/LngUnit.h"

namespace
{

// Callers name a message by its bare number, so renumbering an entry changes what they show. Gaps
// are allowed: 4, 6, 13 and 17 have no text.
TLngUnitTexts& kwdTexts()
{
    static TLngUnitTexts table(
        "ImportKwdUnit", {
                             {1, "Unbekannte Satzart \"%1\" gefunden."},
                             {2, "Bitte senden Sie Ihre KWD-Datei zur Prüfung an Olvar."},
                             {3, "Der Import wird trotzdem fortgesetzt."},
                             {5, "Die KWD-Datei wird geprüft."},
                             {7, "Ladefehler!#13#Der Importvorgang konnte nicht gestartet werden."},
                             {8, "Die KWD-Datei wird importiert."},
                             {9, "Die KWD-Datei wurde unvollständig importiert."},
                             {10, "Die KWD-Datei wurde nicht importiert."},
                             {11, "Anlage ohne ID"},
                             {12, "Schließgruppe ohne Namen"},
                             {14, "Unbenannt"},
                             {15, "uneindeutige Zylinder:"},
                             {16, "Aufträge werden nicht importiert"},
                             {18, "Die Datei \"%1\" kann nicht gelesen werden."},
                             {19, "Die Datei \"%1\" ist größer als %2 MB."},
                             {20, "Die Datei \"%1\" hat eine unlesbare Zeichenkodierung."},
                             {21, "Die Datei \"%1\" enthält in Zeile %2 ein Nullzeichen: sie ist keine Textdatei."},
                             {22, "Die Datei \"%1\" ist keine KWD-Datei: keine Zeile beginnt mit \"O\", einem "
                                  "Trennzeichen und \"KWD\"."},
                             {23, "Die Datei \"%1\": %2"},
                             {24, "Zeile %1 enthält kein Trennzeichen der Kopfzeile."},
                             {25, "Die Datei \"%1\" enthält keinen Datensatz: keine Zylinder, Schlüssel oder "
                                  "Schließgruppen."},
                         });
    return table;
}

} // namespace

std::string KwdText(int n)
{
    std::string text = kwdTexts().text(n);
    // The German text 7 becomes "Ladefehler!", a carriage return and the sentence after it.
    replaceLngLineBreaks(text, "\r");
    return text;
}

std::string KwdTextParam(int n, std::string_view s)
{
    std::string text = KwdText(n);
    lngReplacePlaceholder(text, "%1", s);
    return text;
}

std::string KwdTextParam(int n, std::string_view s1, std::string_view s2)
{
    // The second first: a file name may hold "%2".
    std::string text = KwdText(n);
    // Text 19 with the name "a%2.kwd" and "32": this step gives "%1" ist größer als 32 MB, the
    // next puts the name in with its "%2" intact. The other way round, the 32 would land in the
    // name.
    lngReplacePlaceholder(text, "%2", s2);
    lngReplacePlaceholder(text, "%1", s1);
    return text;
}
