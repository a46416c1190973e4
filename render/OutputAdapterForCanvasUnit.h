#pragma once
// The output device the layout draws through: page geometry in device units, the current font and the running
// inline style, and a handful of typed drawing calls. The base draws nothing; TPdfAdapter writes PDF pages.
#include "foundation/ErrorUnit.h"
#include "render/FontStoreUnit.h"
#include "render/StyleProps.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class TImageFile;

class TOutputAdapter
{
public:
    // The fonts are looked up in the given index; nullptr means the process's index.
    explicit TOutputAdapter(TFontCache* fontCache = nullptr);
    virtual ~TOutputAdapter();
    TOutputAdapter(const TOutputAdapter&) = delete;
    TOutputAdapter& operator=(const TOutputAdapter&) = delete;

    std::uint16_t resolution = 0; // device units per inch
    std::int32_t pageWidth = 0;
    std::int32_t pageHeight = 0;
    std::int32_t contentWidth = 0; // page width - left - right margin
    std::int32_t marginTop = 0;
    std::int32_t marginRight = 0;
    std::int32_t marginBottom = 0;
    std::int32_t marginLeft = 0;
    std::int32_t pageCount = 0; // pages counted by the paginate pass
    // How much smaller the element being drawn is drawn than laid out (below 1 inside a table too wide for its
    // page): its text, pictures and boxes; positions are the page's.
    double zoom = 1.0;
    TInlineStyle style; // the running style; its font is the current font

    TFontStore& fontStore() const { return *m_fontStore; }
    TFontProps* currentFont() const { return style.font; }

    // Makes page index (from 0) current; with append, missing pages are added first.
    virtual bool GotoPage(std::int32_t index, bool append);
    // The first count pages are drawn for good: the device may let them go and draws on them no more.
    virtual void PagesDrawn(std::int32_t count);
    // Makes the font current, which is all measuring needs; a device may also register it for drawing.
    virtual void SetFont(TFontProps* font, bool registerFont);
    virtual void SetTextColor(const TCssColor& color);
    virtual void SetFillColor(const TCssColor& color);
    virtual void SetStrokeColor(const TCssColor& color);
    // y is the top of the line.
    virtual void DrawText(double x, double y, std::string_view text);
    virtual void DrawImage(TImageFile* image, double x, double y, double width, double height);
    virtual void DrawLine(double x1, double y1, double x2, double y2);
    virtual void DrawRect(double x, double y, double width, double height);
    // Makes page 0 current and runs the renderer's paginate pass, which answers the page of the last band.
    virtual void DrawPages(const std::function<std::int32_t(TOutputAdapter&)>& paginatePass);

    // The height of the layout one page holds: the page's content height.
    float layoutPageHeight() const;
    // Margins in whole millimetres; the content width follows.
    void setMargins(std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t left);
    // Through the current font; -1 without one.
    double textWidth(std::string_view text) const;
    double textHeight(std::string_view text, bool withDescender) const;

    // Where the device reports what keeps a document from coming out right (a font that cannot be embedded).
    void setErrorList(TErrorList* errors) { m_errors = errors; }
    TErrorList* errorList() const { return m_errors; }

protected:
    std::unique_ptr<TFontStore> m_fontStore;
    TErrorList* m_errors = nullptr;
};
