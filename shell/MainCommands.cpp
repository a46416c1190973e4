/*
 * Holds the main window's text tables, the guards a command asks before it runs, and the functions
 * that work out menu item states when a menu opens. States are computed afresh on each call from
 * the current page, the mode flags, the user's rights and the sort settings, and are returned as
 * item names with flags, so no widget is touched here. Page, tab and basket state arrive through
 * callbacks and a service that may be unset; neutral defaults then apply. File1Click also narrows
 * the shared InstallMenuAllowed.
 */
#include "shell/MainCommands.h"
#include "shell/FeatureServices.h"

#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/ProgramModes.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "store/CoreTexts.h"
#include "store/ListSorting.h"
#include "store/MiniDBUnit.h"

// Starts true; File1Click and LoadMainSettings can clear it and neither sets it again, so a false
// value survives later openings of the menu.
bool InstallMenuAllowed = true;

namespace
{

// Built on the first call and shared by later ones. The numbers are the keys passed to
// MainFormText, gaps included, so existing entries must keep theirs. Line breaks are stored as
// "#13#" and converted only in MainFormText.
TLngUnitTexts& unit1Texts()
{
    static TLngUnitTexts texts(
        "Unit1",
        {
            {1, "Warnung: Sie rufen das Programm im Netzwerk auf, obwohl#13#dort nur ein fester lokaler Datenpfad "
                "hinterlegt wurde,#13#der wahrscheinlich für diesen PC nicht gültig ist.#13##13#Programm-Pfad: "
                "%1#13#Daten-Pfad:"},
            {2, "Keine Schreib-/Lösch-Zugriffsrechte im Datenordner#13#%1"},
            {3, "Die Bildauflösung ist zu gering.#13#Bitte stellen Sie mindestens 800x600 Pixel ein."},
            {4, "Keine Schreibrechte für Dateien in#13#%1#13##13#Das Programm wird beendet!"},
            {5, "Die Übergabe-Seite ist selbsterklärend durch den Hilfetext am rechten Rand."},
            {12, "Die Funktion wurde aktiviert."},
            {13, "Bitte loggen Sie sich zunächst ein."},
            {14, "Für diese Seite ist keine Druckfunktion vorgesehen."},
            {15, "Export läuft ..."},
            {16, "Fehler beim Erzeugen von Datei"},
            {17, "Fehler beim Schreiben von Datei"},
            {18, "Die benötigte Schriftart Verdana ist auf Ihrem System nicht installiert."},
            {19, "Die gewählte Sprache kann evtl. nicht richtig angezeigt werden."},
            {20, ""},
            {21, "für"},
            {22, "nach Position"},
            {23, "Um Ihnen die Einarbeitung zu erleichtern#13#wurden zufällige Demo-Daten angelegt,#13#die Sie "
                 "nach Belieben verändern können."},
            {25, "Die Datenbank zeigt an, dass sie bereits an diesem Arbeitsplatz in Benutzung ist."},
            {26, "Bitte klären Sie mit dem Hersteller oder Ihrem Administrator, ob eine Konfigurationsänderung "
                 "nötig ist."},
            {27, "Ihre Änderungsbefugnisse wurden vorsichtshalber vorübergehend deaktiviert."},
            {28, "Das Programm befindet sich im Sandkasten-Modus,#13#der durch die rote Umrahmung symbolisiert "
                 "wird."},
            {29, "Alle Eingaben, die Sie im Sandkasten vornehmen,#13#wirken sich nicht auf die Original-Datenbank "
                 "aus."},
            {30, "Sie können den Sandkasten über die Menüpunkte#13#- Datei | Logout (F10)  oder#13#- Datei | "
                 "Sandkasten  verlassen."},
            {32, "Sie arbeiten im Sandkasten-Modus.#13#Möchten Sie den Sandkasten beenden?"},
            {33, "Im sogenannten Sandkasten können Sie Test-Eingaben oder#13#Import-Tests ohne Wirkung auf die "
                 "Original-Datenbank vornehmen."},
            {34, "Möchten Sie einen Sandkasten, d.h. eine vorübergehende Kopie#13#Ihrer Datenbank, erstellen?"},
            {35, "Der Sandkasten konnte nicht angelegt werden."},
            {36, "Screenshot per E-Mail versenden?"},
            {37, "Bildschirmfoto vom Clavora"},
            {38, "Screenshot siehe Anhang"},
            {40, "Das Feld \"Nr.\" ist leer.#13#Möchten Sie eine Blanko-Quittung drucken?"},
            {41, "Person auswählen"},
            {42, "Schlüssel auswählen"},
            {43, "Schlüsselausgabe"},
            {44, "Möchten Sie den Sandkasten löschen?"},
        });
    return texts;
}

// These texts are handed on without the "#13#" conversion that MainFormText applies, so an entry
// here cannot rely on that mark.
TLngUnitTexts& ownTexts()
{
    // Umlauts are written as UTF-8 bytes. A hex escape takes in every hex digit that follows it,
    // so a letter from a to f directly after one would need a split literal; the "g" and "r" here
    // end it.
    static TLngUnitTexts table("MainCommands",
                               {
                                   {1, "Diese Funktion ist in dieser Version noch nicht verf\xC3\xBCgbar."},
                                   {2, "Alle Mitarbeiter-Felder \"Abteilung\" und \"Nr.\" tauschen?"},
                                   {3, "Fertig"},
                                   {4, "Zylinder"},
                                   {5, "T\xC3\xBCr"},
                                   {6, "Der Screenshot konnte nicht gespeichert werden:"},
                               });
    return table;
}

std::string commandWithBreaks(std::string text)
{
    // The search resumes one place after the inserted CR, so adjoining marks are both found:
    // "a#13##13#b" becomes "a\r#13#b", the next mark is found at 2, and the result is "a\r\rb".
    for (std::size_t pos = text.find("#13#"); pos != std::string::npos; pos = text.find("#13#", pos + 1))
        text.replace(pos, 4, "\r");
    return text;
}

std::string contextCoreText(int n)
{
    // Calling an empty std::function would throw, so an unset source yields an empty text instead.
    const auto& source = shellContext().coreText;
    return source ? source(n) : std::string();
}

// Without a callback no tab counts as visible, and View1Click leaves its page items unchecked.
bool tabVisible(int page)
{
    const auto& visible = pageCallbacks().tabVisible;
    return visible && visible(page);
}

// The pages on which Edit1Click enables MassRename1; it adds pgKeys itself, so that page does not
// belong in this list.
bool isMasterDataPage(int page)
{
    switch (page) {
    case pgBuildings:
    case pgDoors:
    case pgCylinders:
    case pgGroups:
    case pgCabinets:
    case pgPersons:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string notAvailableText()
{
    return ownTexts().text(1);
}

void showNotAvailable()
{
    showInfo(notAvailableText());
}

std::string MainCommandText(int n)
{
    return ownTexts().text(n);
}

std::string MainFormText(int n)
{
    return commandWithBreaks(unit1Texts().text(n));
}

// ---- guards ----

bool TMainCommands::noPump() const
{
    // A depth of 1 or more means the command arrived while messages were being pumped inside some
    // other call; starting it then would nest it in unfinished work.
    return messagePumpDepth() == 0;
}

// True means the command must stop, the opposite sense to noPump and rightsGranted. The user has
// already been told by then, so the caller needs no message of its own.
bool TMainCommands::specialModeRefused() const
{
    if (!SandboxMode && !TimeTravelActive)
        return false;
    showInfo(contextCoreText(75));
    return true;
}

// Every listed right is required: the first denied one ends the test with false, and an empty list
// is granted. Nothing is shown to the user here.
bool TMainCommands::rightsGranted(std::initializer_list<TUserAuthIndex> rights) const
{
    for (TUserAuthIndex right : rights)
        if (RightDenied(gUserAuth, right))
            return false;
    return true;
}

int TMainCommands::currentPage() const
{
    const auto& source = pageCallbacks().currentPage;
    // -1 stands for no page known, while no callback is set.
    return source ? source() : -1;
}

// ---- menu states ----

std::vector<TMenuItemState> TMainCommands::File1Click(bool installSectionsPresent) const
{
    const bool special = SandboxMode || TimeTravelActive;
    // Writes the global although the method is const, and must come before the list below, which
    // uses the result as the visibility of InstallPgmMenu.
    InstallMenuAllowed = InstallMenuAllowed && installSectionsPresent;
    // Time travel disables all four items. The sandbox disables only SelDBFile1 and
    // InstallPgmMenu: Sandbox1 stays usable, as it is also the way out of the sandbox, and so does
    // Import1.
    return {
        menuItemState("SelDBFile1", !special, true, false),
        menuItemState("Sandbox1", !TimeTravelActive, true, false),
        menuItemState("Import1", !TimeTravelActive, true, false),
        menuItemState("InstallPgmMenu", !special, InstallMenuAllowed, false),
    };
}

std::vector<TMenuItemState> TMainCommands::Edit1Click() const
{
    const int page = currentPage();
    const bool cylinders = page == pgCylinders;
    const bool persons = page == pgPersons;
    // An item id of 0 means that no record is current, which disables the items that work on a
    // single record.
    const bool hasRecord = CurrentPageItemId() != 0;
    // Items tied to one kind of page are hidden elsewhere and merely disabled there without a
    // record: on pgCylinders with id 0, defectCyl1 is visible but disabled, while on pgPersons it
    // is hidden. N_SpecialRecord shows whenever defectCyl1 or LinkToExtraDB1 does.
    return {
        menuItemState("NewBunch1", true, page == pgKeys && PageFrame(pgKeys) != nullptr, false),
        menuItemState("MassRename1", isMasterDataPage(page) || page == pgKeys, true, false),
        menuItemState("Dup1", CanDuplicateOnCurrentPage(), true, false),
        menuItemState("Settings1", !TimeTravelActive, true, false),
        menuItemState("SettingsPrintTemplates1", !TimeTravelActive, true, false),
        menuItemState("defectCyl1", cylinders && hasRecord, cylinders, false),
        menuItemState("LinkToExtraDB1", persons && hasRecord, persons, false),
        menuItemState("N_SpecialRecord", true, cylinders || persons, false),
        menuItemState("AddLinkedFile1", hasRecord, true, false),
        menuItemState("ShowLinkedFiles1", hasRecord, true, false),
    };
}

std::vector<TMenuItemState> TMainCommands::View1Click() const
{
    // The basket service may not be installed; the item then stays enabled and is simply
    // unchecked.
    const IBasketWindows* basket = service<IBasketWindows>();
    std::vector<TMenuItemState> states{menuItemState("ShowMem1", true, true, basket && basket->BasketVisible())};
    const std::pair<const char*, int> pages[] = {
        {"ViewBuildings1", pgBuildings}, {"ViewDoors1", pgDoors},       {"ViewCylinders1", pgCylinders},
        {"ViewGroups1", pgGroups},       {"ViewCabinets1", pgCabinets}, {"ViewTransfer1", pgTransfer},
        {"ViewLimits1", pgLimits},       {"ViewHistory1", pgHistory},   {"ViewUsers1", pgUsers},
    };
    // A page the user's rights hide keeps its menu item, disabled; the check mark follows the tab
    // and not the rights.
    for (const auto& [name, page] : pages)
        states.push_back(menuItemState(name, !PageHiddenByRights(page), true, tabVisible(page)));
    return states;
}

std::vector<TMenuItemState> TMainCommands::ExtraFenster1Click() const
{
    const IBasketWindows* basket = service<IBasketWindows>();
    return {menuItemState("ShowMem2", true, true, basket && basket->BasketVisible())};
}

// Kind 3 gives "nach Position (Zylinder, Tür)" and kind 6 "nach Position (Zylinder)" in the
// untranslated texts; other kinds get the bare caption.
std::string TMainCommands::SortPosCaption(int kind)
{
    std::string caption = MainFormText(22);
    if (kind == 3)
        caption += " (" + ownTexts().text(4) + ", " + ownTexts().text(5) + ")";
    else if (kind == 6)
        caption += " (" + ownTexts().text(4) + ")";
    return caption;
}

std::vector<TMenuItemState> TMainCommands::Sort1Click() const
{
    const int kind = ItemKindOfPage(currentPage());
    // Kind 0 means the page has no sortable items. Testing it first keeps both arrays from being
    // read for such a page, and mode -1 matches none of the modes 0, 1 and 2, so nothing is
    // checked.
    const bool any = kind != 0;
    const bool natural = any && NaturalSortKinds[static_cast<std::size_t>(kind)];
    const std::int32_t mode = any ? KindSortMode[static_cast<std::size_t>(kind)] : -1;
    // SortAdjust1 and SortNotAdjust1 exclude each other, and both are unchecked for kind 0. With
    // kind 4 in mode 2, for example, SortLock1 is enabled and checked while SortPos1 is disabled.
    return {
        menuItemState("SortAdjust1", any, true, natural),
        menuItemState("SortNotAdjust1", any, true, any && !natural),
        menuItemState("SortName1", any, true, mode == 0),
        menuItemState("SortLock1", kind == 4 || kind == 6, true, mode == 2),
        menuItemState("SortPos1", kind == 3 || kind == 6, true, mode == 1, SortPosCaption(kind)),
    };
}
