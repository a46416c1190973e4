// A second workstation for the floor-plan tests: opens the data file under its own identity and runs one command
// per stdin line ("begin", "end", "lock <id>"), answering one line each ("ready" first). Write access and record
// locks are byte-range locks, which only another process can hold against this one.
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
        std::cerr << "usage: station <data file> <user> <host>\n";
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
        if (cmd == "begin") {
            std::cout << "begin " << (opened && db.beginWriteAccess(nullptr, ticket)) << std::endl;
        } else if (cmd == "end") {
            db.endWriteAccess(ticket);
            std::cout << "end" << std::endl;
        } else if (cmd == "lock" && in >> id) {
            (void)db.reloadDB();
            std::cout << "lock " << db.lockItem(id, false, 0, false) << std::endl;
        } else {
            std::cout << "unknown" << std::endl;
        }
    }
    db.closeDB();
    return 0;
}
