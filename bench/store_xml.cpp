// Delivered locking plans are parsed whole and written back in portions; both must stay linear in the size of the
// text, also for texts full of references or unfinished ones that a careless scan would search to the end.
#include "store/XmlUnit.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

std::u16string planText(int records)
{
    std::u16string text = u"<?xml version=\"1.0\"?><DatabaseFile><TABLES><Table id=\"taKeys\">";
    for (int i = 1; i <= records; ++i) {
        const std::string number = std::to_string(i);
        text += u"<Ds id=\"ds" + std::u16string(number.begin(), number.end()) +
                u"\" f1=\"Schl&#252;ssel\"><memo><![CDATA[a <b> & c]]></memo><n>T&amp;r 1</n></Ds>";
    }
    return text + u"</Table></TABLES></DatabaseFile>";
}

} // namespace

static void BM_XmlParsePlan(benchmark::State& state)
{
    const std::u16string text = planText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TOlvarXmlFile doc;
        doc.parseText(text);
        benchmark::DoNotOptimize(doc.root()->children.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}
BENCHMARK(BM_XmlParsePlan)->Arg(1000)->Arg(10000);

static void BM_XmlParseUnfinishedReferences(benchmark::State& state)
{
    std::u16string text = u"<a>";
    for (int i = 0; i < state.range(0); ++i)
        text += u"&#12";
    text += u"</a>";
    for (auto _ : state) {
        TOlvarXmlFile doc;
        doc.parseText(text);
        benchmark::DoNotOptimize(doc.root()->children.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size() * 2));
}
BENCHMARK(BM_XmlParseUnfinishedReferences)->Arg(10000)->Arg(100000);
