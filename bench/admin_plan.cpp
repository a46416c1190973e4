// The locking-plan matrix of plans as the plan-sheet import leaves them: every door with one cylinder, every group
// key with a locking group of its own that holds the cylinders the key locks, and master keys (2% of the keys)
// linked to every cylinder. Each group key locks a tenth of the doors, so the marks grow with the cells. Sizes: 200
// doors x 500 keys, 2,000 doors x 500 keys (ten times the cells), 2,000 doors x 1,000 keys, 4,000 x 1,000 and 8,000
// x 2,000 (four times the cells each); a build should cost about what its cells cost. Also the keys opening one
// door of the largest plan, which the doors page and the floor plan's hint ask on every click.
//
// And the single-key matrix ("Einzelschlüssel") of clients made by the KWD import of 8,000 and 24,000 sets (a door,
// its cylinder and its single key each): as many key columns as rows, and a mark or two in each row. Its peak
// memory is reported (the process's high-water mark, reset after the client is made).
#include "BenchFolder.h"
#include "PlanMarks.h"
#include "admin/PlanUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "store/AccessProtectUnit.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/KeyTypes.h"
#include "store/MiniDBUnit.h"
#include "store/StoredValue.h"
#include "store/UnitCV100.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int kSystem = 1;

const bench::BenchFolder g_benchFolder("plan");

const fs::path& benchFolder()
{
    return g_benchFolder.path();
}

std::string value(const std::string& text)
{
    return encodeStoredValue(text);
}

// Built by appending: GCC 12 warns falsely about a literal put in front of a number's text.
std::string numbered(std::string prefix, int n)
{
    prefix += std::to_string(n);
    return prefix;
}

std::string idList(const std::vector<int>& ids)
{
    std::string text;
    for (int id : ids) {
        if (!text.empty())
            text += ';';
        text += std::to_string(id);
    }
    return text;
}

// Ids: door d is 1 + d, its cylinder 1 + doors + d, key k 1 + 2 doors + k, its group 1 + 2 doors + keys + k, and
// the general master key (no links, as the import leaves it) comes last. The first 2% of the keys are master keys
// linked to every cylinder, without a group.
std::string writePlan(int doors, int keys)
{
    fs::create_directories(benchFolder());
    const fs::path file = benchFolder() / ("plan" + std::to_string(doors) + "x" + std::to_string(keys) + ".cvd");
    const int firstCylinder = 1 + doors;
    const int firstKey = 1 + 2 * doors;
    const int firstGroup = firstKey + keys;
    const int generalKey = firstGroup + keys;
    const int span = std::max(1, doors / 10);
    const int masters = keys / 50;
    std::vector<int> allCylinders;
    for (int d = 0; d < doors; ++d)
        allCylinders.push_back(firstCylinder + d);
    std::vector<int> masterKeys;
    for (int k = 0; k < masters; ++k)
        masterKeys.push_back(firstKey + k);
    const std::string system = value(std::to_string(kSystem));
    std::vector<std::vector<int>> groupsOfCylinder(static_cast<std::size_t>(doors));
    std::vector<std::vector<int>> cylindersOfGroup(static_cast<std::size_t>(keys));
    for (int k = masters; k < keys; ++k) {
        const int start = static_cast<int>(static_cast<long long>(k) * doors / keys);
        for (int i = 0; i < span; ++i) {
            const int d = (start + i) % doors;
            groupsOfCylinder[static_cast<std::size_t>(d)].push_back(firstGroup + k);
            cylindersOfGroup[static_cast<std::size_t>(k)].push_back(firstCylinder + d);
        }
    }
    for (auto& groups : groupsOfCylinder)
        std::sort(groups.begin(), groups.end());
    for (auto& cylinders : cylindersOfGroup)
        std::sort(cylinders.begin(), cylinders.end());

    std::ofstream out(file, std::ios::binary);
    out << "\x01\r\nLastID=" << generalKey << "\r\nFileTitle=\r\nAppName=Bench\r\nAppOptions=\r\n";
    for (int d = 0; d < doors; ++d)
        out << "i=" << 1 + d << ",c=3,n=" << value(numbered("T\xC3\xBCr ", d + 1))
            << ",pos=" << value(std::to_string(d + 1)) << ",l6=" << firstCylinder + d << "\r\n";
    for (int d = 0; d < doors; ++d)
        out << "i=" << firstCylinder + d << ",c=6,n=" << value(numbered("Z", d + 1)) << ",ks=" << system
            << ",pos=" << value(std::to_string(d + 1)) << ",l3=" << 1 + d
            << (masters > 0 ? ",l4=" + idList(masterKeys) : std::string())
            << ",l7=" << idList(groupsOfCylinder[static_cast<std::size_t>(d)]) << "\r\n";
    for (int k = 0; k < masters; ++k)
        out << "i=" << firstKey + k << ",c=4,n=" << value(numbered("HS ", k + 1)) << ",ks=" << system
            << ",kt=" << value("4") << ",total=" << value("1") << ",l6=" << idList(allCylinders) << "\r\n";
    for (int k = masters; k < keys; ++k)
        out << "i=" << firstKey + k << ",c=4,n=" << value(numbered("GS ", k + 1)) << ",ks=" << system
            << ",kt=" << value("2") << ",total=" << value("1") << ",l7=" << firstGroup + k << "\r\n";
    for (int k = masters; k < keys; ++k)
        out << "i=" << firstGroup + k << ",c=7,n=" << value(numbered("GS ", k + 1)) << ",ks=" << system
            << ",k702=" << value(numbered("GS ", k + 1)) << ",l4=" << firstKey + k
            << ",l6=" << idList(cylindersOfGroup[static_cast<std::size_t>(k)]) << "\r\n";
    out << "i=" << generalKey << ",c=4,n=" << value("GHS") << ",ks=" << system << ",kt=" << value("5") << "\r\n";
    return file.string();
}

struct Plan {
    TMiniDB db;
    bool ok = false;

    Plan(int doors, int keys)
    {
        InstallKindFormatters(db);
        ok = db.openFile(writePlan(doors, keys), "Bench");
    }
    ~Plan()
    {
        if (MainDB == &db)
            MainDB = nullptr;
        db.closeDB();
        resetAccessProtectionsForTesting();
    }
};

struct Environment {
    TLngEnvironment language;
    Environment()
    {
        language.setUserLanguage(lngGerman);
        language.setCurrentLanguage(lngGerman);
        gLngEnv = &language;
    }
    ~Environment()
    {
        gLngEnv = nullptr;
        std::error_code ec;
        fs::remove_all(benchFolder(), ec);
    }
};

// Google Benchmark runs a case several times while it finds its iteration count: each plan is written once.
Plan& planOf(int doors, int keys)
{
    static Environment environment;
    static std::map<std::pair<int, int>, std::unique_ptr<Plan>> plans;
    std::unique_ptr<Plan>& plan = plans[{doors, keys}];
    if (!plan) {
        plan = std::make_unique<Plan>(doors, keys);
        MainDB = &plan->db;
        InitCoreWords();
    }
    MainDB = &plan->db;
    return *plan;
}

void BM_PlanMatrix(benchmark::State& state)
{
    const int doors = static_cast<int>(state.range(0));
    const int keys = static_cast<int>(state.range(1));
    if (!planOf(doors, keys).ok) {
        state.SkipWithError("the plan did not open");
        return;
    }
    const plan::TPlanOptions options;
    plan::TPlanMatrix matrix;
    for (auto _ : state) {
        // Opening finds the matrix emptied when the window last closed.
        state.PauseTiming();
        matrix.clear(options);
        state.ResumeTiming();
        matrix.build(options, kSystem, 0);
        benchmark::DoNotOptimize(matrix.cells.colCount());
    }
    if (matrix.dataRowCount() != doors || matrix.keyColumnCount() != keys + 1)
        state.SkipWithError(("the matrix shows " + std::to_string(matrix.dataRowCount()) + " rows and " +
                             std::to_string(matrix.keyColumnCount()) + " keys")
                                .c_str());
    state.counters["cells"] = static_cast<double>(doors) * (keys + 1);
    state.counters["marks"] = bench::markCount(matrix);
}
BENCHMARK(BM_PlanMatrix)
    ->Args({200, 500})
    ->Args({2000, 500})
    ->Args({2000, 1000})
    ->Args({4000, 1000})
    ->Args({8000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_KeysOpeningADoor(benchmark::State& state)
{
    const int doors = static_cast<int>(state.range(0));
    const int keys = static_cast<int>(state.range(1));
    if (!planOf(doors, keys).ok) {
        state.SkipWithError("the plan did not open");
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        found = static_cast<std::size_t>(KeysOpeningItem(doors / 2, true, false)->count());
        benchmark::DoNotOptimize(found);
    }
    state.counters["keys"] = static_cast<double>(found);
}
BENCHMARK(BM_KeysOpeningADoor)->Args({2000, 1000})->Unit(benchmark::kMillisecond);

} // namespace
