// The database file is read and written whole on every load and save, so both must stay fast for files of many
// megabytes: one fixed read block, one write buffer, no concatenation of lines.
#include "foundation/CharRefs.h"
#include "foundation/SLUnit.h"
#include "foundation/StatusMsgList.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace
{

std::string benchFile()
{
    return (std::filesystem::temp_directory_path() / ("clavora-bench-" + std::to_string(::getpid()) + ".txt")).string();
}

TQStringList makeLines(int count)
{
    TQStringList list;
    for (int i = 0; i < count; ++i)
        list.add("i=" + std::to_string(i) +
                 ",c=5,n=\x1E"
                 "Stra&#223;e " +
                 std::to_string(i) + " M\xC3\xBCller,GUID={A1B2C3D4-0000-0000-0000-000000000000}");
    return list;
}

} // namespace

static void BM_SaveAndLoad(benchmark::State& state)
{
    gStatusLog = nullptr; // keep the log out of the measurement
    const TQStringList list = makeLines(static_cast<int>(state.range(0)));
    const std::string path = benchFile();
    TQStringList back;
    for (auto _ : state) {
        if (!saveToFile_asAnsi_detourTMP(&list, path))
            state.SkipWithError("save failed");
        if (loadFileToStringlist(path, &back) != Status::Ok)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)) * 2);
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveAndLoad)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_EncodeDecodeCharRefs(benchmark::State& state)
{
    const std::u16string text = u"Schlüssel Nr. 17 & Zylinder für Gebäude Süd";
    std::string encoded;
    std::u16string decoded;
    for (auto _ : state) {
        encodeNumCharRefs(text, "&", "", encoded, true);
        benchmark::DoNotOptimize(decodeNumCharRefs(encoded, decoded));
    }
}
BENCHMARK(BM_EncodeDecodeCharRefs);
