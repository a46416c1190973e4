// The KWD import of generated locking plans (KwdPlan.h) into a fresh client. The whole import is timed as the menu
// entry runs it (reading, both passes, list texts, journal file); making the client and closing it are not.
#include "BenchClient.h"
#include "KwdPlan.h"
#include "PeakMemory.h"
#include "foundation/MandantUnit.h"
#include "import/ImportKwd2015Unit.h"
#include "import/KwdRecords.h"
#include "shell/DataFileActions.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

const bench::BenchFolder g_benchFolder("kwd");

const fs::path& benchFolder()
{
    return g_benchFolder.path();
}

fs::path clientFolder()
{
    return benchFolder() / "client";
}

// A fresh client whose folder is the base data folder, where the journal goes.
class TBenchClient : public bench::OpenClient
{
public:
    TBenchClient() : OpenClient(clientFolder(), "i=1,c=12\r\ni=2,c=1\r\n")
    {
        gBaseDataFolder = folder().string() + "/";
        gCurrentClientEntry = nullptr;
    }
};

void BM_ImportKwdPlan(benchmark::State& state)
{
    const int sets = static_cast<int>(state.range(0));
    const fs::path file = benchFolder() / "plan.kwd";
    fs::create_directories(benchFolder());
    bench::writeFile(file, bench::kwdPlan(sets));
    for (auto _ : state) {
        state.PauseTiming();
        {
            TBenchClient client;
            state.ResumeTiming();
            const bool imported = client.ok && ImportKwdPlanFile(file.string());
            state.PauseTiming();
            bool said = false;
            for (const TDialogRequest& request : client.dialogs.requests())
                said = said || request.kind != TMsgDlgType::Information;
            if (!imported || said || client.db.countActive(kKindCylinder) != sets)
                state.SkipWithError("import failed");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * sets);
}
BENCHMARK(BM_ImportKwdPlan)->Arg(1000)->Arg(8000)->Arg(24000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The most sets whose plan stays within the file size the import reads.
int largestPlanSets()
{
    const double bytesPerSet = static_cast<double>(bench::kwdPlan(10000).size()) / 10000.0;
    int sets = static_cast<int>(static_cast<double>(kKwdMaxFileBytes) / bytesPerSet);
    while (bench::kwdPlan(sets).size() > kKwdMaxFileBytes)
        sets -= 100;
    return sets;
}

// The largest plan the import takes: it imports whole; the peak memory of the run beside its time.
void BM_ImportKwdLargestPlan(benchmark::State& state)
{
    static const int sets = largestPlanSets();
    const fs::path file = benchFolder() / "largest.kwd";
    fs::create_directories(benchFolder());
    bench::writeFile(file, bench::kwdPlan(sets));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TBenchClient client;
            bench::resetPeakMemory();
            state.ResumeTiming();
            const bool imported = client.ok && ImportKwdPlanFile(file.string());
            state.PauseTiming();
            peak = std::max(peak, bench::statusMegabytes("VmHWM"));
            if (!imported || client.db.countActive(kKindCylinder) != sets)
                state.SkipWithError("import failed");
        }
        state.ResumeTiming();
    }
    state.counters["sets"] = sets;
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ImportKwdLargestPlan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A file of the largest size read, of nothing but line feeds: refused at once, at the cost of reading it.
void BM_ImportKwdLineFeeds(benchmark::State& state)
{
    const fs::path file = benchFolder() / "linefeeds.kwd";
    fs::create_directories(benchFolder());
    bench::writeFile(file, std::string(kKwdMaxFileBytes, '\n'));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TBenchClient client;
            bench::resetPeakMemory();
            state.ResumeTiming();
            const bool imported = ImportKwdPlanFile(file.string());
            state.PauseTiming();
            peak = std::max(peak, bench::statusMegabytes("VmHWM"));
            if (imported || client.dialogs.requests().empty())
                state.SkipWithError("not refused");
        }
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ImportKwdLineFeeds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
