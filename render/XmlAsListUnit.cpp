/*
 * Turns the content of a tag into kind, name, id and attributes, keeps the elements in one flat
 * list and links end tags with their start tags. An element reaches its neighbours through its
 * owner and its stored index, so that index has to equal its place in the list. Freeing a single
 * element leaves a null place and keeps the numbering; removeTextRuns closes the gaps and numbers
 * anew. Pairing reads the places without a null test and so needs a list without emptied ones.
 */
#include "render/XmlAsListUnit.h"

#include "foundation/ErrorUnit.h"
#include "foundation/TextChars.h"
#include "render/CssNamedValues.h"
#include "render/HtmlEntities.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace
{

struct TTagName {
    std::string_view name;
    std::int32_t id;
};

// The names are lower case because classifyTag compares exactly. The stated size has to match the
// number of rows: a spare row would have an empty name and id 0, which an empty tag name would
// match.
constexpr std::array<TTagName, 32> kTagNames{{
    {"!doctype", tagDoctype},
    {"?xml", tagXml},
    {"html", tagHtml},
    {"head", tagHead},
    {"title", tagTitle},
    {"meta", tagMeta},
    {"link", tagLink},
    {"style", tagStyle},
    {"script", tagScript},
    {"body", tagBody},
    {"div", tagDiv},
    {"p", tagP},
    {"table", tagTable},
    {"tr", tagTr},
    {"td", tagTd},
    {"th", tagTh},
    {"iframe", tagIframe},
    {"form", tagForm},
    {"h1", 24},
    {"h2", 25},
    {"h3", 26},
    {"h4", 27},
    {"h5", 28},
    {"h6", tagH6},
    {"br", tagBr},
    {"hr", tagHr},
    {"span", tagSpan},
    {"b", tagB},
    {"i", tagI},
    {"u", tagU},
    {"font", tagFont},
    {"img", tagImg},
}};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::int32_t classifyTag(std::string_view lowerName)
{
    for (const TTagName& t : kTagNames)
        if (t.name == lowerName)
            return t.id;
    return tagOther;
}

bool isBlockTag(std::int32_t tagId)
{
    switch (tagId) {
    case tagXml:
    case tagHtml:
    case tagHead:
    case tagBody:
    case tagDiv:
    case tagP:
    case tagTable:
    case tagTr:
    case tagIframe:
    case tagHr:
        return true;
    default:
        // The heading ids run without a gap from 24 to 29, so a range test covers h2 to h5, which
        // have no enumerators: h3 is 26 and passes.
        return tagId >= tagH1 && tagId <= tagH6;
    }
}

bool isCellTag(std::int32_t tagId)
{
    return tagId == tagTd || tagId == tagTh;
}

TXmlElement::TXmlElement(TXmlList* owner) : m_owner(owner) {}

TXmlElement::~TXmlElement() = default;

std::string TXmlElement::getAttribute(std::string_view attributeName, bool decode) const
{
    // parseAttributes keeps one entry per name regardless of case, so the first match is the only
    // one.
    for (const Attribute& a : attributes)
        if (equalsIgnoringAsciiCase(a.first, attributeName))
            return decode ? decodeEntities(a.second) : a.second;
    return {};
}

TXmlElement* TXmlElement::textChild() const
{
    if (kind != tStartTag)
        return nullptr;
    TXmlElement* next = nextElement(true);
    return next && next->kind == tText ? next : nullptr;
}

TXmlElement* TXmlElement::nextElement(bool immediate) const
{
    if (!m_owner)
        return nullptr;
    for (int i = m_index + 1; i < m_owner->count(); ++i) {
        TXmlElement* e = m_owner->item(i);
        if (immediate || e->kind != tText)
            return e;
    }
    return nullptr;
}

TErrorList* TXmlElement::errors() const
{
    return m_owner ? m_owner->errors() : nullptr;
}

void TXmlElement::parseTagContent(std::string_view content)
{
    // The test for empty content has to come first, as content[0] is read after it. On tInvalid
    // the name, id and attributes are left as they were.
    if (content.empty() ||
        !(content[0] == '!' || content[0] == '/' || content[0] == '?' || isAsciiLetter(content[0]))) {
        kind = tInvalid;
        return;
    }
    kind = tStartTag;
    // The slash goes before the name is cut: "br/" would otherwise give the name "br/" and the id
    // tagOther.
    if (content.back() == '/') {
        content.remove_suffix(1);
        kind = tEmptyTag;
    }
    std::size_t nameEnd = 0;
    while (nameEnd < content.size() && !isBlankChar(content[nameEnd]))
        ++nameEnd;
    std::string_view tagName = content.substr(0, nameEnd);
    // This overrides tEmptyTag, so "/p/" is an end tag named "p".
    if (tagName.starts_with('/')) {
        kind = tEndTag;
        tagName.remove_prefix(1);
    }
    m_word = std::string(tagName);
    tagId = classifyTag(asciiLowerCopy(tagName));
    // pairingPass takes only tTag and tStartTag as openers, so a declaration never waits for an
    // end tag.
    if (kind == tStartTag && (tagId == tagDoctype || tagId == tagXml))
        kind = tStandalone;
    attributes.clear();
    parseAttributes(content.substr(nameEnd));
}

std::string TXmlElement::lowerName() const
{
    return asciiLowerCopy(name());
}

bool TXmlElement::nameIs(std::string_view lower) const
{
    const std::string& n = name();
    // The size test guards std::equal, which is given no end for the second range. Only the
    // element's name is lowered, so an upper-case letter in the argument never matches.
    return n.size() == lower.size() &&
           std::equal(n.begin(), n.end(), lower.begin(), [](char a, char b) { return asciiLower(a) == b; });
}

void TXmlElement::parseAttributes(std::string_view text)
{
    // A word without "=" is no attribute of its own: it stays at the front of the next attribute's name.
    const std::string t = std::string(trimBlanks(text)) + ' ';
    bool inQuotes = false;
    std::size_t nameStart = 0;
    std::size_t valueStart = std::string::npos;
    std::string attributeName;
    // Given class="a b" id=x, the "=" at 5 fixes the name and puts valueStart at 6, the blank at 8
    // lies in quotes and is passed over, and the blank at 11 ends the value. The blank appended to
    // t ends the last value, x, in the same way.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"' || c == '\'') {
            inQuotes = !inQuotes;
        } else if (inQuotes) {
            continue;
        } else if (c == '=') {
            attributeName = std::string(trimBlanks(std::string_view(t).substr(nameStart, i - nameStart)));
            valueStart = i + 1;
        } else if (isBlankChar(c) && valueStart != std::string::npos) {
            std::string value(trimBlanks(std::string_view(t).substr(valueStart, i - valueStart)));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            bool found = false;
            for (Attribute& a : attributes)
                if (equalsIgnoringAsciiCase(a.first, attributeName)) {
                    // The later value wins but keeps the first one's place and spelling: a=1 A=2
                    // leaves a single a with 2.
                    a.second = value;
                    found = true;
                    break;
                }
            if (!found)
                attributes.emplace_back(attributeName, std::move(value));
            nameStart = i + 1;
            valueStart = std::string::npos;
        }
    }
}

TXmlList::TXmlList() : m_errors(std::make_unique<TErrorList>()) {}

TXmlList::~TXmlList() = default;

void TXmlList::clear()
{
    std::vector<std::unique_ptr<TXmlElement>>().swap(m_items);
}

void TXmlList::removeTextRuns()
{
    // Emptied places go too, and the null test has to precede the read of kind. The elements
    // themselves do not move, so pointers to those kept stay valid.
    std::erase_if(m_items, [](const std::unique_ptr<TXmlElement>& e) { return !e || e->kind == tText; });
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->m_index = static_cast<std::int32_t>(i);
}

void TXmlList::releaseTextRun(int i)
{
    if (i >= 0 && i < count() && m_items[static_cast<std::size_t>(i)] &&
        m_items[static_cast<std::size_t>(i)]->kind == tText)
        m_items[static_cast<std::size_t>(i)].reset();
}

void TXmlList::release(TXmlElement* element)
{
    const int i = element ? element->m_index : -1;
    // The pointer in the place is compared as well, so an element that this list does not hold is
    // left alone.
    if (i < 0 || i >= count() || m_items[static_cast<std::size_t>(i)].get() != element)
        return;
    // Its partner must not point at freed memory.
    if (element->startPartner && element->startPartner->endPartner == element)
        element->startPartner->endPartner = nullptr;
    if (element->endPartner && element->endPartner->startPartner == element)
        element->endPartner->startPartner = nullptr;
    m_items[static_cast<std::size_t>(i)].reset();
}

TXmlElement* TXmlList::item(int i) const
{
    if (i < 0 || i >= count())
        return nullptr;
    return m_items[static_cast<std::size_t>(i)].get();
}

TXmlElement* TXmlList::append(std::int32_t kind, std::int32_t line, std::int32_t start, std::int32_t end, bool apart)
{
    static_assert(sizeof(TXmlElement) <= elementpool::kLargestPooled);
    // Freed in document order while the tree is built, elements apart empty their slabs whole.
    std::unique_ptr<TXmlElement> e(apart ? new (elementpool::apart) TXmlElement(this) : new TXmlElement(this));
    e->kind = kind;
    e->line = line;
    e->start = start;
    e->end = end;
    // Taken before the push, when the count is the place the element is about to get.
    e->m_index = count();
    m_items.push_back(std::move(e));
    return m_items.back().get();
}

void TXmlList::addText(std::int32_t line, std::int32_t start, std::int32_t end)
{
    // Both positions are 1-based and inclusive: 5 and 7 become offset 4 and length 3.
    const std::string_view text =
        m_text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start + 1));
    // The text of a style element is read as its sheet wherever it stands.
    const bool afterStyle =
        !m_items.empty() && m_items.back() && m_items.back()->tagId == tagStyle && m_items.back()->kind == tStartTag;
    // The cast matters where char is signed: bytes of 128 and up would be negative there and pass
    // for blanks. With no block open the container is unknown, so the run is kept.
    if (m_heldBack && !m_openBlocks.empty() && treeSkipsTextIn(m_openBlocks.back()) && !afterStyle &&
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; })) {
        // The count is the index that the next element appended will get.
        m_heldBack->push_back(count());
        return;
    }
    TXmlElement* e = append(tText, line, start, end, true);
    e->m_word = text;
}

bool TXmlList::pairingPass(bool ignoreCase)
{
    // Each end tag takes the nearest earlier start tag of its name that is still open: per name, the open start
    // tags seen so far form a stack whose top is the nearest one.
    std::unordered_map<std::string, std::vector<TXmlElement*>> open;
    bool unpairedLeft = false;
    for (const auto& owned : m_items) {
        TXmlElement* e = owned.get();
        const bool opens = (e->kind == tTag || e->kind == tStartTag) && !e->endPartner;
        if (!opens && (e->kind != tEndTag || e->startPartner))
            continue;
        const std::string key = ignoreCase ? e->lowerName() : e->name();
        if (opens) {
            open[key].push_back(e);
            continue;
        }
        const auto found = open.find(key);
        if (found == open.end() || found->second.empty()) {
            unpairedLeft = true;
            continue;
        }
        // Since each name has its own stack, crossing tags pair as well: with b, i, /b, /i in this
        // order both pairs are made.
        TXmlElement* start = found->second.back();
        found->second.pop_back();
        start->kind = tStartTag;
        start->endPartner = e;
        e->startPartner = start;
    }
    return unpairedLeft;
}

TXmlElement* TXmlList::matchEndTags()
{
    // Exact names go first, so spelling outranks nearness: after p, P, /p the end tag takes p,
    // though P is nearer. The second pass runs only when an end tag was left over.
    if (pairingPass(false))
        pairingPass(true);
    for (const auto& e : m_items)
        if (e->kind == tEndTag && !e->startPartner)
            return e.get();
    return nullptr;
}
