// Another workstation on the data file of the locking-plan import tests: opens it under its own identity and runs
// one command per stdin line, answering one line each ("ready" first): "begin" and "end" take and return the write
// access, "lock <id>" and "unlock <id>" a record's lock.
#include "foundation/MsgDlgUnit.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "support/TestSupport.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: sheet_station <data file> <user> <host>\n";
        return 2;
    }
    setStoreWait([](int) {});
    setWorkstationNames(argv[2], argv[3]);
    TMiniDB db;
    const bool opened = db.openFile(argv[1], "Clavora");
    std::int32_t ticket = 0;
    testsupport::CommandLines commands;
    while (commands.next()) {
        auto& [line, cmd, in] = commands.current();
        std::int32_t id = 0;
        if (cmd == "opened") {
            std::cout << "opened " << opened << "\n";
        } else if (cmd == "begin") {
            std::cout << "begin " << db.beginWriteAccess(nullptr, ticket) << "\n";
        } else if (cmd == "end") {
            db.endWriteAccess(ticket);
            std::cout << "end\n";
        } else if (cmd == "lock" && in >> id) {
            (void)db.reloadDB();
            const bool locked = db.lockItem(id, false, 0, false);
            std::cout << "lock " << locked << "\n";
        } else if (cmd == "unlock" && in >> id) {
            db.unlockItem(id);
            std::cout << "unlock\n";
        } else {
            std::cout << "unknown " << line << "\n";
        }
        std::cout.flush();
    }
    db.closeDB();
    return 0;
}
