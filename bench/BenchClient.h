#pragma once
// A fresh client in a folder of its own, opened as MainDB with every right (logged in on a client without users) and
// its time-travel log started as a normal opening does; dialogs answer from a script. Closing it puts the program's
// globals back. MadeClient is the client a benchmark of the running program makes before the program opens it, and
// programSandbox the folders that program runs in.
#include "BenchFolder.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "platform/Folders.h"
#include "shell/DataFileActions.h"
#include "shell/UserAuthUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/HistoryUnit.h"
#include "store/ItemLockUnit.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "store/TimeBackUnit.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench
{

class OpenClient
{
public:
    // records: the data file's record lines after its header ("i=1,c=12\r\n...").
    OpenClient(std::filesystem::path folder, const std::string& records) : m_folder(std::move(folder))
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        std::filesystem::create_directories(m_folder / "System");
        resetAccessProtectionsForTesting();
        setWorkstationNames("bench", "pc1");
        setStoreWait([](int) {});
        writeFile(m_folder / "Kunde.cvd",
                  "\x01\r\nLastID=100\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n" + records);
        ok = db.openDB(m_folder.string(), "Kunde", "Clavora");
        InstallKindFormatters(db);
        MainDB = &db;
        setMainDatabase(&db);
        gUserAuth = &auth;
        auth.LoginWithoutUsers(&db);
        (void)startTimeback(db, (m_folder / "TimeTravel").string());
        LoadKeySystemNames();
    }
    ~OpenClient()
    {
        db.closeDB();
        gUserAuth = nullptr;
        setMainDatabase(nullptr);
        MainDB = nullptr;
        setStoreWait({});
        resetAccessProtectionsForTesting();
    }
    OpenClient(const OpenClient&) = delete;
    OpenClient& operator=(const OpenClient&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }

    TMiniDB db;
    TUserAuth auth;
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
    bool ok = false;

private:
    std::filesystem::path m_folder;
};

// The client in folder/Data.cvd made with the store alone, for the program to open afterwards: opened as MainDB with
// every right, its time-travel log and history log started as a normal opening does. Closing it writes the history
// lines, closes the store and gives the program back its login.
class MadeClient
{
public:
    explicit MadeClient(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder / "System");
        writeFile(folder / "Data.cvd", "\x01\r\nLastID=100\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
                                       "i=1,c=12\r\ni=2,c=1\r\n");
        setWorkstationNames("bench", "pc1");
        setStoreWait([](int) {});
        ok = db.openDB(folder.string(), "Data", "Clavora");
        InstallKindFormatters(db);
        MainDB = &db;
        setMainDatabase(&db);
        gUserAuth = &auth;
        auth.LoginWithoutUsers(&db);
        (void)startTimeback(db, (folder / "TimeTravel").string());
        gBaseDataFolder = folder.string() + "/";
        gPgmSet.dataPath = gBaseDataFolder;
        HistoryUnitStartup();
        OpenHistoryLog(gBaseDataFolder);
        SetHistoryLogName(kHistoryDefaultPrefix);
    }
    ~MadeClient()
    {
        FlushHistoryLogs();
        HistoryUnitShutdown();
        db.closeDB();
        gUserAuth = m_programAuth;
        setMainDatabase(nullptr);
        MainDB = nullptr;
        setStoreWait({});
        resetAccessProtectionsForTesting();
    }
    MadeClient(const MadeClient&) = delete;
    MadeClient& operator=(const MadeClient&) = delete;

    TMiniDB db;
    TUserAuth auth;
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
    bool ok = false;

private:
    TUserAuth* const m_programAuth = gUserAuth;
};

// The running program's sandbox below root: its home, settings and machine-wide folders, and the program folder with
// the shipped system files of the sources in sourceDir.
inline void programSandbox(const std::filesystem::path& root, const std::filesystem::path& sourceDir)
{
    for (const char* sub : {"home/.config", "home/.local/share", "etc/xdg", "var/lib", "prog"})
        std::filesystem::create_directories(root / sub);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    setCommonFolderRoots((root / "etc/xdg").string(), (root / "var/lib").string());
    const std::string program = (root / "prog").string() + "/";
    std::filesystem::copy(sourceDir / "data" / "System", root / "prog" / "System",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    gPgmSet.programFile = program + "clavora";
    gPgmSet.programFileFolder = program;
    gPgmSet.programFolder = program;
    gPgmSet.registryKey = "\\Software\\Olvar\\Clavora";
    gPgmSet.languageFileBesideProgram = false;
    setWindowsUserNameForTesting("bench");
}

} // namespace bench
