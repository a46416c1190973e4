#include "render/PdfDocument.h"

#include "foundation/FileCtrl2.h"
#include "render/ImageFile.h"

#include <hpdf.h>
#include <hpdf_font.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>

#include <cstdio>

namespace
{

// With the UTF-8 encoding libharu draws a TrueType font's text with the Unicode code point (of the basic plane) as
// the two-byte code, but the ToUnicode map it writes holds "begincidrange" entries, which belong to encoding maps:
// viewers reject the map and copying and searching find no text. The correct map is the identity over the basic
// plane, written as ranges that differ only in their last byte, without the surrogates.
std::string identityToUnicodeMap()
{
    std::vector<std::string> ranges;
    for (unsigned high = 0; high <= 0xFF; ++high) {
        if (high >= 0xD8 && high <= 0xDF)
            continue;
        char line[40];
        std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
        ranges.emplace_back(line);
    }
    std::string map = "/CIDInit /ProcSet findresource begin\n"
                      "12 dict begin\n"
                      "begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n"
                      "/CMapType 2 def\n"
                      "1 begincodespacerange\n"
                      "<0000> <FFFF>\n"
                      "endcodespacerange\n";
    constexpr std::size_t kPerBlock = 100; // the most one block may hold
    for (std::size_t i = 0; i < ranges.size(); i += kPerBlock) {
        const std::size_t n = std::min(kPerBlock, ranges.size() - i);
        map += std::to_string(n) + " beginbfrange\n";
        for (std::size_t j = i; j < i + n; ++j)
            map += ranges[j];
        map += "endbfrange\n";
    }
    map += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return map;
}

// Puts the correct map into the stream libharu made for the font's ToUnicode entry; false when the font has none.
bool replaceToUnicodeMap(HPDF_Font font)
{
    auto* attr = font ? static_cast<HPDF_FontAttr>(font->attr) : nullptr;
    HPDF_Dict map = attr ? attr->cmap_stream : nullptr;
    if (!map || !map->stream || HPDF_Dict_GetItem(font, "ToUnicode", HPDF_OCLASS_DICT) != map)
        return false;
    static const std::string text = identityToUnicodeMap();
    HPDF_MemStream_FreeData(map->stream);
    return HPDF_Stream_Write(map->stream, reinterpret_cast<const HPDF_BYTE*>(text.data()),
                             static_cast<HPDF_UINT>(text.size())) == HPDF_OK;
}

HPDF_Page hp(void* page)
{
    return static_cast<HPDF_Page>(page);
}

HPDF_REAL channel(std::uint32_t rgb, int shift)
{
    return static_cast<HPDF_REAL>((rgb >> shift) & 0xFF) / 255.0f;
}

HPDF_REAL real(double v)
{
    return static_cast<HPDF_REAL>(v);
}

} // namespace

TPdfPage::TPdfPage(TPdfDocument& document, void* page, bool landscape)
    : m_document(document), m_page(page), m_width(landscape ? kA4HeightPoints : kA4WidthPoints),
      m_height(landscape ? kA4WidthPoints : kA4HeightPoints)
{
    HPDF_Page_SetWidth(hp(m_page), real(m_width));
    HPDF_Page_SetHeight(hp(m_page), real(m_height));
}

double TPdfPage::pdfY(double y) const
{
    return (m_document.options() & poPageOriginAtTop) ? m_height - y : y;
}

void TPdfPage::setFont(int fontIndex, double size)
{
    auto* font = static_cast<HPDF_Font>(m_document.font(fontIndex));
    if (!font)
        return;
    // libharu refuses sizes above HPDF_MAX_FONTSIZE; larger text is set at that size and scaled by the text
    // matrix, so it is drawn as large as the layout measured it.
    const double scale = size > HPDF_MAX_FONTSIZE ? size / HPDF_MAX_FONTSIZE : 1.0;
    if (HPDF_Page_SetFontAndSize(hp(m_page), font, real(size / scale)) == HPDF_OK) {
        m_fontIndex = fontIndex;
        m_textScale = scale;
    }
    m_document.takeError();
}

void TPdfPage::setColor(std::uint32_t rgb, bool stroke)
{
    const HPDF_REAL r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
    if (stroke) {
        HPDF_Page_SetRGBStroke(hp(m_page), r, g, b);
    } else {
        HPDF_Page_SetRGBFill(hp(m_page), r, g, b);
        m_fillColor = rgb & 0xFFFFFF;
    }
    m_document.takeError();
}

unsigned long TPdfPage::writeText(double x, double y, std::string_view utf8)
{
    if (m_fontIndex < 0 || utf8.empty())
        return 0;
    const std::string text(utf8); // libharu reads up to the NUL
    HPDF_Page_BeginText(hp(m_page));
    if (m_textScale != 1.0) {
        const HPDF_REAL k = real(m_textScale);
        HPDF_Page_SetTextMatrix(hp(m_page), k, 0, 0, k, real(x), real(pdfY(y)));
        HPDF_Page_ShowText(hp(m_page), text.c_str());
    } else {
        HPDF_Page_TextOut(hp(m_page), real(x), real(pdfY(y)), text.c_str());
    }
    // The first error is the one that lost the text; ending the text object must still be tried.
    const unsigned long error = m_document.takeErrorCode();
    HPDF_Page_EndText(hp(m_page));
    const unsigned long endError = m_document.takeErrorCode();
    return error ? error : endError;
}

void TPdfPage::drawTextLine(double x1, double x2, double y, double thickness)
{
    // Inside a saved graphics state: the stroke colour and width set here end with it, so what the page
    // remembers as its last stroke colour stays true.
    HPDF_Page_GSave(hp(m_page));
    HPDF_Page_SetRGBStroke(hp(m_page), channel(m_fillColor, 16), channel(m_fillColor, 8), channel(m_fillColor, 0));
    HPDF_Page_SetLineWidth(hp(m_page), real(thickness));
    HPDF_Page_MoveTo(hp(m_page), real(x1), real(pdfY(y)));
    HPDF_Page_LineTo(hp(m_page), real(x2), real(pdfY(y)));
    HPDF_Page_Stroke(hp(m_page));
    HPDF_Page_GRestore(hp(m_page));
    m_document.takeError();
}

void TPdfPage::drawImage(int imageIndex, double x, double y, double width, double height)
{
    auto* image = static_cast<HPDF_Image>(m_document.image(imageIndex));
    if (!image)
        return;
    // libharu places an image by its lower-left corner as well, counted from the bottom.
    const double bottom = (m_document.options() & poPageOriginAtTop) ? m_height - y : y;
    HPDF_Page_DrawImage(hp(m_page), image, real(x), real(bottom), real(width), real(height));
    m_document.takeError();
}

void TPdfPage::setLineWidth(double lineWidth)
{
    if (lineWidth != m_lineWidth) {
        HPDF_Page_SetLineWidth(hp(m_page), real(lineWidth));
        m_lineWidth = lineWidth;
    }
}

void TPdfPage::drawLine(double x1, double y1, double x2, double y2, double lineWidth)
{
    setLineWidth(lineWidth);
    HPDF_Page_MoveTo(hp(m_page), real(x1), real(pdfY(y1)));
    HPDF_Page_LineTo(hp(m_page), real(x2), real(pdfY(y2)));
    HPDF_Page_Stroke(hp(m_page));
    m_document.takeError();
}

void TPdfPage::drawRect(double x, double y, double width, double height, double lineWidth, bool fill, bool stroke)
{
    if (!fill && !stroke)
        return;
    setLineWidth(lineWidth);
    const double bottom = (m_document.options() & poPageOriginAtTop) ? m_height - y : y;
    HPDF_Page_Rectangle(hp(m_page), real(x), real(bottom), real(width), real(height));
    if (fill && stroke)
        HPDF_Page_FillStroke(hp(m_page));
    else if (fill)
        HPDF_Page_Fill(hp(m_page));
    else
        HPDF_Page_Stroke(hp(m_page));
    m_document.takeError();
}

void TExtPdfPage::setFont(int fontIndex, double size)
{
    if (fontIndex == m_lastFontIndex && size == m_lastFontSize)
        return;
    TPdfPage::setFont(fontIndex, size);
    if (this->fontIndex() == fontIndex) {
        m_lastFontIndex = fontIndex;
        m_lastFontSize = size;
    }
}

void TExtPdfPage::setColor(std::uint32_t rgb, bool stroke)
{
    std::int64_t& last = stroke ? m_lastStroke : m_lastFill;
    if (last == static_cast<std::int64_t>(rgb))
        return;
    last = rgb;
    TPdfPage::setColor(rgb, stroke);
}

void TPdfDocument::errorHandler(unsigned long error, unsigned long, void* self)
{
    static_cast<TPdfDocument*>(self)->m_lastError = error;
}

TPdfDocument::TPdfDocument(unsigned options) : m_options(options)
{
    m_pageMaker = [](TPdfDocument& doc, void* page, bool landscape) -> std::unique_ptr<TPdfPage> {
        return std::make_unique<TExtPdfPage>(doc, page, landscape);
    };
    HPDF_Doc doc = HPDF_New(&TPdfDocument::errorHandler, this);
    if (!doc)
        return;
    m_doc = doc;
    HPDF_UINT mode = HPDF_COMP_NONE;
    if (options & poCompressText)
        mode |= HPDF_COMP_TEXT;
    if (options & poCompressImages)
        mode |= HPDF_COMP_IMAGE;
    if (options & poCompressFonts)
        mode |= HPDF_COMP_METADATA;
    if (HPDF_UseUTFEncodings(doc) != HPDF_OK || HPDF_SetCompressionMode(doc, mode) != HPDF_OK) {
        HPDF_Free(doc);
        m_doc = nullptr;
    }
}

TPdfDocument::~TPdfDocument()
{
    m_pages.clear();
    if (m_doc)
        HPDF_Free(static_cast<HPDF_Doc>(m_doc));
}

bool TPdfDocument::takeError()
{
    return takeErrorCode() != 0;
}

unsigned long TPdfDocument::takeErrorCode()
{
    const unsigned long error = m_lastError;
    if (error == 0)
        return 0;
    m_lastError = 0;
    if (m_doc)
        HPDF_ResetError(static_cast<HPDF_Doc>(m_doc));
    return error;
}

TPdfSection* TPdfDocument::addSection()
{
    m_sections.push_back(std::make_unique<TPdfSection>());
    return m_sections.back().get();
}

TPdfPage* TPdfDocument::addPage(bool landscape)
{
    if (!m_doc)
        return nullptr;
    HPDF_Page page = HPDF_AddPage(static_cast<HPDF_Doc>(m_doc));
    if (takeError() || !page)
        return nullptr;
    m_pages.push_back(m_pageMaker(*this, page, landscape));
    return m_pages.back().get();
}

TPdfPage* TPdfDocument::page(int index) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)].get();
}

int TPdfDocument::addFont(const std::string& fileName)
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].first == fileName)
            return static_cast<int>(i);
    }
    if (!m_doc || fileName.empty())
        return -1;
    auto doc = static_cast<HPDF_Doc>(m_doc);
    const char* name = HPDF_LoadTTFontFromFile(doc, fileName.c_str(), HPDF_TRUE);
    HPDF_Font font = name ? HPDF_GetFont(doc, name, "UTF-8") : nullptr;
    if (takeError() || !font)
        return -1;
    replaceToUnicodeMap(font);
    takeError();
    m_fonts.emplace_back(fileName, font);
    return static_cast<int>(m_fonts.size() - 1);
}

int TPdfDocument::addImage(const TImageFile& image)
{
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        if (m_images[i].first == image.fileName())
            return static_cast<int>(i);
    }
    if (!m_doc)
        return -1;
    auto doc = static_cast<HPDF_Doc>(m_doc);
    HPDF_Image loaded = nullptr;
    switch (image.format()) {
    case TImageFormat::Png:
        loaded = HPDF_LoadPngImageFromFile(doc, image.fileName().c_str());
        break;
    case TImageFormat::Jpeg:
        loaded = HPDF_LoadJpegImageFromFile(doc, image.fileName().c_str());
        break;
    case TImageFormat::Raw:
        loaded = HPDF_LoadRawImageFromMem(doc, image.raw().rgb.data(), static_cast<HPDF_UINT>(image.raw().width),
                                          static_cast<HPDF_UINT>(image.raw().height), HPDF_CS_DEVICE_RGB, 8);
        break;
    }
    if (takeError() || !loaded)
        return -1;
    m_images.emplace_back(image.fileName(), loaded);
    return static_cast<int>(m_images.size() - 1);
}

void* TPdfDocument::font(int index) const
{
    if (index < 0 || index >= fontCount())
        return nullptr;
    return m_fonts[static_cast<std::size_t>(index)].second;
}

void* TPdfDocument::image(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_images.size()))
        return nullptr;
    return m_images[static_cast<std::size_t>(index)].second;
}

Status TPdfDocument::saveToString(std::string& bytes)
{
    bytes.clear();
    if (!m_doc)
        return Status::ObjectUndefined;
    auto doc = static_cast<HPDF_Doc>(m_doc);
    if (HPDF_SaveToStream(doc) != HPDF_OK) {
        takeError();
        return Status::FileWriteError;
    }
    // libharu frees the buffers of an earlier save but keeps its read position pointing into them: rewind first.
    HPDF_ResetStream(doc);
    bytes.resize(HPDF_GetStreamSize(doc));
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    const HPDF_STATUS status = HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    takeError();
    HPDF_ResetStream(doc);
    // The whole stream fits, so the read ends with the stream's end.
    if ((status != HPDF_OK && status != HPDF_STREAM_EOF) || size != bytes.size()) {
        bytes.clear();
        return Status::FileReadError;
    }
    return Status::Ok;
}

Status TPdfDocument::saveToFile(const std::string& fileName)
{
    std::string bytes;
    const Status status = saveToString(bytes);
    if (!isOk(status))
        return status;
    return saveStringToFile(fileName, bytes);
}
