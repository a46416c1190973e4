#include "foundation/SpreadsheetRead.h"

#include "foundation/StatusMsgList.h"
#include "foundation/StringCuts.h"
#include "foundation/XlsxSteps.h"
#include "foundation/ZipReader.h"
#include "platform/Paths.h"

#include <QXmlStreamReader>
#include <freexl.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace xlsx
{

std::string partPath(std::string_view target)
{
    if (!target.empty() && target.front() == '/')
        return std::string(target.substr(1));
    // "xl/../x" forms are rare; a plain relative target is the rule.
    return "xl/" + std::string(target);
}

std::string cellText(std::string_view type, const std::string& value, const std::string& inlineText,
                     const std::vector<std::string>& shared)
{
    if (type == "s") {
        const long i = std::strtol(value.c_str(), nullptr, 10);
        return i >= 0 && static_cast<std::size_t>(i) < shared.size() ? shared[static_cast<std::size_t>(i)]
                                                                     : std::string();
    }
    if (type == "inlineStr")
        return inlineText;
    if (type == "b")
        return value == "1" ? "TRUE" : "FALSE";
    return value;
}

} // namespace xlsx

namespace
{

// Repeated empty rows and cells (an .ods sheet marks its unused area so) count only up to this many before content.
constexpr long kMaxRepeat = 100000;

using Row = std::vector<std::string>;
using Sheet = std::vector<Row>;

std::string toUtf8(const QStringView text)
{
    return text.toString().toStdString();
}

// An attribute by its local name, whatever its namespace prefix.
QString attr(const QXmlStreamReader& xml, QStringView localName)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const auto& a : attributes)
        if (a.name() == localName)
            return a.value().toString();
    return {};
}

// Column index of a cell reference such as "AB12" (0-based); -1 without letters.
int columnOfRef(std::string_view ref)
{
    int column = 0;
    std::size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        column = column * 26 + (ref[i] - 'A' + 1);
        if (column > 20000)
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

void putCell(Row& row, int column, std::string text)
{
    if (column < 0 || column > 20000)
        return;
    if (row.size() <= static_cast<std::size_t>(column))
        row.resize(static_cast<std::size_t>(column) + 1);
    row[static_cast<std::size_t>(column)] = std::move(text);
}

// All text of the <t> elements inside the current element (phonetic runs left out), up to its end.
std::string collectText(QXmlStreamReader& xml)
{
    std::string text;
    const QString end = xml.name().toString();
    int depth = 1;
    bool skipPhonetic = false;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"rPh")
                skipPhonetic = true;
            else if (xml.name() == u"t" && !skipPhonetic)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString(), --depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == u"rPh")
                skipPhonetic = false;
        }
    }
    return text;
}

// Step 1: the relation id of the workbook's first sheet; empty when the workbook names none.
bool firstSheetRelation(const TZipReader& zip, std::string& relation)
{
    std::string bytes;
    if (!zip.read("xl/workbook.xml", bytes))
        return false;
    QXmlStreamReader xml(QByteArray::fromStdString(bytes));
    while (!xml.atEnd() && relation.empty()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
            for (const auto& a : xml.attributes())
                if (a.name() == u"id")
                    relation = toUtf8(a.value());
        }
    }
    return true;
}

// Step 2: the part that relation points to; "xl/worksheets/sheet1.xml" when it cannot be found.
std::string sheetPartPath(const TZipReader& zip, const std::string& relation)
{
    std::string bytes;
    if (relation.empty() || !zip.read("xl/_rels/workbook.xml.rels", bytes))
        return "xl/worksheets/sheet1.xml";
    QXmlStreamReader xml(QByteArray::fromStdString(bytes));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship" &&
            toUtf8(attr(xml, u"Id")) == relation)
            return xlsx::partPath(toUtf8(attr(xml, u"Target")));
    }
    return "xl/worksheets/sheet1.xml";
}

// Step 3: the shared strings in their order; false when the part is there but broken.
bool readSharedStrings(const TZipReader& zip, std::vector<std::string>& shared)
{
    std::string bytes;
    if (!zip.read("xl/sharedStrings.xml", bytes))
        return true;
    QXmlStreamReader xml(QByteArray::fromStdString(bytes));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            shared.push_back(collectText(xml));
    }
    return !xml.hasError();
}

// Step 4, for each cell: its text, read up to the end of the current <c> element.
std::string readCellText(QXmlStreamReader& xml, const std::vector<std::string>& shared)
{
    const std::string type = toUtf8(attr(xml, u"t"));
    std::string value;
    std::string inlineText;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"c")
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"v")
            value = xml.readElementText().toStdString();
        else if (xml.name() == u"is")
            inlineText = collectText(xml);
    }
    return xlsx::cellText(type, value, inlineText, shared);
}

// Step 4: the rows and cells of the sheet part; a row or cell without a reference follows the one before.
bool readSheetCells(const std::string& bytes, const std::vector<std::string>& shared, Sheet& sheet)
{
    QXmlStreamReader xml(QByteArray::fromStdString(bytes));
    long rowIndex = -1;
    int column = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            const QString r = attr(xml, u"r");
            rowIndex = r.isEmpty() ? rowIndex + 1 : r.toLong() - 1;
            if (rowIndex < 0 || rowIndex > kMaxRepeat * 10)
                return false;
            column = -1;
            if (sheet.size() <= static_cast<std::size_t>(rowIndex))
                sheet.resize(static_cast<std::size_t>(rowIndex) + 1);
        } else if (xml.name() == u"c" && rowIndex >= 0) {
            const int refColumn = columnOfRef(toUtf8(attr(xml, u"r")));
            column = refColumn >= 0 ? refColumn : column + 1;
            putCell(sheet[static_cast<std::size_t>(rowIndex)], column, readCellText(xml, shared));
        }
    }
    return !xml.hasError();
}

bool readXlsx(const TZipReader& zip, Sheet& sheet)
{
    // 1. The first sheet's relation in the workbook, 2. the part it points to, 3. the shared strings,
    // 4. the cells of that part.
    std::string relation;
    if (!firstSheetRelation(zip, relation))
        return false;
    const std::string sheetPath = sheetPartPath(zip, relation);
    std::vector<std::string> shared;
    if (!readSharedStrings(zip, shared))
        return false;
    std::string bytes;
    return zip.read(sheetPath, bytes) && readSheetCells(bytes, shared, sheet);
}

// The text of an OpenDocument cell: paragraphs joined by line breaks, "text:s" blanks and "text:tab" tabs.
std::string odsCellText(QXmlStreamReader& xml)
{
    std::string text;
    int depth = 1;
    int paragraphs = 0;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"p" && paragraphs++ > 0)
                text += '\n';
            else if (xml.name() == u"s") {
                const QString c = attr(xml, u"c");
                text.append(c.isEmpty() ? 1 : std::min<long>(c.toLong(), 1000), ' ');
            } else if (xml.name() == u"tab")
                text += '\t';
            else if (xml.name() == u"line-break")
                text += '\n';
            else if (xml.name() == u"annotation")
                xml.skipCurrentElement(), --depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            text += xml.text().toString().toStdString();
        }
    }
    return text;
}

bool readOds(const TZipReader& zip, Sheet& sheet)
{
    std::string bytes;
    if (!zip.read("content.xml", bytes))
        return false;
    QXmlStreamReader xml(QByteArray::fromStdString(bytes));
    bool inTable = false;
    long pendingRows = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"table" && inTable)
            break; // only the first sheet
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"table" && xml.namespaceUri().endsWith(u":table:1.0")) {
            inTable = true;
            continue;
        }
        if (!inTable || xml.name() != u"table-row")
            continue;
        const QString rowRepeat = attr(xml, u"number-rows-repeated");
        const long rows = rowRepeat.isEmpty() ? 1 : std::max(1l, rowRepeat.toLong());
        Row row;
        long pendingCells = 0;
        while (!xml.atEnd()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::EndElement && xml.name() == u"table-row")
                break;
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell") {
                xml.skipCurrentElement();
                continue;
            }
            const QString cellRepeat = attr(xml, u"number-columns-repeated");
            const long cells = cellRepeat.isEmpty() ? 1 : std::max(1l, cellRepeat.toLong());
            const std::string text = odsCellText(xml);
            if (text.empty()) {
                pendingCells += cells;
                continue;
            }
            if (pendingCells > kMaxRepeat || cells > kMaxRepeat)
                return false;
            row.resize(row.size() + static_cast<std::size_t>(pendingCells));
            pendingCells = 0;
            for (long i = 0; i < cells; ++i)
                row.push_back(text);
        }
        if (row.empty()) {
            pendingRows += rows;
            continue;
        }
        if (pendingRows > kMaxRepeat || rows > kMaxRepeat)
            return false;
        sheet.resize(sheet.size() + static_cast<std::size_t>(pendingRows));
        pendingRows = 0;
        for (long i = 0; i < rows; ++i)
            sheet.push_back(row);
    }
    return inTable && !xml.hasError();
}

// The old binary workbooks live in a compound file; its signature tells them from the zip-based formats whatever
// the file is called.
bool isCompoundFile(const std::string& fileName)
{
    static constexpr char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    std::ifstream in(fileName, std::ios::binary);
    char head[8] = {};
    return in.read(head, sizeof head) && std::equal(head, head + 8, kSignature);
}

// A stored number as the sheet shows it by default: integers without a decimal point, at most 15 digits.
std::string numberText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

struct FreeXlClose {
    void operator()(const void* handle) const { freexl_close(handle); }
};

bool readXls(const std::string& fileName, Sheet& sheet)
{
    const void* raw = nullptr;
    const int opened = freexl_open(fileName.c_str(), &raw);
    const std::unique_ptr<const void, FreeXlClose> handle(raw);
    if (opened != FREEXL_OK || !handle)
        return false;
    unsigned int info = 0;
    // An obfuscated (password-protected) workbook opens but its cells cannot be read.
    if (freexl_get_info(handle.get(), FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK || info == FREEXL_BIFF_OBFUSCATED)
        return false;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return false;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle.get(), 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle.get(), &rows, &columns) != FREEXL_OK)
        return false;
    std::size_t usedRows = 0;
    for (unsigned int r = 0; r < rows; ++r) {
        Row row;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(handle.get(), r, c, &cell) != FREEXL_OK)
                return false;
            std::string text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = std::to_string(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (cell.value.text_value)
                    text = cell.value.text_value;
                break;
            default:
                break;
            }
            if (!text.empty())
                putCell(row, c, std::move(text));
        }
        // The sheet's recorded dimensions may reach past its content; trailing empty rows are no lines.
        if (!row.empty())
            usedRows = r + 1;
        sheet.push_back(std::move(row));
    }
    sheet.resize(usedRows);
    return true;
}

} // namespace

bool isSpreadsheetFileName(std::string_view fileName)
{
    const std::string ext = extractFileExt(extractFileName(fileName));
    if (ext.size() < 4)
        return false;
    const std::string head = upperCaseQuick(ext.substr(1, 3));
    return head == "XLS" || head == "ODS";
}

bool ReadSpreadsheetIntoStrings(const std::string& fileName, TStringList* lines)
{
    if (fileName.empty() || !lines)
        return false;
    Sheet sheet;
    bool ok = false;
    TZipReader zip;
    if (isCompoundFile(fileName))
        ok = readXls(fileName, sheet);
    else if (zip.open(fileName))
        ok = zip.has("xl/workbook.xml") ? readXlsx(zip, sheet) : zip.has("content.xml") && readOds(zip, sheet);
    if (!ok) {
        logStatus(2, Status::CannotOpenFile, "SpreadsheetRead.ReadSpreadsheetIntoStrings()", "no readable workbook",
                  fileName);
        return false;
    }
    for (const Row& row : sheet) {
        std::string line;
        for (const std::string& cell : row) {
            line += cell;
            line += '\t';
        }
        lines->add(std::move(line));
    }
    return true;
}
