#include "render/DOMUnit.h"

#include "render/TableReflowUnit.h"
#include "render/XmlAsListUnit.h"

#include <algorithm>

namespace
{

const char* requestName(std::int32_t command)
{
    switch (command) {
    case TRequest::calcMinMaxWidth:
        return "calcMinMaxWidth";
    case TRequest::setBlockWidth:
        return "setBlockWidth";
    case TRequest::createWrappedLines:
        return "createWrappedLines";
    default:
        return "unknown request";
    }
}

std::string withoutSoftHyphens(std::string_view text)
{
    if (text.find("\xC2\xAD") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xAD) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

TDrawElementBasis::TDrawElementBasis(TBlockElement* parentBlock, TXmlElement* sourceElement)
    : source(sourceElement), parent(parentBlock)
{
}

TDrawElementBasis::~TDrawElementBasis() = default;

TErrorList* TDrawElementBasis::errors() const
{
    if (source)
        return source->errors();
    if (parent)
        return parent->errors();
    const auto* block = dynamic_cast<const TBlockElement*>(this);
    return block ? block->errorsWithoutSource() : nullptr;
}

void TDrawElementBasis::execRequest(TRequest& request)
{
    addError(errors(), Status::FunctionCall,
             std::string(requestName(request.command)) + ": ERR VIRTUAL TDrawElementBasis.execRequest()");
}

void TDrawElementBasis::draw(TDrawOrderRec&, float, float)
{
    addError(errors(), Status::FunctionCall, "ERR VIRTUAL TDrawElementBasis.draw()");
}

TWort::TWort(TBlockElement* parentBlock, TXmlElement* sourceElement, std::string_view wordText)
    : TDrawElementBasis(parentBlock, sourceElement), text(withoutSoftHyphens(wordText))
{
}

TBlockElement::TBlockElement(TBlockElement* parentBlock, TXmlElement* sourceElement)
    : TDrawElementBasis(parentBlock, sourceElement),
      m_tagId(sourceElement ? sourceElement->tagId : std::int8_t{tagNone})
{
}

TBlockElement::~TBlockElement() = default;

void TBlockElement::addChild(std::unique_ptr<TDrawElementBasis> element)
{
    if (!m_children)
        m_children = std::make_unique<TElementsOfBlock>(this);
    m_children->add(std::move(element));
}

float TWrappedTextLine::lineHeight(bool lastLine) const
{
    if (!lastLine && textHeight > 0 && lineHeightFactor > 0)
        return textHeight * lineHeightFactor;
    return tallest;
}

TWrappedLines::TWrappedLines(TOutputAdapter* adapter, std::int32_t availableWidth, TErrorList* errors)
    : m_adapter(adapter), m_availableWidth(availableWidth), m_errors(errors)
{
}

void TWrappedLines::addTextElement(TDrawElementBasis* element)
{
    if (!element)
        return;
    if (dynamic_cast<TBlockElement*>(element)) {
        addError(m_errors, Status::InternalError, "in TWrappedLines.addTextElement() ist kein TBlockElement erlaubt");
        return;
    }
    if (m_lines.empty())
        m_lines.emplace_back();
    TWrappedTextLine* line = &m_lines.back();
    if (line->lineWidth > 0 && element->width > static_cast<float>(m_availableWidth) - line->lineWidth) {
        m_lines.emplace_back();
        line = &m_lines.back();
    }
    const bool blank = dynamic_cast<TWhiteSpace*>(element) != nullptr;
    if (blank && line->lineWidth == 0)
        return;
    element->xOffset = line->lineWidth;
    line->lineWidth += element->width;
    line->elements.push_back(element);
    if (element->height > 0 && (dynamic_cast<TWort*>(element) || dynamic_cast<TBR*>(element))) {
        line->textHeight = element->height;
        line->lineHeightFactor = element->style.lineHeight;
    }
    line->tallest = std::max(line->tallest, element->height);
}

void TWrappedLines::alignLineBottoms()
{
    for (const TWrappedTextLine& line : m_lines)
        for (TDrawElementBasis* element : line.elements)
            element->yOffset = line.tallest > element->height ? line.tallest - element->height : 0;
}

void TWrappedLines::measure(float& width, float& height) const
{
    width = 0;
    height = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        width = std::max(width, m_lines[i].lineWidth);
        height += m_lines[i].lineHeight(i + 1 == m_lines.size());
    }
}
