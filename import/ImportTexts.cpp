/*
 * Holds the German texts of the table import under fixed numbers and hands them out plain, with
 * one value filled in, or as a number with its values. All three ways go through one shared table,
 * so callers know a text only by its number: the wording may change, but a number has to keep its
 * meaning and its places for values. joinedMessages does not use the table; it joins two finished
 * messages into one.
 */
#include "import/ImportTexts.h"

#include "foundation/LngUnit.h"

namespace
{

TLngUnitTexts& importTexts()
{
    // Built on the first call and shared by all later ones, so a text can be asked for even while
    // other static objects are still being set up.
    static TLngUnitTexts table(
        "ImportUnit",
        {{1, "Gesamtanzahl"},
         {2, "Die Datei wurde verarbeitet."},
         {3, "Bitte vergleichen Sie den Import mit Ihren Unterlagen#13#auf Vollständigkeit und Richtigkeit."},
         {4, "Falls Ihnen Abweichungen auffallen, senden Sie Ihre Datei bitte#13#an Olvar, um den Import angleichen zu "
             "können."},
         {5, "Es wurde bereits eine Datei geladen (siehe Tabelle).#13#Möchten Sie eine andere Datei laden?"},
         {6, "(ignorieren)"},
         {7, "(undefiniert)"},
         {8, "(ab hier wiederholen bis Ende)"},
         {9, "Import-Konfiguration"},
         {10, "Kein oder fehlerhaftes Datum."},
         {11, "Bitte halten Sie nur 1 Office-Fenster geöffnet."},
         {12, "Office wird während des Imports aus technischen Gründen geschlossen."},
         {13, "Bitte speichern Sie deshalb vorher alle Änderungen."},
         {14, "Fortsetzen?"},
         {15, "Es wurde kein geöffnetes Tabellen-Fenster gefunden."},
         {16, "Schlüssel nicht gefunden."},
         {17, "Person nicht gefunden."},
         {18, "Das Rücknahmedatum liegt vor dem Ausgabedatum."},
         {19, "Schließanlage \"%1\" unbekannt.#13#Aktivieren Sie im Menü Optionen: Schließanlagen erzeugen"},
         {20, "Gebäude \"%1\" unbekannt"},
         {21, "eingelesen"},
         {22, "Fehler in Zeile %1"},
         {23, "%1 kann nicht angelegt werden."},
         {24, "Es wurden noch keine Felder spezifiziert."},
         {25, "Umbenennung"},
         {26, "Daten laden?"},
         {27, "Bitte wählen Sie eine Datensatzart."},
         {28, "In %1 Zeilen ist keine Person angegeben."},
         {29, "In %1 Zeilen ist kein Datum angegeben."},
         {30, "Die Angabe des Schlüsselschranks fehlt"},
         {31, "Zu viele Angaben"},
         {32, "Schließfunktionen"},
         {33, "Zeilen der Tabelle waren fehlerhaft: gespeicherte Personen, die nicht in der Import-Liste "
              "enthalten sind, wurden nicht gelöscht."},
         {34, "Die Schließanlage Nr. %1 des Profils ist in diesem Datenbestand nicht vorhanden oder für Sie nicht "
              "sichtbar.#13#Es gilt \"laut Tabelle\"; bitte wählen Sie die Schließanlage."},
         {35, "Der Import wurde in Zeile %1 abgebrochen; die Zeilen davor sind importiert."},
         {36, "Zeilen importiert und gespeichert: %1; nicht importiert: %2."},
         {37, "Der Import wurde abgebrochen; nichts davon wurde gespeichert."},
         {38, "\"%1\" hat %2 Zeichen; gespeichert werden höchstens %3."},
         {39, "Name (Nachname, Vorname)"},
         {40, "%1 ohne Namen: die Zeile nennt keinen Datensatz."},
         {41, "Zeile %1 nennt denselben Datensatz wie Zeile %2, %3: beide werden in ihn importiert."},
         {42, "Tabellenimport aus %1:"},
         {43, "Der Import wurde in Zeile %1 abgebrochen."},
         {44, "Das Programm wurde in Zeile %1 des Imports vom System beendet."},
         {45, "Das Programm wurde vom System beendet; vom Import wurde nichts gespeichert."},
         {46, "Das Programm wurde in Zeile %1 des Imports vom System beendet; die Zeilen davor sind importiert."},
         {47, "Fehlerhafte Zeilen: %1"},
         {48, "Nicht mehr erreichte Zeilen: %1"},
         {49, "Das Programm wurde nach den Zeilen des Imports vom System beendet."}});
    return table;
}

} // namespace

// Takes a list of values because some texts have several places to fill, such as 38 with %1, %2
// and %3; importText1 has room for one.
TToldText importTold(int n, std::vector<std::string> values)
{
    return TToldText::ofTable(importTexts(), n, std::move(values));
}

std::string importText(int n)
{
    return importTexts().text(n);
}

std::string importText1(int n, std::string_view s)
{
    return importTexts().text1(n, s);
}

std::string joinedMessages(std::string_view first, std::string_view second)
{
    std::string text(first);
    // Blanks and line breaks at the end go first, or they would hide the closing mark the next
    // step looks for.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    // A first message that already ends in one of these marks gets no full stop: "Daten geladen "
    // and "Fortsetzen?" become "Daten geladen.", a CR and "Fortsetzen?", while "Fortsetzen?" in
    // first place stays as it is.
    if (!text.empty() && std::string_view(".!?:").find(text.back()) == std::string_view::npos)
        text += '.';
    // The break needs text on both sides: with an empty first message the second comes back
    // unchanged, and with an empty second no break trails behind.
    if (!text.empty() && !second.empty())
        text += '\r';
    text += second;
    return text;
}
