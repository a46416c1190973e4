// The output side of the own engine: a long list from the generic table through the engine, the engine's margins
// from the print order, and the output dispatch showing the engine's faults for the user once.
#include "foundation/MsgDlgUnit.h"
#include "output/ConverterProcess.h"
#include "output/HtmlToPdfRoads.h"
#include "output/OutputDispatch.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "render/HtmlRenderingUnit.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForPdfUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string tool(const std::string& name, std::vector<std::string> arguments)
{
    TConverterRun run;
    run.program = "/usr/bin/" + name;
    run.arguments = std::move(arguments);
    return runConverterProgram(run).output;
}

// Words in order, whatever the line breaks.
std::string words(const std::string& text)
{
    std::string out;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

TRenderOrder renderOrder(std::string html)
{
    TRenderOrder order;
    order.html = std::move(html);
    order.marginTop = 16;
    order.marginRight = 15;
    order.marginBottom = 16;
    order.marginLeft = 22;
    return order;
}

class HtmlToPdfTest : public ::testing::Test
{
protected:
    std::string render(TRenderOrder& order)
    {
        TStatusResult result;
        RenderHtmlToPdf(result, order);
        EXPECT_EQ(result.code, Status::Ok) << order.errorText;
        const std::string file = temp.file("out.pdf");
        EXPECT_TRUE(SaveRenderResult(order, file));
        return file;
    }

    testsupport::TempDir temp;
    TScriptedDialogHost dialogs;
    TScopedDialogHost dialogScope{&dialogs};
};

// The pages the engine's paginate pass counts for the document on the PDF device.
int paginatedPages(const std::string& html)
{
    auto* document = new THtml;
    EXPECT_TRUE(document->parseHtml(html));
    document->collectStyleSheets();
    TPdfDocument pdf;
    auto* adapter = new TPdfAdapter;
    adapter->setDocument(&pdf, pdf.addSection());
    adapter->addPage();
    (void)adapter->GotoPage(0, false);
    adapter->setMargins(16, 15, 16, 22);
    THtmlRenderer renderer;
    renderer.setAdapter(adapter, true);
    renderer.setHtml(document, true);
    EXPECT_EQ(renderer.transferHtmlToDOM(), Status::Ok);
    EXPECT_TRUE(renderer.layout());
    renderer.positionPass();
    EXPECT_TRUE(renderer.paginate());
    return adapter->pageCount;
}

TEST_F(HtmlToPdfTest, FiveHundredRowListFromATable)
{
    TTable table;
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    for (int c = 0; c < 6; ++c)
        heading->SetCellText(c, "Spalte " + std::to_string(c + 1));
    for (int r = 1; r <= 500; ++r) {
        TTableRow* row = table.GetRow(r);
        const std::string n = std::to_string(r);
        for (const auto& [c, text] : std::vector<std::pair<int, std::string>>{
                 {0, "Schlüssel " + n}, {1, "Tür " + n}, {2, "Gebäude Süd"}, {3, "Müller, Jörg"}, {4, "13.12.2026"}})
            row->SetCellText(c, text);
        row->SetCellInt(5, r);
    }
    const std::string html = TableToHtmlPage(&table, "Schlüsselliste");
    TRenderOrder order = renderOrder(html);
    const std::string file = render(order);

    const std::string info = tool("pdfinfo", {file});
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages: +(\\d+)"))) << info;
    const int count = std::stoi(pages[1]);
    EXPECT_GT(count, 5);
    EXPECT_EQ(count, paginatedPages(html));
    const std::string last = std::to_string(count);
    const std::string firstPage = words(tool("pdftotext", {"-layout", "-f", "1", "-l", "1", file, "-"}));
    const std::string lastPage = words(tool("pdftotext", {"-layout", "-f", last, "-l", last, file, "-"}));
    EXPECT_NE(firstPage.find("Schlüssel 1 Tür 1 Gebäude Süd Müller, Jörg 13.12.2026 1 "), std::string::npos)
        << firstPage;
    EXPECT_NE(lastPage.find("Schlüssel 500 Tür 500 Gebäude Süd Müller, Jörg 13.12.2026 500"), std::string::npos)
        << lastPage;
}

TEST_F(HtmlToPdfTest, MarginsComeFromThePrintOrderAsWholeNumbers)
{
    TPrintOrder printOrder;
    printOrder.OwnMargins = true;
    printOrder.Template.margins = {"22", "15,5", "16", "abc"}; // left, right, top, bottom
    TRenderOrder order;
    SetRenderMargins(order, printOrder);
    EXPECT_EQ(order.marginLeft, 22);
    EXPECT_EQ(order.marginRight, 0);
    EXPECT_EQ(order.marginTop, 16);
    EXPECT_EQ(order.marginBottom, 0);
}

// The engine opens no box; the dispatch shows its structure error once, with the text the user always saw.
TEST_F(HtmlToPdfTest, MakePdfShowsTheEnginesStructureErrorOnce)
{
    TPrintOrder printOrder;
    printOrder.OwnEngine = true;
    printOrder.ResultFile = temp.file("never.pdf");
    TStatusResult status;
    MakePdf(status, "<html><body><div>x</body></html>", &printOrder);
    EXPECT_EQ(status.code, Status::StructureError);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.last().text, "HTML structure error\rTag: div\rLine: 1");
    EXPECT_EQ(dialogs.last().kind, TMsgDlgType::Error);
    EXPECT_FALSE(std::filesystem::exists(printOrder.ResultFile));

    MakePdf(status, "<html><body>x</body></html>", &printOrder);
    EXPECT_EQ(status.code, Status::Ok) << status.message;
    EXPECT_EQ(dialogs.requests().size(), 1u) << "a document that renders shows nothing";
}

} // namespace
