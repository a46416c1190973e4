// A second workstation for the multi-process tests: opens a data file under a given identity and runs one command
// per stdin line, answering one line each. Prints "ready" first. Waiting for locks never sleeps here, so a refusal
// comes at once; messages are printed as "message <text>" lines before the answer.
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = '|';
    return text;
}

void printMessage(const std::string& text) { std::cout << "message " << oneLine(text) << "\n"; }

class PrintingHost : public IDialogHost {
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        printMessage(request.text);
        return {mrOk, {}, false};
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: dbclient <data file> <user> <host>\n";
        return 2;
    }
    PrintingHost host;
    setDialogHost(&host);
    setDebugMessageSink(&printMessage);
    setStoreWait([](int) {});
    setWorkstationNames(argv[2], argv[3]);
    TMiniDB db;
    std::int32_t ticket = 0;
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        std::int32_t id = 0;
        if (cmd == "open") {
            bool ok = db.openFile(argv[1], "Clavora");
            std::cout << "open " << ok << "\n";
        } else if (cmd == "begin") {
            bool ok = db.beginWriteAccess(nullptr, ticket);
            std::cout << "begin " << ok << "\n";
        } else if (cmd == "end") {
            db.endWriteAccess(ticket);
            std::cout << "end\n";
        } else if (cmd == "reload") {
            int result = static_cast<int>(db.reloadDB());
            std::cout << "reload " << result << "\n";
        } else if (cmd == "lock" && in >> id) {
            bool ok = db.lockItem(id, true, ticket, false);
            std::cout << "lock " << ok << "\n";
        } else if (cmd == "unlock" && in >> id) {
            db.unlockItem(id);
            std::cout << "unlock\n";
        } else if (cmd == "set" && in >> id) {
            std::string key, value;
            in >> key;
            std::getline(in >> std::ws, value);
            db.setField(id, key, value);
            std::cout << "set\n";
        } else if (cmd == "get" && in >> id) {
            std::string key;
            in >> key;
            std::string value = db.getField(id, key);
            std::cout << "value " << value << "\n";
        } else if (cmd == "save") {
            db.flushCacheAndSaveDB();
            std::cout << "saved\n";
        } else if (cmd == "quit") {
            std::cout << "bye" << std::endl;
            break;
        } else {
            std::cout << "unknown " << line << "\n";
        }
        std::cout.flush();
    }
    db.closeDB();
    setDialogHost(nullptr);
    return 0;
}
