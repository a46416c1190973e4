// The detailed change log of a month with one change per person of one building: loading the month (its snapshot
// opened, its log replayed) and laying the changes out in the grid, for 1,000, 4,000 and 16,000 persons, on a
// client with a settings record and on one without (as right after an import). Four times the persons should cost
// about four times, not sixteen. The memory benchmark opens a month in which the persons were made (every field a
// change) and reports what the list takes while it is shown and what it keeps once emptied. A large organisation's
// month of a quarter and of a million changes (each person changed four times) is opened as the window opens it: its
// cost per change should stay the same at both sizes. So should that of the month in which a large organisation's plan
// was imported and its entrance key issued to every person.
#include "BenchClient.h"
#include "KeyIssue.h"
#include "KwdPlan.h"
#include "PeakMemory.h"
#include "admin/ChangeLogUnit.h"
#include "admin/ui/ChangeLogForm.h"
#include "foundation/ui/QtMessagePump.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "foundation/DateUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MessagePump.h"
#include "import/ImportKwd2015Unit.h"
#include "store/CoreWords.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "tables/FieldCatalogue.h"
#include "tables/GridCells.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Client {
    bench::BenchFolder place{"changelog"};
    std::unique_ptr<bench::OpenClient> open;
    TLngEnvironment language;
    std::string travel;
    int persons = 0;
    int rounds = 1;

    Client(int n, bool withSettings, bool madeInMonth = false, int changesPerPerson = 1)
        : persons(n), rounds(changesPerPerson)
    {
        language.setUserLanguage(lngGerman);
        language.setCurrentLanguage(lngGerman);
        gLngEnv = &language;
        const fs::path folder = place.path() / (std::to_string(n) + (withSettings ? "s" : "n"));
        open = std::make_unique<bench::OpenClient>(folder, withSettings ? "i=1,c=12\r\ni=2,c=1\r\n" : "i=2,c=1\r\n");
        InitCoreWords();
        bench::writeFile(folder / "System/Fields.csv", "\xEF\xBB\xBF"
                                                       "Class\tClassName\tRefClass\tField\tDB Field\tCheck\tDocVar\t"
                                                       "Status\tID\t\r\n"
                                                       "5\tPerson\t0\tName\tn\t\t\t\t166\r\n"
                                                       "5\tPerson\t0\tBemerkung\tr\t\t\t\t167\r\n");
        (void)LoadFieldCatalogueFile(FieldCatalogue, (folder / "System/Fields.csv").string(), true);
        TMiniDB& db = open->db;
        travel = (folder / "TimeTravel").string() + "/";
        if (madeInMonth) {
            fs::remove_all(travel);
            (void)startTimeback(db, travel);
        }
        std::vector<std::int32_t> ids;
        {
            TUpdateBracket update(db);
            const std::int32_t building = db.newNamedRecord(kKindBuilding, "Haus A", "");
            for (int p = 0; p < n; ++p) {
                ids.push_back(db.newNamedRecord(kKindPerson, "Person " + std::to_string(p), ""));
                db.link(ids.back(), building, kKindPerson, kKindBuilding);
                if (madeInMonth) {
                    db.setField(ids.back(), "n2", "Vorname " + std::to_string(p));
                    db.setField(ids.back(), "Abt", "Abteilung " + std::to_string(p % 50));
                    db.setField(ids.back(), "r", "eingestellt am Standort " + std::to_string(p % 7));
                }
            }
        }
        db.flushCacheAndSaveDB();
        if (madeInMonth)
            return;
        // The month starts now: its snapshot holds the persons, its log only the changes below.
        db.attachChangeLog(nullptr);
        fs::remove_all(travel);
        (void)startTimeback(db, travel);
        // Each round a save of its own, as separate edits are: a log line per person and round.
        for (int round = 0; round < rounds; ++round) {
            {
                TUpdateBracket update(db);
                const std::string remark = round == 0 ? "versetzt" : "versetzt " + std::to_string(round);
                for (std::int32_t id : ids)
                    db.setField(id, "r", remark);
            }
            db.flushCacheAndSaveDB();
        }
    }
    ~Client()
    {
        open.reset();
        gLngEnv = nullptr;
    }
};

Client& clientFor(benchmark::State& state, bool withSettings, bool madeInMonth = false, int changesPerPerson = 1)
{
    static std::unique_ptr<Client> client;
    static bool settingsOfClient = false;
    static bool madeInMonthOfClient = false;
    const auto n = static_cast<int>(state.range(0)) / changesPerPerson;
    if (!client || client->persons != n || client->rounds != changesPerPerson || settingsOfClient != withSettings ||
        madeInMonthOfClient != madeInMonth) {
        client.reset();
        client = std::make_unique<Client>(n, withSettings, madeInMonth, changesPerPerson);
        settingsOfClient = withSettings;
        madeInMonthOfClient = madeInMonth;
    }
    MainDB = &client->open->db;
    return *client;
}

void loadMonth(benchmark::State& state, bool withSettings)
{
    Client& client = clientFor(state, withSettings);
    changelog::TChangeLogModel model;
    for (auto _ : state) {
        if (model.loadMonth(client.travel) != changelog::TLoadResult::Loaded ||
            model.entries.count() != client.persons) {
            state.SkipWithError("the month did not load");
            break;
        }
    }
    state.counters["entries"] = model.entries.count();
}

void fillGrid(benchmark::State& state, bool withSettings)
{
    Client& client = clientFor(state, withSettings);
    changelog::TChangeLogModel model;
    model.secondsOfDay = [] { return 0; };
    if (model.loadMonth(client.travel) != changelog::TLoadResult::Loaded) {
        state.SkipWithError("the month did not load");
        return;
    }
    TGridCells cells;
    int rows = 0;
    for (auto _ : state)
        rows = model.fillGrid(cells, false, 0);
    state.counters["rows"] = rows;
}

void BM_ChangeLogLoadMonth(benchmark::State& state)
{
    loadMonth(state, true);
}
void BM_ChangeLogFillGrid(benchmark::State& state)
{
    fillGrid(state, true);
}
void BM_ChangeLogLoadMonthNoSettingsRecord(benchmark::State& state)
{
    loadMonth(state, false);
}
void BM_ChangeLogFillGridNoSettingsRecord(benchmark::State& state)
{
    fillGrid(state, false);
}

// Loading and showing the month of the persons' making, then emptying the list as the closed window does: the rise
// of the process's peak over the memory before, in bytes per loaded entry, and what stays once the list is empty.
void BM_ChangeLogMemory(benchmark::State& state)
{
    Client& client = clientFor(state, true, true);
    double peakPerEntry = 0;
    double heldPerEntry = 0;
    double keptMB = 0;
    double peakMB = 0;
    int entries = 0;
    for (auto _ : state) {
        bench::releaseFreedMemory();
        const double before = bench::statusMegabytes("VmRSS");
        const bool peakReset = bench::resetPeakMemory();
        {
            changelog::TChangeLogModel model;
            model.secondsOfDay = [] { return 0; };
            TGridCells cells;
            if (model.loadMonth(client.travel) != changelog::TLoadResult::Loaded) {
                state.SkipWithError("the month did not load");
                break;
            }
            (void)model.fillGrid(cells, false, 0);
            entries = model.entries.count();
            bench::releaseFreedMemory();
            const double shown = bench::statusMegabytes("VmRSS");
            peakMB = peakReset ? bench::statusMegabytes("VmHWM") - before : -1;
            heldPerEntry = (shown - before) * 1048576.0 / std::max(1, entries);
            peakPerEntry = peakMB * 1048576.0 / std::max(1, entries);
        }
        bench::releaseFreedMemory();
        keptMB = bench::statusMegabytes("VmRSS") - before;
    }
    state.counters["entries"] = entries;
    state.counters["riseMB"] = peakMB;
    state.counters["peakBytesPerEntry"] = peakPerEntry;
    state.counters["shownBytesPerEntry"] = heldPerEntry;
    state.counters["keptMB"] = keptMB;
}

double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The month of the given number of changes opened as the window opens it: loaded, then laid out in the grid. The
// CPU time of each step per change.
void BM_ChangeLogLargeMonth(benchmark::State& state)
{
    Client& client = clientFor(state, true, false, 4);
    const int lines = client.persons * client.rounds;
    double loadSeconds = 0;
    double fillSeconds = 0;
    int rows = 0;
    for (auto _ : state) {
        changelog::TChangeLogModel model;
        model.secondsOfDay = [] { return 0; };
        TGridCells cells;
        const double start = cpuSeconds();
        if (model.loadMonth(client.travel) != changelog::TLoadResult::Loaded || model.entries.count() != lines) {
            state.SkipWithError("the month did not load");
            break;
        }
        const double loaded = cpuSeconds();
        const std::unique_ptr<IWaitPanel> wait = openWaitPanel("");
        rows = model.fillGrid(cells, false, 0, partOfProgress(panelProgress(wait.get()), 0, 60));
        const double filled = cpuSeconds();
        loadSeconds += loaded - start;
        fillSeconds += filled - loaded;
    }
    const double runs = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["lines"] = lines;
    state.counters["rows"] = rows;
    state.counters["loadUsPerLine"] = loadSeconds * 1e6 / runs / std::max(1, lines);
    state.counters["fillUsPerLine"] = fillSeconds * 1e6 / runs / std::max(1, lines);
}

// The month in which a locking plan of the given number of sets was imported into an empty client, with a person for
// each set: the lines the import writes, as large an organisation's month holds them. With the key for all, the
// month also holds the issue of one key to every person.
struct PlanClient {
    bench::BenchFolder place{"changelogplan"};
    std::unique_ptr<bench::OpenClient> open;
    TLngEnvironment language;
    std::string travel;
    int sets = 0;
    bool keyForAll = false;

    explicit PlanClient(int n, bool oneKeyForAll = false) : sets(n), keyForAll(oneKeyForAll)
    {
        language.setUserLanguage(lngGerman);
        language.setCurrentLanguage(lngGerman);
        gLngEnv = &language;
        const fs::path folder = place.path() / ("plan" + std::to_string(n));
        open = std::make_unique<bench::OpenClient>(folder, "i=1,c=12\r\ni=2,c=1\r\n");
        InitCoreWords();
        travel = (folder / "TimeTravel").string() + "/";
        const fs::path plan = place.path() / "plan.kwd";
        bench::writeFile(plan, bench::kwdPlan(n));
        if (!ImportKwdPlanFile(plan.string()))
            travel.clear();
        TMiniDB& db = open->db;
        std::vector<std::int32_t> persons;
        {
            TUpdateBracket update(db);
            for (int p = 0; p < n; ++p)
                persons.push_back(db.newNamedRecord(kKindPerson, "Person", "Anna " + std::to_string(p)));
        }
        db.flushCacheAndSaveDB();
        if (keyForAll) {
            {
                TUpdateBracket update(db);
                if (!bench::issueKeyToEach(db, db.newNamedRecord(kKindKey, "Eingang", ""), persons))
                    travel.clear();
            }
            db.flushCacheAndSaveDB();
        }
    }
    ~PlanClient()
    {
        open.reset();
        gLngEnv = nullptr;
    }
};

PlanClient& planClientFor(benchmark::State& state, bool keyForAll)
{
    static std::unique_ptr<PlanClient> client;
    if (!client || client->sets != state.range(0) || client->keyForAll != keyForAll) {
        client.reset();
        client = std::make_unique<PlanClient>(static_cast<int>(state.range(0)), keyForAll);
    }
    MainDB = &client->open->db;
    return *client;
}

void BM_ChangeLogOfAPlanImport(benchmark::State& state)
{
    PlanClient* client = &planClientFor(state, false);
    double loadSeconds = 0;
    double fillSeconds = 0;
    int lines = 0;
    for (auto _ : state) {
        changelog::TChangeLogModel model;
        model.secondsOfDay = [] { return 0; };
        TGridCells cells;
        const double start = cpuSeconds();
        if (client->travel.empty() || model.loadMonth(client->travel) != changelog::TLoadResult::Loaded) {
            state.SkipWithError("the month did not load");
            break;
        }
        const double loaded = cpuSeconds();
        const std::unique_ptr<IWaitPanel> wait = openWaitPanel("");
        (void)model.fillGrid(cells, false, 0, partOfProgress(panelProgress(wait.get()), 0, 60));
        const double filled = cpuSeconds();
        lines = model.entries.count();
        loadSeconds += loaded - start;
        fillSeconds += filled - loaded;
    }
    const double runs = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["lines"] = lines;
    state.counters["loadUsPerLine"] = loadSeconds * 1e6 / runs / std::max(1, lines);
    state.counters["fillUsPerLine"] = fillSeconds * 1e6 / runs / std::max(1, lines);
}

BENCHMARK(BM_ChangeLogOfAPlanImport)
    ->Arg(25'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2);

void searchInWindow(benchmark::State& state, const std::string& travel);

// The month of a plan's import and of its entrance key issued to every person (one record linked to all of them),
// searched in the window as the user does: its cost per line the same at 24,000 and at 100,000 sets.
void BM_ChangeLogOfAKeyHeldByMany(benchmark::State& state)
{
    const PlanClient& client = planClientFor(state, true);
    if (client.travel.empty()) {
        state.SkipWithError("the client was not made");
        return;
    }
    searchInWindow(state, client.travel);
}

BENCHMARK(BM_ChangeLogOfAKeyHeldByMany)
    ->Arg(24'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2);
// The month of the time-travel folder searched in the window (offscreen): loaded, laid out and its columns measured.
void searchInWindow(benchmark::State& state, const std::string& travel)
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    ShowChangeLogAll();
    TChangeLogForm* form = changeLogForm();
    // As the program runs it: messages pumped while the month loads, under the program's wait panels.
    installQtMessagePump();
    installWaitPanelFactory(form);
    form->show();
    form->timeTravelFolder = travel;
    form->model.secondsOfDay = [] { return 0; };
    for (auto _ : state)
        form->SeekBtnClick();
    state.counters["lines"] = form->model.entries.count();
    form->hide();
    setWaitPanelFactory({});
    setMessagePump(nullptr);
    state.counters["usPerLine"] =
        benchmark::Counter(static_cast<double>(form->model.entries.count()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The large month of person changes searched in the window.
void BM_ChangeLogWindowOfALargeMonth(benchmark::State& state)
{
    searchInWindow(state, clientFor(state, true, false, 4).travel);
}

BENCHMARK(BM_ChangeLogWindowOfALargeMonth)
    ->Arg(250'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2);
BENCHMARK(BM_ChangeLogLargeMonth)
    ->Arg(250'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2);
BENCHMARK(BM_ChangeLogMemory)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChangeLogLoadMonth)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeLogFillGrid)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeLogLoadMonthNoSettingsRecord)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeLogFillGridNoSettingsRecord)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
