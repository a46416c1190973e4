// A workstation taking receipt numbers from a client's data folder. Arguments: <data folder> <user> <host>.
// Prints "ready" once the client's data file is open, then answers one line per command read from stdin:
//   take <n>   answers "taking" at once and then takes n committed numbers, all workstations working meanwhile
//   result     (after the taking) answers the numbers taken, blank-separated, 0 for a refused one
//   quit       ends
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/ItemLockUnit.h"
#include "store/MiniDBUnit.h"
#include "support/TestSupport.h"

#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    TScriptedDialogHost dialogs;
    setDialogHost(&dialogs);
    setDebugMessageSink([](const std::string&) {});
    setWorkstationNames(argv[2], argv[3]);
    gPgmSet.dataPath = std::string(argv[1]) + "/";
    TMiniDB db;
    MainDB = &db;
    if (!OpenDataFile())
        return 3;
    std::string numbers;
    testsupport::CommandLines commands;
    while (commands.next()) {
        auto& [line, command, in] = commands.current();
        if (command == "take") {
            int count = 0;
            in >> count;
            std::cout << "taking" << std::endl;
            numbers.clear();
            for (int i = 0; i < count; ++i)
                numbers += (numbers.empty() ? "" : " ") + std::to_string(NextFormSeqNo(true));
        } else if (command == "result") {
            std::cout << numbers << std::endl;
        } else if (command == "quit") {
            break;
        }
    }
    db.closeDB();
    MainDB = nullptr;
    return 0;
}
