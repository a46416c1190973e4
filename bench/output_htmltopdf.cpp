// The own HTML-to-PDF engine on generated lists: a 6-column table of 50, 500 and 5,000 rows through
// TableToHtmlPage, and a list with one long-text column. Per document: "ms_per_doc", "pages", "pages_per_s",
// "pdf_kib", the time of each phase ("parse_ms" parse and style sheets, "tree_ms", "minmax_ms",
// "blockwidth_ms" block widths with the table reflow, "wrap_ms", "position_ms", "paginate_ms", "draw_ms",
// "pdf_ms" writing the PDF), "peak_mib" (the resident-memory peak of one whole job, measured in a child process)
// and, when the wkhtmltopdf program is installed, "wkhtmltopdf_ms" for the same HTML and "ratio" (own / program).
// Goal for the 500-row list: ratio at most 0.2 and peak_mib below 30.
#include "output/ConverterProcess.h"
#include "render/DOMUnit.h"
#include "render/HtmlRenderingUnit.h"
#include "render/HtmlToPdfUnit.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForPdfUnit.h"
#include "render/PdfDocument.h"
#include "shell/TableUnit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point& start)
{
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - start).count();
    start = now;
    return ms;
}

std::string listHtml(int rows, bool longText)
{
    TTable table;
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    const int columns = longText ? 2 : 6;
    for (int c = 0; c < columns; ++c)
        heading->SetCellText(c, "Spalte " + std::to_string(c + 1));
    std::string paragraph;
    for (int w = 0; w < 60; ++w)
        paragraph += "Schlüsselübergabe ";
    for (int r = 1; r <= rows; ++r) {
        TTableRow* row = table.GetRow(r);
        const std::string n = std::to_string(r);
        row->SetCellText(0, "Schlüssel " + n);
        if (longText) {
            row->SetCellText(1, paragraph + n);
            continue;
        }
        row->SetCellText(1, "Tür " + n);
        row->SetCellText(2, "Gebäude Süd");
        row->SetCellText(3, "Müller, Jörg");
        row->SetCellText(4, "13.12.2026");
        row->SetCellInt(5, r);
    }
    return TableToHtmlPage(&table, "Schlüsselliste");
}

struct Phases {
    std::map<std::string, double> ms;
    int pages = 0;
    std::size_t bytes = 0;
};

// RenderHtmlToPdf step by step, timing each phase.
Phases renderInPhases(const std::string& text)
{
    Phases phases;
    Clock::time_point t = Clock::now();
    TPdfDocument pdf;
    auto* html = new THtml;
    if (!html->parseHtml(text))
        return phases;
    html->collectStyleSheets();
    phases.ms["parse_ms"] = msSince(t);

    auto* adapter = new TPdfAdapter;
    adapter->setDocument(&pdf, pdf.addSection());
    adapter->addPage();
    (void)adapter->GotoPage(0, false);
    adapter->setMargins(16, 15, 16, 22);
    THtmlRenderer renderer;
    renderer.setAdapter(adapter, true);
    renderer.setHtml(html, true);
    if (!isOk(renderer.transferHtmlToDOM()) || !renderer.body())
        return phases;
    phases.ms["tree_ms"] = msSince(t);

    TRequest request;
    request.adapter = adapter;
    request.lengthContext = TLengthContext{adapter->resolution, adapter->contentWidth, 8};
    for (const auto& [command, name] :
         {std::pair{TRequest::calcMinMaxWidth, "minmax_ms"}, std::pair{TRequest::setBlockWidth, "blockwidth_ms"},
          std::pair{TRequest::createWrappedLines, "wrap_ms"}}) {
        request.command = command;
        renderer.body()->execRequest(request);
        phases.ms[name] = msSince(t);
    }
    renderer.positionPass();
    phases.ms["position_ms"] = msSince(t);
    if (!renderer.paginate())
        return phases;
    phases.ms["paginate_ms"] = msSince(t);
    renderer.drawPages();
    phases.ms["draw_ms"] = msSince(t);
    std::string bytes;
    (void)pdf.saveToString(bytes);
    phases.ms["pdf_ms"] = msSince(t);
    phases.pages = adapter->pageCount;
    phases.bytes = bytes.size();
    return phases;
}

long statusKib(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// The resident-memory peak of one whole job above the level before it, in a child so that nothing earlier counts.
double peakMib(const std::string& html)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Free heap the parent left resident goes back first, so the job's own pages are what the peak shows;
        // then the peak is reset to what is resident now.
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKib("VmRSS:");
        TRenderOrder order;
        order.html = html;
        order.marginTop = 16;
        order.marginRight = 15;
        order.marginBottom = 16;
        order.marginLeft = 22;
        TStatusResult result;
        RenderHtmlToPdf(result, order);
        const long peak = statusKib("VmHWM:") - before;
        (void)!::write(fds[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(fds[1]);
    long peak = -1;
    if (::read(fds[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak))
        peak = -1;
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return static_cast<double>(peak) / 1024.0;
}

// Wall time of the wkhtmltopdf program for the same HTML; negative when it is not installed.
double wkHtmlToPdfMs(const std::string& html)
{
    const std::string program = "/usr/bin/wkhtmltopdf";
    if (::access(program.c_str(), X_OK) != 0)
        return -1;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("clavora-bench-htmltopdf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "list.htm").string();
    std::ofstream(input, std::ios::binary) << html;
    TConverterRun run;
    run.program = program;
    run.arguments = {"--quiet", "--encoding", "utf-8", input, (folder / "list.pdf").string()};
    run.environment = {"QT_QPA_PLATFORM=offscreen"};
    Clock::time_point t = Clock::now();
    const TConverterRunResult result = runConverterProgram(run);
    const double ms = msSince(t);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return result.exitCode == 0 ? ms : -1;
}

void runList(benchmark::State& state, bool longText)
{
    const std::string html = listHtml(static_cast<int>(state.range(0)), longText);
    (void)renderInPhases(html); // the font index is built once per process
    std::map<std::string, double> sums;
    Phases last;
    for (auto _ : state) {
        last = renderInPhases(html);
        for (const auto& [name, ms] : last.ms)
            sums[name] += ms;
    }
    const double iterations = static_cast<double>(state.iterations());
    double total = 0;
    for (const auto& [name, ms] : sums) {
        state.counters[name] = ms / iterations;
        total += ms / iterations;
    }
    state.counters["ms_per_doc"] = total;
    state.counters["pages"] = last.pages;
    state.counters["pages_per_s"] = total > 0 ? last.pages * 1000.0 / total : 0;
    state.counters["pdf_kib"] = static_cast<double>(last.bytes) / 1024.0;
    state.counters["peak_mib"] = peakMib(html);
    const double program = wkHtmlToPdfMs(html);
    if (program > 0) {
        state.counters["wkhtmltopdf_ms"] = program;
        state.counters["ratio"] = total / program;
    }
}

void BM_ListToPdf(benchmark::State& state)
{
    runList(state, false);
}

void BM_LongTextListToPdf(benchmark::State& state)
{
    runList(state, true);
}

} // namespace

BENCHMARK(BM_ListToPdf)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongTextListToPdf)->Arg(200)->Unit(benchmark::kMillisecond);
