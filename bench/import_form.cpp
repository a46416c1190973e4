// The table import window on handover rows all of one key, as a clerk runs it: the table loaded through the window,
// its check and its run, each row shown and marked in the window's grid. Beside BM_ImportHandoverRows
// (store_logs.cpp), the store's own work on the same rows, the difference is the window's share.
#include "BenchClient.h"
#include "foundation/MessagePump.h"
#include "foundation/ServiceSlots.h"
#include "foundation/ui/QtMessagePump.h"
#include "foundation/ui/WaitPanelUnit.h"
#include "handover/ImportTransferExecution.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "import/ui/ImportForm.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "tables/ExcelUnit.h"
#include "tables/FieldCatalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

namespace
{

namespace fs = std::filesystem;

const bench::BenchFolder g_benchFolder("importform");

// Every question of the run answered with its affirmative button (Yes, else OK).
class TYesHost : public IDialogHost
{
public:
    TDialogAnswer execute(const TDialogRequest& request) override
    {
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
};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_import_form";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QApplication(argc, argv);
        // As in the program: the wait panel's bar lets the window paint through the message pump.
        installQtMessagePump();
        return made;
    }();
    return *app;
}

// Key K (stock n) issued once to each of n persons from a table, through the import window: checkMs the check,
// runMs the import (the time reported).
void BM_ImportFormHandoverRows(benchmark::State& state)
{
    (void)application();
    const int n = static_cast<int>(state.range(0));
    double checkMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            bench::OpenClient client(g_benchFolder.path() / "client", "i=1,c=12\r\ni=2,c=1\r\n");
            TYesHost yes;
            const TScopedDialogHost answers(&yes);
            TMiniDB& db = client.db;
            const std::int32_t key = db.newNamedRecord(kKindKey, "K", "");
            db.setField(key, "cnt", std::to_string(n));
            db.setField(key, "total", std::to_string(n));
            std::string csv = "Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n";
            {
                TUpdateBracket update(db);
                for (int i = 1; i <= n; ++i) {
                    const std::string name = "Person " + std::to_string(i);
                    (void)db.newNamedRecord(kKindPerson, name, "");
                    csv += "K;" + name + ";20.02.2025;;Ausgabe;1\r\n";
                }
            }
            db.flushCacheAndSaveDB();
            const fs::path catalogueFile = client.folder() / "System/Fields.csv";
            bench::writeFile(catalogueFile,
                             "\xEF\xBB\xBF"
                             "Class\tClassName\tRefClass\tField\tDB Field\tCheck\tDocVar\tStatus\tID\t\r\n"
                             "4\tKey\t0\tBezeichnung\tn\t\t\t\t147\r\n"
                             "5\tPerson\t0\tName\tn\t\t\t\t166\r\n"
                             "15\tHandover\t4\tSchlüssel\t(LonelyRef)\tname:n\t\t\t191\r\n"
                             "15\tHandover\t5\tPerson\t(LonelyRef)\tname:n\t\t\t195\r\n"
                             "15\tHandover\t0\tAusgabe\ttransdate\t\t\tvirtual\t181\r\n"
                             "15\tHandover\t0\tRückgabe\tbackdate\t\t\tvirtual\t182\r\n"
                             "15\tHandover\t0\tArt\ttranstype\t\t\tvirtual\t184\r\n"
                             "15\tHandover\t0\tAnzahl\ttranscnt\t\t\tvirtual\t188\r\n");
            (void)LoadFieldCatalogueFile(FieldCatalogue, catalogueFile.string(), true);
            InstallHandoverRows();
            TScopedService<IImportTransfers> imports(&importTransfersService());
            bench::writeFile(client.folder() / "handovers.csv", csv);
            const fs::path profile = client.folder() / "handovers.ipo";
            bench::writeFile(profile, "DataFileName=handovers.csv\r\nContainsColumnHeader=1\r\nDateFormat=DD.MM.YYYY"
                                      "\r\nPrimaryContentClass=15\r\nKeySystemID=0\r\nBuildingID=0\r\n"
                                      "Fields=191;195;181;182;184;188;\r\n");
            importFileDialogs().open = [profile](const std::string&, const std::string&, const std::string&) {
                return std::optional<std::string>(profile.string());
            };
            TImportForm* form = importForm();
            (void)form->PrepareImportForm(true);
            form->resize(900, 600);
            form->show();
            form->OpenBtn->click();
            QApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            form->CheckBtn->click();
            checkMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (!form->ImportBtn->isEnabled())
                state.SkipWithError("the check refused the table");
            state.ResumeTiming();
            form->ImportBtn->click();
            state.PauseTiming();
            if (db.getField(key, "cnt") != "0")
                state.SkipWithError("not every row was issued");
            form->hide();
            form->model().clearTable();
            form->model().clearMapping();
            resetImportFileDialogs();
            setImportRowKindStep(kKindHandover, {});
        }
        state.ResumeTiming();
    }
    state.counters["checkMs"] = checkMs;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ImportFormHandoverRows)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

namespace
{

// A workbook of n rows opened in the import window, as a clerk opens it: panelMs is how long the window stood
// unchanged before a wait panel showed over it (the whole load when none did), stillMs the longest time without a
// message pump (the window neither painted nor answered), the load's own time the one reported.
TMessagePumpFn g_qtPump = nullptr;
QElapsedTimer g_loadClock;
qint64 g_lastPumpNs = 0;
qint64 g_longestStillNs = 0;
qint64 g_panelNs = -1;

void watchingPump()
{
    const qint64 now = g_loadClock.nsecsElapsed();
    g_longestStillNs = std::max(g_longestStillNs, now - g_lastPumpNs);
    if (g_panelNs < 0)
        for (QWidget* window : QApplication::topLevelWidgets())
            for (const TWaitPanel* panel : window->findChildren<TWaitPanel*>())
                if (panel->isVisible())
                    g_panelNs = now;
    g_qtPump();
    g_lastPumpNs = g_loadClock.nsecsElapsed();
}

void BM_ImportFormOpensALargeWorkbook(benchmark::State& state)
{
    (void)application();
    const int n = static_cast<int>(state.range(0));
    const fs::path workbook = g_benchFolder.path() / "large.xlsx";
    fs::create_directories(workbook.parent_path());
    TSheetRows rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({"Nachname" + std::to_string(i) + ", Vorname", "Abteilung " + std::to_string(i % 13),
                        std::to_string(10000 + i), "Haus A"});
    if (!saveSheetRows(rows, workbook.string(), kSheetFormatOoxml)) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    importFileDialogs().open = [workbook](const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>(workbook.string());
    };
    TImportForm* form = importForm();
    (void)form->PrepareImportForm(true);
    form->resize(900, 600);
    form->show();
    installWaitPanelFactory(form);
    g_qtPump = messagePump();
    setMessagePump(&watchingPump);
    double panelMs = 0;
    double stillMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form->model().clearTable();
        QApplication::processEvents();
        g_longestStillNs = 0;
        g_panelNs = -1;
        g_loadClock.start();
        g_lastPumpNs = 0;
        state.ResumeTiming();
        form->OpenBtn->click();
        state.PauseTiming();
        const qint64 total = g_loadClock.nsecsElapsed();
        g_longestStillNs = std::max(g_longestStillNs, total - g_lastPumpNs);
        panelMs = static_cast<double>(g_panelNs < 0 ? total : g_panelNs) / 1e6;
        stillMs = static_cast<double>(g_longestStillNs) / 1e6;
        if (form->model().fileName() != workbook.string())
            state.SkipWithError("the workbook was not loaded");
        state.ResumeTiming();
    }
    setMessagePump(g_qtPump);
    setWaitPanelFactory({});
    form->hide();
    form->model().clearTable();
    resetImportFileDialogs();
    state.counters["panelMs"] = panelMs;
    state.counters["stillMs"] = stillMs;
}
BENCHMARK(BM_ImportFormOpensALargeWorkbook)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
