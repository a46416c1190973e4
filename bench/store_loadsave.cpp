// Opening (load and index), saving, and one change under the whole write protocol, on client databases of 1,000,
// 10,000 and 100,000 records; beside them the plain reading and splitting of the same bytes, the floor for a load.
#include "store/AccessProtectUnit.h"
#include "store/MiniDBGuards.h"
#include "store/MiniDBUnit.h"
#include "store/StoredValue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

void sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }

void BM_ReadAndSplitBytes(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> lines;
        lines.reserve(static_cast<std::size_t>(state.range(0)) + 8);
        std::size_t start = 0;
        for (std::size_t pos = bytes.find('\r'); pos != std::string::npos; pos = bytes.find('\r', start)) {
            lines.emplace_back(bytes, start, pos - start);
            start = pos + (pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1);
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadAndSplitBytes)->Apply(sizes);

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
BENCHMARK(BM_OpenDatabase)->Apply(sizes);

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
BENCHMARK(BM_SaveDatabase)->Apply(sizes);

// One field of one record changed the way every view changes data: write access, reload, record lock, update
// bracket (whose end saves), unlock (which saves again only when something is left), end of the write access.
void BM_ChangeFieldUnderProtocol(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    TMiniDB db;
    if (!db.openFile(path, "Bench")) {
        state.SkipWithError("cannot open");
        return;
    }
    const std::int32_t id = static_cast<std::int32_t>(state.range(0) / 2);
    int round = 0;
    for (auto _ : state) {
        TWriteAccess access(db);
        if (!access.held()) {
            state.SkipWithError("no write access");
            return;
        }
        (void)db.reloadDB();
        TRecordLock lock(db, id, false, access);
        if (!lock.locked()) {
            state.SkipWithError("record locked");
            return;
        }
        TUpdateBracket update(db);
        db.setField(id, "cnt", std::to_string(++round));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChangeFieldUnderProtocol)->Apply(sizes);

} // namespace
