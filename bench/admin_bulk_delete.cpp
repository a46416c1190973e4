// "Personen ohne Schlüssel löschen" on a client whose persons all live in one building, so that every delete changes
// the building's list of persons: 1,000, 4,000 and 16,000 persons, each run on a new client with its time-travel log.
// Beside the time: how much the month's change log grew ("logMB") and the peak memory of the run ("peakMB").
// Goal: time, log and memory grow with the number of persons, not with its square.
#include "BenchClient.h"
#include "PeakMemory.h"
#include "admin/SpecialDeleteUnit.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

const bench::BenchFolder g_benchFolder("bulkdelete");

// The bytes of every change log of the client.
std::uintmax_t changeLogBytes(const fs::path& client)
{
    std::uintmax_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(client / "TimeTravel", ec))
        if (entry.path().extension() == ".tbl")
            bytes += entry.file_size(ec);
    return bytes;
}

void BM_DeletePersonsWithoutKeys(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    int run = 0;
    int deleted = 0;
    double logMB = 0;
    double peakMB = -1;
    for (auto _ : state) {
        state.PauseTiming();
        {
            bench::OpenClient client(g_benchFolder.path() / ("client" + std::to_string(++run)), "i=1,c=12\r\n");
            TMiniDB& db = client.db;
            // The client as it was saved before: its making stays out of the change log.
            db.setIdNotLogged(TMiniDB::kLogNone);
            {
                TUpdateBracket update(db);
                const std::int32_t house = db.newNamedRecord(kKindBuilding, "Haus", {});
                for (int i = 1; i <= count; ++i)
                    db.link(db.newNamedRecord(kKindPerson, "Person " + std::to_string(i), {}), house, kKindPerson,
                            kKindBuilding);
            }
            db.setIdNotLogged(0);
            const std::uintmax_t before = changeLogBytes(client.folder());
            client.dialogs.answer(mrYes);
            const bool peakReset = bench::resetPeakMemory();
            state.ResumeTiming();
            deleted = DeletePersonsWithoutKeys();
            state.PauseTiming();
            peakMB = peakReset ? bench::statusMegabytes("VmHWM") : -1;
            logMB = static_cast<double>(changeLogBytes(client.folder()) - before) / 1048576.0;
        }
        state.ResumeTiming();
    }
    state.counters["deleted"] = deleted;
    state.counters["logMB"] = logMB;
    state.counters["peakMB"] = peakMB;
}
BENCHMARK(BM_DeletePersonsWithoutKeys)
    ->ArgName("persons")
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
