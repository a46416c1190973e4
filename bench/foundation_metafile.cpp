// A metafile floor plan costs the program what drawing its picture may cost, whatever the file asks of the
// converter: a plan of 200,000 small rectangles (4.8 MB, a legal file) is loaded and drawn onto a bitmap of the
// size the floor-plan import draws at; one of 1.4 million (33.6 MB) is more than the helper may spend and is
// refused ("drawn" 0). The counters give the program's own peak memory and the helper's.
#include "foundation/MetafileConverter.h"
#include "foundation/MyMetafile.h"

#include "tests/support/MetafileSamples.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace
{

double peakMb(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Run one size per process (--benchmark_filter): the peak memory is the process's.
void BM_LoadAndDrawRectangles(benchmark::State& state)
{
    setMetafileConverterProgram(CLAVORA_METAFILE_HELPER);
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.emf");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(metafile_samples::EmfOfRectangles(static_cast<int>(state.range(0)))) < 0) {
            state.SkipWithError("cannot write the plan");
            return;
        }
    }
    bool drawn = false;
    for (auto _ : state) {
        TMetafile metafile;
        if (metafile.LoadFromFile(path.toStdString()).code != Status::Ok)
            continue;
        // 2000 x 1600 pixels: the floor-plan import draws it at 4000 x 3200.
        QImage bitmap(metafile.GetWidth() * 2, metafile.GetHeight() * 2, QImage::Format_RGB888);
        bitmap.fill(Qt::white);
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        metafile.Draw(painter, bitmap.rect());
        drawn = true;
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    state.counters["drawn"] = drawn ? 1 : 0;
    state.counters["program_peak_MB"] = peakMb(RUSAGE_SELF);
    state.counters["helper_peak_MB"] = peakMb(RUSAGE_CHILDREN);
}
BENCHMARK(BM_LoadAndDrawRectangles)
    ->Arg(20000)
    ->Arg(200000)
    ->Arg(1400000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
