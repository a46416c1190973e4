#pragma once
// Opening the chosen client's data file into MainDB with its history log, the client's documents folder and the
// names of receipt files, the receipt sequence numbers shared by all workstations, and a few client-wide values of
// the settings record that the document output reads.
#include "foundation/DateClock.h"
#include "foundation/GuidText.h"

class TMiniDB;

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr std::string_view kDataFileAppName = "Clavora";
constexpr std::string_view kDocumentsFolderName = "Documents";
// The default field list of the lending-control printout: the field ids 40000001..40000006 (hex) in base 32.
constexpr std::string_view kDefaultPrtFieldsLendCtrl = "1000001;1000002;1000003;1000004;1000005;1000006";

// Opens the current client's data file (data path of gPgmSet, "Data" or "Data-" + short name) into MainDB, then
// AfterOpenDataFile. True when MainDB is open afterwards; false without a message of its own when no data folder
// can be had or the database cannot be opened.
bool OpenDataFile();
// Lets the file opened take its places (ClaimClientPlace) and points the history log at them, with "Log" or "Log-" +
// short name + " " as its prefix (ClientPlace).
void AfterOpenDataFile();

// The data file of a client in folder under its base name: ".cvd", or ".cvdX" where only that one is there, as the
// store takes it.
std::string ClientFileIn(const std::string& folder, const std::string& baseName);

// The client whose places (history log, change logs and month snapshots, pictures, print templates, import journals)
// the open database writes, told by the file it opened:
// - the current client's own data file (data path and base name): the current client, as the register names it;
// - a month snapshot (the time travel's instance): the client of its time-travel folder;
// - any other file, opened by its name: the client whose data file it is in its folder ("Data-<short>" gives that
//   short name, "Data" none); any other name a client of its own, its short name made of its file name
//   (FileShortName), whatever else lies in the folder.
// So a file never writes into the places of another file of its folder, and always into the same ones. Places of a
// file opened by its name that is no client of the register (nor a folder's own "Data") belong to the file that
// first took them (ClaimClientPlace).
struct TClientPlace {
    std::string folder; // with trailing "/"; empty without an open database
    std::string shortName;
    bool currentClient = false; // the current client's own places
    bool ownedByFile = false;   // a file opened by its name, no register's client: places tied to its identity
};
TClientPlace ClientPlace();
// The places a data file at that path has when it is opened (ClientPlace), whether it is there or not.
TClientPlace ClientPlaceOf(const std::string& file);
// The prefix of the places' year logs: "Log", or "Log-" + short name + " ".
std::string HistoryLogPrefixOf(const TClientPlace& place);
// Whether anything of the places is there: a year log, a per-client folder or the note of their owner.
bool ClientPlaceExists(const TClientPlace& place);
// The places a file opened by its name owns (ownedByFile) are its own, tied to its identity (the settings record's
// "GUID", which the file keeps under every name and in every copy made by hand; one without gets one) by the note of
// their owner ("Log[-<short>].owner"):
// - places of another identity at its name (a file made again under a used name, another file copied over it) are kept
//   aside under another short name ("<short>~<n>", nothing deleted);
// - where its name's places are free, its own come back: kept aside before, or under the name it had before a rename
//   (their file gone); never places a file of the folder holds. Of several, those noted with the file's device and
//   inode (the note takes them anew at each save: a rename keeps them, a copy has others), else the newest;
// - else, where it is the only data file of a folder without "Data", the places an earlier version wrote there for it
//   ("Log<year>.cvl", "TimeTravel/" ...); such places that no file can be told to own are kept aside ("~<n>");
// - a copy of it in the same folder with places of its own is told.
// Every move is told once. A claim that cannot finish (no write access, a failed save, a part that cannot be renamed)
// moves nothing, leaves the file without places until its next opening (ClientPlaceUnsettled) and says why. Nothing for
// other places.
void ClaimClientPlace();
// True while the open file's places could not be settled at its opening: it has none (ClientPlace empty, ClientFolder
// none), and the history log shows and writes nothing.
bool ClientPlaceUnsettled();
// Gives the file open in db an identity of its own (a copy the program makes is another file); saved with db's next
// save. False when none could be drawn or stored.
bool GiveNewFileIdentity(TMiniDB& db);
// The open client's folder of that name (one of the per-client folders "TimeTravel", "Images", "PrintTemplates",
// "ImportJournal"): the client's folder + name (+ "-" + short name) + "/". The current client's are those of its
// register entry (registerEntryFilePath), also while no database is open. None while the open file's places are
// unsettled or no data folder is known: nothing of a client is written outside its places, and a command that would
// write there refuses with ClientPlaceMissingText.
std::optional<std::string> ClientFolder(std::string_view name);
// ClientFolder("TimeTravel").
std::optional<std::string> ClientTimeTravelFolder();
// Why a file of the client is written nowhere now (ClientFolder is none): the file has no places until its next
// opening.
std::string ClientPlaceMissingText();
// The short name a client of its own has that is kept in the file of that name: the name itself where it is a short
// name (isValidShortName), else its letters, digits, "-" and "." with "-" for every other character, cut to 22
// characters, then "-" and 8 hex digits of the whole name, which keep two names apart that read alike there.
std::string FileShortName(std::string_view fileName);

// The "DocPath" setting when set, else <data path>Documents/, else empty. Always with a trailing "/".
std::string DocumentsFolder();
// documents folder + name + "/"; empty for an empty name or documents folder, or when create is asked and the
// folder cannot be made (all missing levels are created).
std::string DocumentsSubfolder(std::string_view name, bool create);
// The subfolder of the current year, with " attached files" when asked.
std::string YearDocumentsFolder(bool attachedFiles, bool create);
// <documents folder><yyyy>/<yyyy-mm-dd hh.nn>[ #<first>][ <second>] <GUID>.pdf (or .docx). A time of 0 becomes
// the local time now and an all-zero GUID a new one; both are handed back. Empty when the year folder cannot be
// made (or no GUID can be drawn).
std::string ReceiptFileName(std::string_view firstName, std::string_view secondName, TDateTime& time, TGUID& guid,
                            bool wordDocument);
// The first file matching *<name>.* in the first subfolder of the documents folder, else in the second; empty when
// none. With showMissing a miss shows "Datei nicht gefunden." with the searched pattern.
std::string FindDocumentFile(std::string_view name, std::string_view firstSubfolder, std::string_view secondSubfolder,
                             bool showMissing);

// "MandantName" of the settings record (not created when missing).
std::string MandantName();
// The next receipt number after a reload under the write-access lock; with commit stored under a record lock of
// the settings record. 0 when no number could be given.
std::int32_t NextFormSeqNo(bool commit);
// n with at least 4 digits ("0042"); empty for n below 1.
std::string FormSeqNoText(std::int64_t n);
// "PrtFieldsLendCtrl" of the settings record, else the default.
std::string PrtFieldsLendCtrl();
// Creates the building "Hauptgebäude" and the cabinet "Hauptschrank" when there is no active one; with saveNow
// the database is written when something was created.
void EnsureMainBuildingAndCabinet(bool saveNow);
// "nice" of the logged-in user's record, else the user's name as the login kept it.
std::string UserNice();
