#pragma once
// The base data folder of the installation and the client register: the list of clients ("Mandanten") the login
// view offers. Each client has a data folder with its database file; clients sharing one folder are told apart by
// a short name appended to their file and sub-folder names. The register is read from "automaticRegister.csv" in
// the base data folder and, when the shell names one, from an alternative register file; both may also be
// spreadsheets (read only).
//
// Register file: line 0 is ignored (written empty); line 1 is the header entry, whose non-empty fields are the
// column headings of the client grid; every further line is one client with the TAB-separated fields short name,
// title, column 3, column 4, data path and sandbox ("1" = set). A file without TABs is read as ";"-separated, with
// quoted fields. Text in the ANSI code page (UTF-8 and UTF-16 with their marks are recognised).
#include "foundation/ErrorUnit.h"

#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view kRegisterFileName = "automaticRegister.csv";
constexpr std::string_view kDataFileName = "Data.cvd";
constexpr std::size_t kMaxShortNameLength = 31;

struct TMandantInfoRec {
    std::string shortName; // at most 31 characters; may be empty
    std::string title;
    std::string column3;
    std::string column4;
    std::string dataPath; // absolute, or relative to the base data folder; empty = the base data folder itself
    bool fromAltRegister = false;
    bool sandbox = false;
};

// Entry 0 is the header entry; clients follow.
using TMandantInfosArray = std::vector<TMandantInfoRec>;

extern std::string gBaseDataFolder;  // with trailing "/"; empty until settled
extern std::string gAltRegisterFile; // set by the shell
extern TMandantInfosArray gClientRegister;
// The entry of the open client inside gClientRegister; the shell sets it, a reload clears it.
extern const TMandantInfoRec* gCurrentClientEntry;

// Two texts of the data store's core table: 81 "Sandkasten" and 123 "Original-Datenbank". The store installs its
// translating accessor; until then the German texts are used.
using TRegisterCoreTextFn = std::string (*)(int n);
void setRegisterCoreText(TRegisterCoreTextFn coreText);

// Data folders -------------------------------------------------------------------------------------------------

// "Data", or "Data-" + the short name: the base name of the client's database file.
void dataFolderName(std::string& name, const TMandantInfoRec* entry);
// Settles gBaseDataFolder once: the command line ("datapath", "datafile"), the setting "DataPath", the user's and
// the machine's default data folder, the "Data" or "DemoData" folder beside the settings file, and with mayCreate
// the default folder made anew. With verify a folder counts only when it holds the database file (or exists, for
// the setting). True when the folder is set.
bool initBaseDataFolder(bool verify, bool mayCreate);
// The special folder (CSIDL_APPDATA: the user's data folder, CSIDL_COMMON_APPDATA: the machine's) +
// "Olvar/Clavora/Data/"; empty when unknown or, with requireDataFile, when "Data.cvd" is not in it.
void defaultDataFolder(std::string& folder, int csidl, bool requireDataFile);
// A new folder gBaseDataFolder + "Sandbox yyyy-mm-dd hh.nn.ss/"; empty when it exists already or cannot be made.
void sandboxFolderName(std::string& folder);

// Entries --------------------------------------------------------------------------------------------------------

// The entry's data folder, absolute, with trailing "/" (gBaseDataFolder for an empty path or no entry); empty when
// it cannot be made absolute. A Windows-made path ("\" delimiters) is accepted.
void registerEntryDataPath(std::string& path, const TMandantInfoRec* entry);
// registerEntryDataPath + name + ("-" + short name) + "/": the client's sub-folders "TimeTravel", "Images",
// "PrintTemplates" and "ImportJournal".
void registerEntryFilePath(std::string& folder, const TMandantInfoRec* entry, std::string_view name);
// The same for a client told by its data folder and short name (empty: none).
std::string clientFolderPath(const std::string& dataPath, std::string_view shortName, std::string_view name);
// Short name, TAB, absolute data path (no trailing "/" added); compared in ASCII upper case.
void registerEntryKey(std::string& key, const TMandantInfoRec* entry);
// At most 31 characters, each A-Z, a-z, 0-9, "-", "." or an accented letter U+00C0..U+00FF; empty is valid.
bool isValidShortName(std::string_view name);
// gAltRegisterFile with alt, else gBaseDataFolder + "automaticRegister.csv" (empty without base folder).
void registerFileName(std::string& fileName, bool alt);

// Register -------------------------------------------------------------------------------------------------------

// Rebuilds gClientRegister from the alternative and then the base register; with entries only from the base file,
// the base folder itself is offered as "Original-Datenbank".
void reloadClientRegister();
// Appends the file's entries (from line 1 into an empty array, else from line 2). 37 no file, 39 a spreadsheet
// that could not be read, 9 read; other statuses of the text reader are passed on.
Status readRegisterFile(bool alt, TMandantInfosArray& entries);
// Writes the entries of that register. Spreadsheet registers are never written; a base register without clients
// is deleted.
bool writeRegisterFile(const TMandantInfosArray& entries, bool alt);
// True when appended; index is the match or the new entry. The header is never compared.
bool findOrAddEntry(const TMandantInfoRec& entry, TMandantInfosArray& entries, int& index);
// Change the file on disk (not gClientRegister). A register that exists but cannot be read is never rewritten:
// false, and the error is shown.
bool addRegisterEntry(const TMandantInfoRec& entry, bool alt);
bool removeRegisterEntry(const TMandantInfoRec& entry, bool alt);
// Registers a sandbox copy of the open client at dataPath and makes it the "LastSubscriber" of the registry;
// made (when given) receives the entry registered.
bool rememberLastClient(std::string_view dataPath, TMandantInfoRec* made = nullptr);

// Forgets the base folder, the alternative register and the register (tests, unit end).
void resetClientRegister();
