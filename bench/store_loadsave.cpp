// Opening (load and index), saving, and one change under the whole write protocol, on generated client databases;
// beside them the floor any open has to pay (read the bytes, split the lines, parse every line's comma text, build
// the per-id tables), and the open exactly as the program does it (name builders and list formatters installed)
// measured against that floor in the same run: counters "floor_ms", "open_ms" (CPU), "ratio" and the peak heap of
// each.
// Sizes 10,000 and 100,000 records; "--large" adds 1,000,000 (a 160 MB file).
#include "BenchFolder.h"
#include "store/AccessProtectUnit.h"
#include "store/MiniDBGuards.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"
#include "tests/support/CountedHeap.h"
#include "tests/support/GeneratedDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

const bench::BenchFolder g_benchFolder("store");

const fs::path& benchFolder()
{
    return g_benchFolder.path();
}

std::string makeDatabase(int n)
{
    fs::path folder = benchFolder();
    fs::create_directories(folder);
    fs::path file = folder / ("db" + std::to_string(n) + ".cvd");
    if (!fs::exists(file))
        gendb::writeDatabase(file.string(), n);
    return file.string();
}

// Heap in use and peak from now on, in bytes above the level at the start.
class HeapWatch
{
public:
    HeapWatch() : m_base(countedheap::now), m_allocations(countedheap::allocations) { countedheap::peak = m_base; }
    std::int64_t peak() const { return countedheap::peak - m_base; }
    std::int64_t now() const { return countedheap::now - m_base; }
    std::int64_t allocations() const { return countedheap::allocations - m_allocations; }

private:
    std::int64_t m_base;
    std::int64_t m_allocations;
};

// ---- the floor ----

struct FloorResult {
    std::vector<std::string> lines;
    std::vector<std::int32_t> lineOfId;
    std::vector<std::uint8_t> kindOfId;
    std::vector<bool> activeOfId;
};

// Reads the file, splits it at CR (LF after CR skipped), parses every line's comma text and fills the per-id
// tables of line, kind and active flag: what any open of the file has to do.
void loadFloor(const std::string& path, FloorResult& r)
{
    // Read in blocks as the program's reader does, so that no copy of the whole file is held.
    r.lines.clear();
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::vector<char> block(64512);
        std::string carry;
        bool afterCr = false;
        for (;;) {
            const ssize_t got = ::read(fd, block.data(), block.size());
            if (got <= 0)
                break;
            const char* data = block.data();
            std::size_t start = 0;
            const auto n = static_cast<std::size_t>(got);
            if (afterCr && data[0] == '\n')
                start = 1;
            afterCr = false;
            for (;;) {
                const void* cr = std::memchr(data + start, '\r', n - start);
                if (!cr)
                    break;
                const auto pos = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
                if (carry.empty()) {
                    r.lines.emplace_back(data + start, pos - start);
                } else {
                    carry.append(data + start, pos - start);
                    r.lines.push_back(std::move(carry));
                    carry.clear();
                }
                start = pos + 1;
                if (start < n && data[start] == '\n')
                    ++start;
                else if (start == n)
                    afterCr = true;
            }
            carry.append(data + start, n - start);
        }
        ::close(fd);
        if (!carry.empty())
            r.lines.push_back(std::move(carry));
    }
    std::vector<std::string> items;
    std::size_t used = 0;
    auto item = [&]() -> std::string& {
        if (used == items.size())
            items.emplace_back();
        std::string& s = items[used++];
        s.clear();
        return s;
    };
    r.lineOfId.assign(r.lines.size() + 1, -1);
    r.kindOfId.assign(r.lines.size() + 1, 0);
    r.activeOfId.assign(r.lines.size() + 1, false);
    for (std::size_t l = 2; l < r.lines.size(); ++l) {
        const std::string& line = r.lines[l];
        used = 0;
        std::size_t i = 0;
        const std::size_t n = line.size();
        while (i < n) {
            std::string& s = item();
            if (line[i] == '"') {
                ++i;
                while (i < n) {
                    const std::size_t q = line.find('"', i);
                    const std::size_t end = q == std::string::npos ? n : q;
                    s.append(line, i, end - i);
                    i = end;
                    if (i < n && i + 1 < n && line[i + 1] == '"') {
                        s += '"';
                        i += 2;
                        continue;
                    }
                    if (i < n)
                        ++i;
                    break;
                }
            } else {
                std::size_t e = i;
                while (e < n && line[e] != ',' && static_cast<unsigned char>(line[e]) > 0x20)
                    ++e;
                s.assign(line, i, e - i);
                i = e;
            }
            if (i < n && line[i] == ',')
                ++i;
        }
        if (used == 0 || items[0].compare(0, 2, "i=") != 0)
            continue;
        const long id = std::strtol(items[0].c_str() + 2, nullptr, 10);
        if (id <= 0 || static_cast<std::size_t>(id) >= r.lineOfId.size())
            continue;
        const auto slot = static_cast<std::size_t>(id);
        r.lineOfId[slot] = static_cast<std::int32_t>(l);
        r.activeOfId[slot] = true;
        for (std::size_t k = 1; k < used; ++k) {
            if (items[k].compare(0, 2, "c=") == 0)
                r.kindOfId[slot] = static_cast<std::uint8_t>(std::atoi(items[k].c_str() + 2));
            else if (items[k] == "v=0")
                r.activeOfId[slot] = false;
        }
    }
}

// CPU time of this thread: on a machine busy with other work the wall time says more about the others.
double threadCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// What the record index of an open database holds: one entry per id, and the heap of each display name too long
// for the string's own buffer (list texts are made on use, so an open holds none). A name's heap is counted as the
// heap watch counts it (the usable size of a block of exactly the name's length), so that the goal and the peaks
// are measured alike; the block is taken from malloc directly, outside the counting.
std::int64_t recordIndexBytes(const TMiniDB& db)
{
    std::int64_t bytes =
        static_cast<std::int64_t>(db.lastId() + 1) * static_cast<std::int64_t>(sizeof(TRecordIndex::Entry));
    std::vector<std::int64_t> usableOfLength;
    for (std::int32_t id = 1; id <= db.lastId(); ++id) {
        const std::size_t length = db.getDisplayName(id).size();
        if (length <= std::string().capacity())
            continue;
        if (length >= usableOfLength.size())
            usableOfLength.resize(length + 1, -1);
        if (usableOfLength[length] < 0) {
            void* block = std::malloc(length + 1);
            usableOfLength[length] = block ? static_cast<std::int64_t>(malloc_usable_size(block)) : 0;
            std::free(block);
        }
        bytes += usableOfLength[length];
    }
    return bytes;
}

void closeQuietly(TMiniDB& db)
{
    db.closeDB();
    resetAccessProtectionsForTesting();
}

// ---- benchmarks ----

void BM_LoadFloor(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        FloorResult r;
        loadFloor(path, r);
        benchmark::DoNotOptimize(r.lineOfId.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OpenAsProgram(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        {
            TMiniDB db;
            InstallKindFormatters(db);
            state.ResumeTiming();
            benchmark::DoNotOptimize(db.openFile(path, "Bench"));
            state.PauseTiming();
            closeQuietly(db);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The open as the program does it against the floor, alternating in one run: their CPU times, the ratio, the
// peak heap of each and what the open database keeps.
void BM_OpenToFloor(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    double floorMs = 0;
    double openMs = 0;
    std::int64_t floorPeak = 0;
    std::int64_t openPeak = 0;
    std::int64_t openHeld = 0;
    std::int64_t openAllocations = 0;
    std::int64_t indexBytes = 0;
    for (auto _ : state) {
        {
            HeapWatch heap;
            const double start = threadCpuMs();
            FloorResult r;
            loadFloor(path, r);
            floorMs += threadCpuMs() - start;
            floorPeak = std::max(floorPeak, heap.peak());
        }
        {
            TMiniDB db;
            InstallKindFormatters(db);
            HeapWatch heap;
            const double start = threadCpuMs();
            benchmark::DoNotOptimize(db.openFile(path, "Bench"));
            openMs += threadCpuMs() - start;
            openPeak = std::max(openPeak, heap.peak());
            openHeld = heap.now();
            openAllocations = heap.allocations();
            indexBytes = recordIndexBytes(db);
            closeQuietly(db);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs / n;
    state.counters["open_ms"] = openMs / n;
    state.counters["ratio"] = floorMs > 0 ? openMs / floorMs : 0;
    state.counters["floor_peak_MB"] = static_cast<double>(floorPeak) / 1e6;
    state.counters["open_peak_MB"] = static_cast<double>(openPeak) / 1e6;
    state.counters["open_held_MB"] = static_cast<double>(openHeld) / 1e6;
    state.counters["open_allocs"] = static_cast<double>(openAllocations);
    // The memory goal: the open's peak against the floor's plus what the record index holds.
    state.counters["floor_plus_index_MB"] = static_cast<double>(floorPeak + indexBytes) / 1e6;
}

void BM_SaveDatabase(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    TMiniDB db;
    if (!db.openFile(path, "Bench")) {
        state.SkipWithError("cannot open");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        db.setField(2, "n", "Runde " + std::to_string(++round));
        db.flushCacheAndSaveDB();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The CPU a save spends before its first write: the lines turned into the file's bytes (code page check and
// conversion), without the file system.
void BM_SaveConversion(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    TMiniDB db;
    if (!db.openFile(path, "Bench")) {
        state.SkipWithError("cannot open");
        return;
    }
    const std::string target = (benchFolder() / "devnull.cvd").string();
    for (auto _ : state) {
        const int fd = ::open("/dev/null", O_WRONLY);
        benchmark::DoNotOptimize(writeLinesAnsi(fd, db.recordList()));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One field of one record changed the way every view changes data: write access, reload, record lock, update
// bracket (whose end saves), unlock (which saves again only when something is left), end of the write access.
void BM_ChangeFieldUnderProtocol(benchmark::State& state)
{
    const std::string path = makeDatabase(static_cast<int>(state.range(0)));
    TMiniDB db;
    if (!db.openFile(path, "Bench")) {
        state.SkipWithError("cannot open");
        return;
    }
    const std::int32_t id = static_cast<std::int32_t>(state.range(0) / 2);
    int round = 0;
    for (auto _ : state) {
        TWriteAccess access(db);
        if (!access.held()) {
            state.SkipWithError("no write access");
            return;
        }
        (void)db.reloadDB();
        TRecordLock lock(db, id, false, access);
        if (!lock.locked()) {
            state.SkipWithError("record locked");
            return;
        }
        TUpdateBracket update(db);
        db.setField(id, "cnt", std::to_string(++round));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void registerAll(bool large)
{
    std::vector<int> sizes{10000, 100000};
    if (large)
        sizes.push_back(1000000);
    auto each = [&](const char* name, void (*fn)(benchmark::State&), bool withLarge) {
        auto* b = benchmark::RegisterBenchmark(name, fn);
        for (int n : sizes)
            if (withLarge || n <= 100000)
                b->Arg(n);
        b->Unit(benchmark::kMillisecond);
        return b;
    };
    each("BM_LoadFloor", BM_LoadFloor, true);
    each("BM_OpenAsProgram", BM_OpenAsProgram, true);
    each("BM_OpenToFloor", BM_OpenToFloor, true)->Iterations(large ? 3 : 10);
    each("BM_SaveConversion", BM_SaveConversion, true);
    each("BM_SaveDatabase", BM_SaveDatabase, false);
    each("BM_ChangeFieldUnderProtocol", BM_ChangeFieldUnderProtocol, false);
}

} // namespace

int main(int argc, char** argv)
{
    bool large = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--large") == 0)
            large = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    registerAll(large);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
