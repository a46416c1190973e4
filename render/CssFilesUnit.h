#pragma once
// The style sheets of one document and their rules. A sheet is scanned for "selectors { declarations }" only:
// comments, at-rules and nested braces are not understood and end up in selectors or declarations that match
// nothing. Errors go to the conversion's error list.
#include "render/CssNamedValues.h"
#include "render/CssSelectors.h"
#include "render/CssValues.h"

#include <memory>
#include <string_view>
#include <vector>

class TErrorList;
class TStyleFile;
class TStyleFiles;

class TStyleRule
{
public:
    explicit TStyleRule(TStyleFile* owner);
    ~TStyleRule();
    TStyleRule(const TStyleRule&) = delete;
    TStyleRule& operator=(const TStyleRule&) = delete;

    // True when the selectors gave at least one chain; the declarations are parsed in any case.
    bool define(std::string_view selectorText, std::string_view declarationText);
    // Replaces the declarations by those of the text (a property declared twice keeps the later value); a rule
    // left without declarations keeps none.
    void defineDeclaration(std::string_view text);

    TStyleFile* owner() const { return m_owner; }
    TErrorList* errors() const;
    const TMultipleSelectors* selectors() const { return m_selectors.get(); }
    // nullptr when the rule has no declarations.
    const TNamedValues* declarations() const { return m_declarations.get(); }

private:
    void setDeclarations(std::string_view text);

    TStyleFile* m_owner;
    std::unique_ptr<TMultipleSelectors> m_selectors;
    std::unique_ptr<TNamedValues> m_declarations;
};

class TStyleFile
{
public:
    explicit TStyleFile(TStyleFiles* owner);
    ~TStyleFile();
    TStyleFile(const TStyleFile&) = delete;
    TStyleFile& operator=(const TStyleFile&) = delete;

    // Appends the rules of the text.
    void parseCssText(std::string_view text);

    TStyleFiles* owner() const { return m_owner; }
    TErrorList* errors() const;
    int count() const { return static_cast<int>(m_rules.size()); }
    const TStyleRule& rule(int i) const { return *m_rules.at(static_cast<std::size_t>(i)); }
    auto begin() const { return m_rules.begin(); }
    auto end() const { return m_rules.end(); }

private:
    TStyleFiles* m_owner;
    std::vector<std::unique_ptr<TStyleRule>> m_rules;
};

// The sheets of one document in load order.
class TStyleFiles
{
public:
    explicit TStyleFiles(TErrorList* errors);
    ~TStyleFiles();
    TStyleFiles(const TStyleFiles&) = delete;
    TStyleFiles& operator=(const TStyleFiles&) = delete;

    // A new empty sheet at the end.
    TStyleFile* addFile();

    TErrorList* errors() const { return m_errors; }
    int count() const { return static_cast<int>(m_files.size()); }
    const TStyleFile& file(int i) const { return *m_files.at(static_cast<std::size_t>(i)); }
    auto begin() const { return m_files.begin(); }
    auto end() const { return m_files.end(); }

private:
    TErrorList* m_errors;
    std::vector<std::unique_ptr<TStyleFile>> m_files;
};
