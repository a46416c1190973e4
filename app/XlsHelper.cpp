// The .xls helper: reads the first sheet of the old binary workbook named by its argument with libfreexl and writes
// its rows to standard output (the answer's form is in foundation/XlsReader.h). The program starts it with a time and
// memory limit: the library trusts the file it reads, and whatever a crafted workbook makes it do stays in here.
#include "HelperSide.h"
#include "foundation/XlsReader.h"
#include "foundation/XlsxSteps.h"

#include <freexl.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{

struct FreeXlClose {
    void operator()(const void* handle) const { freexl_close(handle); }
};

// Rows are sent in blocks of about this size.
constexpr std::size_t kBlockBytes = 65536;

std::string cellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return xlsx::numberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? std::string(cell.value.text_value) : std::string();
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        // "yyyy-mm-dd[ hh:mm:ss]" in the program's date form, as the other formats show dates.
        return cell.value.text_value ? germanDateOrder(cell.value.text_value) : std::string();
    default:
        return {};
    }
}

int readFirstSheetRows(const char* fileName)
{
    const void* raw = nullptr;
    const int opened = freexl_open(fileName, &raw);
    const std::unique_ptr<const void, FreeXlClose> handle(raw);
    if (opened != FREEXL_OK || !handle)
        return kXlsHelperDamaged;
    unsigned int info = 0;
    // An obfuscated (password-protected) workbook opens but its cells cannot be read.
    if (freexl_get_info(handle.get(), FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info == FREEXL_BIFF_OBFUSCATED)
        return kXlsHelperDamaged;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return kXlsHelperDamaged;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle.get(), 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle.get(), &rows, &columns) != FREEXL_OK)
        return kXlsHelperDamaged;
    if (static_cast<std::uint64_t>(rows) * columns > kMaxSheetCells)
        return kXlsHelperTooLarge;
    // The sheet's recorded dimensions may reach past its content: empty rows are held back until a row with a cell
    // follows, so that trailing empty rows are no lines.
    std::string answer;
    std::size_t emptyRows = 0;
    for (unsigned int r = 0; r < rows; ++r) {
        TSheetRow row;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(handle.get(), r, c, &cell) != FREEXL_OK)
                return kXlsHelperDamaged;
            std::string text = cellText(cell);
            // A sheet has no cell beyond its last column, whatever the file's dimensions claim.
            if (text.empty() || c > kMaxSheetColumnIndex)
                continue;
            row.resize(static_cast<std::size_t>(c) + 1);
            row[c] = std::move(text);
        }
        if (row.empty()) {
            ++emptyRows;
            continue;
        }
        for (; emptyRows > 0; --emptyRows)
            appendXlsAnswerRow(answer, {});
        appendXlsAnswerRow(answer, row);
        if (answer.size() >= kBlockBytes) {
            if (!writeAllOutput(answer.data(), answer.size()))
                return kXlsHelperDamaged;
            answer.clear();
        }
    }
    answer += kXlsAnswerEnd;
    return writeAllOutput(answer.data(), answer.size()) ? 0 : kXlsHelperDamaged;
}

} // namespace

int main(int argc, char** argv)
{
    installHelperHandlers();
    if (argc != 2)
        return kXlsHelperUsage;
    return readFirstSheetRows(argv[1]);
}
