#pragma once
// Receipt templates: HTML with placeholder tags ("<!person.name/>", optional name="value" attributes) that expand
// to the values of a print order's sampler. Older templates write "#Alias#" instead; those are converted first.
// Also where the standard template files lie and the built-in list template.
#include "foundation/ListUnit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TValuesSampler;

// One placeholder name with its older aliases.
class TPlaceholder : public TObject
{
public:
    TPlaceholder(std::string secondAlias, std::string firstAlias, std::string newName)
        : SecondAlias(std::move(secondAlias)), FirstAlias(std::move(firstAlias)), NewName(std::move(newName))
    {
    }
    std::string SecondAlias; // may be empty
    std::string FirstAlias;
    std::string NewName;
};

class TPlaceholderList : public TObjectOwnerList
{
public:
    TPlaceholder* placeholder(int index) const { return static_cast<TPlaceholder*>(item(index)); }
};

// A tag's attributes in their order: lower-cased name and the value between the double quotes.
using TPlaceholderAttributes = std::vector<std::pair<std::string, std::string>>;

// Status of a placeholder expansion.
constexpr int kPlaceholderLeftAlone = 0;
constexpr int kPlaceholderExpanded = 9;
constexpr int kPlaceholderUnknown = 15;

// The 32 placeholders in their fixed order.
void FillPlaceholders(TPlaceholderList& list);
// The one list of the run, filled on first use.
const TPlaceholderList& PlaceholderList();
// The candidate (3 to 30 characters, a leading and a trailing "#" removed, at least 3 left) compared exactly with
// every second and then first alias; the first hit gives "<!" + new name + "/>".
bool FindAliasPlaceholder(const TPlaceholderList& list, std::string_view candidate, std::string& newTag);
// Every "#Alias#" outside tags replaced by its placeholder tag; true when at least one was.
bool ConvertAliasPlaceholders(std::string& text);

// The template with its placeholders expanded. Empty for an empty template, a nil sampler or no field catalogue;
// empty too on a structural error (a "<" inside a tag, a ">" outside one or inside quotes: its line in
// structuralErrorLine) or an unknown placeholder (its line and the tag's body). Lines count from 1; 0 = none.
void ExpandTemplate(std::string& result, std::string_view templateText, TValuesSampler* sampler,
                    int& structuralErrorLine, int& unknownLine, std::string& unknownPlaceholder);
// A tag's body (between "<!" and ">", trimmed, without a final slash): 0 for the document type declaration, else
// ExpandPlaceholder's status.
int ExpandPlaceholderTag(std::string_view body, TValuesSampler* sampler, std::string& value);
// 9 with the value (HTML-escaped where it comes from records), or 15 for an unknown name.
int ExpandPlaceholder(TValuesSampler* sampler, std::string_view name, const TPlaceholderAttributes* attributes,
                      std::string& value);

// The standard template file of a transfer kind ("System/Languages/<de|en>/Templates/<name>.html" or ".docx");
// empty for a kind without one, or with mustExist when neither the language's nor the English file exists.
void TemplateName(std::string& fileName, std::uint8_t recordKind, int transferKind, bool word, bool mustExist);
// The standard HTML template's text; for the list kind without a file the built-in list template.
void LoadDefaultTemplateText(std::string& text, std::uint8_t recordKind, int transferKind);
void BuiltInListTemplate(std::string& text);
void ListCss(std::string& text);

// Transfer kind of the list print.
constexpr int kTemplateKindList = 10;
