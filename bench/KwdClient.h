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

// The client of n sets in the folder, made anew when the last one asked for had another size.
inline TKwdClient& kwdClientOf(const std::filesystem::path& folder, int sets)
{
    static std::unique_ptr<TKwdClient> client;
    if (!client || client->sets != sets) {
        client.reset();
        client = std::make_unique<TKwdClient>(folder, sets);
    }
    return *client;
}

} // namespace bench
