// Handing over keys on a large client database: fifty single issues, each with its own save, against one list of
// fifty orders under one lock and one save; and a single issue and return of a key that thousands of persons hold
// (a building's entrance key), which should cost no more than one of a key held by ten.
#include "BenchFolder.h"
#include "handover/TransferUnit.h"
#include "store/HolderLists.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "tests/support/GeneratedDatabase.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

constexpr int kRecords = 100'000;
constexpr int kOrders = 50;

const bench::BenchFolder g_benchFolder("handover");

const fs::path& benchFolder()
{
    return g_benchFolder.path();
}

// A fresh copy of the generated database with one key (stock 1,000,000), its cabinet and a person, opened as MainDB.
struct Client {
    TMiniDB db;
    std::int32_t key = 0, cabinet = 0, person = 0;

    Client()
    {
        fs::create_directories(benchFolder());
        const fs::path file = benchFolder() / "Daten.cvd";
        gendb::writeDatabase(file.string(), kRecords);
        (void)db.openFile(file.string(), "Clavora");
        MainDB = &db;
        cabinet = db.newNamedRecord(8, "Schrank", "");
        person = db.newNamedRecord(5, "Empf\xC3\xA4nger", "");
        key = db.newNamedRecord(4, "Generalschl\xC3\xBCssel", "");
        db.setField(key, "cnt", "1000000");
        db.setField(key, "total", "1000000");
        db.link(key, cabinet, 4, 8);
        (void)db.setLinkAttr(key, cabinet, "ct", "1000000");
        db.flushCacheAndSaveDB();
    }
    ~Client()
    {
        MainDB = nullptr;
        db.closeDB();
    }
    std::unique_ptr<TTransferOrder> issue() const
    {
        auto o = std::make_unique<TTransferOrder>();
        o->Kind = tmIssue;
        o->Key = key;
        o->Cabinet = cabinet;
        o->Source = {kEndpointStock, cabinet};
        o->Dest = {kEndpointPerson, person};
        o->Quantity = 1;
        o->Sign = -1;
        o->Date = packDate(2025, 2, 20);
        return o;
    }
};

void BM_FiftySingleIssues(benchmark::State& state)
{
    Client client;
    for (auto _ : state) {
        for (int i = 0; i < kOrders; ++i) {
            auto o = client.issue();
            benchmark::DoNotOptimize(ExecuteTransferOrder(o.get()));
        }
    }
}
BENCHMARK(BM_FiftySingleIssues)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OneListOfFifty(benchmark::State& state)
{
    Client client;
    for (auto _ : state) {
        TTransferOrderList orders;
        for (int i = 0; i < kOrders; ++i)
            (void)orders.addOrder(client.issue());
        int failed = 0;
        TDoneTransfersList done;
        benchmark::DoNotOptimize(ExecuteTransferOrderList(&orders, failed, &done));
    }
}
BENCHMARK(BM_OneListOfFifty)->Unit(benchmark::kMillisecond)->Iterations(2);

// A client of `holders` persons who all hold one key (as the holdings mirror links), plus one person holding nothing.
struct OneKeyClient {
    TMiniDB db;
    std::int32_t key = 0, cabinet = 0, newcomer = 0;

    explicit OneKeyClient(int holders)
    {
        fs::create_directories(benchFolder());
        const fs::path file = benchFolder() / "EinSchluessel.cvd";
        gendb::writeDatabase(file.string(), 100);
        (void)db.openFile(file.string(), "Clavora");
        MainDB = &db;
        cabinet = db.newNamedRecord(8, "Schrank", "");
        key = db.newNamedRecord(4, "Eingang", "");
        db.link(key, cabinet, 4, 8);
        (void)db.setLinkAttr(key, cabinet, "ct", "10");
        std::string own;
        for (int i = 1; i <= holders; ++i) {
            const std::int32_t person = db.newNamedRecord(5, "Person " + std::to_string(i), "");
            if (!own.empty())
                own += ';';
            own += "E" + std::to_string(person) + "=1|2025-02-20";
            db.link(key, person, 4, 5);
        }
        db.setField(key, "own", own);
        db.setField(key, "total", std::to_string(holders + 10));
        db.setField(key, "cnt", "10");
        newcomer = db.newNamedRecord(5, "Neu", "");
        db.flushCacheAndSaveDB();
    }
    ~OneKeyClient()
    {
        MainDB = nullptr;
        db.closeDB();
    }
    std::unique_ptr<TTransferOrder> order(std::int32_t kind, TTransferEndpoint from, TTransferEndpoint to) const
    {
        auto o = std::make_unique<TTransferOrder>();
        o->Kind = kind;
        o->Key = key;
        o->Cabinet = cabinet;
        o->Source = from;
        o->Dest = to;
        o->Quantity = 1;
        o->Sign = SignOfTransferKind(kind);
        o->Date = packDate(2025, 3, 1);
        return o;
    }
};

// One issue of the key to one more person and its return, each with its own save, on a key held by range(0)
// persons. Goal: the same time for 24,000 holders as for 24 but for the save of the larger file (within a click).
void BM_OneHandoverOnAKeyHeldByMany(benchmark::State& state)
{
    OneKeyClient client(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto issue = client.order(tmIssue, {kEndpointStock, client.cabinet}, {kEndpointPerson, client.newcomer});
        if (!ExecuteTransferOrder(issue.get()))
            state.SkipWithError("the issue failed");
        state.PauseTiming();
        auto back = client.order(tmReturn, {kEndpointPerson, client.newcomer}, {kEndpointStock, client.cabinet});
        const auto held = LoadHoldersOf(client.key, client.newcomer, false);
        if (held->count() != 1)
            state.SkipWithError("the newcomer holds no key");
        else
            back->PrevHoldingGuid = held->at(0)->guid;
        state.ResumeTiming();
        if (!ExecuteTransferOrder(back.get()))
            state.SkipWithError("the return failed");
    }
}
BENCHMARK(BM_OneHandoverOnAKeyHeldByMany)
    ->Arg(24)
    ->Arg(2'400)
    ->Arg(24'000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5);

} // namespace
