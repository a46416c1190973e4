/*
 * Supplies the program's shared wording from three sources: a numbered German table, fixed German
 * and English word pairs, and literal messages that need no language file. CoreText and
 * CoreTextParam go through CoreTextRec to the table, while the kind words mostly pass a pair to
 * lngGermanOrEnglish. TextHolders also reads PersonTerm, which InitCoreWords fills from this same
 * table, so its answer changes once that has run. The last functions stand apart: they show the
 * message for missing program files and hand an address to an opener that has to be installed
 * first.
 */
#include "store/CoreTexts.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "store/CoreWords.h"

namespace
{

// Entries 26, 57, 80, 93, 105 and 112 are not used; their numbers stay free so that no other text takes them.
TLngUnitTexts& coreTexts()
{
    // Built at the first call and kept until the program ends. Callers name entries by bare
    // number, in the word tables and the data file code too, so a changed number gives them
    // another text without any compile error. In texts 46, 47 and 83 the position between the
    // semicolons carries the meaning: InitCoreWords puts the second item of text 47, "Ausgabe",
    // into CoreWords[2]. A translation of such a list must therefore keep the number and order of
    // its items.
    static TLngUnitTexts table(
        "UnitCV100",
        {
            {1, "Schließanlage"},
            {2, "Name"},
            {3, "Tür"},
            {4, "Formular"},
            {5, "Türen"},
            {6, "Anzahl"},
            {7, "Ausdruck läuft ..."},
            {8, "Schlüsseltyp"},
            {9, "Bezeichnung"},
            {10, "Bemerkung"},
            {11, "Der Import wird nicht gestartet."},
            {12, "Diese Namen existieren schon:%1Trotzdem starten? (Doppelte werden übersprungen)"},
            {13, "Die Angabe \"%1\" ist kein bekanntes Gebäude."},
            {14, "Die Angabe \"%1\" ist kein bekanntes Schließsystem."},
            {15, "Import läuft - bitte warten"},
            {16, "Die Angabe \"%1\" ist keine bekannte Anlage."},
            {17, "Die Angabe \"%1\" ist kein bekannter Schlüsseltyp (ES, GS, HGS, HS, GHS)."},
            {18, "Die Angabe \"%1\" ist kein gültiger Wert für die Anzahl."},
            {19, "alle von"},
            {20, "Gebäude [Singular]"},
            {21, "Gebäude [Plural]"},
            {22, "Zylinder [Singular]"},
            {23, "Zylinder [Plural]"},
            {24, "Schlüssel [Singular]"},
            {25, "Schlüssel [Plural]"},
            {27, "Der Dateizugriff wird derzeit von einem anderen Benutzer blockiert."},
            {28, "Druck wegen Dateifehler abgebrochen."},
            {29, "Fehler beim Drucken"},
            {30, "Bitte loggen Sie sich zunächst ein"},
            {31, "Bitte einen Namen eingeben oder Abbrechen wählen"},
            {32, "Bitte beenden Sie zuerst diese Eingabe#13#(z.B. durch Speichern oder Abbrechen)."},
            {33, "Programm unvollständig - Fehler #%1 bitte beim Softwarehersteller melden!"},
            {34, "Clavora Erinnerung"},
            {35, "Position"},
            {36, "Zyl.-Länge"},
            {37, "Bitte ändern Sie die Schließanlage oder wählen Sie ein Gebäude dazu."},
            {38, "Das zugehörige Gebäude hat eine eigene Schließanlage.#13#Soll die Eingabe dieser Schließanlage "
                 "zugeordnet werden?"},
            {39, "Es wird keine Schließanlage eingestellt."},
            {40, "Es wird die Schließanlage %1 vom Gebäude übernommen."},
            {41, "Das zugehörige Gebäude hat keine eigene Schließanlage."},
            {42, "Sie haben keine Befugnis Änderungen durchzuführen."},
            {43, "Datei nicht gefunden."},
            {44, "Anleitung_CLAVORA.pdf"},
            {45, "Bitte warten"},
            {46, "ES;GS;HGS;HS;GHS;OGS;GFS;I;M"},
            {47, "Bestellung;Ausgabe;Rücknahme;Defekt;Verlust;Wiedergefunden;Nicht defekt"},
            {48, "Datum"},
            {49, "Frist"},
            {50, "verloren"},
            {51, "verloren von"},
            {52, "Sie finden die Information im PDF-Dokument auf Seite %1.#13#Die Datei wird geladen nachdem Sie Ok "
                 "angeklickt haben."},
            {53, "alle Dateien"},
            {54, "Suche läuft ..."},
            {55, "Stück"},
            {56, "Anlage"},
            {58, "unbekannt"},
            {59, "Hersteller"},
            {60, "Schlüsselschrank"},
            {61, "Nr."},
            {62, "Abteilung"},
            {63, "Mitarbeiter"},
            {64, "Bitte wenden Sie sich an einen der folgenden Benutzer:"},
            {65, "Sie haben keine Berechtigung für diese Übergabe."},
            {66, "Sie haben keine Berechtigung für Ausdrucke oder Exporte."},
            {67, "https://www.olvar.de/clavora/"},
            {68, "clavora@olvar.de"},
            {69, "preise.html"},
            {70, "alle anzeigen"},
            {71, "alle Gebäude"},
            {72, "ohne Gebäude-Zuordnung"},
            {73, "Schließplan"},
            {74, "Fehler beim Export"},
            {75, "Diese Funktion ist im Sandkasten-Modus nicht verfügbar."},
            {76, "Der Datensatz kann nicht gelöscht werden, solange Kopien vorhanden sind."},
            {77, "Die in dieser Datensatzkopie gespeicherte Menge konnte nicht#13#an den übergeordneten Datensatz "
                 "zurücktransferiert werden."},
            {78, "Eine Kopie kann nicht unterteilt werden.#13#Bitte wählen Sie den übergeordneten Datensatz."},
            {79, "Keine gültige JPG-Datei."},
            {81, "Sandkasten"},
            {82, "Einzelschließung;Gruppenschlüssel;Hauptgruppenschlüssel;Hauptschlüssel;Generalhauptschlüssel;"
                 "Obergruppenschlüssel;Gefahrenschlüssel;Mitschließung"},
            {83, "geliefert;ausgegeben;zurückgegeben;vernichtet;verloren;wiedergefunden"},
            {84, "Bitte wählen Sie einen abgeleiteten Eintrag (Tochter)."},
            {85, "Schlüsselbund"},
            {86, "Bund"},
            {87, "Raum"},
            {88, "Stockwerk"},
            {89, "laut Tabelle"},
            {90, "Bitte wählen"},
            {91, "Die Datei konnte nicht geladen werden."},
            {92, "Schlüsselübergabe"},
            {94, "Kennung"},
            {95, "Bilder"},
            {96, "Grundriss"},
            {97, "von"},
            {98, "Tabelle"},
            {99, "Haken"},
            {100, "Bitte beenden Sie zuerst die Schlüssel-Eingabe#13#(z.B. durch Speichern oder Abbrechen)."},
            {101, "Bestand"},
            {102, "Info: In dieser Liste werden %1 Einträge angezeigt"},
            {103, "Clavora Datenbank"},
            {104, "Das Bild konnte nicht geöffnet werden."},
            {106, "Für den gewählten Zeitpunkt ist keine Rücksprunginformation vorhanden."},
            {107, "Zeitreise"},
            {108, "Zeitreise zum Datenbankstand"},
            {109, "Rückgabefrist"},
            {110, "Tabelle öffnen"},
            {111, "Der neue Bestand wird negativ (kleiner Null).#13#Trotzdem fortsetzen? (nicht empfohlen!)"},
            {113, "Der Datensatz konnte nicht dupliziert werden.#13#Eventuell sind zur Zeit verknüpfte Datensätze in "
                  "Bearbeitung."},
            {114, "Anz"},
            {115, "Kenn"},
            {116, "Hauptgebäude"},
            {117, "Hauptschrank"},
            {118, "Soll das Gebäude jetzt angelegt werden?"},
            {119, "Bitte den Namen ändern!"},
            {120, "Schließung"},
            {121, "Raum-Nr."},
            {122, "Sie haben keinen Schrank ausgewählt, für den Sie eine Zugriffserlaubnis haben.#13#Deshalb dürfen "
                  "Sie diesen Datensatz so nicht speichern."},
            {123, "Original-Datenbank"},
            {124, "Suchbegriff"},
            {125, "Ausdruck"},
            {126, "Alle Datensätze (%1) jetzt umbenennen?"},
            {127, "Gruppenschlüssel"},
            {128, "Gruppe"},
            {129, "Gruppen"},
            {130, "Schließgruppe"},
            {131, "Schließgruppen"},
            {132, "Person"},
            {133, "Personen"},
            {134, "Fehler beim Speichern der Datei"},
            {135, "Datei öffnen"},
            {136, "Fehler beim Speichern der Unterschrift."},
            {137, "Keine Unterschrift gefunden."},
            {138, "Der Zahlenwert muss 1 oder höher sein."},
            {139, "Anschrift"},
            {140, "Telefon"},
            {141, "Austritt"},
            {142, "E-Mail"},
            {143, "Kontrolle"},
            {144, "alle Abteilungen"},
            {145, "Sie haben keine Berechtigung für diese Funktion."},
            {146, "Soll der markierte Eintrag entfernt werden?"},
            {147, "Datensätze werden erzeugt"},
            {148, "Abbrechen"},
            {149, "Keine neue Schließanlage erzeugbar."},
            {150, "Die Zwischenablage enthält keinen Text"},
            {151, "Es konnte keine neue Datenbank angelegt werden."},
            {152, "Es ist keine Datenbank geladen."},
            {153, "Möchten Sie eine neue Quittung erzeugen?"},
            {154, "Export läuft ..."},
        });
    return table;
}

// Null until setCoreLinkOpener is called; OpenLanguageTextLink then does nothing.
TLinkOpener gLinkOpener = nullptr;

} // namespace

// Hands on the whole record, text and language together, for callers that must know which language
// the text is in. CoreText keeps the text alone.
TLngStrRec CoreTextRec(int n)
{
    return coreTexts().rec(n);
}

std::string CoreText(int n)
{
    return CoreTextRec(n).Text;
}

// The parameter goes in after the lookup, so it appears exactly as passed and is never translated
// itself. With text 126 and "12" the German result is "Alle Datensätze (12) jetzt umbenennen?".
std::string CoreTextParam(int n, std::string_view s)
{
    std::string text = CoreText(n);
    lngReplacePlaceholder(text, "%1", s);
    return text;
}

TLngStrRec TranslateFromGerman(std::string_view german)
{
    // Without an environment the German text comes back marked as German, so the record's language
    // still matches its words and early callers get something readable.
    if (!gLngEnv)
        return {std::string(german), lngGerman};
    return gLngEnv->translate(german, lngGerman);
}

// German has one form for singular and plural here, English has two, so callers must choose the
// function by number even though a German screen shows no difference. The same holds for
// cylinders, keys and users. Table texts 20 to 25 cover similar words but carry the marks
// "[Singular]" and "[Plural]" in the text itself.
TLngStrRec TextBuilding()
{
    return lngGermanOrEnglish("Gebäude", "Building");
}
TLngStrRec TextBuildings()
{
    return lngGermanOrEnglish("Gebäude", "Buildings");
}
TLngStrRec TextCylinder()
{
    return lngGermanOrEnglish("Zylinder", "Cylinder");
}
TLngStrRec TextCylinders()
{
    return lngGermanOrEnglish("Zylinder", "Cylinders");
}
TLngStrRec TextLockCylinder()
{
    return lngGermanOrEnglish("Schließzylinder", "Lock Cylinder");
}
TLngStrRec TextLockCylinders()
{
    return lngGermanOrEnglish("Schließzylinder", "Lock Cylinders");
}
TLngStrRec TextKey()
{
    return lngGermanOrEnglish("Schlüssel", "Key");
}
TLngStrRec TextKeys()
{
    return lngGermanOrEnglish("Schlüssel", "Keys");
}
TLngStrRec TextCabinet()
{
    return lngGermanOrEnglish("Schrank", "Cabinet");
}
TLngStrRec TextCabinets()
{
    return lngGermanOrEnglish("Schränke", "Cabinets");
}
// The German word equals core text 60, but the two can differ in a third language: this one is
// translated from "Key Cabinet", text 60 from the German.
TLngStrRec TextKeyCabinet()
{
    return lngGermanOrEnglish("Schlüsselschrank", "Key Cabinet");
}
// The singular ignores PersonTerm, unlike TextHolders. InitCoreWords uses it for the endpoint word
// of a holder, which therefore stays the same whatever word the client has chosen for persons.
TLngStrRec TextHolder()
{
    return lngGermanOrEnglish("Besitzer", "Holder");
}
TLngStrRec TextUser()
{
    return lngGermanOrEnglish("Benutzer", "User");
}
TLngStrRec TextUsers()
{
    return lngGermanOrEnglish("Benutzer", "Users");
}
// The pair is matched by use, not word for word: German has the noun "Ausgabe", English a label
// before a date. Other languages are translated from "Issued on".
TLngStrRec TextIssuedOn()
{
    return lngGermanOrEnglish("Ausgabe", "Issued on");
}
// Doors and groups come from the numbered table, so every other language, English included, is
// reached from the German entry and not from a fixed English word.
TLngStrRec TextDoor()
{
    return CoreTextRec(3);
}
TLngStrRec TextDoors()
{
    return CoreTextRec(5);
}
TLngStrRec TextGroup()
{
    return CoreTextRec(128);
}
TLngStrRec TextGroups()
{
    return CoreTextRec(129);
}

TLngStrRec TextHolders()
{
    // InitCoreWords sets PersonTerm from the client's setting or, without one, from core text 63,
    // "Mitarbeiter". The pair below is thus reached when that has not run yet or has left the term
    // empty.
    if (!PersonTerm.Text.empty())
        return PersonTerm;
    return lngGermanOrEnglish("Besitzer", "Holders");
}

std::string TextKeySystemShort()
{
    std::string word = CoreText(1);
    // The limit counts UTF-8 bytes, not letters, and leaves out the colon added below.
    // "Schließanlage" has 13 letters but 14 bytes and stays; a Cyrillic word of 9 letters already
    // takes 18 bytes and is replaced. The replacement is not measured again.
    if (word.size() > 17)
        word = TranslateFromGerman("System").Text;
    return word + ":";
}

// Uses neither the table nor the language environment, so it works when the language file is the
// very thing that is missing. An unlisted language gets the English text.
std::string ProgramFilesMissingText(int language)
{
    static constexpr std::string_view english = "Some program files were not found. Possibly the program was not "
                                                "installed correctly. Please reinstall the program.";
    // Zero is replaced before the switch, so the user's language runs through the same cases.
    // These compare the primary language alone: a full Windows identifier such as 1031 (0x0407,
    // German in Germany) would match none of them and give English.
    if (language == 0)
        language = gUserLangId;
    switch (language) {
    case 7:
        return "Einige Programmdateien wurden nicht gefunden. Eventuell wurde das Programm nicht richtig installiert. "
               "Bitte installieren Sie das Programm erneut.";
    case 10:
        return "No se encontraron algunos archivos de programa. Tal vez el programa no se instaló correctamente. "
               "Por favor, instale el programa de nuevo.";
    case 12:
        return "Certains fichiers de programme n'ont pas été trouvés. Peut-être que le programme n'a pas été "
               "installé correctement. Veuillez réinstaller le programme.";
    case 16:
        return "Alcuni file di programma non sono stati trovati. Forse il programma non è stato installato "
               "correttamente. Si prega di installare nuovamente il programma.";
    case 22:
        return "Alguns ficheiros de programas não foram encontrados. Talvez o programa não tenha sido instalado "
               "correctamente. Por favor, instale o programa novamente.";
    // Russian and Chinese are followed by a carriage return and the English text, so the box shows
    // both. The view has to become a std::string here, because a literal and a string_view cannot
    // be joined with "+".
    case 25:
        return "Некоторые программные файлы не были найдены. Возможно, программа была установлена некорректно. "
               "Пожалуйста, установите программу еще раз.\r" +
               std::string(english);
    case 4:
        return "有些程序文件没有找到。也许是程序安装不正确。请重新安装程序。\r" + std::string(english);
    default:
        return std::string(english);
    }
}

// The language is passed on unchanged, so 0 is resolved in ProgramFilesMissingText and the box
// shows the same words that function returns.
void ShowProgramFilesMissing(int language)
{
    showError(ProgramFilesMissingText(language));
}

// A later call replaces the earlier opener, and nullptr switches link opening off again. The
// pointer carries no context and is not guarded by a lock.
void setCoreLinkOpener(TLinkOpener opener)
{
    gLinkOpener = opener;
}

void OpenLanguageTextLink()
{
    // Number 281 belongs to the language file's own numbering, not to the table above, which ends
    // at 154. An empty address is not passed on, so the opener need not expect one.
    const std::string address = lngNumberedText(281);
    if (gLinkOpener && !address.empty())
        gLinkOpener(address);
}
