// The KWD import of generated locking plans (KwdPlan.h) into a fresh client. The whole import is timed as the menu
// entry runs it (reading, both passes, list texts, journal file); making the client and closing it are not.
#include "BenchClient.h"
#include "KwdPlan.h"
#include "foundation/MandantUnit.h"
#include "import/ImportKwd2015Unit.h"
#include "shell/DataFileActions.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <benchmark/benchmark.h>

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

} // namespace
