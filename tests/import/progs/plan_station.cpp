// A second workstation for the locking-plan import tests: opens the data file under its own identity and runs one
// command per stdin line, answering one line each ("ready" first).
//   open | begin | end | lock <id> | add <kind> <name> (a record made and saved under a write access of its own)
#include "foundation/MsgDlgUnit.h"
#include "store/CoreGlobals.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "support/TestSupport.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: plan_station <data file> <user> <host>\n";
        return 2;
    }
    setStoreWait([](int) {});
    setWorkstationNames(argv[2], argv[3]);
    TMiniDB db;
    std::int32_t ticket = 0;
    testsupport::CommandLines commands;
    while (commands.next()) {
        auto& [line, cmd, in] = commands.current();
        if (cmd == "open") {
            const bool ok = db.openFile(argv[1], "Clavora");
            MainDB = &db;
            std::cout << "open " << ok << "\n";
        } else if (cmd == "begin") {
            std::cout << "begin " << db.beginWriteAccess(nullptr, ticket) << "\n";
        } else if (cmd == "end") {
            db.endWriteAccess(ticket);
            std::cout << "end\n";
        } else if (std::int32_t id = 0; cmd == "lock" && in >> id) {
            std::cout << "lock " << db.lockItem(id, false, ticket, false) << "\n";
        } else if (int kind = 0; cmd == "add" && in >> kind) {
            std::string name;
            in >> name;
            TWriteAccess access(db);
            (void)db.reloadDB();
            const std::int32_t made = db.newNamedRecord(static_cast<std::uint8_t>(kind), name, "");
            db.flushCacheAndSaveDB();
            std::cout << "add " << made << "\n";
        } else if (cmd == "quit") {
            std::cout << "bye\n";
            break;
        } else {
            std::cout << "unknown\n";
        }
        std::cout.flush();
    }
    MainDB = nullptr;
    return 0;
}
