#pragma once
// The scenario database of the handover tests, made through the store in a private folder: today is 2025-02-20,
// this process is workstation anna@pc1, user U (all rights level 2) is logged in, and the history log lies beside
// the data file.
//   persons P and P2, key ring R, cabinet C
//   key K   "cnt" 3, "total" 5, linked to C with "ct" 3, "tl" 5, "po" 12
//   key K2  "cnt" 0, "total" 1, no cabinet
//   key K3, double lock D with the members K and K3
// After a scenario, `reopened()` reads the file as another workstation would, and `historyLines(year)` the
// deciphered lines of a year's log as they are on disk.
#include "store/CoreModelTestSupport.h"

#include "foundation/CommaText.h"
#include "foundation/LogFilesUnit.h"
#include "foundation/StringList.h"
#include "handover/HandoverSession.h"
#include "handover/TransferUnit.h"
#include "shell/ShellSession.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "store/CoreTexts.h"
#include "store/HistoryUnit.h"
#include "store/LogFilesLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace handovertest
{

inline const std::string kNbsp = "\xC2\xA0";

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

class TransferFixture : public CoreModelTest
{
protected:
    void SetUp() override
    {
        clock.set(std::chrono::sys_days{std::chrono::year{2025} / 2 / 20} + std::chrono::hours{9} +
                  std::chrono::minutes{30});
        CoreModelTest::SetUp();
        resetSession();
        resetHandoverSession();
        setLogFileErrorReport([](const std::string&) {});
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder());
        shellContext().database = [this] { return &db; };
        shellContext().coreText = [](int n) { return CoreText(n); };

        U = named(1, "U");
        P = named(5, "P");
        P2 = named(5, "P2");
        R = named(14, "R");
        C = named(8, "C");
        K = named(4, "K");
        db.setField(K, "cnt", "3");
        db.setField(K, "total", "5");
        db.link(K, C, 4, 8);
        EXPECT_TRUE(db.setLinkAttr(K, C, "ct", "3"));
        EXPECT_TRUE(db.setLinkAttr(K, C, "tl", "5"));
        EXPECT_TRUE(db.setLinkAttr(K, C, "po", "12"));
        K2 = named(4, "K2");
        db.setField(K2, "cnt", "0");
        db.setField(K2, "total", "1");
        K3 = named(4, "K3");
        D = db.newRecord(67);
        db.link(K, D, 16, 67);
        db.link(K3, D, 16, 67);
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
        resetHandoverSession();
        resetSession();
        CoreModelTest::TearDown();
    }

    std::string folder() const { return dir.path().string() + "/"; }
    std::string dataFile() const { return db.fileName(); }
    std::string logFile(int year) const { return folder() + "Log" + std::to_string(year) + ".cvl"; }

    // An order filled as the handover page fills it: quantity, clerk U, sign of the kind.
    std::unique_ptr<TTransferOrder> order(std::int32_t kind, std::int32_t key, TTransferEndpoint from,
                                          TTransferEndpoint to, std::int32_t quantity = 1,
                                          TPackedDate date = packDate(2025, 2, 20))
    {
        auto o = std::make_unique<TTransferOrder>();
        o->Kind = kind;
        o->Key = key;
        o->Source = from;
        o->Dest = to;
        o->Quantity = quantity;
        o->Sign = SignOfTransferKind(kind);
        o->Date = date;
        o->Clerk = U;
        if (kind == tmIssue || kind == tmDamaged)
            o->Cabinet = from.Id;
        return o;
    }
    // An order ending the holding with that GUID (return, loss, find, revoked damage).
    std::unique_ptr<TTransferOrder> ending(std::int32_t kind, std::int32_t key, const std::string& guid,
                                           TTransferEndpoint from, TTransferEndpoint to, std::int32_t quantity = 1)
    {
        auto o = order(kind, key, from, to, quantity);
        auto holdings = LoadHoldersOf(key, 0, true);
        if (const TOwnerInfo* h = holdings->findByGuid(guid)) {
            o->PrevDateText = h->date;
            o->PrevDocNo = h->documentNumber;
            o->Cabinet = h->cabinetId;
        }
        o->PrevHoldingGuid = guid;
        return o;
    }
    // The issue of the first scenario: 2 of K from C to P on 2025-02-10 10:15, deadline 2025-03-01, "Umzug".
    std::unique_ptr<TTransferOrder> issueOfTwo()
    {
        auto o = order(tmIssue, K, {kEndpointStock, C}, {kEndpointPerson, P}, 2, packDate(2025, 2, 10));
        o->DateTimeText = "2025-02-10" + kNbsp + "10:15";
        o->Deadline = packDate(2025, 3, 1);
        o->Remark = "Umzug";
        return o;
    }
    // Executes the issue of two and answers the new holding's GUID.
    std::string issueTwoToP()
    {
        auto o = issueOfTwo();
        EXPECT_TRUE(ExecuteTransferOrder(o.get()));
        return o->NewHoldingGuid;
    }

    // The file as another workstation reads it.
    std::unique_ptr<TMiniDB> reopened()
    {
        auto other = std::make_unique<TMiniDB>();
        EXPECT_TRUE(other->openFile(dataFile(), "Clavora"));
        return other;
    }
    // The deciphered lines of a year's log as they are on disk, without the file's head line.
    std::vector<std::string> historyLines(int year)
    {
        TLogFilesList other;
        other.setLocation(folder(), "Log", ".cvl", false);
        const TStringList* lines = other.getLines(std::to_string(year));
        std::vector<std::string> out;
        if (lines)
            for (int i = 0; i < lines->count(); ++i)
                if (lines->strings(i) != "\x01")
                    out.push_back(lines->strings(i));
        return out;
    }
    std::map<std::string, std::string> lastHistoryItems(int year = 2025)
    {
        const auto lines = historyLines(year);
        return lines.empty() ? std::map<std::string, std::string>{} : itemsOf(lines.back());
    }
    // The error boxes shown so far.
    std::vector<std::string> errors() const { return ui.errorBoxes(); }

    std::int32_t U = 0, P = 0, P2 = 0, R = 0, C = 0, K = 0, K2 = 0, K3 = 0, D = 0;
};

} // namespace handovertest
