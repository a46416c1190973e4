// A second workstation writing the shared log files. Arguments: <lock file> <log folder>. Prints "ready", then
// answers one line per command read from stdin:
//   add <key> <text>   appends an enciphered line under the write-access lock; answers "added" or "failed"
//   quit               ends
#include "foundation/LogFilesUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/LogFilesLock.h"
#include "support/TestSupport.h"

#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    TAccessProtection* lock = nullptr;
    GetAccessProtection(argv[1], lock);
    installLogFilesAccessLock();
    TLogFilesList logs;
    logs.setLocation(argv[2], "Log", ".cvl", false);
    testsupport::CommandLines commands;
    while (commands.next()) {
        auto& [line, command, in] = commands.current();
        std::string key;
        if (command == "add") {
            in >> key;
            std::string text;
            std::getline(in, text);
            if (!text.empty() && text.front() == ' ')
                text.erase(0, 1);
            std::cout << (logs.addLine(key, text, true) ? "added" : "failed") << std::endl;
        } else if (command == "quit") {
            break;
        }
    }
    logs.clearFiles();
    ReleaseAccessProtection(lock);
    return 0;
}
