/*
 * Gives a test a freshly written data file and redirects the process-wide hooks, session and
 * database pointers to the fixture's own members. SetUp installs these before it opens the file,
 * and TearDown takes them back while the members still exist. Tests act on db and then compare
 * history, boxes() and statusLog with what they expect. What reached the disk is read separately:
 * fieldInFile and activeInFile go through readFile, which opens the same file under another
 * workstation's name.
 */
#pragma once
// A client database in a temporary folder with two users for the user-administration tests: 2 "anna" holds every
// right, 3 "bernd" none; 1 is the settings record, 4 and 5 are buildings. Message boxes are scripted, waits for the
// write lock do not sleep, and the history writers are recorded.
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "shell/DataFileActions.h"
#include "shell/UnitCV100Win.h"
#include "shell/UsersLogic.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "support/TestSupport.h"
#include "store/MiniDBGuards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class UsersDbTest : public ::testing::Test
{
protected:
    static constexpr std::int32_t kAnna = 2;
    static constexpr std::int32_t kBernd = 3;

    void SetUp() override
    {
        resetAccessProtectionsForTesting();
        setWorkstationNames("anna", "pc1");
        setStoreWait([](int) {});
        resetDataFileServices();
        userServices() = {};
        // The entry is prefixed with "outside its save: " when the bracket is not open at the
        // moment of the call. A test that expects plain "New 6 carl" therefore also checks that
        // the history is written inside the update.
        userServices().logNew = [this](const TUpdateBracket& change, std::uint8_t, std::int32_t id,
                                       std::string_view name, std::string_view) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "New " + std::to_string(id) +
                              " " + std::string(name));
        };
        userServices().logRename = [this](const TUpdateBracket& change, std::uint8_t, std::int32_t id,
                                          std::string_view o, std::string_view n) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "Ren " + std::to_string(id) +
                              " " + std::string(o) + ">" + std::string(n));
        };
        userServices().logDelete = [this](const TUpdateBracket& change, std::uint8_t, std::int32_t id,
                                          std::string_view name) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "Del " + std::to_string(id) +
                              " " + std::string(name));
        };
        m_previousStatusLog = gStatusLog;
        gStatusLog = &statusLog;
        m_previousCoreText = shellContext().coreText;
        shellContext().coreText = [](int n) { return CoreText(n); };
        resetSession();
        db = openClient("main");
        // The store's main database and MainDB have to name the same object, so both are set once
        // openClient has returned it.
        setMainDatabase(db.get());
        m_previousMainDB = MainDB;
        MainDB = db.get();
    }

    void TearDown() override
    {
        // Both global pointers are withdrawn before db.reset() destroys the database they point
        // to.
        MainDB = m_previousMainDB;
        setMainDatabase(nullptr);
        db.reset();
        gStatusLog = m_previousStatusLog; // other fixtures count on the program's log being there
        shellContext().coreText = m_previousCoreText;
        // The recorders capture this, so they must be gone before the fixture is.
        userServices() = {};
        resetDataFileServices();
        setStoreWait({});
        resetSession();
        resetAccessProtectionsForTesting();
    }

    std::string folder(const std::string& name) const { return dir.file(name); }

    // "anna" with every right, "bernd" without any, as the rights editor writes them.
    std::unique_ptr<TMiniDB> openClient(const std::string& name, bool withRights = true)
    {
        std::filesystem::create_directories(folder(name));
        // LastID agrees with the highest id written here. Names and rights are not in this text;
        // they are added below through setField.
        testsupport::writeFileBytes(folder(name) + "/Kunde.cvd",
                                    "\x01\r\nLastID=5\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
                                    "i=1,c=12\r\ni=2,c=1\r\ni=3,c=1\r\ni=4,c=2\r\ni=5,c=2\r\n");
        auto client = std::make_unique<TMiniDB>();
        EXPECT_TRUE(client->openDB(folder(name), "Kunde", "Clavora"));
        client->setField(kAnna, "n", "anna");
        client->setField(kBernd, "n", "bernd");
        client->setField(4, "n", "Nord");
        client->setField(5, "n", "Süd");
        // Without rights the field stays unwritten for both users, which is not the same as
        // bernd's explicit string of UaNo levels.
        if (withRights) {
            client->setField(kAnna, "rg", BuildRightsString(kAnna, RightsLevelsFilled(UaYesAll)));
            client->setField(kBernd, "rg", BuildRightsString(kBernd, RightsLevelsFilled(UaNo)));
        }
        // readFile opens the file and not this object, so the names and rights must be on disk
        // before a test starts.
        client->flushCacheAndSaveDB();
        return client;
    }

    // The record as another workstation reads it from the file.
    std::string fieldInFile(std::int32_t id, const std::string& field, const std::string& client = "main")
    {
        std::string value;
        readFile(client, [&](TMiniDB& other) { value = other.getField(id, field); });
        return value;
    }
    bool activeInFile(std::int32_t id)
    {
        bool active = false;
        readFile("main", [&](TMiniDB& other) { active = other.isActive(id); });
        return active;
    }
    void readFile(const std::string& client, const std::function<void(TMiniDB&)>& read)
    {
        // Another workstation: closing a database of this one would release this workstation's record locks.
        setWorkstationNames("leser", "pc9");
        {
            // The inner block destroys this object while the names are still those of pc9, so its
            // closing is not done as anna.
            TMiniDB other;
            EXPECT_TRUE(other.openDB(folder(client), "Kunde", "Clavora"));
            read(other);
            other.closeDB();
        }
        // This sets the pair from SetUp, not the names in force before the call; a test that uses
        // other names must set them again after reading.
        setWorkstationNames("anna", "pc1");
    }

    // Returns the texts in the order the boxes were requested, or an empty list if none of this
    // kind was.
    std::vector<std::string> boxes(TMsgDlgType kind) const
    {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests())
            if (r.kind == kind)
                texts.push_back(r.text);
        return texts;
    }

    // Fills all areas with one level, then overwrites the listed ones: levelsWith(UaNo, {{2,
    // UaYesAll}}) raises area 2 alone. The area is used directly as the index, so it must lie
    // within the levels, and the last pair wins if one is repeated.
    static TRightsLevels levelsWith(std::uint8_t all, std::initializer_list<std::pair<int, std::uint8_t>> set)
    {
        TRightsLevels levels = RightsLevelsFilled(all);
        for (const auto& [area, level] : set)
            levels[static_cast<std::size_t>(area)] = level;
        return levels;
    }

    testsupport::TempDir dir;
    TScriptedDialogHost dialogs;
    // Holds the address of dialogs and so must be declared after it; members are destroyed in
    // reverse order.
    TScopedDialogHost scopedDialogs{&dialogs};
    TStatusMsgList statusLog;
    std::unique_ptr<TMiniDB> db;
    std::vector<std::string> history;
    TMiniDB* m_previousMainDB = nullptr;
    TStatusMsgList* m_previousStatusLog = nullptr;
    std::function<std::string(int)> m_previousCoreText;
};
