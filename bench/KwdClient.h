#pragma once
// A client made by the KWD import of the generated plan of n sets (KwdPlan.h), German, with its locking system
// "Anlage Bench"; the plan benchmarks build their matrices on it.
#include "BenchClient.h"
#include "KwdPlan.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "foundation/MandantUnit.h"
#include "import/ImportKwd2015Unit.h"
#include "store/CoreWords.h"
#include "store/ItemKinds.h"
#include "store/KeySystems.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace bench
{

class TKwdClient : public OpenClient
{
public:
    TKwdClient(const std::filesystem::path& folder, int n)
        : OpenClient(folder / "client", "i=1,c=12\r\ni=2,c=1\r\n"), sets(n)
    {
        gBaseDataFolder = this->folder().string() + "/";
        gCurrentClientEntry = nullptr;
        language.setUserLanguage(lngGerman);
        language.setCurrentLanguage(lngGerman);
        gLngEnv = &language;
        InitCoreWords();
        const std::filesystem::path file = folder / "plan.kwd";
        writeFile(file, kwdPlan(sets));
        ok = ok && ImportKwdPlanFile(file.string()) && db.countActive(kKindCylinder) == sets;
        LoadKeySystemNames();
        system = KeySystemNumberOfName("Anlage Bench");
    }
    ~TKwdClient() { gLngEnv = nullptr; }

    int sets = 0;
    std::int32_t system = 0;
    TLngEnvironment language;
};

// The client of the benchmark's first argument of sets in the folder, made anew when the last one asked for had
// another size; null, the benchmark skipped, when the import failed.
inline TKwdClient* kwdClientFor(benchmark::State& state, const std::filesystem::path& folder)
{
    static std::unique_ptr<TKwdClient> client;
    const int sets = static_cast<int>(state.range(0));
    if (!client || client->sets != sets) {
        client.reset();
        client = std::make_unique<TKwdClient>(folder, sets);
    }
    if (!client->ok || client->system <= 0) {
        state.SkipWithError("the import failed");
        return nullptr;
    }
    return client.get();
}

} // namespace bench
