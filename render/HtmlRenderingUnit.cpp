#include "render/HtmlRenderingUnit.h"

#include "render/HtmlEntities.h"
#include "render/HtmlUnit.h"
#include "render/OutputAdapterForCanvasUnit.h"
#include "render/XmlAsListUnit.h"

#include <cmath>
#include <string>

namespace
{

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Words and blank runs of a text run, appended to the block in text order.
void addWords(TBlockElement& block, TXmlElement& text)
{
    const std::string decoded = decodeEntities(text.text);
    std::size_t i = 0;
    while (i < decoded.size()) {
        std::size_t j = i;
        const bool blank = isBlank(decoded[i]);
        while (j < decoded.size() && isBlank(decoded[j]) == blank)
            ++j;
        if (blank)
            block.addChild(std::make_unique<TWhiteSpace>(&block, &text));
        else
            block.addChild(std::make_unique<TWort>(&block, &text, std::string_view(decoded).substr(i, j - i)));
        TDrawElementBasis* added = block.children()->item(block.children()->count() - 1);
        if (!text.drawElement)
            text.drawElement = added;
        i = j;
    }
}

std::unique_ptr<TDrawElementBasis> inlineElementFor(TBlockElement& block, TXmlElement& e)
{
    if (e.tagId == tagBr)
        return std::make_unique<TBR>(&block, &e);
    if (e.tagId >= tagSpan && e.tagId <= tagFont)
        return std::make_unique<TSpan>(&block, &e);
    if (e.tagId == tagImg)
        return std::make_unique<TImg>(&block, &e);
    return std::make_unique<TOther>(&block, &e);
}

} // namespace

THtmlRenderer::THtmlRenderer() = default;

THtmlRenderer::~THtmlRenderer()
{
    m_body = nullptr;
    m_root.reset(); // the tree refers to the document's elements
    dropDocument();
    dropAdapter();
}

void THtmlRenderer::dropDocument()
{
    if (m_ownsDocument)
        delete m_document;
    m_document = nullptr;
    m_ownsDocument = false;
}

void THtmlRenderer::dropAdapter()
{
    if (m_ownsAdapter)
        delete m_adapter;
    m_adapter = nullptr;
    m_ownsAdapter = false;
}

void THtmlRenderer::setAdapter(TOutputAdapter* adapter, bool owns)
{
    if (adapter != m_adapter)
        dropAdapter();
    m_adapter = adapter;
    m_ownsAdapter = owns;
}

void THtmlRenderer::setHtml(THtml* document, bool owns)
{
    if (document != m_document) {
        m_body = nullptr;
        m_root.reset();
        m_treeReady = false;
        dropDocument();
    }
    m_document = document;
    m_ownsDocument = owns;
    m_errors = document && document->elementList() ? document->elementList()->errors() : nullptr;
}

Status THtmlRenderer::transferHtmlToDOM()
{
    m_treeReady = false;
    m_body = nullptr;
    m_root.reset();
    TXmlList* list = m_document ? m_document->elementList() : nullptr;
    if (!list)
        return Status::ObjectUndefined;
    m_errors = list->errors();
    for (const auto& owned : *list)
        owned->drawElement = nullptr;
    Status result = Status::Ok;
    if (list->count() == 0)
        return result;

    std::int32_t position = 0;
    TXmlElement* html = m_document->findTag(tagHtml, position);
    if (!html) {
        addError(m_errors, Status::HtmlTagMissing, "");
        return Status::HtmlTagMissing;
    }
    if (!html->endPartner) {
        addError(m_errors, Status::EndTagMissing, html->name);
        return Status::EndTagMissing;
    }

    m_root = std::make_unique<TBlockElement>(nullptr, nullptr);
    TBlockElement* current = m_root.get();
    for (int i = html->index(); i < html->endPartner->index() && current; ++i) {
        TXmlElement& e = *list->item(i);
        TBlockElement* before = current;
        TDrawElementBasis* made = nullptr;
        if (e.nestingClass == tSomeBlockEnd) {
            if (!e.startPartner) {
                addError(m_errors, Status::StartTagMissing, e.name + ": tSomeBlockEnd ohne StartElem");
                result = Status::StartTagMissing;
                current = nullptr;
            } else if (!e.startPartner->parent) {
                addError(m_errors, Status::StructureError, e.name + ": tSomeBlockEnd ohne StartElem.ParentBlock");
                result = Status::StructureError;
                current = nullptr;
            } else {
                current = dynamic_cast<TBlockElement*>(e.startPartner->parent->drawElement);
            }
            continue;
        }
        if (e.nestingClass == tCellStart || e.nestingClass == tSomeBlockStart || e.nestingClass == tSomeBlockSingle) {
            auto block = std::make_unique<TBlockElement>(current, &e);
            made = block.get();
            current->addChild(std::move(block));
            current = static_cast<TBlockElement*>(made);
        } else if (e.kind == tText) {
            const std::int32_t container = current->source ? current->source->tagId : tagNone;
            if (container != tagTable && container != tagTr)
                addWords(*current, e);
            continue;
        } else {
            auto element = inlineElementFor(*current, e);
            made = element.get();
            current->addChild(std::move(element));
        }
        e.drawElement = made;
        if (e.tagId == tagBody && e.kind != tEndTag) {
            auto* block = dynamic_cast<TBlockElement*>(made);
            if (!block) {
                addError(m_errors, Status::InternalError,
                         "not (xe.DrawElement is TBlockElement)\r" + e.name + "\r" + std::to_string(e.index()));
                result = Status::InternalError;
                break;
            }
            if (m_body) {
                addError(m_errors, Status::ForbiddenTag, e.name);
                result = Status::ForbiddenTag;
                break;
            }
            m_body = block;
        }
        if (e.kind == tStandalone || e.kind == tEmptyTag)
            current = before;
    }
    m_treeReady = isOk(result);
    return result;
}

bool THtmlRenderer::layout()
{
    if (!m_body || !m_adapter || !m_root || !m_treeReady)
        return false;
    if (m_adapter->contentWidth <= 0) {
        addError(m_errors, Status::InternalError, "STOP: Root.CalculatedClientWidth == 0");
        return false;
    }
    TRequest request;
    request.adapter = m_adapter;
    request.lengthContext = TLengthContext{m_adapter->resolution, m_adapter->contentWidth, 8};
    for (std::int32_t command : {TRequest::calcMinMaxWidth, TRequest::setBlockWidth, TRequest::createWrappedLines}) {
        request.command = command;
        m_body->execRequest(request);
    }
    return true;
}

void THtmlRenderer::positionPass()
{
    if (!m_body || !m_adapter)
        return;
    TDrawOrderRec order;
    order.adapter = m_adapter;
    order.mode = TDrawOrderRec::position;
    m_body->draw(order, static_cast<float>(m_adapter->marginLeft), static_cast<float>(m_adapter->marginTop));
}

bool THtmlRenderer::paginate()
{
    if (!m_body || !m_adapter)
        return false;
    const float contentHeight =
        static_cast<float>(m_adapter->pageHeight) - static_cast<float>(m_adapter->marginTop + m_adapter->marginBottom);
    if (contentHeight <= 0) {
        addError(m_errors, Status::InternalError, "STOP: page content height <= 0");
        return false;
    }
    bool stuck = false;
    m_adapter->DrawPages([&](TOutputAdapter& adapter) {
        TDrawOrderRec order;
        order.adapter = &adapter;
        order.mode = TDrawOrderRec::paginate;
        order.topMargin = static_cast<float>(adapter.marginTop);
        order.pageContentHeight = contentHeight;
        order.bandStart = order.topMargin;
        for (;;) {
            order.bandEnd = order.bandStart + contentHeight;
            order.nextBandStart = 0;
            m_body->draw(order, 0, 0);
            if (order.nextBandStart == 0)
                return order.page;
            // An element above the band would be taken by the next round; one that no round can take would
            // repeat the band for ever.
            if (!std::isfinite(order.nextBandStart) || order.nextBandStart == order.bandStart) {
                stuck = true;
                return order.page;
            }
            order.bandStart = order.nextBandStart;
            ++order.page;
        }
    });
    if (stuck)
        addError(m_errors, Status::InternalError, "STOP: paginate band does not advance");
    return !stuck;
}

void THtmlRenderer::drawPages()
{
    if (!m_body || !m_adapter)
        return;
    for (std::int32_t page = 1; page <= m_adapter->pageCount; ++page) {
        if (!m_adapter->GotoPage(page - 1, true))
            return;
        TDrawOrderRec order;
        order.adapter = m_adapter;
        order.mode = TDrawOrderRec::draw;
        order.page = page;
        m_body->draw(order, 0, 0);
    }
}
