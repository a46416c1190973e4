#pragma once
// A fresh client in a folder of its own, opened as MainDB with every right (logged in on a client without users) and
// its time-travel log started as a normal opening does; dialogs answer from a script. Closing it puts the program's
// globals back.
#include "BenchFolder.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/DataFileActions.h"
#include "shell/UserAuthUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemLockUnit.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "store/TimeBackUnit.h"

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

} // namespace bench
