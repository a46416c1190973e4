/*
 * Turns selector text into three nested levels and tests elements against them. Commas split the
 * text into chains, blanks split a chain into simple selectors, and each simple selector is cut
 * into its own string copies at construction. Matching goes down the same levels and reads only
 * those strings, the element and its parent links. A group without chains and a chain without
 * selectors match nothing.
 */
#include "render/CssSelectors.h"

#include "foundation/TextChars.h"
#include "render/XmlAsListUnit.h"

namespace
{

// The non-empty parts of the text between separators.
template <typename IsSeparator> std::vector<std::string_view> splitParts(std::string_view text, IsSeparator isSeparator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The index runs one past the last character so that the final part is closed without a
    // trailing separator; "a,,b" gives "a" and "b". The parts are views into the caller's text.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || isSeparator(text[i])) {
            const std::string_view part = trimBlanks(text.substr(start, i - start));
            if (!part.empty())
                parts.push_back(part);
            start = i + 1;
        }
    return parts;
}

} // namespace

TOneElemSelector::TOneElemSelector(std::string_view text)
{
    // The pseudo-class is cut off first, then the class: "p.note:first" leaves "first", then
    // "note", then the name "p".
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        pseudoClass = std::string(text.substr(colon + 1));
        text = text.substr(0, colon);
    }
    const std::size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
        className = std::string(text.substr(dot + 1)); // "a.b.c" has the class "b.c"
        text = text.substr(0, dot);
    }
    if (text.size() > 1 && text.front() == '#')
        id = std::string(text.substr(1));
    else
        elementName = std::string(text);
}

bool TOneElemSelector::matches(const TXmlElement& element) const
{
    if (!elementName.empty() && !element.nameIs(elementName))
        return false;
    if (!className.empty() && className != element.getAttribute("class", true))
        return false;
    return true;
}

TErbfolgeSelectors::TErbfolgeSelectors(std::string_view text)
{
    for (std::string_view part : splitParts(text, [](char c) { return isBlankChar(c); }))
        m_selectors.push_back(std::make_unique<TOneElemSelector>(part));
}

bool TErbfolgeSelectors::matches(const TXmlElement& element) const
{
    if (m_selectors.empty() || !m_selectors.back()->matches(element))
        return false;
    const TXmlElement* matched = &element;
    // Taking the nearest matching ancestor is enough, since everything above a farther match is
    // also above the nearer one; no backtracking is needed. For "div ul li", k takes 1 and then 0,
    // and the search for "div" starts above the matched "ul".
    for (std::size_t k = m_selectors.size() - 1; k-- > 0;) {
        const TXmlElement* ancestor = matched->parent;
        while (ancestor && !m_selectors[k]->matches(*ancestor))
            ancestor = ancestor->parent;
        if (!ancestor)
            return false;
        matched = ancestor;
    }
    return true;
}

TMultipleSelectors::TMultipleSelectors(std::string_view text)
{
    for (std::string_view part : splitParts(text, [](char c) { return c == ','; }))
        m_chains.push_back(std::make_unique<TErbfolgeSelectors>(part));
}

bool TMultipleSelectors::matches(const TXmlElement& element) const
{
    for (const auto& chain : m_chains)
        if (chain->matches(element))
            return true;
    return false;
}
