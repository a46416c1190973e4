// The bulk tools on a client where one record is linked to all the others (the persons or doors of one building, the
// keys of one cylinder or door), so that each changed record also changes the links of that one: 1,000, 4,000 and
// 16,000 records, each run on a new client with its time-travel log.
// Beside the time: how much the month's change log grew ("logMB") and the peak memory of the run ("peakMB").
// Goal: time, log and memory grow with the number of records, not with its square.
#include "BenchClient.h"
#include "PeakMemory.h"
#include "admin/BulkChange.h"
#include "admin/Conversions.h"
#include "admin/DemoRecords.h"
#include "admin/MassRename.h"
#include "admin/MergeDuplicates.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/DateUnit.h"
#include "foundation/ServiceSlots.h"
#include "handover/BulkToolSupport.h"
#include "handover/TransferExecution.h"
#include "shell/BulkToolServices.h"
#include "shell/ShellPages.h"
#include "store/ItemKinds.h"
#include "store/MiniDBGuards.h"
#include "store/TypesUnit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

std::int32_t inSystem(TMiniDB& db, std::uint8_t kind, const std::string& name, const std::string& k603 = {})
{
    const std::int32_t id = db.newNamedRecord(kind, name, {});
    db.setKeySystem(id, 1);
    if (!k603.empty())
        db.setField(id, "k603", k603);
    return id;
}

// The prefix and the number, appended (GCC 12 warns falsely about "text" + std::to_string in an inlined lambda).
std::string numbered(const char* prefix, std::int32_t number)
{
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

// count persons (or doors) of one building; the building.
std::int32_t manyOfBuilding(TMiniDB& db, std::uint8_t kind, int count, const char* name)
{
    const std::int32_t house = db.newNamedRecord(kKindBuilding, "Haus", {});
    for (int i = 1; i <= count; ++i)
        db.link(db.newNamedRecord(kind, std::string(name) + " " + std::to_string(i), {}), house, kind, kKindBuilding);
    return house;
}

// count keys of locking system 1 in one cabinet, key i (from 1) issued once to holderOf(i) by the handover engine.
void issueKeys(TMiniDB& db, int count, const std::function<std::int32_t(int)>& holderOf)
{
    const std::int32_t cabinet = db.newNamedRecord(kKindCabinet, "Schrank", {});
    TTransferOrderList orders;
    for (int i = 1; i <= count; ++i) {
        const std::int32_t key = inSystem(db, kKindKey, numbered("K", i));
        db.setField(key, "cnt", "1");
        db.setField(key, "total", "1");
        db.link(key, cabinet, kKindKey, kKindCabinet);
        (void)db.setLinkAttr(key, cabinet, "ct", "1");
        auto order = std::make_unique<TTransferOrder>();
        order->Kind = tmIssue;
        order->Key = key;
        order->Cabinet = cabinet;
        order->Source = {kEndpointStock, cabinet};
        order->Dest = {kEndpointPerson, holderOf(i)};
        order->Quantity = 1;
        order->Sign = -1;
        order->Date = packDate(2025, 2, 20);
        orders.addOrder(std::move(order));
    }
    int failed = -1;
    (void)ExecuteTransferOrderList(&orders, failed, nullptr);
}

// A conversion's worker under the whole-database lock and one save, as its button runs it.
void conversion(const std::function<void(TMiniDB& db)>& worker)
{
    TBulkChange how;
    how.variant = TBulkVariant::C;
    how.waitPanel = true;
    (void)RunBulkChange(how, [&](TMiniDB& db, IWaitPanel*) { worker(db); });
}

struct TTool {
    const char* name;
    // Makes the client's records (before the measured run, out of the change log) and the answers the tool asks
    // for; the record linked to the others.
    std::function<std::int32_t(bench::OpenClient& client, int count)> prepare;
    std::function<void(std::int32_t hub, int count)> run;
    // Also run at 64,000 records, where a cost per byte that grows with the size of the save shows.
    bool large = false;
};

const TTool kTools[] = {
    {"PersonsWithoutKeys",
     [](bench::OpenClient& c, int n) {
         c.dialogs.answer(mrYes);
         return manyOfBuilding(c.db, kKindPerson, n, "Person");
     },
     [](std::int32_t, int) { (void)DeletePersonsWithoutKeys(); }},
    {"AllPersons",
     [](bench::OpenClient& c, int n) {
         c.dialogs.answer(mrYes);
         return manyOfBuilding(c.db, kKindPerson, n, "Person");
     },
     [](std::int32_t, int) { (void)DeleteAllOfKind("Personen", kKindPerson, pgPersons, 0, "weg", {}, 0); }},
    {"AllPersonsHoldingOneKey",
     [](bench::OpenClient& c, int n) {
         // A building's entrance key issued to every person of it: each delete returns its holding of that key.
         const std::int32_t house = manyOfBuilding(c.db, kKindPerson, n, "Person");
         const std::int32_t key = inSystem(c.db, kKindKey, "Eingang");
         std::string own;
         for (const std::int32_t person : linksOf(c.db, house, kKindPerson)) {
             if (!own.empty())
                 own += ';';
             own += numbered("E", person) + "=1|2025-02-20";
             c.db.link(key, person, kKindKey, kKindPerson);
         }
         c.db.setField(key, "own", own);
         c.db.setField(key, "total", std::to_string(n));
         c.db.setField(key, "cnt", "0");
         c.dialogs.answer(mrYes);
         return house;
     },
     [](std::int32_t, int) { (void)DeleteAllOfKind("Personen", kKindPerson, pgPersons, 0, "weg", {}, 0); }},
    {"AllDoors",
     [](bench::OpenClient& c, int n) {
         c.dialogs.answer(mrYes);
         return manyOfBuilding(c.db, kKindDoor, n, "Tür");
     },
     [](std::int32_t, int) { (void)DeleteAllOfKind("Türen", kKindDoor, pgDoors, 0, {}, {}, 0); }},
    {"AllDoorsEachWithItsCylinder",
     [](bench::OpenClient& c, int n) {
         // As a locking plan has them: each door of the building also holds a cylinder of its own.
         const std::int32_t house = manyOfBuilding(c.db, kKindDoor, n, "Tür");
         for (const std::int32_t door : linksOf(c.db, house, kKindDoor))
             c.db.link(door, inSystem(c.db, kKindCylinder, "Z"), kKindDoor, kKindCylinder);
         c.dialogs.answer(mrYes);
         return house;
     },
     [](std::int32_t, int) { (void)DeleteAllOfKind("Türen", kKindDoor, pgDoors, 0, {}, {}, 0); }},
    {"AllKeysOfASystem",
     [](bench::OpenClient& c, int n) {
         const std::int32_t cylinder = inSystem(c.db, kKindCylinder, "Z");
         for (int i = 1; i <= n; ++i)
             c.db.link(inSystem(c.db, kKindKey, "K" + std::to_string(i)), cylinder, kKindKey, kKindCylinder);
         c.dialogs.answer(mrYes);
         return cylinder;
     },
     [](std::int32_t, int) { (void)DeleteAllOfKind("Schlüssel", kKindKey, pgKeys, 1, "weg", {}, 0); }},
    {"AllCylindersOfAMasterKey",
     [](bench::OpenClient& c, int n) {
         // As a locking plan has them: each cylinder in a door of its own and in one of n / 100 key groups in turn,
         // and one master key locking them all, whose list each delete shortens.
         const std::int32_t master = inSystem(c.db, kKindKey, "GHS");
         std::vector<std::int32_t> groups;
         for (int g = 0; g < std::max(1, n / 100); ++g)
             groups.push_back(inSystem(c.db, kKindGroup, numbered("G", g)));
         for (int i = 0; i < n; ++i) {
             const std::int32_t cylinder = inSystem(c.db, kKindCylinder, numbered("Z", i));
             c.db.link(c.db.newNamedRecord(kKindDoor, numbered("T", i), {}), cylinder, kKindDoor, kKindCylinder);
             c.db.link(groups[static_cast<std::size_t>(i) % groups.size()], cylinder, kKindGroup, kKindCylinder);
             c.db.link(master, cylinder, kKindKey, kKindCylinder);
         }
         c.dialogs.answer(mrYes);
         return master;
     },
     [](std::int32_t, int) { (void)DeleteAllOfKind("Zylinder", kKindCylinder, pgCylinders, 1, {}, {}, 0); }, true},
    {"PersonsWithoutKeysWithLongRemarks",
     [](bench::OpenClient& c, int n) {
         // Records with long lines: the save at the end writes 1 KB of change log per person and twice that in
         // its journal, so that the cost of writing a large save shows beside that of the deletes.
         const std::int32_t house = manyOfBuilding(c.db, kKindPerson, n, "Person");
         for (const std::int32_t person : linksOf(c.db, house, kKindPerson))
             c.db.setField(person, "Bem", std::string(1000, 'x'));
         c.dialogs.answer(mrYes);
         return house;
     },
     [](std::int32_t, int) { (void)DeletePersonsWithoutKeys(); }, true},
    {"AllKeysEachHeldByAPersonOfTheBuilding",
     [](bench::OpenClient& c, int n) {
         // As a client after its import: every key issued once, to a person of its own, all in one building; the
         // delete returns each key before it goes, and its save writes a change-log line for every key and person.
         const std::int32_t house = manyOfBuilding(c.db, kKindPerson, n, "Person");
         const std::vector<std::int32_t> persons = linksOf(c.db, house, kKindPerson);
         issueKeys(c.db, n, [&persons](int i) { return persons[static_cast<std::size_t>(i - 1)]; });
         c.dialogs.answer(mrYes);
         return house;
     },
     [](std::int32_t, int) { (void)DeleteAllOfKind("Schlüssel", kKindKey, pgKeys, 1, "weg", {}, 0); }, true},
    {"KeyDoorLinksToCylinders",
     [](bench::OpenClient& c, int n) {
         const std::int32_t cylinder = inSystem(c.db, kKindCylinder, "Z");
         const std::int32_t door = c.db.newNamedRecord(kKindDoor, "T", {});
         c.db.link(door, cylinder, kKindDoor, kKindCylinder);
         for (int i = 1; i <= n; ++i)
             c.db.link(inSystem(c.db, kKindKey, "K" + std::to_string(i)), door, kKindKey, kKindDoor);
         c.dialogs.answer(mrYes);
         return door;
     },
     [](std::int32_t, int) { ConvertKeysCommand(); }},
    {"SingleKeysToCylinders",
     [](bench::OpenClient& c, int n) {
         const std::int32_t cylinder = inSystem(c.db, kKindCylinder, "Z", "A7");
         for (int i = 1; i <= n; ++i)
             (void)inSystem(c.db, kKindKey, "K" + std::to_string(i), "A7");
         return cylinder;
     },
     [](std::int32_t, int) { SingleKeysCommand(); }},
    {"SingleKeysToCylindersOfTheirOwn",
     [](bench::OpenClient& c, int n) {
         for (int i = 1; i <= n; ++i) {
             (void)inSystem(c.db, kKindCylinder, "Z" + std::to_string(i), "A" + std::to_string(i));
             (void)inSystem(c.db, kKindKey, "K" + std::to_string(i), "A" + std::to_string(i));
         }
         return 0;
     },
     [](std::int32_t, int) { SingleKeysCommand(); }},
    {"AllHandoversOfOnePerson",
     [](bench::OpenClient& c, int n) {
         // Every key of the system issued once to one person, out of one cabinet.
         const std::int32_t person = c.db.newNamedRecord(kKindPerson, "Person", {});
         issueKeys(c.db, n, [person](int) { return person; });
         c.dialogs.answer(mrYes);
         return person;
     },
     [](std::int32_t, int) { (void)DeleteAllHandovers(1, "weg"); }},
    {"KeysLikeCylinders",
     [](bench::OpenClient& c, int n) {
         for (int i = 0; i < n; ++i)
             (void)inSystem(c.db, kKindCylinder, numbered("Z", i), numbered("A", i));
         return 0;
     },
     [](std::int32_t, int) { conversion([](TMiniDB& db) { (void)CreateKeysLikeCylinders(db, 1, true); }); }},
    {"CylindersLikeKeys",
     [](bench::OpenClient& c, int n) {
         for (int i = 0; i < n; ++i)
             (void)inSystem(c.db, kKindKey, numbered("K", i), numbered("A", i));
         return 0;
     },
     [](std::int32_t, int) { conversion([](TMiniDB& db) { (void)CreateCylindersLikeKeys(db, 1); }); }},
    {"MergeStockKeysOfTheirOwnLocking",
     [](bench::OpenClient& c, int n) {
         // Every key a stock key; each third has no locking number and a cylinder of its own, the last repeats the
         // first key's number.
         for (int i = 0; i < n; ++i) {
             const bool plain = i % 3 == 1;
             const std::int32_t key =
                 inSystem(c.db, kKindKey, numbered("K", i), plain ? std::string() : numbered("S", i == n - 1 ? 0 : i));
             c.db.setField(key, "total", "1");
             c.db.setField(key, "cnt", "1");
             if (plain)
                 c.db.link(key, inSystem(c.db, kKindCylinder, numbered("Z", i)), kKindKey, kKindCylinder);
         }
         return 0;
     },
     [](std::int32_t, int) { (void)MeldKeys(1); }},
    {"MergeHeldKeysWithSimilarNames",
     [](bench::OpenClient& c, int n) {
         // Half the keys held without locking data, each with a free key named after it.
         const std::int32_t person = c.db.newNamedRecord(kKindPerson, "Person", {});
         const std::string own = numbered("E", person) + "=1|2024-01-01";
         for (int i = 0; i < n / 2; ++i) {
             const std::string name = numbered("H", i);
             c.db.setField(inSystem(c.db, kKindKey, name), "own", own);
             (void)inSystem(c.db, kKindKey, name + " Tür", numbered("T", i));
         }
         return person;
     },
     [](std::int32_t, int) { (void)MeldKeysBySimilarName(1); }},
    {"SwapPersonNames",
     [](bench::OpenClient& c, int n) { return manyOfBuilding(c.db, kKindPerson, n, "Vorname Nachname"); },
     [](std::int32_t, int) { (void)SwapPersonNames(); }},
    {"GeneratePersonsOfABuilding",
     [](bench::OpenClient& c, int) { return c.db.newNamedRecord(kKindBuilding, "Haus", {}); },
     [](std::int32_t house, int n) {
         TDemoRequest request;
         request.count = n;
         request.kind = kKindPerson;
         request.prefix = "Test ";
         request.building = house;
         (void)GenerateDemoRecords(request);
     }},
};

void runTool(benchmark::State& state, const TTool& tool)
{
    const int count = static_cast<int>(state.range(0));
    const TScopedService<IBulkToolServices> services(&bulkToolServices());
    int run = 0;
    double logMB = 0;
    double peakMB = -1;
    for (auto _ : state) {
        state.PauseTiming();
        {
            bench::OpenClient client(g_benchFolder.path() / ("client" + std::to_string(++run)), "i=1,c=12\r\n");
            TMiniDB& db = client.db;
            // The client as it was saved before: its making stays out of the change log.
            db.setIdNotLogged(TMiniDB::kLogNone);
            std::int32_t hub = 0;
            {
                TUpdateBracket update(db);
                hub = tool.prepare(client, count);
            }
            db.setIdNotLogged(0);
            const std::uintmax_t before = changeLogBytes(client.folder());
            const bool peakReset = bench::resetPeakMemory();
            state.ResumeTiming();
            tool.run(hub, count);
            state.PauseTiming();
            peakMB = peakReset ? bench::statusMegabytes("VmHWM") : -1;
            logMB = static_cast<double>(changeLogBytes(client.folder()) - before) / 1048576.0;
        }
        state.ResumeTiming();
    }
    state.counters["logMB"] = logMB;
    state.counters["peakMB"] = peakMB;
}

const bool g_registered = [] {
    for (const TTool& tool : kTools)
        benchmark::RegisterBenchmark((std::string("BM_") + tool.name).c_str(),
                                     [&tool](benchmark::State& state) { runTool(state, tool); })
            ->ArgName("records")
            ->Arg(1000)
            ->Arg(4000)
            ->Arg(16000)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    for (const TTool& tool : kTools)
        if (tool.large)
            benchmark::RegisterBenchmark((std::string("BM_") + tool.name).c_str(),
                                         [&tool](benchmark::State& state) { runTool(state, tool); })
                ->ArgName("records")
                ->Arg(64000)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
