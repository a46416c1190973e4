// The pages of the running program on the largest record of a client: one key (the entrance key) that every person
// holds or held. The main window is built by the program's own start-up (offscreen) and logged in; each benchmark
// drives a page as a clerk does.
// - BM_HistoryPageOfAKeyHeldByMany/n: the key's history page filled (FillHistory, as the keys page's history button
//   runs it) for a key that n persons were each issued and given back once: 2n handover lines, the issues first.
//   Goal: at most 5x from 2,000 to 8,000.
// - BM_HandoverPageOfAKeyHeldByMany/n: an issue of the key held by n persons to one more person and its return, as a
//   clerk does them: "Ausgeben" on the keys page, the new holder chosen on the handover page, "Ausführen"; then the
//   holding taken back from the keys page and "Ausführen" again. Its time is what the clerk waits without a moving
//   bar: the buttons "Ausgeben" and "Rücknahme" whole, with the lists of persons their combos get (buttonsMs,
//   buttonsCpuMs), and the pages' share of each "Ausführen" (the store's handover runs under the panel and is
//   reported as storeMs; cycleMs is the whole). Goals: at most 5x from 6,000 to 24,000 and under 0.3 s at 24,000;
//   at most 5x from 24,000 to 100,000 and the buttons under 1 s at 100,000.
// - BM_HolderSeekOfAKeyHeldByMany/n: the newcomer's name typed key by key into the seek box of the key's holders grid
//   (which narrows the grid at each key) and taken out again, on the clients of the handover benchmark from 24,000 on:
//   its time is the word's, maxKeyMs the longest wait for one key. Goal: linear in the holders, each key within a
//   click.
// - BM_NewHolderListOfAllPersons/n: the list of all persons that the handover page's owner combos and the basket's
//   new-holder combo are filled from (RecordChoiceList of every person, "-" first), on the clients of the handover
//   benchmark from 24,000 on. Goal: at most 5x from 24,000 to 100,000.
// - BM_BasketIssueOfAKeyHeldByMany/n: the key remembered in the basket and issued there to one more person, on the
//   client of the stock overview: its time is the whole, the mode button with its list of persons included, but the
//   store's handover under its panel (storeMs). Goal: at most 5x from 24,000 to 100,000.
// Every person of a client has a name of his own, as in an organisation. Each client is made and opened in a process of
// its own; CLAVORA_PAGES_ITERATIONS changes the runs of each (3), and CLAVORA_PAGES_KEEP=DIR keeps a copy of each
// client as made in DIR/data-<client>-<n>, to be opened by the program (datapath=...). A bench run, never run by CI.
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
#include "frames/ui/KeyHoldersView.h"
#include "handover/ui/FrameHistoryView.h"
#include "handover/ui/BasketGridUnit.h"
#include "handover/ui/BasketWinUnit.h"
#include "handover/ui/FrameTransferUnit.h"
#include "handover/ui/KeyBoxForm.h"
#include "platform/Folders.h"
#include "shell/DataFileActions.h"
#include "shell/FeatureServices.h"
#include "shell/FileSections.h"
#include "shell/KeySystemList.h"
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

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr const char* kEntranceKey = "Eingang";
constexpr const char* kNewcomer = "Neu";

enum class TClient { History, Handover, Stock };

std::string guidOf(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "{00000000-0000-4000-8000-%012d}", n);
    return text;
}

// A person's name as an organisation's are: surnames in no order of the records, some with umlauts, each person's
// own (a list of persons has one entry per name).
std::string personName(int i)
{
    static const char* const surnames[] = {
        "Weiß",    "Müller", "Öztürk",   "Schröder", "Bauer",   "Zimmermann", "Abt",      "Koch",   "Lange",  "Çelik",
        "Schäfer", "Becker", "Hoffmann", "Ulrich",   "Fischer", "Neumann",    "Dietrich", "Krüger", "Wagner", "Jung"};
    return std::string(surnames[static_cast<std::size_t>(i) % std::size(surnames)]) + " " + std::to_string(i);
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
            persons.push_back(db.newNamedRecord(kKindPerson, personName(i), "Anna"));
        (void)db.newNamedRecord(kKindPerson, kNewcomer, "");
    }
    if (client != TClient::History) {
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
    if (client == TClient::Stock) {
        // Beside the entrance key, every person holds a key of his own.
        const std::string date = packedDateToIsoText(todayPacked());
        TUpdateBracket update(db);
        for (std::size_t i = 0; i < persons.size(); ++i) {
            const std::int32_t own = db.newNamedRecord(kKindKey, "Raum " + std::to_string(i), "");
            db.setField(own, "cnt", "0");
            db.setField(own, "total", "1");
            TOwnersInfoList list;
            ok = ok && list.loadOf(own);
            auto holding = std::make_unique<TOwnerInfo>();
            holding->item = own;
            holding->holderType = kHolderPerson;
            holding->holderId = persons[i];
            holding->holderKey = HolderKeyOf(kHolderPerson, persons[i]);
            holding->quantity = "1";
            holding->date = date;
            holding->guid = guidOf(static_cast<int>(persons.size() + i));
            (void)list.add(std::move(holding));
            TItemList holder;
            (void)holder.add(persons[i]);
            std::string conflict;
            db.setLinks(conflict, own, kKindKey, kKindPerson, &holder, false);
            ok = ok && list.save();
        }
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

double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What the main window's wait panels stood: the program's own panel, timed from its making to its end, on the clock
// and in CPU time.
struct TPanelTimes {
    double seconds = 0;
    double cpuSeconds = 0;
};

class TTimedPanel : public IWaitPanel
{
public:
    TTimedPanel(std::unique_ptr<IWaitPanel> panel, TPanelTimes& times)
        : m_panel(std::move(panel)), m_times(times), m_cpuStart(processCpuSeconds())
    {
        m_clock.start();
    }
    ~TTimedPanel() override
    {
        m_panel.reset();
        m_times.seconds += static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
        m_times.cpuSeconds += processCpuSeconds() - m_cpuStart;
    }
    void setText(const std::string& message) override { m_panel->setText(message); }
    void addCancelButton(const std::string& caption) override { m_panel->addCancelButton(caption); }
    void setProgressMax(int n) override { m_panel->setProgressMax(n); }
    void setProgressPos(int n) override { m_panel->setProgressPos(n); }
    bool cancelled() const override { return m_panel->cancelled(); }

private:
    std::unique_ptr<IWaitPanel> m_panel;
    TPanelTimes& m_times;
    double m_cpuStart;
    QElapsedTimer m_clock;
};

// Times every panel the main window makes while it lives, the program's own panel still standing.
class TTimedProgramPanels
{
public:
    explicit TTimedProgramPanels(TPanelTimes& times) : m_programPanel(shellContext().mainWaitPanel)
    {
        shellContext().mainWaitPanel = [&times, programPanel = m_programPanel](const std::string& text) {
            std::unique_ptr<IWaitPanel> panel = programPanel ? programPanel(text) : nullptr;
            if (!panel)
                panel = openWaitPanel(text);
            return std::unique_ptr<IWaitPanel>(std::make_unique<TTimedPanel>(std::move(panel), times));
        };
    }
    ~TTimedProgramPanels() { shellContext().mainWaitPanel = m_programPanel; }
    TTimedProgramPanels(const TTimedProgramPanels&) = delete;
    TTimedProgramPanels& operator=(const TTimedProgramPanels&) = delete;

private:
    decltype(TShellContext::mainWaitPanel) m_programPanel;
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
    QWidget* keysPage = form.pageWidget(pgKeys);
    // The keys page's "Ausgeben" and the holders grid's "Rücknahme".
    auto* issueButton = keysPage ? keysPage->findChild<QToolButton*>("TransferBtn") : nullptr;
    auto* returnButton = keysPage ? keysPage->findChild<QPushButton*>("KeyReturnBtn") : nullptr;
    if (!handover || !keys || !issueButton || !returnButton || key == 0 || newcomer == 0) {
        state.SkipWithError("no pages or no records");
        return;
    }
    pageCallbacks().showPage(pgKeys, true);
    (void)keys->showItem(key);
    TPanelTimes waited;
    const TTimedProgramPanels timedPanels(waited);
    const auto apply = [handover] {
        handover->PrintCheck->setChecked(false);
        handover->BestandCheck->setChecked(false);
        handover->getSignatureCheck->setChecked(false);
        handover->TransferApplyBtn->click();
    };
    double cycles = 0;
    double cycleCpu = 0;
    double pageCpu = 0;
    double storeCpu = 0;
    std::size_t messages = dialogs.texts.size();
    const auto failed = [&state, &dialogs, &messages](const char* what) {
        for (std::size_t i = messages; i < dialogs.texts.size(); ++i)
            std::fprintf(stderr, "message: %s\n", dialogs.texts[i].c_str());
        state.SkipWithError(what);
    };
    // The buttons' time, whole: what they make the clerk wait, panel or not.
    double buttons = 0;
    double buttonsCpu = 0;
    double buttonsPanels = 0;
    const auto press = [&](QAbstractButton* button) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = processCpuSeconds();
        const double panelsBefore = waited.seconds;
        button->click();
        buttons += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        buttonsCpu += processCpuSeconds() - cpuStart;
        buttonsPanels += waited.seconds - panelsBefore;
    };
    // An issue to the newcomer and its return: false (and the benchmark skipped) when a step did not go through.
    const auto cycle = [&]() -> bool {
        // "Ausgeben" on the keys page, the newcomer chosen, "Ausführen".
        press(issueButton);
        if (handover->panel().Order->Kind != 2) {
            failed("the issue did not start");
            return false;
        }
        const int index = handover->TransferNewOwnerEd->findData(QVariant::fromValue<qlonglong>(newcomer));
        handover->TransferNewOwnerEd->setCurrentIndex(index);
        emit handover->TransferNewOwnerEd->activated(index);
        apply();
        // The newcomer's holding chosen in the key's holders grid, "Rücknahme", "Ausführen".
        if (ShowKeyHolding(key, newcomer, {}, {}, 0) != 1) {
            failed("the newcomer's holding was not found");
            return false;
        }
        press(returnButton);
        if (handover->panel().Order->Kind != 3) {
            failed("the return did not start");
            return false;
        }
        apply();
        if (LoadHoldersOf(key, newcomer, false)->count() != 0 || dialogs.texts.size() != messages) {
            failed("the handover did not go through");
            return false;
        }
        messages = dialogs.texts.size();
        return true;
    };
    // One cycle unmeasured: the pages a handover shows (the key-holders page with the holder) are made on first use.
    bool ok = cycle();
    double allButtons = 0;
    double allButtonsCpu = 0;
    for (auto _ : state) {
        if (!ok)
            break;
        waited = {};
        buttons = buttonsCpu = buttonsPanels = 0;
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = processCpuSeconds();
        ok = cycle();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpuStart;
        cycles += seconds;
        cycleCpu += cpu;
        pageCpu += cpu - waited.cpuSeconds;
        storeCpu += waited.cpuSeconds;
        allButtons += buttons;
        allButtonsCpu += buttonsCpu;
        // The panels that stood while a button ran count with the button.
        state.SetIterationTime(seconds - (waited.seconds - buttonsPanels));
        state.counters["storeMs"] = waited.seconds * 1000;
    }
    const auto perRun = [&state](double seconds) {
        return state.iterations() > 0 ? seconds * 1000 / static_cast<double>(state.iterations()) : 0;
    };
    state.counters["cycleMs"] = perRun(cycles);
    state.counters["cycleCpuMs"] = perRun(cycleCpu);
    state.counters["pageCpuMs"] = perRun(pageCpu);
    state.counters["storeCpuMs"] = perRun(storeCpu);
    state.counters["buttonsMs"] = perRun(allButtons);
    state.counters["buttonsCpuMs"] = perRun(allButtonsCpu);
    state.counters["holders"] = static_cast<double>(LoadHoldersOf(key, 0, false)->count());
}

// Types text into the box key by key (each key pressed and released), then takes it out with Backspace; the longest
// time a key took goes to maxKey (seconds).
void typeAndErase(QLineEdit* box, const QString& text, double& maxKey)
{
    const auto key = [box, &maxKey](int code, const QString& typed) {
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, typed);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, typed);
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
        maxKey = std::max(maxKey, static_cast<double>(clock.nsecsElapsed()) / 1e9);
    };
    box->setFocus();
    for (const QChar c : text)
        key(c.toUpper().unicode(), QString(c));
    for (qsizetype i = 0; i < text.size(); ++i)
        key(Qt::Key_Backspace, {});
}

void holderSeek(benchmark::State& state, TClavoraForm& form)
{
    const std::int32_t key = recordNamed(kKindKey, kEntranceKey);
    pageCallbacks().showPage(pgKeys, true);
    QWidget* keysPage = form.pageWidget(pgKeys);
    auto* holders = keysPage ? keysPage->findChild<TKeyHoldersView*>() : nullptr;
    IPageView* keys = PageFrame(pgKeys);
    if (!holders || !keys || key == 0) {
        state.SkipWithError("no keys page or no key");
        return;
    }
    (void)keys->showItem(key);
    double maxKey = 0;
    int narrowed = 0;
    for (auto _ : state) {
        typeAndErase(holders->OwnerSeekEd, QString::fromUtf8(kNewcomer), maxKey);
        state.PauseTiming();
        holders->OwnerSeekEd->setText(QString::fromUtf8(kNewcomer));
        narrowed = holders->OwnersGrid->model()->rowCount();
        holders->OwnerSeekEd->clear();
        state.ResumeTiming();
    }
    state.counters["maxKeyMs"] = maxKey * 1000;
    state.counters["rows"] = holders->OwnersGrid->model()->rowCount();
    // The newcomer holds nothing: the holders whose names hold the word, a Neumann of every twenty.
    if (narrowed == 0 || narrowed > static_cast<int>(state.range(0)) / 10 ||
        holders->OwnersGrid->model()->rowCount() != static_cast<int>(state.range(0)))
        state.SkipWithError("the seek box does not narrow the grid");
}

// The list of every person as the owner combos get it.
void newHolderList(benchmark::State& state)
{
    int entries = 0;
    for (auto _ : state) {
        const std::unique_ptr<TItemList> persons = MainDB->newIdListOfClass(kKindPerson);
        entries = RecordChoiceList(persons.get(), true, 0)->count();
    }
    state.counters["entries"] = entries;
    // "-", the holders and the newcomer.
    if (entries != static_cast<int>(state.range(0)) + 2)
        state.SkipWithError("the list does not hold every person");
}

// The stock overview as the clerk opens it from the keys page and picks "ausgegebene Schlüssel"; with multiLine
// "mehrzeilig bei mehreren Besitzern" is ticked then.
void stockOverview(benchmark::State& state)
{
    const bool multiLine = state.range(1) != 0;
    PrepareKeyBoxForm(kKindKey, kKeyBoxAllSystems, 0, "", "");
    TKeyBoxForm* form = keyBoxForm();
    form->FillCategories();
    form->FillKeySystems();
    form->FillGroups();
    form->FillBuildings();
    form->HoldersMultiLineCheck->setChecked(false);
    form->CabsMultiLineCheck->setChecked(false);
    form->selectCategory(kbIssuedKeys);
    form->setFilling(true);
    form->FillGrid(); // the reload of the data file, which the window's opening has done
    for (auto _ : state) {
        if (multiLine) {
            form->HoldersMultiLineCheck->setChecked(true);
            form->HoldersMultiLineCheckClick();
            state.PauseTiming();
            form->HoldersMultiLineCheck->setChecked(false);
            state.ResumeTiming();
        } else {
            form->SeekChange();
        }
    }
    form->setFilling(false);
    state.counters["rows"] = static_cast<double>(form->list().rows.size());
    const std::size_t persons = static_cast<std::size_t>(state.range(0));
    // Every person's own key and the entrance key; a row per holder adds the entrance key's holders.
    if (form->list().rows.size() != (multiLine ? 2 * persons : persons + 1))
        state.SkipWithError("the overview does not list every issued key");
}

// The entrance key remembered in the basket and issued to one more person there: "an eine Person ausgeben", the
// newcomer chosen, "Ausführen" (no overview printed). The holding is then taken back on the handover page, unmeasured.
void basketIssue(benchmark::State& state, TClavoraForm& form, TAffirmingHost& dialogs)
{
    const std::int32_t key = recordNamed(kKindKey, kEntranceKey);
    const std::int32_t newcomer = recordNamed(kKindPerson, kNewcomer);
    auto* handover = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
    IBasketWindows* basket = service<IBasketWindows>();
    if (!handover) {
        pageCallbacks().showPage(pgTransfer, true);
        handover = qobject_cast<TFrameTransfer*>(form.pageWidget(pgTransfer));
    }
    if (!handover || !basket || key == 0 || newcomer == 0) {
        state.SkipWithError("no pages or no records");
        return;
    }
    pageCallbacks().showPage(pgKeys, true);
    if (IPageView* keys = PageFrame(pgKeys))
        (void)keys->showItem(key);
    TPanelTimes waited;
    const TTimedProgramPanels timedPanels(waited);
    double cycleCpu = 0;
    double storeCpu = 0;
    std::size_t messages = dialogs.texts.size();
    for (auto _ : state) {
        waited = {};
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = processCpuSeconds();
        (void)basket->AddRecordToBasket(key, true);
        TBasketForm* window = BasketForm();
        if (!window) {
            state.SkipWithError("no basket window");
            break;
        }
        window->Grid->MarkAllRows();
        // The mode button fills the new-holder combo: its panels count with it.
        const double panelsBefore = waited.seconds;
        window->ModeToPersonBtn->click();
        const double modePanels = waited.seconds - panelsBefore;
        window->NewOwnerCombo->setCurrentIndex(
            window->NewOwnerCombo->findData(QVariant::fromValue<qlonglong>(newcomer)));
        window->PrintOverviewCheck->setChecked(false);
        window->PrintSingleCheck->setChecked(false);
        window->ApplyBtn->click();
        const double cycle = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpuStart;
        cycleCpu += cpu;
        storeCpu += waited.cpuSeconds;
        state.SetIterationTime(cycle - (waited.seconds - modePanels));
        state.counters["storeMs"] = (waited.seconds - modePanels) * 1000;
        const bool issued = LoadHoldersOf(key, newcomer, false)->count() == 1;
        if (!issued || dialogs.texts.size() != messages) {
            for (std::size_t i = messages; i < dialogs.texts.size(); ++i)
                std::fprintf(stderr, "message: %s\n", dialogs.texts[i].c_str());
            state.SkipWithError("the basket's issue did not go through");
            break;
        }
        // Taken back on the handover page, as the handover benchmark does.
        state.PauseTiming();
        if (ShowKeyHolding(key, newcomer, {}, {}, 3) == 1) {
            handover->PrintCheck->setChecked(false);
            handover->BestandCheck->setChecked(false);
            handover->getSignatureCheck->setChecked(false);
            handover->TransferApplyBtn->click();
        }
        messages = dialogs.texts.size();
        const bool returned = LoadHoldersOf(key, newcomer, false)->count() == 0;
        state.ResumeTiming();
        if (!returned) {
            state.SkipWithError("the holding could not be taken back");
            break;
        }
    }
    const auto perRun = [&state](double seconds) {
        return state.iterations() > 0 ? seconds * 1000 / static_cast<double>(state.iterations()) : 0;
    };
    state.counters["cycleCpuMs"] = perRun(cycleCpu);
    state.counters["storeCpuMs"] = perRun(storeCpu);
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

constexpr const char* kBasketBenchmark = "BM_BasketIssueOfAKeyHeldByMany";
constexpr const char* kListBenchmark = "BM_NewHolderListOfAllPersons";
constexpr const char* kSeekBenchmark = "BM_HolderSeekOfAKeyHeldByMany";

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
                           {"BM_HistoryPageOfAKeyHeldByMany", TClient::History, 24'000},
                           {"BM_HistoryPageOfAKeyHeldByMany", TClient::History, 100'000},
                           {"BM_HandoverPageOfAKeyHeldByMany", TClient::Handover, 6'000},
                           {"BM_HandoverPageOfAKeyHeldByMany", TClient::Handover, 24'000},
                           {"BM_HandoverPageOfAKeyHeldByMany", TClient::Handover, 100'000},
                           {"BM_StockOverviewOfAKeyHeldByMany", TClient::Stock, 24'000},
                           {"BM_StockOverviewOfAKeyHeldByMany", TClient::Stock, 100'000}};
    for (const TCase& run : cases) {
        // The stock client serves the stock overview and the basket, the handover client the list of all persons and
        // the holders' seek box from 24,000 on: made once, all run on it.
        std::vector<std::string> names{run.name};
        if (run.client == TClient::Stock)
            names.emplace_back(kBasketBenchmark);
        const bool withList = run.client == TClient::Handover && run.holders >= 24'000;
        if (withList) {
            names.emplace_back(kListBenchmark);
            names.emplace_back(kSeekBenchmark);
        }
        const std::string name = std::string(run.name) + "/" + std::to_string(run.holders);
        if (std::none_of(names.begin(), names.end(), [&](const std::string& each) {
                return std::regex_search(each + "/" + std::to_string(run.holders), wanted);
            }))
            continue;
        const fs::path data =
            root / ("data-" + std::to_string(static_cast<int>(run.client)) + "-" + std::to_string(run.holders));
        const bool ok = inChild([&] {
            if (!makeClient(data, run.holders, run.client)) {
                std::fprintf(stderr, "%s: the client could not be made\n", name.c_str());
                return false;
            }
            if (const char* keep = std::getenv("CLAVORA_PAGES_KEEP")) {
                std::error_code error;
                fs::copy(data, fs::path(keep) / data.filename(),
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
                if (error)
                    std::fprintf(stderr, "%s: not kept: %s\n", name.c_str(), error.message().c_str());
            }
            runProgram(data, [&run, iterations, withList](TClavoraForm& form, TAffirmingHost& dialogs) {
                if (run.client == TClient::History)
                    benchmark::RegisterBenchmark(run.name,
                                                 [&form](benchmark::State& state) { historyPage(state, form); })
                        ->Arg(run.holders)
                        ->Unit(benchmark::kMillisecond)
                        ->MeasureProcessCPUTime()
                        ->UseRealTime()
                        ->Iterations(iterations);
                else if (run.client == TClient::Handover) {
                    benchmark::RegisterBenchmark(
                        run.name, [&form, &dialogs](benchmark::State& state) { handoverPage(state, form, dialogs); })
                        ->Arg(run.holders)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime()
                        ->Iterations(iterations);
                    if (withList) {
                        benchmark::RegisterBenchmark(kListBenchmark,
                                                     [](benchmark::State& state) { newHolderList(state); })
                            ->Arg(run.holders)
                            ->Unit(benchmark::kMillisecond)
                            ->MeasureProcessCPUTime()
                            ->UseRealTime()
                            ->Iterations(iterations);
                        benchmark::RegisterBenchmark(kSeekBenchmark,
                                                     [&form](benchmark::State& state) { holderSeek(state, form); })
                            ->Arg(run.holders)
                            ->Unit(benchmark::kMillisecond)
                            ->MeasureProcessCPUTime()
                            ->UseRealTime()
                            ->Iterations(iterations);
                    }
                } else {
                    // The list of issued keys, then the same with a row per holder.
                    benchmark::RegisterBenchmark(run.name, [](benchmark::State& state) { stockOverview(state); })
                        ->ArgsProduct({{run.holders}, {0, 1}})
                        ->ArgNames({"", "multiLine"})
                        ->Unit(benchmark::kMillisecond)
                        ->MeasureProcessCPUTime()
                        ->UseRealTime()
                        ->Iterations(iterations);
                    benchmark::RegisterBenchmark(
                        kBasketBenchmark,
                        [&form, &dialogs](benchmark::State& state) { basketIssue(state, form, dialogs); })
                        ->Arg(run.holders)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime()
                        ->Iterations(iterations);
                }
            });
            return true;
        });
        if (!ok)
            std::fprintf(stderr, "%s: failed\n", name.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
