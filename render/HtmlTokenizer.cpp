// The scan of TXmlList.parse: one pass over the text that cuts it into tags and text runs.
#include "render/XmlAsListUnit.h"

#include "foundation/ErrorUnit.h"
#include "foundation/TextChars.h"
#include "render/CssNamedValues.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace
{

std::int32_t countChar(std::string_view text, char c)
{
    return static_cast<std::int32_t>(std::count(text.begin(), text.end(), c));
}

} // namespace

bool styleReadsWithoutError(const std::string& style, std::unordered_set<std::string>& good)
{
    if (style.empty() || good.count(style))
        return true;
    TErrorList errors;
    TNamedValues values(&errors);
    values.addNamedValues(style, true);
    if (errors.count() > 0)
        return false;
    good.insert(style);
    return true;
}

void TXmlList::parse(std::string_view text, bool clearFirst, std::vector<std::int32_t>* heldBack, bool rowsAsText,
                     const TWorkProgress& progress)
{
    if (clearFirst)
        clear();
    // Positions are 32-bit; a longer text is not scanned at all.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 8))
        return;
    m_text = text; // text runs copy their part of it
    m_heldBack = heldBack;
    m_openBlocks.clear();
    m_rowsAsText = rowsAsText && heldBack;
    m_rowStart = -1;
    m_rowOpen.clear();
    m_lineEnd = text.find('\r') != std::string_view::npos ? '\r' : '\n';
    const auto n = static_cast<std::int32_t>(text.size());
    const auto at = [&text](std::int32_t pos) { return text[static_cast<std::size_t>(pos - 1)]; };

    std::int32_t textStart = 0; // positions are 1-based; 0 means none
    std::int32_t tagStart = 0;
    bool inQuotes = false;
    bool inScript = false;
    std::int32_t line = 1;

    for (std::int32_t i = 1; i <= n; ++i) {
        const char c = at(i);
        if (c == '\r' || c == '\n') {
            if (c == m_lineEnd)
                ++line; // a line end never starts a text run
        } else if (c == '"') {
            if (tagStart)
                inQuotes = !inQuotes;
            else if (!textStart)
                textStart = i;
        } else if (c == '<') {
            if (inScript) {
                // Script text runs up to its end tag; "<" inside it is no tag.
                if (asciiLowerCopy(text.substr(static_cast<std::size_t>(i), 7)) != "/script")
                    continue;
            } else if (i + 3 <= n && text.substr(static_cast<std::size_t>(i - 1), 4) == "<!--") {
                if (textStart && textStart != i)
                    addText(line, textStart, i - 1);
                textStart = 0;
                const std::size_t close = text.find("-->", static_cast<std::size_t>(i + 3));
                if (close == std::string_view::npos) {
                    line += countChar(text.substr(static_cast<std::size_t>(i)), m_lineEnd);
                    break; // the rest of the text is a comment
                }
                line +=
                    countChar(text.substr(static_cast<std::size_t>(i), close - static_cast<std::size_t>(i)), m_lineEnd);
                i = static_cast<std::int32_t>(close) + 3; // the loop steps to the character after "-->"
                continue;
            }
            if (textStart)
                addText(line, textStart, i - 1);
            textStart = 0;
            tagStart = i; // a "<" inside an unfinished tag starts it anew
            inQuotes = false;
        } else if (c == '>') {
            if (tagStart && !inQuotes) {
                if (progress)
                    progress(i, n);
                const std::string_view content =
                    text.substr(static_cast<std::size_t>(tagStart), static_cast<std::size_t>(i - tagStart - 1));
                TXmlElement* tag = append(tTag, line, tagStart, i, content.starts_with('/'));
                tag->parseTagContent(content);
                if (tag->nameIs("script")) {
                    if (tag->kind == tStartTag)
                        inScript = true;
                    else if (tag->kind == tEndTag)
                        inScript = false;
                }
                if (heldBack && (isBlockTag(tag->tagId) || isCellTag(tag->tagId))) {
                    if (tag->kind == tStartTag)
                        m_openBlocks.push_back(tag->tagId);
                    else if (tag->kind == tEndTag && !m_openBlocks.empty())
                        m_openBlocks.pop_back();
                }
                if (m_rowsAsText)
                    followRow(tag); // may free the tag
                tagStart = 0;
                textStart = 0;
            }
        } else if (!textStart) {
            textStart = i; // inside a tag this start is dropped when the tag closes
        }
    }
    if (textStart)
        addText(line, textStart, n);
    m_text = {};
    m_heldBack = nullptr;
    m_rowsAsText = false;
    m_rowStart = -1;
    m_rowOpen.clear();
    m_goodStyles.clear();
    std::vector<std::int8_t>().swap(m_openBlocks);
    matchEndTags();
}

void TXmlList::followRow(TXmlElement* tag)
{
    const auto styleReads = [this](const TXmlElement& e) {
        return styleReadsWithoutError(e.getAttribute("style", true), m_goodStyles);
    };
    if (m_rowStart < 0) {
        // The row's tag is already among the open blocks: the one before it is its container.
        if (tag->tagId == tagTr && tag->kind == tStartTag && m_openBlocks.size() >= 2 &&
            m_openBlocks[m_openBlocks.size() - 2] == tagTable && styleReads(*tag)) {
            m_rowStart = tag->index();
            m_rowOpen.assign(1, tag);
        }
        return;
    }
    const TXmlElement& open = *m_rowOpen.back();
    if (tag->kind == tEndTag && tag->name() == open.name()) {
        m_rowOpen.pop_back();
        if (!m_rowOpen.empty())
            return;
        const std::int32_t first = m_rowStart;
        const std::int32_t start = m_items[static_cast<std::size_t>(first)]->start;
        const std::int32_t end = tag->end;
        const std::int32_t line = tag->line;
        m_rowStart = -1;
        m_items.resize(static_cast<std::size_t>(first)); // the row's elements go at once
        append(tRowText, line, start, end, false);
        // Runs held back inside the row went with it.
        while (m_heldBack && !m_heldBack->empty() && m_heldBack->back() > first)
            m_heldBack->pop_back();
        return;
    }
    const bool cell = isCellTag(tag->tagId) && tag->kind == tStartTag && m_rowOpen.size() == 1 && styleReads(*tag);
    const bool lineBreak = tag->tagId == tagBr && (tag->kind == tStartTag || tag->kind == tEmptyTag) &&
                           tag->attributes.empty() && m_rowOpen.size() == 2;
    if (cell)
        m_rowOpen.push_back(tag);
    else if (!lineBreak) {
        m_rowStart = -1; // the row is made of its elements
        m_rowOpen.clear();
    }
}
