// Every caption of every form is looked up when a form is made or the language switched; the program's language
// file holds a few thousand blocks. Exact hits are the common case; upper-case hits must not upper-case the
// phrases again on every lookup.
#include "foundation/LngEnvironment.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

std::string makeLanguageText(int blocks)
{
    std::string text;
    for (int i = 0; i < blocks; ++i)
        text += "DE=Text Nummer " + std::to_string(i) + "\r\nEN=Text number " + std::to_string(i) + "\r\n\r\n";
    return text;
}

void runLookup(benchmark::State& state, const std::string& source)
{
    TLngEnvironment env;
    env.addFromText(makeLanguageText(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(env.translateTo(source, lngGerman, lngEnglish, lngEnglish));
}

} // namespace

static void BM_TranslateExactLastBlock(benchmark::State& state)
{
    runLookup(state, "Text Nummer " + std::to_string(state.range(0) - 1));
}
BENCHMARK(BM_TranslateExactLastBlock)->Arg(500)->Arg(3000);

static void BM_TranslateUpperCaseFallback(benchmark::State& state)
{
    runLookup(state, "TEXT NUMMER " + std::to_string(state.range(0) - 1));
}
BENCHMARK(BM_TranslateUpperCaseFallback)->Arg(500)->Arg(3000);

static void BM_ParseLanguageFile(benchmark::State& state)
{
    const std::string text = makeLanguageText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TLngEnvironment env;
        benchmark::DoNotOptimize(env.addFromText(text));
    }
}
BENCHMARK(BM_ParseLanguageFile)->Arg(3000);
