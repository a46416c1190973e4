// The append buffers exist to make appending amortised constant, and id lists of tens of thousands of entries are
// sorted and de-duplicated on every database load; these keep an eye on both.
#include "foundation/CacheUnit.h"
#include "foundation/ItemListUnit.h"
#include "foundation/ListUnit.h"

#include <benchmark/benchmark.h>
#include <random>

static void BM_GrowingStringAppendLines(benchmark::State& state)
{
    const std::string line = "c=4;i=1234;n=Schlüssel 17 Haupteingang\r\n";
    for (auto _ : state) {
        // Constructed inside the timed loop, so every iteration starts from a fresh buffer and
        // pays for its growth again.
        TGrowingString buffer(62000, kCodePageNone);
        for (int i = 0; i < state.range(0); ++i)
            buffer.appendStr(line);
        benchmark::DoNotOptimize(buffer.takeString().size());
    }
    // Counting lines as items makes the three sizes comparable: with amortised constant appends,
    // items per second should stay roughly level.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GrowingStringAppendLines)->Arg(1000)->Arg(10000)->Arg(100000);

static void BM_GrowingStringAppendConvTo1252(benchmark::State& state)
{
    const std::string line = "Schlüssel für die Tür Nr. 17 – Haupteingang";
    // Built once outside the loop, so construction is not timed; reset() then starts each
    // iteration's 1000 appends afresh.
    TGrowingString buffer(100000, 1252);
    for (auto _ : state) {
        buffer.reset();
        for (int i = 0; i < 1000; ++i)
            buffer.appendConv(line);
        benchmark::DoNotOptimize(buffer.used());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_GrowingStringAppendConvTo1252);

static void BM_ItemListSortAndDeduplicate(benchmark::State& state)
{
    // The fixed seed gives the same ids on every run, keeping timings comparable.
    std::mt19937 random(1);
    std::vector<TItemValue> ids(static_cast<std::size_t>(state.range(0)));
    // For 20000 entries the ids fall in 1 to 10001, so at least 9999 are repeats and zero never
    // occurs.
    for (TItemValue& id : ids)
        id = static_cast<TItemValue>(random() % (ids.size() / 2 + 1)) + 1;
    for (auto _ : state) {
        // Refilled from the unsorted ids each time, otherwise later iterations would sort already
        // sorted data.
        TItemList list;
        for (TItemValue id : ids)
            list.add(id);
        list.sort(compareDescending);
        list.removeDuplicates();
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_ItemListSortAndDeduplicate)->Arg(20000);

static void BM_ObjectOwnerListClear(benchmark::State& state)
{
    for (auto _ : state) {
        TObjectOwnerList list;
        // Clearing needs a full list, so allocating and adding the objects is timed too.
        for (int i = 0; i < state.range(0); ++i)
            list.add(new TObject);
        list.clear();
    }
}
BENCHMARK(BM_ObjectOwnerListClear)->Arg(5000);
