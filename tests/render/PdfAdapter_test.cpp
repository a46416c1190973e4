// The PDF device on libharu: page geometry, pages on demand, settings set once, where text, images, lines and
// rectangles land, and the written file read back with the poppler tools.
#include "FontTestFonts.h"
#include "support/TestPaths.h"
#include "foundation/MsgDlgUnit.h"
#include "render/ImageFile.h"
#include "render/OutputAdapterForPdfUnit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <hpdf.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace
{

const std::string kOutputData = std::string(TEST_DATA_DIR) + "/output/";
const std::string kText = "Schlüsselübergabe – Größe: ÄÖÜ äöü ß € „Zitat“";

TCssColor cssColour(std::uint32_t rgb)
{
    TCssColor c;
    c.color = rgb;
    c.state = colorSet;
    return c;
}

// A path as one word of a shell command, whatever it holds.
std::string shellQuoted(const std::string& path)
{
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string runTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class PdfAdapterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setDialogHost(&dialogs);
        adapter.setDocument(&doc, section);
        adapter.setErrorList(&errors);
    }
    void TearDown() override { setDialogHost(nullptr); }

    TFontProps* font(const std::string& family, std::int32_t size, bool bold = false)
    {
        TFontPropsRec rec;
        rec.family = family;
        rec.size = size;
        rec.bold = bold;
        return adapter.fontStore().findOrCreateCachedFont(rec);
    }
    std::string save()
    {
        const std::string file = temp.file("out.pdf");
        EXPECT_EQ(doc.saveToFile(file), Status::Ok);
        return file;
    }
    std::string bytes()
    {
        std::string out;
        EXPECT_EQ(doc.saveToString(out), Status::Ok);
        return out;
    }

    testsupport::TempDir temp;
    TScriptedDialogHost dialogs;
    std::unique_ptr<TFontCache> cache = makeTestFontCache();
    TPdfDocument doc;
    TPdfSection* section = doc.addSection();
    TPdfAdapter adapter{cache.get()};
    TErrorList errors;
};

TEST_F(PdfAdapterTest, MarginsInMillimetresBecomePoints)
{
    ASSERT_TRUE(adapter.GotoPage(0, true));
    EXPECT_EQ(adapter.resolution, 72);
    adapter.setMargins(16, 15, 16, 22);
    EXPECT_EQ(adapter.marginLeft, 62);
    EXPECT_EQ(adapter.marginRight, 43);
    EXPECT_EQ(adapter.marginTop, 45);
    EXPECT_EQ(adapter.marginBottom, 45);
    EXPECT_EQ(adapter.pageWidth, 595);
    EXPECT_EQ(adapter.contentWidth, 490);
}

TEST_F(PdfAdapterTest, GotoPageAddsPagesOnlyWhenAskedTo)
{
    ASSERT_TRUE(adapter.addPage());
    EXPECT_FALSE(adapter.GotoPage(3, false));
    EXPECT_EQ(adapter.currentPage(), nullptr);
    EXPECT_EQ(doc.pageCount(), 1);
    ASSERT_TRUE(adapter.GotoPage(3, true));
    EXPECT_EQ(doc.pageCount(), 4);
    EXPECT_EQ(section->pages().size(), 4u);
    EXPECT_EQ(adapter.currentPage(), doc.page(3));
    EXPECT_FALSE(adapter.GotoPage(-1, true));

    // A fresh page starts with nothing set and the store's default font.
    adapter.style.color = cssColour(0xFF0000);
    ASSERT_TRUE(adapter.GotoPage(1, false));
    EXPECT_EQ(adapter.style.color.state, colorNotSet);
    EXPECT_EQ(adapter.style.background.state, colorNotSet);
    ASSERT_NE(adapter.currentFont(), nullptr);
    EXPECT_EQ(adapter.currentFont()->rec().size, 12);
    EXPECT_EQ(adapter.currentFont()->rec().family, "");

    TPdfAdapter detached(cache.get());
    EXPECT_FALSE(detached.GotoPage(0, true));
}

TEST_F(PdfAdapterTest, PagesOfAnotherClassAreRefused)
{
    doc.setPageMaker([](TPdfDocument& d, void* page, bool landscape) -> std::unique_ptr<TPdfPage> {
        return std::make_unique<TPdfPage>(d, page, landscape);
    });
    EXPECT_FALSE(adapter.GotoPage(0, true));
    EXPECT_FALSE(adapter.GotoPage(0, true));
    // Reported once into the error list and kept for the caller to show; the adapter opens no box.
    EXPECT_TRUE(dialogs.requests().empty());
    EXPECT_EQ(adapter.faults(), std::vector<std::string>{"Pages[0] != TExtPdfPage"});
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.getError(0)->code, Status::InternalError);
    EXPECT_EQ(errors.line(0), "Pages[0] != TExtPdfPage");
}

TEST_F(PdfAdapterTest, DrawPagesStartsOnPageZeroAndKeepsThePaginatePassCount)
{
    int calls = 0;
    adapter.DrawPages([&](TOutputAdapter& a) {
        ++calls;
        EXPECT_EQ(&a, &adapter);
        EXPECT_EQ(adapter.currentPage(), doc.page(0));
        return 3;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(adapter.pageCount, 3);
}

TEST_F(PdfAdapterTest, PageSizesAsPdfinfoShowsThem)
{
    ASSERT_TRUE(adapter.GotoPage(0, true));
    const std::regex portrait("Page size: +595 x 842 pts");
    EXPECT_TRUE(std::regex_search(runTool("pdfinfo " + shellQuoted(save())), portrait));

    TPdfDocument wide;
    TPdfAdapter landscape(cache.get());
    landscape.landscape = true;
    landscape.setDocument(&wide, wide.addSection());
    ASSERT_TRUE(landscape.GotoPage(0, true));
    EXPECT_EQ(landscape.pageWidth, 842);
    ASSERT_EQ(wide.saveToFile(temp.file("wide.pdf")), Status::Ok);
    EXPECT_TRUE(std::regex_search(runTool("pdfinfo " + shellQuoted(temp.file("wide.pdf"))),
                                  std::regex("Page size: +842 x 595 pts")));
}

TEST_F(PdfAdapterTest, RepeatedFontAndColourAreSetOnce)
{
    ASSERT_TRUE(adapter.GotoPage(0, true));
    for (const char* word : {"eins", "zwei"}) {
        adapter.SetFont(font("Liberation Sans", 12), true);
        adapter.SetTextColor(cssColour(0x336699));
        adapter.DrawText(50, 50, word);
    }
    adapter.SetFont(font("Liberation Sans", 12), true);
    adapter.SetStrokeColor(cssColour(0x336699)); // the stroke colour is a colour of its own
    adapter.SetStrokeColor(cssColour(0x336699));
    adapter.SetTextColor(TCssColor{}); // not set: nothing happens
    const std::string pdf = bytes();
    EXPECT_EQ(countOf(pdf, " Tf\n"), 1u);
    EXPECT_EQ(countOf(pdf, "0.2 0.4 0.6 rg\n"), 1u);
    EXPECT_EQ(countOf(pdf, "0.2 0.4 0.6 RG\n"), 1u);
    EXPECT_EQ(countOf(pdf, " Tj\n"), 2u);

    // Another size is another setting; the same file is still embedded once.
    adapter.SetFont(font("Liberation Sans", 14), true);
    adapter.DrawText(50, 80, "drei");
    EXPECT_EQ(countOf(bytes(), " Tf\n"), 2u);
    EXPECT_EQ(doc.fontCount(), 1);
}

TEST_F(PdfAdapterTest, GeometryFromTheTopEdge)
{
    ASSERT_TRUE(adapter.GotoPage(0, true));
    TFontProps* f = font("Liberation Sans", 12);
    adapter.SetFont(f, true);
    adapter.DrawText(100, 200, "Hg");
    // Text is written on its baseline: the given top plus the ascent, counted from the bottom edge.
    const double baseline = 842 - (200 + f->textHeight("Hg", 72, false));
    const std::string pdf = bytes();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("([-0-9.]+) ([-0-9.]+) Td")));
    EXPECT_DOUBLE_EQ(std::stod(m[1]), 100);
    EXPECT_NEAR(std::stod(m[2]), baseline, 0.001);

    auto image = TImageFile::load(kOutputData + "picture-40x30.png");
    ASSERT_TRUE(image);
    adapter.DrawImage(image.get(), 50, 100, 80, 60);
    adapter.DrawRect(10, 20, 30, 40);
    adapter.DrawLine(0, 10, 100, 10);
    const std::string drawn = bytes();
    EXPECT_NE(drawn.find("80 0 0 60 50 682 cm"), std::string::npos);          // lower-left corner at y 160 from the top
    EXPECT_NE(drawn.find("0.25 w\n10 782 30 40 re\nf\n"), std::string::npos); // filled, not stroked
    EXPECT_NE(drawn.find("0 832 m\n100 832 l\nS\n"), std::string::npos);
    EXPECT_EQ(countOf(drawn, " w\n"), 1u); // the width once for both
}

TEST_F(PdfAdapterTest, UnderlineAndStrikethroughAreLinesInTheTextColour)
{
    ASSERT_TRUE(adapter.GotoPage(0, true));
    TFontProps* plain = font("Liberation Sans", 10);
    TFontProps* underlined = adapter.fontStore().withUnderline(true, plain);
    adapter.SetFont(underlined, true);
    adapter.SetTextColor(cssColour(0xFF0000));
    adapter.DrawText(20, 30, "unter");
    TFontPropsRec struck = plain->rec();
    struck.strikethrough = true;
    adapter.SetFont(adapter.fontStore().findOrCreateCachedFont(struck), true);
    adapter.DrawText(20, 60, "durch");
    const std::string pdf = bytes();
    EXPECT_EQ(countOf(pdf, "q\n1 0 0 RG\n"), 2u);
    EXPECT_EQ(countOf(pdf, " l\nS\nQ\n"), 2u);
    // The underline lies below the baseline, the strikeout line above it.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("([-0-9.]+) ([-0-9.]+) m\n([-0-9.]+) ([-0-9.]+) l\nS\nQ")));
    const double baseline = 842 - (30 + plain->textHeight("x", 72, false));
    EXPECT_LT(std::stod(m[2]), baseline);
    EXPECT_NEAR(std::stod(m[3]) - std::stod(m[1]), plain->textWidth("unter", 72), 0.001);
}

TEST_F(PdfAdapterTest, WrittenFileReadsBackWithThePopplerTools)
{
    ASSERT_TRUE(adapter.GotoPage(0, true));
    const std::vector<TFontProps*> fonts = {font("Liberation Sans", 12), font("Liberation Sans", 12, true),
                                            font("DejaVu Sans", 12), font("Arial", 9)};
    double y = 60;
    for (TFontProps* f : fonts) {
        adapter.SetFont(f, true);
        adapter.DrawText(60, y, kText);
        y += 40;
    }
    auto png = TImageFile::load(kOutputData + "picture-40x30.png");
    auto jpeg = TImageFile::load(kOutputData + "photo-32x24.jpg");
    ASSERT_TRUE(png && jpeg);
    adapter.DrawImage(png.get(), 60, 300, 40, 30);
    adapter.DrawImage(jpeg.get(), 120, 300, 64, 48);
    ASSERT_TRUE(adapter.GotoPage(1, true));
    adapter.DrawImage(png.get(), 60, 300, 80, 60); // the same picture again
    EXPECT_EQ(errors.count(), 0);
    const std::string file = save();

    const std::string text = runTool("pdftotext -f 1 -l 1 " + shellQuoted(file) + " -");
    std::size_t lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line.empty())
            continue;
        EXPECT_EQ(line, kText);
        ++lines;
    }
    EXPECT_EQ(lines, 4u);

    // "Arial" is the Liberation Sans file again: three files, each embedded once, no standard font.
    const std::string fontList = runTool("pdffonts " + shellQuoted(file));
    EXPECT_EQ(countOf(fontList, "CID TrueType"), 3u) << fontList;
    EXPECT_TRUE(std::regex_search(fontList, std::regex("LiberationSans +CID")));
    EXPECT_TRUE(std::regex_search(fontList, std::regex("LiberationSans-Bold.* CID")));
    EXPECT_TRUE(std::regex_search(fontList, std::regex("DejaVuSans.* CID")));
    EXPECT_EQ(countOf(fontList, "Identity-H       yes"), 3u) << fontList; // embedded
    EXPECT_EQ(countOf(fontList, "Type 1"), 0u);

    // The PNG drawn on two pages is one image object.
    const std::string images = runTool("pdfimages -list " + shellQuoted(file));
    std::vector<std::string> pngObjects;
    const std::regex row("image +(\\d+) +(\\d+) .* (\\d+) +0 +\\d+ +\\d+ ");
    for (auto it = std::sregex_iterator(images.begin(), images.end(), row); it != std::sregex_iterator(); ++it) {
        if ((*it)[1] == "40" && (*it)[2] == "30")
            pngObjects.push_back((*it)[3]);
        else
            EXPECT_TRUE((*it)[1] == "32" && (*it)[2] == "24") << images;
    }
    ASSERT_EQ(pngObjects.size(), 2u) << images;
    EXPECT_EQ(pngObjects[0], pngObjects[1]);
    EXPECT_EQ(countOf(images, "jpeg"), 1u) << images;
    EXPECT_EQ(doc.addImage(*png), 0); // known already
}

TEST_F(PdfAdapterTest, FamilyWithoutInstalledFontIsEmbeddedFromArialWithItsWeight)
{
    ASSERT_TRUE(adapter.GotoPage(0, true));
    adapter.SetFont(font("No Such Family", 12, true), true);
    adapter.DrawText(10, 10, "x");
    // The page's default font has no family at all: it is drawn in the fallback family as it is measured.
    ASSERT_TRUE(adapter.GotoPage(1, true));
    adapter.SetFont(adapter.fontStore().newDefaultFont(), true);
    adapter.DrawText(10, 10, "y");
    const std::string fonts = runTool("pdffonts " + shellQuoted(save()));
    EXPECT_NE(fonts.find("LiberationSans-Bold"), std::string::npos);
    EXPECT_TRUE(std::regex_search(fonts, std::regex("LiberationSans +CID")));
    EXPECT_EQ(errors.count(), 0);
}

// Each new page has its first font set, even the font of the page before, also the default font without a
// family; and going to a page adds no font to the store: a long document's pages do not each leave one behind.
TEST_F(PdfAdapterTest, EachPageSetsItsFirstFontAndNoPageAddsAFont)
{
    TFontPropsRec plain;
    plain.size = 12;
    TFontProps* const fonts[] = {adapter.fontStore().findOrCreateCachedFont(plain), font("Arial", 10)};
    const std::size_t stored = adapter.fontStore().fonts().size();
    constexpr int kPages = 12;
    for (int page = 0; page < kPages; ++page) {
        ASSERT_TRUE(adapter.GotoPage(page, true));
        adapter.SetFont(fonts[page / 6], true);
        adapter.DrawText(10, 10, "Seite " + std::to_string(page + 1));
    }
    EXPECT_EQ(adapter.fontStore().fonts().size(), stored);
    EXPECT_EQ(adapter.lostContent(), "");
    EXPECT_EQ(errors.count(), 0);
    const std::string file = save();
    for (int page = 1; page <= kPages; ++page) {
        const std::string n = std::to_string(page);
        EXPECT_EQ(runTool("pdftotext -f " + n + " -l " + n + " " + shellQuoted(file) + " -").find("Seite " + n), 0u)
            << n;
    }
}

TEST_F(PdfAdapterTest, NoFontFileAtAllIsReportedOnceWithCode10)
{
    TFontCache empty(TFontCacheConfig{});
    TPdfDocument bare;
    TPdfAdapter lonely(&empty);
    lonely.setDocument(&bare, bare.addSection());
    lonely.setErrorList(&errors);
    ASSERT_TRUE(lonely.GotoPage(0, true));
    TFontPropsRec rec;
    rec.family = "Arial";
    rec.size = 12;
    TFontProps* f = lonely.fontStore().findOrCreateCachedFont(rec);
    lonely.SetFont(f, true);
    EXPECT_EQ(lonely.lostContent(), "") << "nothing is lost before a text is drawn";
    lonely.DrawText(10, 10, "lost");
    lonely.SetFont(lonely.fontStore().withSize(14, f), true);
    lonely.DrawText(10, 30, "lost");
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.getError(0)->code, Status::Error);
    EXPECT_EQ(errors.line(0), "Font not installed: Arial");
    EXPECT_TRUE(dialogs.requests().empty()); // no box in the middle of a conversion
    EXPECT_EQ(bare.fontCount(), 0);
    EXPECT_EQ(lonely.lostContent(), "Font not installed: Arial");
}

// A text libharu refuses to write is not dropped in silence: it is a line of the error list and lost content.
TEST_F(PdfAdapterTest, TextLibharuCannotWriteIsReported)
{
    ASSERT_TRUE(adapter.GotoPage(0, true));
    adapter.SetFont(font("Liberation Sans", 12), true);
    adapter.DrawText(10, 10, "drawn");
    EXPECT_EQ(adapter.lostContent(), "");
    // A text object left open on the page makes libharu refuse the next one.
    ASSERT_EQ(HPDF_Page_BeginText(HPDF_GetCurrentPage(static_cast<HPDF_Doc>(doc.handle()))), HPDF_OK);
    adapter.DrawText(10, 30, "refused");
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.getError(0)->code, Status::Error);
    EXPECT_NE(errors.line(0).find("PDF text not written"), std::string::npos) << errors.line(0);
    EXPECT_NE(errors.line(0).find("refused"), std::string::npos) << errors.line(0);
    EXPECT_EQ(adapter.lostContent(), errors.line(0));
}

} // namespace
