// What keeping a grid's figure column whole costs a list of n rows: the column read for its widest figure once the
// rows are in (the stock overview at 24,000 and 100,000 sets). The grid is filled once per size; only the reading is
// timed.
#include "tables/ui/FigureColumns.h"
#include "tables/ui/StringGrid.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void BM_FigureColumnWidth(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    const int rows = static_cast<int>(state.range(0));
    TStringGrid grid(nullptr, 3, 1);
    {
        TGridCells& cells = grid.cells();
        const TGridUpdate update(cells);
        cells.setRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            cells.setCell(0, r, " Schl\xC3\xBCssel " + std::to_string(r));
            cells.setCell(1, r, " " + std::to_string(r % 1000) + " von " + std::to_string(r) + " ");
            cells.setCell(2, r, " Schrank " + std::to_string(r % 40));
        }
    }
    int width = 0;
    for (auto _ : state) {
        width = figureColumnWidth(&grid, 1);
        benchmark::DoNotOptimize(width);
    }
    state.counters["width"] = width;
    state.SetComplexityN(rows);
}
BENCHMARK(BM_FigureColumnWidth)->Arg(24000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
