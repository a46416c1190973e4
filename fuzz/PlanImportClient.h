#pragma once
// An empty client in a private folder for the plan-import targets, made again before each input: the import runs
// both its passes as in the program, saves its records and writes its journal, and nothing of one input stays for
// the next. Every box is answered with its first Yes or OK (so that a missing building is made and the passes go
// on); wait panels show nothing; the journal window is not shown. German texts, workstation anna@pc1.
#include "FuzzFiles.h"

#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/LngStrRec.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/StatusMsgList.h"
#include "import/ImportJournalUnit.h"
#include "import/PlanFileSeams.h"
#include "shell/UnitCV100Win.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/CoreWords.h"
#include "store/HistoryUnit.h"
#include "store/ItemLockUnit.h"
#include "store/KeySystems.h"
#include "store/LogFilesLock.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"
#include "store/StoreWait.h"
#include "foundation/LogFilesUnit.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace planfuzz
{

class TYesHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        for (const int wanted : {mrYes, mrOk})
            for (const TDialogButton& button : request.buttons)
                if (button.modalResult == wanted)
                    return {wanted, request.editValue, false};
        return {mrOk, request.editValue, false};
    }
};

class TPlanImportClient
{
public:
    TPlanImportClient()
    {
        m_root = fuzzTempFolder();
        m_language.setUserLanguage(lngGerman);
        m_language.setCurrentLanguage(lngGerman);
        gLngEnv = &m_language;
        setDialogHost(&m_host);
        setStoreWait([](int) {});
        setLogFileErrorReport([](const std::string&) {});
        setImportJournalWindow([](const std::vector<std::string>&) {});
        shellContext().database = [this] { return &m_db; };
        shellContext().coreText = [](int n) { return CoreText(n); };
        InstallKindFormatters(m_db);
    }

    // The file the next import reads, in a client made empty again.
    std::string freshClient(std::string_view bytes, const std::string& name)
    {
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
        FreeImportJournalLines();
        m_db.closeDB();
        MainDB = nullptr;
        std::error_code error;
        std::filesystem::remove_all(client(), error);
        std::filesystem::create_directories(client(), error);
        resetAccessProtectionsForTesting();
        resetStoreSession();
        setWorkstationNames("anna", "pc1");
        if (!m_db.openDB(client(), "Daten", "Clavora"))
            std::abort();
        MainDB = &m_db;
        InitCoreWords();
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(client());
        gBaseDataFolder = client();
        gPgmSet.dataPath = client();
        gCurrentClientEntry = nullptr;
        LoadKeySystemNames();
        m_db.flushCacheAndSaveDB();
        const std::string path = m_root + name;
        writeFuzzFile(path, bytes);
        return path;
    }

private:
    std::string client() const { return m_root + "client/"; }

    std::string m_root;
    TLngEnvironment m_language;
    TYesHost m_host;
    TMiniDB m_db;
};

} // namespace planfuzz
