/*
 * Turns an errno into a sentence for the user. The number is first mapped to an entry of a text
 * table, then the placeholders of that entry are filled with the errno and the system's wording.
 * The variant with a path appends the sentence in parentheses.
 */
#include "foundation/FileFaultText.h"

#include "foundation/LngUnit.h"

#include <cerrno>
#include <cstring>

namespace
{

TLngUnitTexts& faultTexts()
{
    // Built on the first call and shared by later ones, so it does not depend on the order in
    // which static objects are initialised.
    static TLngUnitTexts table(
        "FileFaults",
        {
            {1, "keine Berechtigung"},
            {2, "schreibgesch\xC3\xBCtzter Datentr\xC3\xA4ger"},
            {3, "der Ordner ist nicht da (ein Datentr\xC3\xA4ger entfernt oder eine Freigabe nicht eingebunden?)"},
            {4, "ein Teil des Pfades ist kein Ordner"},
            {5, "kein Platz mehr auf dem Datentr\xC3\xA4ger"},
            {6, "das Speicherkontingent ist ersch\xC3\xB6pft"},
            {7, "Ein-/Ausgabefehler des Datentr\xC3\xA4gers"},
            {8, "eine Schleife symbolischer Verkn\xC3\xBCpfungen"},
            {9, "Systemfehler %1 (%2)"},
        });
    return table;
}

int textOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return 1;
    case EROFS:
        return 2;
    case ENOENT:
        return 3;
    case ENOTDIR:
        return 4;
    case ENOSPC:
        return 5;
    case EDQUOT:
        return 6;
    case EIO:
        return 7;
    case ELOOP:
        return 8;
    default:
        return 9;
    }
}

} // namespace

std::string FileFaultText(int error)
{
    std::string text = faultTexts().text(textOf(error));
    // Of the built-in texts only number 9 has placeholders; the others pass through unchanged.
    lngReplacePlaceholder(text, "%1", std::to_string(error));
    lngReplacePlaceholder(text, "%2", std::strerror(error));
    return text;
}

std::string FileWithFaultText(const std::string& path, int error)
{
    return error == 0 ? path : path + " (" + FileFaultText(error) + ")";
}
