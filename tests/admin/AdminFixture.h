#pragma once
// The administration tests' client: a private database with the program's name builders, the shipped language
// file, a history log beside the data file, today 2025-02-20, workstation anna@pc1 and a user with every right.
// Message boxes go to a scripted host; `reopened()` reads the file as another workstation would.
#include "store/CoreModelTestSupport.h"
#include "HistoryLogLines.h"

#include "foundation/CommaText.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/StringList.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/LogFilesLock.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace admintest
{

// A history line's items by key (the first occurrence of each).
inline std::map<std::string, std::string> itemsOf(const std::string& line)
{
    std::map<std::string, std::string> items;
    for (const std::string& item : splitCommaText(line)) {
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos)
            items.emplace(item.substr(0, eq), item.substr(eq + 1));
    }
    return items;
}

// Another workstation on the same data file (tests/admin/progs/station.cpp).
class Station : public testsupport::LineChild
{
public:
    Station(const std::string& dataFile, const std::string& user, const std::string& host)
        : LineChild(std::string(TEST_PROGS_DIR) + "/admin_settings_station", {dataFile, user, host})
    {
    }
};

class AdminFixture : public CoreModelTest
{
protected:
    void SetUp() override
    {
        clock.set(std::chrono::sys_days{std::chrono::year{2025} / 2 / 20} + std::chrono::hours{9});
        CoreModelTest::SetUp();
        resetSession();
        setLogFileErrorReport([](const std::string&) {});
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder());
        shellContext().database = [this] { return &db; };
        shellContext().coreText = [](int n) { return CoreText(n); };
        U = named(1, "U");
        db.flushCacheAndSaveDB();
        storeSession().LoggedInUserId = U;
        gUserAuth->SetAllLevels(UaYesAll);
    }
    void TearDown() override
    {
        shellContext().database = nullptr;
        shellContext().coreText = nullptr;
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
        setLogFileErrorReport(nullptr);
        resetSession();
        CoreModelTest::TearDown();
    }

    std::string folder() const { return dir.path().string() + "/"; }
    std::string dataFile() const { return db.fileName(); }
    std::unique_ptr<TMiniDB> reopened()
    {
        auto other = std::make_unique<TMiniDB>();
        EXPECT_TRUE(other->openFile(dataFile(), "Clavora"));
        return other;
    }
    std::vector<std::string> historyLines(int year = 2025) { return historyLogLines(folder(), year); }
    std::vector<std::string> boxes(TMsgDlgType kind) const
    {
        std::vector<std::string> out;
        for (const TDialogRequest& r : dialogs.requests())
            if (r.kind == kind)
                out.push_back(r.text);
        return out;
    }
    std::vector<std::string> errors() const { return boxes(TMsgDlgType::Error); }

    LanguageScope shipped{lngGerman, true};
    TScriptedDialogHost dialogs;
    TScopedDialogHost host{&dialogs};
    std::int32_t U = 0;
};

} // namespace admintest
