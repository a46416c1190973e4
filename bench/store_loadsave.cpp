// Opening (load and index) and saving a large client database.
#include "store/AccessProtectUnit.h"
#include "store/MiniDBUnit.h"
#include "store/StoredValue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path benchFolder() { return fs::temp_directory_path() / ("clavora-bench-store-" + std::to_string(::getpid())); }

// Removes the generated files when the program ends.
struct BenchFolderCleanup {
    ~BenchFolderCleanup()
    {
        std::error_code ec;
        fs::remove_all(benchFolder(), ec);
    }
} g_cleanup;

// A data file of n records of several kinds with scrambled names and remarks, written once per size.
std::string makeDatabase(int n)
{
    fs::path folder = benchFolder();
    fs::create_directories(folder);
    fs::path file = folder / ("db" + std::to_string(n) + ".cvd");
    if (fs::exists(file))
        return file.string();
    std::ofstream out(file, std::ios::binary);
    out << "\x01\r\nLastID=" << n << "\r\nFileTitle=\r\nAppName=Bench\r\nAppOptions=\r\n";
    for (int id = 1; id <= n; ++id) {
        out << "i=" << id << ",c=" << (id % 8 + 1) << ",n=" << encodeStoredValue(std::string_view("Schl\xC3\xBCssel"))
            << id << ",r=" << encodeStoredValue(std::string_view("Bemerkung & Hinweis")) << ",l4=" << (id + 1)
            << ";" << (id + 2) << "\r\n";
    }
    return file.string();
}

void BM_OpenDatabase(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TMiniDB db;
        benchmark::DoNotOptimize(db.openFile(path, "Bench"));
        state.PauseTiming();
        db.closeDB();
        resetAccessProtectionsForTesting();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenDatabase)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveDatabase(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    TMiniDB db;
    if (!db.openFile(path, "Bench")) {
        state.SkipWithError("cannot open");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        db.setField(1, "n", "Runde " + std::to_string(++round));
        db.flushCacheAndSaveDB();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveDatabase)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
