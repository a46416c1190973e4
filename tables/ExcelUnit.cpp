#include "tables/ExcelUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/FileCtrl2.h"
#include "foundation/FileNames.h"
#include "foundation/LngUnit.h"
#include "foundation/MarkupEscape.h"
#include "foundation/StoppableWait.h"
#include "foundation/StringCuts.h"
#include "foundation/XlsxSteps.h"
#include "foundation/ZipWriter.h"
#include "foundation/TextChars.h"
#include "tables/TableUnit.h"
#include "platform/Paths.h"
#include "tables/GridCells.h"
#include "tables/GridExport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>
#include <string_view>
#include <string>
#include <unordered_map>

namespace
{

constexpr std::size_t kMaxRows = 1048576;
constexpr std::size_t kMaxCols = kWorkbookMaxColumns;

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long daysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yoe = year - era * 400;
    const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The date forms written as dates: the German one, the display orders with "/" and "-", and ISO. Each gets its
// own number format, so that the sheet shows the date as the program wrote it.
struct TDateForm {
    const char* code; // the spreadsheet's format code
    char order;       // 'D' day first, 'M' month first, 'Y' ISO
    char separator;
};
constexpr TDateForm kDateForms[] = {{"dd.mm.yyyy", 'D', '.'}, {"dd/mm/yyyy", 'D', '/'}, {"mm/dd/yyyy", 'M', '/'},
                                    {"dd-mm-yyyy", 'D', '-'}, {"mm-dd-yyyy", 'M', '-'}, {"yyyy-mm-dd", 'Y', '-'}};
constexpr int kDateFormCount = static_cast<int>(std::size(kDateForms));

int twoDigits(std::string_view text, std::size_t at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The form of a ten-character date text, or -1. "01/02/2024" is read in the program's display order (month first
// only when it shows dates so); a "." always separates day, month and year in that order.
int dateFormOf(std::string_view text, int& year, int& month, int& day)
{
    if (text.size() != 10)
        return -1;
    const auto digitsAt = [&](std::initializer_list<std::size_t> at) {
        for (std::size_t i : at)
            if (!isDigit(text[i]))
                return false;
        return true;
    };
    if (text[4] == '-' && text[7] == '-' && digitsAt({0, 1, 2, 3, 5, 6, 8, 9})) {
        year = std::atoi(std::string(text.substr(0, 4)).c_str());
        month = twoDigits(text, 5);
        day = twoDigits(text, 8);
        return kDateFormCount - 1;
    }
    const char sep = text[2];
    if (text[5] != sep || (sep != '.' && sep != '/' && sep != '-') || !digitsAt({0, 1, 3, 4, 6, 7, 8, 9}))
        return -1;
    const char order = sep != '.' && gDateOrder == 'M' ? 'M' : 'D';
    year = std::atoi(std::string(text.substr(6)).c_str());
    day = twoDigits(text, order == 'D' ? 0 : 3);
    month = twoDigits(text, order == 'D' ? 3 : 0);
    for (int form = 0; form < kDateFormCount; ++form)
        if (kDateForms[form].order == order && kDateForms[form].separator == sep)
            return form;
    return -1;
}

std::size_t columnCount(const TSheetRows& rows)
{
    std::size_t columns = 0;
    for (const TSheetRow& row : rows)
        columns = std::max(columns, row.size());
    return columns;
}

// A sheet to write: the cells with text of each row in column order, each a view of the caller's text, and the
// number of columns (a CSV line has a field for each). Empty cells take no room, so a wide sheet of few entries
// costs what it holds.
struct TCellOut {
    std::size_t col = 0;
    std::string_view text;
};
struct TSheetOut {
    std::vector<std::vector<TCellOut>> rows;
    std::size_t columns = 0;
    // The cells and their texts' bytes: what the file's text is sized by, so that it is made without copies.
    std::size_t cellCount() const
    {
        std::size_t n = 0;
        for (const auto& row : rows)
            n += row.size();
        return n;
    }
    std::size_t textBytes() const
    {
        std::size_t n = 0;
        for (const auto& row : rows)
            for (const TCellOut& cell : row)
                n += cell.text.size();
        return n;
    }
};

// Each row turned into the file's text is told (rows done of all), so that a long sheet moves the bar as it goes.
void tellRows(const TWorkProgress& progress, std::size_t done, std::size_t rows)
{
    if (progress)
        progress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(rows));
}

// Copies of texts a sheet's cells view, packed into large blocks: a string per cell would cost more than most
// texts. The views last as long as the blocks.
class TKeptTexts
{
public:
    std::string_view keep(std::string_view text)
    {
        if (text.size() > kBlockSize / 4)
            return m_long.emplace_back(text);
        if (m_blocks.empty() || m_used + text.size() > kBlockSize) {
            m_blocks.push_back(std::make_unique<char[]>(kBlockSize));
            m_used = 0;
        }
        char* at = m_blocks.back().get() + m_used;
        std::copy(text.begin(), text.end(), at);
        m_used += text.size();
        return {at, text.size()};
    }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_used = 0;
    std::deque<std::string> m_long;
};

TSheetOut sheetOutOf(const TSheetRows& rows)
{
    TSheetOut sheet;
    sheet.rows.resize(rows.size());
    sheet.columns = columnCount(rows);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty())
                sheet.rows[r].push_back({c, rows[r][c]});
    return sheet;
}

// A string of Office Open XML: XML cannot hold a CR as it is (readers turn it into LF) nor most control
// characters at all, so they go as "_xHHHH_"; an underscore that would read as such an escape is escaped itself.
void appendOoxmlString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool looksEscaped =
            c == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
            std::all_of(text.begin() + static_cast<long>(i) + 2, text.begin() + static_cast<long>(i) + 6,
                        [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); });
        if (looksEscaped || (c < 32 && c != '\t' && c != '\n')) {
            out += "_x00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            out += '_';
        } else {
            appendMarkupEscaped(out, text.substr(i, 1), kEscapeNoApostrophe);
        }
    }
}

std::string cellRef(std::size_t col, std::size_t row)
{
    return ColumnLetters(static_cast<int>(col) + 1) + std::to_string(row + 1);
}

// Sheet texts are made of hundreds of thousands of numbers: no string each.
void appendNumber(std::string& out, std::size_t n)
{
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), n);
    out.append(digits, end);
}

void appendCellRef(std::string& out, std::size_t col, std::size_t row)
{
    char letters[8];
    char* at = std::end(letters);
    for (std::size_t column = col + 1; column > 0; column = (column - 1) / 26)
        *--at = static_cast<char>('A' + (column - 1) % 26);
    out.append(at, static_cast<std::size_t>(std::end(letters) - at));
    appendNumber(out, row + 1);
}

// building: each row turned into XML; compressing: the workbook's bytes packed.
std::string xlsxBytes(const TSheetOut& out, const std::string& sheetName, const TWorkProgress& building,
                      const TWorkProgress& compressing)
{
    static constexpr std::string_view kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    static constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    static constexpr std::string_view kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    static constexpr std::string_view kPackageRel = "http://schemas.openxmlformats.org/package/2006/relationships";
    static constexpr std::string_view kType = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    const std::string head(kHead);
    TZipWriter zip;
    zip.add("[Content_Types].xml",
            head +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                std::string(kType) +
                "sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
                std::string(kType) +
                "worksheet+xml\"/>"
                "<Override PartName=\"/xl/styles.xml\" ContentType=\"" +
                std::string(kType) +
                "styles+xml\"/>"
                "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" +
                std::string(kType) + "sharedStrings+xml\"/></Types>");
    zip.add("_rels/.rels", head + "<Relationships xmlns=\"" + std::string(kPackageRel) +
                               "\"><Relationship Id=\"rId1\" Type=\"" + std::string(kRel) +
                               "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    std::string workbook = head + "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" + std::string(kRel) +
                           "\"><sheets><sheet name=\"";
    appendMarkupEscaped(workbook, sheetName, kEscapeNoApostrophe);
    workbook += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    zip.add("xl/workbook.xml", workbook);
    zip.add("xl/_rels/workbook.xml.rels",
            head + "<Relationships xmlns=\"" + std::string(kPackageRel) + "\"><Relationship Id=\"rId1\" Type=\"" +
                std::string(kRel) + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                std::string(kRel) + "/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId3\" Type=\"" +
                std::string(kRel) + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    // Styles: 0 general (numbers), 1 the German date form, 2 text ("@"), so that editing keeps "0012" a text,
    // then the other date forms.
    std::string numFmts;
    std::string dateXfs;
    for (int form = 0; form < kDateFormCount; ++form) {
        const std::string id = std::to_string(164 + form);
        numFmts += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + kDateForms[form].code + "\"/>";
        if (form > 0)
            dateXfs += "<xf numFmtId=\"" + id +
                       "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    }
    zip.add("xl/styles.xml",
            head + "<styleSheet xmlns=\"" + std::string(kMain) + "\"><numFmts count=\"" +
                std::to_string(kDateFormCount) + "\">" + numFmts +
                "</numFmts>"
                "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
                "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                "<cellXfs count=\"" +
                std::to_string(2 + kDateFormCount) +
                "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
                "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>" +
                dateXfs +
                "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
                "</cellStyles></styleSheet>");

    // Both texts are sized up front (a cell's XML is at most 48 characters besides its text) and handed to the
    // container as they are: copying or regrowing a hundred megabytes costs seconds where memory is slow.
    const auto& rows = out.rows;
    const std::size_t cells = out.cellCount();
    const std::size_t textBytes = out.textBytes();
    constexpr std::size_t kSstHeadRoom = 512; // the shared strings' head goes in front once their count is known
    std::string shared;
    shared.reserve(kSstHeadRoom + cells * 37 + textBytes + 16);
    // Equal texts share one entry (a column of one building name is one string, not one per row); the views point
    // into the rows, which outlive the writing.
    std::unordered_map<std::string_view, std::size_t> sharedIndex;
    std::size_t textCells = 0;
    std::string sheet = head + "<worksheet xmlns=\"" + std::string(kMain) + "\"><dimension ref=\"A1";
    sheet.reserve(512 + rows.size() * 24 + cells * 48 + textBytes);
    if (!rows.empty() && out.columns > 0)
        sheet += ":" + cellRef(out.columns - 1, rows.size() - 1);
    sheet += "\"/><sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        tellRows(building, r, rows.size());
        if (rows[r].empty())
            continue;
        sheet += "<row r=\"";
        appendNumber(sheet, r + 1);
        sheet += "\">";
        for (const auto& [c, text] : rows[r]) {
            long serial = 0;
            int form = 0;
            sheet += "<c r=\"";
            appendCellRef(sheet, c, r);
            switch (sheetValueKind(text, &serial, &form)) {
            case TSheetValueKind::Number:
                sheet += "\"><v>";
                sheet += text;
                break;
            case TSheetValueKind::Date:
                sheet += "\" s=\"";
                appendNumber(sheet, static_cast<std::size_t>(form == 0 ? 1 : 2 + form));
                sheet += "\"><v>";
                sheet += std::to_string(serial);
                break;
            case TSheetValueKind::Text: {
                sheet += "\" s=\"2\" t=\"s\"><v>";
                const auto [entry, added] = sharedIndex.try_emplace(text, sharedIndex.size());
                appendNumber(sheet, entry->second);
                ++textCells;
                if (added) {
                    shared += "<si><t xml:space=\"preserve\">";
                    appendOoxmlString(shared, text);
                    shared += "</t></si>";
                }
                break;
            }
            }
            sheet += "</v></c>";
        }
        sheet += "</row>";
    }
    tellRows(building, rows.size(), rows.size());
    sheet += "</sheetData></worksheet>";
    zip.add("xl/worksheets/sheet1.xml", std::move(sheet));
    shared.insert(0, head + "<sst xmlns=\"" + std::string(kMain) + "\" count=\"" + std::to_string(textCells) +
                         "\" uniqueCount=\"" + std::to_string(sharedIndex.size()) + "\">");
    shared += "</sst>";
    zip.add("xl/sharedStrings.xml", std::move(shared));
    return zip.bytes(compressing);
}

// The paragraphs of an OpenDocument cell: a line end starts a new paragraph, blanks after the first of a run (and
// a leading one) go as "text:s", a TAB as "text:tab"; a CR as a character reference (a reader would turn a plain
// one into LF). Other control characters cannot be written in XML at all and become blanks.
void appendOdsParagraphs(std::string& out, std::string_view text)
{
    out += "<text:p>";
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || (c < 32 && c != '\t' && c != '\n' && c != '\r')) {
            std::size_t n = 0;
            while (i + n < text.size()) {
                const unsigned char b = static_cast<unsigned char>(text[i + n]);
                if (b != ' ' && !(b < 32 && b != '\t' && b != '\n' && b != '\r'))
                    break;
                ++n;
            }
            const bool atStart = out.size() >= 8 && out.compare(out.size() - 8, 8, "<text:p>") == 0;
            std::size_t spaces = n;
            if (!atStart) {
                out += ' ';
                --spaces;
            }
            if (spaces == 1)
                out += "<text:s/>";
            else if (spaces > 1)
                out += "<text:s text:c=\"" + std::to_string(spaces) + "\"/>";
            i += n;
            continue;
        }
        if (c == '\t')
            out += "<text:tab/>";
        else if (c == '\n')
            out += "</text:p><text:p>";
        else if (c == '\r')
            out += "&#13;";
        else
            appendMarkupEscaped(out, text.substr(i, 1), kEscapeNoApostrophe);
        ++i;
    }
    out += "</text:p>";
}

std::string odsBytes(const TSheetOut& out, const std::string& sheetName, const TWorkProgress& building,
                     const TWorkProgress& compressing)
{
    static constexpr std::string_view kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    static constexpr std::string_view kNamespaces =
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\"";
    const std::string head(kHead);
    TZipWriter zip;
    zip.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
    zip.add("META-INF/manifest.xml",
            head + "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                   "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                   "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
                   "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                   "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
                   "</manifest:manifest>");
    zip.add("styles.xml", head + "<office:document-styles" + std::string(kNamespaces) + "/>");

    // One date style and cell style per date form ("N1"/"ce1" the German one), each showing the date as written.
    // Sized up front (a row's and a cell's XML take at most 56 and 130 characters besides the texts) and handed to
    // the container as it is, as the workbook's sheet.
    std::string content = head + "<office:document-content" + std::string(kNamespaces) + "><office:automatic-styles>";
    content.reserve(4096 + out.rows.size() * 56 + out.cellCount() * 130 + out.textBytes());
    for (int form = 0; form < kDateFormCount; ++form) {
        const TDateForm& f = kDateForms[form];
        const std::string n = std::to_string(form + 1);
        const std::string sep = std::string("<number:text>") + f.separator + "</number:text>";
        const std::string day = "<number:day number:style=\"long\"/>";
        const std::string month = "<number:month number:style=\"long\"/>";
        const std::string year = "<number:year number:style=\"long\"/>";
        content += "<number:date-style style:name=\"N" + n + "\">" +
                   (f.order == 'Y'   ? year + sep + month + sep + day
                    : f.order == 'M' ? month + sep + day + sep + year
                                     : day + sep + month + sep + year) +
                   "</number:date-style><style:style style:name=\"ce" + n +
                   "\" style:family=\"table-cell\" style:data-style-name=\"N" + n + "\"/>";
    }
    content += "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"";
    appendMarkupEscaped(content, sheetName, kEscapeNoApostrophe);
    content += "\"><table:table-column table:number-columns-repeated=\"" +
               std::to_string(std::max<std::size_t>(1, out.columns)) + "\"/>";
    if (out.rows.empty())
        content += "<table:table-row><table:table-cell/></table:table-row>";
    for (std::size_t r = 0; r < out.rows.size(); ++r) {
        const std::vector<TCellOut>& row = out.rows[r];
        tellRows(building, r, out.rows.size());
        content += "<table:table-row>";
        if (row.empty())
            content += "<table:table-cell/>";
        std::size_t next = 0; // the first column not written yet
        for (const auto& [col, text] : row) {
            // A run of empty cells goes as one repeated cell.
            if (col == next + 1)
                content += "<table:table-cell/>";
            else if (col > next)
                content += "<table:table-cell table:number-columns-repeated=\"" + std::to_string(col - next) + "\"/>";
            next = col + 1;
            long serial = 0;
            int form = 0;
            switch (sheetValueKind(text, &serial, &form)) {
            case TSheetValueKind::Number:
                content += "<table:table-cell office:value-type=\"float\" office:value=\"";
                content += text;
                content += "\">";
                break;
            case TSheetValueKind::Date:
                content += "<table:table-cell table:style-name=\"ce" + std::to_string(form + 1) +
                           "\" office:value-type=\"date\" office:date-value=\"" +
                           xlsx::formatSerial(static_cast<double>(serial), "yyyy-mm-dd") + "\">";
                break;
            case TSheetValueKind::Text:
                content += "<table:table-cell office:value-type=\"string\">";
                break;
            }
            appendOdsParagraphs(content, text);
            content += "</table:table-cell>";
        }
        content += "</table:table-row>";
    }
    tellRows(building, out.rows.size(), out.rows.size());
    content += "</table:table></office:spreadsheet></office:body></office:document-content>";
    zip.add("content.xml", std::move(content));
    return zip.bytes(compressing);
}

// ";"-separated UTF-8 with byte-order mark and CR LF; a field holding a separator of the reader's guess, a quote
// or a line end is quoted, so that no written cell can be split when read back.
std::string csvBytes(const TSheetOut& sheet, const TWorkProgress& building)
{
    const std::size_t separators = sheet.columns > 0 ? sheet.columns - 1 : 0;
    std::size_t size = 3;
    for (const auto& row : sheet.rows) {
        size += separators + 2;
        for (const TCellOut& cell : row)
            size += cell.text.size() + 2;
    }
    std::string out;
    out.reserve(size);
    out += "\xEF\xBB\xBF";
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        const std::vector<TCellOut>& row = sheet.rows[r];
        tellRows(building, r, sheet.rows.size());
        std::size_t written = 0; // separators of this line so far
        for (const auto& [col, text] : row) {
            out.append(col - written, ';');
            written = col;
            if (text.find_first_of(";,\t\"\r\n") == std::string_view::npos) {
                out += text;
                continue;
            }
            out += '"';
            for (const char ch : text) {
                if (ch == '"')
                    out += '"';
                out += ch;
            }
            out += '"';
        }
        out.append(separators - written, ';');
        out += "\r\n";
    }
    tellRows(building, sheet.rows.size(), sheet.rows.size());
    return out;
}

std::string sheetName()
{
    return lngGermanOrEnglish("Tabelle1", "Table1").Text;
}

int chosenFormat(std::string_view fileName, int format)
{
    if (format == kSheetFormatByName)
        format = FormatByExtension(fileName);
    if (format == kSheetFormatCsv || format == kSheetFormatOds)
        return format;
    return kSheetFormatOoxml;
}

std::string extensionHead(std::string_view fileName)
{
    const std::string ext = extractFileExt(extractFileName(fileName));
    return ext.size() < 4 ? std::string() : upperCaseQuick(ext.substr(1, 3));
}

} // namespace

// ---- reading ----------------------------------------------------------------------------------------------------

bool TReadExcel::OpenFile(const std::string& fileName)
{
    Fault = TSheetFault::Missing;
    if (!isValidFullFileNameA(fileName))
        return false;
    if (!Workbook)
        Workbook = std::make_unique<TSheetRows>();
    TrackUsedRange = false;
    if (!readFirstSheet(fileName, *Workbook, &Fault)) {
        Workbook.reset();
        Sheet = nullptr;
        FileName.clear();
        return false;
    }
    Sheet = Workbook.get();
    FileName = fileName;
    return true;
}

int TReadExcel::lastRow() const
{
    if (!Sheet)
        return -1;
    int last = -1;
    for (std::size_t r = 0; r < Sheet->size(); ++r)
        if (!(*Sheet)[r].empty())
            last = static_cast<int>(r);
    return last;
}

int TReadExcel::lastCol() const
{
    return Sheet ? static_cast<int>(columnCount(*Sheet)) - 1 : -1;
}

std::string TReadExcel::cellText(int col, int row) const
{
    if (!Sheet || col < 0 || row < 0 || static_cast<std::size_t>(row) >= Sheet->size())
        return {};
    const TSheetRow& r = (*Sheet)[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(col) < r.size() ? r[static_cast<std::size_t>(col)] : std::string();
}

bool TReadExcel::CopyToGrid(TGridCells* grid, int firstCol, int firstRow, bool pad, TLineBreaks lineBreaks) const
{
    if (!Sheet || !grid)
        return false;
    const int lastC = lastCol();
    const int lastR = lastRow();
    grid->beginUpdate();
    if (firstCol + lastC >= grid->colCount())
        grid->setColCount(firstCol + lastC + 1);
    if (firstRow + lastR >= grid->rowCount())
        grid->setRowCount(firstRow + lastR + 1);
    for (int r = firstRow; r < grid->rowCount(); ++r)
        for (int c = firstCol; c < grid->colCount(); ++c)
            grid->setCell(c, r, std::string());
    for (int r = 0; r <= lastR; ++r) {
        // A sheet of many rows copies for a while: the wait over it shows itself, and a stop leaves the copy.
        if (pumpStandingWait()) {
            grid->endUpdate();
            return false;
        }
        for (int c = 0; c <= lastC; ++c) {
            std::string text = cellText(c, r);
            if (text.empty())
                continue;
            if (lineBreaks == TLineBreaks::Kept)
                CleanCellTextKeepingLines(text);
            else
                CleanCellText(text, ' ');
            if (pad)
                text = blankPlusTrimRight(text);
            grid->setCell(firstCol + c, firstRow + r, std::move(text));
        }
    }
    grid->endUpdate();
    return true;
}

bool TReadExcel::CopyToTable(TTable* table) const
{
    if (!Sheet || !table)
        return false;
    const int lastC = lastCol();
    const int lastR = lastRow();
    for (int r = 0; r <= lastR; ++r) {
        TTableRow* row = table->GetRow(table->count());
        for (int c = 0; c <= lastC; ++c)
            row->SetCellText(c, cellText(c, r));
    }
    return true;
}

void TReadExcel::ReadSheetIntoStrings(TStringList* list) const
{
    if (!list || !Sheet)
        return;
    const int lastC = lastCol();
    const int lastR = lastRow();
    list->beginUpdate();
    for (int r = 0; r <= lastR; ++r) {
        std::string line;
        for (int c = 0; c <= lastC; ++c) {
            line += cellText(c, r);
            line += '\t';
        }
        list->add(std::move(line));
    }
    list->endUpdate();
}

bool TReadExcel::SetCellText(int col, int row, std::string_view text)
{
    if (!Sheet || col < 0 || row < 0 || static_cast<std::size_t>(col) >= kMaxCols ||
        static_cast<std::size_t>(row) >= kMaxRows)
        return false;
    TSheetRows& rows = *Sheet;
    if (rows.size() <= static_cast<std::size_t>(row))
        rows.resize(static_cast<std::size_t>(row) + 1);
    TSheetRow& cells = rows[static_cast<std::size_t>(row)];
    if (cells.size() <= static_cast<std::size_t>(col))
        cells.resize(static_cast<std::size_t>(col) + 1);
    cells[static_cast<std::size_t>(col)] = std::string(text);
    if (TrackUsedRange) {
        MaxCol = std::max(MaxCol, col);
        MaxRow = std::max(MaxRow, row);
    }
    return true;
}

// ---- names and texts --------------------------------------------------------------------------------------------

bool IsSpreadsheetFileName(std::string_view fileName)
{
    return isSpreadsheetFileName(fileName);
}

int FormatByExtension(std::string_view fileName)
{
    const std::string head = extensionHead(fileName);
    if (head == "CSV" || head == "TXT")
        return kSheetFormatCsv;
    if (head == "XLS")
        return kSheetFormatOoxml;
    if (head == "ODS")
        return kSheetFormatOds;
    return kSheetFormatByName;
}

std::string SpreadsheetFileFilter(std::string_view caption, std::string_view extraCaption, std::string_view extraMask)
{
    std::string filter(caption);
    filter += " (.xls .ods .dbf .csv .txt)|*.xls;*.xlsx;*.ods;*.csv;*.txt;";
    filter += extraMask;
    filter += "|Excel (.xls/x)|*.xls;*.xlsx|OpenOffice (.ods)|*.ods|CSV (.csv .txt)|*.csv;*.txt";
    if (!extraCaption.empty()) {
        filter += '|';
        filter += extraCaption;
        filter += '|';
        filter += extraMask;
    }
    return filter;
}

void CleanCellText(std::string& text, char replacement)
{
    const std::string source = text;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(source[i]);
        if (c == '\t' || c >= 32)
            continue;
        if (c == '\r' || c == '\n') {
            const char partner = c == '\r' ? '\n' : '\r';
            const bool paired =
                (i > 0 && source[i - 1] == partner) || (i + 1 < source.size() && source[i + 1] == partner);
            if (!paired)
                text[i] = replacement;
            continue;
        }
        text[i] = ' ';
    }
}

void CleanCellTextKeepingLines(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += '\n';
        } else {
            out += c == '\t' || c >= 32 ? text[i] : ' ';
        }
    }
    text = std::move(out);
}

std::string CellTextOnOneLine(std::string_view text)
{
    std::string line(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

std::string ColumnLetters(int column)
{
    std::string letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

TSheetValueKind sheetValueKind(std::string_view text, long* serial, int* dateForm)
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (const int form = dateFormOf(text, year, month, day); form >= 0) {
        const long days = daysFromCivil(year, month, day);
        // A day that exists: shown back it is the same text (1900-03-01, serial 61, is the first day counted
        // alike by every spreadsheet program).
        const long dateSerial = days + 25569;
        if (month >= 1 && month <= 12 && day >= 1 && dateSerial >= 61 &&
            xlsx::formatSerial(static_cast<double>(dateSerial), kDateForms[form].code) == text) {
            if (serial)
                *serial = dateSerial;
            if (dateForm)
                *dateForm = form;
            return TSheetValueKind::Date;
        }
        return TSheetValueKind::Text;
    }
    // -?(0|[1-9][0-9]*)(.[0-9]+)?, shown back unchanged
    std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    const std::size_t intStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
        return TSheetValueKind::Text;
    if (i < text.size()) {
        if (text[i] != '.' || i + 1 == text.size())
            return TSheetValueKind::Text;
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i < text.size())
            return TSheetValueKind::Text;
    }
    if (text.size() > 24)
        return TSheetValueKind::Text;
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    return xlsx::numberText(value) == text ? TSheetValueKind::Number : TSheetValueKind::Text;
}

// ---- writing ----------------------------------------------------------------------------------------------------

namespace
{

// The shares (hundredths) of the stretches of an export as a long list spends them: reading the cells, turning
// them into the file's text, compressing a workbook (at the container's strongest level, the longest stretch) and
// writing the file; each stretch moves the bar over its own share.
struct TExportShares {
    int read;
    int build;
    int compress;
};

TExportShares exportShares(int chosenFormat)
{
    switch (chosenFormat) {
    case kSheetFormatCsv:
        return {30, 30, 0}; // the rest is writing the file (and syncing it)
    case kSheetFormatOds:
        return {12, 24, 62};
    default:
        return {14, 19, 65};
    }
}

// A workbook refuses a sheet beyond its size; CSV takes any. progress hears of the whole writing, from the sheet's
// text to the file on disk, in the shares of its stretches.
TGridExportResult writeSheet(const TSheetOut& sheet, const std::string& fileName, int format,
                             const TWorkProgress& progress)
{
    const int chosen = chosenFormat(fileName, format);
    if (chosen != kSheetFormatCsv) {
        if (sheet.columns > kMaxCols)
            return TGridExportResult::TooWide;
        if (sheet.rows.size() > kMaxRows)
            return TGridExportResult::Failed;
    }
    const TExportShares shares = exportShares(chosen);
    const int written = 100 - shares.read;
    const int built = shares.build * 100 / written;
    const int compressed = (shares.build + shares.compress) * 100 / written;
    const TWorkProgress building = partOfProgress(progress, 0, built);
    const TWorkProgress compressing = partOfProgress(progress, built, compressed);
    std::string bytes;
    switch (chosen) {
    case kSheetFormatCsv:
        bytes = csvBytes(sheet, building);
        break;
    case kSheetFormatOds:
        bytes = odsBytes(sheet, sheetName(), building, compressing);
        break;
    default:
        bytes = xlsxBytes(sheet, sheetName(), building, compressing);
        break;
    }
    // Written through a temporary file and renamed: a failure leaves a former file as it was.
    return saveStringToFile(fileName, bytes, partOfProgress(progress, compressed, 100)) == Status::Ok
               ? TGridExportResult::Written
               : TGridExportResult::Failed;
}

} // namespace

bool saveSheetRows(const TSheetRows& rows, const std::string& fileName, int format)
{
    return writeSheet(sheetOutOf(rows), fileName, format, {}) == TGridExportResult::Written;
}

TGridExportResult ExportGridCellsToSpreadsheet(const TGridCells* grid, int firstCol, int firstRow,
                                               const std::string& fileName, int format, const TWorkProgress& progress)
{
    if (!grid || !isValidFullFileNameA(fileName) || firstCol < 0 || firstRow < 0)
        return TGridExportResult::Failed;
    // Only the held cells are visited and referred to: the locking plan's matrix is mostly empty. The texts of rows
    // laid out on demand do not outlive their visit: they are kept here.
    const int read = exportShares(chosenFormat(fileName, format)).read;
    const TWorkProgress reading = partOfProgress(progress, 0, read);
    const std::int64_t count = std::max(0, grid->rowCount() - firstRow);
    TSheetOut sheet;
    TKeptTexts kept;
    (void)grid->forEachRow(firstRow, [&](int r, const std::vector<TGridCells::TStoredCell>& stored) {
        if (reading)
            reading(r - firstRow, count);
        const bool lasting = !grid->laidOut(r);
        std::vector<TCellOut> cells;
        for (const TGridCells::TStoredCell& c : stored) {
            std::string_view text = trimBlanks(std::string_view(c.text));
            if (c.col < firstCol || c.col >= grid->colCount() || text.empty())
                continue;
            if (!lasting)
                text = kept.keep(text);
            cells.push_back({static_cast<std::size_t>(c.col - firstCol), text});
        }
        if (cells.empty())
            return true;
        const auto row = static_cast<std::size_t>(r - firstRow);
        sheet.rows.resize(row + 1);
        sheet.columns = std::max(sheet.columns, cells.back().col + 1);
        sheet.rows[row] = std::move(cells);
        return true;
    });
    return writeSheet(sheet, fileName, format, partOfProgress(progress, read, 100));
}

bool ExportTableToSpreadsheet(const TTable* table, int firstCol, int firstRow, const std::string& fileName, int format,
                              const TWorkProgress& progress)
{
    if (!table || !isValidFullFileNameA(fileName) || firstCol < 0 || firstRow < 0)
        return false;
    const int read = exportShares(chosenFormat(fileName, format)).read;
    const TWorkProgress reading = partOfProgress(progress, 0, read);
    const std::int64_t count = std::max(0, table->count() - firstRow);
    // The texts are kept packed, row by row: a table making its rows on demand is read once, and a long list costs
    // its texts rather than a string per cell.
    TSheetOut sheet;
    TKeptTexts kept;
    for (int r = firstRow; r < table->count(); ++r) {
        if (reading)
            reading(r - firstRow, count);
        const TTableRow* row = table->row(r);
        if (!row)
            continue;
        std::vector<TCellOut> cells;
        for (int c = firstCol; c < row->count(); ++c) {
            const TTableCell* cell = row->cell(c);
            if (!cell)
                continue;
            const std::string text = cell->GetText();
            if (!text.empty())
                cells.push_back({static_cast<std::size_t>(c - firstCol), kept.keep(text)});
        }
        if (cells.empty())
            continue;
        const auto index = static_cast<std::size_t>(r - firstRow);
        sheet.rows.resize(index + 1);
        sheet.columns = std::max(sheet.columns, cells.back().col + 1);
        cells.shrink_to_fit();
        sheet.rows[index] = std::move(cells);
    }
    return writeSheet(sheet, fileName, format, partOfProgress(progress, read, 100)) == TGridExportResult::Written;
}
