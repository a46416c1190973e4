#pragma once
// The client database of the maintenance tools' tests, made through the store in a private folder: this process is
// workstation anna@pc1, user U with every right is logged in, the history log lies beside the data file, and the
// main window's page callbacks record which page was shown and how often all views were refreshed. The handover
// engine and the demo record makers stand in as a recording fake.
#include "store/MiniDBGuards.h"
#include "store/CoreModelTestSupport.h"
#include "HistoryLogLines.h"
#include "store/ItemKinds.h"

#include "admin/SpecialDeleteUnit.h"

#include "foundation/LogFilesUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "foundation/WaitPanelUnit.h"
#include "platform/FileLock.h"
#include "shell/BulkToolServices.h"
#include "shell/Services.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/ItemLockUnit.h"
#include "store/LogFilesLock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace admintest
{

// A panel that keeps how far the work said it got. The save after the work starts the bar again with a maximum of
// its own: its positions go to save when given, else nowhere.
class ProgressPanel : public IWaitPanel
{
public:
    ProgressPanel(int& max, std::vector<int>& positions, std::vector<int>* save = nullptr)
        : m_max(max), m_positions(positions), m_save(save)
    {
    }
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int n) override
    {
        if (m_maxSet) {
            m_saving = true;
            return;
        }
        m_maxSet = true;
        m_max = n;
    }
    void setProgressPos(int n) override
    {
        // The save's start: the bar back to 0 before its maximum is set anew.
        if (!m_saving && n == 0 && !m_positions.empty() && m_positions.back() > 0)
            m_saving = true;
        if (!m_saving)
            m_positions.push_back(n);
        else if (m_save)
            m_save->push_back(n);
    }
    bool cancelled() const override { return false; }

private:
    int& m_max;
    std::vector<int>& m_positions;
    std::vector<int>* m_save;
    bool m_maxSet = false;
    bool m_saving = false;
};

// Records what the tools ask of the handover engine and the demo makers. Returns take the holding out of the
// key's "own" as the engine would; the makers make the named record without searching, as the real ones do (the
// generator makes sure the name is free).
class TRecordingBulkServices : public IBulkToolServices
{
public:
    explicit TRecordingBulkServices(TMiniDB& db) : m_db(db) {}

    struct Return {
        std::int64_t item = 0;
        std::int64_t holder = 0;
        std::string remark;
        bool itemActive = false; // the record still existed when its holdings went back
    };

    bool ReturnHolding(const TOwnerInfo* holding, const std::string& remark) override
    {
        returns.push_back(
            {holding->item, holding->holderId, remark, m_db.isActive(static_cast<std::int32_t>(holding->item))});
        m_db.setField(static_cast<std::int32_t>(holding->item), "own", "");
        return true;
    }
    // Tells each of the key's holdings as returned, as the engine does.
    bool ReturnAllHoldingsOfKey(std::int32_t key, const std::string& remark, const TWorkProgress& progress) override
    {
        returns.push_back({key, 0, remark, m_db.isActive(key)});
        if (const auto held = LoadHoldersOf(key, 0, false)->count(); progress && held > 0)
            for (int done = 1; done <= held; ++done)
                progress(done, held);
        if (onReturnOfKey)
            onReturnOfKey(key);
        return true;
    }
    bool ReturnAllKeysOfHolder(std::int32_t holder, const std::string& remark) override
    {
        returns.push_back({0, holder, remark, m_db.isActive(holder)});
        if (onReturnOfHolder)
            onReturnOfHolder(holder);
        return true;
    }
    std::int32_t MakeDemoKey(const std::string& name, std::int32_t keySystem, std::int32_t, std::int32_t number,
                             const std::string& remark) override
    {
        return make(kKindKey, name, keySystem, remark, number);
    }
    std::int32_t MakeDemoCylinder(const std::string& name, std::int32_t keySystem, std::int32_t number,
                                  const std::string& remark) override
    {
        return make(kKindCylinder, name, keySystem, remark, number);
    }
    std::int32_t MakeDemoDoor(const std::string& name, const std::string& remark, std::int32_t,
                              std::int32_t room) override
    {
        rooms.push_back(room);
        return make(kKindDoor, name, 0, remark, 0);
    }
    std::int32_t MakeDemoPerson(const std::string& name, const std::string& remark, std::int32_t) override
    {
        return make(kKindPerson, name, 0, remark, 0);
    }
    std::vector<std::int32_t> CurrentPageListedIds() override { return listed; }

    std::vector<Return> returns;
    std::function<void(std::int32_t key)> onReturnOfKey;
    std::function<void(std::int32_t holder)> onReturnOfHolder;
    std::function<void()> onMake;
    std::vector<std::string> made;
    std::vector<std::int32_t> rooms;
    std::vector<std::int32_t> listed;

private:
    std::int32_t make(std::uint8_t kind, const std::string& name, std::int32_t keySystem, const std::string& remark,
                      std::int32_t number)
    {
        const TUpdateBracket change(m_db);
        const std::int32_t id = m_db.newNamedRecord(kind, name, {});
        m_db.setKeySystem(id, keySystem);
        m_db.setFieldIfValue(id, "r", remark);
        if (number > 0)
            m_db.setField(id, "k603", std::to_string(number));
        (void)HistoryLogNew(change, kind, id, name, {});
        made.push_back(name);
        if (onMake)
            onMake();
        return id;
    }
    TMiniDB& m_db;
};

// Records the record lines the database hands to its change log.
class TRecordingChangeLog : public IRecordChangeLog
{
public:
    explicit TRecordingChangeLog(std::vector<std::int32_t>& logged) : m_logged(logged) {}
    void beginUpdate() override {}
    void endUpdate() override {}
    std::string logRecordLine(std::int32_t id, const std::string&) override
    {
        m_logged.push_back(id);
        return {};
    }

private:
    std::vector<std::int32_t>& m_logged;
};

// The choice dialogs answered with fixed entries.
class TFixedChoices : public IToolChoices
{
public:
    std::int32_t SelectKeySystem(const std::string& caption) override
    {
        captions.push_back(caption);
        return keySystem;
    }
    std::int32_t SelectBuilding(const std::string& caption) override
    {
        captions.push_back(caption);
        return building;
    }
    std::int32_t keySystem = 1;
    std::int32_t building = 0;
    std::vector<std::string> captions;
};

// A page whose input is still active.
class TEditingPage : public IPageView
{
public:
    bool editing() const override { return true; }
};

class BulkToolTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        resetSession();
        setLogFileErrorReport([](const std::string&) {});
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder());
        shellContext().database = [this] { return &db; };
        shellContext().coreText = [](int n) { return CoreText(n); };
        pageCallbacks().database = [this] { return &db; };
        pageCallbacks().showPage = [this](int page, bool) { shownPages.push_back(page); };
        pageCallbacks().busyCursor = [this](bool busy) {
            if (busy)
                ++refreshes;
        };
        U = named(1, "U");
        db.flushCacheAndSaveDB();
        storeSession().LoggedInUserId = U;
        gUserAuth->SetAllLevels(UaYesAll);
    }
    void TearDown() override
    {
        for (int page = 0; page < kPageCount; ++page)
            SetPageFrame(page, nullptr);
        pageCallbacks().database = nullptr;
        pageCallbacks().showPage = nullptr;
        pageCallbacks().busyCursor = nullptr;
        shellContext().database = nullptr;
        shellContext().coreText = nullptr;
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
        setLogFileErrorReport(nullptr);
        resetSession();
        CoreModelTest::TearDown();
    }

    std::string folder() const { return dir.path().string() + "/"; }
    std::string lockFile() const { return db.fileName() + ".wpi"; }
    // Another workstation announces a record as edited there.
    std::unique_ptr<TPresenceMark> otherEditing(std::int32_t id)
    {
        testsupport::writeFileBytes(lockFile(), "bert@pc2=" + std::to_string(id) + "\r\n");
        return std::make_unique<TPresenceMark>(lockFile(), "bert@pc2");
    }
    // The file as another workstation reads it.
    std::unique_ptr<TMiniDB> reopened()
    {
        auto other = std::make_unique<TMiniDB>();
        EXPECT_TRUE(other->openFile(db.fileName(), "Clavora"));
        return other;
    }
    std::vector<std::string> historyLines(int year = 2024)
    {
        FlushHistoryLogs();
        return historyLogLines(folder(), year);
    }
    std::vector<std::string> texts(TMsgDlgType kind) const
    {
        std::vector<std::string> out;
        for (const TDialogRequest& r : dialogs.requests())
            if (r.kind == kind)
                out.push_back(r.text);
        return out;
    }
    // The information boxes without the input prompts.
    std::vector<std::string> infos() const
    {
        std::vector<std::string> out;
        for (const TDialogRequest& r : dialogs.requests())
            if (r.kind == TMsgDlgType::Information && !r.hasEdit)
                out.push_back(r.text);
        return out;
    }
    std::vector<std::string> errors() const { return texts(TMsgDlgType::Error); }
    std::vector<std::int32_t> links(std::int32_t id, std::uint8_t kind)
    {
        TItemList list;
        db.getLinks(id, kind, list);
        return ids(list);
    }
    std::int32_t keyIn(const std::string& name, std::int32_t keySystem, const std::string& k603 = {})
    {
        const std::int32_t id = inSystem(kKindKey, name, keySystem);
        db.setFieldIfValue(id, "k603", k603);
        return id;
    }

    TScriptedDialogHost dialogs;
    TScopedDialogHost host{&dialogs};
    TRecordingBulkServices bulk{db};
    TScopedService<IBulkToolServices> bulkInstalled{&bulk};
    std::vector<int> shownPages;
    int refreshes = 0;
    std::int32_t U = 0;
};

} // namespace admintest
