/*
 * Draws laid-out text, pictures, lines and boxes onto the pages of a PDF document. A document must
 * be set first, then GotoPage picks or appends the page that the drawing calls write to; with no
 * current page they do nothing. Fonts and pictures are embedded at first use, and the resulting
 * index is kept on the font or image object. Text that cannot be written is recorded through
 * contentLost, so that the caller can tell that the pages are incomplete.
 */
#include "render/OutputAdapterForPdfUnit.h"

#include "render/ImageFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

TPdfAdapter::TPdfAdapter(TFontCache* fontCache) : TOutputAdapter(fontCache)
{
    // DrawText measures text at this resolution, so heights and widths come back in points and
    // need only the zoom applied.
    resolution = 72;
}

void TPdfAdapter::setDocument(TPdfDocument* document, TPdfSection* section)
{
    if (document == m_document)
        return;
    m_document = document;
    m_page = nullptr;
    // The indices belong to the previous document. Left in place, registerFont would take these
    // fonts as already embedded.
    m_fontStore->resetPdfIndices();
    m_reportedFamilies.clear();
    m_section = section;
}

TPdfPage* TPdfAdapter::addPage()
{
    if (!m_document || !m_section)
        return nullptr;
    TPdfPage* page = m_document->addPage(landscape);
    if (page)
        m_section->addPage(page);
    return page;
}

// Index counts from 0. With append, pages are added until the index exists: with 2 pages and index
// 4, three are added. On failure there is no current page, because m_page is cleared first.
bool TPdfAdapter::GotoPage(std::int32_t index, bool append)
{
    m_page = nullptr;
    if (index < 0 || !m_document)
        return false;
    if (m_document->pageCount() <= index) {
        if (!append)
            return false;
        while (m_document->pageCount() <= index) {
            if (!addPage())
                return false;
        }
    }
    auto* page = dynamic_cast<TExtPdfPage*>(m_document->page(index));
    if (!page) {
        reportFault("Pages[" + std::to_string(index) + "] != TExtPdfPage");
        return false;
    }
    m_page = page;
    pageWidth = page->width();
    pageHeight = page->height();
    contentWidth = pageWidth - marginLeft - marginRight;
    style.color.state = colorNotSet;
    style.background.state = colorNotSet;
    style.font = m_fontStore->pageStartFont();
    // A font that failed on the previous page must not suppress text on this one.
    m_fontMissing = false;
    return true;
}

void TPdfAdapter::PagesDrawn(std::int32_t count)
{
    if (!m_document)
        return;
    m_document->finishPages(count);
    // A finished page takes no more drawing, so the pointer is dropped and later calls do nothing
    // until the next GotoPage.
    if (m_page && m_page->finished())
        m_page = nullptr;
}

void TPdfAdapter::reportFault(std::string text)
{
    // Text drawing repeats a fault for every piece of text; the user is told once.
    if (std::find(m_faults.begin(), m_faults.end(), text) != m_faults.end())
        return;
    if (m_errors)
        (void)addError(m_errors, Status::InternalError, text);
    // Moves the text away, so this has to come after addError has read it.
    m_faults.push_back(std::move(text));
}

void TPdfAdapter::contentLost(const std::string& text)
{
    if (m_lostContent.empty())
        m_lostContent = text;
}

bool TPdfAdapter::registerFont(TFontProps* font)
{
    // An index of 0 or more means the font is already embedded in the current document.
    if (font->pdfIndex >= 0)
        return true;
    if (!m_document)
        return false;
    // A font without a family is drawn, as it is measured, in the fallback family.
    const std::string file = font->fontFileName(true);
    const int index = file.empty() ? -1 : m_document->addFont(file);
    if (index < 0) {
        // Without a font the text would silently be missing from the PDF: the conversion has to fail instead.
        const std::string family = font->rec().family.empty() ? std::string(kFallbackFontFamily) : font->rec().family;
        const std::string text = file.empty() ? "Font not installed: " + family : "Font file not usable: " + file;
        // Each family is reported once per document, but m_missingFont is set every time because
        // DrawText passes it to contentLost.
        if (m_reportedFamilies.insert(family).second)
            addError(m_errors, Status::Error, text);
        m_missingFont = text;
        return false;
    }
    font->pdfIndex = index;
    return true;
}

void TPdfAdapter::SetFont(TFontProps* font, bool registerFont)
{
    // The zoom is part of the size set on the page, so the same font at another zoom must be set
    // again: size 10 at zoom 1.5 becomes 15.
    if (!font || (font == style.font && zoom == m_fontZoom))
        return;
    style.font = font;
    if (!registerFont || !m_page)
        return;
    m_fontMissing = !this->registerFont(font);
    if (!m_fontMissing) {
        m_page->setFont(font->pdfIndex, zoom == 1.0 ? fontSizeOf(font) : fontSizeOf(font) * zoom);
        m_fontZoom = zoom;
    }
}

void TPdfAdapter::setColor(const TCssColor& color, bool stroke)
{
    // An unset colour leaves the page's colour as it was. The mask keeps the low 24 bits, so
    // 0xFF112233 becomes 0x112233.
    if (color.state != colorNotSet && m_page)
        m_page->setColor(color.color & 0xFFFFFF, stroke);
}

void TPdfAdapter::SetTextColor(const TCssColor& color)
{
    setColor(color, false);
}

void TPdfAdapter::SetFillColor(const TCssColor& color)
{
    // Shares the non-stroke colour with SetTextColor: the last one set holds for both.
    setColor(color, false);
}

void TPdfAdapter::SetStrokeColor(const TCssColor& color)
{
    setColor(color, true);
}

void TPdfAdapter::DrawText(double x, double y, std::string_view text)
{
    if (!m_page)
        return;
    TFontProps* font = style.font;
    if (font) {
        const double ascent = font->textHeight(text, resolution, false);
        if (ascent > 0)
            y += ascent * zoom; // the given y is the top of the line; the PDF writes on the baseline
    }
    // Checked before the font faults below, since registerFont has already reported the cause.
    // Empty text loses nothing.
    if (m_fontMissing) {
        if (!text.empty())
            contentLost(m_missingFont);
        return;
    }
    if (!m_document || m_document->fontCount() == 0) {
        reportFault("rPdfDoc.Fonts.Count=0");
        contentLost("rPdfDoc.Fonts.Count=0");
        return;
    }
    if (!m_page->hasFont()) {
        reportFault("rPdfPage.LastFont=nil");
        contentLost("rPdfPage.LastFont=nil");
        return;
    }
    // Any result other than 0 is an error code.
    if (const unsigned long error = m_page->writeText(x, y, text)) {
        char code[24];
        std::snprintf(code, sizeof code, "0x%04lX", error);
        const std::string message =
            "PDF text not written (libharu error " + std::string(code) + "): " + std::string(text.substr(0, 40));
        addError(m_errors, Status::Error, message);
        contentLost(message);
        return;
    }
    const TFontMetrics* metrics = font ? font->metrics() : nullptr;
    if (!metrics || (!font->rec().underline && !font->rec().strikethrough))
        return;
    const double size = fontSizeOf(font);
    const double width = font->textWidth(text, resolution);
    const double thickness = metrics->underlineThicknessEm() * size * zoom;
    // Y grows downwards, so adding puts the line below the baseline and subtracting above it: 0.1
    // em at size 10 and zoom 2 is 2 points.
    if (font->rec().underline)
        m_page->drawTextLine(x, x + width * zoom, y + metrics->underlinePositionEm() * size * zoom, thickness);
    if (font->rec().strikethrough)
        m_page->drawTextLine(x, x + width * zoom, y - metrics->strikeoutPositionEm() * size * zoom, thickness);
}

void TPdfAdapter::DrawImage(TImageFile* image, double x, double y, double width, double height)
{
    if (!m_document || !m_page || !image || image->fileName().empty())
        return;
    if (image->pdfIndex < 0) {
        std::error_code ec;
        if (!std::filesystem::exists(image->fileName(), ec))
            return;
        const int index = m_document->addImage(*image);
        if (index < 0) {
            addError(m_errors, Status::FileReadError, "Picture not embedded: " + image->fileName());
            return;
        }
        image->pdfIndex = index;
    }
    // The page takes the bottom edge, not the top: y 100, height 20 and zoom 1.5 give 130. Zoom
    // scales the size but not x and y.
    m_page->drawImage(image->pdfIndex, x, y + height * zoom, width * zoom, height * zoom);
}

void TPdfAdapter::DrawLine(double x1, double y1, double x2, double y2)
{
    if (m_page)
        m_page->drawLine(x1, y1, x2, y2, kPdfLineWidth);
}

void TPdfAdapter::DrawRect(double x, double y, double width, double height)
{
    if (m_page)
        m_page->drawRect(x, y + height * zoom, width * zoom, height * zoom, kPdfLineWidth, true, false);
}

void TPdfAdapter::DrawPages(const std::function<std::int32_t(TOutputAdapter&)>& paginatePass)
{
    // The pass needs a current page before it draws, so page 0 is created if missing. If that
    // fails, pageCount keeps its old value.
    if (!GotoPage(0, true))
        return;
    pageCount = paginatePass ? paginatePass(*this) : 0;
}
