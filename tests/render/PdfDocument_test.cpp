// The document's page content: a page left for another is held compressed, byte for byte as the save would
// compress it, and drawing on it again adds to it as if it had never been compressed. Finished pages are written
// aside and come back into the save byte for byte.
#include "render/PdfDocument.h"

#include "render/ImageFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <hpdf.h>
#include <hpdf_conf.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <filesystem>
#include <string>

namespace
{

constexpr unsigned kCompressedText = poCompressFonts | poCompressImages | poCompressText | poPageOriginAtTop;

// Lines of their own coordinates: no fonts, so the page contents are the document's only streams.
void drawLines(TPdfPage& page, int from, int to)
{
    for (int i = from; i < to; ++i)
        page.drawLine(20 + i % 500, 30 + i % 700, 40 + i % 300, 50 + i % 600, i % 3 == 0 ? 0.25 : 0.5);
}

std::string saved(TPdfDocument& document)
{
    std::string bytes;
    EXPECT_TRUE(isOk(document.saveToString(bytes)));
    return bytes;
}

// The bytes libharu holds for the page's content.
std::size_t heldContent(const TPdfDocument& document, int page)
{
    HPDF_Page handle = HPDF_GetPageByIndex(static_cast<HPDF_Doc>(document.handle()), static_cast<HPDF_UINT>(page));
    return handle ? static_cast<HPDF_PageAttr>(handle->attr)->contents->stream->size : 0;
}

// The bytes of the file's first stream.
std::string firstStream(const std::string& pdf)
{
    const std::size_t start = pdf.find("stream\r\n");
    const std::size_t end = pdf.find("\nendstream");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return {};
    return pdf.substr(start + 8, end - start - 8);
}

TEST(PdfDocumentContent, APageLeftIsHeldCompressedAsTheSaveCompressesIt)
{
    constexpr int kLines = 3000; // content over several of libharu's 4 KB blocks
    TPdfDocument alone(kCompressedText);
    drawLines(*alone.addPage(false), 0, kLines);
    const std::size_t drawn = heldContent(alone, 0);
    ASSERT_GT(drawn, 4u * HPDF_STREAM_BUF_SIZ);
    const std::string reference = saved(alone); // its only page compressed by libharu at the save

    TPdfDocument document(kCompressedText);
    TPdfPage* first = document.addPage(false);
    TPdfPage* second = document.addPage(true);
    drawLines(*first, 0, kLines);
    drawLines(*second, 0, 10);
    // The first page is held compressed once the drawing has gone on to the next.
    EXPECT_LT(heldContent(document, 0), drawn / 3) << drawn;
    const std::string pdf = saved(document);
    EXPECT_EQ(firstStream(pdf), firstStream(reference));
    EXPECT_FALSE(firstStream(pdf).empty());
    // Saved twice, the same bytes.
    EXPECT_TRUE(saved(document) == pdf);

    // Drawn on in turns, each page ends as if drawn whole.
    TPdfDocument inTurns(kCompressedText);
    first = inTurns.addPage(false);
    second = inTurns.addPage(true);
    drawLines(*first, 0, kLines / 2);
    drawLines(*second, 0, 5);
    drawLines(*first, kLines / 2, kLines);
    drawLines(*second, 5, 10);
    EXPECT_TRUE(saved(inTurns) == pdf);
}

TEST(PdfDocumentContent, WithoutTextCompressionThePagesStayAsDrawn)
{
    TPdfDocument document(kCompressedText & ~poCompressText);
    TPdfPage* first = document.addPage(false);
    TPdfPage* second = document.addPage(false);
    drawLines(*first, 0, 1000);
    const std::size_t drawn = heldContent(document, 0);
    drawLines(*second, 0, 10);
    EXPECT_EQ(heldContent(document, 0), drawn);
    const std::string pdf = saved(document);
    EXPECT_EQ(firstStream(pdf).size(), drawn);
    EXPECT_EQ(pdf.find("FlateDecode"), std::string::npos);
}

const std::string kRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// Five pages of text in two fonts (the second first used on a later page), lines and a picture, drawn one after
// the other as the engine draws them; with finish, the pages before each new one are finished, and all at the end.
struct DrawnDocument {
    std::string pdf;
    std::string savedAgain;
    std::uint64_t setAside = 0;
    unsigned long writeOnFinished = 0; // libharu's answer to text on a finished page
};

DrawnDocument drawFivePages(unsigned options, const std::string& asideFolder, bool finish)
{
    DrawnDocument result;
    TPdfDocument document(options);
    document.setFolderForFinishedPages(asideFolder);
    const auto picture = TImageFile::load(std::string(TEST_DATA_DIR) + "/output/picture-40x30.png");
    int regular = -1;
    int bold = -1;
    for (int p = 0; p < 5; ++p) {
        if (finish)
            document.finishPages(p);
        TPdfPage& page = *document.addPage(p == 3);
        if (p == 0) {
            regular = document.addFont(kRegular);
            EXPECT_GE(regular, 0);
        }
        if (p == 2) {
            bold = document.addFont(kBold);
            EXPECT_GE(bold, 0);
            if (picture)
                page.drawImage(document.addImage(*picture), 100, 300, 40, 30);
        }
        for (int line = 0; line < 50; ++line) {
            page.setFont(line % 7 == 0 && bold >= 0 ? bold : regular, 9 + line % 3);
            EXPECT_EQ(page.writeText(40, 40 + line * 14, "Zeile " + std::to_string(p * 100 + line) + " Größe ÄÖÜ"), 0u);
        }
        drawLines(page, 0, 300);
    }
    if (finish) {
        document.finishPages(document.pageCount());
        result.writeOnFinished = document.page(1)->writeText(40, 40, "zu spät");
        drawLines(*document.page(1), 0, 5);
    }
    result.setAside = document.bytesSetAside();
    result.pdf = saved(document);
    result.savedAgain = saved(document);
    return result;
}

struct AsideCase {
    const char* name;
    unsigned options;
};

class FinishedPagesTest : public ::testing::TestWithParam<AsideCase>
{
protected:
    testsupport::TempDir temp;
};

// Finished pages written aside give the file of pages held in memory, byte for byte, at every save; text on a
// finished page is refused and lines on it are dropped, so it stays as it was finished. The file aside has no name:
// nothing is left in the folder.
TEST_P(FinishedPagesTest, ComeBackIntoTheSaveByteForByte)
{
    const DrawnDocument held = drawFivePages(GetParam().options, temp.path().string(), false);
    const DrawnDocument aside = drawFivePages(GetParam().options, temp.path().string(), true);
    ASSERT_GT(held.pdf.size(), 10'000u);
    EXPECT_EQ(held.setAside, 0u);
    EXPECT_GT(aside.setAside, 5'000u);
    EXPECT_TRUE(aside.pdf == held.pdf) << aside.pdf.size() << " " << held.pdf.size();
    EXPECT_TRUE(aside.savedAgain == aside.pdf);
    EXPECT_NE(aside.writeOnFinished, 0u);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

// Without a folder to write them to, finished pages stay in memory: the same file, drawing on them still refused.
TEST_P(FinishedPagesTest, StayInMemoryWithoutAFolder)
{
    const DrawnDocument held = drawFivePages(GetParam().options, temp.path().string(), false);
    const DrawnDocument kept = drawFivePages(GetParam().options, temp.file("missing"), true);
    EXPECT_EQ(kept.setAside, 0u);
    EXPECT_TRUE(kept.pdf == held.pdf) << kept.pdf.size() << " " << held.pdf.size();
    EXPECT_NE(kept.writeOnFinished, 0u);
}

// A file aside that cannot take more (the disk full) keeps the pages after it in memory: the same file.
TEST_P(FinishedPagesTest, PagesTheFileAsideCannotTakeStayInMemory)
{
    const DrawnDocument held = drawFivePages(GetParam().options, temp.path().string(), false);
    const std::uint64_t all = drawFivePages(GetParam().options, temp.path().string(), true).setAside;
    DrawnDocument partly;
    {
        const testsupport::FileSizeLimit limit(all / 2);
        partly = drawFivePages(GetParam().options, temp.path().string(), true);
    }
    EXPECT_GT(partly.setAside, 0u);
    EXPECT_LT(partly.setAside, all);
    EXPECT_TRUE(partly.pdf == held.pdf) << partly.pdf.size() << " " << held.pdf.size();
}

INSTANTIATE_TEST_SUITE_P(Pages, FinishedPagesTest,
                         ::testing::Values(AsideCase{"CompressedText", kCompressedText},
                                           AsideCase{"PlainText", kCompressedText & ~poCompressText}),
                         [](const ::testing::TestParamInfo<AsideCase>& info) { return std::string(info.param.name); });

} // namespace
