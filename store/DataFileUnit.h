#pragma once
// Opening the chosen client's data file into MainDB with its history log, the client's documents folder and the
// names of receipt files, the receipt sequence numbers shared by all workstations, and a few client-wide values of
// the settings record that the document output reads.
#include "foundation/DateClock.h"
#include "foundation/GuidText.h"

#include <cstdint>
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
// Points the history log at the open database's client folder, with "Log" or "Log-" + short name + " " as its
// prefix (ClientLogsPlace).
void AfterOpenDataFile();

// The data file of a client in folder under its base name: ".cvd", or ".cvdX" where only that one is there, as the
// store takes it.
std::string ClientFileIn(const std::string& folder, const std::string& baseName);

// The client whose history log, change logs and month snapshots the open database keeps, told by the file it opened:
// - the current client's own data file (data path and base name): the client's folder and short name;
// - a month snapshot (the time travel's instance): the client of its time-travel folder;
// - any other file, opened by its name: the client whose data file it is in its folder ("Data-<short>" gives that
//   short name, "Data" none), or, when no client of its folder would open it, its own file name as the short name.
// So a file never writes into the logs of another client of its folder, and always into the same ones.
struct TClientLogsPlace {
    std::string folder; // with trailing "/"; empty without an open database
    std::string shortName;
};
TClientLogsPlace ClientLogsPlace();
// The open database's time-travel folder: its client folder + "TimeTravel" (+ "-" + short name) + "/"; empty without
// an open database.
std::string ClientTimeTravelFolder();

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
