// Handing over keys on a large client database: fifty single issues, each with its own save, against one list of
// fifty orders under one lock and one save.
#include "BenchFolder.h"
#include "handover/TransferUnit.h"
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

} // namespace
