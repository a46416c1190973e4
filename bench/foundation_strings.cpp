// Every stored field value passes through the shift scramble on load and save, and every enciphered log line
// through the byte cipher: both must stay a small constant cost per byte. Building the cipher tables happens once
// per key, but must stay bounded for every key.
#include "foundation/ByteCipher.h"
#include "foundation/CipherSettings.h"
#include "foundation/Scramble.h"
#include "foundation/StringCuts.h"

#include <benchmark/benchmark.h>

#include <memory>

static void BM_ShiftScramble(benchmark::State& state)
{
    const std::string value(static_cast<std::size_t>(state.range(0)), 'k');
    for (auto _ : state)
        benchmark::DoNotOptimize(shiftScramble(value));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShiftScramble)->Arg(64)->Arg(4096);

static void BM_CipherEncryptLine(benchmark::State& state)
{
    auto cry = std::make_unique<TCustomerCry>();
    const TLogCipherKey key = defaultLogCipherKey();
    if (!cry->setKey(key.value1, key.value2))
        state.SkipWithError("no key");
    std::string line(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        cry->encryptStr(line);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CipherEncryptLine)->Arg(120)->Arg(4096);

static void BM_CipherTableBuild(benchmark::State& state)
{
    // An ordinary key, and one whose unbounded search would never end.
    const std::string key =
        state.range(0) == 0 ? TCustomerCry::deriveKey(defaultLogCipherKey().value1, 0) : std::string(16, '\x01');
    auto crypt = std::make_unique<TCrypt>();
    for (auto _ : state)
        benchmark::DoNotOptimize(crypt->init(key));
}
BENCHMARK(BM_CipherTableBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_PadNumbersForSort(benchmark::State& state)
{
    const std::string name = "Building 12 / Floor 3 / Room 1045a";
    for (auto _ : state)
        benchmark::DoNotOptimize(padNumbersForSort(name));
}
BENCHMARK(BM_PadNumbersForSort);
