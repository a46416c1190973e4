// A second workstation for the handover tests: opens the data file under its own identity and runs one command
// per stdin line, answering one line each ("ready" first). Messages are printed as "message <text>" lines before
// the answer: each command runs to its end before its answer's first word is written, or a box it shows would land
// inside the answer line and put every later answer one line behind. Waiting for a lock never sleeps.
#include "foundation/MsgDlgUnit.h"
#include "handover/TransferExecution.h"
#include "store/CoreGlobals.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/ItemLockUnit.h"
#include "store/LogFilesLock.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "support/TestSupport.h"
#include "tests/handover/StockIssue.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace
{

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = '|';
    return text;
}

class PrintingHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        std::cout << "message " << oneLine(request.text) << "\n";
        return {mrOk, {}, false};
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: station <data file> <user> <host>\n";
        return 2;
    }
    PrintingHost host;
    setDialogHost(&host);
    setStoreWait([](int) {});
    setWorkstationNames(argv[2], argv[3]);
    TMiniDB db;
    std::int32_t ticket = 0;
    testsupport::CommandLines commands;
    while (commands.next()) {
        auto& [line, cmd, in] = commands.current();
        std::int32_t id = 0;
        if (cmd == "open") {
            const bool ok = db.openFile(argv[1], "Clavora");
            InstallKindFormatters(db);
            MainDB = &db;
            installLogFilesAccessLock();
            HistoryUnitStartup();
            OpenHistoryLog(std::filesystem::path(argv[1]).parent_path().string() + "/");
            std::cout << "open " << ok << "\n";
        } else if (cmd == "begin") {
            const bool begun = db.beginWriteAccess(nullptr, ticket);
            std::cout << "begin " << begun << "\n";
        } else if (cmd == "end") {
            db.endWriteAccess(ticket);
            std::cout << "end\n";
        } else if (cmd == "lock" && in >> id) {
            // The refusal's message comes before the answer line.
            const bool locked = db.lockItem(id, true, ticket, false);
            std::cout << "lock " << locked << "\n";
        } else if (cmd == "unlock" && in >> id) {
            db.unlockItem(id);
            std::cout << "unlock\n";
        } else if (cmd == "holds" && in >> id) {
            // Whether this workstation still holds the record lock, as its lock object knows it: changed only once
            // the record-lock file was rewritten under the write access. The file itself, read by another process
            // without that access, may be caught in the middle of a rewrite and miss a line.
            const bool holds =
                db.itemsLock() && ItemListsIntersect(db.itemsLock()->ownEntry(), {std::to_string(id)}, true);
            std::cout << "holds " << holds << "\n";
        } else if (cmd == "return" && in >> id) {
            // Returns the whole holding with that GUID of the key, as the keys page's take-back does.
            std::string guid;
            in >> guid;
            (void)db.reloadDB();
            auto holdings = LoadHoldersOf(id, 0, true);
            const TOwnerInfo* holding = holdings->findByGuid(guid);
            const bool returned = ExecuteReturnOfHolding(holding, "", 0);
            std::cout << "return " << returned << "\n";
        } else if (cmd == "issue" && in >> id) {
            // Issues one piece of the key from stock to the person, dated today.
            std::int32_t person = 0;
            in >> person;
            const bool issued = handovertest::issueOnePieceFromStock(id, person);
            std::cout << "issue " << issued << "\n";
        } else if (cmd == "lose" && in >> id) {
            // Reports pieces of the holding with that GUID of the key lost, as the keys page's loss does.
            std::string guid;
            std::int32_t quantity = 0;
            in >> guid >> quantity;
            (void)db.reloadDB();
            auto holdings = LoadHoldersOf(id, 0, true);
            const TOwnerInfo* holding = holdings->findByGuid(guid);
            TTransferOrder order;
            order.Kind = tmLost;
            order.Key = id;
            const std::int64_t holder = holding ? holding->holderId : 0;
            order.Source = {kEndpointPerson, holder};
            order.Dest = {kEndpointLost, holder};
            order.PrevHoldingGuid = guid;
            order.Quantity = quantity;
            order.Sign = SignOfTransferKind(tmLost);
            order.Date = todayPacked();
            const bool lost = ExecuteTransferOrder(&order);
            std::cout << "lose " << lost << "\n";
        } else if (cmd == "delete" && in >> id) {
            (void)db.reloadDB();
            const bool deleted = db.deleteRecord(id);
            db.flushCacheAndSaveDB();
            std::cout << "delete " << deleted << "\n";
        } else if (cmd == "returnof" && in >> id) {
            // Returns the whole holding of that holder and handover date, found without a GUID.
            std::int32_t holder = 0;
            std::string date;
            in >> holder >> date;
            (void)db.reloadDB();
            auto holdings = LoadHoldersOf(id, holder, false);
            const TOwnerInfo* found = nullptr;
            for (const auto& holding : *holdings)
                if (holding->date == date)
                    found = holding.get();
            const bool returned = ExecuteReturnOfHolding(found, "", 0);
            std::cout << "returnof " << returned << "\n";
        } else if (cmd == "login") {
            // The login's history line, written as the login page writes it.
            HistoryLogLogin(kKindUser, 0, argv[2]);
            std::cout << "login\n";
        } else if (cmd == "quit") {
            HistoryUnitShutdown();
            MainDB = nullptr;
            db.closeDB();
            std::cout << "bye" << std::endl;
            break;
        } else {
            std::cout << "unknown " << line << "\n";
        }
        std::cout.flush();
    }
    MainDB = nullptr;
    db.closeDB();
    setDialogHost(nullptr);
    return 0;
}
