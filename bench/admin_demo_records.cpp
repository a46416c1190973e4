// The generator of numbered test records (File > Import > "Daten automatisiert erzeugen ..."), persons, on a new
// client of its own per run: 2,000, 10,000 and 20,000 (the most the window allows) of them, without and with a
// building. Goal: the time grows with the count, not with its square.
#include "BenchClient.h"
#include "admin/DemoRecords.h"
#include "foundation/ServiceSlots.h"
#include "handover/BulkToolSupport.h"
#include "shell/BulkToolServices.h"
#include "store/ItemKinds.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

const bench::BenchFolder g_benchFolder("demorecords");

void BM_DemoPersons(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool inBuilding = state.range(1) != 0;
    installService<IBulkToolServices>(&bulkToolServices());
    int made = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            bench::OpenClient client(g_benchFolder.path() / ("client" + std::to_string(++run)), "i=1,c=12\r\n");
            if (!client.ok) {
                state.SkipWithError("the client could not be opened");
                break;
            }
            TDemoRequest request;
            request.kind = kKindPerson;
            request.prefix = "Person ";
            request.count = count;
            if (inBuilding)
                request.building = client.db.newNamedRecord(kKindBuilding, "Haus", {});
            state.ResumeTiming();
            made = GenerateDemoRecords(request);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    installService<IBulkToolServices>(nullptr);
    state.counters["made"] = made;
}
BENCHMARK(BM_DemoPersons)
    ->ArgNames({"persons", "building"})
    ->ArgsProduct({{2000, 10000, 20000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
