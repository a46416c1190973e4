// The pages of the running program on the largest record of a client: one key (the entrance key) that every person
// holds or held. The main window is built by the program's own start-up (offscreen) and logged in; each benchmark
// drives a page as a clerk does.
// - BM_HistoryPageOfAKeyHeldByMany/n: the key's history page filled (FillHistory, as the keys page's history button
//   runs it) for a key that n persons were each issued and given back once: 2n handover lines, the issues first.
//   Goal: at most 5x from 2,000 to 8,000.
// - BM_HandoverPageOfAKeyHeldByMany/n: an issue of the key held by n persons to one more person and its return, as a
//   clerk does them: "Ausgeben" on the keys page, the new holder chosen on the handover page, "Ausführen"; then the
//   holding taken back from the keys page and "Ausführen" again. Its time is what the clerk waits without a wait
//   panel, the pages' share (the store's handover runs under the panel and is reported as storeMs; cycleMs is the
//   whole). Goal: at most 5x from 6,000 to 24,000 and under 0.3 s at 24,000.
// Each client is made and opened in a process of its own; CLAVORA_PAGES_ITERATIONS changes the runs of each (3). A
// bench run, never run by CI.
#include "BenchClient.h"
#include "BenchFolder.h"

#include "app/Subsystems.h"
#include "foundation/DateUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/SettingsFiles.h"
#include "foundation/MandantUnit.h"
#include "foundation/WaitPanelUnit.h"
#include "frames/KeysPageActions.h"
#include "handover/ui/FrameHistoryView.h"
#include "handover/ui/FrameTransferUnit.h"
#include "platform/Folders.h"
#include "shell/DataFileActions.h"
#include "shell/FileSections.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/Services.h"
#include "shell/ShellSession.h"
#include "shell/StartModes.h"
#include "shell/UnitCV100Win.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/PageFrames.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/HistoryBracket.h"
#include "store/HistoryUnit.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/ItemLockUnit.h"
#include "store/KeySystems.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoreSession.h"
#include "store/StoreWait.h"
#include "store/TimeBackUnit.h"
#include "tables/GridCells.h"
#include "tables/ui/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr const char* kEntranceKey = "Eingang";
constexpr const char* kNewcomer = "Neu";

enum class TClient { History, Handover };

std::string guidOf(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "{00000000-0000-4000-8000-%012d}", n);
    return text;
}

// A handover line as the transfer engine writes it: issue (to the person) or return (from the person).
void handoverLine(const TUpdateBracket& change, TMiniDB& db, int kind, std::int32_t key, std::int32_t person,
                  const std::string& when, const std::string& guid)
{
    std::string line;
    std::string head;
    AppendHistoryItem(line, "a", "Trans" + std::to_string(kind));
    AppendHistoryItem(line, "d", when);
    AppendHistoryItem(line, "d2", when);
    HistoryHead(head, kKindKey, key, kEntranceKey);
    AppendHistoryItem(line, "o", head);
    HistoryHead(head, kKindPerson, person, db.getField(person, "n"));
    AppendHistoryItem(line, kind == 2 ? "dest" : "src", head);
    AppendHistoryItem(line, "cnt", "1");
    AppendHistoryItem(line, "stock", "10/10");
    AppendHistoryItem(line, kind == 2 ? "lig" : "prelig", guid);
    (void)AddHistoryLine(change, std::string_view(when).substr(0, 4), line);
}

// The client in folder/Data.cvd: the entrance key and n persons. History: each person was issued the key and gave it
// back (all issues, then all returns). Handover: each person holds the key, and one more person holds nothing.
bool makeClient(const fs::path& folder, int n, TClient client)
{
    bench::MadeClient made(folder);
    TMiniDB& db = made.db;
    bool ok = made.ok;
    std::int32_t key = 0;
    std::vector<std::int32_t> persons;
    {
        TUpdateBracket update(db);
        key = db.newNamedRecord(kKindKey, kEntranceKey, "");
        db.setField(key, "cnt", "10");
        db.setField(key, "total", std::to_string(n + 10));
        for (int i = 0; i < n; ++i)
            persons.push_back(db.newNamedRecord(kKindPerson, "Person", "Anna " + std::to_string(i)));
        (void)db.newNamedRecord(kKindPerson, kNewcomer, "");
    }
    if (client == TClient::Handover) {
        TOwnersInfoList list;
        ok = ok && list.loadOf(key);
        const std::string date = packedDateToIsoText(todayPacked());
        TItemList holders;
        for (std::size_t i = 0; i < persons.size(); ++i) {
            auto holding = std::make_unique<TOwnerInfo>();
            holding->item = key;
            holding->holderType = kHolderPerson;
            holding->holderId = persons[i];
            holding->holderKey = HolderKeyOf(kHolderPerson, persons[i]);
            holding->quantity = "1";
            holding->date = date;
            holding->guid = guidOf(static_cast<int>(i));
            (void)list.add(std::move(holding));
            (void)holders.add(persons[i]);
        }
        std::string conflict;
        db.setLinks(conflict, key, kKindKey, kKindPerson, &holders, false);
        ok = ok && list.save();
    }
    db.flushCacheAndSaveDB();
    if (client == TClient::History) {
        const THistoryBracket lines;
        const TUpdateBracket change(db);
        for (int kind : {2, 3})
            for (std::size_t i = 0; i < persons.size(); ++i) {
                const std::string when =
                    "2025-" + std::string(kind == 2 ? "03" : "11") + "-01 08:" + std::to_string(10 + i % 50);
                handoverLine(change, db, kind, key, persons[i], when, guidOf(static_cast<int>(i)));
            }
    }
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

// The time the main window's wait panel stood: the program's own panel, timed from its making to its end.
class TTimedPanel : public IWaitPanel
{
public:
    TTimedPanel(std::unique_ptr<IWaitPanel> panel, double& seconds) : m_panel(std::move(panel)), m_seconds(seconds)
    {
        m_clock.start();
    }
    ~TTimedPanel() override
    {
        m_panel.reset();
        m_seconds += static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
    }
    void setText(const std::string& message) override { m_panel->setText(message); }
    void addCancelButton(const std::string& caption) override { m_panel->addCancelButton(caption); }
    void setProgressMax(int n) override { m_panel->setProgressMax(n); }
    void setProgressPos(int n) override { m_panel->setProgressPos(n); }
    bool cancelled() const override { return m_panel->cancelled(); }

private:
    std::unique_ptr<IWaitPanel> m_panel;
    double& m_seconds;
    QElapsedTimer m_clock;
};

std::int32_t recordNamed(std::uint8_t kind, const std::string& name)
{
    TItemList ids;
    (void)MainDB->listActiveIdsOfClass(kind, ids);
    for (const TItemValue id : ids)
        if (MainDB->getField(static_cast<std::int32_t>(id), "n") == name)
            return static_cast<std::int32_t>(id);
    return 0;
}

void historyPage(benchmark::State& state, TClavoraForm& form)
{
    const std::int32_t key = recordNamed(kKindKey, kEntranceKey);
    pageCallbacks().showPage(pgHistory, true);
    auto* page = qobject_cast<TFrameHistory*>(form.pageWidget(pgHistory));
    if (!page || key == 0) {
        state.SkipWithError("no history page or no key");
        return;
    }
    for (auto _ : state)
        page->FillHistory(kKindKey, key, kEntranceKey);
    const int rows = page->HistoryGrid->cells().rowCount() - 1;
    state.counters["rows"] = rows;
    if (rows != 2 * static_cast<int>(state.range(0)))
        state.SkipWithError("the page does not list every line");
}

void handoverPage(benchmark::State& state, TClavoraForm& form, TAffirmingHost& dialogs)
{
    const std::int32_t key = recordNamed(kKindKey, kEntranceKey);
    const std::int32_t newcomer = recordNamed(kKindPerson, kNewcomer);
    pageCallbacks().showPage(pgTransfer, true);
    auto* handover = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
    IPageView* keys = PageFrame(pgKeys);
    if (!handover || !keys || key == 0 || newcomer == 0) {
        state.SkipWithError("no pages or no records");
        return;
    }
    pageCallbacks().showPage(pgKeys, true);
    (void)keys->showItem(key);
    double waited = 0;
    TShellContext& shell = shellContext();
    const auto programPanel = shell.mainWaitPanel;
    shell.mainWaitPanel = [&waited, programPanel](const std::string& text) -> std::unique_ptr<IWaitPanel> {
        std::unique_ptr<IWaitPanel> panel = programPanel ? programPanel(text) : nullptr;
        if (!panel)
            panel = openWaitPanel(text);
        return std::make_unique<TTimedPanel>(std::move(panel), waited);
    };
    const auto apply = [handover] {
        handover->PrintCheck->setChecked(false);
        handover->BestandCheck->setChecked(false);
        handover->getSignatureCheck->setChecked(false);
        handover->TransferApplyBtn->click();
    };
    double cycles = 0;
    std::size_t messages = dialogs.texts.size();
    const auto failed = [&state, &dialogs, &messages](const char* what) {
        for (std::size_t i = messages; i < dialogs.texts.size(); ++i)
            std::fprintf(stderr, "message: %s\n", dialogs.texts[i].c_str());
        state.SkipWithError(what);
    };
    for (auto _ : state) {
        waited = 0;
        QElapsedTimer clock;
        clock.start();
        // The keys page's "Ausgeben", the newcomer chosen, "Ausführen".
        IKeysPageActions* keysPage = service<IKeysPageActions>();
        if (!keysPage || !keysPage->IssueCurrentKey() || handover->panel().Order->Kind != 2) {
            failed("the issue did not start");
            break;
        }
        const int index = handover->TransferNewOwnerEd->findData(QVariant::fromValue<qlonglong>(newcomer));
        handover->TransferNewOwnerEd->setCurrentIndex(index);
        emit handover->TransferNewOwnerEd->activated(index);
        apply();
        // The holding taken back from the keys page, "Ausführen".
        if (ShowKeyHolding(key, newcomer, {}, {}, 3) != 1) {
            failed("the newcomer's holding was not found");
            break;
        }
        apply();
        const double cycle = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        cycles += cycle;
        state.SetIterationTime(cycle - waited);
        state.counters["storeMs"] = waited * 1000;
        if (LoadHoldersOf(key, newcomer, false)->count() != 0 || dialogs.texts.size() != messages) {
            failed("the handover did not go through");
            break;
        }
        messages = dialogs.texts.size();
    }
    shell.mainWaitPanel = programPanel;
    state.counters["cycleMs"] = state.iterations() > 0 ? cycles * 1000 / static_cast<double>(state.iterations()) : 0;
    state.counters["holders"] = static_cast<double>(LoadHoldersOf(key, 0, false)->count());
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
        char name[] = "bench_app_pages";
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

struct TCase {
    const char* name;
    TClient client;
    int holders;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const bench::BenchFolder folder("pages");
    const fs::path root = folder.path();
    bench::programSandbox(root, CLAVORA_SOURCE_DIR);
    const std::string filter = benchmark::GetBenchmarkFilter();
    const char* iterationsText = std::getenv("CLAVORA_PAGES_ITERATIONS");
    const int iterations = std::max(1, iterationsText ? std::atoi(iterationsText) : 3);
    const std::regex wanted(filter.empty() || filter == "all" ? "." : filter);
    const TCase cases[] = {{"BM_HistoryPageOfAKeyHeldByMany", TClient::History, 2'000},
                           {"BM_HistoryPageOfAKeyHeldByMany", TClient::History, 8'000},
                           {"BM_HandoverPageOfAKeyHeldByMany", TClient::Handover, 6'000},
                           {"BM_HandoverPageOfAKeyHeldByMany", TClient::Handover, 24'000}};
    for (const TCase& run : cases) {
        const std::string name = std::string(run.name) + "/" + std::to_string(run.holders);
        if (!std::regex_search(name, wanted))
            continue;
        const fs::path data =
            root / ("data-" + std::to_string(static_cast<int>(run.client)) + "-" + std::to_string(run.holders));
        const bool ok = inChild([&] {
            if (!makeClient(data, run.holders, run.client)) {
                std::fprintf(stderr, "%s: the client could not be made\n", name.c_str());
                return false;
            }
            runProgram(data, [&run, iterations](TClavoraForm& form, TAffirmingHost& dialogs) {
                if (run.client == TClient::History)
                    benchmark::RegisterBenchmark(run.name,
                                                 [&form](benchmark::State& state) { historyPage(state, form); })
                        ->Arg(run.holders)
                        ->Unit(benchmark::kMillisecond)
                        ->MeasureProcessCPUTime()
                        ->UseRealTime()
                        ->Iterations(iterations);
                else
                    benchmark::RegisterBenchmark(
                        run.name, [&form, &dialogs](benchmark::State& state) { handoverPage(state, form, dialogs); })
                        ->Arg(run.holders)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime()
                        ->Iterations(iterations);
            });
            return true;
        });
        if (!ok)
            std::fprintf(stderr, "%s: failed\n", name.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
