// The detailed change log of a month with one change per person of one building: loading the month (its snapshot
// opened, its log replayed) and laying the changes out in the grid, for 1,000, 4,000 and 16,000 persons, on a
// client with a settings record and on one without (as right after an import). Four times the persons should cost
// about four times, not sixteen.
#include "BenchClient.h"
#include "admin/ChangeLogUnit.h"
#include "foundation/LngEnvironment.h"
#include "foundation/LngUnit.h"
#include "store/CoreWords.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "tables/FieldCatalogue.h"
#include "tables/GridCells.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Client {
    bench::BenchFolder place{"changelog"};
    std::unique_ptr<bench::OpenClient> open;
    TLngEnvironment language;
    std::string travel;
    int persons = 0;

    Client(int n, bool withSettings) : persons(n)
    {
        language.setUserLanguage(lngGerman);
        language.setCurrentLanguage(lngGerman);
        gLngEnv = &language;
        const fs::path folder = place.path() / (std::to_string(n) + (withSettings ? "s" : "n"));
        open = std::make_unique<bench::OpenClient>(folder, withSettings ? "i=1,c=12\r\ni=2,c=1\r\n" : "i=2,c=1\r\n");
        InitCoreWords();
        bench::writeFile(folder / "System/Fields.csv", "\xEF\xBB\xBF"
                                                       "Class\tClassName\tRefClass\tField\tDB Field\tCheck\tDocVar\t"
                                                       "Status\tID\t\r\n"
                                                       "5\tPerson\t0\tName\tn\t\t\t\t166\r\n"
                                                       "5\tPerson\t0\tBemerkung\tr\t\t\t\t167\r\n");
        (void)LoadFieldCatalogueFile(FieldCatalogue, (folder / "System/Fields.csv").string(), true);
        TMiniDB& db = open->db;
        std::vector<std::int32_t> ids;
        {
            TUpdateBracket update(db);
            const std::int32_t building = db.newNamedRecord(kKindBuilding, "Haus A", "");
            for (int p = 0; p < n; ++p) {
                ids.push_back(db.newNamedRecord(kKindPerson, "Person " + std::to_string(p), ""));
                db.link(ids.back(), building, kKindPerson, kKindBuilding);
            }
        }
        db.flushCacheAndSaveDB();
        // The month starts now: its snapshot holds the persons, its log only the changes below.
        db.attachChangeLog(nullptr);
        travel = (folder / "TimeTravel").string() + "/";
        fs::remove_all(travel);
        (void)startTimeback(db, travel);
        {
            TUpdateBracket update(db);
            for (std::int32_t id : ids)
                db.setField(id, "r", "versetzt");
        }
        db.flushCacheAndSaveDB();
    }
    ~Client()
    {
        open.reset();
        gLngEnv = nullptr;
    }
};

Client& clientFor(benchmark::State& state, bool withSettings)
{
    static std::unique_ptr<Client> client;
    static bool settingsOfClient = false;
    const auto n = static_cast<int>(state.range(0));
    if (!client || client->persons != n || settingsOfClient != withSettings) {
        client.reset();
        client = std::make_unique<Client>(n, withSettings);
        settingsOfClient = withSettings;
    }
    MainDB = &client->open->db;
    return *client;
}

void loadMonth(benchmark::State& state, bool withSettings)
{
    Client& client = clientFor(state, withSettings);
    changelog::TChangeLogModel model;
    for (auto _ : state) {
        if (model.loadMonth(client.travel) != changelog::TLoadResult::Loaded ||
            model.entries.count() != client.persons) {
            state.SkipWithError("the month did not load");
            break;
        }
    }
    state.counters["entries"] = model.entries.count();
}

void fillGrid(benchmark::State& state, bool withSettings)
{
    Client& client = clientFor(state, withSettings);
    changelog::TChangeLogModel model;
    model.secondsOfDay = [] { return 0; };
    if (model.loadMonth(client.travel) != changelog::TLoadResult::Loaded) {
        state.SkipWithError("the month did not load");
        return;
    }
    TGridCells cells;
    int rows = 0;
    for (auto _ : state)
        rows = model.fillGrid(cells, false, 0);
    state.counters["rows"] = rows;
}

void BM_ChangeLogLoadMonth(benchmark::State& state)
{
    loadMonth(state, true);
}
void BM_ChangeLogFillGrid(benchmark::State& state)
{
    fillGrid(state, true);
}
void BM_ChangeLogLoadMonthNoSettingsRecord(benchmark::State& state)
{
    loadMonth(state, false);
}
void BM_ChangeLogFillGridNoSettingsRecord(benchmark::State& state)
{
    fillGrid(state, false);
}

BENCHMARK(BM_ChangeLogLoadMonth)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeLogFillGrid)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeLogLoadMonthNoSettingsRecord)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeLogFillGridNoSettingsRecord)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
