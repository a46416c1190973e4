// The written spreadsheets read by a real reader: LibreOffice Calc (headless, with a private profile) turns the
// program's .xlsx and .ods into CSV, and every cell must come back as written; and the program reads the .xlsx
// and .ods files that Calc itself writes from them. Skipped where LibreOffice Calc is not installed.
#include "tables/ExcelUnit.h"

#include "foundation/SpreadsheetRead.h"
#include "tables/TableUnit.h"

#include "support/TestSupport.h"
#include "tests/output/SofficeConvert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

bool calcInstalled()
{
    return testsupport::sofficeInstalled() && fs::exists("/usr/lib/libreoffice/program/libsclo.so");
}

using testsupport::sofficeConvert;

// Trailing empty cells and rows are no cells, as the program's own readers count them.
Rows trimmed(Rows rows)
{
    for (auto& row : rows)
        while (!row.empty() && row.back().empty())
            row.pop_back();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

TEST(CalcReadBack, WrittenWorkbooksReadBackCellByCellInCalcAndCalcsOwnFilesReadBackHere)
{
    if (!calcInstalled())
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    const Rows rows = trimmed({
        {"Name", "Ort", "Anzahl", "Datum"},
        {"M\xC3\xBCller, J\xC3\xBCrgen",
         "Stra\xC3\x9F"
         "e \xC3\x84u\xC3\x9F"
         "eres",
         "42", "01.02.2024"},
        {"Zwei\nZeilen", "say \"hi\" & <b>", "-3", "13.12.2026"},
        {"\xC5\xBD"
         "aneta \xE2\x82\xAC",
         "a;b,c", "2.5", ""},
        {"007", "", "12345", "Text"},
        // Texts met before: the .xlsx keeps each text once and points to it again.
        {"M\xC3\xBCller, J\xC3\xBCrgen", "Zwei\nZeilen", "7", "Text"},
    });
    testsupport::TempDir temp;
    TTable table;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            table.SetText(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
    const std::string xlsx = temp.file("written_xlsx.xlsx");
    const std::string ods = temp.file("written_ods.ods");
    ASSERT_TRUE(ExportTableToSpreadsheet(&table, 0, 0, xlsx, kSheetFormatOoxml));
    ASSERT_TRUE(ExportTableToSpreadsheet(&table, 0, 0, ods, kSheetFormatOds));

    // Comma-separated, quoted, UTF-8, the cells as Calc shows them.
    ASSERT_TRUE(sofficeConvert(temp, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", {xlsx, ods},
                               temp.file("csv")));
    for (const char* name : {"written_xlsx.csv", "written_ods.csv"}) {
        const std::string csv = temp.file("csv/") + name;
        ASSERT_TRUE(fs::exists(csv)) << name;
        EXPECT_EQ(trimmed(readCsvText(testsupport::readFileBytes(csv))), rows) << name;
    }

    // Calc's own files, each made from the other format.
    ASSERT_TRUE(sofficeConvert(temp, "ods", {xlsx}, temp.file("calc")));
    ASSERT_TRUE(sofficeConvert(temp, "xlsx", {ods}, temp.file("calc")));
    for (const char* name : {"written_xlsx.ods", "written_ods.xlsx"}) {
        TSheetRows back;
        ASSERT_TRUE(readFirstSheet(temp.file("calc/") + name, back)) << name;
        EXPECT_EQ(trimmed(back), rows) << name;
    }
}

} // namespace
