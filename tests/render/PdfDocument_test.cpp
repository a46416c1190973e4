// The document's page content: a page left for another is held compressed, byte for byte as the save would
// compress it, and drawing on it again adds to it as if it had never been compressed.
#include "render/PdfDocument.h"

#include <gtest/gtest.h>
#include <hpdf.h>
#include <hpdf_conf.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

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

} // namespace
