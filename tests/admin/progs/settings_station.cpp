// A second workstation for the administration tests: opens the data file under its own identity and runs one
// command per stdin line, answering one line each ("ready" first).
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
    std::int32_t ticket = 0;
    testsupport::CommandLines commands;
    while (commands.next()) {
        auto& [line, cmd, in] = commands.current();
        std::int32_t id = 0;
        if (cmd == "open") {
            std::cout << "open " << db.openFile(argv[1], "Clavora") << "\n";
        } else if (cmd == "begin") {
            std::cout << "begin " << db.beginWriteAccess(nullptr, ticket) << "\n";
        } else if (cmd == "end") {
            db.endWriteAccess(ticket);
            std::cout << "end\n";
        } else if (cmd == "lock" && in >> id) {
            std::cout << "lock " << db.lockItem(id, true, ticket, false) << "\n";
        } else if (cmd == "quit") {
            std::cout << "bye\n";
            break;
        } else {
            std::cout << "unknown " << line << "\n";
        }
        std::cout.flush();
    }
    return 0;
}
