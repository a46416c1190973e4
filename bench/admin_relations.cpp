// The relations view on a generated client, led by keys: collecting the relations and laying them out, for 2,000
// doors with 500 keys and for 4,000 doors with 1,000 keys. A general key opens every door, so its group is as long
// as the client has doors; the larger client should cost about twice the smaller one, not four times.
#include "admin/RelationsUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "tables/FieldCatalogue.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

fs::path benchFolder(int doors)
{
    return fs::temp_directory_path() /
           ("clavora-bench-relations-" + std::to_string(::getpid()) + "-" + std::to_string(doors));
}

std::string numbered(std::string name, int n)
{
    name += std::to_string(n);
    return name;
}

// The shipped field catalogue: the benchmark runs from a build folder inside the checkout, or from the checkout.
fs::path catalogueFile()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    for (const fs::path& base : {program.parent_path().parent_path().parent_path(), fs::current_path(ec)})
        if (fs::exists(base / "data/System/Fields.csv", ec))
            return base / "data/System/Fields.csv";
    return "data/System/Fields.csv";
}

// A client of its own: every door has a cylinder; key 0 opens all of them, a tenth of the keys are group keys that
// share the doors in blocks, the others are single keys taking the doors in turn; every key has one holder.
struct Client {
    fs::path folder;
    TMiniDB db;
    TLngEnvironment language;
    TLngEnvironment* savedLanguage = gLngEnv;

    Client(int doors, int keys) : folder(benchFolder(doors))
    {
        language.setUserLanguage(lngGerman);
        language.setCurrentLanguage(lngGerman);
        gLngEnv = &language;
        fs::remove_all(folder);
        fs::create_directories(folder);
        (void)db.openDB(folder.string(), "Daten", "Clavora");
        InstallKindFormatters(db);
        MainDB = &db;
        InitCoreWords();
        if (!FieldCatalogue.loaded())
            (void)LoadFieldCatalogueFile(FieldCatalogue, catalogueFile().string(), true);

        std::vector<std::int32_t> keyIds;
        for (int k = 0; k < keys; ++k) {
            const std::int32_t id = db.newNamedRecord(kKindKey, numbered("Schl\xC3\xBCssel ", k), "");
            keyIds.push_back(id);
            const std::int32_t person = db.newNamedRecord(kKindPerson, numbered("Person ", k), "");
            auto holders = LoadHoldersOf(id, 0, true);
            auto holding = std::make_unique<TOwnerInfo>();
            holding->item = id;
            holding->holderType = kHolderPerson;
            holding->holderId = person;
            holding->quantity.push_back('1');
            holding->date = "2024-01-01";
            (void)holders->add(std::move(holding));
            db.setField(id, "own", holders->toText());
        }
        const int groups = std::max(1, keys / 10);
        const int singles = std::max(1, keys - 1 - groups);
        const int block = std::max(1, doors / groups);
        for (int d = 0; d < doors; ++d) {
            const std::int32_t door = db.newNamedRecord(kKindDoor, numbered("T\xC3\xBCr ", d), "");
            const std::int32_t cylinder = db.newNamedRecord(kKindCylinder, numbered("Zylinder ", d), "");
            db.link(door, cylinder, kKindDoor, kKindCylinder);
            db.link(keyIds[0], cylinder, kKindKey, kKindCylinder);
            db.link(keyIds[static_cast<std::size_t>(1 + std::min(groups - 1, d / block))], cylinder, kKindKey,
                    kKindCylinder);
            db.link(keyIds[static_cast<std::size_t>(std::min(keys - 1, 1 + groups + d % singles))], cylinder, kKindKey,
                    kKindCylinder);
        }
        db.flushCacheAndSaveDB();
    }
    ~Client()
    {
        MainDB = nullptr;
        db.closeDB();
        gLngEnv = savedLanguage;
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// The benchmark runs several times per size while it finds its iteration count: each client is made once.
Client& clientFor(int doors, int keys)
{
    static std::map<int, std::unique_ptr<Client>> clients;
    std::unique_ptr<Client>& client = clients[doors];
    if (!client)
        client = std::make_unique<Client>(doors, keys);
    MainDB = &client->db;
    return *client;
}

void BM_RelationsLedByKeys(benchmark::State& state)
{
    (void)clientFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!FieldCatalogue.loaded()) {
        state.SkipWithError("the field catalogue did not load");
        return;
    }
    std::size_t relationCount = 0;
    int rows = 0;
    for (auto _ : state) {
        relations::TRelationsModel model;
        model.fillFieldBoxes();
        model.collect();
        model.layout(relations::LeadKeys);
        relationCount = model.relations.size();
        rows = model.cells.rowCount() - 1;
        benchmark::DoNotOptimize(rows);
    }
    if (rows <= 0)
        state.SkipWithError("the layout showed no relation");
    state.counters["relations"] = static_cast<double>(relationCount);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RelationsLedByKeys)->Args({2000, 500})->Args({4000, 1000})->Unit(benchmark::kMillisecond);

} // namespace
