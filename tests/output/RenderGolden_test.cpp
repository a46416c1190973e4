// The PDF engine's output kept as it is: every folder of tests/data/rendergolden holds input.html and expected.txt
// with the page count, the text of each page as pdftotext reads it back and every drawing call with its page and
// position on the real PDF device with the installed fonts. The written PDFs must also read back without a
// complaint from the poppler tools.
#include "foundation/MsgDlgUnit.h"
#include "support/TestPaths.h"
#include "output/ConverterProcess.h"
#include "render/HtmlRenderingUnit.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForPdfUnit.h"
#include "render/PdfDocument.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const std::filesystem::path kCases = std::filesystem::path(TEST_DATA_DIR) / "rendergolden";

std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TConverterRunResult runGoldenTool(const std::string& name, std::vector<std::string> arguments)
{
    TConverterRun run;
    run.program = "/usr/bin/" + name;
    run.arguments = std::move(arguments);
    return runConverterProgram(run);
}

std::string num(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// The PDF device, writing every drawing call down before it draws.
class TRecordingPdfAdapter : public TPdfAdapter
{
public:
    bool GotoPage(std::int32_t index, bool append) override
    {
        m_page = index + 1;
        return TPdfAdapter::GotoPage(index, append);
    }
    void DrawText(double x, double y, std::string_view text) override
    {
        const TFontProps* font = style.font;
        record("text", x, y, 0, font ? fontSizeOf(font) : 0, text);
        TPdfAdapter::DrawText(x, y, text);
    }
    void DrawImage(TImageFile* image, double x, double y, double width, double height) override
    {
        record("image", x, y, width, height, "");
        TPdfAdapter::DrawImage(image, x, y, width, height);
    }
    void DrawLine(double x1, double y1, double x2, double y2) override
    {
        record("line", x1, y1, x2, y2, "");
        TPdfAdapter::DrawLine(x1, y1, x2, y2);
    }
    void DrawRect(double x, double y, double width, double height) override
    {
        record("rect", x, y, width, height, "");
        TPdfAdapter::DrawRect(x, y, width, height);
    }

    std::string list;

private:
    void record(const char* op, double x, double y, double w, double h, std::string_view text)
    {
        list += std::to_string(m_page) + " " + op + " " + num(x) + " " + num(y) + " " + num(w) + " " + num(h) + " \"" +
                std::string(text) + "\"\n";
    }

    std::int32_t m_page = 0;
};

// The driver's chain with the recording device; the PDF goes to the file.
std::string renderToFile(const std::string& html, const std::string& file, int& pages)
{
    auto* document = new THtml;
    if (!document->parseHtml(html))
        return "parse failed\n";
    document->collectStyleSheets();
    TPdfDocument pdf(poCompressFonts | poCompressImages | poCompressText | poPageOriginAtTop); // as the driver
    auto* adapter = new TRecordingPdfAdapter;
    adapter->setDocument(&pdf, pdf.addSection());
    adapter->addPage();
    (void)adapter->GotoPage(0, false);
    adapter->setMargins(16, 15, 16, 22);
    THtmlRenderer renderer;
    renderer.setAdapter(adapter, true);
    renderer.setHtml(document, true);
    if (!isOk(renderer.transferHtmlToDOM()) || !renderer.layout())
        return "refused\n";
    renderer.positionPass();
    if (!renderer.paginate())
        return "not paginated\n";
    renderer.drawPages();
    pages = adapter->pageCount;
    if (!isOk(pdf.saveToFile(file)))
        return "not saved\n";
    return adapter->list;
}

std::vector<std::string> goldenCases()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kCases))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RenderGoldenTest : public ::testing::TestWithParam<std::string>
{
protected:
    testsupport::TempDir temp;
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
};

TEST_P(RenderGoldenTest, PagesTextAndDrawingCallsStayTheSame)
{
    const std::filesystem::path folder = kCases / GetParam();
    const std::string file = temp.file("out.pdf");
    int pages = 0;
    const std::string calls = renderToFile(readAll(folder / "input.html"), file, pages);

    std::string actual = "pages " + std::to_string(pages) + "\n";
    const std::string info = runGoldenTool("pdfinfo", {file}).output;
    std::smatch found;
    actual += std::regex_search(info, found, std::regex("Pages: +(\\d+)")) ? "pdfinfo pages " + found[1].str() + "\n"
                                                                           : "pdfinfo: no page count\n";
    for (int page = 1; page <= pages; ++page) {
        const std::string n = std::to_string(page);
        actual += "--- text of page " + n + "\n" +
                  runGoldenTool("pdftotext", {"-layout", "-f", n, "-l", n, file, "-"}).output;
    }
    actual += "--- drawing calls\n" + calls;

    const std::string expected = readAll(folder / "expected.txt");
    if (actual != expected) {
        // The source tree stays read-only: the actual record goes to the test's temporary folder.
        const std::filesystem::path out =
            std::filesystem::path(::testing::TempDir()) / ("rendergolden-" + GetParam() + "-actual.txt");
        std::ofstream(out, std::ios::binary) << actual;
        ADD_FAILURE() << "actual record in " << out.string();
    }
}

// Viewers, copying and searching rely on the fonts' tables and the text layer: no tool may find a fault in them.
TEST_P(RenderGoldenTest, PopplerToolsReadThePdfWithoutComplaint)
{
    const std::string file = temp.file("out.pdf");
    int pages = 0;
    (void)renderToFile(readAll(kCases / GetParam() / "input.html"), file, pages);
    ASSERT_GE(pages, 1);
    const std::regex complaint("Syntax (Warning|Error)");
    for (const auto& [name, arguments] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"pdffonts", {file}},
             {"pdftotext", {file, temp.file("out.txt")}},
             {"pdftoppm", {"-r", "20", "-png", file, temp.file("page")}}}) {
        const TConverterRunResult result = runGoldenTool(name, arguments);
        EXPECT_EQ(result.exitCode, 0) << name;
        EXPECT_FALSE(std::regex_search(result.errorOutput, complaint)) << name << ":\n" << result.errorOutput;
        EXPECT_FALSE(std::regex_search(result.output, complaint)) << name << ":\n" << result.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderGoldenTest, ::testing::ValuesIn(goldenCases()));

} // namespace
