// Reading records the way lists and link queries do on a large client database: display names, id lists of a
// kind, the doors of a key through its key groups, and a reload that rebuilds both text caches with formatters.
#include "BenchFolder.h"
#include "foundation/ItemListUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"
#include "store/StoredValue.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

const bench::BenchFolder g_benchFolder("records");

const fs::path& benchFolder()
{
    return g_benchFolder.path();
}

// n doors, each with one cylinder; every cylinder in one of n / 50 key groups chained to the next; one key per group.
// Ids: door d, cylinder n + d, group 2n + g, key 2n + n/50 + g.
std::string makeLockingPlan(int n)
{
    fs::create_directories(benchFolder());
    fs::path file = benchFolder() / ("plan" + std::to_string(n) + ".cvd");
    if (fs::exists(file))
        return file.string();
    const int groups = n / 50;
    std::ofstream out(file, std::ios::binary);
    out << "\x01\r\nLastID=" << 2 * n + 2 * groups << "\r\nFileTitle=\r\nAppName=Bench\r\nAppOptions=\r\n";
    for (int d = 1; d <= n; ++d)
        out << "i=" << d << ",c=3,n=" << encodeStoredValue("T\xC3\xBCr " + std::to_string(d)) << ",l6=" << n + d
            << "\r\n";
    for (int d = 1; d <= n; ++d)
        out << "i=" << n + d << ",c=6,n=" << encodeStoredValue("Z" + std::to_string(d)) << ",l3=" << d
            << ",l7=" << 2 * n + 1 + (d - 1) % groups << "\r\n";
    for (int g = 1; g <= groups; ++g) {
        out << "i=" << 2 * n + g << ",c=7,l6=";
        for (int d = g; d <= n; d += groups)
            out << (d == g ? "" : ";") << n + d;
        out << ",l7=" << 2 * n + (g % groups) + 1 << ",l4=" << 2 * n + groups + g << "\r\n";
    }
    for (int g = 1; g <= groups; ++g)
        out << "i=" << 2 * n + groups + g << ",c=4,n=" << encodeStoredValue("S" + std::to_string(g))
            << ",l7=" << 2 * n + g << "\r\n";
    return file.string();
}

std::string doorText(TMiniDB&, std::int32_t, const TQStringList& fields, char mode)
{
    return decodeStoredValue(fields.getValue("n")) + mode + decodeStoredValue(fields.getValue("flr"));
}

struct OpenPlan {
    explicit OpenPlan(int n) { ok = db.openFile(makeLockingPlan(n), "Bench"); }
    ~OpenPlan()
    {
        db.closeDB();
        resetAccessProtectionsForTesting();
    }
    TMiniDB db;
    bool ok = false;
};

void BM_DisplayNameReads(benchmark::State& state)
{
    OpenPlan plan(static_cast<int>(state.range(0)));
    const std::int32_t last = plan.db.lastId();
    for (auto _ : state)
        for (std::int32_t id = 1; id <= last; ++id)
            benchmark::DoNotOptimize(plan.db.getDisplayName(id).size());
    state.SetItemsProcessed(state.iterations() * last);
}
BENCHMARK(BM_DisplayNameReads)->Arg(20000);

void BM_ActiveIdsOfClass(benchmark::State& state)
{
    OpenPlan plan(static_cast<int>(state.range(0)));
    TItemList ids;
    for (auto _ : state)
        benchmark::DoNotOptimize(plan.db.listActiveIdsOfClass(3, ids));
}
BENCHMARK(BM_ActiveIdsOfClass)->Arg(20000);

// A key whose group chain reaches every group: all doors, each group visited once.
void BM_DoorsOfKeyThroughGroups(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    OpenPlan plan(n);
    const std::int32_t key = 2 * n + n / 50 + 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(getDoorsOfKey(plan.db, key)->count());
}
BENCHMARK(BM_DoorsOfKeyThroughGroups)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RebuildListTexts(benchmark::State& state)
{
    OpenPlan plan(static_cast<int>(state.range(0)));
    plan.db.setFormatter(3, doorText);
    for (auto _ : state)
        plan.db.rebuildListTexts();
    state.SetItemsProcessed(state.iterations() * plan.db.lastId());
}
BENCHMARK(BM_RebuildListTexts)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
