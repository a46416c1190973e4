// Word templates filled as .docx without Word: placeholders split over runs, tables, saving, refusals, and the
// PDF step through LibreOffice (a fake program here; the real one when it is installed). Results are read back
// from the written document.xml with Qt's XML stream reader, independent of the filling code's own scanner.
#include "tables/FieldTestDatabase.h"
#include "support/TestPaths.h"

#include "foundation/FileCtrl2.h"
#include "foundation/InstanceTemp.h"
#include "foundation/PgmParams.h"
#include "foundation/ZipReader.h"
#include "foundation/ZipWriter.h"
#include "output/OutputQuittungUnit.h"
#include "output/PrintSettingsUnit.h"
#include "tables/TableUnit.h"
#include "output/WordDocOLEUnit.h"
#include "platform/FileLock.h"
#include "render/FontCache.h"
#include "store/DataFileUnit.h"
#include "store/HistoryUnit.h"
#include "support/TestSupport.h"
#include "tests/output/SofficeConvert.h"

#include <QScopeGuard>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A .docx of the given body (inside w:body) with the namespace prefix p.
std::string docxBytes(const std::string& body, const std::string& p = "w",
                      const std::string& mainType = "wordprocessingml.document.main+xml")
{
    TZipWriter zip;
    zip.add("[Content_Types].xml",
            "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument." +
                mainType + "\"/></Types>");
    zip.add("_rels/.rels", "<?xml version=\"1.0\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                           "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    zip.add("word/document.xml", "<?xml version=\"1.0\"?><" + p + ":document xmlns:" + p + "=\"" + kW + "\"><" + p +
                                     ":body>" + body + "</" + p + ":body></" + p + ":document>");
    return zip.bytes();
}

std::string para(const std::string& runs)
{
    return "<w:p>" + runs + "</w:p>";
}

std::string run(const std::string& text, const std::string& props = {})
{
    return "<w:r>" + (props.empty() ? std::string() : "<w:rPr>" + props + "</w:rPr>") + "<w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r>";
}

std::string documentXmlOf(const std::string& docxFile)
{
    TZipReader zip;
    std::string xml;
    if (!zip.open(docxFile) || !zip.read("word/document.xml", xml))
        return {};
    return xml;
}

// What a reader sees of the main story: paragraphs outside tables, and tables with their cells.
struct ReadCell {
    std::string text;
    bool bold = false;
    bool right = false;
};
struct ReadBack {
    std::vector<std::string> paragraphs; // every paragraph, tables' too, in document order of their ends
    std::vector<std::string> blocks;     // top-level blocks: a paragraph's text, or "[table]"
    std::vector<std::vector<ReadCell>> rows;
    std::vector<std::string> borders; // "side=val"
    int gridColumns = 0;
    std::vector<int> gridWidths; // twips
};

ReadBack readBack(const std::string& xml)
{
    ReadBack r;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::vector<std::string> open;
    int tableDepth = 0;
    bool inBorders = false;
    bool bold = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        const QString name = reader.name().toString();
        const bool w = reader.namespaceUri() == QLatin1String(kW);
        if (token == QXmlStreamReader::StartElement && w) {
            if (name == "p") {
                open.emplace_back();
                if (tableDepth > 0)
                    r.rows.back().push_back({});
            } else if (name == "tbl") {
                if (++tableDepth == 1)
                    r.blocks.push_back("[table]");
            } else if (name == "tr") {
                r.rows.emplace_back();
            } else if (name == "tblBorders") {
                inBorders = true;
            } else if (inBorders) {
                r.borders.push_back(
                    name.toStdString() + "=" +
                    reader.attributes().value(QLatin1String(kW), QLatin1String("val")).toString().toStdString());
            } else if (name == "gridCol") {
                ++r.gridColumns;
                r.gridWidths.push_back(
                    reader.attributes().value(QLatin1String(kW), QLatin1String("w")).toString().toInt());
            } else if (name == "r") {
                bold = false;
            } else if (name == "b") {
                bold = true;
            } else if (name == "jc" && tableDepth > 0 && !r.rows.back().empty()) {
                r.rows.back().back().right =
                    reader.attributes().value(QLatin1String(kW), QLatin1String("val")) == QLatin1String("right");
            } else if ((name == "t" || name == "noBreakHyphen") && !open.empty()) {
                // A non-breaking hyphen shows as a hyphen.
                const std::string text = name == "t" ? reader.readElementText().toStdString() : "-";
                open.back() += text;
                if (tableDepth > 0 && !r.rows.back().empty()) {
                    r.rows.back().back().text += text;
                    r.rows.back().back().bold = r.rows.back().back().bold || bold;
                }
            } else if ((name == "br" || name == "tab") && !open.empty()) {
                open.back() += name == "br" ? "\n" : "\t";
            }
        } else if (token == QXmlStreamReader::EndElement && w) {
            if (name == "p" && !open.empty()) {
                r.paragraphs.push_back(open.back());
                if (tableDepth == 0 && open.size() == 1)
                    r.blocks.push_back(open.back());
                open.pop_back();
            } else if (name == "tbl") {
                --tableDepth;
            } else if (name == "tblBorders") {
                inBorders = false;
            }
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return r;
}

std::size_t characterCountOf(const std::string& text)
{
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : "|") + s;
    return out;
}

class WordDocFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        setLibreOfficeTimeLimit(0);
    }
    std::string docx(const std::string& name, const std::string& body, const std::string& p = "w")
    {
        const std::string file = dir.file(name);
        testsupport::writeFileBytes(file, docxBytes(body, p));
        return file;
    }
    // A stand-in for LibreOffice on PATH: notes its arguments and "converts" by copying the input to the target.
    void fakeLibreOffice(const std::string& behaviour)
    {
        fs::create_directories(dir.path() / "bin");
        const std::string script = dir.file("bin/soffice");
        testsupport::writeFileBytes(
            script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir.file("args.txt") + "\"\n" + behaviour +
                        "\nout=; filter=; input=\nwhile [ $# -gt 0 ]; do case \"$1\" in --outdir) out=\"$2\"; shift;; "
                        "--convert-to) filter=\"$2\"; shift;; -*) ;; *) input=\"$1\";; esac; shift; done\n"
                        "base=$(basename \"$input\"); cp \"$input\" \"$out/${base%.*}.${filter%%:*}\"\n");
        ::chmod(script.c_str(), 0700);
        ::setenv("PATH", (dir.file("bin") + ":/usr/bin:/bin").c_str(), 1);
    }
    void noLibreOffice()
    {
        fs::create_directories(dir.path() / "empty");
        ::setenv("PATH", dir.file("empty").c_str(), 1);
    }
    std::vector<std::string> fakeArguments()
    {
        std::vector<std::string> lines;
        std::string text = testsupport::readFileBytes(dir.file("args.txt"));
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    testsupport::TempDir dir;
    std::string savedPath;
};

struct ReplaceCase {
    const char* what;
    std::string body;
    const char* prefix;
    const char* find;
    std::string value;
    bool found;
    std::string paragraphs; // joined with "|"
};

class ReplaceAllTable : public WordDocFiles, public ::testing::WithParamInterface<ReplaceCase>
{
};

TEST_P(ReplaceAllTable, ReadsBackFromTheSavedDocument)
{
    const ReplaceCase& c = GetParam();
    TWordOLE word;
    ASSERT_TRUE(word.Connect());
    ASSERT_TRUE(word.OpenDocument(docx("t.docx", c.body, c.prefix), false));
    EXPECT_EQ(word.FindText(c.find), c.found);
    EXPECT_EQ(word.ReplaceAll(c.find, c.value), c.found);
    ASSERT_TRUE(word.SaveAs(dir.file("out.docx"), kWordFormatDocx));
    EXPECT_EQ(joined(readBack(documentXmlOf(dir.file("out.docx"))).paragraphs), c.paragraphs);
}

const std::string kLong(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    WordDoc, ReplaceAllTable,
    ::testing::ValuesIn(std::vector<ReplaceCase>{
        {"split over three runs with spelling marks between",
         para(run("Schlüssel: #K", "<w:b/>") + "<w:proofErr w:type=\"spellStart\"/>" + run("e") +
              "<w:proofErr w:type=\"spellEnd\"/>" + run("y# Ende", "<w:i/>")),
         "w", "#Key#", "A&B <x> \"y\"", true, "Schlüssel: A&B <x> \"y\" Ende"},
        {"split by a revision mark", para("<w:ins w:id=\"1\">" + run("#Ke") + "</w:ins>" + run("y#")), "w", "#Key#",
         "S1", true, "S1"},
        {"every occurrence, in several paragraphs", para(run("#Key#-#Key#")) + para(run("x #Key#")), "w", "#Key#", "v",
         true, "v-v|x v"},
        {"a tab between is no match", para("<w:r><w:t>#Ke</w:t><w:tab/><w:t>y#</w:t></w:r>"), "w", "#Key#", "v", false,
         "#Ke\ty#"},
        {"case exact", para(run("#key#")), "w", "#Key#", "v", false, "#key#"},
        {"300 characters become 252 and dots", para(run("#Key#")), "w", "#Key#", kLong, true,
         std::string(252, 'x') + "..."},
        {"line ends become breaks", para(run("#Doors#")), "w", "#Doors#", "Tür 1\r\nTor B", true, "Tür 1\nTor B"},
        {"a vertical tab (Word's own line break) becomes a break", para(run("#Doors#")), "w", "#Doors#", "Tür 1\vTor B",
         true, "Tür 1\nTor B"},
        {"a line separator and NEL become breaks, not blanks", para(run("x #Doors# y")), "w", "#Doors#",
         "Tür 1\xE2\x80\xA8Tor B\xC2\x85Tor C", true, "x Tür 1\nTor B\nTor C y"},
        {"entities of the template stay", para(run("&amp;#Key#&lt;")), "w", "#Key#", "&", true, "&&<"},
        {"a text box paragraph is searched too",
         para(run("außen #Key#") + "<w:r><w:txbxContent>" + para(run("#Key# innen")) + "</w:txbxContent></w:r>"), "w",
         "#Key#", "v", true, "v innen|außen v"},
        {"another namespace prefix", "<ns0:p><ns0:r><ns0:t>#Key#</ns0:t></ns0:r></ns0:p>", "ns0", "#Key#", "v", true,
         "v"},
    }));

TEST_F(WordDocFiles, TheValueTakesTheFirstRunsFormatting)
{
    TWordOLE word;
    ASSERT_TRUE(word.OpenDocument(docx("t.docx", para(run("#K", "<w:b/>") + run("ey#", "<w:i/>"))), false));
    ASSERT_TRUE(word.ReplaceAll("#Key#", "<b>&"));
    ASSERT_TRUE(word.SaveAs(dir.file("out.docx"), kWordFormatDocx));
    const std::string xml = documentXmlOf(dir.file("out.docx"));
    EXPECT_NE(xml.find("<w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">&lt;b&gt;&amp;</w:t>"), std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("<b>"), std::string::npos);
}

// The width of a text in twips at a size in half points, in the face a word processor sets Arial in (Liberation
// Sans here); a character counts 0.6 of the size where no such face is installed.
int twipsOf(const std::string& text, bool bold, int halfPoints)
{
    TFontCache& cache = systemFontCache();
    const TFontCacheEntry* face = cache.find("Arial", bold, false);
    const TFontMetrics* metrics = face ? cache.metricsOf(*face) : nullptr;
    const double em = metrics ? metrics->textWidthEm(text) : 0.6 * characterCountOf(text);
    return static_cast<int>(em * halfPoints * 10);
}

// A key list of 200 rows came out with columns of 575 to 1,840 twips, so narrow that a word processor broke "100"
// into "10 / 0": the columns hold their texts at the document's font size and together fill the page's text width.
TEST_F(WordDocFiles, TableColumnsHoldTheirTextsAndFillThePage)
{
    TTable table;
    const std::vector<std::string> heading = {"Schlüssel", "Schließanlage", "Anzahl", "verfügbar", "Bemerkung"};
    for (int c = 0; c < 5; ++c)
        table.SetText(c, 0, heading[static_cast<std::size_t>(c)]);
    table.GetRow(0)->Kind = kRowHeading;
    for (int r = 1; r <= 200; ++r) {
        table.SetText(0, r, "Schlüssel " + std::to_string(r));
        table.SetText(1, r, "Anlage Nord");
        table.SetText(2, r, "100");
        table.SetText(3, r, std::to_string(r % 7));
        table.SetText(4, r, r % 10 == 0 ? "im Tresor der Hausverwaltung hinterlegt" : "");
    }
    TWordOLE word;
    ASSERT_TRUE(word.OpenDocument(docx("list.docx", para(run("#KeyTable#"))), false));
    ASSERT_TRUE(word.FindText("#KeyTable#"));
    ASSERT_TRUE(word.InsertTable(&table));
    ASSERT_TRUE(word.SaveAs(dir.file("list-out.docx"), kWordFormatDocx));
    const ReadBack r = readBack(documentXmlOf(dir.file("list-out.docx")));
    ASSERT_EQ(r.gridWidths.size(), 5u);
    // At 12 pt in the face a word processor sets Arial in; the cell's own margins take 2 x 108.
    constexpr int kMargins = 216;
    EXPECT_GE(r.gridWidths[2], twipsOf("100", false, 24) + kMargins) << "\"100\" stays on one line";
    EXPECT_GE(r.gridWidths[2], twipsOf("Anzahl", true, 24) + kMargins) << "the heading \"Anzahl\" too";
    EXPECT_GE(r.gridWidths[1], twipsOf("Schließanlage", true, 24) + kMargins) << "\"Schließanlage\"";
    int total = 0;
    for (const int width : r.gridWidths)
        total += width;
    EXPECT_NEAR(total, 11906 - 2 * 1134, 10) << "the table spans the page's text width";
}

// The inserted table: a fixed width in twips where a template's own tables take a share of the page.
std::string insertedTable(const std::string& xml)
{
    std::smatch table;
    if (!std::regex_search(xml, table, std::regex("<w:tbl><w:tblPr><w:tblW w:w=\"[0-9]+\" w:type=\"dxa\"/>")))
        return {};
    const std::string rest = table.suffix();
    return rest.substr(0, rest.find("</w:tbl>"));
}

// The size the inserted table's runs are set in (half points); 0 when it takes the document's own.
int tableRunSize(const std::string& xml)
{
    const std::regex sizeTag("<w:sz w:val=\"([0-9]+)\"/>");
    std::smatch size;
    const std::string table = insertedTable(xml);
    return std::regex_search(table, size, sizeTag) ? std::stoi(size[1]) : 0;
}

// The cell margins a table sets (twips) when it sets them; Word's own 108 otherwise.
int tableCellMargin(const std::string& xml)
{
    const std::regex marginTag("<w:tblCellMar><w:left w:w=\"([0-9]+)\"");
    std::smatch margin;
    const std::string table = insertedTable(xml);
    return std::regex_search(table, margin, marginTag) ? std::stoi(margin[1]) : 108;
}

// A list whose words did not fit the page side by side broke them: first into pieces of "Are/a" and "Schließun/g"
// (every column squeezed by the same share), then, columns sized by their contents, the long words into pieces of
// two or three letters at a font already cut down. Now the table is set smaller first, down to 6 pt, every word
// whole in its column; the heading over short values stays whole, and the table stays within the page.
TEST_F(WordDocFiles, WordsStayWholeAndTheTableIsSetSmallerInstead)
{
    TTable table;
    const std::vector<std::string> heading = {"Area", "Schließung", "Bemerkung", "Nummer", "Gebäude"};
    for (int c = 0; c < 5; ++c)
        table.SetText(c, 0, heading[static_cast<std::size_t>(c)]);
    table.GetRow(0)->Kind = kRowHeading;
    for (int r = 1; r <= 20; ++r) {
        table.SetText(0, r, "Nord");
        table.SetText(1, r, "S" + std::to_string(r % 3));
        table.SetText(2, r, "Hausverwaltungsschlüsselschrankanlage Nord");
        table.SetText(3, r, "47110000" + std::to_string(10 + r));
        table.SetText(4, r, "Verwaltungsgebäude Süd");
    }
    TWordOLE word;
    ASSERT_TRUE(word.OpenDocument(docx("list.docx", para(run("#KeyTable#"))), false));
    ASSERT_TRUE(word.FindText("#KeyTable#"));
    ASSERT_TRUE(word.InsertTable(&table));
    ASSERT_TRUE(word.SaveAs(dir.file("list-out.docx"), kWordFormatDocx));
    const std::string xml = documentXmlOf(dir.file("list-out.docx"));
    const ReadBack r = readBack(xml);
    ASSERT_EQ(r.gridWidths.size(), 5u);
    const int halfPoints = tableRunSize(xml);
    ASSERT_GT(halfPoints, 0) << "set smaller than the document's 12 pt";
    EXPECT_LT(halfPoints, 24);
    EXPECT_GE(halfPoints, 12) << "no smaller than 6 pt";
    EXPECT_EQ(xml.find("softHyphen"), std::string::npos) << "no word breaks";
    const int margins = 2 * tableCellMargin(xml);
    EXPECT_LT(margins, 2 * 108) << "the cell margins are drawn smaller with the text";
    EXPECT_GE(r.gridWidths[0], twipsOf("Area", true, halfPoints) + margins) << "\"Area\"";
    EXPECT_GE(r.gridWidths[1], twipsOf("Schließung", true, halfPoints) + margins)
        << "the heading \"Schließung\" over short values";
    EXPECT_GE(r.gridWidths[2], twipsOf("Hausverwaltungsschlüsselschrankanlage", false, halfPoints) + margins)
        << "the longest word whole";
    EXPECT_GE(r.gridWidths[3], twipsOf("4711000030", false, halfPoints) + margins) << "the number";
    EXPECT_GE(r.gridWidths[4], twipsOf("Verwaltungsgebäude", false, halfPoints) + margins) << "\"Verwaltungsgebäude\"";
    int total = 0;
    for (const int width : r.gridWidths)
        total += width;
    EXPECT_LE(total, 11906 - 2 * 1134) << "the table stays within the page's text width";
}

// Numbers that do not fit the page side by side at the document's size: the table is set smaller, every number
// whole on its line, rather than run off the page or break them.
TEST_F(WordDocFiles, ATableTooWideForThePageIsSetSmaller)
{
    TTable table;
    for (int c = 0; c < 8; ++c) {
        table.SetText(c, 0, "Nr");
        for (int r = 1; r <= 3; ++r)
            table.SetText(c, r, "47110000" + std::to_string(10 + r + c));
    }
    table.GetRow(0)->Kind = kRowHeading;
    TWordOLE word;
    ASSERT_TRUE(word.OpenDocument(docx("wide.docx", para(run("#KeyTable#"))), false));
    ASSERT_TRUE(word.FindText("#KeyTable#"));
    ASSERT_TRUE(word.InsertTable(&table));
    ASSERT_TRUE(word.SaveAs(dir.file("wide-out.docx"), kWordFormatDocx));
    const std::string xml = documentXmlOf(dir.file("wide-out.docx"));
    const ReadBack r = readBack(xml);
    const int halfPoints = tableRunSize(xml);
    EXPECT_GT(halfPoints, 0);
    EXPECT_LT(halfPoints, 24);
    EXPECT_GE(halfPoints, 12);
    int total = 0;
    for (const int width : r.gridWidths) {
        // A digit takes half the font size.
        EXPECT_GE(width, 10 * halfPoints * 5 + 2 * tableCellMargin(xml)) << "a number on one line";
        total += width;
    }
    EXPECT_LE(total, 11906 - 2 * 1134);
}

// The width of a text in twips at a size in half points in the face of that family, and in the widest of the faces
// given where several are.
int twipsIn(const std::vector<const char*>& families, const std::string& text, int halfPoints)
{
    TFontCache& cache = systemFontCache();
    double em = 0;
    for (const char* family : families) {
        const TFontCacheEntry* face = cache.find(family, false, false);
        const TFontMetrics* metrics = face ? cache.metricsOf(*face) : nullptr;
        em = std::max(em, metrics ? metrics->textWidthEm(text) : 0.6 * characterCountOf(text));
    }
    return static_cast<int>(em * halfPoints * 10);
}

// A table was measured in the face the document's defaults name in "w:ascii" only: a document naming its face
// through its theme (as the word processors' own templates do) or in its default paragraph style was measured in
// Arial, and a word processor setting the wider face broke "471/1". The table is measured in the face and size the
// document's paragraphs are set in; a face that is not installed, in the widest the word processor may set instead.
TEST_F(WordDocFiles, TheTableIsMeasuredInTheFaceAndSizeTheDocumentReallyUses)
{
    const auto styles = [](const std::string& defaults, const std::string& normal) {
        return "<?xml version=\"1.0\"?><w:styles xmlns:w=\"" + std::string(kW) +
               "\"><w:docDefaults><w:rPrDefault><w:rPr>" + defaults +
               "</w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" "
               "w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:rPr>" +
               normal + "</w:rPr></w:style></w:styles>";
    };
    const auto theme = [](const char* minor) {
        return "<?xml version=\"1.0\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
               "<a:themeElements><a:fontScheme name=\"x\"><a:majorFont><a:latin typeface=\"Liberation Serif\"/>"
               "</a:majorFont><a:minorFont><a:latin typeface=\"" +
               std::string(minor) + "\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
    };
    const std::string arial = "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:sz w:val=\"24\"/>";
    const std::string themed = "<w:rFonts w:ascii=\"Arial\" w:asciiTheme=\"minorHAnsi\"/><w:sz w:val=\"24\"/>";
    struct Case {
        const char* name;
        std::string styles;
        std::string theme;
        std::vector<const char*> faces; // the face the numbers are set in, or its stand-ins
        int columns;
        int documentHalfPoints;
    };
    const std::vector<Case> cases{
        {"defaults", styles(arial, ""), "", {"Arial"}, 12, 24},
        {"theme", styles(themed, ""), theme("Liberation Mono"), {"Liberation Mono"}, 12, 24},
        {"paragraph style", styles(arial, "<w:rFonts w:ascii=\"Liberation Mono\"/>"), "", {"Liberation Mono"}, 12, 24},
        {"not installed", styles(themed, ""), theme("Calibri"), {"Arial", "DejaVu Sans", "DejaVu Serif"}, 12, 24},
        {"paragraph style's size", styles(arial, "<w:sz w:val=\"16\"/>"), "", {"Arial"}, 7, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTable table;
        for (int col = 0; col < c.columns; ++col) {
            table.SetText(col, 0, "Nr");
            for (int r = 1; r <= 3; ++r)
                table.SetText(col, r, "47110000" + std::to_string(10 + r + col));
        }
        table.GetRow(0)->Kind = kRowHeading;
        TZipReader plain;
        ASSERT_TRUE(plain.open(docx("plain.docx", para(run("#KeyTable#")))));
        TZipWriter parts;
        for (const std::string& name : plain.names()) {
            std::string bytes;
            ASSERT_TRUE(plain.read(name, bytes));
            parts.add(name, bytes);
        }
        parts.add("word/styles.xml", c.styles);
        if (!c.theme.empty())
            parts.add("word/theme/theme1.xml", c.theme);
        const std::string file = dir.file("fonts.docx");
        testsupport::writeFileBytes(file, parts.bytes());
        TWordOLE word;
        ASSERT_TRUE(word.OpenDocument(file, false));
        ASSERT_TRUE(word.FindText("#KeyTable#"));
        ASSERT_TRUE(word.InsertTable(&table));
        ASSERT_TRUE(word.SaveAs(dir.file("fonts-out.docx"), kWordFormatDocx));
        const std::string xml = documentXmlOf(dir.file("fonts-out.docx"));
        const ReadBack r = readBack(xml);
        const int halfPoints = tableRunSize(xml) > 0 ? tableRunSize(xml) : c.documentHalfPoints;
        EXPECT_LE(halfPoints, c.documentHalfPoints) << "never larger than the document's text";
        for (const int width : r.gridWidths)
            EXPECT_GE(width, twipsIn(c.faces, "4711000022", halfPoints) + 2 * tableCellMargin(xml))
                << "a number whole on its line at " << halfPoints;
    }
}

TEST_F(WordDocFiles, InsertTableAtThePlaceholder)
{
    TTable table;
    table.SetText(0, 0, "Schlüssel");
    table.SetText(1, 0, "Anzahl");
    table.GetRow(0)->Kind = kRowHeading;
    table.SetText(0, 1, "S1 <&>");
    table.SetText(1, 1, "3");
    table.GetCell(1, 1)->RightAlign = true;
    table.SetText(2, 1, "länger");
    table.SetText(0, 2, "");
    table.SetText(1, 2, "Zeile 1\r\nZeile 2");

    TWordOLE word;
    ASSERT_TRUE(
        word.OpenDocument(docx("t.docx", para(run("Vorher")) + para(run("#KeyTable#")) + para(run("Nach"))), false));
    EXPECT_TRUE(word.InsertTable(nullptr));
    ASSERT_TRUE(word.FindText("#KeyTable#"));
    ASSERT_TRUE(word.InsertTable(&table));
    ASSERT_TRUE(word.SaveAs(dir.file("out.docx"), kWordFormatDocx));

    const ReadBack r = readBack(documentXmlOf(dir.file("out.docx")));
    EXPECT_EQ(joined(r.blocks), "Vorher|[table]||Nach");
    EXPECT_EQ(joined(r.borders), "top=single|left=single|bottom=single|right=single|insideH=single|insideV=single");
    EXPECT_EQ(r.gridColumns, 3) << "as wide as the longest row";
    ASSERT_EQ(r.rows.size(), 3u);
    for (const auto& row : r.rows)
        EXPECT_EQ(row.size(), 3u);
    EXPECT_EQ(r.rows[0][0].text, "Schlüssel");
    EXPECT_TRUE(r.rows[0][0].bold && r.rows[0][1].bold);
    EXPECT_EQ(r.rows[0][2].text, "") << "a missing cell stays empty";
    EXPECT_EQ(r.rows[1][0].text, "S1 <&>");
    EXPECT_FALSE(r.rows[1][0].bold);
    EXPECT_FALSE(r.rows[1][0].right);
    EXPECT_TRUE(r.rows[1][1].right);
    EXPECT_EQ(r.rows[1][2].text, "länger");
    EXPECT_EQ(r.rows[2][0].text, "");
    EXPECT_EQ(r.rows[2][1].text, "Zeile 1Zeile 2");
    EXPECT_NE(joined(r.paragraphs).find("|Zeile 1\nZeile 2|"), std::string::npos) << "line ends become breaks";

    // Text before the placeholder keeps its place above the table.
    TWordOLE second;
    ASSERT_TRUE(second.OpenDocument(docx("u.docx", para(run("Liste: #KeyTable#"))), false));
    ASSERT_TRUE(second.FindText("#KeyTable#"));
    ASSERT_TRUE(second.InsertTable(&table));
    ASSERT_TRUE(second.SaveAs(dir.file("out2.docx"), kWordFormatDocx));
    EXPECT_EQ(joined(readBack(documentXmlOf(dir.file("out2.docx"))).blocks), "Liste: |[table]");

    TTable empty;
    EXPECT_FALSE(second.InsertTable(&empty));
}

TEST_F(WordDocFiles, SavingOverAFileHeldElsewhereKeepsTheOldFile)
{
    TWordOLE word;
    ASSERT_TRUE(word.OpenDocument(docx("t.docx", para(run("#Key#"))), false));
    ASSERT_TRUE(word.ReplaceAll("#Key#", "neu"));
    const std::string target = dir.file("out.docx");
    testsupport::writeFileBytes(target, "alt");
    {
        FileLock held;
        ASSERT_EQ(held.acquire(target, {LockKind::Shared, false, false, false}), LockOutcome::Acquired);
        EXPECT_FALSE(word.SaveAs(target, kWordFormatDocx));
        EXPECT_EQ(word.LastError(), TWordError::CannotReplace);
        EXPECT_EQ(testsupport::readFileBytes(target), "alt");
    }
    EXPECT_FALSE(word.SaveAs(target, 0));
    EXPECT_EQ(word.LastError(), TWordError::BadFormat);
    EXPECT_FALSE(word.SaveAs("", kWordFormatDocx));
    ASSERT_TRUE(word.SaveAs(target, kWordFormatDocx));
    EXPECT_EQ(joined(readBack(documentXmlOf(target)).paragraphs), "neu");

    TWordOLE none;
    EXPECT_FALSE(none.SaveAs(target, kWordFormatDocx));
    EXPECT_FALSE(none.ReplaceAll("#Key#", "x"));
    TTable table;
    EXPECT_FALSE(none.InsertTable(&table));
}

TEST_F(WordDocFiles, MacrosAndUnknownFilesAreRefused)
{
    const std::string body = para(run("#Key#"));
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
        TWordError error;
    };
    TZipWriter withVba;
    {
        TZipReader plain;
        testsupport::writeFileBytes(dir.file("plain.docx"), docxBytes(body));
        ASSERT_TRUE(plain.open(dir.file("plain.docx")));
        for (const std::string& name : plain.names()) {
            std::string bytes;
            ASSERT_TRUE(plain.read(name, bytes));
            withVba.add(name, bytes);
        }
        withVba.add("word/vbaProject.bin", "macro");
    }
    const Case cases[] = {
        {".docm by name", "a.docm", docxBytes(body), TWordError::Refused},
        {"macro-enabled content", "b.docx", docxBytes(body, "w", "wordprocessingml.document.macroEnabled.main+xml"),
         TWordError::Refused},
        {"a macro project inside", "c.docx", withVba.bytes(), TWordError::Refused},
        {"no zip container", "d.docx", "PK but not really", TWordError::Unreadable},
        {"another file type", "e.odt", docxBytes(body), TWordError::Refused},
    };
    for (const Case& c : cases) {
        testsupport::writeFileBytes(dir.file(c.name), c.bytes);
        TWordOLE word;
        EXPECT_FALSE(word.OpenDocument(dir.file(c.name), false)) << c.what;
        EXPECT_EQ(word.LastError(), c.error) << c.what;
        EXPECT_EQ(word.FileName, "") << c.what;
    }
    TWordOLE word;
    EXPECT_FALSE(word.OpenDocument(dir.file("missing.docx"), false));
    EXPECT_FALSE(word.OpenDocument("", false));
    EXPECT_TRUE(WordAvailable()) << "filling needs no outside program";
}

TEST_F(WordDocFiles, PdfWithoutLibreOfficeAnswersFalseAndMakesNoFile)
{
    noLibreOffice();
    EXPECT_FALSE(LibreOfficeAvailable());
    TWordOLE word;
    ASSERT_TRUE(word.OpenDocument(docx("t.docx", para(run("#Key#"))), false));
    EXPECT_FALSE(word.SaveAs(dir.file("out.pdf"), kWordFormatPdf));
    EXPECT_EQ(word.LastError(), TWordError::ConverterMissing);
    EXPECT_FALSE(fs::exists(dir.file("out.pdf")));

    // A .doc template needs LibreOffice to become a .docx first.
    testsupport::writeFileBytes(dir.file("t.doc"), docxBytes(para(run("#Key#"))));
    EXPECT_FALSE(word.OpenDocument(dir.file("t.doc"), false));
    EXPECT_EQ(word.LastError(), TWordError::ConverterMissing);
}

TEST_F(WordDocFiles, PdfThroughLibreOfficeStartedWithAnArgumentVector)
{
    fakeLibreOffice("");
    ASSERT_EQ(LibreOfficeProgram(), dir.file("bin/soffice"));
    TWordOLE word;
    ASSERT_TRUE(word.OpenDocument(docx("t.docx", para(run("#Key#"))), false));
    ASSERT_TRUE(word.ReplaceAll("#Key#", "S1; rm -rf x"));
    const std::string target = dir.file("Beleg mit Leerzeichen.pdf");
    ASSERT_TRUE(word.SaveAs(target, kWordFormatPdf));

    const std::vector<std::string> args = fakeArguments();
    ASSERT_EQ(args.size(), 12u);
    const std::string profilePrefix = "-env:UserInstallation=file://";
    ASSERT_EQ(args[0].rfind(profilePrefix, 0), 0u) << args[0];
    const std::string profile =
        QUrl::fromPercentEncoding(QByteArray::fromStdString(args[0].substr(profilePrefix.size()))).toStdString();
    EXPECT_EQ(profile.rfind(getInstanceTempFolder(false), 0), 0u) << "a private profile per conversion";
    EXPECT_EQ(args[1], "--headless");
    EXPECT_EQ(args[8], "pdf");
    EXPECT_EQ(args[7], "--convert-to");
    EXPECT_EQ(args[9], "--outdir");
    EXPECT_EQ(args[10].front(), '/');
    EXPECT_EQ(args[11].front(), '/');
    EXPECT_TRUE(args[11].ends_with(".docx"));
    EXPECT_FALSE(fs::exists(fs::path(args[10]).parent_path())) << "the work folder is removed";
    // The fake copied the filled document: the converter got the values.
    EXPECT_EQ(joined(readBack(documentXmlOf(target)).paragraphs), "S1; rm -rf x");

    // A .doc template is converted to .docx first, then filled.
    testsupport::writeFileBytes(dir.file("alt.doc"), docxBytes(para(run("#Key#"))));
    TWordOLE doc;
    ASSERT_TRUE(doc.OpenDocument(dir.file("alt.doc"), false));
    EXPECT_EQ(fakeArguments()[8], "docx:MS Word 2007 XML");
    EXPECT_EQ(joined(doc.ParagraphTexts()), "#Key#");
}

TEST_F(WordDocFiles, TheProgramSettingNamesLibreOffice)
{
    fakeLibreOffice("");
    fs::rename(dir.file("bin/soffice"), dir.file("lo"));
    const TPgmParams saved = PgmParams();
    PgmParams() = TPgmParams({"-LibreOffice=" + dir.file("lo")});
    EXPECT_EQ(LibreOfficeProgram(), dir.file("lo"));
    fakeLibreOffice("");
    PgmParams() = TPgmParams({"-LibreOffice=lo"});
    EXPECT_EQ(LibreOfficeProgram(), "") << "a relative name is no program, and PATH is not asked instead";
    PgmParams() = TPgmParams({"-LibreOffice=" + dir.file("args.txt")});
    testsupport::writeFileBytes(dir.file("args.txt"), "not executable");
    EXPECT_EQ(LibreOfficeProgram(), "");
    PgmParams() = saved;
    EXPECT_EQ(LibreOfficeProgram(), dir.file("bin/soffice"));
}

TEST_F(WordDocFiles, AFailingOrHangingConverterLeavesTheOldFile)
{
    const std::string target = dir.file("out.pdf");
    for (const char* behaviour : {"exit 3", "sleep 30"}) {
        fakeLibreOffice(behaviour);
        setLibreOfficeTimeLimit(300);
        testsupport::writeFileBytes(target, "alt");
        TWordOLE word;
        ASSERT_TRUE(word.OpenDocument(docx("t.docx", para(run("x"))), false));
        EXPECT_FALSE(word.SaveAs(target, kWordFormatPdf)) << behaviour;
        EXPECT_EQ(word.LastError(), TWordError::ConverterFailed) << behaviour;
        EXPECT_EQ(testsupport::readFileBytes(target), "alt") << behaviour;
    }
}

// ---- filling templates for a sampler ----------------------------------------------------------------------

class WordTemplateFill : public FieldTestDatabase
{
protected:
    void SetUp() override
    {
        FieldTestDatabase::SetUp();
        savedDataPath = gPgmSet.dataPath;
        gPgmSet.dataPath = dir.path().string() + "/";
        HistoryUnitStartup();
        sampler.ItemId = key;
        sampler.RecordOfKind[5] = person;
        sampler.RecordOfKind[8] = cabinet;
        sampler.Values.add("handover.date=01.02.2026");
        sampler.Values.add("handover.quantity=2");
    }
    void TearDown() override
    {
        HistoryUnitShutdown();
        gPgmSet.dataPath = savedDataPath;
        FieldTestDatabase::TearDown();
    }
    std::string templateFile(const std::string& body)
    {
        const std::string file = out.file("Vorlage.docx");
        testsupport::writeFileBytes(file, docxBytes(body));
        return file;
    }
    std::vector<std::string> tempCopies()
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(getInstanceTempFolder(true), ec))
            if (e.path().extension() == ".docx")
                names.push_back(e.path().string());
        return names;
    }

    testsupport::TempDir out;
    TValuesSampler sampler;
    std::string savedDataPath;
};

TEST_F(WordTemplateFill, ValuesEscapedAndTheTemporaryCopyDeleted)
{
    db.setField(person, "n", "Müller <Hausmeister> & Co");
    const std::string tpl = templateFile(para(run("#Person:Name#")) + para(run("#Pers") + run("on# / #Key#")) +
                                         para(run("#Doors#")) + para(run("#Unbekannt#")));
    const std::vector<std::string> before = tempCopies();
    TWordError error = TWordError::NoDocument;
    ASSERT_TRUE(FillWordTemplate(tpl, &sampler, out.file("Beleg.docx"), kWordFormatDocx, &error));
    EXPECT_EQ(error, TWordError::None);
    EXPECT_EQ(tempCopies(), before) << "the copy of the template is gone";
    EXPECT_TRUE(fs::exists(tpl)) << "the template itself stays";
    const ReadBack r = readBack(documentXmlOf(out.file("Beleg.docx")));
    EXPECT_EQ(joined(r.paragraphs),
              "Müller <Hausmeister> & Co|Müller <Hausmeister> & Co / S1 [blau]|Tor B  (Haus B)\nTür 1  (EG / Haus A)|"
              "#Unbekannt#");
    EXPECT_EQ(NextFormSeqNo(false), 0) << "no receipt number drawn for a document without one";
}

// A value's figure keeps its hyphens together in Word as a list's cell does ("S1 [Z-" / "7]" read as two values); a
// name's hyphen stays one a line may wrap after, and a reader reads every hyphen as such.
TEST_F(WordTemplateFill, AValuesFigureKeepsItsHyphensTogether)
{
    db.setField(key, "n", "Keller-Ost");
    db.setField(key, "n2", "Z-7");
    const std::string tpl = templateFile(para(run("Schlüssel #Key# bis 2030-10-09")));
    ASSERT_TRUE(FillWordTemplate(tpl, &sampler, out.file("f.docx"), kWordFormatDocx));
    const std::string xml = documentXmlOf(out.file("f.docx"));
    EXPECT_NE(xml.find("Keller-Ost [Z</w:t><w:noBreakHyphen/><w:t xml:space=\"preserve\">7]"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("2030</w:t><w:noBreakHyphen/>"), std::string::npos) << xml;
    EXPECT_EQ(joined(readBack(xml).paragraphs), "Schlüssel Keller-Ost [Z-7] bis 2030-10-09");
}

TEST_F(WordTemplateFill, TheReceiptNumberIsDrawnOnceAndOnlyWhenShown)
{
    const std::string tpl = templateFile(para(run("#SeqNumber#")) + para(run("Nr. #SeqNumber#")));
    ASSERT_TRUE(FillWordTemplate(tpl, &sampler, out.file("a.docx"), kWordFormatDocx));
    EXPECT_EQ(joined(readBack(documentXmlOf(out.file("a.docx"))).paragraphs), "0001|Nr. 0001");
    EXPECT_EQ(sampler.DocumentNumber, 1);

    TValuesSampler preview;
    preview.ZeroDocNumber = true;
    ASSERT_TRUE(FillWordTemplate(tpl, &preview, out.file("b.docx"), kWordFormatDocx));
    EXPECT_EQ(joined(readBack(documentXmlOf(out.file("b.docx"))).paragraphs), "0000|Nr. 0000");
    EXPECT_EQ(NextFormSeqNo(false), 2) << "the preview drew nothing";
}

TEST_F(WordTemplateFill, AListDrawsNoNumberAndGetsItsTable)
{
    TTable table;
    table.SetText(0, 0, "Name");
    table.GetRow(0)->Kind = kRowHeading;
    table.SetText(0, 1, "S1");
    sampler.ListObject = &table;
    const std::string tpl = templateFile(para(run("#List#")) + para(run("#KeyTable#")));
    ASSERT_TRUE(FillWordTemplate(tpl, &sampler, out.file("l.docx"), kWordFormatDocx));
    sampler.ListObject = nullptr;
    const ReadBack r = readBack(documentXmlOf(out.file("l.docx")));
    EXPECT_EQ(joined(r.blocks), "[table]||[table]|");
    EXPECT_EQ(NextFormSeqNo(false), 0);
    EXPECT_EQ(sampler.DocumentNumber, 0);
}

TEST_F(WordTemplateFill, RecordTextsAreNeverTakenForPlaceholders)
{
    db.setField(person, "n", "#Key# #SeqNumber#");
    TTable table;
    table.SetText(0, 0, "#Person#");
    sampler.ListObject = &table;
    const std::string tpl = templateFile(para(run("#Person#")) + para(run("#Key#")) + para(run("#KeyTable#")));
    ASSERT_TRUE(FillWordTemplate(tpl, &sampler, out.file("r.docx"), kWordFormatDocx));
    sampler.ListObject = nullptr;
    const ReadBack r = readBack(documentXmlOf(out.file("r.docx")));
    EXPECT_EQ(joined(r.blocks), "#Key# #SeqNumber#|S1 [blau]|[table]|");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].text, "#Person#");
    EXPECT_EQ(NextFormSeqNo(false), 0);
}

// A holder's keys in the list's cell stand each on a line of their own whatever line end joins them: in the shipped
// list template the cell breaks between them, and the column is only as wide as the longest key (measured by line,
// as for CR LF), not as the keys set side by side.
TEST_F(WordTemplateFill, EachHeldKeyStandsOnItsOwnLineOfTheListsCell)
{
    const std::string first = "Haupteingang Süd [E-100]";
    const std::string second = "Zweitschlüssel Keller-Ost [Z-7]";
    const auto fill = [&](const std::string& separator, const std::string& name) {
        TTable table;
        table.SetText(0, 0, "Name");
        table.SetText(1, 0, "Schlüssel");
        table.GetRow(0)->Kind = kRowHeading;
        table.SetText(0, 1, "Berger, Tom");
        table.SetText(1, 1, first + separator + second);
        sampler.ListObject = &table;
        const std::string file = out.file(name + ".docx");
        const bool filled =
            FillWordTemplate(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/de/Templates/List.docx",
                             &sampler, file, kWordFormatDocx);
        sampler.ListObject = nullptr;
        EXPECT_TRUE(filled) << name;
        return readBack(documentXmlOf(file));
    };
    const ReadBack crLf = fill("\r\n", "crlf");
    ASSERT_NE(joined(crLf.paragraphs).find("|" + first + "\n" + second + "|"), std::string::npos);
    ASSERT_EQ(crLf.gridWidths.size(), 2u);
    const std::vector<std::pair<std::string, std::string>> separators{
        {"LF", "\n"},
        {"CR", "\r"},
        {"vertical tab", "\v"},
        {"form feed", "\f"},
        {"NEL", "\xC2\x85"},
        {"line separator", "\xE2\x80\xA8"},
        {"paragraph separator", "\xE2\x80\xA9"},
    };
    for (const auto& [name, separator] : separators) {
        const ReadBack r = fill(separator, "keys");
        EXPECT_NE(joined(r.paragraphs).find("|" + first + "\n" + second + "|"), std::string::npos)
            << name << ": " << joined(r.paragraphs);
        EXPECT_EQ(r.gridWidths, crLf.gridWidths) << name;
    }
}

struct ShippedWord {
    const char* language;
    const char* name;
    const char* heading;
    bool overview;
};

class ShippedWordTemplates : public WordTemplateFill, public ::testing::WithParamInterface<ShippedWord>
{
};

TEST_P(ShippedWordTemplates, FillWithoutLeftoverPlaceholders)
{
    const ShippedWord& c = GetParam();
    const std::string base =
        std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/" + c.language + "/Templates/" + c.name;
    // Every placeholder of the HTML template has its alias in the Word template (the logo has none).
    std::string html;
    ASSERT_TRUE(isOk(loadFileToString(html, base + ".html")));
    TWordOLE word;
    ASSERT_TRUE(word.OpenDocument(base + ".docx", true));
    const TPlaceholderList& list = PlaceholderList();
    for (int i = 0; i < list.count(); ++i) {
        const TPlaceholder* p = list.placeholder(i);
        if (html.find("<!" + p->NewName + "/>") == std::string::npos &&
            html.find("<!" + p->NewName + " ") == std::string::npos)
            continue;
        EXPECT_TRUE(word.ContainsText("#" + p->FirstAlias + "#") ||
                    (!p->SecondAlias.empty() && word.ContainsText("#" + p->SecondAlias + "#")))
            << p->NewName;
    }
    EXPECT_EQ(word.ContainsText("#KeyTable#"), c.overview);
    EXPECT_TRUE(word.ContainsText(c.heading));

    TTable table;
    table.SetText(0, 0, "Name");
    table.SetText(0, 1, "S1 <&>");
    sampler.ListObject = &table;
    sampler.ZeroDocNumber = true;
    sampler.Values.add("handover.remark=<b>& mehr</b>");
    ASSERT_TRUE(FillWordTemplate(base + ".docx", &sampler, out.file("r.docx"), kWordFormatDocx));
    sampler.ListObject = nullptr;
    const ReadBack r = readBack(documentXmlOf(out.file("r.docx")));
    const std::string all = joined(r.paragraphs);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(all.find("#" + list.placeholder(i)->FirstAlias + "#"), std::string::npos)
            << list.placeholder(i)->FirstAlias;
    EXPECT_NE(all.find("Müller, Anna"), std::string::npos);
    EXPECT_NE(all.find("0000"), std::string::npos);
    EXPECT_NE(all.find(c.overview ? "S1 <&>" : "<b>& mehr</b>"), std::string::npos) << all;
    // No clerk: the date follows the caption without a dangling ", ".
    EXPECT_EQ(all.find(": , "), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(WordDoc, ShippedWordTemplates,
                         ::testing::ValuesIn(std::vector<ShippedWord>{
                             {"de", "IssueKey", "Schlüsselausgabe", false},
                             {"de", "ReturnKey", "Schlüsselrückgabe", false},
                             {"de", "Lost", "Schlüsselverlust / Beschädigung", false},
                             {"de", "ReturnOverview", "Übersicht der zurückgegebenen Schlüssel", true},
                             {"de", "HandoverOverview", "Übersicht der ausgegebenen Schlüssel", true},
                             {"en", "IssueKey", "Key issue", false},
                             {"en", "ReturnKey", "Key return", false},
                             {"en", "Lost", "Key lost / damaged", false},
                             {"en", "ReturnOverview", "Overview of returned keys", true},
                             {"en", "HandoverOverview", "Loan overview", true},
                             {"de", "IssueCylinder", "Zylinderausgabe", false},
                             {"de", "LostCylinder", "Zylinderverlust / Beschädigung", false},
                             {"en", "IssueCylinder", "Cylinder issue", false},
                             {"en", "LostCylinder", "Cylinder lost / damaged", false},
                         }));

// The loss receipt's two signature captions stand one below the other: no table row holds both.
TEST(ShippedLossWordTemplate, EachSignatureCaptionHasARowOfItsOwn)
{
    for (const auto& [language, first, second] :
         {std::tuple{"de", "Unterschrift Empfänger", "Unterschrift Annehmender"},
          std::tuple{"en", "Signature of recipient", "Signature of receiver"}}) {
        SCOPED_TRACE(language);
        const ReadBack r = readBack(documentXmlOf(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/" +
                                                  language + "/Templates/Lost.docx"));
        int rowOfFirst = -1, rowOfSecond = -1;
        for (std::size_t i = 0; i < r.rows.size(); ++i)
            for (const ReadCell& cell : r.rows[i]) {
                if (cell.text == first)
                    rowOfFirst = static_cast<int>(i);
                if (cell.text == second)
                    rowOfSecond = static_cast<int>(i);
            }
        ASSERT_GE(rowOfFirst, 0);
        EXPECT_GT(rowOfSecond, rowOfFirst);
    }
}

// With LibreOffice installed: the filled standard template as a real PDF.
TEST_F(WordTemplateFill, RealLibreOfficeMakesAPdfWithTheValues)
{
    if (!LibreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    const std::string pdf = out.file("Beleg.pdf");
    sampler.ZeroDocNumber = true;
    // A first LibreOffice start on a loaded build machine can outlast the program's limit; this test is about the
    // values in the PDF, so it waits up to just under CTest's limit.
    setLibreOfficeTimeLimit(270000);
    const auto restoreLimit = qScopeGuard([] { setLibreOfficeTimeLimit(0); });
    ASSERT_TRUE(FillWordTemplate(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/de/Templates/IssueKey.docx",
                                 &sampler, pdf, kWordFormatPdf));
    testsupport::TempDir text;
    const std::string txt = text.file("b.txt");
    ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + txt + "'").c_str()), 0);
    const std::string content = testsupport::readFileBytes(txt);
    for (const char* value : {"Müller, Anna", "S1", "0000", "01.02.2026"})
        EXPECT_NE(content.find(value), std::string::npos) << value;
}

// ---- a key list in the shipped template, as LibreOffice prints it ---------------------------------------

// The columns of a key list as a clerk prints them: names, numbers and dates.
struct ListColumn {
    const char* heading;
    std::vector<std::string> values;
};

const std::vector<ListColumn>& listColumns()
{
    static const std::vector<ListColumn> columns{
        {"Schlüssel", {"Schlüssel 17", "Hauptschlüssel Verwaltung", "S 204"}},
        {"Besitzer", {"Keller, Maximilian", "Schönberger-Hausmann, Friederike", "Ott, Jo"}},
        {"Schließanlage", {"Schließanlagenverwaltung Nord", "Hauptanlage", "Werk 2"}},
        {"Anzahl", {"12", "1", "30000"}},
        {"Ausgabe", {"16.12.2026", "01.02.2025", "30.06.2026"}},
        {"Gebäude", {"Hauptgebäude", "Verwaltungsgebäude Süd", "Halle 7"}},
        {"Tür", {"Heizungskeller-Nord", "Eingang", "Tor B"}},
        {"Rückgabefrist", {"31.01.2027", "", "15.08.2026"}},
        {"Kennung", {"S1-07", "A-12", "K17"}},
        {"Bemerkung", {"im Tresor der Hausverwaltung", "Ersatz", "Schließzylinderwechsel geplant"}},
        {"Schrank", {"Schlüsselschrank Pforte", "Tresor", "Leitstelle"}},
        {"Haken", {"117", "4", "23"}},
        {"Raum", {"Besprechungsraum", "Lager", "Werkstatt"}},
        {"Bereich", {"Produktion", "Verwaltung", "Logistik"}},
        {"Abteilung", {"Instandhaltung", "Personalabteilung", "Einkauf"}},
    };
    return columns;
}

// A list of the first columns of listColumns() (repeated beyond them), twelve rows.
void fillKeyList(TTable& table, int columns)
{
    const std::vector<ListColumn>& all = listColumns();
    for (int c = 0; c < columns; ++c) {
        const ListColumn& column = all[static_cast<std::size_t>(c) % all.size()];
        table.SetText(c, 0, column.heading);
        for (int r = 1; r <= 12; ++r)
            table.SetText(c, r, column.values[static_cast<std::size_t>(r) % column.values.size()]);
    }
    table.GetRow(0)->Kind = kRowHeading;
}

// Every word a table holds: where a line may wrap after a hyphen, its parts too; a word with a digit ("2030-10-09",
// "[Z-7]") only whole, so that a figure broken at its hyphen counts as broken.
std::set<std::string> tableWords(const TTable& table)
{
    std::set<std::string> words;
    for (int r = 0; r < table.count(); ++r)
        for (int c = 0; c < table.row(r)->count(); ++c) {
            std::istringstream in(table.row(r)->cell(c)->Text);
            for (std::string word; in >> word;) {
                words.insert(word);
                if (std::any_of(word.begin(), word.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                    continue;
                for (std::size_t from = 0, dash; (dash = word.find('-', from)) != std::string::npos; from = dash + 1) {
                    words.insert(word.substr(from, dash + 1 - from));
                    words.insert(word.substr(dash + 1));
                }
            }
        }
    return words;
}

// A list as clerks' lists come, of any width: names of one to three words (some long compounds, a hyphenated one),
// numbers of up to eleven digits, dates, times, date-times, amounts and codes, drawn from a fixed seed.
void fillRandomList(TTable& table, int columns, unsigned seed)
{
    std::mt19937 draw(seed);
    const auto pick = [&draw](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
    static const std::vector<std::string> parts{
        "Schließ",   "anlage",  "Verwaltung", "Haupt", "gebäude", "Nord",    "Keller",  "Tresor", "Lager", "halle",
        "Schlüssel", "schrank", "Pforte",     "Werk",  "statt",   "Instand", "haltung", "Leit",   "stelle"};
    const auto name = [&] {
        std::string text;
        for (int w = 0, words = 1 + pick(3); w < words; ++w) {
            std::string word = parts[static_cast<std::size_t>(pick(static_cast<int>(parts.size())))];
            for (int more = pick(3); more > 0; --more)
                word += parts[static_cast<std::size_t>(pick(static_cast<int>(parts.size())))];
            if (pick(6) == 0)
                word += "-" + parts[static_cast<std::size_t>(pick(static_cast<int>(parts.size())))];
            text += (w > 0 ? " " : "") + word;
        }
        return text;
    };
    const auto two = [&](int n) {
        const int v = pick(n);
        return std::string(v < 10 ? "0" : "") + std::to_string(v);
    };
    const auto value = [&](int kind) -> std::string {
        switch (kind) {
        case 0:
            return std::to_string(1 + pick(9)) + std::to_string(100000000 + static_cast<int>(draw() % 900000000u));
        case 1:
            return two(28) + "." + two(12) + "." + std::to_string(1990 + pick(40));
        case 2:
            return two(24) + ":" + two(60);
        case 3:
            return std::to_string(2000 + pick(30)) + "-" + two(12) + "-" + two(28) + "T" + two(24) + ":" + two(60);
        case 4:
            return std::to_string(1 + pick(9)) + "." + std::to_string(100 + pick(900)) + "," + two(100);
        case 5:
            return "S" + std::to_string(pick(9)) + "-" + two(100);
        default:
            return name();
        }
    };
    for (int c = 0; c < columns; ++c) {
        const int kind = pick(10); // names in four columns of ten
        table.SetText(c, 0, name());
        for (int r = 1; r <= 10; ++r)
            table.SetText(c, r, value(kind));
    }
    table.GetRow(0)->Kind = kRowHeading;
}

// The words the filled template has of its own, outside the inserted table.
std::set<std::string> templateWords(const std::string& xml)
{
    std::string rest = xml;
    const std::string table = insertedTable(xml);
    if (!table.empty())
        rest.erase(rest.find(table), table.size());
    std::set<std::string> words;
    const std::regex text("<w:t(?: [^>]*)?>([^<]*)</w:t>");
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), text); it != std::sregex_iterator(); ++it) {
        std::istringstream in((*it)[1].str());
        for (std::string word; in >> word;)
            words.insert(word);
    }
    return words;
}

// The words of a PDF with their boxes (points), as pdftotext reads them, and the page's width.
struct PdfWord {
    std::string text;
    double xMax = 0;
    double height = 0;
};
struct PdfWords {
    double pageWidth = 0;
    std::vector<PdfWord> words;
};

PdfWords pdfWords(const std::string& pdf, const testsupport::TempDir& temp)
{
    PdfWords out;
    const std::string html = temp.file(fs::path(pdf).stem().string() + ".bbox.html");
    if (std::system(("pdftotext -bbox '" + pdf + "' '" + html + "'").c_str()) != 0)
        return out;
    const std::string text = testsupport::readFileBytes(html);
    std::smatch m;
    if (std::regex_search(text, m, std::regex("<page width=\"([0-9.]+)\"")))
        out.pageWidth = std::stod(m[1]);
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        std::string w = (*it)[5];
        for (const auto& [entity, plain] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
            for (std::size_t at; (at = w.find(entity)) != std::string::npos;)
                w.replace(at, std::string(entity).size(), plain);
        out.words.push_back({w, std::stod((*it)[3]), std::stod((*it)[4]) - std::stod((*it)[2])});
    }
    return out;
}

// What a list print keeps of its words: all whole (6 pt or more holds them), broken into pieces of four letters or
// more at 6 pt (6 pt holds them so), or in such pieces below 6 pt, only as much smaller as they need.
enum class Kept { words, piecesOfFour, smaller, any };

struct ListPrintCase {
    std::string name;
    int columns;
    bool landscape;
    Kept kept;
    unsigned seed = 0; // a random list of that seed, else the key list
    bool themed = false;
};

// The shipped list template, landscape when asked (its page turned); themed: its font named through the document's
// theme, as the word processors' own templates name theirs, and the theme's font one LibreOffice does not have.
std::string listTemplate(const testsupport::TempDir& temp, bool landscape, bool themed = false)
{
    const std::string shipped = std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/de/Templates/List.docx";
    if (!landscape && !themed)
        return shipped;
    TZipReader in;
    EXPECT_TRUE(in.open(shipped));
    TZipWriter out;
    const auto replace = [](std::string& bytes, const std::string& what, const std::string& with) {
        const std::size_t at = bytes.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        if (at != std::string::npos)
            bytes.replace(at, what.size(), with);
    };
    for (const std::string& name : in.names()) {
        std::string bytes;
        EXPECT_TRUE(in.read(name, bytes));
        if (name == "word/document.xml" && landscape)
            replace(bytes, "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>",
                    "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>");
        if (themed) {
            if (name == "word/styles.xml")
                replace(
                    bytes, "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Arial\" w:cs=\"Arial\"/>",
                    "<w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\" w:eastAsiaTheme=\"minorHAnsi\""
                    " w:cstheme=\"minorBidi\"/>");
            if (name == "word/_rels/document.xml.rels")
                replace(bytes, "</Relationships>",
                        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/theme\" Target=\"theme/theme1.xml\"/></Relationships>");
            if (name == "[Content_Types].xml")
                replace(bytes, "</Types>",
                        "<Override PartName=\"/word/theme/theme1.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.theme+xml\"/></Types>");
        }
        out.add(name, bytes);
    }
    if (themed)
        out.add("word/theme/theme1.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a:theme "
                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office\"><a:themeElements>"
                "<a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea typeface=\"\"/>"
                "<a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/>"
                "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>");
    const std::string file = temp.file(std::string(landscape ? "Quer" : "Hoch") + (themed ? "Thema" : "") + ".docx");
    testsupport::writeFileBytes(file, out.bytes());
    return file;
}

// The letters of a piece of a word: punctuation does not count ("khe," is a piece of three).
std::size_t lettersOf(const std::string& text)
{
    std::size_t letters = 0;
    for (const unsigned char c : text)
        letters += std::isalpha(c) != 0 || c >= 0xC0;
    return letters;
}

// Key lists and random lists of 5 to 30 columns printed through the shipped Word template and LibreOffice, by the
// PDF lists' rule: every word whole where 6 pt or more can hold it, a word broken only where even 6 pt cannot hold
// the list, then in pieces of four letters or more; a list that does not fit even so set only as much smaller as its
// pieces need. Never a number, a date or a code in pieces (17 of 17 random lists of 16 to 18 columns broke
// "58721425641" or "11.04.2009", 30 columns left 157 broken figures), never a word beyond the page, in the face the
// document really uses also where it names it through its theme.
TEST_F(WordTemplateFill, RealLibreOfficePrintsListsOfAnyWidthByTheListsRule)
{
    if (!LibreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    std::vector<ListPrintCase> cases{
        {"five", 5, false, Kept::words},
        {"nine", 9, false, Kept::words},
        {"nine-landscape", 9, true, Kept::words},
        {"fifteen", 15, false, Kept::piecesOfFour},
        {"fifteen-landscape", 15, true, Kept::words},
        {"twenty", 20, false, Kept::smaller},
        {"twenty-themed", 20, false, Kept::smaller, 0, true},
        {"twenty-five", 25, false, Kept::smaller},
        {"thirty", 30, false, Kept::smaller},
        {"thirty-landscape", 30, true, Kept::any},
    };
    for (unsigned seed = 1; seed <= 6; ++seed)
        cases.push_back({"random-" + std::to_string(seed), 15 + static_cast<int>(seed % 4), false, Kept::any, seed});
    testsupport::TempDir temp;
    std::vector<std::string> filled;
    std::vector<int> halfPoints;
    std::vector<std::set<std::string>> ownWords;
    std::vector<std::set<std::string>> listed;
    for (const ListPrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTable table;
        if (c.seed != 0)
            fillRandomList(table, c.columns, c.seed);
        else
            fillKeyList(table, c.columns);
        listed.push_back(tableWords(table));
        sampler.ListObject = &table;
        sampler.ZeroDocNumber = true;
        const std::string file = temp.file(c.name + ".docx");
        ASSERT_TRUE(FillWordTemplate(listTemplate(temp, c.landscape, c.themed), &sampler, file, kWordFormatDocx));
        sampler.ListObject = nullptr;
        filled.push_back(file);
        const std::string xml = documentXmlOf(file);
        halfPoints.push_back(tableRunSize(xml));
        ownWords.push_back(templateWords(xml));
        // Words are set to break (optional hyphens) only at 6 pt and below, and only where they do not fit whole.
        const bool breaks = insertedTable(xml).find("softHyphen") != std::string::npos;
        if (c.kept != Kept::any) {
            EXPECT_EQ(breaks, c.kept != Kept::words);
        }
        if (c.kept == Kept::piecesOfFour) {
            EXPECT_EQ(halfPoints.back(), 12);
        } else if (c.kept == Kept::smaller) {
            EXPECT_LT(halfPoints.back(), 12);
            EXPECT_GT(halfPoints.back(), 0);
        } else if (halfPoints.back() != 0 && !breaks) {
            EXPECT_GE(halfPoints.back(), 12) << "smaller than 6 pt only with words in pieces";
        }
        RecordProperty(c.name, halfPoints.back());
    }
    // The shipped template's 11 pt where the list fits; set smaller before any word breaks, larger in landscape; the
    // wider a list the smaller, and no smaller than its pieces need (20 columns upright stood at 6 pt in crumbs).
    EXPECT_EQ(halfPoints[0], 0) << "five columns at the document's size";
    EXPECT_GT(halfPoints[1], 12) << "nine columns smaller, above 6 pt";
    EXPECT_LT(halfPoints[1], 22);
    EXPECT_GT(halfPoints[2], halfPoints[1]) << "landscape prints larger";
    EXPECT_GE(halfPoints[5], 8) << "twenty columns at 4 pt or more";
    EXPECT_LE(halfPoints[6], halfPoints[5]) << "a face LibreOffice does not have is measured as its stand-in";
    EXPECT_LE(halfPoints[8], halfPoints[7]);
    EXPECT_LE(halfPoints[7], halfPoints[5]);
    setLibreOfficeTimeLimit(270000);
    const auto restoreLimit = qScopeGuard([] { setLibreOfficeTimeLimit(0); });
    ASSERT_TRUE(testsupport::sofficeConvert(temp, "pdf", filled, temp.path().string()));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ListPrintCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const PdfWords read = pdfWords(temp.file(c.name + ".pdf"), temp);
        ASSERT_GT(read.pageWidth, 0);
        const std::set<std::string>& words = listed[i];
        const double rightEdge = read.pageWidth - 1134 / 20.0;
        std::vector<std::string> broken;
        std::vector<std::string> figures;
        std::vector<std::string> crumbs;
        int shown = 0;
        for (const PdfWord& w : read.words) {
            // Only the list's own words and the pieces of them; the template's texts are not the list's.
            const bool ofTheList = words.count(w.text) > 0 || ownWords[i].count(w.text) == 0;
            if (!ofTheList)
                continue;
            ++shown;
            EXPECT_LE(w.xMax, rightEdge + 1) << w.text << " beyond the page";
            if (c.kept == Kept::words || c.kept == Kept::piecesOfFour) {
                EXPECT_GE(w.height, 6.0) << w.text << " under 6 pt";
            }
            if (words.count(w.text) > 0)
                continue;
            broken.push_back(w.text);
            std::string piece = w.text;
            if (piece.back() == '-')
                piece.pop_back();
            if (std::any_of(piece.begin(), piece.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                figures.push_back(w.text);
            else if (lettersOf(piece) < 4)
                crumbs.push_back(w.text);
        }
        EXPECT_GT(shown, c.columns * 10) << "the list is in the PDF";
        if (c.kept == Kept::words) {
            EXPECT_TRUE(broken.empty()) << joined(broken);
        }
        EXPECT_TRUE(figures.empty()) << "figures in pieces: " << joined(figures);
        EXPECT_TRUE(crumbs.empty()) << "pieces under four letters: " << joined(crumbs);
    }
}

// Figures with hyphens in columns a little narrower than their cells' texts, as LibreOffice prints them: a line wraps
// between words and after the hyphen of a name, never inside a figure. Left as plain text, the word processor broke
// them after a hyphen wherever a line wrapped ("Keller-Ost [Z-" / "7]", "2030-10-" / "09T19:23", "K-47585-" / "Ü"),
// which reads as other values.
// The list's table with its columns set to the widths given (twips) in place of those the fill found, as a copy; the
// PDF LibreOffice makes of it read back as words.
PdfWords narrowedListWords(const std::string& filled, const std::vector<int>& widths, const testsupport::TempDir& temp)
{
    std::string xml = documentXmlOf(filled);
    int total = 0;
    for (const int width : widths)
        total += width;
    for (const std::string tag : {"<w:gridCol w:w=\"", "<w:tcW w:w=\""}) {
        std::size_t column = 0;
        for (std::size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
            const std::size_t value = at + tag.size();
            xml.replace(value, xml.find('"', value) - value, std::to_string(widths[column++ % widths.size()]));
        }
    }
    const std::string tableTag = "<w:tblW w:w=\"";
    const std::size_t tableWidth = xml.find(tableTag) + tableTag.size();
    xml.replace(tableWidth, xml.find('"', tableWidth) - tableWidth, std::to_string(total));
    TZipReader in;
    EXPECT_TRUE(in.open(filled));
    TZipWriter out;
    for (const std::string& name : in.names()) {
        std::string bytes;
        EXPECT_TRUE(in.read(name, bytes));
        out.add(name, name == "word/document.xml" ? xml : bytes);
    }
    const std::string narrowed = temp.file("Schmal.docx");
    testsupport::writeFileBytes(narrowed, out.bytes());
    setLibreOfficeTimeLimit(270000);
    const auto restoreLimit = qScopeGuard([] { setLibreOfficeTimeLimit(0); });
    EXPECT_TRUE(testsupport::sofficeConvert(temp, "pdf", {narrowed}, temp.path().string()));
    return pdfWords(temp.file("Schmal.pdf"), temp);
}

// A table of one heading row and three rows of the texts, one column each.
void fillColumns(TTable& table, const std::vector<std::string>& texts)
{
    for (std::size_t c = 0; c < texts.size(); ++c) {
        table.SetText(static_cast<int>(c), 0, "Wert");
        for (int r = 1; r <= 3; ++r)
            table.SetText(static_cast<int>(c), r, texts[c]);
    }
    table.GetRow(0)->Kind = kRowHeading;
}

TEST_F(WordTemplateFill, WordNeverBreaksAFigureAtItsHyphen)
{
    if (!LibreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    const std::vector<std::string> texts{"Keller-Ost [Z-7]", "Frist 2030-10-09T19:23", "Code K-47585-Ü"};
    const std::vector<std::string> figures{"[Z-7]", "2030-10-09T19:23", "K-47585-Ü"};
    TTable table;
    fillColumns(table, texts);
    sampler.ListObject = &table;
    sampler.ZeroDocNumber = true;
    testsupport::TempDir temp;
    const std::string filled = temp.file("Figuren.docx");
    ASSERT_TRUE(FillWordTemplate(listTemplate(temp, false), &sampler, filled, kWordFormatDocx));
    sampler.ListObject = nullptr;
    // Each column a little narrower than its text at the template's 11 pt with the cell margins, and wider than its
    // figure: the line wraps inside the cell.
    std::vector<int> widths;
    for (const std::string& text : texts)
        widths.push_back(twipsOf(text, false, 22) + 216 - 40);
    const PdfWords read = narrowedListWords(filled, widths, temp);
    std::map<std::string, int> seen;
    std::vector<std::string> others;
    for (const PdfWord& w : read.words) {
        if (w.text == "Wert")
            continue;
        if (w.text == "Keller-" || w.text == "Ost" || w.text == "Keller-Ost" || w.text == "Frist" || w.text == "Code" ||
            std::find(figures.begin(), figures.end(), w.text) != figures.end())
            ++seen[w.text];
        else
            others.push_back(w.text);
    }
    EXPECT_TRUE(others.empty()) << "figures in pieces: " << joined(others);
    for (const std::string& figure : figures)
        EXPECT_EQ(seen[figure], 3) << figure;
    EXPECT_EQ(seen["Keller-Ost"] + seen["Ost"] + seen["Frist"] + seen["Code"], 9) << "every cell wraps";
}

// A name with a figure in it wraps at the hyphens between its names, as the PDF lists' words do, rather than inside
// a part ("Werkstatt-Halle-14-To" / "r"); the figure keeps its hyphens together with the letters it joins.
TEST_F(WordTemplateFill, WordBreaksANameAtItsHyphensAndKeepsFiguresWhole)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines; // how the text wraps in a column narrower than it
    };
    const std::vector<Case> cases{
        {"Werkstatt-Halle-14-Tor", {"Werkstatt-", "Halle-14-Tor"}},
        {"Tiefgarage-Ebene-3-A", {"Tiefgarage-", "Ebene-3-A"}},
        {"Z-Schlüssel-Kellerraum", {"Z-Schlüssel-", "Kellerraum"}},
    };
    // In the document: a hyphen between names is one a line may wrap after, the others are non-breaking.
    db.setField(key, "n", "Werkstatt-Halle-14-Tor");
    db.setField(key, "n2", "Tiefgarage-Ebene-3-A");
    ASSERT_TRUE(FillWordTemplate(templateFile(para(run("#Key#"))), &sampler, out.file("n.docx"), kWordFormatDocx));
    const std::string hyphen = "</w:t><w:noBreakHyphen/><w:t xml:space=\"preserve\">";
    const std::string value = documentXmlOf(out.file("n.docx"));
    EXPECT_NE(
        value.find("Werkstatt-Halle" + hyphen + "14" + hyphen + "Tor [Tiefgarage-Ebene" + hyphen + "3" + hyphen + "A]"),
        std::string::npos)
        << value;

    if (!LibreOfficeAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    TTable table;
    std::vector<std::string> texts;
    for (const Case& c : cases)
        texts.push_back(c.text);
    fillColumns(table, texts);
    sampler.ListObject = &table;
    sampler.ZeroDocNumber = true;
    testsupport::TempDir temp;
    const std::string filled = temp.file("Namen.docx");
    ASSERT_TRUE(FillWordTemplate(listTemplate(temp, false), &sampler, filled, kWordFormatDocx));
    sampler.ListObject = nullptr;
    // Each column narrower than its text at 11 pt with the cell margins and wider than its widest line.
    std::vector<int> widths;
    for (const Case& c : cases) {
        int widest = 0;
        for (const std::string& line : c.lines)
            widest = std::max(widest, twipsOf(line, false, 22));
        ASSERT_LT(widest + 200, twipsOf(c.text, false, 22) - 40) << c.text;
        widths.push_back(widest + 216 + 200);
    }
    const PdfWords read = narrowedListWords(filled, widths, temp);
    std::map<std::string, int> seen;
    for (const PdfWord& w : read.words)
        if (w.text != "Wert")
            ++seen[w.text];
    std::map<std::string, int> expected;
    for (const Case& c : cases)
        for (const std::string& line : c.lines)
            expected[line] += 3;
    EXPECT_EQ(seen, expected) << insertedTable(documentXmlOf(filled));
}

} // namespace

namespace
{

// A list template of one's own whose page leaves 7 cm for text.
std::string narrowListTemplate(const testsupport::TempDir& temp)
{
    TZipReader in;
    EXPECT_TRUE(in.open(std::string(CLAVORA_SOURCE_DIR) + "/data/System/Languages/de/Templates/List.docx"));
    TZipWriter out;
    for (const std::string& name : in.names()) {
        std::string bytes;
        EXPECT_TRUE(in.read(name, bytes));
        if (name == "word/document.xml") {
            const std::string page = "<w:pgSz w:w=\"11906\"";
            EXPECT_NE(bytes.find(page), std::string::npos);
            bytes.replace(bytes.find(page), page.size(), "<w:pgSz w:w=\"6237\"");
        }
        out.add(name, bytes);
    }
    const std::string file = temp.file("Schmal.docx");
    testsupport::writeFileBytes(file, out.bytes());
    return file;
}

// The columns whose cells hold a word set to break (an optional hyphen), by their headings' first text.
std::set<int> columnsWithBrokenWords(const std::string& table)
{
    std::set<int> columns;
    const std::regex row("<w:tr>(.*?)</w:tr>");
    const std::regex cell("<w:tc>(.*?)</w:tc>");
    for (auto r = std::sregex_iterator(table.begin(), table.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string cells = (*r)[1].str();
        int column = 0;
        for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator();
             ++c, ++column)
            if ((*c)[1].str().find("softHyphen") != std::string::npos)
                columns.insert(column);
    }
    return columns;
}

} // namespace

// A key list in a template of one's own 7 cm wide, at the 6 pt floor with its words in pieces: a word breaks only
// where no other column can give the room to hold it whole. One common bound for the widest columns broke
// "Hauptschlü-/ssel" of the key column and "Schönbe-/rger" of the holder column beside the system column, which
// broke "Schließanlagenverwaltung" either way.
TEST_F(WordTemplateFill, ANarrowTemplatesListBreaksOnlyWordsNoColumnRoomHoldsWhole)
{
    testsupport::TempDir temp;
    const std::string narrow = narrowListTemplate(temp);
    struct Case {
        int columns;
        std::set<int> breaking; // the columns whose words break
    };
    for (const Case& c : {Case{5, {2}}, Case{6, {0, 2, 5}}}) {
        SCOPED_TRACE(c.columns);
        TTable table;
        fillKeyList(table, c.columns);
        sampler.ListObject = &table;
        sampler.ZeroDocNumber = true;
        const std::string file = temp.file("Liste" + std::to_string(c.columns) + ".docx");
        ASSERT_TRUE(FillWordTemplate(narrow, &sampler, file, kWordFormatDocx));
        sampler.ListObject = nullptr;
        const std::string xml = documentXmlOf(file);
        EXPECT_EQ(tableRunSize(xml), 12) << "at 6 pt";
        EXPECT_EQ(columnsWithBrokenWords(insertedTable(xml)), c.breaking);
    }
}

// A key list in a template of one's own 7 cm wide stands where the PDF list stands: at the 6 pt floor with 7
// columns, and with 8 only as much smaller as its pieces need. The cell margins and slack counted a fifth more per
// column than the PDF's cell padding and took the list to 5.5 pt and 4.5 pt.
TEST_F(WordTemplateFill, ANarrowTemplatesListIsSetAsLargeAsThePdfList)
{
    testsupport::TempDir temp;
    const std::string narrow = narrowListTemplate(temp);
    for (const auto& [columns, halfPoints] : {std::pair{7, 12}, std::pair{8, 10}}) {
        SCOPED_TRACE(columns);
        TTable table;
        fillKeyList(table, columns);
        sampler.ListObject = &table;
        sampler.ZeroDocNumber = true;
        const std::string file = temp.file("Liste" + std::to_string(columns) + ".docx");
        ASSERT_TRUE(FillWordTemplate(narrow, &sampler, file, kWordFormatDocx));
        sampler.ListObject = nullptr;
        const std::string xml = documentXmlOf(file);
        EXPECT_EQ(tableRunSize(xml), halfPoints);
        if (!LibreOfficeAvailable())
            continue;
        // LibreOffice breaks a word only where the table set it to break: every word it prints is a word of the
        // list, a part after a hyphen, or pieces between the optional hyphens.
        std::set<std::string> printable = tableWords(table);
        std::string text = std::regex_replace(insertedTable(xml), std::regex("<w:softHyphen/>"), "\x1f");
        text = std::regex_replace(text, std::regex("<w:br/>|</w:p>"), " ");
        text = std::regex_replace(text, std::regex("<[^>]*>"), "");
        std::istringstream in(text);
        for (std::string word; in >> word;) {
            // Where a line may end inside the word: after an optional hyphen (which then shows), and after a
            // hyphen of a word without digits.
            const bool figure = std::any_of(word.begin(), word.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
            std::vector<std::pair<std::size_t, bool>> cuts{{0, false}}; // offset, an optional hyphen shows there
            for (std::size_t at = 0; at < word.size(); ++at)
                if (word[at] == '\x1f')
                    cuts.emplace_back(at, true);
                else if (word[at] == '-' && !figure)
                    cuts.emplace_back(at + 1, false);
            cuts.emplace_back(word.size(), false);
            for (std::size_t a = 0; a + 1 < cuts.size(); ++a)
                for (std::size_t b = a + 1; b < cuts.size(); ++b) {
                    std::string piece = word.substr(cuts[a].first, cuts[b].first - cuts[a].first);
                    std::erase(piece, '\x1f');
                    printable.insert(piece + (cuts[b].second ? "-" : ""));
                }
        }
        setLibreOfficeTimeLimit(270000);
        const auto restoreLimit = qScopeGuard([] { setLibreOfficeTimeLimit(0); });
        ASSERT_TRUE(testsupport::sofficeConvert(temp, "pdf", {file}, temp.path().string()));
        const std::set<std::string> own = templateWords(xml);
        std::vector<std::string> brokenElsewhere;
        for (const PdfWord& w : pdfWords(temp.file("Liste" + std::to_string(columns) + ".pdf"), temp).words)
            if (printable.count(w.text) == 0 && own.count(w.text) == 0)
                brokenElsewhere.push_back(w.text);
        EXPECT_TRUE(brokenElsewhere.empty()) << joined(brokenElsewhere);
    }
}
