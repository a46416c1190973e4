#pragma once
// A client database "Kunde" in a temporary folder as MainDB, this workstation ("anna@pc1") logged in without user
// management (every right), scripted message boxes and a fixed clock.
#include "foundation/DateClock.h"
#include "foundation/MsgDlgUnit.h"
#include "shell/DataFileActions.h"
#include "shell/UserAuthUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ImportDbTest : public ::testing::Test
{
protected:
    // The data file's lines after its header; records 1 (settings) and 2 (user) are always there.
    virtual std::string records() const { return "i=1,c=12\r\ni=2,c=1\r\n"; }

    void SetUp() override
    {
        resetAccessProtectionsForTesting();
        setWorkstationNames("anna", "pc1");
        setStoreWait([](int) {});
        std::filesystem::create_directories(folder());
        testsupport::writeFileBytes(
            dataFile(), "\x01\r\nLastID=100\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n" + records());
        db = std::make_unique<TMiniDB>();
        ASSERT_TRUE(db->openDB(folder(), "Kunde", "Clavora"));
        m_previousMainDB = MainDB;
        MainDB = db.get();
        setMainDatabase(db.get());
        m_previousAuth = gUserAuth;
        gUserAuth = &auth;
        auth.LoginWithoutUsers(db.get());
        setDateClock(&clock);
    }

    void TearDown() override
    {
        setDateClock(nullptr);
        gUserAuth = m_previousAuth;
        setMainDatabase(nullptr);
        MainDB = m_previousMainDB;
        db.reset();
        setStoreWait({});
        resetAccessProtectionsForTesting();
    }

    // Writes the changes made so far to the file.
    void save()
    {
        db->rebuildListTexts();
        db->flushCacheAndSaveDB();
    }

    std::string folder() const { return dir.file("main"); }
    std::string dataFile() const { return folder() + "/Kunde.cvd"; }
    std::string fileBytes() const { return testsupport::readFileBytes(dataFile()); }

    std::vector<std::string> boxes(TMsgDlgType kind) const
    {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            if (r.kind == kind)
                texts.push_back(r.text);
        return texts;
    }

    testsupport::TempDir dir;
    std::unique_ptr<TMiniDB> db;
    TUserAuth auth;
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
    // 7 March 2024, 14:05:09 local (bias 0).
    TFixedDateClock clock{std::chrono::sys_days{std::chrono::year{2024} / 3 / 7} + std::chrono::hours{14} +
                          std::chrono::minutes{5} + std::chrono::seconds{9}};

private:
    TMiniDB* m_previousMainDB = nullptr;
    TUserAuth* m_previousAuth = nullptr;
};
