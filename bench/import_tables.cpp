// Import passes over tables of new key holders (all in one building) and of new keys, beside what the store itself
// takes to make the same records with the same fields and links, and a second pass over the same persons, which
// finds every row's record. The table is loaded beforehand, as the window does; the client keeps its time-travel
// log as a normal opening does.
#include "BenchClient.h"
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "shell/DataFileActions.h"
#include "tables/FieldCatalogue.h"
#include "store/CoreGlobals.h"
#include "store/HistoryBracket.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLockSet.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

constexpr std::int32_t kHouse = 40;
// Name, department, number, building.
constexpr const char* kPersonFields = "166;169;170;171;";

const bench::BenchFolder g_benchFolder("import");

const fs::path& benchFolder()
{
    return g_benchFolder.path();
}

std::string personName(int i)
{
    return "Nachname" + std::to_string(i) + ", Vorname" + std::to_string(i % 97);
}

std::string personsCsv(int n)
{
    std::string csv = "Name;Abteilung;Nr.;Gebäude\r\n";
    for (int i = 1; i <= n; ++i)
        csv += personName(i) + ";Abteilung " + std::to_string(i % 13) + ";" + std::to_string(10000 + i) + ";Haus A\r\n";
    return csv;
}

std::string keysCsv(int n)
{
    std::string csv = "Bezeichnung;Schließanlage;Anzahl\r\n";
    for (int i = 1; i <= n; ++i)
        csv += "S-" + std::to_string(i) + ";Anlage1;2\r\n";
    return csv;
}

fs::path clientFolder()
{
    return benchFolder() / "client";
}

// A fresh client with building "Haus A" and the field catalogue.
class TBenchClient : public bench::OpenClient
{
public:
    TBenchClient() : OpenClient(clientFolder(), "i=1,c=12\r\ni=2,c=1\r\ni=40,c=2,n=Haus A\r\n")
    {
        bench::writeFile(folder() / "System/Fields.csv",
                         "\xEF\xBB\xBF"
                         "Class\tClassName\tRefClass\tField\tDB Field\tCheck\tDocVar\tStatus\tID\t\r\n"
                         "4\tKey\t0\tBezeichnung\tn\t\t\t\t147\r\n"
                         "4\tKey\t0\tSchließanlage\t(ks)\t\t\t\t151\r\n"
                         "4\tKey\t0\tAnzahl\t(total)\t\t\t\t152\r\n"
                         "5\tPerson\t0\tName\tn\t\t\t\t166\r\n"
                         "5\tPerson\t0\tAbteilung\tAbt\t\t\t\t169\r\n"
                         "5\tPerson\t0\tNr.\tNr\t\t\t\t170\r\n"
                         "5\tPerson\t2\tGebäude\t(LonelyRef)\t\t\t\t171\r\n");
        ok = ok && LoadFieldCatalogueFile(catalogue, (folder() / "System/Fields.csv").string(), true);
        model = std::make_unique<TImportModel>(catalogue);
        model->prepare();
    }

    // Loads the table with its mapping, as the window does before the passes.
    bool load(int kind, const std::string& ids, const std::string& csv)
    {
        const fs::path table = benchFolder() / "table.csv";
        bench::writeFile(table, csv);
        model->selectKind(kind);
        model->setMappingFromIdList(ids);
        return model->loadTable(table.string(), true);
    }
    // One quiet import pass over the table loaded.
    bool import() { return RunImportPass(*model, false, true); }

    // The store making records under the brackets an import pass holds; make(i) makes the i-th record.
    template <class Make> bool make(int n, Make makeOne)
    {
        TWriteAccess access(db);
        TRecordLockSet locks(db);
        if (!access.held() || !locks.lockAll().empty())
            return false;
        (void)db.reloadDB();
        {
            TUpdateBracket update(db);
            THistoryBracket history;
            for (int i = 1; i <= n; ++i)
                makeOne(i, access.ticket());
            db.rebuildListTexts();
        }
        locks.unlock();
        return true;
    }

    TFields catalogue;
    std::unique_ptr<TImportModel> model;
};

// Times one import pass of a loaded table into a fresh client; loading and closing stay outside the timing.
void timeImport(benchmark::State& state, std::uint8_t kind, const char* fields, const std::string& csv)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            TBenchClient client;
            const bool loaded = client.ok && client.load(kind, fields, csv);
            state.ResumeTiming();
            if (!loaded || !client.import())
                state.SkipWithError("import failed");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Times the store making n records with make(i, ticket) in a fresh client, as the import would.
template <class Make> void timeStore(benchmark::State& state, Make make)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            TBenchClient client;
            TMiniDB& db = client.db;
            state.ResumeTiming();
            const bool made = client.ok && client.make(n, [&](int i, std::int32_t ticket) { make(db, i, ticket); });
            if (!made)
                state.SkipWithError("store failed");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ImportNewPersons(benchmark::State& state)
{
    timeImport(state, 5, kPersonFields, personsCsv(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ImportNewPersons)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreMakesPersons(benchmark::State& state)
{
    timeStore(state, [](TMiniDB& db, int i, std::int32_t ticket) {
        const std::int32_t id = db.newNamedRecord(5, personName(i), "");
        db.setField(id, "Abt", "Abteilung " + std::to_string(i % 13));
        db.setField(id, "Nr", std::to_string(10000 + i));
        (void)db.setSingleLink(id, kHouse, 5, 2, ticket);
    });
}
BENCHMARK(BM_StoreMakesPersons)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file again: every row finds its person, and nothing changes.
void BM_ReimportPersons(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string csv = personsCsv(n);
    for (auto _ : state) {
        state.PauseTiming();
        {
            TBenchClient client;
            if (!client.ok || !client.load(5, kPersonFields, csv) || !client.import())
                state.SkipWithError("first import failed");
            state.ResumeTiming();
            if (!client.import())
                state.SkipWithError("import failed");
            state.PauseTiming();
            if (client.db.countActive(5) != n)
                state.SkipWithError("the second import made persons");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReimportPersons)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportNewKeys(benchmark::State& state)
{
    timeImport(state, 4, "147;151;152;", keysCsv(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ImportNewKeys)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreMakesKeys(benchmark::State& state)
{
    timeStore(state, [](TMiniDB& db, int i, std::int32_t) {
        const std::int32_t id = db.newNamedRecord(4, "S-" + std::to_string(i), "");
        db.setKeySystem(id, 1);
        db.setIntField(id, "total", 2);
        db.setIntField(id, "cnt", 2);
    });
}
BENCHMARK(BM_StoreMakesKeys)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
