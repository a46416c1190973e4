/*
 * Supplies the part of an output device that needs no drawing: margin arithmetic and text
 * measuring, while its drawing calls do nothing and GotoPage reports failure. Page width and
 * resolution must be set before setMargins, which computes from them once and does not follow
 * later changes.
 */
#include "render/OutputAdapterForCanvasUnit.h"

#include <cmath>

TOutputAdapter::TOutputAdapter(TFontCache* fontCache) : m_fontStore(std::make_unique<TFontStore>(fontCache)) {}

TOutputAdapter::~TOutputAdapter() = default;

bool TOutputAdapter::GotoPage(std::int32_t, bool)
{
    return false;
}

void TOutputAdapter::PagesDrawn(std::int32_t) {}

// A null font leaves the current one in place, so measuring goes on with the font set before.
void TOutputAdapter::SetFont(TFontProps* font, bool)
{
    if (font)
        style.font = font;
}

void TOutputAdapter::SetTextColor(const TCssColor&) {}
void TOutputAdapter::SetFillColor(const TCssColor&) {}
void TOutputAdapter::SetStrokeColor(const TCssColor&) {}
void TOutputAdapter::DrawText(double, double, std::string_view) {}
void TOutputAdapter::DrawImage(TImageFile*, double, double, double, double) {}
void TOutputAdapter::DrawLine(double, double, double, double) {}
void TOutputAdapter::DrawRect(double, double, double, double) {}
void TOutputAdapter::DrawPages(const std::function<std::int32_t(TOutputAdapter&)>&) {}

float TOutputAdapter::layoutPageHeight() const
{
    return static_cast<float>(pageHeight) - static_cast<float>(marginTop + marginBottom);
}

void TOutputAdapter::setMargins(std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t left)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const auto toUnits = [this](std::int32_t mm) {
        // Millimetres to inches to device units: at a resolution of 600, 10 mm is 236.22 and
        // becomes 236.
        return static_cast<std::int32_t>(std::nearbyint(resolution * static_cast<double>(mm) / 25.4));
    };
    marginTop = toUnits(top);
    marginRight = toUnits(right);
    marginBottom = toUnits(bottom);
    marginLeft = toUnits(left);
    contentWidth = pageWidth - marginLeft - marginRight;
}

// The -1 is no width; callers that add up widths must set a font first.
double TOutputAdapter::textWidth(std::string_view text) const
{
    return style.font ? style.font->textWidth(text, resolution) : -1;
}

double TOutputAdapter::textHeight(std::string_view text, bool withDescender) const
{
    return style.font ? style.font->textHeight(text, resolution, withDescender) : -1;
}
