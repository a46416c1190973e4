// Printing records as a list: the table of the chosen columns, its output as a spreadsheet or through the list
// template, and the caller's table surviving the order.
#include "tables/FieldTestDatabase.h"
#include "foundation/ItemListUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "output/CvDatasetInfoUnit.h"
#include "output/DefaultColumns.h"
#include "output/OutputDispatch.h"
#include "tables/ExcelUnit.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"
#include "output/WordDocOLEUnit.h"
#include "foundation/ZipReader.h"
#include "tests/output/SofficeConvert.h"
#include "tables/TableUnit.h"
#include "shell/DesktopServices.h"
#include "shell/ShellWait.h"
#include "support/LoggedWaitPanel.h"
#include "support/TellingWaitPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string listPdfText(const std::string& file, const std::string& options = {})
{
    std::string out;
    if (FILE* pipe = ::popen(("pdftotext " + options + "'" + file + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

bool isFile(const std::string& name)
{
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

std::vector<std::string> rowTexts(const TTableRow* row)
{
    std::vector<std::string> texts;
    for (int i = 0; row && i < row->count(); ++i)
        texts.push_back(row->cell(i)->Text);
    return texts;
}

std::vector<bool> rowAlignment(const TTableRow* row)
{
    std::vector<bool> right;
    for (int i = 0; row && i < row->count(); ++i)
        right.push_back(row->cell(i)->RightAlign);
    return right;
}

class ListOutput : public FieldTestDatabase
{
protected:
    void SetUp() override
    {
        FieldTestDatabase::SetUp();
        savedDesktop = desktopServices();
        desktopServices().openAddress = [this](const std::string& address) {
            opened.push_back(address);
            return true;
        };
        secondKey = inSystem(4, "S2", system);
        db.setField(secondKey, "area", "Süd");
        db.setField(secondKey, "total", "12");

        // Name, a hidden area, locking system, and the right-aligned total.
        addField(&cols, "key.name", "Schlüssel", true);
        addField(&cols, "key.area", "Bereich", false);
        addField(&cols, "key.keysystem", "Schließanlage", true);
        addField(&cols, "key.total", "Anzahl", true)->RightAligned = true;
        list.ItemKind = 4;
        list.add(new TDsInfo(key));
        list.add(new TDsInfo(secondKey));
    }
    void TearDown() override
    {
        desktopServices() = savedDesktop;
        FieldTestDatabase::TearDown();
    }

    // The order of a list print through the built-in list template into a file of the test.
    void printToPdf(TPrintOrder& order)
    {
        order.TransferMode = tmList;
        order.OutputKind = kOutputPdf;
        order.OwnEngine = true;
        BuiltInListTemplate(order.Template.HtmlText);
        TPrintOrder::GetValuesSampler(&order)->Title = "Schlüsselliste";
        order.ResultFile = dir.path().string() + "/list.pdf";
    }

    TScriptedDialogHost host;
    TScopedDialogHost hostScope{&host};
    TDesktopServices savedDesktop;
    std::vector<std::string> opened;
    TTableCols cols;
    TDsInfoList list;
    std::int32_t secondKey = 0;
};

TEST_F(ListOutput, AddSelectedAppendsTheRecordsInSelectionOrderAndSkipsNilEntries)
{
    TItemList selection;
    selection.add(secondKey);
    selection.add(0);
    selection.add(key);
    EXPECT_TRUE(TDsInfoList::AddSelected(&list, &selection));
    std::vector<std::int32_t> ids;
    for (int i = 0; i < list.count(); ++i)
        ids.push_back(list.info(i)->Id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{key, secondKey, secondKey, key}));

    EXPECT_FALSE(TDsInfoList::AddSelected(nullptr, &selection));
    EXPECT_FALSE(TDsInfoList::AddSelected(&list, nullptr));
    EXPECT_EQ(list.count(), 4);
}

TEST_F(ListOutput, TheTableHoldsTheVisibleColumnsWithTheirCaptionsAndAlignment)
{
    const std::unique_ptr<TTable> table(TableFromDsInfoList(&list, &cols));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count(), 3);
    EXPECT_EQ(table->row(0)->Kind, kRowHeading);
    EXPECT_EQ(table->HeaderRowCount(), 1);
    EXPECT_EQ(rowTexts(table->row(0)), (std::vector<std::string>{"Schlüssel", "Schließanlage", "Anzahl"}));
    EXPECT_EQ(rowTexts(table->row(1)), (std::vector<std::string>{"S1 [blau]", "Hauptanlage", "3"}));
    EXPECT_EQ(rowTexts(table->row(2)), (std::vector<std::string>{"S2", "Hauptanlage", "12"}));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(rowAlignment(table->row(r)), (std::vector<bool>{false, false, true})) << r;

    EXPECT_EQ(TableFromDsInfoList(nullptr, &cols), nullptr);
    EXPECT_EQ(TableFromDsInfoList(&list, nullptr), nullptr);
}

TEST_F(ListOutput, AllColumnsHiddenGiveEmptyRowsAndStillAPdf)
{
    for (int c = 0; c < cols.count(); ++c)
        cols.col(c)->Hidden = true;
    const std::unique_ptr<TTable> table(TableFromDsInfoList(&list, &cols));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count(), 3);
    EXPECT_EQ(table->row(0)->Kind, kRowHeading);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(table->row(r)->count(), 0) << r;

    TPrintOrder order;
    printToPdf(order);
    ASSERT_TRUE(OutputDsInfoList(&list, &cols, &order, false));
    EXPECT_TRUE(isFile(order.ResultFile));
    EXPECT_TRUE(host.requests().empty());
}

TEST_F(ListOutput, TheListPdfShowsCaptionsAndValuesAndOpensWhenAsked)
{
    TPrintOrder order;
    printToPdf(order);
    ASSERT_TRUE(OutputDsInfoList(&list, &cols, &order, true));
    const std::string text = listPdfText(order.ResultFile);
    for (const char* expected : {"Schlüssel", "Schließanlage", "Anzahl", "S1 [blau]", "S2", "12"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Bereich"), std::string::npos) << "the hidden column stays out";
    EXPECT_EQ(text.find("Süd"), std::string::npos);
    EXPECT_EQ(order.ResultState, kResultOpened);
    EXPECT_EQ(opened, std::vector<std::string>{order.ResultFile});
}

// Without the open flag the file is only made; a failed run opens nothing.
TEST_F(ListOutput, OutputTableRunsTheTemplateAndLeavesTheCallersTable)
{
    auto table = std::make_unique<TTable>();
    table->SetText(0, 0, "Tür");
    table->SetText(0, 1, "Tür 1");
    {
        auto order = std::make_unique<TPrintOrder>();
        printToPdf(*order);
        ASSERT_TRUE(OutputTable(table.get(), order.get(), false));
        EXPECT_EQ(order->Sampler->ListObject, nullptr);
        EXPECT_EQ(order->ResultState, kResultNothing);
        EXPECT_NE(listPdfText(order->ResultFile).find("Tür 1"), std::string::npos);
        // A run that fails lets go of the table too.
        order->Template.HtmlText.clear();
        EXPECT_FALSE(OutputTable(table.get(), order.get(), true));
        EXPECT_EQ(order->Sampler->ListObject, nullptr);
    }
    // The order is gone; the table is still the caller's.
    ASSERT_EQ(table->count(), 2);
    EXPECT_EQ(table->GetCell(0, 1)->Text, "Tür 1");
    EXPECT_TRUE(opened.empty());

    TPrintOrder order;
    EXPECT_FALSE(OutputTable(nullptr, &order, true));
    EXPECT_FALSE(OutputTable(table.get(), nullptr, true));
}

// A long list printed under the output's panel moves its bar onwards only, from writing the rows through every stage
// of the conversion to the file: no pass over the rows starts it from empty again.
TEST_F(ListOutput, ALongListsPrintMovesTheBarOnlyOnwards)
{
    TTable table;
    TTableRow* heading = table.GetRow(0);
    heading->Kind = kRowHeading;
    for (int c = 0; c < 8; ++c)
        heading->SetCellText(c, "Spalte " + std::to_string(c + 1));
    for (int r = 1; r <= 2500; ++r)
        for (int c = 0; c < 8; ++c)
            table.GetRow(r)->SetCellText(c, "Wert " + std::to_string(r * 8 + c));
    // The output's panel as the program's is: it tells where its bar stands, so that the steps of a long document
    // may borrow it.
    std::vector<int> bar;
    const auto saved = shellContext().mainWaitPanel;
    shellContext().mainWaitPanel = [&bar](const std::string&) { return std::make_unique<TTellingWaitPanel>(bar); };
    TPrintOrder order;
    printToPdf(order);
    (void)ShowOutputWait(false);
    const bool made = OutputTable(&table, &order, false);
    HidePleaseWait();
    shellContext().mainWaitPanel = saved;
    ASSERT_TRUE(made);
    ASSERT_GE(bar.size(), 40u) << "the bar stood still";
    const auto fell = std::is_sorted_until(bar.begin(), bar.end());
    EXPECT_EQ(fell, bar.end()) << "the bar fell back to " << *fell << " from " << *(fell - 1);
    EXPECT_EQ(bar.back(), 100);
}

class ListExport : public ListOutput, public ::testing::WithParamInterface<const char*>
{
};

// With an export file the table goes to the spreadsheet whole, heading included, and no template runs.
TEST_P(ListExport, WritesTheSpreadsheetAndRunsNoTemplate)
{
    TPrintOrder order;
    order.ExportFile = dir.path().string() + "/keys." + GetParam();
    ASSERT_TRUE(OutputDsInfoList(&list, &cols, &order, true));
    EXPECT_TRUE(host.requests().empty()) << "no template asked for";
    EXPECT_EQ(order.ResultFile, "");
    EXPECT_EQ(order.DocumentTime, 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(order.Sampler, nullptr);

    TReadExcel reader;
    ASSERT_TRUE(reader.OpenFile(order.ExportFile));
    const std::vector<std::vector<std::string>> expected{
        {"Schlüssel", "Schließanlage", "Anzahl"}, {"S1 [blau]", "Hauptanlage", "3"}, {"S2", "Hauptanlage", "12"}};
    ASSERT_EQ(reader.lastRow(), 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(reader.cellText(c, r), expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                << r << "," << c;
}

// The export panel's bar follows the whole export, the records' values read and the file written, to its end.
TEST_P(ListExport, MovesTheExportPanelsBarToItsEnd)
{
    TMainWaitPanelsLogged panels;
    TPrintOrder order;
    order.ExportFile = dir.path().string() + "/keys." + GetParam();
    (void)ShowOutputWait(true);
    ASSERT_TRUE(OutputDsInfoList(&list, &cols, &order, false));
    HidePleaseWait();
    const std::vector<int>& bar = panels.log.positions;
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ(bar.front(), 0);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(bar.back(), 100);
}

INSTANTIATE_TEST_SUITE_P(Output, ListExport, ::testing::Values("xlsx", "ods", "csv"));

TEST_F(ListOutput, NoOrderOrNoTableOutputsNothing)
{
    TPrintOrder order;
    printToPdf(order);
    EXPECT_FALSE(OutputDsInfoList(&list, &cols, nullptr, false));
    EXPECT_FALSE(OutputDsInfoList(nullptr, &cols, &order, false));
    EXPECT_FALSE(OutputDsInfoList(&list, nullptr, &order, false));
    EXPECT_FALSE(isFile(order.ResultFile));
}

// A remark typed on three lines printed as one run-on paragraph in the PDF and Word lists: the list's value joined
// the remark's lines with blanks (its spreadsheet kept them), and the HTML table broke a cell's line only at CR LF.
// Each line the remark holds, whatever ends it (an editor's line, LF, CR LF or CR), is a line of the cell.
TEST_F(ListOutput, ARemarkOfSeveralLinesPrintsOnSeveralLines)
{
    // As the editors keep a remark typed on lines: each line an item of a comma text.
    db.setField(key, "r", "\"Zeile eins\",\"Zeile zwei\",\"Zeile drei\",Ende");
    // As a file may bring one: line ends inside the text.
    db.setField(secondKey, "r", "\"Erste Notiz\r\nZweite Notiz\rDritte Notiz\nVierte Notiz\"");
    addField(&cols, "key.remark", "Bemerkung", true);
    const std::vector<std::string> lines{"Zeile eins",  "Zeile zwei",   "Zeile drei",   "Ende",
                                         "Erste Notiz", "Zweite Notiz", "Dritte Notiz", "Vierte Notiz"};
    const std::unique_ptr<TTable> table(TableFromDsInfoList(&list, &cols));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetCell(3, 1)->Text, "Zeile eins\nZeile zwei\nZeile drei\nEnde");

    // The PDF: each line of the remark a line of its own.
    TPrintOrder order;
    printToPdf(order);
    ASSERT_TRUE(OutputDsInfoList(&list, &cols, &order, false));
    std::vector<std::string> printed;
    std::istringstream text(listPdfText(order.ResultFile));
    for (std::string line; std::getline(text, line);)
        printed.push_back(line);
    // The first line stands beside the row's other cells.
    for (const std::string& line : lines)
        EXPECT_NE(std::find_if(printed.begin(), printed.end(),
                               [&line](const std::string& p) { return p == line || p.ends_with(" " + line); }),
                  printed.end())
            << line;

    // The Word list: the lines as breaks of the cell's paragraph.
    TValuesSampler sampler;
    sampler.ZeroDocNumber = true;
    sampler.ListObject = table.get();
    const std::string docx = dir.path().string() + "/list.docx";
    ASSERT_TRUE(FillWordTemplate(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/de/Templates/List.docx",
                                 &sampler, docx, kWordFormatDocx));
    TZipReader zip;
    std::string xml;
    ASSERT_TRUE(zip.open(docx) && zip.read("word/document.xml", xml));
    for (const char* broken : {"Zeile eins</w:t><w:br/>", "Zeile zwei</w:t><w:br/>", "Zeile drei</w:t><w:br/>",
                               "Erste Notiz</w:t><w:br/>", "Zweite Notiz</w:t><w:br/>", "Dritte Notiz</w:t><w:br/>"})
        EXPECT_NE(xml.find(broken), std::string::npos) << broken;
}

// The history print broke every "18.12.2026 06:54" onto two lines, landscape and with empty columns beside it: a
// blank between a date and its time was a place to wrap, and the date column's share of a wide list was narrower
// than both. Every print's cell keeps a date and the time after it on one line, in the PDF and in Word.
TEST_F(ListOutput, ADateAndTimeAreOneFigureInEveryPrint)
{
    TTable table;
    const std::vector<std::string> heading{"Datum", "Aktion",   "Schlüssel", "Anzahl", "von",
                                           "an",    "Benutzer", "Bemerkung", "Beleg"};
    for (std::size_t c = 0; c < heading.size(); ++c)
        table.SetText(static_cast<int>(c), 0, " " + heading[c]);
    table.GetRow(0)->Kind = kRowHeading;
    const std::vector<std::string> stamps{"18.12.2026 06:54", "2026-12-18 07:05", "12/18/2026  23:59:30"};
    for (int r = 1; r <= 24; ++r) {
        table.SetText(0, r, " " + stamps[static_cast<std::size_t>(r) % stamps.size()]);
        table.SetText(1, r, " Ausgabe");
        table.SetText(2, r, " Hauptschlüssel Verwaltungsgebäude Nordflügel " + std::to_string(r));
        table.SetText(3, r, " 1");
        table.SetText(4, r, " Schlüsselschrank Pforte Haupteingang");
        table.SetText(5, r, " Schönberger-Hausmann, Friederike Elisabeth");
        table.SetText(6, r, " Verwalter");
        table.SetText(7, r, r % 2 ? " Ersatz für den verlorenen Schlüssel der Hausverwaltung" : "");
        table.SetText(8, r, " 00" + std::to_string(40 + r));
    }
    const std::regex onOneLine("(18\\.12\\.2026|2026-12-18|12/18/2026)(?: |\xC2\xA0)+(06:54|07:05|23:59:30)");
    const auto stampsOnOneLine = [&](const std::string& text) {
        return static_cast<int>(
            std::distance(std::sregex_iterator(text.begin(), text.end(), onOneLine), std::sregex_iterator()));
    };
    for (const bool landscape : {true, false}) {
        SCOPED_TRACE(landscape ? "landscape" : "upright");
        TPrintOrder order;
        order.TransferMode = tmList;
        order.OutputKind = kOutputPdf;
        order.OwnEngine = true;
        order.Landscape = landscape;
        order.ResultFile = dir.path().string() + "/history.pdf";
        TStatusResult status;
        MakePdf(status, TableToHtmlPage(&table, "Protokoll"), &order);
        ASSERT_EQ(status.code, Status::Ok);
        const std::string text = listPdfText(order.ResultFile, "-layout ");
        EXPECT_EQ(stampsOnOneLine(text), 24) << text;
    }
    // Word: a blank that does not break joins them.
    TValuesSampler sampler;
    sampler.ZeroDocNumber = true;
    sampler.ListObject = &table;
    const std::string docx = dir.path().string() + "/history.docx";
    ASSERT_TRUE(FillWordTemplate(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/de/Templates/List.docx",
                                 &sampler, docx, kWordFormatDocx));
    TZipReader zip;
    std::string xml;
    ASSERT_TRUE(zip.open(docx) && zip.read("word/document.xml", xml));
    EXPECT_NE(xml.find("18.12.2026\xC2\xA0"
                       "06:54"),
              std::string::npos);
    EXPECT_NE(xml.find("12/18/2026\xC2\xA0"
                       "23:59:30"),
              std::string::npos);
    // As LibreOffice prints it: the column holds the figure whole (the grid's blank before it, which a word
    // processor would indent the line by, left out), so that the figure is not cut where the line ends.
    if (!LibreOfficeAvailable())
        return;
    setLibreOfficeTimeLimit(270000);
    ASSERT_TRUE(testsupport::sofficeConvert(dir, "pdf", {docx}, dir.path().string()));
    setLibreOfficeTimeLimit(0);
    EXPECT_EQ(stampsOnOneLine(listPdfText(dir.path().string() + "/history.pdf", "-layout ")), 24);
}

} // namespace
