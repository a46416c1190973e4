#pragma once
// The PDF device: draws on the pages of a TPdfDocument in points (72 device units per inch), with the page origin
// at the top. Every font is embedded from its TrueType file; no PDF standard font is used.
#include "render/OutputAdapterForCanvasUnit.h"
#include "render/PdfDocument.h"

#include <set>
#include <string>
#include <vector>

class TPdfAdapter : public TOutputAdapter
{
public:
    explicit TPdfAdapter(TFontCache* fontCache = nullptr);

    bool landscape = false;

    // Takes document and section (neither owned); a new document drops the current page and the fonts'
    // PDF indices.
    void setDocument(TPdfDocument* document, TPdfSection* section);
    TPdfDocument* document() const { return m_document; }
    TPdfPage* currentPage() const { return m_page; }
    // A new A4 page at the end of the document, added to the section; nullptr without document or section.
    TPdfPage* addPage();

    bool GotoPage(std::int32_t index, bool append) override;
    void PagesDrawn(std::int32_t count) override;
    void SetFont(TFontProps* font, bool registerFont) override;
    void SetTextColor(const TCssColor& color) override;
    void SetFillColor(const TCssColor& color) override;
    void SetStrokeColor(const TCssColor& color) override;
    void DrawText(double x, double y, std::string_view text) override;
    void DrawImage(TImageFile* image, double x, double y, double width, double height) override;
    void DrawLine(double x1, double y1, double x2, double y2) override;
    void DrawRect(double x, double y, double width, double height) override;
    void DrawPages(const std::function<std::int32_t(TOutputAdapter&)>& paginatePass) override;

    // Faults of the PDF device the user is shown, each text once, in order. They are also entries of the error
    // list; the adapter opens no box itself, the caller of the engine shows them.
    const std::vector<std::string>& faults() const { return m_faults; }
    // The first error that left content out of the pages (a text without a font, a text libharu could not
    // write); empty when everything was drawn. A document with such an error must not be handed out.
    const std::string& lostContent() const { return m_lostContent; }

private:
    // Embeds the font's file (or that of the fallback family) once per document; false when there is none.
    bool registerFont(TFontProps* font);
    void setColor(const TCssColor& color, bool stroke);
    void reportFault(std::string text);
    void contentLost(const std::string& text);

    TPdfDocument* m_document = nullptr;
    TPdfSection* m_section = nullptr;
    TPdfPage* m_page = nullptr;
    // The current font could not be embedded (and was reported): its text is left out.
    bool m_fontMissing = false;
    double m_fontZoom = 1.0;   // the zoom the page's current font was set at
    std::string m_missingFont; // what was reported for it
    std::set<std::string> m_reportedFamilies;
    std::vector<std::string> m_faults;
    std::string m_lostContent;
};
