// The KWD import of generated locking plans into a fresh client: n sets of a door with its cylinder, a key and a
// locking code, the codes tied to key groups of 100 cylinders each, each group with a group key. The whole import
// is timed as the menu entry runs it (reading, both passes, list texts, journal file); making the client and
// closing it are not.
#include "BenchClient.h"
#include "foundation/MandantUnit.h"
#include "import/ImportKwd2015Unit.h"
#include "shell/DataFileActions.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace
{

namespace fs = std::filesystem;

constexpr int kSetsPerGroup = 100;

const bench::BenchFolder g_benchFolder("kwd");

const fs::path& benchFolder()
{
    return g_benchFolder.path();
}

// Four lines a set (door and cylinder, key, code, the code's group), three a group (group, its own relation, its
// group key).
std::string kwdPlan(int sets)
{
    std::string text = "O;KWD;2015\r\nL;1;;Anlage Bench\r\nB;1;Hauptgebäude;HG\r\n";
    const auto line = [&text](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts)
            text += part;
        text += "\r\n";
    };
    for (int i = 1; i <= sets; ++i) {
        const std::string n = std::to_string(i);
        const std::string position = std::string(n.size() < 6 ? 6 - n.size() : 0, '0') + n;
        std::string group = "A";
        group += std::to_string((i - 1) / kSetsPerGroup + 1);
        line({"D;Z", n, ";;Tür;;", position, ";L=30/35, OF=MS, Profil;;;;;;1;;;;;C", n, ";HG"});
        line({"K;", n, ";;;Raum ", n, ";;;;;;;;2;;;;;C", n});
        line({"C;C", n, ";;", std::to_string(100000 + i), ";;E;;;;;1"});
        line({"F;C", n, ";", group});
        if (i % kSetsPerGroup == 0 || i == sets) {
            line({"A;", group, ";Gruppe;9", n, ";;GS"});
            line({"F;", group, ";", group});
            line({"K;G", n, ";;;Gruppe;;;;;;;;1;;;;;", group});
        }
    }
    return text;
}

fs::path clientFolder()
{
    return benchFolder() / "client";
}

// A fresh client whose folder is the base data folder, where the journal goes.
class TBenchClient : public bench::OpenClient
{
public:
    TBenchClient() : OpenClient(clientFolder(), "i=1,c=12\r\ni=2,c=1\r\n")
    {
        gBaseDataFolder = folder().string() + "/";
        gCurrentClientEntry = nullptr;
    }
};

void BM_ImportKwdPlan(benchmark::State& state)
{
    const int sets = static_cast<int>(state.range(0));
    const fs::path file = benchFolder() / "plan.kwd";
    fs::create_directories(benchFolder());
    bench::writeFile(file, kwdPlan(sets));
    for (auto _ : state) {
        state.PauseTiming();
        {
            TBenchClient client;
            state.ResumeTiming();
            const bool imported = client.ok && ImportKwdPlanFile(file.string());
            state.PauseTiming();
            bool said = false;
            for (const TDialogRequest& request : client.dialogs.requests())
                said = said || request.kind != TMsgDlgType::Information;
            if (!imported || said || client.db.countActive(kKindCylinder) != sets)
                state.SkipWithError("import failed");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * sets);
}
BENCHMARK(BM_ImportKwdPlan)->Arg(1000)->Arg(8000)->Arg(24000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
