#pragma once
// A PDF document on libharu with the few operations the HTML engine draws with: A4 pages in points, embedded
// TrueType fonts with UTF-8 text, pictures, lines and filled rectangles. With the page origin at the top (the
// engine's way) every y is a distance from the top edge; libharu counts from the bottom, so the page turns it.
#include "foundation/ErrorUnit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TImageFile;
class TPdfDocument;
class TPdfPagesAside;

// Document options.
enum TPdfOption : unsigned {
    poCompressFonts = 1,
    poCompressImages = 2,
    poCompressText = 4, // page content streams
    poPageOriginAtTop = 8,
};

inline constexpr int kA4WidthPoints = 595;
inline constexpr int kA4HeightPoints = 842;
inline constexpr double kPdfLineWidth = 0.25;

// One page. The base passes every setting on; TExtPdfPage drops repeated ones.
class TPdfPage
{
public:
    TPdfPage(TPdfDocument& document, void* page, bool landscape);
    virtual ~TPdfPage() = default;
    TPdfPage(const TPdfPage&) = delete;
    TPdfPage& operator=(const TPdfPage&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }

    virtual void setFont(int fontIndex, double size);
    // 0xRRGGBB; the non-stroke colour fills shapes and text.
    virtual void setColor(std::uint32_t rgb, bool stroke);

    // UTF-8 text with its baseline at y; nothing without a font set. libharu's error code when it could not write
    // the text, else 0.
    [[nodiscard]] unsigned long writeText(double x, double y, std::string_view utf8);
    // An underline or strikeout from x1 to x2 at y in the current text (non-stroke) colour; the stroke colour and
    // line width of the page stay as they are.
    void drawTextLine(double x1, double x2, double y, double thickness);
    // The image with its lower-left corner at (x, y).
    void drawImage(int imageIndex, double x, double y, double width, double height);
    void drawLine(double x1, double y1, double x2, double y2, double lineWidth);
    // The rectangle with its lower-left corner at (x, y).
    void drawRect(double x, double y, double width, double height, double lineWidth, bool fill, bool stroke);

    bool hasFont() const { return m_fontIndex >= 0; }
    int fontIndex() const { return m_fontIndex; }
    // Drawn for good (TPdfDocument::finishPages): drawing on it is refused.
    bool finished() const { return m_finished; }

private:
    friend class TPdfDocument;
    double pdfY(double y) const;
    void setLineWidth(double lineWidth);

    TPdfDocument& m_document;
    void* m_page; // HPDF_Page, owned by the document
    int m_width;
    int m_height;
    int m_fontIndex = -1;
    double m_textScale = 1; // the font's size over the size libharu was given
    std::uint32_t m_fillColor = 0;
    double m_lineWidth = 1; // the PDF default
    bool m_finished = false;
};

class TExtPdfPage : public TPdfPage
{
public:
    using TPdfPage::TPdfPage;
    void setFont(int fontIndex, double size) override;
    void setColor(std::uint32_t rgb, bool stroke) override;

private:
    std::int64_t m_lastStroke = -1; // none
    std::int64_t m_lastFill = -1;
    int m_lastFontIndex = -1;
    double m_lastFontSize = -1;
};

// The pages one part of a document is made of (libharu keeps one flat page list; the section only groups).
class TPdfSection
{
public:
    void addPage(TPdfPage* page) { m_pages.push_back(page); }
    const std::vector<TPdfPage*>& pages() const { return m_pages; }

private:
    std::vector<TPdfPage*> m_pages;
};

class TPdfDocument
{
public:
    using PageMaker = std::function<std::unique_ptr<TPdfPage>(TPdfDocument&, void* page, bool landscape)>;

    explicit TPdfDocument(unsigned options = poCompressFonts | poCompressImages | poPageOriginAtTop);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // False when libharu could not make the document.
    bool valid() const { return m_doc != nullptr; }
    unsigned options() const { return m_options; }
    // The class of new pages; TExtPdfPage by default.
    void setPageMaker(PageMaker maker) { m_pageMaker = std::move(maker); }

    TPdfSection* addSection();
    // A new A4 page (595 x 842 points, 842 x 595 in landscape) at the end; nullptr on failure.
    TPdfPage* addPage(bool landscape);
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    TPdfPage* page(int index) const;
    // The first count pages are drawn for good. A long document must not hold every page until the save: each is
    // written aside at once as the save would write it (into an unnamed file in the user's temporary folder) and
    // copied into the save from there, so the PDF is the same. A page that cannot go aside (no such file) stays
    // in memory as before. Drawing on a finished page is refused.
    void finishPages(int count);
    // Where finished pages go instead of the user's temporary folder; before the first page is finished.
    void setFolderForFinishedPages(std::string folder);
    // The bytes of the finished pages written aside.
    std::uint64_t bytesSetAside() const;

    // Embeds a TrueType file once; later calls with the same file give the same index. -1 on failure.
    int addFont(const std::string& fileName);
    int fontCount() const { return static_cast<int>(m_fonts.size()); }
    // Adds the picture once per file; -1 on failure.
    int addImage(const TImageFile& image);

    // The whole document as bytes.
    [[nodiscard]] Status saveToString(std::string& bytes);
    [[nodiscard]] Status saveToFile(const std::string& fileName);

    // libharu handles, for the pages.
    void* font(int index) const;
    void* image(int index) const;
    void* handle() const { return m_doc; }
    // Clears libharu's error state after a failed call, so later calls work; true when there was an error.
    bool takeError();
    // Likewise, answering the error code (0 for none).
    unsigned long takeErrorCode();

private:
    friend class TPdfPage;
    // Every drawing call on a page comes here first. With compressed text the page drawn on before is compressed
    // at once, as the save would compress it (the same bytes): a long document holds one page's content as drawn,
    // not all of them. A compressed page drawn on again is expanded first; false when it could not be.
    [[nodiscard]] bool beginDrawingOn(TPdfPage& page);

    void* m_doc = nullptr; // HPDF_Doc
    unsigned m_options;
    PageMaker m_pageMaker;
    std::vector<std::unique_ptr<TPdfSection>> m_sections;
    std::vector<std::unique_ptr<TPdfPage>> m_pages;
    std::vector<std::pair<std::string, void*>> m_fonts;  // file name, HPDF_Font
    std::vector<std::pair<std::string, void*>> m_images; // file name, HPDF_Image
    unsigned long m_lastError = 0;
    TPdfPage* m_drawnOn = nullptr; // the page whose content is held as drawn
    int m_finishedPages = 0;
    std::string m_asideFolder;
    std::unique_ptr<TPdfPagesAside> m_aside; // made at the first finished page; outlives libharu's objects
    static void errorHandler(unsigned long error, unsigned long detail, void* self);
};
