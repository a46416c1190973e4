#pragma once
// A client database in a temporary folder for the page tests, with this workstation ("anna@pc1") logged in with
// every right, scripted message boxes and clipboard, recorded history lines, and another workstation ("bert@pc2")
// played by a second database object on the same file.
//
// Records: 1 settings, 2 user anna; buildings 40 "Haus" with the parts 41 "Haus A" and 42 "Haus B", 43 "Lager";
// doors 50 "Tür 1", 51 "Kellertür"; groups 10 "Alpha" and 11 "Beta" in locking system 1; cylinders 20 ("k603"
// "12") and 21 ("12a") in system 1; keys 30 and 31 (a grand master key, "kt" 5) in system 1.
#include "foundation/MsgDlgUnit.h"
#include "foundation/StatusMsgList.h"
#include "frames/FrameMotherUnit.h"
#include "frames/KeyHoldersUnit.h"
#include "frames/KeyLinksUnit.h"
#include "frames/KeyPrintUnit.h"
#include "frames/LinkingFrameUnit.h"
#include "shell/DataFileActions.h"
#include "shell/ShellPages.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "support/ClientFileReader.h"
#include "support/JournaledSaves.h"
#include "support/TestSupport.h"
#include "tables/ViewState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class TScriptedClipboard : public IClipboardText
{
public:
    std::optional<std::string> content;
    std::optional<std::string> text() override { return content; }
};

// Another workstation on the same data file: its own database object, opened under its own identity, so its
// record locks and its presence mark are those of a living other workstation.
class TOtherWorkstation
{
public:
    TOtherWorkstation(const std::string& folder, const std::string& baseName)
    {
        asBert([&] { EXPECT_TRUE(m_db.openDB(folder, baseName, "Clavora")); });
    }
    ~TOtherWorkstation()
    {
        asBert([&] { m_db.closeDB(); });
    }
    bool lock(std::int32_t id)
    {
        bool locked = false;
        asBert([&] {
            (void)m_db.reloadDB();
            locked = m_db.lockItem(id, false, 0, false);
        });
        return locked;
    }
    void unlock(std::int32_t id)
    {
        asBert([&] { m_db.unlockItem(id); });
    }
    // A change saved under this workstation's write access.
    void change(const std::function<void(TMiniDB&)>& work)
    {
        asBert([&] {
            TWriteAccess access(m_db);
            ASSERT_TRUE(access.held());
            (void)m_db.reloadDB();
            TUpdateBracket update(m_db);
            work(m_db);
        });
    }
    TMiniDB& db() { return m_db; }

private:
    void asBert(const std::function<void()>& work)
    {
        setWorkstationNames("bert", "pc2");
        work();
        setWorkstationNames("anna", "pc1");
    }
    TMiniDB m_db;
};

// The link tabs' and the prints' view of the keys page in tests: each answer comes from a callable the test sets.
class TKeyLinksPageStandIn : public IKeyLinksPage
{
public:
    bool showKey(std::int32_t key) override { return show ? show(key) : false; }
    std::int32_t selectedKeySystem() override { return keySystem ? keySystem() : 0; }
    int selectedKeyType() override { return keyType ? keyType() : 0; }
    void setKeySystemEnabled(bool on) override
    {
        if (keySystemEnabled)
            keySystemEnabled(on);
    }
    bool unsavedChangesRefused() override { return false; }

    std::function<bool(std::int32_t)> show;
    std::function<std::int32_t()> keySystem;
    std::function<int()> keyType;
    std::function<void(bool)> keySystemEnabled;
};

class TKeyPrintPageStandIn : public IKeyPrintPage
{
public:
    std::vector<std::int32_t> listedKeys() override { return listed; }
    std::vector<std::int32_t> ringKeys() override { return ring; }
    std::string keyNameText() override { return keyName ? keyName() : std::string(); }
    std::vector<std::vector<std::string>> holderTable() override { return holders ? holders() : decltype(holders())(); }

    std::vector<std::int32_t> listed;
    std::vector<std::int32_t> ring;
    std::function<std::string()> keyName;
    std::function<std::vector<std::vector<std::string>>()> holders;
};

// The keys page as the holders grid sees it: showing a key makes it current, runs the test's shown() (what the
// page's showing does besides) and resets the grid's seek; a refresh reads the grid again, or shows the current key
// again when refreshShowsKey; the stock text is the test's, and the page's coming forward is counted.
class TKeyHoldersPageStandIn : public IKeyHoldersPage
{
public:
    TKeyHoldersPageStandIn(TKeyHolders& holders, std::function<void()> shown = {})
        : m_holders(holders), m_shown(std::move(shown))
    {
        m_holders.Page = this;
    }
    ~TKeyHoldersPageStandIn() override { m_holders.Page = nullptr; }
    TKeyHoldersPageStandIn(const TKeyHoldersPageStandIn&) = delete;
    TKeyHoldersPageStandIn& operator=(const TKeyHoldersPageStandIn&) = delete;

    bool showKey(std::int32_t key) override
    {
        ++shownKeys;
        viewState().setCurrentKeyId(key);
        if (m_shown)
            m_shown();
        m_holders.ResetHolderSeek(true);
        return true;
    }
    void refresh() override
    {
        if (refreshShowsKey)
            (void)showKey(viewState().CurrentKeyId());
        else
            m_holders.FillHoldersGrid();
    }
    void showPage() override { ++pageShown; }
    std::string availableText() override { return available; }
    std::int32_t currentCabinet() override { return 0; }

    bool refreshShowsKey = false;
    int shownKeys = 0;
    int pageShown = 0;
    std::string available;

private:
    TKeyHolders& m_holders;
    std::function<void()> m_shown;
};

class FramesDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetAccessProtectionsForTesting();
        setWorkstationNames("anna", "pc1");
        setStoreWait([](int) {});
        resetSession();
        m_previousStatusLog = gStatusLog;
        gStatusLog = &statusLog;
        framesHistory().logNew = [this](const TUpdateBracket& change, std::uint8_t, std::int32_t id,
                                        std::string_view name) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "New " + std::to_string(id) +
                              " " + std::string(name));
        };
        framesHistory().logRename = [this](const TUpdateBracket& change, std::uint8_t, std::int32_t id,
                                           std::string_view o, std::string_view n) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "Ren " + std::to_string(id) +
                              " " + std::string(o) + ">" + std::string(n));
        };
        framesHistory().logDelete = [this](const TUpdateBracket& change, std::uint8_t, std::int32_t id,
                                           std::string_view name) {
            history.push_back(std::string(change.open() ? "" : "outside its save: ") + "Del " + std::to_string(id) +
                              " " + std::string(name));
        };
        std::filesystem::create_directories(folder());
        testsupport::writeFileBytes(dataFile(), kRecords);
        db = std::make_unique<TMiniDB>();
        ASSERT_TRUE(db->openDB(folder(), "Kunde", "Clavora"));
        fillRecords();
        m_previousMainDB = MainDB;
        MainDB = db.get();
        setMainDatabase(db.get());
        shellContext().database = [] { return MainDB; };
        shellContext().coreText = [](int n) { return CoreText(n); };
        shellContext().beep = [this] { ++beeps; };
        pageCallbacks().database = [] { return MainDB; };
        m_previousAuth = gUserAuth;
        gUserAuth = &auth;
        auth.LoginWithoutUsers(db.get());
        shellSession().LoggedIn = true;
        setClipboardSource(&clipboard);
    }

    void TearDown() override
    {
        setClipboardSource(nullptr);
        gUserAuth = m_previousAuth;
        pageCallbacks().database = nullptr;
        shellContext().database = nullptr;
        shellContext().coreText = nullptr;
        shellContext().beep = nullptr;
        setMainDatabase(nullptr);
        MainDB = m_previousMainDB;
        db.reset();
        gStatusLog = m_previousStatusLog;
        resetFramesHistory();
        resetSession();
        setStoreWait({});
        resetAccessProtectionsForTesting();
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

    // What a fresh reader of the file sees.
    template <typename Read> void readFile(Read read) { testsupport::readClientFile(folder(), read); }
    std::string fieldInFile(std::int32_t id, const std::string& field)
    {
        return testsupport::fieldInClientFile(folder(), id, field);
    }
    bool linkedInFile(std::int32_t id, std::uint8_t kind, std::int32_t partner)
    {
        return testsupport::linkedInClientFile(folder(), id, kind, partner);
    }

    static constexpr const char* kRecords =
        "\x01\r\nLastID=60\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
        "i=1,c=12\r\ni=2,c=1\r\ni=10,c=7\r\ni=11,c=7\r\ni=20,c=6\r\ni=21,c=6\r\ni=30,c=4\r\ni=31,c=4\r\n"
        "i=40,c=2\r\ni=41,c=2\r\ni=42,c=2\r\ni=43,c=2\r\ni=50,c=3\r\ni=51,c=3\r\n";

    // The fields as the program stores them (names are kept scrambled).
    void fillRecords()
    {
        const std::vector<std::tuple<std::int32_t, const char*, const char*>> fields = {
            {2, "n", "anna"},     {10, "n", "Alpha"},
            {10, "ks", "1"},      {11, "n", "Beta"},
            {11, "ks", "1"},      {20, "n", "Zyl 12"},
            {20, "ks", "1"},      {20, "k603", "12"},
            {21, "n", "Zyl 12a"}, {21, "ks", "1"},
            {21, "k603", "12a"},  {30, "n", "Schlüssel A"},
            {30, "ks", "1"},      {31, "n", "Generalschlüssel"},
            {31, "ks", "1"},      {31, "kt", "5"},
            {40, "n", "Haus"},    {41, "n", "Haus A"},
            {42, "n", "Haus B"},  {43, "n", "Lager"},
            {50, "n", "Tür 1"},   {51, "n", "Kellertür"}};
        for (const auto& [id, code, value] : fields)
            db->setField(id, code, value);
        db->addDaughter(40, 41);
        db->addDaughter(40, 42);
        db->rebuildListTexts();
        db->flushCacheAndSaveDB();
    }

    bool activeInFile(std::int32_t id)
    {
        bool active = false;
        readFile([&](TMiniDB& other) { active = other.isActive(id); });
        return active;
    }

    testsupport::TempDir dir;
    TScriptedDialogHost dialogs;
    TScopedDialogHost scopedDialogs{&dialogs};
    TScriptedClipboard clipboard;
    TStatusMsgList statusLog;
    TUserAuth auth;
    std::unique_ptr<TMiniDB> db;
    std::vector<std::string> history;
    int beeps = 0;

private:
    TMiniDB* m_previousMainDB = nullptr;
    TStatusMsgList* m_previousStatusLog = nullptr;
    TUserAuth* m_previousAuth = nullptr;
};
