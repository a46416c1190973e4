// The single-key locking-plan matrix ("Einzelschlüssel") of clients that the KWD import makes of 8,000 and 24,000
// sets (KwdPlan.h: a door, its cylinder and its single key each, group keys of 100 cylinders): as many key columns
// as rows and a mark or two in each row. Besides the time of a build it reports the process's peak memory during
// the builds (the high-water mark is reset after the client is made, with the heap the import left trimmed) and the
// memory before them; goals: 8,000 sets within 600 MB, 24,000 within 1,500 MB and a minute.
#include "BenchClient.h"
#include "KwdPlan.h"
#include "PlanMarks.h"
#include "admin/PlanUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "import/ImportKwd2015Unit.h"
#include "store/CoreWords.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

const bench::BenchFolder g_benchFolder("plankwd");

// A line "VmHWM:   1234 kB" of the process's status, in MB; 0 when it cannot be read.
double statusMegabytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::stod(line.substr(name.size() + 1)) / 1024.0;
    return 0;
}

// Starts the high-water mark of the resident memory anew; false where the system does not allow it.
bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

class TKwdClient : public bench::OpenClient
{
public:
    explicit TKwdClient(int n) : OpenClient(g_benchFolder.path() / "client", "i=1,c=12\r\ni=2,c=1\r\n"), sets(n)
    {
        gBaseDataFolder = folder().string() + "/";
        gCurrentClientEntry = nullptr;
        language.setUserLanguage(lngGerman);
        language.setCurrentLanguage(lngGerman);
        gLngEnv = &language;
        InitCoreWords();
        const fs::path file = g_benchFolder.path() / "plan.kwd";
        bench::writeFile(file, bench::kwdPlan(sets));
        ok = ok && ImportKwdPlanFile(file.string()) && db.countActive(kKindCylinder) == sets;
        LoadKeySystemNames();
        system = KeySystemNumberOfName("Anlage Bench");
    }
    ~TKwdClient() { gLngEnv = nullptr; }

    int sets = 0;
    std::int32_t system = 0;
    TLngEnvironment language;
};

TKwdClient& clientOf(int sets)
{
    static std::unique_ptr<TKwdClient> client;
    if (!client || client->sets != sets) {
        client.reset();
        client = std::make_unique<TKwdClient>(sets);
    }
    return *client;
}

void BM_SingleKeyMatrix(benchmark::State& state)
{
    const int sets = static_cast<int>(state.range(0));
    TKwdClient& client = clientOf(sets);
    if (!client.ok || client.system <= 0) {
        state.SkipWithError("the import failed");
        return;
    }
    plan::TPlanOptions options;
    options.singleKeys = true;
    double before = 0;
    bool peakReset = false;
    {
        plan::TPlanMatrix matrix;
        for (auto _ : state) {
            state.PauseTiming();
            matrix.clear(options);
            (void)malloc_trim(0);
            if (!peakReset) {
                before = statusMegabytes("VmRSS");
                peakReset = resetPeakMemory();
            }
            state.ResumeTiming();
            matrix.build(options, client.system, 0);
            benchmark::DoNotOptimize(matrix.cells.colCount());
        }
        state.counters["rows"] = matrix.dataRowCount();
        state.counters["keys"] = matrix.keyColumnCount();
        state.counters["marks"] = bench::markCount(matrix);
        state.counters["stored"] = static_cast<double>(matrix.cells.storedCellCount());
    }
    state.counters["beforeMB"] = before;
    state.counters["peakMB"] = peakReset ? statusMegabytes("VmHWM") : -1;
}
BENCHMARK(BM_SingleKeyMatrix)->Arg(8000)->Arg(24000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
