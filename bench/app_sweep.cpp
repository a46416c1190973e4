// Every menu command and window of the running program on a large client, as its administrator meets them: the
// main window built by the program's own start-up (offscreen), logged in, and each command started from its menu
// item or page. A window command counts as opened when its first modal window's loop runs; it is then closed
// (cancelled) and the time to that point reported. A command that goes through ("Run/...") has its windows driven
// and its file dialogs answered through the program's own choosers until it returns: every list print as a PDF,
// the list exports and the inventory as spreadsheets, the data export, the imports (the KWD file of the generated
// plan, a table of new persons), the generator, the mass renames and every special function. Each command also
// reports its own peak memory (peakMB: the high-water mark started anew, once what earlier commands freed is handed
// back; baseMB: the resident memory it started from) beside the memory of the opened client (clientMB) and their
// ratio (peakX), one that goes through the size of the files it wrote, and each what its user sees move: barMoves
// (how often a wait panel's bar moved) and stillMs (the longest stretch of its run in which no bar moved).
//
// The client of n sets is made by the KWD import of the generated plan (KwdPlan.h) with n key holders, every single
// key issued once to a holder, work for every special function (one record in 20 sets), a history of 100,000 lines
// and a month's change log of 200,000 lines; a second client adds one key issued to every person and runs the
// special functions on it, opens the pages and windows of that key ("Key/...") and writes the keys-and-holders list
// of all its holdings ("Run/KeysAndHolders..."). Each special function has its
// choices answered and must change its count of the client (before and after are reported); a run that changed nothing
// fails its row. Sizes: 8,000 and 24,000 sets; a command should grow at most linearly with the client. Each client is
// made in a process of its own, the commands that leave it as it was run in one more, and each command that changes it
// runs alone on a copy. CLAVORA_SWEEP_SETS="8000,24000" changes the sizes, CLAVORA_SWEEP_ONLY (a regular expression)
// picks commands by name, CLAVORA_SWEEP_TIMEOUT stops a command after so many seconds (600) and goes on with the next,
// CLAVORA_SWEEP_RUNS runs each command that leaves the client as it was up to so many times while one run takes
// less than CLAVORA_SWEEP_REPEAT_MS (1000): its time and cpuMs are then the medians of its runs (the CPU column
// counts them all). CLAVORA_SWEEP_CLIENTS ("single", "onekey", "fivekeys", all three by default) picks the clients.
// CLAVORA_SWEEP_VERBOSE=1 prints the messages each command showed and its longest stretch without a moving bar (also
// on the monotonic clock, to find a profiler's samples of it); with CLAVORA_SWEEP_STILL_MS=300 also every stretch of at
// least 300 ms. A bench run, never run by CI.
#include "BenchClient.h"
#include "BenchFolder.h"
#include "KeyIssue.h"
#include "KwdPlan.h"
#include "PeakMemory.h"

#include "app/Subsystems.h"
#include "foundation/DateUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/PgmParams.h"
#include "foundation/PgmSet.h"
#include "foundation/SettingsFiles.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "admin/BulkChange.h"
#include "admin/InventoryTakingUnit.h"
#include "admin/LinkRepairs.h"
#include "admin/ui/KsToolForm.h"
#include "admin/ui/DBExportUnit.h"
#include "admin/ui/DemoDataForm.h"
#include "admin/ui/KeysAndHoldersFrameUnit.h"
#include "admin/ui/RenameForm.h"
#include "admin/ui/SpecialDeleteForm.h"
#include "handover/ui/ObjectSelWin.h"
#include "frames/ui/KeyHoldersView.h"
#include "import/ImportKwd2015Unit.h"
#include "import/ui/BookingUnit.h"
#include "import/ui/ImportForm.h"
#include "frames/PrintService.h"
#include "output/PrintSettingsUnit.h"
#include "output/ui/AfterPDFFrameUnit.h"
#include "output/ui/PrintSelectUnit.h"
#include "shell/DesktopServices.h"
#include "platform/Folders.h"
#include "shell/DataFileActions.h"
#include "shell/FeatureServices.h"
#include "shell/FileSections.h"
#include "shell/LoginLogic.h"
#include "shell/ShellPages.h"
#include "shell/ShellSession.h"
#include "shell/Services.h"
#include "shell/StartModes.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ClavoraForm.h"
#include "shell/ui/ClavoraMain.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/LoginChain.h"
#include "shell/ui/LoginView.h"
#include "shell/ui/MainMenus.h"
#include "shell/ui/ModalHelpers.h"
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
#include "tables/GridCells.h"
#include "tables/ui/StringGrid.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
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

// Each special function finds work for one record in kToolWorkShare sets (at least kToolWorkLeast), so that its
// time grows with the client: persons without keys, doors with and without cylinder entries, keys linked to doors
// (to convert, and covered by their cylinders), doors filed among a key's cylinders, undefined keys with cylinders
// of their locking number, stock keys and cylinders alike, held keys named like stock keys with locking data; a
// second building, a second locking system and a key cabinet to move things to.
constexpr int kToolWorkShare = 20;
constexpr int kToolWorkLeast = 10;
constexpr const char* kSecondBuilding = "Nebengebäude";
constexpr const char* kBenchSystem = "Anlage Bench";
constexpr const char* kSecondSystem = "Anlage Neu";
constexpr const char* kEntranceKey = "Eingang";

// The client kinds: every single key issued once; and besides that one entrance key issued to every person; every
// single key issued with a fifth of the holders, five keys each (as a plan of 100,000 sets issued to 20,000 persons).
enum class TClient { SingleKeys, OneKey, FiveKeys };
constexpr int kKeysPerHolder = 5;

std::string clientSuffix(TClient client)
{
    switch (client) {
    case TClient::OneKey:
        return "/onekey";
    case TClient::FiveKeys:
        return "/fivekeys";
    default:
        return "";
    }
}

bool addToolWork(TMiniDB& db, int sets, const std::vector<std::int32_t>& singles,
                 const std::vector<std::int32_t>& persons)
{
    const auto work = static_cast<std::size_t>(std::max(kToolWorkLeast, sets / kToolWorkShare));
    if (singles.size() < 3 * work || persons.size() < work)
        return false;
    const std::int32_t system = db.getKeySystem(singles.front());
    const auto doorOf = [&db](std::int32_t key) { return db.firstLink(db.firstLink(key, kKindCylinder), kKindDoor); };
    const auto record = [&db, system](std::uint8_t kind, const std::string& name,
                                      std::initializer_list<std::pair<const char*, std::string>> fields) {
        const std::int32_t id = db.newNamedRecord(kind, name, "");
        db.setKeySystem(id, system);
        for (const auto& [field, value] : fields)
            db.setField(id, field, value);
        return id;
    };
    bool ok = db.newNamedRecord(kKindBuilding, kSecondBuilding, "") > 0;
    ok = ok && db.newNamedRecord(kKindCabinet, "Schrank Pforte", "") > 0;
    for (std::size_t i = 0; i < work && ok; ++i) {
        const std::string n = std::to_string(i + 1);
        (void)db.newNamedRecord(kKindPerson, "Ohne Schlüssel", "Otto " + n);
        (void)record(kKindDoor, "Neue Tür " + n, {});
        (void)record(kKindDoor, "Alte Tür " + n, {{"cyl", "X" + n}, {"len", "30/35"}});
        db.link(record(kKindKey, "T" + n, {}), doorOf(singles[i]), kKindKey, kKindDoor);
        db.link(singles[work + i], doorOf(singles[work + i]), kKindKey, kKindDoor);
        db.addLinkOneWay(singles[2 * work + i], doorOf(singles[2 * work + i]), kKindCylinder);
        (void)record(kKindCylinder, "U" + n, {{"k603", "U" + n}});
        (void)record(kKindKey, "U" + n, {{"k603", "U" + n}});
        for (int twin = 0; twin < 2; ++twin) {
            (void)record(kKindKey, "D" + n, {{"k603", "D" + n}, {"total", "1"}, {"cnt", "1"}});
            (void)record(kKindCylinder, "E" + n, {{"k603", "E" + n}, {"len", "30"}, {"ccnt", "1"}});
        }
        const std::int32_t held = record(kKindKey, "M" + n, {});
        (void)record(kKindKey, "M" + n + " Haupteingang", {{"k603", "M" + n}, {"total", "1"}, {"cnt", "1"}});
        std::string guid;
        ok =
            ChangeHolding(guid, held, false, THolderRef{kHolderPerson, persons[i]}, 1, 0, 0, "", "", "", "", "", 0, "");
    }
    return ok;
}

// One key issued to every person.
bool issueToEveryone(TMiniDB& db, const std::vector<std::int32_t>& persons, std::int32_t system)
{
    const std::int32_t key = db.newNamedRecord(kKindKey, kEntranceKey, "");
    db.setKeySystem(key, system);
    return bench::issueKeyToEach(db, key, persons);
}

// CLAVORA_SWEEP_CLIENTS: "single" (every single key issued once), "onekey" (and one key issued to every person),
// "fivekeys" (five single keys to each holder), comma-separated; all three by default.
std::vector<TClient> sweepClients()
{
    const char* text = std::getenv("CLAVORA_SWEEP_CLIENTS");
    const std::string wanted = text && *text ? text : "single,onekey,fivekeys";
    std::vector<TClient> clients;
    if (wanted.find("single") != std::string::npos)
        clients.push_back(TClient::SingleKeys);
    if (wanted.find("onekey") != std::string::npos)
        clients.push_back(TClient::OneKey);
    if (wanted.find("fivekeys") != std::string::npos)
        clients.push_back(TClient::FiveKeys);
    return clients;
}

// The generated client in folder/Data.cvd: the imported plan, the holders, the issues, the work of the special
// functions and the history. Made with the store alone; the program opens it afterwards.
bool fillClient(const fs::path& folder, const fs::path& scratch, int sets, TClient client)
{
    gCurrentClientEntry = nullptr;
    bench::MadeClient made(folder);
    TMiniDB& db = made.db;
    bool ok = made.ok;
    InitCoreWords();
    LoadKeySystemNames();
    const fs::path plan = scratch / ("plan" + std::to_string(sets) + ".kwd");
    bench::writeFile(plan, bench::kwdPlan(sets));
    ok = ok && ImportKwdPlanFile(plan.string());

    // A second locking system to move the plan's records to.
    ok = ok && KeySystemNumberOfName(kSecondSystem) > 0;
    // The holders, and each single key issued once.
    TItemList keys;
    (void)db.listIdsOfClass(kKindKey, keys);
    std::vector<std::int32_t> persons;
    {
        TUpdateBracket update(db);
        const int holders = client == TClient::FiveKeys ? std::max(1, sets / kKeysPerHolder) : sets;
        for (int i = 0; i < holders; ++i)
            persons.push_back(db.newNamedRecord(kKindPerson, "Person", "Anna " + std::to_string(i)));
    }
    {
        TUpdateBracket update(db);
        std::vector<std::int32_t> singles;
        std::size_t next = 0;
        for (TItemValue key : keys) {
            const auto id = static_cast<std::int32_t>(key);
            // The plan's single keys are named by their number, its group keys "G<n>".
            const std::size_t issued = client == TClient::FiveKeys ? persons.size() * kKeysPerHolder : persons.size();
            if (db.getDisplayName(id).rfind('G', 0) == 0 || next >= issued)
                continue;
            std::string guid;
            ok = ok && ChangeHolding(guid, id, false, THolderRef{kHolderPerson, persons[next++ % persons.size()]}, 1, 0,
                                     0, "", "", "", "", "", 0, "");
            singles.push_back(id);
        }
        ok = ok && addToolWork(db, sets, singles, persons);
        if (client == TClient::OneKey)
            ok = ok && !singles.empty() && issueToEveryone(db, persons, db.getKeySystem(singles.front()));
        if (const char* verbose = std::getenv("CLAVORA_SWEEP_VERBOSE"); verbose && *verbose)
            std::fprintf(stderr, "keys %d, issued %zu, first key \"%s\"\n", keys.count(), next,
                         keys.count() > 0 ? db.getDisplayName(static_cast<std::int32_t>(keys.get(0))).c_str() : "");
    }
    db.flushCacheAndSaveDB();
    {
        const THistoryBracket lines;
        const TUpdateBracket change(db);
        for (int i = 0; i < kHistoryLines; ++i) {
            const auto key = static_cast<std::int32_t>(keys.get(i % keys.count()));
            (void)HistoryLogTotal(change, kKindKey, key, db.getDisplayName(key), 1, "1");
        }
    }
    return ok;
}

// The client's month of changes filled up to its lines with copies of the import's own lines.
bool fillChangeLog(const fs::path& folder)
{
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
    return true;
}

// The generated client and its change log, in folder.
bool makeClient(const fs::path& folder, const fs::path& scratch, int sets, TClient client)
{
    const bool ok = fillClient(folder, scratch, sets, client);
    return fillChangeLog(folder) && ok;
}

// Where the bar of "Delete all keys" of the bench system stands (a share of the whole) a quarter through the returns
// of the key held by most, weighed as the run weighs its keys; 0 when no key is held by many.
double quarterThroughTheKeyHeldByMost()
{
    if (!MainDB)
        return 0;
    const std::vector<std::int32_t> keys = activeIdsInKeySystem(*MainDB, kKindKey, KeySystemNumberOfName(kBenchSystem));
    std::int64_t sum = 0;
    std::int64_t before = 0;
    std::int64_t most = 0;
    for (const std::int32_t key : keys) {
        const std::int64_t weight = HoldingsWeight(*MainDB, key);
        if (weight > most) {
            most = weight;
            before = sum;
        }
        sum += weight;
    }
    constexpr std::int64_t kMany = 1000;
    if (most < kMany || sum <= 0)
        return 0;
    return static_cast<double>(before + most / 4) / static_cast<double>(sum);
}

// Answers every box and keeps its request: while a command runs through, with its affirmative button (Yes, else OK,
// else the first); otherwise as closed (mrNone), so that a window command stops at its first question.
class TSweepDialogHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
        m_requests.push_back(request);
        TDialogAnswer answer;
        answer.editValue = request.editValue;
        if (!affirm)
            return answer;
        for (const int wanted : {mrYes, mrOk})
            for (const TDialogButton& button : request.buttons)
                if (button.modalResult == wanted) {
                    answer.modalResult = wanted;
                    return answer;
                }
        if (!request.buttons.empty())
            answer.modalResult = request.buttons.front().modalResult;
        return answer;
    }
    const std::vector<TDialogRequest>& requests() const { return m_requests; }
    bool affirm = false;

private:
    std::vector<TDialogRequest> m_requests;
};

// The innermost window a command has up: a dialog in its own loop, else the main window's top modal frame.
struct TWindows {
    QDialog* dialog = nullptr;
    TWindowFrame* frame = nullptr;
    QWidget* top() const { return dialog ? static_cast<QWidget*>(dialog) : frame; }
};

TWindows windowsUp(TClavoraForm& form)
{
    TWindows up;
    up.dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!up.dialog)
        if (QDialog* tracked = trackedModalForm(); tracked && tracked->isVisible())
            up.dialog = tracked;
    if (TWindowFrame* top = form.TopModalFrame(); top && top->modalLoopRunning())
        up.frame = top;
    return up;
}

// What a user sees of a long command: the moments the bars of its wait panels moved (appearing counts as a move).
// A bar moves when its filled width changes on screen: a step of a bar whose maximum is in the millions changes its
// value and shows nothing. stillSeconds is the longest stretch of the run in which no bar moved: a command over 2 s
// is fine when that stretch stays short.
class TBarWatch : public QObject
{
public:
    explicit TBarWatch(const QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~TBarWatch() override { qApp->removeEventFilter(this); }
    TBarWatch(const TBarWatch&) = delete;
    TBarWatch& operator=(const TBarWatch&) = delete;
    int moves() const { return static_cast<int>(m_moves.size()); }
    double stillSeconds(double end) const
    {
        const auto [from, to] = stillStretch(end);
        return to - from;
    }
    // Every stretch without a move of at least minSeconds, from and to (seconds of the clock), in order.
    std::vector<std::pair<double, double>> stillStretches(double end, double minSeconds) const
    {
        std::vector<std::pair<double, double>> stretches;
        double last = 0;
        for (const double at : m_moves) {
            if (at - last >= minSeconds)
                stretches.emplace_back(last, at);
            last = at;
        }
        if (end - last >= minSeconds)
            stretches.emplace_back(last, end);
        return stretches;
    }
    // The longest stretch without a move, from and to (seconds of the clock).
    std::pair<double, double> stillStretch(double end) const
    {
        std::pair<double, double> longest{0, 0};
        double last = 0;
        for (const double at : m_moves) {
            if (at - last > longest.second - longest.first)
                longest = {last, at};
            last = at;
        }
        if (end - last > longest.second - longest.first)
            longest = {last, end};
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
        m_bars[bar] = filled(*bar);
        connect(bar, &QObject::destroyed, this, [this, bar] { m_bars.erase(bar); });
        connect(bar, &QProgressBar::valueChanged, this, [this, bar] { seen(*bar); });
        moved();
        return false;
    }

private:
    static long filled(const QProgressBar& bar)
    {
        const long range = static_cast<long>(bar.maximum()) - bar.minimum();
        if (range <= 0)
            return -1; // a busy indicator
        return (static_cast<long>(bar.value()) - bar.minimum()) * bar.width() / range;
    }
    void seen(const QProgressBar& bar)
    {
        const auto at = m_bars.find(const_cast<QProgressBar*>(&bar));
        if (at == m_bars.end())
            return;
        const long now = filled(bar);
        if (now == at->second)
            return;
        at->second = now;
        moved();
    }
    void moved() { m_moves.push_back(static_cast<double>(m_clock.nsecsElapsed()) / 1e9); }
    const QElapsedTimer& m_clock;
    std::map<QProgressBar*, long> m_bars;
    std::vector<double> m_moves;
};

// One run of a command that goes through: what a driver does to a window is posted, so that the windows it opens
// in turn are seen by the poll (a timer is not run again from within its own slot). A window an action is still
// working in is left alone; each window counts the actions done on it.
// The documents the scripted desktop was asked to open.
std::vector<std::string>& openedDocuments()
{
    static std::vector<std::string> documents;
    return documents;
}

struct TRun {
    std::map<QObject*, int> steps;
    std::multiset<QObject*> working;
    std::vector<std::string> written; // the documents it opened, written outside the export folder
    void act(QWidget* window, std::function<void()> action)
    {
        ++steps[window];
        QTimer::singleShot(0, window, [this, window, action = std::move(action)] {
            working.insert(window);
            action();
            working.erase(working.find(window));
        });
    }
};

// A driver acts on the window up (answering true) or leaves it to closeWindow.
using TDriver = std::function<bool(TRun& run, const TWindows& up, int step)>;

enum class TEnd { Window, Through };

// What a tool must change: a count of the open client taken before and after its run, and the direction it must
// move in (+1 up, -1 down).
struct TEffect {
    std::function<long()> count;
    int direction = 0;
};

struct TCommand {
    std::string name;
    std::function<void(TClavoraForm&)> run;
    TEnd end = TEnd::Window;
    TDriver drive;
    bool onCopy = false; // it changes the client: it runs alone, on a copy
    TEffect effect;      // checked when set: a run that changed nothing fails its row
};

// Closes what the driver left: the import journal and the document window after it are read and closed, a choice of
// locking system or building takes the first real entry, anything else is cancelled.
void closeWindow(TRun& run, const TWindows& up)
{
    QWidget* window = up.top();
    if (up.dialog) {
        if (auto* booking = qobject_cast<TBookingForm*>(up.dialog))
            return run.act(window, [booking] { booking->EscBtn->click(); });
        if (auto* choose = qobject_cast<TKsSelForm*>(up.dialog))
            return run.act(window, [choose] {
                for (int i = 0; i < choose->Combo->count() && choose->isVisible(); ++i) {
                    choose->Combo->setCurrentIndex(i);
                    choose->OkBtn->click();
                }
                if (choose->isVisible())
                    choose->EscBtn->click();
            });
        QPointer<QDialog> dialog(up.dialog);
        return run.act(window, [dialog] {
            if (dialog)
                dialog->reject();
        });
    }
    // The document window opens the PDF written (the desktop is scripted) before it is closed.
    QPointer<TAfterPDFFrame> after(up.frame->findChild<TAfterPDFFrame*>());
    QPointer<TWindowFrame> frame(up.frame);
    run.act(window, [after, frame] {
        if (after)
            after->OpenFileBtn->click();
        if (frame)
            frame->CloseWithResult(kModalCancel);
    });
}

void menu(TClavoraForm& form, const char* item)
{
    if (QAction* action = form.menus()->item(item))
        action->trigger();
}

void page(int number)
{
    pageCallbacks().showPage(number, true);
}

// The print dialog writes a PDF, or the spreadsheet the export preselected.
bool printTo(const TWindows& up, TRun& run, int step, bool spreadsheet)
{
    TPrintSelectFrame* select = up.dialog || step > 0 ? nullptr : up.frame->findChild<TPrintSelectFrame*>();
    if (!select)
        return false;
    run.act(up.frame, [select, frame = QPointer<TWindowFrame>(up.frame), spreadsheet] {
        (spreadsheet ? select->ExcelRadio : select->PdfRadio)->click();
        if (frame)
            frame->okBtn()->click();
    });
    return true;
}

// The widget of type T in the window up, when it was not acted on yet.
template <typename T> T* firstTime(const TWindows& up, int step)
{
    if (step > 0)
        return nullptr;
    if (auto* dialog = qobject_cast<T*>(up.dialog))
        return dialog;
    return up.frame && !up.dialog ? up.frame->findChild<T*>() : nullptr;
}

TCommand opens(std::string name, std::function<void(TClavoraForm&)> run)
{
    return {std::move(name), std::move(run), TEnd::Window, {}, false, {}};
}

TCommand through(std::string name, std::function<void(TClavoraForm&)> run, TDriver drive, bool onCopy = false)
{
    return {std::move(name), std::move(run), TEnd::Through, std::move(drive), onCopy, {}};
}

// The login page's OK with no user and no password, as on a client without users.
bool loginFromPage(TClavoraForm& form)
{
    TFrameLogin& login = *LoginFrameOf(form);
    login.LoginNameCombo->setEditText({});
    login.LoginPWEd->setText({});
    login.LoginOkBtn->click();
    return shellSession().LoggedIn;
}

// The CPU time of the program's first login (its start page made and filled), beside which the relogin is reported.
double& firstLoginCpuMs()
{
    static double milliseconds = 0;
    return milliseconds;
}

double threadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The relogin's two halves, CPU ms of each run: the logout up to the login page of the client opened again, and the
// login from that page, which is what compares with the first login.
struct TReloginHalves {
    std::vector<double> logout;
    std::vector<double> login;
};

TReloginHalves& reloginHalves()
{
    static TReloginHalves halves;
    return halves;
}

// Rows of the table import: new persons, one building.
constexpr int kImportedPersons = 3000;
// Records the generator makes.
constexpr int kGenerated = 1000;

// The entrance key of the client of one key held by everyone; 0 on the other clients. Looked up once a process.
std::int32_t entranceKey()
{
    static std::int32_t key = 0;
    if (key != 0 || !MainDB)
        return key;
    TItemList ids;
    (void)MainDB->listActiveIdsOfClass(kKindKey, ids);
    for (const TItemValue id : ids)
        if (MainDB->getDisplayName(static_cast<std::int32_t>(id)) == kEntranceKey)
            return key = static_cast<std::int32_t>(id);
    return key;
}

// The pages and windows a clerk opens on the key held by everyone: its page, its history, the handover page with
// it chosen, the basket with it in, the stock overview of its locking system, the keys-and-holders window listing
// every holding, the receipt of one of its holdings and the loan overview of one of its holders, chosen in the key's
// holders grid. Both prints go through to a PDF, each on a copy: the PDF is filed with the holdings (and a holding
// without a GUID gets one), which saves the key.
std::vector<TCommand> keyCommands()
{
    std::vector<TCommand> list;
    list.push_back(opens("Key/KeyPage", [](TClavoraForm&) {
        page(pgKeys);
        (void)ShowItemInItsPage(entranceKey(), true);
    }));
    list.push_back(opens("Key/HistoryPage", [](TClavoraForm&) {
        page(pgHistory);
        ShowHistoryOf(kKindKey, entranceKey(), kEntranceKey);
    }));
    list.push_back(opens("Key/HandoverPage", [](TClavoraForm&) {
        page(pgTransfer);
        if (IPageView* transfer = PageFrame(pgTransfer)) {
            TItemList keys;
            (void)keys.add(entranceKey());
            (void)transfer->startTransfer(2, 0, 0, "", "", "", 0, &keys, "", "");
        }
    }));
    list.push_back(opens("Key/Basket", [](TClavoraForm&) {
        if (IBasketWindows* basket = TServiceSlot<IBasketWindows>::slot()) {
            (void)basket->AddRecordToBasket(entranceKey(), true);
            basket->HideBasketForm();
        }
    }));
    list.push_back(opens("Key/StockView", [](TClavoraForm&) {
        if (IHandoverWindows* handover = TServiceSlot<IHandoverWindows>::slot())
            (void)handover->ShowKeyBoxForm(
                TKeyBoxPreset{.category = kKindKey, .keySystem = MainDB->getKeySystem(entranceKey())});
    }));
    // The keys-and-holders window lists every holding of the key.
    list.push_back(opens("Key/KeysAndHolders", [](TClavoraForm& form) { menu(form, "ExportKeysAndHoldersExcel2"); }));
    list.push_back(through(
        "Key/Receipt",
        [](TClavoraForm&) {
            TOwnersInfoList holdings;
            if (holdings.loadOf(entranceKey()) && !holdings.empty())
                (void)PrintHoldingReceipt(entranceKey(), *holdings.at(holdings.count() / 2));
        },
        [](TRun& run, const TWindows& up, int step) { return printTo(up, run, step, false); }, true));
    // "Ausleihübersicht erstellen ..." of the holders grid's popup, on the row of a holder in the middle.
    list.push_back(through(
        "Key/LoanOverview",
        [](TClavoraForm& form) {
            page(pgKeys);
            (void)ShowItemInItsPage(entranceKey(), true);
            QWidget* keys = form.pageWidget(pgKeys);
            auto* holders = keys ? keys->findChild<TKeyHoldersView*>() : nullptr;
            if (!holders || !holders->OwnersGrid->model())
                return;
            const QAbstractItemModel& rows = *holders->OwnersGrid->model();
            holders->OwnersGrid->setCurrentIndex(rows.index(rows.rowCount() / 2, 0));
            holders->PrintLendControl1->trigger();
        },
        [](TRun& run, const TWindows& up, int step) { return printTo(up, run, step, false); }, true));
    return list;
}

std::vector<TCommand> commands(const fs::path& root, int sets)
{
    std::vector<TCommand> list;
    const std::vector<std::pair<const char*, int>> pages = {
        {"Buildings", pgBuildings}, {"Doors", pgDoors},       {"Cylinders", pgCylinders}, {"Groups", pgGroups},
        {"Keys", pgKeys},           {"Cabinets", pgCabinets}, {"Persons", pgPersons},     {"Transfer", pgTransfer},
        {"Limits", pgLimits},       {"History", pgHistory}};
    for (const auto& [name, number] : pages) {
        list.push_back(opens(std::string("Page") + name + "/first", [number](TClavoraForm&) { page(number); }));
        list.push_back(opens(std::string("Page") + name + "/F5", [number](TClavoraForm& form) {
            page(number);
            menu(form, "Refresh1");
        }));
    }
    // A logout and the next login, with the pages the commands before it made. The two halves are reported apart
    // (logoutCpuMs: up to the login page of the client opened again; loginCpuMs: from its OK), the login beside the
    // program's first login (firstLoginCpuMs).
    list.push_back(through(
        "Run/Relogin",
        [](TClavoraForm& form) {
            const double start = threadCpuSeconds();
            if (!Logout(form, false))
                return;
            const double loggedOut = threadCpuSeconds();
            (void)loginFromPage(form);
            reloginHalves().logout.push_back((loggedOut - start) * 1000);
            reloginHalves().login.push_back((threadCpuSeconds() - loggedOut) * 1000);
        },
        [](TRun&, const TWindows&, int) { return false; }));
    // Up to the first window.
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
        list.push_back(opens(std::string("Menu/") + item, [item](TClavoraForm& form) { menu(form, item); }));
    for (const auto& [name, number] : pages) {
        if (number == pgTransfer || number == pgLimits || number == pgHistory)
            continue;
        list.push_back(opens(std::string("Print") + name, [number](TClavoraForm& form) {
            page(number);
            menu(form, "Print1");
        }));
    }

    // Through to the file written: every list print as a PDF, the list exports as spreadsheets.
    for (const auto& [name, number] : pages) {
        if (number == pgGroups || number == pgCabinets || number == pgTransfer)
            continue; // these pages print no list
        list.push_back(through(
            std::string("Run/PrintPdf") + name,
            [number](TClavoraForm& form) {
                page(number);
                menu(form, "Print1");
            },
            [](TRun& run, const TWindows& up, int step) { return printTo(up, run, step, false); }));
    }
    for (const char* item : {"ExportDoors1", "ExportKeys1", "ExportPersons1"})
        list.push_back(through(
            std::string("Run/") + item, [item](TClavoraForm& form) { menu(form, item); },
            [](TRun& run, const TWindows& up, int step) { return printTo(up, run, step, true); }));
    for (const bool print : {false, true})
        list.push_back(through(
            print ? "Run/KeysAndHoldersPdf" : "Run/KeysAndHoldersXlsx",
            [](TClavoraForm& form) { menu(form, "ExportKeysAndHoldersExcel2"); },
            [print](TRun& run, const TWindows& up, int step) {
                if (printTo(up, run, step, false))
                    return true;
                auto* frame = firstTime<TKeysAndHoldersFrame>(up, step);
                if (!frame)
                    return false;
                run.act(up.frame, [frame, print, host = QPointer<TWindowFrame>(up.frame)] {
                    (print ? frame->PrintBtn : frame->ExportBtn)->click();
                    if (host)
                        host->CloseWithResult(kModalCancel);
                });
                return true;
            }));
    list.push_back(through(
        "Run/DBExport", [](TClavoraForm& form) { menu(form, "DBExport1"); },
        [](TRun& run, const TWindows& up, int step) {
            auto* window = firstTime<TDBExportForm>(up, step);
            if (!window)
                return false;
            run.act(window, [window] {
                window->SaveBtn->click();
                if (window->isVisible())
                    window->reject();
            });
            return true;
        }));
    list.push_back(through(
        "Run/InventoryTemplate", [](TClavoraForm& form) { menu(form, "ExportInventoryTemplate1"); },
        [](TRun&, const TWindows&, int) { return false; }));

    // The commands that change the client, each alone on a copy of it.
    const std::string plan = (root / ("plan" + std::to_string(sets) + ".kwd")).string();
    list.push_back(through(
        "Run/ImportKWD", [](TClavoraForm& form) { menu(form, "ImportKWD1"); },
        [plan](TRun& run, const TWindows& up, int step) {
            auto* open = step == 0 ? qobject_cast<QFileDialog*>(up.dialog) : nullptr;
            if (!open)
                return false;
            run.act(open, [open, plan] {
                // Typed into the name field, as a user does.
                if (auto* name = open->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(QString::fromStdString(plan));
                QMetaObject::invokeMethod(open, "accept");
            });
            return true;
        },
        true));
    list.push_back(through(
        "Run/ImportPersons", [](TClavoraForm& form) { menu(form, "ImportPersons1"); },
        [](TRun& run, const TWindows& up, int step) {
            auto* window = firstTime<TImportForm>(up, step);
            if (!window)
                return false;
            run.act(window, [window] {
                window->OpenBtn->click();
                window->CheckBtn->click();
                window->ImportBtn->click();
                if (window->isVisible())
                    window->reject();
            });
            return true;
        },
        true));
    list.push_back(through(
        "Run/GeneratorDoors",
        [](TClavoraForm& form) {
            // The generator's window stays beside the main window (not modal): it is driven here.
            page(pgDoors);
            menu(form, "RandomData1");
            TDemoDataForm* window = demoDataForm();
            if (!window || !window->isVisible())
                return;
            window->CntEd->setText(QString::number(kGenerated));
            window->NameEd->setText("Tür");
            window->OkBtn->click();
            window->EscBtn->click();
        },
        [](TRun&, const TWindows&, int) { return false; }, true));
    for (const bool keys : {false, true})
        list.push_back(through(
            keys ? "Run/RenameKeys" : "Run/RenamePersons",
            [keys](TClavoraForm& form) {
                page(keys ? pgKeys : pgPersons);
                menu(form, "MassRename1");
            },
            [keys](TRun& run, const TWindows& up, int step) {
                auto* window = firstTime<TRenameForm>(up, step);
                if (!window)
                    return false;
                run.act(window, [window, keys] {
                    (keys ? window->RenameKeysBtn : window->RenamePersonsBtn)->click();
                    if (window->isVisible())
                        window->EscBtn->click();
                });
                return true;
            },
            true));
    // Every special function through to its end, its choices answered: the plan's locking system (or building) and
    // for the moves the second one; each must change its count of the client.
    const auto active = [](std::uint8_t kind) {
        return [kind] { return MainDB ? static_cast<long>(MainDB->countActive(kind)) : -1L; };
    };
    const auto activeWith = [](std::uint8_t kind, std::function<bool(TMiniDB&, std::int32_t)> test) {
        return [kind, test = std::move(test)] {
            if (!MainDB)
                return -1L;
            TItemList ids;
            (void)MainDB->listActiveIdsOfClass(kind, ids);
            long sum = 0;
            for (TItemValue id : ids)
                sum += test(*MainDB, static_cast<std::int32_t>(id)) ? 1 : 0;
            return sum;
        };
    };
    const auto keyDoorLinks = [] {
        if (!MainDB)
            return -1L;
        TItemList ids;
        (void)MainDB->listActiveIdsOfClass(kKindKey, ids);
        long sum = 0;
        for (TItemValue id : ids)
            sum += MainDB->countLinks(static_cast<std::int32_t>(id), kKindDoor);
        return sum;
    };
    const auto inBenchSystem = [] {
        if (!MainDB)
            return -1L;
        const std::int32_t system = KeySystemNumberOfName(kBenchSystem);
        long sum = 0;
        for (const std::uint8_t kind : {kKindDoor, kKindKey, kKindCylinder}) {
            TItemList ids;
            (void)MainDB->listActiveIdsOfClass(kind, ids);
            for (TItemValue id : ids)
                sum += MainDB->getKeySystem(static_cast<std::int32_t>(id)) == system ? 1 : 0;
        }
        return sum;
    };
    const auto secondBuilding = [] {
        return MainDB ? MainDB->findByFieldValue(kKindBuilding, "n", kSecondBuilding, true) : 0;
    };
    const auto inSecondBuilding = [secondBuilding] {
        if (!MainDB)
            return -1L;
        const std::int32_t building = secondBuilding();
        TItemList ids;
        (void)MainDB->listActiveIdsOfClass(kKindDoor, ids);
        long sum = 0;
        for (TItemValue id : ids)
            sum += MainDB->firstLink(static_cast<std::int32_t>(id), kKindBuilding) == building ? 1 : 0;
        return sum;
    };
    const struct {
        const char* name;
        QPushButton* TSpecialDeleteForm::*button;
        TEffect effect;
    } specials[] = {
        {"DeletePersonsWithoutKeys", &TSpecialDeleteForm::DeletePersonsWithoutKeysBtn, {active(kKindPerson), -1}},
        {"DeleteAllPersons", &TSpecialDeleteForm::DeleteAllPersonsBtn, {active(kKindPerson), -1}},
        {"DeleteAllKeys", &TSpecialDeleteForm::DeleteAllKeysBtn, {active(kKindKey), -1}},
        {"DeleteAllKeyIssuances",
         &TSpecialDeleteForm::DeleteAllKeyIssuancesBtn,
         {activeWith(kKindKey, [](TMiniDB& db, std::int32_t id) { return db.hasLinks(id, kKindPerson); }), -1}},
        {"DeleteAllDoors", &TSpecialDeleteForm::DeleteAllDoorsBtn, {active(kKindDoor), -1}},
        {"DeleteAllCyls", &TSpecialDeleteForm::DeleteAllCylsBtn, {active(kKindCylinder), -1}},
        {"ChangeKs", &TSpecialDeleteForm::ChangeKsBtn, {inBenchSystem, -1}},
        {"ChangeCab",
         &TSpecialDeleteForm::ChangeCabBtn,
         {activeWith(kKindKey, [](TMiniDB& db, std::int32_t id) { return db.hasLinks(id, kKindCabinet); }), 1}},
        {"AssignDoors", &TSpecialDeleteForm::AssignDoorsBtn, {inSecondBuilding, 1}},
        {"NewKeys", &TSpecialDeleteForm::NewKeysBtn, {active(kKindKey), 1}},
        {"NewCyls", &TSpecialDeleteForm::NewCylsBtn, {active(kKindCylinder), 1}},
        {"ESCyl",
         &TSpecialDeleteForm::ESCylBtn,
         {activeWith(kKindKey, [](TMiniDB& db, std::int32_t id) { return db.hasLinks(id, kKindCylinder); }), 1}},
        {"GS",
         &TSpecialDeleteForm::GSBtn,
         {[] { return MainDB ? static_cast<long>(FixMisfiledLinks(*MainDB, kKindKey, kKindCylinder, false)) : -1L; },
          -1}},
        {"MeldKeys", &TSpecialDeleteForm::MeldKeysBtn, {active(kKindKey), -1}},
        {"MeldCyls", &TSpecialDeleteForm::MeldCylsBtn, {active(kKindCylinder), -1}},
        {"MeldKeys2", &TSpecialDeleteForm::MeldKeysBtn2, {active(kKindKey), -1}},
        {"DoorsToCyls", &TSpecialDeleteForm::DoorsToCylsBtn, {active(kKindCylinder), 1}},
        {"ConvertCyls", &TSpecialDeleteForm::ConvertCylsBtn, {active(kKindCylinder), 1}},
        {"ConvertKeys", &TSpecialDeleteForm::ConvertKeysBtn, {keyDoorLinks, -1}},
        {"DelRedundantLinks", &TSpecialDeleteForm::DelRedundantLinksBtn, {keyDoorLinks, -1}}};
    for (const auto& special : specials) {
        const bool assignDoors = special.button == &TSpecialDeleteForm::AssignDoorsBtn;
        TCommand command = through(
            std::string("Run/Special/") + special.name,
            [assignDoors, secondBuilding](TClavoraForm& form) {
                // "Türen zuordnen" chooses its buildings in the object selection: the plan's building first (the
                // doors to move), then the second.
                if (assignDoors)
                    setObjectSelRunner([secondBuilding, calls = 0](TObjectSelWin& window) mutable {
                        const std::int32_t target = secondBuilding();
                        TGridCells& cells = window.Grid->cells();
                        for (int row = 0; row < cells.rowCount(); ++row) {
                            const auto id = static_cast<std::int32_t>(cells.object(0, row));
                            if (cells.isDataRow(row) && id != 0 && (calls == 0) == (id != target)) {
                                cells.setRow(row);
                                ++calls;
                                return TObjectSelWin::kResultOk;
                            }
                        }
                        return TObjectSelWin::kResultCancel;
                    });
                menu(form, "SpecialFunctions1");
                if (assignDoors)
                    setObjectSelRunner({});
            },
            [member = special.button](TRun& run, const TWindows& up, int step) {
                if (auto* window = firstTime<TSpecialDeleteForm>(up, step)) {
                    run.act(window, [window, member] {
                        QPushButton* button = window->*member;
                        for (int i = 0; i < window->PageControl->count(); ++i)
                            if (window->PageControl->widget(i)->isAncestorOf(button))
                                window->PageControl->setCurrentIndex(i);
                        button->click();
                        if (window->isVisible())
                            window->CloseBtn->click();
                    });
                    return true;
                }
                // The reassignment moves the plan's locking system to the second one.
                if (auto* tool = firstTime<TKsToolForm>(up, step)) {
                    run.act(tool, [tool] {
                        ComboSelectObject(tool->KsOldCombo, KeySystemNumberOfName(kBenchSystem), 0);
                        ComboSelectObject(tool->KsNewCombo, KeySystemNumberOfName(kSecondSystem), 0);
                        tool->ChangeBtn->click();
                        if (tool->isVisible())
                            tool->EscBtn->click();
                    });
                    return true;
                }
                // The cabinet tool puts the plan's keys into the one cabinet.
                if (auto* tool = firstTime<TCabinetToolForm>(up, step)) {
                    run.act(tool, [tool] {
                        ComboSelectObject(tool->KsCombo, KeySystemNumberOfName(kBenchSystem), 0);
                        for (int i = 0; i < tool->CabCombo->count(); ++i)
                            if (tool->CabCombo->itemData(i).toLongLong() != 0) {
                                tool->CabCombo->setCurrentIndex(i);
                                break;
                            }
                        tool->ChangeBtn->click();
                        if (tool->isVisible())
                            tool->EscBtn->click();
                    });
                    return true;
                }
                return false;
            },
            true);
        command.effect = special.effect;
        list.push_back(std::move(command));
    }
    // "Delete all keys" cancelled by its wait panel's Cancel a quarter through the returns of a key held by many (the
    // bar gives each key a share as large as its holdings, so that the key held by many has most of it): the change
    // is dropped, nothing saved. Where no key is held by many, the run goes through.
    for (const TCommand& command : list)
        if (command.name == "Run/Special/DeleteAllKeys") {
            TCommand cancel = command;
            cancel.name += "Cancel";
            cancel.effect = {};
            cancel.run = [start = command.run](TClavoraForm& form) {
                const double at = quarterThroughTheKeyHeldByMost();
                QTimer watch;
                QObject::connect(&watch, &QTimer::timeout, [&watch, at] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        for (TWaitPanel* panel : top->findChildren<TWaitPanel*>())
                            if (QPushButton* button = panel->cancelButton();
                                at > 0 && button && panel->isVisible() && button->isVisible() &&
                                panel->progressMax() > 0 && panel->progressPos() >= at * panel->progressMax()) {
                                watch.stop();
                                button->click();
                                return;
                            }
                });
                watch.start(20);
                start(form);
            };
            list.push_back(std::move(cancel));
            break;
        }
    return list;
}

double fileMegabytes(const std::string& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<double>(size) / (1024.0 * 1024.0);
}

double folderMegabytes(const fs::path& folder)
{
    double sum = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            sum += fileMegabytes(entry.path().string());
    return sum;
}

// Runs the command once. A window command's first modal window is closed as soon as its loop runs and the time to
// it answered; a command that goes through has its windows driven and the time until it returned answered.
// writtenMegabytes: the size of the files it wrote.
double runOnce(TClavoraForm& form, const TCommand& command, TSweepDialogHost& dialogs, const fs::path& outFolder,
               double& writtenMegabytes, double& stillSeconds, int& barMoves)
{
    std::error_code error;
    fs::remove_all(outFolder, error);
    fs::create_directories(outFolder, error);
    const std::size_t dialogsSeen = dialogs.requests().size();
    dialogs.affirm = command.end == TEnd::Through;
    auto run = std::make_shared<TRun>();
    const std::size_t openedBefore = openedDocuments().size();
    QElapsedTimer clock;
    clock.start();
    const TBarWatch bars(clock);
    double shownAt = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&, run] {
        const TWindows up = windowsUp(form);
        QWidget* window = up.top();
        if (!window)
            return;
        if (shownAt < 0)
            shownAt = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (command.end == TEnd::Window) {
            if (up.frame)
                up.frame->CloseWithResult(kModalCancel);
            else
                up.dialog->reject();
            return;
        }
        if (run->working.count(window))
            return;
        const int step = run->steps[window];
        if (!(command.drive && command.drive(*run, up, step)) && step < 3)
            closeWindow(*run, up);
    });
    poll.start(2);
    clock.start();
    command.run(form);
    const double done = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    poll.stop();
    // Actions posted to windows that stay (hidden) run now, while the run's state is alive.
    QCoreApplication::processEvents();
    dialogs.affirm = false;
    for (auto it = openedDocuments().begin() + static_cast<std::ptrdiff_t>(openedBefore); it != openedDocuments().end();
         ++it)
        if (std::find(run->written.begin(), run->written.end(), *it) == run->written.end())
            run->written.push_back(*it);
    const double end = command.end == TEnd::Window && shownAt >= 0 ? shownAt : done;
    writtenMegabytes = folderMegabytes(outFolder);
    for (const std::string& file : run->written)
        writtenMegabytes += fileMegabytes(file);
    if (const char* verbose = std::getenv("CLAVORA_SWEEP_VERBOSE"); verbose && *verbose) {
        for (std::size_t i = dialogsSeen; i < dialogs.requests().size(); ++i)
            std::fprintf(stderr, "%s: %s\n", command.name.c_str(), dialogs.requests()[i].text.c_str());
        for (const std::string& file : run->written)
            std::fprintf(stderr, "%s: wrote %s\n", command.name.c_str(), file.c_str());
        if (command.end == TEnd::Through && MainDB)
            std::fprintf(stderr, "%s: doors %d, keys %d, persons %d, cylinders %d\n", command.name.c_str(),
                         MainDB->countActive(kKindDoor), MainDB->countActive(kKindKey),
                         MainDB->countActive(kKindPerson), MainDB->countActive(kKindCylinder));
        // The longest stretch without a moving bar, also on the monotonic clock (where a profiler's samples are).
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const double started = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 -
                               static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const auto [from, to] = bars.stillStretch(end);
        std::fprintf(stderr, "%s: still %.3f s from %.3f s to %.3f s (monotonic %.3f to %.3f)\n", command.name.c_str(),
                     to - from, from, to, started + from, started + to);
        // CLAVORA_SWEEP_STILL_MS lists every stretch at least that long, to find each one in a profile.
        if (const char* least = std::getenv("CLAVORA_SWEEP_STILL_MS"); least && *least)
            for (const auto& [at, until] : bars.stillStretches(end, std::atof(least) / 1000))
                std::fprintf(stderr, "%s: still %.3f s from %.3f s to %.3f s (monotonic %.3f to %.3f)\n",
                             command.name.c_str(), until - at, at, until, started + at, started + until);
    }
    stillSeconds = bars.stillSeconds(end);
    barMoves = bars.moves();
    return end;
}

// The main thread's CPU time, as the benchmark's CPU column counts it.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

int envNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// The file a process of commands names the command it is running in, so that the process watching it can tell
// which command hung or failed and go on with the next.
fs::path runningFile(const fs::path& root)
{
    return root / "running";
}

// Runs a command and reports it: up to runs times while one run takes less than repeatBelow seconds (its time and
// CPU the medians of the runs), with its own peak memory.
void measure(benchmark::State& state, TClavoraForm& form, TSweepDialogHost& dialogs, const TCommand& command,
             const std::string& name, int runs, double repeatBelow, double clientMegabytes, const fs::path& running,
             const fs::path& outFolder)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    double peak = 0;
    double base = 0;
    double written = 0;
    std::vector<double> stills;
    int barMoves = 0;
    const bool checked = static_cast<bool>(command.effect.count);
    const long before = checked ? command.effect.count() : 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            std::ofstream(running, std::ios::trunc) << name << "#" << run;
            // Each run's peak is its own: the windows earlier commands closed are deleted (no event loop runs here
            // to do it) and what they freed is handed back first.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            bench::releaseFreedMemory();
            (void)bench::resetPeakMemory();
            if (run == 0)
                base = bench::statusMegabytes("VmRSS");
            const double cpuStart = threadCpuSeconds();
            double still = 0;
            walls.push_back(runOnce(form, command, dialogs, outFolder, written, still, barMoves));
            stills.push_back(still);
            cpus.push_back(threadCpuSeconds() - cpuStart);
            peak = std::max(peak, bench::statusMegabytes("VmHWM"));
            if (walls.back() >= repeatBelow)
                break;
        }
        state.SetIterationTime(median(walls));
    }
    state.counters["cpuMs"] = median(cpus) * 1000;
    state.counters["runs"] = static_cast<double>(walls.size());
    state.counters["stillMs"] = median(stills) * 1000;
    state.counters["barMoves"] = barMoves;
    state.counters["peakMB"] = peak;
    state.counters["baseMB"] = base;
    state.counters["clientMB"] = clientMegabytes;
    state.counters["peakX"] = clientMegabytes > 0 ? peak / clientMegabytes : 0;
    if (command.end == TEnd::Through)
        state.counters["fileMB"] = written;
    if (command.name.starts_with("Run/Relogin")) {
        state.counters["firstLoginCpuMs"] = firstLoginCpuMs();
        state.counters["logoutCpuMs"] = median(std::exchange(reloginHalves().logout, {}));
        state.counters["loginCpuMs"] = median(std::exchange(reloginHalves().login, {}));
        if (!shellSession().LoggedIn)
            state.SkipWithError("the login after the logout failed");
    }
    if (!checked)
        return;
    // A tool that stopped at a question, or found nothing to do, timed a scan: its row fails.
    const long after = command.effect.count();
    state.counters["before"] = static_cast<double>(before);
    state.counters["after"] = static_cast<double>(after);
    if (before < 0 || (after - before) * command.effect.direction <= 0)
        state.SkipWithError(
            ("changed nothing: " + std::to_string(before) + " before, " + std::to_string(after) + " after").c_str());
}

void registerSweep(TClavoraForm& form, TSweepDialogHost& dialogs, const std::vector<TCommand>& commands, int sets,
                   double clientMegabytes, const fs::path& root, const fs::path& outFolder)
{
    // A command that leaves the client as it was may run more than once; a page's first visit is first only once.
    const int runs = std::max(1, envNumber("CLAVORA_SWEEP_RUNS", 1));
    const double repeatBelow = envNumber("CLAVORA_SWEEP_REPEAT_MS", 1000) / 1000.0;
    for (const TCommand& command : commands) {
        const std::string name = command.name + "/" + std::to_string(sets);
        const bool firstVisit = command.name.ends_with("/first") || command.name.find("/first/") != std::string::npos;
        const int times = command.onCopy || firstVisit ? 1 : runs;
        benchmark::RegisterBenchmark(name.c_str(),
                                     [&form, &dialogs, command, name, times, repeatBelow, clientMegabytes,
                                      running = runningFile(root), outFolder](benchmark::State& state) {
                                         measure(state, form, dialogs, command, name, times, repeatBelow,
                                                 clientMegabytes, running, outFolder);
                                     })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

// The files the table import reads: new persons of one building, and the profile that maps their columns.
fs::path writeImportFiles(const fs::path& folder)
{
    fs::create_directories(folder);
    std::string rows = "Name;Abteilung;Nr.;Gebäude;Bemerkung\r\n";
    for (int i = 0; i < kImportedPersons; ++i)
        rows += "Import, Person " + std::to_string(i) + ";Technik;" + std::to_string(900000 + i) + ";Haus A;\r\n";
    bench::writeFile(folder / "persons.csv", rows);
    bench::writeFile(folder / "persons.ipo", "DataFileName=persons.csv\r\nContainsColumnHeader=1\r\n"
                                             "PrimaryContentClass=5\r\nKeySystemID=0\r\nBuildingID=0\r\n"
                                             "Fields=166;169;170;171;172;\r\n");
    return folder / "persons.ipo";
}

// The program's file dialogs answer with a file in the export folder (the proposed name) or the import profile, and
// nothing is handed to the desktop.
void scriptFileDialogs(const fs::path& outFolder, const fs::path& profile)
{
    const auto inExportFolder = [outFolder](const std::string& proposed) {
        const std::string name = fs::path(proposed).filename().string();
        return (outFolder / (name.empty() ? std::string("Liste.xlsx") : name)).string();
    };
    setPrintSelectExportChooser(inExportFolder);
    setKeysAndHoldersExportChooser(inExportFolder);
    dbExportFileChooser() = inExportFolder;
    inventoryDialogs().saveSheet = inExportFolder;
    importFileDialogs().open = [profile](const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>(profile.string());
    };
    TDesktopServices& desktop = desktopServices();
    desktop.openAddress = [](const std::string& address) {
        openedDocuments().push_back(address);
        return true;
    };
    desktop.exploreFolder = [](const std::string&) { return true; };
    desktop.exploreSelectFile = [](const std::string&) { return true; };
}

// Starts the program on the client in data, logs in and runs the commands.
void runProgram(const fs::path& root, const fs::path& data, int sets, const std::vector<TCommand>& list)
{
    gPgmSet.dataPath.clear();
    resetSettingsStores();
    resetClientRegister();
    runFlags() = {};
    resetProgramFileSections();
    TSweepDialogHost dialogs;
    PgmParams() = TPgmParams({"datapath=" + data.string() + "/", "multistart"});
    (void)RunClavora(PgmParams(), [&](TMainProgramHooks& hooks) {
        hooks.createMainWindow = [&dialogs, make = hooks.createMainWindow] {
            make();
            setDialogHost(&dialogs);
        };
        hooks.runMessageLoop = [&root, sets, &dialogs, &list] {
            TClavoraForm* form = ClavoraMainWindow();
            if (!form)
                return 1;
            const double cpuStart = threadCpuSeconds();
            if (!loginFromPage(*form)) {
                std::fprintf(stderr, "the login failed\n");
                return 1;
            }
            firstLoginCpuMs() = (threadCpuSeconds() - cpuStart) * 1000;
            if (const char* verbose = std::getenv("CLAVORA_SWEEP_VERBOSE"); verbose && *verbose) {
                for (const TDialogRequest& request : dialogs.requests())
                    std::fprintf(stderr, "start: %s\n", request.text.c_str());
                std::fprintf(stderr, "read-only %d, may print %d\n", DataReadOnly ? 1 : 0,
                             gUserAuth && !gUserAuth->RightDenied(UserCanPrint) ? 1 : 0);
            }
            const fs::path out = root / ("out" + std::to_string(sets));
            scriptFileDialogs(out, root / ("in" + std::to_string(sets)) / "persons.ipo");
            // The client's own memory, without what the start-up allocated and freed again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            bench::releaseFreedMemory();
            const double client = bench::statusMegabytes("VmRSS");
            registerSweep(*form, dialogs, list, sets, client, root, out);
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

std::string readRunning(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

// Runs work in a child process with an application of its own; false when it failed or hung. The child is stopped
// when the file running has not named a new run for timeoutSeconds (or, without it, when the whole work took that
// long); the run it names then, if any, is reported as stopped or failed.
bool inChild(const std::string& what, int timeoutSeconds, const std::function<bool()>& work,
             const fs::path& running = {})
{
    std::error_code error;
    if (!running.empty())
        fs::remove(running, error);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        char name[] = "bench_app_sweep";
        char* qtArgv[] = {name, nullptr};
        QApplication app(qtArgc, qtArgv);
        InstallSubsystems();
        const bool ok = work();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    QElapsedTimer clock;
    clock.start();
    std::string current;
    const auto runName = [&] {
        const std::string text = current.substr(0, current.find('#'));
        return text.empty() ? what : text;
    };
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (!running.empty())
            if (std::string now = readRunning(running); now != current) {
                current = std::move(now);
                clock.restart();
            }
        if (clock.elapsed() > timeoutSeconds * 1000LL) {
            ::kill(child, SIGKILL);
            (void)::waitpid(child, &status, 0);
            std::printf("%s: stopped after %d s\n", runName().c_str(), timeoutSeconds);
            std::fflush(stdout);
            return false;
        }
        ::usleep(100 * 1000);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (!running.empty())
        current = readRunning(running);
    if (WIFSIGNALED(status))
        std::printf("%s: failed, signal %d\n", runName().c_str(), WTERMSIG(status));
    else
        std::printf("%s: failed, exit code %d\n", runName().c_str(), WEXITSTATUS(status));
    std::fflush(stdout);
    return false;
}

void sweep(const fs::path& root, int sets, TClient client)
{
    const std::string suffix = clientSuffix(client);
    std::string folderName = "data" + std::to_string(sets) + suffix;
    std::replace(folderName.begin(), folderName.end(), '/', '-');
    const fs::path data = root / folderName;
    const fs::path made = data / "made";
    if (!fs::exists(made) && !inChild("client" + suffix + "/" + std::to_string(sets), 7200, [&] {
            return makeClient(data, root, sets, client) && std::ofstream(made).good();
        })) {
        std::fprintf(stderr, "the client%s of %d sets could not be made\n", suffix.c_str(), sets);
        return;
    }
    (void)writeImportFiles(root / ("in" + std::to_string(sets)));
    const char* only = std::getenv("CLAVORA_SWEEP_ONLY");
    const std::regex wanted(only && *only ? only : ".");
    std::vector<TCommand> kept;
    std::vector<TCommand> changing;
    std::vector<TCommand> all = commands(root, sets);
    if (client == TClient::OneKey)
        for (TCommand& command : keyCommands())
            all.push_back(std::move(command));
    for (TCommand& command : all) {
        // The client of one key held by everyone runs the special functions, the tools that change holdings
        // in bulk, opens the pages and windows of that key, and writes the keys-and-holders list of all its
        // holdings.
        if (client == TClient::OneKey) {
            if (!command.name.starts_with("Run/Special/") && !command.name.starts_with("Key/") &&
                !command.name.starts_with("Run/KeysAndHolders"))
                continue;
            command.name += suffix;
        }
        // The client of five keys a holder opens the pages and logs in again.
        if (client == TClient::FiveKeys) {
            if (!command.name.starts_with("Page") && command.name != "Run/Relogin")
                continue;
            command.name += suffix;
        }
        if (std::regex_search(command.name, wanted))
            (command.onCopy ? changing : kept).push_back(std::move(command));
    }
    const int timeout = envNumber("CLAVORA_SWEEP_TIMEOUT", 600);
    const fs::path running = runningFile(root);
    // A command that hangs or brings its process down is reported; the commands after it run in a new process.
    for (std::size_t next = 0; next < kept.size();) {
        const std::vector<TCommand> rest(kept.begin() + static_cast<std::ptrdiff_t>(next), kept.end());
        if (inChild(
                "the commands/" + std::to_string(sets), timeout,
                [&] {
                    runProgram(root, data, sets, rest);
                    return true;
                },
                running))
            break;
        const std::string last = readRunning(running);
        const auto failed = std::find_if(rest.begin(), rest.end(), [&](const TCommand& command) {
            return last.rfind(command.name + "/" + std::to_string(sets) + "#", 0) == 0;
        });
        if (failed == rest.end())
            break; // before the first command: the rest would fail alike
        next += static_cast<std::size_t>(failed - rest.begin()) + 1;
    }
    const fs::path copy = root / ("copy" + std::to_string(sets));
    for (const TCommand& command : changing)
        (void)inChild(
            command.name + "/" + std::to_string(sets), timeout,
            [&] {
                std::error_code error;
                fs::remove_all(copy, error);
                fs::copy(data, copy, fs::copy_options::recursive, error);
                if (error)
                    return false;
                runProgram(root, copy, sets, {command});
                return true;
            },
            running);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // CLAVORA_SWEEP_FOLDER keeps the clients in that folder, and a later run with it uses the clients made there.
    const char* keptFolder = std::getenv("CLAVORA_SWEEP_FOLDER");
    std::optional<bench::BenchFolder> temporary;
    if (!keptFolder || !*keptFolder)
        temporary.emplace("sweep");
    const fs::path root = temporary ? temporary->path() : fs::path(keptFolder);
    bench::programSandbox(root, CLAVORA_SOURCE_DIR);
    // The program runs once per process as it does for a user: the client of each size is made in a process of
    // its own, the commands that leave it as it was run in one more, and each that changes it alone on a copy.
    for (const int sets : sweepSizes())
        for (const TClient client : sweepClients())
            sweep(root, sets, client);
    benchmark::Shutdown();
    return 0;
}
