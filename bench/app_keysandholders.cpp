// The keys-and-holders window of the running program on a client where one key (the entrance key) is held by every
// person and each person holds one key of their own besides: 2n holdings of n + 1 keys. The main window is built by
// the program's own start-up (offscreen) and logged in.
// - BM_KeysAndHoldersWindow/n: the window opened (ShowKeysAndHolders) up to its modal loop, its list filled in key
//   order and its columns sized, as the menu item runs it.
// - BM_KeysAndHoldersByHolders/n: the open window's list ordered by persons (the radio button clicked).
// Both report rows and stillMs, the longest stretch of the fill in which no wait panel's bar moved (appearing counts
// as a move). Goal: stillMs under 2,000 at 24,000 and 100,000, and linear growth. Each client is made and opened in a
// process of its own; CLAVORA_KAH_ITERATIONS changes the runs of each (2), CLAVORA_KAH_VERBOSE=1 prints where the
// bar stood still longest. A bench run, never run by CI.
#include "BenchClient.h"
#include "BenchFolder.h"
#include "KeyIssue.h"

#include "admin/ui/KeysAndHoldersFrameUnit.h"
#include "app/Subsystems.h"
#include "foundation/DateUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "platform/Folders.h"
#include "shell/DataFileActions.h"
#include "shell/LoginLogic.h"
#include "shell/ShellSession.h"
#include "shell/StartModes.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/WindowFrameUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/ItemLockUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoreWait.h"
#include "store/TimeBackUnit.h"
#include "tables/TableUnit.h"
#include "tables/ui/TableGridUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr const char* kEntranceKey = "Eingang";

// The client in folder/Data.cvd: n persons in ten departments, each with a key of their own, and the entrance key
// held by all of them.
bool makeClient(const fs::path& folder, int n)
{
    bench::MadeClient made(folder);
    TMiniDB& db = made.db;
    bool ok = made.ok;
    const std::string date = packedDateToIsoText(todayPacked());
    {
        TUpdateBracket update(db);
        std::vector<std::int32_t> persons;
        for (int i = 0; i < n; ++i) {
            const std::int32_t person = db.newNamedRecord(kKindPerson, "Person", "Anna " + std::to_string(i));
            db.setField(person, "Abt", "Abteilung " + std::to_string(i % 10));
            db.setField(person, "Nr", std::to_string(10000 + i));
            persons.push_back(person);
        }
        for (int i = 0; i < n && ok; ++i) {
            const std::int32_t key = db.newNamedRecord(kKindKey, std::to_string(1000 + i), "");
            db.setField(key, "cnt", "0");
            db.setField(key, "total", "1");
            ok = bench::issueKeyToEach(db, key, {persons[static_cast<std::size_t>(i)]}, date);
        }
        const std::int32_t entrance = db.newNamedRecord(kKindKey, kEntranceKey, "");
        db.setField(entrance, "cnt", "10");
        db.setField(entrance, "total", std::to_string(n + 10));
        ok = ok && bench::issueKeyToEach(db, entrance, persons, date);
    }
    db.flushCacheAndSaveDB();
    return ok;
}

// Answers every box affirmatively (Yes, else OK) and keeps its text.
class TAffirmingHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        texts.push_back(request.text);
        TDialogAnswer answer;
        answer.editValue = request.editValue;
        for (const int wanted : {mrYes, mrOk})
            for (const TDialogButton& button : request.buttons)
                if (button.modalResult == wanted) {
                    answer.modalResult = wanted;
                    return answer;
                }
        return answer;
    }
    std::vector<std::string> texts;
};

// The moments the bars of the wait panels moved (appearing counts as a move), on the clock given.
class TBarWatch : public QObject
{
public:
    explicit TBarWatch(const QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~TBarWatch() override { qApp->removeEventFilter(this); }
    TBarWatch(const TBarWatch&) = delete;
    TBarWatch& operator=(const TBarWatch&) = delete;
    // The longest stretch from the start to end in which no bar moved.
    double stillSeconds(double end) const
    {
        double longest = 0;
        double last = 0;
        int after = -1; // the bar's position the longest stretch began at (-1: before the first panel)
        int position = -1;
        for (const auto& [at, value] : m_moves) {
            if (at - last > longest) {
                longest = at - last;
                after = position;
            }
            last = at;
            position = value;
        }
        if (end - last > longest) {
            longest = end - last;
            after = position;
        }
        if (const char* verbose = std::getenv("CLAVORA_KAH_VERBOSE"); verbose && *verbose)
            std::fprintf(stderr, "longest still %.0f ms after the bar stood at %d\n", longest * 1000, after);
        return longest;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !qobject_cast<TWaitPanel*>(watched->parent()))
            return false;
        auto* bar = qobject_cast<QProgressBar*>(watched);
        if (!bar || m_bars.count(bar) > 0)
            return false;
        m_bars.insert(bar);
        connect(bar, &QObject::destroyed, this, [this, bar] { m_bars.erase(bar); });
        connect(bar, &QProgressBar::valueChanged, this, [this](int value) { moved(value); });
        moved(bar->value());
        return false;
    }

private:
    void moved(int value) { m_moves.emplace_back(static_cast<double>(m_clock.nsecsElapsed()) / 1e9, value); }
    const QElapsedTimer& m_clock;
    std::set<QObject*> m_bars;
    std::vector<std::pair<double, int>> m_moves;
};

enum class TRun { Open, ByHolders };

void keysAndHolders(benchmark::State& state, TClavoraForm& form, TRun run)
{
    const auto holders = static_cast<int>(state.range(0));
    double still = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        std::unique_ptr<TBarWatch> bars;
        double seconds = 0;
        if (run == TRun::Open) {
            clock.start();
            bars = std::make_unique<TBarWatch>(clock);
        }
        setKeysAndHoldersRunner([&](TWindowFrame&, TKeysAndHoldersFrame& frame) {
            if (run == TRun::ByHolders) {
                clock.start();
                bars = std::make_unique<TBarWatch>(clock);
                frame.HoldersOrder->setChecked(true);
            }
            seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            still = std::max(still, bars->stillSeconds(seconds));
            rows = frame.Grid && frame.Grid->table() ? frame.Grid->table()->count() - 1 : -1;
            return kModalClose;
        });
        (void)ShowKeysAndHolders(&form);
        setKeysAndHoldersRunner({});
        state.SetIterationTime(seconds);
        bars.reset();
    }
    state.counters["rows"] = rows;
    state.counters["stillMs"] = still * 1000;
    if (rows != 2 * holders)
        state.SkipWithError("the window does not list every holding");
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

// Starts the program on the client in data, logs in without a user and runs the registered benchmarks.
void runProgram(const fs::path& data, const std::function<void(TClavoraForm&, TAffirmingHost&)>& registerRuns)
{
    TAffirmingHost dialogs;
    PgmParams() = TPgmParams({"datapath=" + data.string() + "/", "multistart"});
    (void)RunClavora(PgmParams(), [&](TMainProgramHooks& hooks) {
        hooks.createMainWindow = [&dialogs, make = hooks.createMainWindow] {
            make();
            setDialogHost(&dialogs);
        };
        hooks.runMessageLoop = [&] {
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
            registerRuns(*form, dialogs);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::ClearRegisteredBenchmarks();
            return 0;
        };
    });
    setDialogHost(nullptr);
}

// Runs work in a child process with an application of its own; false when it failed.
bool inChild(const std::function<bool()>& work)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        char name[] = "bench_app_keysandholders";
        char* qtArgv[] = {name, nullptr};
        QApplication app(qtArgc, qtArgv);
        InstallSubsystems();
        const bool ok = work();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    (void)::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const bench::BenchFolder folder("keysandholders");
    const fs::path root = folder.path();
    sandbox(root);
    const std::string filter = benchmark::GetBenchmarkFilter();
    const char* iterationsText = std::getenv("CLAVORA_KAH_ITERATIONS");
    const int iterations = std::max(1, iterationsText ? std::atoi(iterationsText) : 2);
    const std::regex wanted(filter.empty() || filter == "all" ? "." : filter);
    for (const int holders : {24'000, 100'000}) {
        const std::string open = "BM_KeysAndHoldersWindow/" + std::to_string(holders);
        const std::string byHolders = "BM_KeysAndHoldersByHolders/" + std::to_string(holders);
        if (!std::regex_search(open, wanted) && !std::regex_search(byHolders, wanted))
            continue;
        const fs::path data = root / ("data-" + std::to_string(holders));
        const bool ok = inChild([&] {
            if (!makeClient(data, holders)) {
                std::fprintf(stderr, "the client of %d could not be made\n", holders);
                return false;
            }
            runProgram(data, [holders, iterations](TClavoraForm& form, TAffirmingHost&) {
                for (const TRun run : {TRun::Open, TRun::ByHolders})
                    benchmark::RegisterBenchmark(
                        run == TRun::Open ? "BM_KeysAndHoldersWindow" : "BM_KeysAndHoldersByHolders",
                        [&form, run](benchmark::State& state) { keysAndHolders(state, form, run); })
                        ->Arg(holders)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime()
                        ->Iterations(iterations);
            });
            return true;
        });
        if (!ok)
            std::fprintf(stderr, "%d: failed\n", holders);
    }
    benchmark::Shutdown();
    return 0;
}
