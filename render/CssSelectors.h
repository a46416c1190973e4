#pragma once
// Selectors of the engine's CSS subset: element names, classes and descendant chains. Ids and pseudo-classes are
// read but not examined, so a selector of only an id or a pseudo-class matches every element; there is no
// specificity, later rules simply win.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TXmlElement;

// One simple selector: element name, ".class", "#id", ":pseudo", all as written.
class TOneElemSelector
{
public:
    explicit TOneElemSelector(std::string_view text);

    // The element name equals the element's lower-case tag name, and the class the whole decoded "class"
    // attribute (case-sensitive); an absent part matches anything.
    bool matches(const TXmlElement& element) const;

    std::string id;
    std::string elementName;
    std::string className;
    std::string pseudoClass;
};

// A descendant chain "div p", outermost first. Only block containers are parents, so an inline ancestor never
// matches an earlier selector.
class TErbfolgeSelectors
{
public:
    explicit TErbfolgeSelectors(std::string_view text);
    bool matches(const TXmlElement& element) const;
    const std::vector<std::unique_ptr<TOneElemSelector>>& selectors() const { return m_selectors; }

private:
    std::vector<std::unique_ptr<TOneElemSelector>> m_selectors;
};

// A comma-separated group of chains.
class TMultipleSelectors
{
public:
    explicit TMultipleSelectors(std::string_view text);
    bool matches(const TXmlElement& element) const;
    int count() const { return static_cast<int>(m_chains.size()); }
    const TErbfolgeSelectors& chain(int i) const { return *m_chains.at(static_cast<std::size_t>(i)); }

private:
    std::vector<std::unique_ptr<TErbfolgeSelectors>> m_chains;
};
