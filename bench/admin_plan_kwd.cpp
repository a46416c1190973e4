// The single-key locking-plan matrix ("Einzelschlüssel") of clients that the KWD import makes of 8,000 and 24,000
// sets (KwdPlan.h: a door, its cylinder and its single key each, group keys of 100 cylinders): as many key columns
// as rows and a mark or two in each row. Besides the time of a build it reports the process's peak memory during
// the builds (the high-water mark is reset after the client is made, with the heap the import left trimmed) and the
// memory before them; goals: 8,000 sets within 600 MB, 24,000 within 1,500 MB and a minute.
#include "KwdClient.h"
#include "PeakMemory.h"
#include "PlanMarks.h"
#include "admin/PlanUnit.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{

const bench::BenchFolder g_benchFolder("plankwd");

void BM_SingleKeyMatrix(benchmark::State& state)
{
    const bench::TKwdClient* client = bench::kwdClientFor(state, g_benchFolder.path());
    if (!client)
        return;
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
                before = bench::statusMegabytes("VmRSS");
                peakReset = bench::resetPeakMemory();
            }
            state.ResumeTiming();
            matrix.build(options, client->system, 0);
            benchmark::DoNotOptimize(matrix.cells.colCount());
        }
        state.counters["rows"] = matrix.dataRowCount();
        state.counters["keys"] = matrix.keyColumnCount();
        state.counters["marks"] = bench::markCount(matrix);
        state.counters["stored"] = static_cast<double>(matrix.cells.storedCellCount());
    }
    state.counters["beforeMB"] = before;
    state.counters["peakMB"] = peakReset ? bench::statusMegabytes("VmHWM") : -1;
}
BENCHMARK(BM_SingleKeyMatrix)->Arg(8000)->Arg(24000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
