#include "foundation/SpreadsheetRead.h"

#include "foundation/SheetBudget.h"
#include "foundation/StatusMsgList.h"
#include "foundation/StoppableWait.h"
#include "foundation/StringCuts.h"
#include "foundation/XlsReader.h"
#include "foundation/XlsxSteps.h"
#include "foundation/TextBytes.h"
#include "foundation/Utf16.h"
#include "foundation/ZipReader.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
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
    if (type.empty() || type == "n") {
        double number = 0;
        const char* end = value.data() + value.size();
        const auto parsed = std::from_chars(value.data(), end, number);
        if (parsed.ec == std::errc() && parsed.ptr == end && !value.empty())
            return numberText(number);
    }
    return value;
}

std::string decodeEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            unsigned value = 0;
            const auto parsed = std::from_chars(text.data() + i + 2, text.data() + i + 6, value, 16);
            if (parsed.ec == std::errc() && parsed.ptr == text.data() + i + 6) {
                appendUtf8(out, static_cast<char32_t>(value));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string builtInFormatCode(int numFmtId)
{
    if (numFmtId >= 14 && numFmtId <= 17)
        return "dd.mm.yyyy";
    switch (numFmtId) {
    case 18:
    case 20:
        return "hh:mm";
    case 19:
    case 21:
    case 46:
        return "hh:mm:ss";
    case 22:
        return "dd.mm.yyyy hh:mm";
    case 45:
    case 47:
        return "mm:ss";
    default:
        return {};
    }
}

namespace
{

// Walks a format code's first section, calling part(letter, count) for each run of a date letter and
// literal(text) for the rest; quoted text and backslash escapes are literal, bracketed parts are left out.
template <class Part, class Literal> void walkFormat(std::string_view code, Part part, Literal literal)
{
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == ';')
            return;
        if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            literal(code.substr(i + 1, (end == std::string_view::npos ? code.size() : end) - i - 1));
            i = end == std::string_view::npos ? code.size() : end + 1;
        } else if (c == '\\' && i + 1 < code.size()) {
            literal(code.substr(i + 1, 1));
            i += 2;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i);
            i = end == std::string_view::npos ? code.size() : end + 1;
        } else {
            const char lower = static_cast<char>(c | 0x20);
            if (lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 's') {
                std::size_t n = 1;
                while (i + n < code.size() && (code[i + n] | 0x20) == lower)
                    ++n;
                part(lower, static_cast<int>(n));
                i += n;
            } else {
                literal(code.substr(i, 1));
                ++i;
            }
        }
    }
}

// Days since 1899-12-30 as a civil date (proleptic Gregorian).
void civilFromSerialDays(long long days, int& year, int& month, int& day)
{
    long long z = days - 25569 + 719468; // 1970-01-01 is serial 25569
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::string twoDigits(int value)
{
    return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

} // namespace

bool isDateFormat(std::string_view formatCode)
{
    bool date = false;
    walkFormat(
        formatCode, [&](char, int) { date = true; }, [](std::string_view) {});
    return date;
}

std::string formatSerial(double serial, std::string_view formatCode)
{
    if (!std::isfinite(serial) || serial < 1 || serial >= 2958466) // 1900-01-01 up to 9999-12-31
        return {};
    const long long days = static_cast<long long>(std::floor(serial));
    long long seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    const long long dayCarry = seconds / 86400;
    seconds %= 86400;
    int year = 0, month = 0, day = 0;
    civilFromSerialDays(days + dayCarry, year, month, day);
    const int hour = static_cast<int>(seconds / 3600);
    const int minute = static_cast<int>(seconds / 60 % 60);
    const int second = static_cast<int>(seconds % 60);
    // Parts first, so that an "m" can look at its neighbours: minutes after an hour or before seconds.
    struct Token {
        char letter = 0; // 0: literal text
        int count = 0;
        std::string text;
    };
    std::vector<Token> tokens;
    walkFormat(
        formatCode,
        [&](char letter, int count) {
            tokens.push_back({letter, count, {}});
        },
        [&](std::string_view text) {
            tokens.push_back({0, 0, std::string(text)});
        });
    const auto neighbour = [&](std::size_t i, int step) {
        for (std::size_t j = i + static_cast<std::size_t>(step); j < tokens.size(); j += static_cast<std::size_t>(step))
            if (tokens[j].letter)
                return tokens[j].letter;
        return char(0);
    };
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        int value = 0;
        switch (t.letter) {
        case 0:
            out += t.text;
            continue;
        case 'd':
            value = day;
            break;
        case 'y':
            out += t.count <= 2 ? twoDigits(year % 100) : std::to_string(year);
            continue;
        case 'h':
            value = hour;
            break;
        case 's':
            value = second;
            break;
        default: // 'm'
            value = neighbour(i, -1) == 'h' || neighbour(i, 1) == 's' ? minute : month;
            break;
        }
        out += t.count == 1 ? std::to_string(value) : twoDigits(value);
    }
    return out;
}

} // namespace xlsx

namespace
{

// Repeated empty rows and cells (an .ods sheet marks its unused area so) count only up to this many before content.
constexpr long kMaxRepeat = 100000;

using Row = TSheetRow;
using Sheet = TSheetRows;

// The number formats of a workbook's cell styles, by style index.
struct CellStyles {
    std::vector<std::string> formatOfStyle; // format code, empty for a format that is no date
};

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

// Column index of a cell reference such as "AB12" (0-based); -1 without letters, -2 beyond the last column.
int columnOfRef(std::string_view ref)
{
    int column = 0;
    std::size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        column = column * 26 + (ref[i] - 'A' + 1);
        if (column > kMaxSheetColumnIndex + 1)
            return -2;
    }
    return i == 0 ? -1 : column - 1;
}

void putCell(Row& row, int column, std::string text)
{
    if (column < 0 || column > kMaxSheetColumnIndex)
        return;
    if (row.size() <= static_cast<std::size_t>(column))
        row.resize(static_cast<std::size_t>(column) + 1);
    row[static_cast<std::size_t>(column)] = std::move(text);
}

// putCell, charged to the budget first: the cell's text and the empty cells it adds before it.
bool putCell(Row& row, int column, std::string text, TSheetBudget& budget)
{
    const std::size_t size = row.size();
    const std::uint64_t gap = size < static_cast<std::size_t>(column) ? static_cast<std::size_t>(column) - size : 0;
    if (!budget.chargeCells(gap, 0) || !budget.chargeCells(1, text.size()))
        return false;
    putCell(row, column, std::move(text));
    return true;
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
    if (!zip.read("xl/workbook.xml", bytes, kMaxWorkbookPartSize))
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
    if (relation.empty() || !zip.read("xl/_rels/workbook.xml.rels", bytes, kMaxWorkbookPartSize))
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
bool readSharedStrings(const TZipReader& zip, std::vector<std::string>& shared, TSheetBudget& budget)
{
    std::string bytes;
    if (!zip.has("xl/sharedStrings.xml"))
        return true;
    if (!zip.read("xl/sharedStrings.xml", bytes, kMaxWorkbookPartSize))
        return false;
    QXmlStreamReader xml(QByteArray::fromStdString(bytes));
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
            if (!budget.step())
                return false;
            shared.push_back(xlsx::decodeEscapes(collectText(xml)));
        }
    }
    return !xml.hasError();
}

// Step 4, for each cell: its text, read up to the end of the current <c> element.
std::string readCellText(QXmlStreamReader& xml, const std::vector<std::string>& shared, const CellStyles& styles)
{
    const std::string type = toUtf8(attr(xml, u"t"));
    const QString styleAttr = attr(xml, u"s");
    const std::size_t style = styleAttr.isEmpty() ? 0 : styleAttr.toULong();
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
            inlineText = xlsx::decodeEscapes(collectText(xml));
    }
    if ((type.empty() || type == "n") && style < styles.formatOfStyle.size() && !styles.formatOfStyle[style].empty()) {
        char* end = nullptr;
        const double serial = std::strtod(value.c_str(), &end);
        if (end && *end == 0 && !value.empty()) {
            std::string date = xlsx::formatSerial(serial, styles.formatOfStyle[style]);
            if (!date.empty())
                return date;
        }
    }
    if (type == "str")
        return xlsx::decodeEscapes(value);
    return xlsx::cellText(type, value, inlineText, shared);
}

// Step 4: the rows and cells of the sheet part; a row or cell without a reference follows the one before.
bool readSheetCells(const std::string& bytes, const std::vector<std::string>& shared, const CellStyles& styles,
                    Sheet& sheet, TSheetBudget& budget)
{
    QXmlStreamReader xml(QByteArray::fromStdString(bytes));
    long rowIndex = -1;
    int column = -1;
    std::uint64_t columns = 0; // of the used area so far
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            const QString r = attr(xml, u"r");
            rowIndex = r.isEmpty() ? rowIndex + 1 : r.toLong() - 1;
            if (rowIndex < 0 || rowIndex > kMaxSheetRowIndex)
                return false;
            column = -1;
            if (sheet.size() <= static_cast<std::size_t>(rowIndex)) {
                if (!budget.charge(static_cast<std::size_t>(rowIndex) + 1 - sheet.size(), TSheetBudget::kRowCost))
                    return false;
                sheet.resize(static_cast<std::size_t>(rowIndex) + 1);
            }
        } else if (xml.name() == u"c" && rowIndex >= 0) {
            const int refColumn = columnOfRef(toUtf8(attr(xml, u"r")));
            column = refColumn >= 0 ? refColumn : column + 1;
            if (refColumn == -2 || column > kMaxSheetColumnIndex)
                return false;
            std::string text = readCellText(xml, shared, styles);
            // Cells without text (formatted but empty) do not widen the used area.
            if (text.empty())
                continue;
            // The used area is counted while reading, so that a sheet too large stops at its first cell beyond.
            columns = std::max<std::uint64_t>(columns, static_cast<std::uint64_t>(column) + 1);
            if (static_cast<std::uint64_t>(rowIndex + 1) * columns > kMaxSheetCells ||
                !putCell(sheet[static_cast<std::size_t>(rowIndex)], column, std::move(text), budget))
                return false;
        }
    }
    return !xml.hasError();
}

// Step 3b: the date formats of the cell styles; a workbook without styles shows every number in general format.
CellStyles readCellStyles(const TZipReader& zip)
{
    CellStyles styles;
    std::string bytes;
    if (!zip.read("xl/styles.xml", bytes, kMaxWorkbookPartSize))
        return styles;
    QXmlStreamReader xml(QByteArray::fromStdString(bytes));
    std::vector<std::pair<int, std::string>> ownFormats;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"numFmt") {
            ownFormats.emplace_back(attr(xml, u"numFmtId").toInt(), toUtf8(attr(xml, u"formatCode")));
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (xml.name() == u"xf" && inCellXfs) {
            const int id = attr(xml, u"numFmtId").toInt();
            std::string code = xlsx::builtInFormatCode(id);
            for (const auto& [ownId, ownCode] : ownFormats)
                if (ownId == id)
                    code = ownCode;
            styles.formatOfStyle.push_back(xlsx::isDateFormat(code) ? code : std::string());
        }
    }
    return styles;
}

bool readXlsx(const TZipReader& zip, Sheet& sheet, TSheetBudget& budget)
{
    // 1. The first sheet's relation in the workbook, 2. the part it points to, 3. the shared strings and the
    // cell styles, 4. the cells of that part.
    std::string relation;
    if (!firstSheetRelation(zip, relation))
        return false;
    const std::string sheetPath = sheetPartPath(zip, relation);
    std::vector<std::string> shared;
    if (!readSharedStrings(zip, shared, budget))
        return false;
    const CellStyles styles = readCellStyles(zip);
    std::string bytes;
    return zip.read(sheetPath, bytes, kMaxWorkbookPartSize) && readSheetCells(bytes, shared, styles, sheet, budget);
}

// The text of an OpenDocument cell: paragraphs joined by line breaks, "text:s" blanks and "text:tab" tabs. Stops
// (the text then longer than the budget) once the text alone exceeds the budget: blanks expand.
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
        if (text.size() > kMaxSheetTextBytes)
            break;
    }
    return text;
}

bool readOds(const TZipReader& zip, Sheet& sheet, TSheetBudget& budget)
{
    std::string bytes;
    if (!zip.read("content.xml", bytes, kMaxWorkbookPartSize))
        return false;
    QXmlStreamReader xml(QByteArray::fromStdString(bytes));
    bool inTable = false;
    long pendingRows = 0;
    std::uint64_t cellCount = 0; // cells of content rows, repeats counted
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
        std::uint64_t rowCost = TSheetBudget::kRowCost; // what one more copy of this row costs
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
            // Content beyond the last column of a sheet: refused before anything is repeated.
            if (static_cast<long>(row.size()) + pendingCells + cells > kMaxSheetColumnIndex + 1)
                return false;
            if (!budget.chargeCells(static_cast<std::uint64_t>(pendingCells), 0) ||
                !budget.chargeCells(static_cast<std::uint64_t>(cells), text.size()))
                return false;
            rowCost += static_cast<std::uint64_t>(pendingCells) * TSheetBudget::kCellCost +
                       static_cast<std::uint64_t>(cells) * (TSheetBudget::kCellCost + text.size());
            row.resize(row.size() + static_cast<std::size_t>(pendingCells));
            pendingCells = 0;
            for (long i = 0; i < cells; ++i)
                row.push_back(text);
        }
        if (row.empty()) {
            pendingRows += rows;
            continue;
        }
        cellCount += static_cast<std::uint64_t>(rows) * row.size();
        if (static_cast<long>(sheet.size()) + pendingRows + rows > kMaxSheetRowIndex + 1 || cellCount > kMaxSheetCells)
            return false;
        // The row itself is charged already; its repeats and the empty rows before it not yet.
        if (!budget.charge(static_cast<std::uint64_t>(pendingRows) + 1, TSheetBudget::kRowCost) ||
            !budget.charge(static_cast<std::uint64_t>(rows - 1), rowCost))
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

} // namespace

bool isSpreadsheetFileName(std::string_view fileName)
{
    const std::string ext = extractFileExt(extractFileName(fileName));
    if (ext.size() < 4)
        return false;
    const std::string head = upperCaseQuick(ext.substr(1, 3));
    return head == "XLS" || head == "ODS";
}

namespace
{

// UTF-16 text as the spreadsheet programs' "Unicode text" exports write it: a byte-order mark, little-endian (FF FE)
// or big-endian (FE FF).
bool isUtf16Text(std::string_view bytes)
{
    return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

std::string utf16TextToUtf8(std::string_view bytes)
{
    std::string littleEndian(bytes.substr(2));
    if (bytes[0] == '\xFE')
        for (std::size_t i = 0; i + 1 < littleEndian.size(); i += 2)
            std::swap(littleEndian[i], littleEndian[i + 1]);
    return utf16ToUtf8(utf16LEBytesToUnits(littleEndian));
}

// The rows of CSV bytes; false, with the rows left incomplete, as soon as they exceed the largest sheet.
bool parseCsv(std::string_view bytes, TSheetRows& rows)
{
    std::string text;
    if (isUtf16Text(bytes))
        text = utf16TextToUtf8(bytes);
    else if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        text = bytes.substr(3);
    else if (isValidUtf8(bytes))
        text = bytes;
    else
        text = codePageToUtf8(bytes, 0);

    // The separator: counted in the first line, outside quotes.
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\r' || c == '\n'))
            break;
        else if (!quoted)
            semicolons += c == ';', tabs += c == '\t', commas += c == ',';
    }
    const char sep = semicolons >= tabs && semicolons >= commas ? ';' : tabs >= commas ? '\t' : ',';

    rows.clear();
    Row row;
    std::string field;
    std::uint64_t fields = 0;
    bool inQuotes = false;
    bool lineOpen = false; // something of the current line was read
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else
                inQuotes = false;
            continue;
        }
        if (c == '"' && field.empty()) {
            inQuotes = lineOpen = true;
        } else if (c == sep) {
            if (row.size() >= static_cast<std::size_t>(kMaxSheetColumnIndex) || ++fields > kMaxSheetCells)
                return false;
            row.push_back(std::move(field));
            field.clear();
            lineOpen = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (rows.size() > static_cast<std::size_t>(kMaxSheetRowIndex))
                return false;
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            lineOpen = false;
        } else {
            field += c;
            lineOpen = true;
        }
    }
    if (lineOpen) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    // A line of one empty field is an empty row; trailing empty cells are no cells.
    for (Row& r : rows)
        while (!r.empty() && r.back().empty())
            r.pop_back();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return true;
}

} // namespace

TSheetRows readCsvText(std::string_view bytes)
{
    TSheetRows rows;
    if (!parseCsv(bytes, rows))
        rows.clear();
    return rows;
}

namespace
{

bool isCsvName(std::string_view fileName)
{
    const std::string ext = upperCaseQuick(extractFileExt(extractFileName(fileName)));
    return ext.substr(0, 4) == ".CSV" || ext.substr(0, 4) == ".TXT";
}

TSheetFault readCsvFile(const std::string& fileName, Sheet& sheet)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return TSheetFault::Unreadable;
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxWorkbookPartSize)
            return TSheetFault::TooLarge;
    }
    if (in.bad())
        return TSheetFault::Unreadable;
    // Other than UTF-16 with its byte-order mark, a file with NUL bytes is no text.
    if (!isUtf16Text(bytes) && bytes.find('\0') != std::string::npos)
        return TSheetFault::BadEncoding;
    // parseCsv refuses only rows beyond a sheet's last row.
    return parseCsv(bytes, sheet) ? TSheetFault::None : TSheetFault::TooLarge;
}

// The used rectangle: rows up to the last one with a cell, columns up to the last cell of any row.
bool withinCellLimit(Sheet& sheet)
{
    while (!sheet.empty() && sheet.back().empty())
        sheet.pop_back();
    std::size_t columns = 0;
    for (const Row& row : sheet)
        columns = std::max(columns, row.size());
    return static_cast<std::uint64_t>(sheet.size()) * columns <= kMaxSheetCells;
}

} // namespace

namespace
{

// A zip's first local header: a workbook cut off or damaged before its directory.
bool startsAsZip(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    char head[4] = {};
    return in.read(head, sizeof head) && std::string_view(head, 4) == std::string_view("PK\x03\x04", 4);
}

TSheetFault readSheet(const std::string& fileName, TSheetRows& rows)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (!std::filesystem::exists(status))
        return TSheetFault::Missing;
    if (std::filesystem::is_directory(status))
        return TSheetFault::Folder;
    if (!std::filesystem::is_regular_file(status) || !std::ifstream(fileName, std::ios::binary))
        return TSheetFault::Unreadable;
    TSheetBudget budget;
    // A large workbook reads for seconds in one piece: its wait shows itself through the budget's ticks and may be
    // stopped there (the helper that reads old workbooks shows its own).
    std::optional<TStoppableWait> wait;
    budget.setTick([&wait, &fileName] {
        if (!wait)
            wait.emplace(readingFileWaitText(fileName));
        return !wait->pump();
    });
    TSheetFault fault = TSheetFault::Damaged;
    try {
        TZipReader zip;
        bool ok = false;
        if (isCompoundFile(fileName)) {
            fault = readXlsInHelper(fileName, rows);
            ok = fault == TSheetFault::None;
        } else if (zip.open(fileName)) {
            if (zip.has("xl/workbook.xml"))
                ok = readXlsx(zip, rows, budget);
            else if (zip.has("content.xml"))
                ok = readOds(zip, rows, budget);
            else
                fault = TSheetFault::NotATable;
        } else if (isCsvName(fileName)) {
            fault = readCsvFile(fileName, rows);
            ok = fault == TSheetFault::None;
        } else if (!startsAsZip(fileName)) {
            fault = TSheetFault::NotATable;
        }
        if (ok)
            fault = withinCellLimit(rows) ? TSheetFault::None : TSheetFault::TooLarge;
        else if (budget.stopped())
            fault = TSheetFault::Stopped;
        else if (fault == TSheetFault::Damaged && zip.refusedOverLimit())
            fault = TSheetFault::Inflated;
    } catch (const std::bad_alloc&) {
        // Within the limits a sheet still may not fit into the memory the machine has left.
        rows = TSheetRows();
        logStatus(2, Status::OutOfMemory, "SpreadsheetRead.readFirstSheet()", "not enough memory for the sheet",
                  fileName);
        return TSheetFault::TooLarge;
    }
    if (budget.stopped()) {
        logStatus(2, Status::Terminated, "SpreadsheetRead.readFirstSheet()", "the read was stopped by the user",
                  fileName);
        fault = TSheetFault::Stopped;
    } else if (budget.exceeded()) {
        logStatus(2, Status::OutOfMemory, "SpreadsheetRead.readFirstSheet()",
                  "the sheet's cells hold more than " + std::to_string(kMaxSheetTextBytes >> 20) + " MB", fileName);
        fault = TSheetFault::TooLarge;
    }
    return fault;
}

} // namespace

bool readFirstSheet(const std::string& fileName, TSheetRows& rows, TSheetFault* fault)
{
    rows.clear();
    const TSheetFault found = fileName.empty() ? TSheetFault::Missing : readSheet(fileName, rows);
    if (fault)
        *fault = found;
    if (found != TSheetFault::None)
        rows = TSheetRows();
    return found == TSheetFault::None;
}

bool ReadSpreadsheetIntoStrings(const std::string& fileName, TStringList* lines)
{
    if (fileName.empty() || !lines)
        return false;
    Sheet sheet;
    if (!readFirstSheet(fileName, sheet)) {
        logStatus(2, Status::CannotOpenFile, "SpreadsheetRead.ReadSpreadsheetIntoStrings()", "no readable workbook",
                  fileName);
        return false;
    }
    const int before = lines->count();
    try {
        for (Row& row : sheet) {
            std::string line;
            for (const std::string& cell : row) {
                line += cell;
                line += '\t';
            }
            Row().swap(row); // the sheet shrinks as the lines grow
            lines->add(std::move(line));
        }
    } catch (const std::bad_alloc&) {
        while (lines->count() > before)
            lines->erase(lines->count() - 1);
        logStatus(2, Status::OutOfMemory, "SpreadsheetRead.ReadSpreadsheetIntoStrings()",
                  "not enough memory for the sheet", fileName);
        return false;
    }
    return true;
}
