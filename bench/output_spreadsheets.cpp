// The spreadsheet writers on a generated list: a heading and 500, 5,000 or 50,000 rows of 6 columns (texts,
// a number, a date, a key number with leading zeros) written as .xlsx, .ods and .csv by ExportTableToSpreadsheet.
// The time per file, "items_per_second" (rows) and "kib" (the file's size); the cost should stay linear in the rows.
#include "tables/ExcelUnit.h"
#include "tables/TableUnit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

void fillTable(TTable& table, int rows)
{
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    for (int c = 0; c < 6; ++c)
        heading->SetCellText(c, "Spalte " + std::to_string(c + 1));
    for (int r = 1; r <= rows; ++r) {
        TTableRow* row = table.GetRow(r);
        const std::string n = std::to_string(r);
        row->SetCellText(0, "Schlüssel " + n);
        row->SetCellText(1, "Tür " + n);
        row->SetCellText(2, "Müller, Jörg");
        row->SetCellText(3, "13.12.2026");
        row->SetCellText(4, "00" + n);
        row->SetCellInt(5, r);
    }
}

void writeTable(benchmark::State& state, const char* extension, int format)
{
    const int rows = static_cast<int>(state.range(0));
    TTable table;
    fillTable(table, rows);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("clavora-bench-sheets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / (std::string("list.") + extension)).string();
    for (auto _ : state) {
        if (!ExportTableToSpreadsheet(&table, 0, 0, file, format))
            state.SkipWithError("not written");
    }
    std::error_code error;
    const double kib = static_cast<double>(std::filesystem::file_size(file, error)) / 1024.0;
    std::filesystem::remove_all(folder, error);
    state.counters["kib"] = kib;
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_TableToXlsx(benchmark::State& state)
{
    writeTable(state, "xlsx", kSheetFormatOoxml);
}

void BM_TableToOds(benchmark::State& state)
{
    writeTable(state, "ods", kSheetFormatOds);
}

void BM_TableToCsv(benchmark::State& state)
{
    writeTable(state, "csv", kSheetFormatCsv);
}

} // namespace

BENCHMARK(BM_TableToXlsx)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableToOds)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableToCsv)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
