#pragma once
// Stand-ins for the document output's list printing and workbook writer: each call goes to the function the test
// sets. Install them with TScopedService.
#include "shell/ui/TablePrinting.h"
#include "tables/GridExport.h"

#include <functional>
#include <string>

namespace testsupport
{

class TGridWriterFake : public IGridSpreadsheetWriter
{
public:
    explicit TGridWriterFake(
        std::function<TGridExportResult(const TGridCells&, int, int, const std::string&, int)> write)
        : m_write(std::move(write))
    {
    }
    TGridExportResult WriteGridToSpreadsheet(const TGridCells& cells, int firstCol, int firstRow,
                                             const std::string& fileName, int format, const TWorkProgress&) override
    {
        return m_write(cells, firstCol, firstRow, fileName, format);
    }

private:
    std::function<TGridExportResult(const TGridCells&, int, int, const std::string&, int)> m_write;
};

class TGridPrintingFake : public ITablePrinting
{
public:
    // printTable hears of the tables printed (the output's own table type), when set.
    explicit TGridPrintingFake(std::function<void(const TStringGrid*, TContentForm*)> print,
                               std::function<void(void*, TContentForm*)> printTable = {})
        : m_print(std::move(print)), m_printTable(std::move(printTable))
    {
    }
    void PrintOrExportTable(void* table, TContentForm* form, const std::string&) override
    {
        if (m_printTable)
            m_printTable(table, form);
    }
    void PrintOrExportGridList(const TStringGrid* grid, TContentForm* form, const std::string&) override
    {
        m_print(grid, form);
    }

private:
    std::function<void(const TStringGrid*, TContentForm*)> m_print;
    std::function<void(void*, TContentForm*)> m_printTable;
};

} // namespace testsupport
