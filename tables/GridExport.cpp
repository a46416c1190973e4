#include "tables/GridExport.h"

namespace
{

TGridSpreadsheetWriter& writer()
{
    static TGridSpreadsheetWriter w;
    return w;
}

} // namespace

void setGridSpreadsheetWriter(TGridSpreadsheetWriter w)
{
    writer() = std::move(w);
}

bool ExportGridToSpreadsheet(const TGridCells& cells, int firstCol, int firstRow, const std::string& fileName,
                             int format)
{
    return writer() && writer()(cells, firstCol, firstRow, fileName, format);
}
