// Every menu command and window of the running program on a large client, as its administrator meets them: the
// main window built by the program's own start-up (offscreen), logged in, and each command started from its menu
// item or page. A modal window counts as opened when its loop runs; it is then closed (cancelled) and the time to
// that point reported: an import or export is measured up to the window that asks for its file or options. Each
// command also reports the process's peak memory while it ran beside the memory of the opened client.
//
// The client of n sets is made by the KWD import of the generated plan (KwdPlan.h) with n key holders, every single
// key issued once to a holder, a history of 100,000 lines and a month's change log of 200,000 lines. Sizes: 8,000
// and 24,000 sets, each in a process of its own; a command should grow at most linearly with the client.
// CLAVORA_SWEEP_SETS="8000,24000" changes the sizes, CLAVORA_SWEEP_RUNS runs each command more often (for a
// profiler), CLAVORA_SWEEP_VERBOSE=1 prints the messages each command showed. A bench run, never run by CI.
#include "BenchFolder.h"
#include "KwdPlan.h"
#include "PeakMemory.h"

#include "app/Subsystems.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/SettingsFiles.h"
#include "import/ImportKwd2015Unit.h"
#include "platform/Folders.h"
#include "shell/DataFileActions.h"
#include "shell/FileSections.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/StartModes.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/PageFrames.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/DataFileUnit.h"
#include "store/HistoryBracket.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/ItemLockUnit.h"
#include "store/KeySystems.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "store/TimeBackUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr int kHistoryLines = 100000;
constexpr int kChangeLogLines = 200000;

std::vector<int> sweepSizes()
{
    std::vector<int> sizes;
    const char* text = std::getenv("CLAVORA_SWEEP_SETS");
    std::stringstream in(text && *text ? text : "8000,24000");
    std::string part;
    while (std::getline(in, part, ','))
        if (const int n = std::atoi(part.c_str()); n > 0)
            sizes.push_back(n);
    return sizes;
}

// The generated client in folder/Data.cvd: the imported plan, the holders, the issues, the history and the change
// log. Made with the store alone; the program opens it afterwards.
bool makeClient(const fs::path& folder, const fs::path& scratch, int sets)
{
    fs::create_directories(folder / "System");
    bench::writeFile(folder / "Data.cvd", "\x01\r\nLastID=100\r\nFileTitle=\r\nAppName=Clavora\r\nAppOptions=\r\n"
                                          "i=1,c=12\r\ni=2,c=1\r\n");
    TMiniDB db;
    TUserAuth auth;
    TUserAuth* const programAuth = gUserAuth;
    TScriptedDialogHost dialogs;
    const TScopedDialogHost dialogScope(&dialogs);
    setWorkstationNames("bench", "pc1");
    setStoreWait([](int) {});
    bool ok = db.openDB(folder.string(), "Data", "Clavora");
    InstallKindFormatters(db);
    MainDB = &db;
    setMainDatabase(&db);
    gUserAuth = &auth;
    auth.LoginWithoutUsers(&db);
    (void)startTimeback(db, (folder / "TimeTravel").string());
    gBaseDataFolder = folder.string() + "/";
    gPgmSet.dataPath = gBaseDataFolder;
    gCurrentClientEntry = nullptr;
    HistoryUnitStartup();
    OpenHistoryLog(gBaseDataFolder);
    SetHistoryLogName(kHistoryDefaultPrefix);
    InitCoreWords();
    LoadKeySystemNames();
    const fs::path plan = scratch / "plan.kwd";
    bench::writeFile(plan, bench::kwdPlan(sets));
    ok = ok && ImportKwdPlanFile(plan.string());

    // The holders, and each single key (named after its room) issued once.
    TItemList keys;
    (void)db.listIdsOfClass(kKindKey, keys);
    std::vector<std::int32_t> persons;
    {
        TUpdateBracket update(db);
        for (int i = 0; i < sets; ++i)
            persons.push_back(db.newNamedRecord(kKindPerson, "Person", "Anna " + std::to_string(i)));
    }
    {
        TUpdateBracket update(db);
        std::size_t next = 0;
        for (TItemValue key : keys) {
            const auto id = static_cast<std::int32_t>(key);
            if (db.getDisplayName(id).rfind("Raum", 0) != 0 || next >= persons.size())
                continue;
            std::string guid;
            ok = ok && ChangeHolding(guid, id, false, THolderRef{kHolderPerson, persons[next++]}, 1, 0, 0, "", "", "",
                                     "", "", 0, "");
        }
    }
    db.flushCacheAndSaveDB();
    {
        const THistoryBracket lines;
        for (int i = 0; i < kHistoryLines; ++i) {
            const auto key = static_cast<std::int32_t>(keys.get(i % keys.count()));
            HistoryLogTotal(kKindKey, key, db.getDisplayName(key), 1, "1");
        }
    }
    FlushHistoryLogs();
    HistoryUnitShutdown();
    db.closeDB();
    gUserAuth = programAuth;
    setMainDatabase(nullptr);
    MainDB = nullptr;
    setStoreWait({});
    resetAccessProtectionsForTesting();

    // The month's change log filled up to its lines with copies of the import's own lines.
    fs::path log;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "TimeTravel"))
        if (entry.path().extension() == ".tbl" && (log.empty() || entry.file_size() > fs::file_size(log)))
            log = entry.path();
    if (log.empty())
        return false;
    std::vector<std::string> lines;
    {
        std::ifstream in(log, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty())
                lines.push_back(line + "\n");
    }
    std::ofstream out(log, std::ios::binary | std::ios::app);
    for (std::size_t n = lines.size(); n < kChangeLogLines && !lines.empty(); ++n)
        out << lines[n % lines.size()];
    return ok;
}

struct TCommand {
    std::string name;
    std::function<void(TClavoraForm&)> run;
};

void menu(TClavoraForm& form, const char* item)
{
    if (QAction* action = form.menus()->item(item))
        action->trigger();
}

void page(int number)
{
    pageCallbacks().showPage(number, true);
}

std::vector<TCommand> commands()
{
    std::vector<TCommand> list;
    const std::vector<std::pair<const char*, int>> pages = {
        {"Buildings", pgBuildings}, {"Doors", pgDoors},       {"Cylinders", pgCylinders}, {"Groups", pgGroups},
        {"Keys", pgKeys},           {"Cabinets", pgCabinets}, {"Persons", pgPersons},     {"Transfer", pgTransfer},
        {"Limits", pgLimits},       {"History", pgHistory}};
    for (const auto& [name, number] : pages) {
        list.push_back({std::string("Page") + name + "/first", [number](TClavoraForm&) { page(number); }});
        list.push_back({std::string("Page") + name + "/F5", [number](TClavoraForm& form) {
                            page(number);
                            menu(form, "Refresh1");
                        }});
    }
    for (const char* item : {"ExportKeysAndHoldersExcel2",
                             "ChangeLog1",
                             "Plan1",
                             "Floorplan1",
                             "Relations2",
                             "KeyBox1",
                             "ExportInventoryTemplate1",
                             "SpecialFunctions1",
                             "MassRename1",
                             "RandomData1",
                             "DBExport1",
                             "ExportDoors1",
                             "ExportKeys1",
                             "ExportPersons1",
                             "ImportShowBooking1",
                             "ImportKWD1",
                             "ImportXML1",
                             "ImportKeys1",
                             "ImportPersons1",
                             "ImportDoors1",
                             "ImportTransfer1",
                             "ImportNew1",
                             "Keysystems1",
                             "EditCylinders1",
                             "EditCabinets1",
                             "Seek1",
                             "ShowMem1",
                             "Settings1",
                             "Users1"})
        list.push_back({std::string("Menu/") + item, [item](TClavoraForm& form) { menu(form, item); }});
    for (const auto& [name, number] : pages) {
        if (number == pgTransfer || number == pgLimits || number == pgHistory)
            continue;
        list.push_back({std::string("Print") + name, [number](TClavoraForm& form) {
                            page(number);
                            menu(form, "Print1");
                        }});
    }
    return list;
}

// Runs the command once; a modal window it opens is closed as soon as its loop runs. Answers the seconds until
// the window ran, or until the command returned.
double runOnce(TClavoraForm& form, const TCommand& command, const TScriptedDialogHost& dialogs)
{
    const std::size_t dialogsSeen = dialogs.requests().size();
    QElapsedTimer clock;
    double shownAt = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        TWindowFrame* top = form.TopModalFrame();
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if ((!top || !top->modalLoopRunning()) && !dialog)
            return;
        if (shownAt < 0)
            shownAt = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (top && top->modalLoopRunning())
            top->CloseWithResult(kModalCancel);
        else
            dialog->reject();
    });
    poll.start(2);
    clock.start();
    command.run(form);
    const double done = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    poll.stop();
    if (const char* verbose = std::getenv("CLAVORA_SWEEP_VERBOSE"); verbose && *verbose)
        for (std::size_t i = dialogsSeen; i < dialogs.requests().size(); ++i)
            std::fprintf(stderr, "%s: %s\n", command.name.c_str(), dialogs.requests()[i].text.c_str());
    return shownAt >= 0 ? shownAt : done;
}

void registerSweep(TClavoraForm& form, const TScriptedDialogHost& dialogs, int sets, double clientMegabytes)
{
    // More runs of each command for a profiler (a page's first visit runs once all the same).
    const char* runs = std::getenv("CLAVORA_SWEEP_RUNS");
    const int iterations = std::max(1, runs ? std::atoi(runs) : 1);
    for (const TCommand& command : commands()) {
        benchmark::RegisterBenchmark((command.name + "/" + std::to_string(sets)).c_str(),
                                     [&form, &dialogs, command, clientMegabytes](benchmark::State& state) {
                                         double seconds = 0;
                                         double peak = 0;
                                         for (auto _ : state) {
                                             (void)bench::resetPeakMemory();
                                             seconds = runOnce(form, command, dialogs);
                                             peak = bench::statusMegabytes("VmHWM");
                                             state.SetIterationTime(seconds);
                                         }
                                         state.counters["peakMB"] = peak;
                                         state.counters["clientMB"] = clientMegabytes;
                                     })
            ->Iterations(iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

// The program's sandbox: its home, settings and machine-wide folders, and the program folder with the shipped
// system files, below the benchmark's folder.
void sandbox(const fs::path& root)
{
    for (const char* sub : {"home/.config", "home/.local/share", "etc/xdg", "var/lib", "prog"})
        fs::create_directories(root / sub);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    setCommonFolderRoots((root / "etc/xdg").string(), (root / "var/lib").string());
    const std::string program = (root / "prog").string() + "/";
    fs::copy(fs::path(CLAVORA_SOURCE_DIR) / "data" / "System", root / "prog" / "System",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    gPgmSet.programFile = program + "clavora";
    gPgmSet.programFileFolder = program;
    gPgmSet.programFolder = program;
    gPgmSet.registryKey = "\\Software\\Olvar\\Clavora";
    gPgmSet.languageFileBesideProgram = false;
    setWindowsUserNameForTesting("bench");
}

void sweep(const fs::path& root, int sets)
{
    const fs::path data = root / ("data" + std::to_string(sets));
    if (!makeClient(data, root, sets)) {
        std::fprintf(stderr, "the client of %d sets could not be made\n", sets);
        return;
    }
    gPgmSet.dataPath.clear();
    resetSettingsStores();
    resetClientRegister();
    runFlags() = {};
    resetProgramFileSections();
    TScriptedDialogHost dialogs;
    PgmParams() = TPgmParams({"datapath=" + data.string() + "/", "multistart"});
    (void)RunClavora(PgmParams(), [&](TMainProgramHooks& hooks) {
        hooks.createMainWindow = [&dialogs, make = hooks.createMainWindow] {
            make();
            setDialogHost(&dialogs);
        };
        hooks.runMessageLoop = [sets, &dialogs] {
            TClavoraForm* form = ClavoraMainWindow();
            if (!form)
                return 1;
            TFrameLogin& login = *LoginFrameOf(*form);
            login.LoginNameCombo->setEditText({});
            login.LoginPWEd->setText({});
            login.LoginOkBtn->click();
            if (!shellSession().LoggedIn) {
                std::fprintf(stderr, "the login failed\n");
                return 1;
            }
            if (const char* verbose = std::getenv("CLAVORA_SWEEP_VERBOSE"); verbose && *verbose) {
                for (const TDialogRequest& request : dialogs.requests())
                    std::fprintf(stderr, "start: %s\n", request.text.c_str());
                std::fprintf(stderr, "read-only %d, may print %d\n", DataReadOnly ? 1 : 0,
                             gUserAuth && !gUserAuth->RightDenied(UserCanPrint) ? 1 : 0);
            }
            const double client = bench::statusMegabytes("VmRSS");
            registerSweep(*form, dialogs, sets, client);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::ClearRegisteredBenchmarks();
            return 0;
        };
    });
    setDialogHost(nullptr);
    for (int number = 0; number < kPageCount; ++number)
        registerPageFrameMaker(number, nullptr);
    resetLoginChainServices();
    if (gUserAuth)
        gUserAuth->Reset();
    resetSession();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const bench::BenchFolder folder("sweep");
    sandbox(folder.path());
    // The program runs once per process as it does for a user: each size in a child process of its own.
    for (const int sets : sweepSizes()) {
        const pid_t child = ::fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            int qtArgc = 1;
            char name[] = "bench_app_sweep";
            char* qtArgv[] = {name, nullptr};
            QApplication app(qtArgc, qtArgv);
            InstallSubsystems();
            sweep(folder.path(), sets);
            std::fflush(nullptr);
            ::_exit(0);
        }
        int status = 0;
        (void)::waitpid(child, &status, 0);
    }
    benchmark::Shutdown();
    return 0;
}
