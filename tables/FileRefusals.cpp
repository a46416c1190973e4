/*
 * Turns the different ways a load can fail into one set of user texts and reports them. Sheet
 * faults and text-file statuses are both mapped to a TFileReason, whose number picks the text from
 * a single table. The resulting reason goes to LogFileRefused or ShowFileRefused, and both replace
 * it with the folder text when the name turns out to be a directory.
 */
#include "tables/FileRefusals.h"

#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "store/CoreLogs.h"
#include "store/CoreTexts.h"

#include <filesystem>

namespace
{

// The numbers are the values of TFileReason: NotFound = 1 gives text 1 and Stopped, the fifteenth,
// gives text 15. A reason inserted in the middle of the enum would shift every later text, so new
// ones belong at the end of both. The table is built on the first call and then shared.
TLngUnitTexts& texts()
{
    static TLngUnitTexts table("FileRefusals", {
                                                   {1, "Die Datei wurde nicht gefunden."},
                                                   {2, "Die Datei kann nicht gelesen werden."},
                                                   {3, "Die Datei ist keine Tabelle (Excel, OpenDocument oder CSV)."},
                                                   {4, "Die Tabelle ist beschädigt oder verschlüsselt."},
                                                   {5, "Die Tabelle ist zu groß."},
                                                   {6, "Die Datei hat eine unlesbare Zeichenkodierung."},
                                                   {7, "Die Tabelle ist leer."},
                                                   {8, "Die Datei ist keine Import-Konfiguration (.ipo)."},
                                                   {9, "Die Datei ist keine Bereichsdefinition (.pis)."},
                                                   {10, "Die Datei enthält Nullzeichen: sie ist keine Textdatei."},
                                                   {11, "Der Name bezeichnet einen Ordner, keine Datei."},
                                                   {12, "Die Tabelle entpackt sich auf ein Vielfaches ihrer Größe "
                                                        "(Zip-Bombe) und wird nicht gelesen."},
                                                   {13, "Das Lesen der Tabelle dauerte zu lange und wurde "
                                                        "abgebrochen."},
                                                   {14, "Das Programm zum Lesen alter Excel-Tabellen (.xls) fehlt "
                                                        "in der Installation."},
                                                   {15, "Das Lesen der Tabelle wurde abgebrochen."},
                                               });
    return table;
}

} // namespace

std::string FileReasonText(TFileReason reason)
{
    return texts().text(static_cast<int>(reason));
}

// Each fault with a text of its own returns from its case; whatever leaves the switch gets the
// general "cannot be read" text.
std::string SheetFaultText(TSheetFault fault)
{
    switch (fault) {
    case TSheetFault::Missing:
        return FileReasonText(TFileReason::NotFound);
    case TSheetFault::NotATable:
        return FileReasonText(TFileReason::NotATable);
    case TSheetFault::Damaged:
        return FileReasonText(TFileReason::Damaged);
    case TSheetFault::TooLarge:
        return FileReasonText(TFileReason::TooLarge);
    case TSheetFault::BadEncoding:
        return FileReasonText(TFileReason::BadEncoding);
    case TSheetFault::Folder:
        return FileReasonText(TFileReason::Folder);
    case TSheetFault::Inflated:
        return FileReasonText(TFileReason::Inflated);
    case TSheetFault::TimedOut:
        return FileReasonText(TFileReason::TookTooLong);
    case TSheetFault::ReaderMissing:
        return FileReasonText(TFileReason::ReaderMissing);
    case TSheetFault::Stopped:
        return FileReasonText(TFileReason::Stopped);
    // There is no default here, so a compiler that warns about unhandled enum values can point out
    // a fault added later without a case.
    case TSheetFault::None:
    case TSheetFault::Unreadable:
        break;
    }
    return FileReasonText(TFileReason::Unreadable);
}

// Only statuses that tell the user something specific are listed. A missing file name reads the
// same as a missing file, and every other status, even one that is no file error, falls back to
// "cannot be read".
std::string FileStatusText(Status status)
{
    switch (status) {
    case Status::FileNotFound:
    case Status::FilenameMissing:
        return FileReasonText(TFileReason::NotFound);
    case Status::DataContainsZeros:
        return FileReasonText(TFileReason::HoldsZeros);
    case Status::InvalidEncoding:
        return FileReasonText(TFileReason::BadEncoding);
    default:
        return FileReasonText(TFileReason::Unreadable);
    }
}

std::string FileNotLoadedText(const std::string& fileName, const std::string& reason)
{
    return CoreText(91) + "\r" + fileName + "\r" + reason;
}

namespace
{

// A folder's name overrides the reason passed in; an empty name is not looked up and keeps it.
std::string reasonFor(const std::string& fileName, const std::string& reason)
{
    // With an error_code a failed lookup answers false instead of throwing, so the caller's reason
    // then stands.
    std::error_code error;
    return !fileName.empty() && std::filesystem::is_directory(fileName, error) ? FileReasonText(TFileReason::Folder)
                                                                               : reason;
}

} // namespace

void LogFileRefused(const std::string& fileName, const std::string& reason)
{
    LogError("File could not be loaded:", fileName + " (" + reasonFor(fileName, reason) + ")");
}

void ShowFileRefused(const std::string& fileName, const std::string& reason)
{
    // Settled here because the box needs it too. LogFileRefused checks again, which does no harm:
    // for a folder the text is replaced by the same text.
    const std::string why = reasonFor(fileName, reason);
    // Logged first, so the line is already written when the box comes up.
    LogFileRefused(fileName, why);
    (void)showError(FileNotLoadedText(fileName, why));
}
