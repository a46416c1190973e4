// The own HTML-to-PDF engine on generated lists: a 6-column table of 50, 500, 5,000, 24,000 and 50,000 rows through
// TableToHtmlPage, a list with one long-text column, one paragraph of 10 MB and the 15-column keys-and-holders list of
// 24,000 and 100,000 rows (one run each). Per document: "ms_per_doc", "pages", "pages_per_s", "pdf_kib", the time
// of each phase ("parse_ms" parse and style sheets, "tree_ms",
// "minmax_ms", "blockwidth_ms" block widths with the table reflow, "wrap_ms", "position_ms", "paginate_ms",
// "draw_ms", "pdf_ms" writing the PDF; all under a panel that lends its bar, as the driver's does to a long document,
// "bar_moves" its moves), "peak_mib" (the resident-memory peak of one whole job, measured in a child process) and,
// when the wkhtmltopdf program is installed, "wkhtmltopdf_ms" and "wkhtmltopdf_peak_mib" for the same HTML with "ratio"
// (own / program time) and "peak_ratio" (own job's peak / program's peak); without the program the label says it is
// missing.
// BM_ToolListToPdf runs the command-line tool clavora-htmltopdf as a new process ("tool_ms"). Goals: the cost linear
// in the document (5,000 rows at most 12x of 500, 50,000 at most 12x of 5,000; the 10 MB paragraph well under 10 s);
// ratio at most 0.1 for 500 rows and 0.2 for 5,000, the tool at most 0.2 of the program for 500 rows; peak_mib of
// 5,000 rows at most half the program's.
// Measure a Release build (warnings as errors stay off there: GCC 12 warns falsely at -O3):
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release -j2 --target bench_output_htmltopdf && build-release/bench/bench_output_htmltopdf
// The machine's load changes every figure: run the old and the new build in turns and compare ratios.
#include "foundation/WaitPanelUnit.h"
#include "render/DOMUnit.h"
#include "render/ElementPool.h"
#include "render/HtmlRenderingUnit.h"
#include "render/HtmlToPdfUnit.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForPdfUnit.h"
#include "render/PdfDocument.h"
#include "tables/TableUnit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The keys-and-holders list as the program prints it: 15 columns, one row per holding, the heading row first.
std::string keysAndHoldersHtml(int rows)
{
    static const char* const kCaptions[] = {"Schlüssel",    "Bezeichnung",  "Schließanlage", "Lager",     "Anzahl",
                                            "Gesamt",       "Ausgabedatum", "Aktion",        "Abteilung", "Inhaber",
                                            "Personal-Nr.", "Telefon",      "Raum",          "Tür",       "Gebäude"};
    TTable table;
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    for (int c = 0; c < 15; ++c)
        heading->SetCellText(c, kCaptions[c]);
    for (int r = 1; r <= rows; ++r) {
        TTableRow* row = table.GetRow(r);
        const std::string n = std::to_string(r);
        row->SetCellText(0, "S-" + std::to_string(r % 997));
        row->SetCellText(1, "Haupteingang Süd");
        row->SetCellText(2, "HS 1");
        row->SetCellInt(3, 0);
        row->SetCellInt(4, 1);
        row->SetCellInt(5, r % 997);
        row->SetCellText(6, "13.12.2026");
        row->SetCellText(7, "Ausgabe");
        row->SetCellText(8, "Verwaltung");
        row->SetCellText(9, "Müller-Lüdenscheidt, Jörg " + n);
        row->SetCellText(10, "P" + n);
        row->SetCellText(11, "0711 " + std::to_string(r * 7 % 100000));
        row->SetCellText(12, "R " + std::to_string(r % 300));
        row->SetCellText(13, "Tür " + n);
        row->SetCellText(14, "Gebäude Süd");
    }
    return TableToHtmlPage(&table, "Schlüssel und Inhaber");
}

struct Phases {
    std::map<std::string, double> ms;
    int pages = 0;
    std::size_t bytes = 0;
    int barMoves = 0;
};

// The panel the driver keeps standing over a print: it lends its bar to the steps inside, which pay for moving it.
class LendingPanel : public IWaitPanel
{
public:
    void setText(const std::string&) override {}
    void addCancelButton(const std::string&) override {}
    void setProgressMax(int n) override { m_max = n; }
    void setProgressPos(int) override { ++moves; }
    bool cancelled() const override { return false; }
    int progressMax() const override { return m_max; }
    int moves = 0;

private:
    int m_max = 0;
};

// RenderHtmlToPdf step by step, timing each phase.
// One paragraph of about the given size: words of 3 to 12 letters, umlauts among them.
std::string paragraphHtml(std::size_t bytes)
{
    static const char* const kWords[] = {"Schlüssel",      "Tür",      "Gebäude", "Übergabe", "und", "Straße",
                                         "Hauptschlüssel", "Zylinder", "Öffnung", "der",      "Süd", "Inhaber"};
    std::string html = "<html><body><p>";
    html.reserve(bytes + 64);
    for (std::size_t i = 0; html.size() < bytes; ++i) {
        html += kWords[i % 12];
        html += ' ';
    }
    html += "</p></body></html>";
    return html;
}

Phases renderInPhases(const std::string& text)
{
    Phases phases;
    LendingPanel panel;
    Clock::time_point t = Clock::now();
    TPdfDocument pdf(poCompressFonts | poCompressImages | poCompressText | poPageOriginAtTop); // as the driver
    auto* html = new THtml;
    if (!html->parseHtmlKeepingText(text)) // as the driver: a long table's rows stay text until they are drawn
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
        if (command == TRequest::calcMinMaxWidth)
            renderer.releaseDocumentElements(); // as the driver does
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
    phases.barMoves = panel.moves;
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
        // Free heap and pool slabs the parent left resident go back first, so the job's own pages are what the peak
        // shows;
        // then the peak is reset to what is resident now.
        ::malloc_trim(0);
        elementpool::releaseSpareSlabs();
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

struct TProgramRun {
    double ms = -1;      // wall time; negative when the program failed
    double peakMib = -1; // the resident-memory peak of its process
};

// A program as a new process, its output thrown away. Its peak memory comes from /usr/bin/time when that is
// installed: what wait4 reports would include this process's pages that the child had before its exec.
TProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::string timeProgram = "/usr/bin/time";
    const bool timed = ::access(timeProgram.c_str(), X_OK) == 0;
    const std::string peakFile =
        std::filesystem::temp_directory_path() / ("clavora-bench-peak-" + std::to_string(::getpid()) + ".txt");
    std::vector<std::string> command;
    if (timed)
        command = {timeProgram, "-f", "%M", "-o", peakFile};
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& part : command)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    TProgramRun run;
    Clock::time_point t = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    const bool waited = pid > 0 && ::waitpid(pid, &status, 0) == pid;
    const double ms = msSince(t);
    if (waited && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        run.ms = ms;
        long kib = -1;
        if (timed && (std::ifstream(peakFile) >> kib))
            run.peakMib = static_cast<double>(kib) / 1024.0;
    }
    std::error_code error;
    std::filesystem::remove(peakFile, error);
    return run;
}

// The wkhtmltopdf program on the same HTML; negative figures when it is not installed.
TProgramRun wkHtmlToPdf(const std::string& html)
{
    const std::string program = "/usr/bin/wkhtmltopdf";
    if (::access(program.c_str(), X_OK) != 0)
        return {};
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("clavora-bench-htmltopdf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "list.htm").string();
    std::ofstream(input, std::ios::binary) << html;
    const TProgramRun run =
        runProgram(program, {"--quiet", "--encoding", "utf-8", input, (folder / "list.pdf").string()});
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return run;
}

// The warm-up builds the font index (once per process) and leaves the pool and the heap as a document of this size
// does, so that every size is timed alike.
void runDocument(benchmark::State& state, const std::string& html, bool warmUp)
{
    if (warmUp)
        (void)renderInPhases(html);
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
    state.counters["bar_moves"] = last.barMoves;
    const double peak = peakMib(html);
    state.counters["peak_mib"] = peak;
    const TProgramRun program = wkHtmlToPdf(html);
    if (program.ms > 0) {
        state.counters["wkhtmltopdf_ms"] = program.ms;
        state.counters["ratio"] = total / program.ms;
        if (program.peakMib > 0) {
            state.counters["wkhtmltopdf_peak_mib"] = program.peakMib;
            state.counters["peak_ratio"] = peak / program.peakMib;
        }
    } else {
        state.SetLabel("wkhtmltopdf missing: no comparison");
    }
}

void BM_ListToPdf(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    runDocument(state, listHtml(rows, false), true);
}

void BM_LongTextListToPdf(benchmark::State& state)
{
    runDocument(state, listHtml(static_cast<int>(state.range(0)), true), true);
}

void BM_ParagraphToPdf(benchmark::State& state)
{
    runDocument(state, paragraphHtml(static_cast<std::size_t>(state.range(0))), false);
}

// The keys-and-holders list at the sizes of a large client: "peak_mib" is the driver's peak, which should grow with
// the document's bytes, not with a tree of all its rows.
void BM_KeysAndHoldersToPdf(benchmark::State& state)
{
    runDocument(state, keysAndHoldersHtml(static_cast<int>(state.range(0))), false);
}

// The command-line tool as a new process each time: the cost of a first document, start-up included.
void BM_ToolListToPdf(benchmark::State& state)
{
#ifdef CLAVORA_HTMLTOPDF_TOOL
    const std::string html = listHtml(static_cast<int>(state.range(0)), false);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("clavora-bench-tool-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "list.htm").string();
    std::ofstream(input, std::ios::binary) << html;
    double sum = 0;
    for (auto _ : state) {
        const TProgramRun run = runProgram(CLAVORA_HTMLTOPDF_TOOL, {input, (folder / "list.pdf").string()});
        if (run.ms < 0) {
            state.SkipWithError("the tool failed");
            break;
        }
        sum += run.ms;
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    const double ms = sum / static_cast<double>(state.iterations());
    state.counters["tool_ms"] = ms;
    const TProgramRun program = wkHtmlToPdf(html);
    if (program.ms > 0) {
        state.counters["wkhtmltopdf_ms"] = program.ms;
        state.counters["ratio"] = ms / program.ms;
    } else {
        state.SetLabel("wkhtmltopdf missing: no comparison");
    }
#else
    state.SkipWithError("built without the tool");
#endif
}

} // namespace

BENCHMARK(BM_ListToPdf)->Arg(50)->Arg(500)->Arg(5000)->Arg(24000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongTextListToPdf)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphToPdf)->Arg(10 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolListToPdf)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysAndHoldersToPdf)->Arg(24000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
