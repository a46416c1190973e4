/*
 * Cuts style sheet text into rules in one pass and hands the two texts of a closed brace pair to a
 * TStyleRule for parsing. The collection owns its sheets and a sheet its rules; the pointers back
 * are plain, so an owner must outlive what it made. Errors climb those pointers to the list the
 * collection was given.
 */
#include "render/CssFilesUnit.h"

#include "foundation/ErrorUnit.h"

TStyleRule::TStyleRule(TStyleFile* owner) : m_owner(owner) {}

TStyleRule::~TStyleRule() = default;

TErrorList* TStyleRule::errors() const
{
    return m_owner ? m_owner->errors() : nullptr;
}

bool TStyleRule::define(std::string_view selectorText, std::string_view declarationText)
{
    m_selectors = std::make_unique<TMultipleSelectors>(selectorText);
    setDeclarations(declarationText); // the sheet has checked for an error list once for all its rules
    return m_selectors->count() > 0;
}

void TStyleRule::defineDeclaration(std::string_view text)
{
    checkErrorTracker(errors(), "TStyleRule.defineDeclaration()");
    setDeclarations(text);
}

void TStyleRule::setDeclarations(std::string_view text)
{
    auto declarations = std::make_unique<TNamedValues>(errors());
    declarations->addParts(text, true);
    // Readers test for nullptr, so an empty list is dropped here, along with the declarations held
    // before.
    m_declarations = declarations->count() > 0 ? std::move(declarations) : nullptr;
}

TStyleFile::TStyleFile(TStyleFiles* owner) : m_owner(owner) {}

TStyleFile::~TStyleFile() = default;

TErrorList* TStyleFile::errors() const
{
    return m_owner ? m_owner->errors() : nullptr;
}

void TStyleFile::parseCssText(std::string_view text)
{
    checkErrorTracker(errors(), "TStyleFile.parseCssText()");
    bool inQuotes = false;
    std::size_t selectorStart = 0;
    std::size_t open = std::string_view::npos; // the "{" of the rule being read
    std::string_view selectorText;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Braces between double quotes are text: the first "}" in a { content: "}" } does not end
        // the rule.
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (inQuotes) {
            continue;
        } else if (c == '{') {
            open = i;
            selectorText = text.substr(selectorStart, i - selectorStart);
        } else if (c == '}') {
            // In "p{color:red}" open is 1 and i is 11, so 9 characters from position 2 are the
            // declarations. A "}" with no "{" before it makes no rule, yet the next selector still
            // starts behind it.
            if (open != std::string_view::npos) {
                auto rule = std::make_unique<TStyleRule>(this);
                if (rule->define(selectorText, text.substr(open + 1, i - open - 1)))
                    m_rules.push_back(std::move(rule));
            }
            open = std::string_view::npos;
            selectorStart = i + 1;
        }
    }
}

TStyleFiles::TStyleFiles(TErrorList* errors) : m_errors(errors) {}

TStyleFiles::~TStyleFiles() = default;

TStyleFile* TStyleFiles::addFile()
{
    m_files.push_back(std::make_unique<TStyleFile>(this));
    // The sheet lives on the heap, so this pointer stays valid when the vector grows.
    return m_files.back().get();
}
