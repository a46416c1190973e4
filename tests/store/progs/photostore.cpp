// A second workstation for the photo-store tests: opens a photo store under a given write-access lock file and runs
// one command per stdin line, answering one line each. Prints "ready" first. Waiting for the lock never sleeps, so
// a refusal comes at once.
#include "foundation/PgmSet.h"
#include "store/AccessProtectUnit.h"
#include "store/BinDatabaseUnit.h"
#include "store/StoreWait.h"
#include "support/TestSupport.h"

#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: photostore <store file> <lock file>\n";
        return 2;
    }
    setStoreWait([](int) {});
    setDebugMessageSink([](const std::string&) {});
    TAccessProtection* lock = nullptr;
    GetAccessProtection(argv[2], lock);
    TBinDatabase store;
    store.setWriteAccess(lock);
    std::int32_t ticket = 0;
    testsupport::CommandLines commands;
    while (commands.next()) {
        auto& [line, cmd, in] = commands.current();
        std::int32_t id = 0;
        if (cmd == "open") {
            std::cout << "open " << store.open(argv[1]) << std::endl;
        } else if (cmd == "write" && in >> id) {
            std::string text;
            std::getline(in >> std::ws, text);
            std::cout << "write " << store.writeBlob(id, 0, 0, text) << std::endl;
        } else if (cmd == "read" && in >> id) {
            std::string bytes;
            const bool ok = store.readBlob(id, bytes);
            std::cout << "read " << ok << " " << bytes << std::endl;
        } else if (cmd == "flush") {
            std::cout << "flush " << store.flush() << std::endl;
        } else if (cmd == "hold") {
            std::cout << "hold " << StartAccess(lock, nullptr, ticket) << std::endl;
        } else if (cmd == "release") {
            lock->Finish(ticket);
            std::cout << "release" << std::endl;
        } else {
            std::cout << "unknown " << line << std::endl;
        }
    }
    store.close();
    ReleaseAccessProtection(lock);
    return 0;
}
