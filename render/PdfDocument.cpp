#include "render/PdfDocument.h"

#include "foundation/FileCtrl2.h"
#include "foundation/WaitPanelUnit.h"
#include "render/ImageFile.h"
#include "render/PdfPagesAside.h"

#include <hpdf.h>
#include <hpdf_conf.h>
#include <hpdf_doc.h>
#include <hpdf_font.h>
#include <hpdf_gstate.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>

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

// A page's content compressed before the save is written as it stands. libharu names the stream's filter from
// `filter` before it writes the entries and compresses the stream after them when `filter` asks for it: the filter
// is off only in between.
HPDF_STATUS writeCompressedAsItStands(HPDF_Dict contents, HPDF_Stream)
{
    contents->filter = HPDF_STREAM_FILTER_NONE;
    return HPDF_OK;
}

HPDF_STATUS nameTheCompression(HPDF_Dict contents)
{
    contents->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    return HPDF_OK;
}

bool compressedEarly(HPDF_Dict contents)
{
    return contents->write_fn == &writeCompressedAsItStands;
}

// libharu's output chunk at save; any size gives the same bytes, this one keeps the calls alike.
constexpr std::size_t kDeflateChunk = static_cast<std::size_t>(HPDF_STREAM_BUF_SIZ * 1.1) + 13;

// The stream's bytes through zlib into a new memory stream: deflate as libharu compresses a stream at save (the
// default level, its 4 KB blocks in turn without a flush, then the finish), or inflate. A compressed stream is held
// in one block of its size (libharu's blocks would leave half of one unused per page). nullptr on failure.
HPDF_Stream recoded(HPDF_Stream source, bool deflating)
{
    z_stream z{};
    if ((deflating ? deflateInit(&z, Z_DEFAULT_COMPRESSION) : inflateInit(&z)) != Z_OK)
        return nullptr;
    std::string bytes;
    std::array<Bytef, kDeflateChunk> out;
    const auto flushOut = [&]() {
        bytes.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
    };
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    bool ok = true;
    bool ended = false;
    const HPDF_UINT blocks = HPDF_MemStream_GetBufCount(source);
    for (HPDF_UINT i = 0; ok && !ended && i < blocks; ++i) {
        HPDF_UINT length = 0;
        z.next_in = HPDF_MemStream_GetBufPtr(source, i, &length);
        z.avail_in = length;
        while (ok && !ended && z.avail_in > 0) {
            const int code = deflating ? deflate(&z, Z_NO_FLUSH) : inflate(&z, Z_NO_FLUSH);
            ended = code == Z_STREAM_END;
            ok = code == Z_OK || ended;
            if (ok && (z.avail_out == 0 || ended))
                flushOut();
        }
    }
    while (ok && !ended) {
        const int code = deflating ? deflate(&z, Z_FINISH) : inflate(&z, Z_FINISH);
        ended = code == Z_STREAM_END;
        // Inflating, a full output buffer is the only reason to come back.
        ok = code == Z_OK || ended || (!deflating && code == Z_BUF_ERROR && z.avail_out == 0);
        if (ok)
            flushOut();
    }
    if (deflating)
        deflateEnd(&z);
    else
        inflateEnd(&z);
    if (!ok)
        return nullptr;
    const auto size = static_cast<HPDF_UINT>(bytes.size());
    HPDF_Stream result = HPDF_MemStream_New(source->mmgr, deflating ? std::max<HPDF_UINT>(size, 1) : 0);
    if (result && HPDF_Stream_Write(result, reinterpret_cast<const HPDF_BYTE*>(bytes.data()), size) != HPDF_OK) {
        HPDF_Stream_Free(result);
        return nullptr;
    }
    return result;
}

// The page's content stream replaced by `stream`; the old one freed.
void replaceContent(HPDF_PageAttr attr, HPDF_Stream stream)
{
    HPDF_Stream old = attr->contents->stream;
    attr->contents->stream = stream;
    attr->stream = stream;
    HPDF_Stream_Free(old);
}

// Compresses the page's content now if the save would: only between drawing objects with no saved graphics state
// open, as then libharu adds nothing to the content before it writes it.
void compressContent(void* page)
{
    auto* attr = static_cast<HPDF_PageAttr>(hp(page)->attr);
    HPDF_Dict contents = attr ? attr->contents : nullptr;
    if (!contents || !contents->stream || attr->stream != contents->stream || compressedEarly(contents) ||
        contents->filter != HPDF_STREAM_FILTER_FLATE_DECODE || contents->before_write_fn || contents->write_fn ||
        contents->after_write_fn || contents->stream->type != HPDF_STREAM_MEMORY || contents->stream->size == 0 ||
        attr->gmode != HPDF_GMODE_PAGE_DESCRIPTION || (attr->gstate && attr->gstate->prev))
        return;
    HPDF_Stream packed = recoded(contents->stream, true);
    if (!packed)
        return; // the save compresses it as ever
    replaceContent(attr, packed);
    contents->before_write_fn = &nameTheCompression;
    contents->write_fn = &writeCompressedAsItStands;
    contents->after_write_fn = &nameTheCompression; // also after a failed save
}

// Gives a page compressed early its content as drawn again, so drawing adds to it; false when it could not.
bool expandContent(void* page)
{
    auto* attr = static_cast<HPDF_PageAttr>(hp(page)->attr);
    HPDF_Dict contents = attr ? attr->contents : nullptr;
    if (!contents || !compressedEarly(contents))
        return true;
    HPDF_Stream drawn = recoded(contents->stream, false);
    if (!drawn)
        return false;
    replaceContent(attr, drawn);
    contents->before_write_fn = nullptr;
    contents->write_fn = nullptr;
    contents->after_write_fn = nullptr;
    return true;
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
    if (!m_document.beginDrawingOn(*this))
        return;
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
    if (!m_document.beginDrawingOn(*this))
        return;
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
    if (m_finished)
        return HPDF_INVALID_PAGE;
    if (!m_document.beginDrawingOn(*this))
        return HPDF_FAILD_TO_ALLOC_MEM;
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
    if (!m_document.beginDrawingOn(*this))
        return;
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
    if (!m_document.beginDrawingOn(*this))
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
    if (!m_document.beginDrawingOn(*this))
        return;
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
    if (!m_document.beginDrawingOn(*this))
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

bool TPdfDocument::beginDrawingOn(TPdfPage& page)
{
    if (page.m_finished)
        return false;
    if (m_drawnOn == &page)
        return true;
    if (m_drawnOn)
        compressContent(m_drawnOn->m_page);
    m_drawnOn = nullptr;
    // Drawing must not add to compressed bytes.
    if (!expandContent(page.m_page))
        return false;
    m_drawnOn = &page;
    return true;
}

void TPdfDocument::finishPages(int count)
{
    count = std::min(count, pageCount());
    for (; m_finishedPages < count; ++m_finishedPages) {
        TPdfPage& page = *m_pages[static_cast<std::size_t>(m_finishedPages)];
        if (m_drawnOn == &page) {
            compressContent(page.m_page);
            m_drawnOn = nullptr;
        }
        page.m_finished = true;
        if (!m_aside)
            m_aside = std::make_unique<TPdfPagesAside>(m_asideFolder);
        // A page that stays in memory leaves no error behind: libharu would refuse the next calls.
        (void)m_aside->setAside(page.m_page);
        takeError();
    }
}

void TPdfDocument::setFolderForFinishedPages(std::string folder)
{
    m_asideFolder = std::move(folder);
}

std::uint64_t TPdfDocument::bytesSetAside() const
{
    return m_aside ? m_aside->size() : 0;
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
    // libharu writes the file into a memory stream of its own, which would be read out into a copy. Instead it
    // writes twice into a stream of ours: counting first, then into the string made that size, so the file is held
    // once and the string never grows by copying itself.
    // A long list's file is many megabytes, most of it copied back from its pages set aside: the bar standing over
    // the print moves through both passes, the counting one up to half (by the bytes aside), the writing one the rest.
    TStandingPanelBar bar;
    const TWorkProgress progress = bar.progress();
    struct Target {
        std::string* bytes = nullptr; // null: count only
        std::size_t size = 0;
        const TWorkProgress* progress = nullptr;
        std::uint64_t expected = 0; // of this pass; nothing is reported while 0
        std::uint64_t before = 0;   // the earlier pass's share
    } target;
    if (progress) {
        target.progress = &progress;
        target.expected = bytesSetAside();
    }
    const auto write = [](HPDF_Stream stream, const HPDF_BYTE* data, HPDF_UINT size) -> HPDF_STATUS {
        auto* into = static_cast<Target*>(stream->attr);
        into->size += size;
        if (into->progress && into->expected > 0) {
            const std::uint64_t done = std::min<std::uint64_t>(into->size, into->expected);
            (*into->progress)(static_cast<std::int64_t>(into->before + done),
                              static_cast<std::int64_t>(2 * into->expected));
        }
        if (!into->bytes)
            return HPDF_OK;
        // More than counted: no growth (an allocation failure must not throw through libharu).
        if (into->bytes->size() + size > into->bytes->capacity())
            return HPDF_FILE_IO_ERROR;
        into->bytes->append(reinterpret_cast<const char*>(data), size);
        return HPDF_OK;
    };
    const auto saveInto = [&]() {
        HPDF_Stream stream = HPDF_CallbackWriter_New(doc->mmgr, write, &target);
        if (!stream)
            return false;
        HPDF_Stream kept = doc->stream;
        doc->stream = stream;
        const HPDF_STATUS status = HPDF_SaveToStream(doc);
        doc->stream = kept;
        HPDF_Stream_Free(stream);
        return status == HPDF_OK;
    };
    bool saved = saveInto();
    if (saved) {
        try {
            bytes.reserve(target.size);
        } catch (const std::bad_alloc&) {
            saved = false;
        }
    }
    if (saved) {
        const std::size_t counted = target.size;
        target.bytes = &bytes;
        target.size = 0;
        target.expected = target.before = counted;
        saved = saveInto() && bytes.size() == counted;
    }
    takeError();
    if (!saved) {
        bytes.clear();
        return Status::FileWriteError;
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
