// The check list of linked records as a page's linking list composes it: every record of a kind, those the owner
// links checked, the others below, for an owner that links half of n records (a group of most of the keys). The
// client is made once per size; only the composing is timed.
#include "BenchClient.h"
#include "foundation/ItemListUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "tables/ListSearch.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

const bench::BenchFolder g_benchFolder("checklists");

void BM_ComposeCheckList(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    bench::OpenClient client(g_benchFolder.path() / "client", "i=1,c=12\r\ni=2,c=1\r\n");
    TItemList linked;
    {
        TUpdateBracket update(client.db);
        for (int i = 0; i < records; ++i) {
            const std::int32_t id = client.db.newNamedRecord(kKindKey, "Schl\xC3\xBCssel " + std::to_string(i), "");
            if (i % 2 == 0)
                (void)linked.add(id);
        }
    }
    client.db.rebuildListTexts();
    std::size_t lines = 0;
    for (auto _ : state) {
        const TCheckListContent content = ComposeCheckList(kKindKey, &linked, "", true, true, 0, 0, 0);
        lines = content.lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetComplexityN(records);
}
BENCHMARK(BM_ComposeCheckList)->Arg(8000)->Arg(24000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
