// A workstation for the multi-process tests: opens a data file under a given identity (and, with a fourth
// argument, as that program instance) and runs one command per stdin line, answering one line each. Prints "ready"
// first. Waiting for a lock never sleeps: it is counted, or with "begin step" it reports "wait <ms>" and waits for
// a line on stdin, so that the test decides what happens between two attempts. Messages are printed as
// "message <text>" lines before the answer. The timer that retries a waiting release is the test's: "timer" tells
// whether it runs, "retry" ticks it. "client" opens the file as the program opens a client's (its places claimed, its
// history log opened); "login" then writes the login's history line.
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmSet.h"
#include "foundation/SLUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/ItemLockUnit.h"
#include "store/LogFilesLock.h"
#include "store/MiniDBTexts.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "store/StoredValue.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace
{

bool g_quiet = false;

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = '|';
    return text;
}

void printMessage(const std::string& text)
{
    if (!g_quiet)
        std::cout << "message " << oneLine(text) << "\n";
}

class PrintingHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        printMessage(request.text);
        return {mrOk, {}, false};
    }
};

std::string joined(const std::vector<int>& values)
{
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

// The waits of a command after its answer: "" when it waited for nothing, " waited 300,300" otherwise.
std::string waited(const std::vector<int>& waits)
{
    return waits.empty() ? "" : " waited " + joined(waits);
}

bool stdinHasLine()
{
    pollfd p{0, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// The file's bytes as any reader sees them, checked for completeness: CR LF at the end, "LastID" equal to the
// largest record id, and every record line with its kind. Answers "ok <value of counter>" or "torn <why>".
std::string checkRawFile(const std::string& path, std::int32_t counterId, std::string& counter)
{
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "unreadable";
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    std::fclose(f);
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
        return "no line end at the end";
    TQStringList file;
    file.setText(bytes);
    std::int64_t maxId = 0;
    TQStringList items;
    for (int i = 2; i < file.count(); ++i) {
        items.setCommaText(file[i]);
        if (items.empty() || items[0].rfind("i=", 0) != 0)
            continue;
        std::int64_t id = std::stoll(items[0].substr(2));
        if (items.getValue("c").empty())
            return "record " + std::to_string(id) + " without kind";
        maxId = std::max(maxId, id);
        if (id == counterId)
            counter = decodeStoredValue(items.getValue("cnt"));
    }
    if (file.getValue("LastID") != std::to_string(maxId))
        return "LastID " + file.getValue("LastID") + " but largest id " + std::to_string(maxId);
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: dbclient <data file> <user> <host> [instance tag]\n";
        return 2;
    }
    PrintingHost host;
    setDialogHost(&host);
    setDebugMessageSink(&printMessage);
    std::vector<int> waits;
    bool stepwise = false;
    setStoreWait([&](int ms) {
        waits.push_back(ms);
        if (stepwise) {
            std::cout << "wait " << ms << std::endl;
            std::string go;
            std::getline(std::cin, go);
        } else if (g_quiet) {
            std::this_thread::yield(); // a busy worker lets the holder finish
        }
    });
    // The program's timer that retries a waiting release: here the test ticks it ("retry").
    bool retryTimerOn = false;
    setWaitingReleaseTimer([&retryTimerOn](bool waiting) { retryTimerOn = waiting; });
    setWorkstationNames(argv[2], argv[3]);
    if (argc > 4) {
        setInstanceTag(argv[4]);
        SetLockIdentity(true);
    }
    TMiniDB db;
    std::int32_t ticket = 0;
    testsupport::CommandLines commands;
    while (commands.next()) {
        auto& [line, cmd, in] = commands.current();
        std::int32_t id = 0;
        waits.clear();
        if (cmd == "open") {
            bool ok = db.openFile(argv[1], "Clavora");
            std::cout << "open " << ok << "\n";
        } else if (cmd == "client") {
            // Opened as the program opens a client's file: its places claimed, its history log opened.
            const bool ok = db.openFile(argv[1], "Clavora");
            MainDB = &db;
            installLogFilesAccessLock();
            if (ok)
                AfterOpenDataFile();
            std::cout << "client " << ok << "\n";
        } else if (cmd == "login") {
            // The login's history line, as the login page writes it.
            std::cout << "login " << HistoryLogLogin(kKindUser, 0, argv[2]) << "\n";
        } else if (cmd == "begin") {
            std::string mode;
            in >> mode;
            stepwise = mode == "step";
            bool ok = db.beginWriteAccess(nullptr, ticket);
            stepwise = false;
            std::cout << "begin " << ok << waited(waits) << "\n";
        } else if (cmd == "next") {
            // The user's next action: a write access refused after a Cancel asks again.
            ForgetWriteAccessWaitGivenUp();
            std::cout << "next\n";
        } else if (cmd == "end") {
            db.endWriteAccess(ticket);
            std::cout << "end\n";
        } else if (cmd == "reload") {
            int result = static_cast<int>(db.reloadDB());
            std::cout << "reload " << result << " counters " << db.reloadCounter() << " " << db.changeCounter()
                      << waited(waits) << "\n";
        } else if (cmd == "lock" && in >> id) {
            bool ok = db.lockItem(id, true, ticket, false);
            std::cout << "lock " << ok << "\n";
        } else if (cmd == "lockids") {
            std::vector<std::string> ids;
            for (std::string item; in >> item;)
                ids.push_back(item);
            std::string conflict = db.itemsLock()->setDBAccess(TItemsLock::kLock, &ids);
            std::cout << (conflict.empty() ? "locked" : "refused " + conflict) << "\n";
        } else if (cmd == "unlock" && in >> id) {
            db.unlockItem(id);
            std::cout << "unlock" << waited(waits) << "\n";
        } else if (cmd == "lockall") {
            // A bulk tool's whole-database lock, given back at once; a refusal is shown as the tools show it.
            const std::string conflict = db.itemsLock()->lockAll();
            if (conflict.empty())
                db.itemsLock()->unlockAll();
            else
                ShowExclusiveAccessRefused(conflict);
            std::cout << "lockall " << (conflict.empty() ? "ok" : "refused " + conflict) << "\n";
        } else if (cmd == "timer") {
            std::cout << "timer " << retryTimerOn << "\n";
        } else if (cmd == "retry") {
            std::cout << "retry " << RetryWaitingReleases() << "\n";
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
        } else if (cmd == "direct") {
            db.setDirectSave(true);
            std::cout << "direct " << db.useDirectSave() << "\n";
        } else if (cmd == "work") {
            // rounds of the whole write protocol on one counter field; every third round also makes a record.
            int rounds = 0;
            std::string tag;
            in >> rounds >> id >> tag;
            g_quiet = true;
            std::vector<int> made;
            int refused = 0;
            for (int round = 1; round <= rounds; ++round) {
                std::int32_t t = 0;
                while (!db.beginWriteAccess(nullptr, t))
                    ++refused;
                (void)db.reloadDB();
                if (!db.lockItem(id, false, t, false))
                    return 3; // nobody else may hold it while this workstation has the write access
                db.beginUpdate();
                db.setField(id, "cnt", std::to_string(std::stoi("0" + db.getField(id, "cnt")) + 1));
                if (round % 3 == 0) {
                    std::int32_t made1 = db.appendRecordLine(5);
                    db.setField(made1, "n", tag + "-" + std::to_string(round));
                    made.push_back(made1);
                }
                db.endUpdate();
                db.unlockItem(id);
                db.endWriteAccess(t);
            }
            g_quiet = false;
            std::cout << "worked " << refused << " " << joined(made) << "\n";
        } else if (cmd == "watch") {
            // Reads the file until a line arrives on stdin: the raw bytes (when asked) and through reloads. The
            // counter must never go back, and every reload must find a consistent file.
            std::string raw;
            in >> id >> raw;
            g_quiet = true;
            int reads = 0;
            std::string fault;
            long lastSeen = -1;
            auto see = [&](const std::string& value, const char* how) {
                long v = value.empty() ? 0 : std::stol(value);
                if (v < lastSeen && fault.empty())
                    fault = std::string(how) + " counter went back";
                lastSeen = std::max(lastSeen, v);
            };
            while (!stdinHasLine() && fault.empty()) {
                if (raw == "raw") {
                    std::string counter;
                    std::string why = checkRawFile(argv[1], id, counter);
                    if (!why.empty())
                        fault = "raw " + why;
                    see(counter, "raw");
                }
                ReloadResult r = db.reloadDB();
                if (r != ReloadResult::Unchanged && r != ReloadResult::Reloaded && r != ReloadResult::NoAccess)
                    fault = "reload answered " + std::to_string(static_cast<int>(r));
                if (r == ReloadResult::Reloaded) {
                    const TQStringList& lines = *db.recordList();
                    if (lines.getValue("LastID") != std::to_string(db.lastId()))
                        fault = "reloaded LastID " + lines.getValue("LastID");
                    see(db.getField(id, "cnt"), "reloaded");
                    db.releaseCurrent();
                }
                ++reads;
            }
            g_quiet = false;
            std::string stop;
            std::getline(std::cin, stop);
            std::cout << "watched " << (reads > 0) << " " << (fault.empty() ? "ok" : fault) << "\n";
        } else if (cmd == "quit") {
            if (MainDB == &db) {
                HistoryUnitShutdown();
                MainDB = nullptr;
            }
            db.closeDB(); // before the answer: the test looks at the files next
            std::cout << "bye" << std::endl;
            break;
        } else {
            std::cout << "unknown " << line << "\n";
        }
        std::cout.flush();
    }
    if (MainDB == &db) {
        HistoryUnitShutdown();
        MainDB = nullptr;
    }
    db.closeDB();
    setDialogHost(nullptr);
    return 0;
}
