// Golden display lists: every folder of tests/data/layout holds input.html and expected.txt; the HTML is laid out
// with the fixed font metrics and drawn through an adapter that writes every call as one line.
#include "render/HtmlRenderingUnit.h"
#include "support/TestPaths.h"

#include "foundation/MsgDlgUnit.h"
#include "render/FontCache.h"
#include "render/FontMetrics.h"
#include "render/HtmlUnit.h"
#include "render/ImageFile.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string num(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string colour(const TCssColor& c)
{
    if (c.state != colorSet)
        return c.state == colorTransparent ? "transparent" : "unset";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%06X", c.color & 0xFFFFFFU);
    return buffer;
}

// An A4 page in points; every drawing call becomes "page operation x y width height text family size flags colour".
class TRecordingAdapter : public TOutputAdapter
{
public:
    explicit TRecordingAdapter(TFontCache* cache) : TOutputAdapter(cache)
    {
        resolution = 72;
        pageWidth = 595;
        pageHeight = 842;
        setMargins(10, 10, 10, 10);
    }

    bool GotoPage(std::int32_t index, bool) override
    {
        m_page = index + 1;
        return true;
    }
    void SetFont(TFontProps* font, bool registerFont) override { TOutputAdapter::SetFont(font, registerFont); }
    void SetTextColor(const TCssColor& c) override { m_text = c; }
    void SetFillColor(const TCssColor& c) override { m_fill = c; }
    void SetStrokeColor(const TCssColor& c) override { m_stroke = c; }
    void DrawText(double x, double y, std::string_view text) override
    {
        record("text", x, y, textWidth(text), textHeight("Xg", true), text, m_text);
    }
    void DrawImage(TImageFile*, double x, double y, double width, double height) override
    {
        record("image", x, y, width, height, "", TCssColor{});
    }
    void DrawLine(double x1, double y1, double x2, double y2) override { record("line", x1, y1, x2, y2, "", m_stroke); }
    void DrawRect(double x, double y, double width, double height) override
    {
        record("rect", x, y, width, height, "", m_fill);
    }
    void DrawPages(const std::function<std::int32_t(TOutputAdapter&)>& paginatePass) override
    {
        GotoPage(0, true);
        pageCount = paginatePass ? paginatePass(*this) : 0;
    }

    std::string list;

private:
    void record(const char* op, double x, double y, double w, double h, std::string_view text, const TCssColor& c)
    {
        std::string flags;
        std::string family = "-";
        std::int32_t size = 0;
        if (TFontProps* font = currentFont()) {
            family = font->rec().family;
            size = font->rec().size;
            flags += font->rec().bold ? "b" : "";
            flags += font->rec().italic ? "i" : "";
            flags += font->rec().underline ? "u" : "";
        }
        if (std::string_view(op) != "text") {
            family = "-";
            size = 0;
            flags.clear();
        }
        list += std::to_string(m_page) + " " + op + " " + num(x) + " " + num(y) + " " + num(w) + " " + num(h) + " \"" +
                std::string(text) + "\" " + family + " " + std::to_string(size) + " " + (flags.empty() ? "-" : flags) +
                " " + colour(c) + "\n";
    }

    std::int32_t m_page = 0;
    TCssColor m_text, m_fill, m_stroke;
};

std::unique_ptr<TFontCache> fixedArialCache()
{
    auto cache = std::make_unique<TFontCache>(TFontCacheConfig{}, fixedMetricsSource());
    cache->addEntry({"Arial", "Regular", false, false, "/fonts/arial.ttf"});
    cache->addEntry({"Arial", "Bold", true, false, "/fonts/arialbd.ttf"});
    cache->addEntry({"Arial", "Italic", false, true, "/fonts/ariali.ttf"});
    return cache;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The whole chain a document takes; the page count leads the list.
std::string renderToList(const std::string& html, const std::string& baseFolder)
{
    auto cache = fixedArialCache();
    auto* adapter = new TRecordingAdapter(cache.get());
    auto* document = new THtml;
    (void)document->parseHtml(html);
    document->setBaseFileName(baseFolder + "/input.html");
    document->collectStyleSheets();
    THtmlRenderer renderer;
    renderer.setHtml(document, true);
    renderer.setAdapter(adapter, true);
    if (!isOk(renderer.transferHtmlToDOM()) || !renderer.layout())
        return "refused\n";
    renderer.positionPass();
    if (!renderer.paginate())
        return "not paginated\n";
    renderer.drawPages();
    return "pages " + std::to_string(adapter->pageCount) + "\n" + adapter->list;
}

std::vector<std::string> layoutCases()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TEST_DATA_DIR) + "/layout"))
        if (entry.is_directory() && entry.path().filename().string().front() != '-')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class LayoutGoldenTest : public ::testing::TestWithParam<std::string>
{
protected:
    TScriptedDialogHost m_host;
    TScopedDialogHost m_scope{&m_host};
};

TEST_P(LayoutGoldenTest, DisplayListMatches)
{
    const std::filesystem::path folder = std::filesystem::path(TEST_DATA_DIR) / "layout" / GetParam();
    const std::string actual = renderToList(readFile(folder / "input.html"), folder.string());
    const std::string expected = readFile(folder / "expected.txt");
    if (actual != expected) {
        // The source tree stays read-only: the actual list goes to the test's temporary folder.
        const std::filesystem::path out =
            std::filesystem::path(::testing::TempDir()) / ("layout-" + GetParam() + "-actual.txt");
        std::ofstream(out, std::ios::binary) << actual;
        ADD_FAILURE() << "actual list in " << out.string() << "\n" << actual;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutGoldenTest, ::testing::ValuesIn(layoutCases()), [](const auto& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace
