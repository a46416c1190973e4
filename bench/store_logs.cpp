// The history and change logs under a save: a table import of handover rows (each row a handover with its history
// line, all saved once), settling a journal left behind against a large year log, a save beside a large month change
// log, and the status log after many saves. Byte and memory figures are the kernel's counts for the process.
#include "BenchClient.h"
#include "PeakMemory.h"
#include "foundation/LogLineCodec.h"
#include "foundation/ServiceSlots.h"
#include "foundation/StatusMsgList.h"
#include "handover/ImportTransferExecution.h"
#include "import/ImportHandoverRows.h"
#include "import/ImportPass.h"
#include "import/ImportUnit.h"
#include "store/HistoryJournal.h"
#include "store/HistoryUnit.h"
#include "store/ItemKinds.h"
#include "store/LogFilesLock.h"
#include "store/MiniDBGuards.h"
#include "tables/FieldCatalogue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

const bench::BenchFolder g_benchFolder("logs");

fs::path clientFolder()
{
    return g_benchFolder.path() / "client";
}

// The bytes the process has read so far (read calls of any file).
double bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line))
        if (line.rfind("rchar:", 0) == 0)
            return std::stod(line.substr(6));
    return 0;
}

// A client with its history log in its folder, as an opening sets it up.
class TLogClient : public bench::OpenClient
{
public:
    TLogClient() : OpenClient(clientFolder(), "i=1,c=12\r\ni=2,c=1\r\n")
    {
        installLogFilesAccessLock();
        HistoryUnitStartup();
        OpenHistoryLog(folder().string() + "/");
    }
    ~TLogClient()
    {
        HistoryUnitShutdown();
        uninstallLogFilesAccessLock();
    }
    TLogClient(const TLogClient&) = delete;
    TLogClient& operator=(const TLogClient&) = delete;
};

std::string hexOf(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

std::string historyLine(int i)
{
    return "a=Trans2,d=2025-02-20,o=c=4;i=60;n=K,dest=c=5;i=" + std::to_string(1000 + i) +
           ";n=Person,stock=1/5,utc=" + std::to_string(100000 + i);
}

// A table import of n handover rows: key K (stock n) issued once to each of n persons, unattended.
void BM_ImportHandoverRows(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            TLogClient client;
            TMiniDB& db = client.db;
            const std::int32_t key = db.newNamedRecord(4, "K", "");
            db.setField(key, "cnt", std::to_string(n));
            db.setField(key, "total", std::to_string(n));
            std::string csv = "Schlüssel;Person;Ausgabe;Rückgabe;Art;Anzahl\r\n";
            {
                TUpdateBracket update(db);
                for (int i = 1; i <= n; ++i) {
                    const std::string name = "Person " + std::to_string(i);
                    (void)db.newNamedRecord(5, name, "");
                    csv += "K;" + name + ";20.02.2025;;Ausgabe;1\r\n";
                }
            }
            db.flushCacheAndSaveDB();
            const fs::path catalogueFile = client.folder() / "System/Fields.csv";
            bench::writeFile(catalogueFile,
                             "\xEF\xBB\xBF"
                             "Class\tClassName\tRefClass\tField\tDB Field\tCheck\tDocVar\tStatus\tID\t\r\n"
                             "4\tKey\t0\tBezeichnung\tn\t\t\t\t147\r\n"
                             "5\tPerson\t0\tName\tn\t\t\t\t166\r\n"
                             "15\tHandover\t4\tSchlüssel\t(LonelyRef)\tname:n\t\t\t191\r\n"
                             "15\tHandover\t5\tPerson\t(LonelyRef)\tname:n\t\t\t195\r\n"
                             "15\tHandover\t0\tAusgabe\ttransdate\t\t\tvirtual\t181\r\n"
                             "15\tHandover\t0\tRückgabe\tbackdate\t\t\tvirtual\t182\r\n"
                             "15\tHandover\t0\tArt\ttranstype\t\t\tvirtual\t184\r\n"
                             "15\tHandover\t0\tAnzahl\ttranscnt\t\t\tvirtual\t188\r\n");
            TFields catalogue;
            (void)LoadFieldCatalogueFile(catalogue, catalogueFile.string(), true);
            TImportModel model(catalogue);
            model.prepare();
            InstallHandoverRows();
            TScopedService<IImportTransfers> imports(&importTransfersService());
            bench::writeFile(client.folder() / "handovers.csv", csv);
            const fs::path profile = client.folder() / "handovers.ipo";
            bench::writeFile(profile, "DataFileName=handovers.csv\r\nContainsColumnHeader=1\r\nDateFormat=DD.MM.YYYY"
                                      "\r\nPrimaryContentClass=15\r\nKeySystemID=0\r\nBuildingID=0\r\n"
                                      "Fields=191;195;181;182;184;188;\r\n");
            const bool loaded = model.loadProfile(profile.string(), true, true);
            state.ResumeTiming();
            if (!loaded || !RunImportPass(model, false, true))
                state.SkipWithError("import failed");
            state.PauseTiming();
            if (db.getField(key, "cnt") != "0")
                state.SkipWithError("not every row was issued");
            setImportRowKindStep(kKindHandover, {});
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ImportHandoverRows)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A journal of 10,000 saved history lines left behind, settled against a year log of 100,000 lines that already holds
// the first half of them (appended after the journal was written, as a save broken off between two appends leaves).
void BM_SettleJournal(benchmark::State& state)
{
    constexpr int kLogLines = 100'000;
    constexpr int kJournalLines = 10'000;
    std::string log = "\x01\r\n";
    std::string encoded;
    for (int i = 0; i < kLogLines - kJournalLines / 2; ++i) {
        encodeLogLine(encoded, historyLine(-i - 1), true);
        log += encoded + "\r\n";
    }
    std::string journal = "+0000000000000001\n";
    for (int i = 0; i < kJournalLines; ++i) {
        journal += "2025\t" + hexOf(historyLine(i)) + "\n";
        if (i < kJournalLines / 2) {
            encodeLogLine(encoded, historyLine(i), true);
            log += encoded + "\r\n";
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            TLogClient client;
            bench::writeFile(client.folder() / "Log2025.cvl", log);
            bench::writeFile(client.db.fileName() + ".wph", journal);
            const double readBefore = bytesRead();
            state.ResumeTiming();
            if (!completeHistoryJournal(client.db))
                state.SkipWithError("not settled");
            state.PauseTiming();
            state.counters["MB_read"] = (bytesRead() - readBefore) / 1e6;
            if (fs::exists(client.db.fileName() + ".wph") ||
                fs::file_size(client.folder() / "Log2025.cvl") < log.size() + kJournalLines / 2 * encoded.size())
                state.SkipWithError("lines missing");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettleJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One record saved beside a month change log of 200,000 lines (about 200 MB) written before the program started: the
// save's time, the bytes it reads and the memory the process holds afterwards.
void BM_SaveBesideLargeMonthLog(benchmark::State& state)
{
    constexpr int kLogLines = 200'000;
    const std::string record(1000, 'x');
    for (auto _ : state) {
        state.PauseTiming();
        {
            TLogClient client;
            TMiniDB& db = client.db;
            const std::int32_t person = db.newNamedRecord(5, "Person", "");
            db.flushCacheAndSaveDB();
            std::string logPath;
            auto* changeLog = dynamic_cast<TTimebackLog*>(db.changeLog());
            changeLog->buildFileName(logPath, timebackMonthKey(nowUtc()));
            {
                std::ofstream out(logPath, std::ios::binary | std::ios::app);
                for (int i = 0; i < kLogLines; ++i)
                    out << "1JQ3KD7ABCDEF;" << i << ";0\ti=" << i << ",c=5,n=" << record << "\r\n";
            }
            // As after a new start: nothing of the log in memory.
            changeLog->clearFiles();
            (void)bench::resetPeakMemory();
            const double readBefore = bytesRead();
            const double residentBefore = bench::statusMegabytes("VmRSS");
            state.ResumeTiming();
            db.setField(person, "Abt", "Technik");
            db.flushCacheAndSaveDB();
            state.PauseTiming();
            state.counters["MB_read"] = (bytesRead() - readBefore) / 1e6;
            state.counters["MB_peak_over_start"] = bench::statusMegabytes("VmHWM") - residentBefore;
            state.counters["MB_held_after"] = bench::statusMegabytes("VmRSS") - residentBefore;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveBesideLargeMonthLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The status log after a long session: 200 saves and 100,000 records written back inside brackets, each of which
// logs entries. Reports the entries the log holds and the memory they take.
void BM_StatusLogAfterManySaves(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            TLogClient client;
            TMiniDB& db = client.db;
            const std::int32_t person = db.newNamedRecord(5, "Person", "");
            db.flushCacheAndSaveDB();
            const int entriesBefore = gStatusLog->count();
            const double residentBefore = bench::statusMegabytes("VmRSS");
            state.ResumeTiming();
            for (int save = 0; save < 200; ++save) {
                TUpdateBracket update(db);
                for (int i = 0; i < 500; ++i) {
                    db.setField(person, "Nr", std::to_string(save * 500 + i));
                    db.flushCache();
                }
            }
            state.PauseTiming();
            state.counters["entries_added"] = gStatusLog->count() - entriesBefore;
            int held = 0;
            std::size_t bytes = 0;
            std::vector<std::string> lines;
            held = gStatusLog->listToStrings(lines);
            for (const std::string& l : lines)
                bytes += l.size() + sizeof(TStatusEntry);
            state.counters["entries_held"] = held;
            state.counters["MB_held_estimate"] = static_cast<double>(bytes) / 1e6;
            state.counters["MB_rss_growth"] = bench::statusMegabytes("VmRSS") - residentBefore;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StatusLogAfterManySaves)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A year log of the earlier program in its UTF-16 form, 20,000 lines of 150 bytes, converted as its first reader or
// append converts it: range 0 all UTF-16, 1 the second half single-byte lines after the UTF-16 ones.
void BM_ConvertUtf16YearLog(benchmark::State& state)
{
    const std::string line = "a=Trans2;o=i=1234;t=" + std::string(120, 'x') + ";n=Schluessel";
    std::string bytes = "\xFF\xFE";
    constexpr int kLines = 20000;
    for (int i = 0; i < kLines; ++i) {
        if (state.range(0) == 1 && i >= kLines / 2) {
            bytes += line + "\r\n";
            continue;
        }
        for (const char c : line)
            bytes += {c, '\0'};
        bytes += std::string("\r\0\n\0", 4);
    }
    fs::create_directories(g_benchFolder.path() / "older");
    const std::string path = (g_benchFolder.path() / "older" / "Log2026.cvl").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        state.ResumeTiming();
        const TLogWriteAccess access;
        if (!convertUtf16LogFile(access, path))
            state.SkipWithError("not converted");
    }
    state.counters["MB_in"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["MB_out"] = static_cast<double>(fs::file_size(path)) / 1e6;
}
BENCHMARK(BM_ConvertUtf16YearLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
