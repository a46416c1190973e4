// A second workstation writing (and reading) the shared log files. Arguments: <lock file> <log folder> [changes]; with
// "changes" the folder is a time-travel folder and the lines are month change-log lines. Prints "ready", then answers
// one line per command read from stdin:
//   add <key> <text>   appends a line under the write-access lock; answers "added" or "failed"
//   replay <snapshot><tab><log>  replays the change log onto the snapshot as the change-log browser does; answers
//                      "replayed <changes>" or "failed"
//   replay-held <snapshot><tab><log>  the same, answering "reading" at its first read of the log and going on once a
//                      line comes on stdin
//   quit               ends
#include "foundation/LogFilesUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/ChangeEntries.h"
#include "store/LogFilesLock.h"
#include "store/MiniDBUnit.h"
#include "store/TimeBackUnit.h"
#include "support/TestSupport.h"

#include <iostream>
#include <sstream>
#include <string>
#include <utility>

namespace
{

std::string replay(const std::string& snapshot, const std::string& log, bool held)
{
    if (held)
        setLogReadFaultForTesting([first = true](std::size_t) mutable {
            if (std::exchange(first, false)) {
                std::cout << "reading" << std::endl;
                std::string line;
                std::getline(std::cin, line);
            }
            return false;
        });
    TMiniDB past;
    past.setSaveAtOnce(false);
    std::string answer = "failed";
    if (past.openPastFile(snapshot, "Clavora") && past.loadState() == TMiniDB::kLoadOk) {
        past.setPastState();
        TStringList changes;
        if (replayTimebackLog(past, log, nowUtc() + 1, true, nullptr, &changes))
            answer = "replayed " + std::to_string(changes.count());
        ClearChangeEntries(changes);
    }
    past.closeDB();
    setLogReadFaultForTesting({});
    return answer;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const bool changes = argc > 3 && std::string(argv[3]) == "changes";
    TAccessProtection* lock = nullptr;
    GetAccessProtection(argv[1], lock);
    installLogFilesAccessLock();
    TLogFilesList logs;
    if (changes)
        logs.setLocation(argv[2], "", ".tbl", true);
    else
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
            std::cout << (logs.addLine(key, text, !changes) ? "added" : "failed") << std::endl;
        } else if (command == "replay" || command == "replay-held") {
            // The two paths are parted by a tab: either may hold blanks.
            std::string paths;
            std::getline(in >> std::ws, paths);
            const std::size_t tab = paths.find('\t');
            const std::string snapshot = paths.substr(0, tab);
            const std::string log = tab == std::string::npos ? std::string() : paths.substr(tab + 1);
            std::cout << replay(snapshot, log, command == "replay-held") << std::endl;
        } else if (command == "quit") {
            break;
        }
    }
    logs.clearFiles();
    ReleaseAccessProtection(lock);
    return 0;
}
