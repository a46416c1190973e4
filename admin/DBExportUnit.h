#pragma once
// The database export: a copy of the open client database in a new file, optionally reduced to the buildings
// marked for export, with persons kept, anonymised or dropped, and with the users removed and one new user added.
// The copy is opened as a database of its own; the open database is only saved before the copy is written.
#include "foundation/WaitPanelUnit.h"

#include <cstdint>
#include <string>

class TItemList;

enum TDBExportOption : std::uint16_t {
    kExportNames = 1,
    kExportDepartment = 2,
    kExportNumber = 4,
    kExportRemarks = 8,
    kExportDropPersons = 16,
    kExportDropUsers = 32,
    kExportNewUser = 64,
    kExportBuildingPersons = 128,
    kExportMarkedBuildings = 256,
};
constexpr std::uint16_t kExportAnonymous = kExportNames | kExportDepartment | kExportNumber | kExportRemarks;

// What the dialog's controls say.
struct TDBExportChoices {
    bool onlyMarkedHouses = false;
    enum Persons { WithPersons, WithoutPersons, OnlyHousePersons } persons = WithoutPersons;
    bool anonymise = true;
    bool names = true;
    bool department = true;
    bool number = true;
    bool remarks = true;
    bool dropUsers = false;
    bool newUser = false;
};

// Text n of the export's own table (2: pick another name, 4: what the copy leaves out).
std::string DBExportText(int n);

// The option bits; false when anonymising is chosen with none of its four parts (the dialog then switches to
// "inklusive aller Personen").
bool ExportOptionsOf(const TDBExportChoices& choices, std::uint16_t& options);
// The chosen name with its extension replaced by ".cvd" (options 0) or ".cvdX".
std::string ExportFileName(const std::string& chosen, std::uint16_t options);
// The file the save dialog proposes: beside the open database, under a name that neither is the live database's
// nor names an existing export (".cvd" or ".cvdX") nor has places of an earlier file (ClientPlaceExists); "Data.cvd"
// without an open database.
std::string ProposedExportFile();
// Whether the user may keep user records in the copy (the users right); without it every user is dropped.
bool MayKeepUsers();

enum class TDBExportResult {
    Written,
    Refused, // the target exists, is the live database, or the new user is refused: the user picks again
    Failed,  // "Fehler beim Export" was shown; no partial file is left
};
// Writes the copy and names the written file in one message (the message of each refusal and failure shown);
// written receives the export file's name. The copy is written, read back, filtered and written again under a wait
// panel "Export läuft ..." whose bar follows these steps.
TDBExportResult WriteDatabaseExport(const std::string& chosen, std::uint16_t options, const std::string& userName,
                                    const std::string& password, std::string& written);
// Opens the copy in file and filters it by the options, then writes the filtered records to target (file itself
// when empty); false when the copy could not be opened or the filtered records could not be written. progress
// hears of each step (opened, each person, filtered, written) in thousandths.
bool FilterExportedDatabase(const std::string& file, std::uint16_t options, const std::string& userName,
                            const std::string& password, const TItemList* markedBuildings,
                            const std::string& target = {}, const TWorkProgress& progress = {});
