/*
 * Checks how the first sheet of a workbook, or a text table, becomes rows, and how a file that
 * cannot be used is refused. ReadSpreadsheetIntoStrings appends tab-separated lines to a list,
 * while readFirstSheet replaces the caller's rows and can report a TSheetFault. Ordinary content
 * comes from fixture files; the edge cases are archives and byte strings built in a temporary
 * folder. Two limits matter throughout: one on the cell text a sheet holds, and one on the size of
 * a single part or text file.
 */
#include "foundation/SpreadsheetRead.h"

#include "foundation/StatusMsgList.h"
#include "foundation/XlsxSteps.h"
#include "foundation/ZipWriter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace
{

std::vector<std::string> sheetLines(const TStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.strings(i));
    return out;
}

TEST(SpreadsheetFileName, FirstThreeExtensionCharactersDecide)
{
    struct Case {
        const char* name;
        bool spreadsheet;
    };
    // The extension is taken from the last path component, ignoring case, and its first three
    // characters are compared, so "a.xlsm" passes as "xls". "a.xl" is too short, "xls" has no dot,
    // and the dot in "/d.xls/a.txt" belongs to a folder.
    for (const Case c :
         {Case{"a.xls", true}, Case{"a.XLSX", true}, Case{"/x/a.Ods", true}, Case{"a.xlsm", true}, Case{"a.csv", false},
          Case{"a.xl", false}, Case{"xls", false}, Case{"/d.xls/a.txt", false}, Case{"a.odt", false}, Case{"", false}})
        EXPECT_EQ(isSpreadsheetFileName(c.name), c.spreadsheet) << c.name;
}

// Cell types the sample workbooks do not hold: booleans, a shared index outside the table, a missing value.
TEST(XlsxSteps, CellTextByType)
{
    // A cell of type "s" holds an index into this table, counted from 0: "1" gives "eins". The
    // index 2 equals the table's size and -1 lies before it, and both read as empty text instead
    // of failing the sheet.
    const std::vector<std::string> shared = {"null", "eins"};
    EXPECT_EQ(xlsx::cellText("s", "1", "", shared), "eins");
    EXPECT_EQ(xlsx::cellText("s", "2", "", shared), "");
    EXPECT_EQ(xlsx::cellText("s", "-1", "", shared), "");
    // An inline string takes its text from the third argument and ignores the value "7".
    EXPECT_EQ(xlsx::cellText("inlineStr", "7", "Text", shared), "Text");
    EXPECT_EQ(xlsx::cellText("b", "1", "", shared), "TRUE");
    EXPECT_EQ(xlsx::cellText("b", "0", "", shared), "FALSE");
    EXPECT_EQ(xlsx::cellText("", "2.5", "", shared), "2.5");
    EXPECT_EQ(xlsx::cellText("str", "", "", shared), "");
    // A relative target starts in "xl/", while one with a leading "/" starts at the root of the
    // package and just loses the slash.
    EXPECT_EQ(xlsx::partPath("worksheets/sheet2.xml"), "xl/worksheets/sheet2.xml");
    EXPECT_EQ(xlsx::partPath("/xl/worksheets/clients.xml"), "xl/worksheets/clients.xml");
}

TEST(ReadSpreadsheet, FirstSheetOfEachWorkbookFormatAsTabLines)
{
    // Empty rows before and between the used ones stay as empty lines, so an index in the list
    // matches the row in the sheet. Each cell ends with a TAB, the last one too: the three TABs
    // after "Süd" stand for two empty cells before "sub/b".
    const std::vector<std::string> xlsx = {
        "",
        "K\xC3\xBCrzel\tName\t\tOrt & Halle\t",
        "B\tWerk S\xC3\xBC"
        "d\t\t\tsub/b\t1\t",
        "",
        "C.2\tNord\t",
    };
    // Two blanks in a row inside "Werk  Süd" must survive here. The literal is split after \xBC
    // because the following "d" is a hex digit and would be read as part of the escape.
    const std::vector<std::string> ods = {
        "",
        "K\xC3\xBCrzel\tName\t\t\tPfad\t",
        "B\tWerk  S\xC3\xBC"
        "d\t\t\tsub/b\t1\t",
        "",
        "",
        "C.2\tNord\t",
    };
    // The binary workbook (made by make_register_xls.py) stores its "1" and "2.5" as floating-point numbers and its
    // 42 as a packed integer; its second sheet must not be read, nor the empty rows its dimensions reach.
    const std::vector<std::string> xls = {
        "",
        "K\xC3\xBCrzel\tName\t\tOrt & Halle\t",
        "B\tWerk S\xC3\xBC"
        "d\t\t\tsub/b\t1\t",
        "",
        "C.2\tNord\t",
        "D\tHalle \xC4\x8D\t42\t2.5\t",
    };
    for (const auto& [file, expected] :
         {std::pair{"register.xlsx", xlsx}, std::pair{"register.ods", ods}, std::pair{"register.xls", xls}}) {
        TStringList lines;
        // A line already in the list must stay in front of what is read, hence the same entry at
        // the head of the expected lines.
        lines.add("kept");
        ASSERT_TRUE(
            ReadSpreadsheetIntoStrings(testsupport::fixturePath(std::string("foundation/register/") + file), &lines))
            << file;
        std::vector<std::string> want = expected;
        want.insert(want.begin(), "kept");
        EXPECT_EQ(sheetLines(lines), want) << file;
    }
}

TEST(ReadSpreadsheet, UnreadableFilesAppendNothing)
{
    testsupport::TempDir temp;
    testsupport::writeFileBytes(temp.file("old.xls"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    const std::string workbook =
        testsupport::readFileBytes(testsupport::fixturePath("foundation/register/register.xls"));
    // Half of a good workbook begins correctly, so the fault shows up in the middle of reading.
    // Even then no line may reach the list.
    testsupport::writeFileBytes(temp.file("cut.xls"), workbook.substr(0, workbook.size() / 2));
    for (const std::string& name :
         {testsupport::fixturePath("foundation/register/notazip.xlsx"), temp.file("missing.xlsx"), temp.file("old.xls"),
          temp.file("cut.xls"), std::string()}) {
        TStringList lines;
        EXPECT_FALSE(ReadSpreadsheetIntoStrings(name, &lines)) << name;
        EXPECT_EQ(lines.count(), 0);
    }
    // The workbook itself is readable, so the false result comes from the null list alone.
    EXPECT_FALSE(ReadSpreadsheetIntoStrings(testsupport::fixturePath("foundation/register/register.ods"), nullptr));
}

TEST(ReadSpreadsheet, ContentNotNameTellsTheFormat)
{
    testsupport::TempDir temp;
    // The names are swapped on purpose: binary content under ".xlsx" and a zip archive under
    // ".xls".
    for (const auto& [fixture, name] :
         {std::pair{"register.xls", "binary.xlsx"}, std::pair{"register.xlsx", "zip.xls"}}) {
        testsupport::writeFileBytes(temp.file(name), testsupport::readFileBytes(testsupport::fixturePath(
                                                         std::string("foundation/register/") + fixture)));
        TStringList lines;
        ASSERT_TRUE(ReadSpreadsheetIntoStrings(temp.file(name), &lines)) << name;
        // Index 4 holds the "C.2" row in both fixtures, so one expectation serves both formats.
        EXPECT_EQ(lines.strings(4), "C.2\tNord\t") << name;
    }
}

// Exported as "Unicode text", a table is UTF-16 with its byte-order mark, little- or big-endian, tab-separated: read
// as the program that wrote it reads it, umlauts and characters beyond the basic plane included.
TEST(ReadSpreadsheet, AUtf16TextWithByteOrderMarkIsReadAsItsWriterReadsIt)
{
    testsupport::TempDir temp;
    // The comma inside the quotes has to stay content, and U+1F511 takes two UTF-16 units, which
    // the reader must join into one character of four UTF-8 bytes.
    const std::u16string text = u"Name\tOrt\r\n\"M\u00fcller, J\u00fcrgen\"\tG\u00f6rlitz \U0001F511\r\n";
    std::string littleEndian = "\xFF\xFE";
    std::string bigEndian = "\xFE\xFF";
    // Runs over units, not characters, so both halves of a surrogate pair are written in turn. For
    // "ü", 0x00FC, the little-endian file gets FC 00 and the big-endian one 00 FC.
    for (const char16_t unit : text) {
        littleEndian += static_cast<char>(unit & 0xFF);
        littleEndian += static_cast<char>(unit >> 8);
        bigEndian += static_cast<char>(unit >> 8);
        bigEndian += static_cast<char>(unit & 0xFF);
    }
    for (const auto& [name, bytes] : {std::pair{"le.csv", littleEndian}, std::pair{"be.txt", bigEndian}}) {
        testsupport::writeFileBytes(temp.file(name), bytes);
        TSheetRows rows;
        // Starts with a fault so that the check for None proves the call sets it on success.
        TSheetFault fault = TSheetFault::Damaged;
        ASSERT_TRUE(readFirstSheet(temp.file(name), rows, &fault)) << name;
        EXPECT_EQ(fault, TSheetFault::None);
        EXPECT_EQ(rows,
                  (TSheetRows{{"Name", "Ort"}, {"M\xC3\xBCller, J\xC3\xBCrgen", "G\xC3\xB6rlitz \xF0\x9F\x94\x91"}}))
            << name;
    }
}

// Small files that claim more cell text than a sheet may hold: refused with a log line naming the limit, whatever
// the cells could expand to, and never an ended program. Each sheet here would take 300 MB or more when read.
TEST(ReadSpreadsheet, SheetsBeyondTheCellBudgetAreRefused)
{
    testsupport::TempDir temp;
    const std::string text(1000, 'x');

    // OpenDocument: one cell repeated in a row, the row repeated (within the cell count a sheet may have).
    const auto ods = [&](const std::string& name, const std::string& row) {
        TZipWriter zip;
        // OpenDocument asks for this entry to come first in the archive, so it is added before the
        // content.
        zip.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
        zip.add("content.xml",
                "<?xml version=\"1.0\"?><office:document-content "
                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
                "<table:table table:name=\"A\">" +
                    row + "</table:table></office:spreadsheet></office:body></office:document-content>");
        // A failed assertion leaves just this lambda, not the test around it. ASSERT macros also
        // require the lambda to return void.
        ASSERT_EQ(zip.save(temp.file(name)), Status::Ok);
    };
    // 1000 characters in 300 columns and 1000 rows make 300,000,000 bytes of text, above 256 MB,
    // which is 268,435,456 bytes.
    ods("repeats.ods", "<table:table-row table:number-rows-repeated=\"1000\"><table:table-cell "
                       "table:number-columns-repeated=\"300\"><text:p>" +
                           text + "</text:p></table:table-cell></table:table-row>");
    // Blanks expand: 300 cells of 1000 x 1000 blanks in one row.
    ods(
        "blanks.ods", "<table:table-row><table:table-cell table:number-columns-repeated=\"300\"><text:p>" + [] {
            // 1000 elements of 1000 blanks make one million characters in a cell, and 300 such
            // cells again reach 300 million, from a few kilobytes of XML.
            std::string s;
            for (int i = 0; i < 1000; ++i)
                s += "<text:s text:c=\"1000\"/>";
            return s;
        }() + "</text:p></table:table-cell></table:table-row>");

    // Office Open XML: one long shared string used in many cells.
    {
        TZipWriter zip;
        zip.add(
            "xl/workbook.xml",
            "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
            "name=\"A\" r:id=\"rId1\"/></sheets></workbook>");
        zip.add("xl/_rels/workbook.xml.rels",
                "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
        // The shared string has 1,048,576 characters and is stored once, but 300 cells refer to
        // it. Held as cell text that is 314,572,800 bytes, so the budget has to count each use and
        // not the table.
        zip.add("xl/sharedStrings.xml", "<sst><si><t>" + std::string(1 << 20, 'y') + "</t></si></sst>");
        std::string cells;
        for (int i = 0; i < 300; ++i)
            cells += "<row><c t=\"s\"><v>0</v></c></row>";
        zip.add("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + cells + "</sheetData></worksheet>");
        ASSERT_EQ(zip.save(temp.file("shared.xlsx")), Status::Ok);
    }

    for (const char* name : {"repeats.ods", "blanks.ods", "shared.xlsx"}) {
        // The log is shared by the whole process. Starting at the former count keeps an entry of
        // an earlier test or file from satisfying the search.
        const int before = gStatusLog->count();
        TSheetRows rows;
        TSheetFault fault = TSheetFault::None;
        EXPECT_FALSE(readFirstSheet(temp.file(name), rows, &fault)) << name;
        EXPECT_TRUE(rows.empty()) << name;
        EXPECT_EQ(fault, TSheetFault::TooLarge) << name;
        bool named = false;
        for (int i = before; i < gStatusLog->count(); ++i)
            named = named || gStatusLog->entry(i).detail.find("256 MB") != std::string::npos;
        EXPECT_TRUE(named) << name;
    }
}

// The budget counts what is held, not what is claimed: a sheet whose unused area is marked as repeated empty rows
// and cells (as OpenDocument writers do) reads as its content.
TEST(ReadSpreadsheet, RepeatedEmptyAreaCostsNothing)
{
    testsupport::TempDir temp;
    TZipWriter zip;
    zip.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
    // One used cell plus 16383 repeated ones fill 16384 columns, and one used row plus 1048575
    // repeated ones fill 1048576 rows. That claims over 17 thousand million cells, of which one
    // holds text.
    zip.add("content.xml",
            "<?xml version=\"1.0\"?><office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
            "<table:table table:name=\"A\"><table:table-row><table:table-cell><text:p>" +
                std::string(1000, 'z') +
                "</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"16383\"/>"
                "</table:table-row><table:table-row table:number-rows-repeated=\"1048575\"><table:table-cell "
                "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>"
                "</office:spreadsheet></office:body></office:document-content>");
    ASSERT_EQ(zip.save(temp.file("used.ods")), Status::Ok);
    TSheetRows rows;
    ASSERT_TRUE(readFirstSheet(temp.file("used.ods"), rows));
    // Empty cells after the last used one and empty rows after the last used row are dropped,
    // which leaves a single row with a single cell.
    EXPECT_EQ(rows, (TSheetRows{{std::string(1000, 'z')}}));
}

} // namespace

namespace
{

// Pairs each kind of unusable file with the fault it must report, so that a user can be told the
// reason. The last part reads a good file, to show that success reports None.
TEST(SpreadsheetRead, ARefusedFileSaysWhy)
{
    testsupport::TempDir temp;
    std::filesystem::create_directories(temp.file("folder.csv"));
    {
        TZipWriter zip;
        // The archive is valid but holds no workbook, hence NotATable. The one without a sheet
        // below does have a workbook and therefore counts as Damaged.
        zip.add("word/document.xml", "<document/>");
        ASSERT_EQ(zip.save(temp.file("letter.xlsx")), Status::Ok);
    }
    {
        // A sheet packed small that unpacks beyond the part limit.
        TZipWriter zip;
        zip.add("xl/workbook.xml", "<workbook><sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets></workbook>");
        zip.add("xl/_rels/workbook.xml.rels",
                "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
        // One byte above the limit for a part. Equal blanks pack to very little, so the size of
        // the archive gives no hint and the limit must apply to the unpacked data.
        zip.add("xl/worksheets/sheet1.xml", std::string(kMaxWorkbookPartSize + 1, ' '));
        ASSERT_EQ(zip.save(temp.file("bomb.xlsx")), Status::Ok);
    }
    {
        // A workbook that names no sheet.
        TZipWriter zip;
        zip.add("xl/workbook.xml", "<workbook><sheets/></workbook>");
        ASSERT_EQ(zip.save(temp.file("nosheet.xlsx")), Status::Ok);
    }
    struct Case {
        std::string name;
        std::optional<std::string> bytes; // none: written by the set-up above or missing
        TSheetFault fault;
    };
    // The name does not decide the fault: "notes.xlsx" holds plain text without a table, while
    // "cut.xlsx" begins like a zip archive and so counts as a damaged one. Byte strings with NUL
    // inside carry an explicit length, since a C string would end at the first NUL.
    const Case cases[] = {
        {"missing.xlsx", std::nullopt, TSheetFault::Missing},
        {"folder.csv", std::nullopt, TSheetFault::Folder},
        {"bomb.xlsx", std::nullopt, TSheetFault::Inflated},
        {"picture.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10), TSheetFault::NotATable},
        {"notes.xlsx", "just some text", TSheetFault::NotATable},
        {"letter.xlsx", std::nullopt, TSheetFault::NotATable},
        {"cut.xlsx", "PK\x03\x04 cut off before its directory", TSheetFault::Damaged},
        {"nosheet.xlsx", std::nullopt, TSheetFault::Damaged},
        // NUL bytes without the byte-order mark of UTF-16: no text.
        {"nuls.csv", std::string("A\0;\0B\0", 6), TSheetFault::BadEncoding},
        {"huge.csv", std::string(), TSheetFault::TooLarge},
    };
    for (const Case& c : cases) {
        const std::string path = temp.file(c.name);
        if (c.bytes)
            testsupport::writeFileBytes(path, *c.bytes);
        // An empty byte string marks the oversized case. resize_file extends the file without
        // writing the content, and the added bytes read as NUL, so TooLarge instead of BadEncoding
        // shows that the size is judged before the text.
        if (c.bytes && c.bytes->empty()) // a sparse file beyond the part limit
            std::filesystem::resize_file(path, kMaxWorkbookPartSize + 1);
        // A row is put in beforehand to prove that a refused file clears the caller's rows and
        // does not leave old content that looks like a result.
        TSheetRows rows{{"old"}};
        TSheetFault fault = TSheetFault::None;
        EXPECT_FALSE(readFirstSheet(path, rows, &fault)) << c.name;
        EXPECT_TRUE(rows.empty()) << c.name;
        EXPECT_EQ(fault, c.fault) << c.name;
    }
    testsupport::writeFileBytes(temp.file("fine.csv"), "a;b\r\n");
    TSheetRows rows;
    // Starts as Damaged, so a call that succeeds without setting the fault would be noticed.
    TSheetFault fault = TSheetFault::Damaged;
    EXPECT_TRUE(readFirstSheet(temp.file("fine.csv"), rows, &fault));
    EXPECT_EQ(fault, TSheetFault::None);
}

} // namespace
