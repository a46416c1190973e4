#pragma once
// The application-wide state that every view shares: the one database object of the open client, the optional
// locksmith database, the sort settings of record lists, a few values the shell keeps for everybody, and the
// start-up and shutdown of the core model.
#include "foundation/DateClock.h"
#include "foundation/DateUnit.h"
#include "foundation/ProgramModes.h"
#include "store/StoreSession.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TItemList;
class TMiniDB;

// The database of the open client: created empty by the start-up, opened at login. Observed here; the unit owns it.
extern TMiniDB* MainDB;
// The locksmith database when one is open; owned by the code that opens it.
extern TMiniDB* LocksmithDB;

extern bool RemindMode; // the command line holds "remind"

// Setting texts the shell reads at start-up and at client open and keeps here for all subsystems.
extern std::string DocPathSetting;
extern std::string ErrorLogFile;
extern std::string SuccessLogFile;

constexpr std::string_view kProgramTitle = "Clavora";
constexpr std::string_view kProgramVersion = "2024-04b";
constexpr std::string_view kProgramRegistryKey = "\\Software\\Olvar\\Clavora";

// The core model's start-up: empty word tables and sort settings, "remind" read, the program record's title,
// version and registry key filled, MainDB created (not opened) with the per-kind name builders and list formatters
// installed. A second call changes nothing. The main program calls it before it creates the main window.
void UnitCV100Startup();
// Frees MainDB (the main program's last step) and the unit's texts and tables.
void UnitCV100Shutdown();
// Installs the per-kind name builders and list formatters into a database.
void InstallKindFormatters(TMiniDB& db);
// Called once by the main window while it is being created; nothing to do.
void StartupNoOp();
