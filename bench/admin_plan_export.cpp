// The export of the single-key locking plan ("Einzelschlüssel", the matrix of admin_plan_kwd.cpp) of clients that
// the KWD import makes of 8,000 and 24,000 sets, written as the plan window writes it: the whole grid into an
// .xlsx or a .csv file. Besides the time of an export it reports the file's size, the process's peak memory during
// the exports (the high-water mark is reset after the matrix is built, with the heap trimmed) and the memory
// before them; goal: the 8,000-set plan's export within 300 MB. The 24,000-set plan is wider than a workbook: its
// .xlsx is refused (written = 0) and its CSV written.
#include "KwdClient.h"
#include "PeakMemory.h"
#include "admin/PlanUnit.h"
#include "tables/ExcelUnit.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <system_error>

namespace
{

const bench::BenchFolder g_benchFolder("planexport");

void BM_PlanExport(benchmark::State& state)
{
    const bool csv = state.range(1) != 0;
    const bench::TKwdClient* client = bench::kwdClientFor(state, g_benchFolder.path());
    if (!client)
        return;
    plan::TPlanOptions options;
    options.singleKeys = true;
    plan::TPlanMatrix matrix;
    matrix.build(options, client->system, 0);
    const std::filesystem::path file = g_benchFolder.path() / (csv ? "plan.csv" : "plan.xlsx");
    (void)malloc_trim(0);
    const double before = bench::statusMegabytes("VmRSS");
    const bool peakReset = bench::resetPeakMemory();
    bool written = false;
    for (auto _ : state) {
        written = ExportGridCellsToSpreadsheet(&matrix.cells, 0, 0, file.string(), kSheetFormatByName) ==
                  TGridExportResult::Written;
        benchmark::DoNotOptimize(written);
    }
    std::error_code ec;
    state.counters["keys"] = matrix.keyColumnCount();
    state.counters["written"] = written ? 1 : 0;
    state.counters["fileMB"] = written ? static_cast<double>(std::filesystem::file_size(file, ec)) / 1048576.0 : 0;
    state.counters["beforeMB"] = before;
    state.counters["peakMB"] = peakReset ? bench::statusMegabytes("VmHWM") : -1;
    std::filesystem::remove(file, ec);
}
BENCHMARK(BM_PlanExport)
    ->ArgNames({"sets", "csv"})
    ->Args({8000, 0})
    ->Args({8000, 1})
    ->Args({24000, 0})
    ->Args({24000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
