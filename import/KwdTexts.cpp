#include "import/KwdTexts.h"

#include "foundation/LngUnit.h"

namespace
{

TLngUnitTexts& texts()
{
    static TLngUnitTexts table("ImportKwdUnit",
                               {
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
                                   {17, "Die KWD-Datei ist größer als %1 MB oder hat mehr als %2 Zeilen."},
                               });
    return table;
}

} // namespace

std::string KwdText(int n)
{
    std::string text = texts().text(n);
    replaceLngLineBreaks(text, "\r");
    return text;
}

std::string KwdTextParam(int n, std::string_view s)
{
    std::string text = KwdText(n);
    lngReplacePlaceholder(text, "%1", s);
    return text;
}
