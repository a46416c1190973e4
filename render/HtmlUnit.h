#pragma once
// The parsed HTML document of one conversion: the tokenizer's element list with nesting classes and parents, the
// structure check, the style sheets that apply and the declarations that match one element.
#include "render/XmlAsListUnit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStyleFiles;

// The deepest nesting of elements a document may have. Layout, drawing and style matching walk the tree
// recursively; this bound keeps them far from the end of the stack, also in sanitizer builds.
inline constexpr int kMaxNestingDepth = 200;

// Always the first sheet of a document.
extern const std::string_view kBuiltInStyleSheet;

class THtml
{
public:
    THtml();
    ~THtml();
    THtml(const THtml&) = delete;
    THtml& operator=(const THtml&) = delete;

    // Tokenizes the text and adopts the list; false when the structure check fails (also for nesting deeper than
    // kMaxNestingDepth). An empty text drops the list and answers true.
    [[nodiscard]] bool parseHtml(std::string_view text);
    // The same, keeping the text (sourceText): a long table's rows then stay text until each is laid out; they are
    // made elements where their table could not be laid out so.
    [[nodiscard]] bool parseHtmlKeepingText(std::string text);
    // Adopts the list (owning it when asked), computes nesting and runs the structure check.
    [[nodiscard]] bool setElementList(TXmlList* list, bool owns);
    // The built-in sheet, then the linked sheet files and the style elements of the head, in head order.
    void collectStyleSheets();
    // Reads and parses a sheet file; a relative href needs a base file name. True when a sheet was added.
    bool loadStyleSheetFile(std::string_view href);
    // The first element with the tag id at or after position (a negative position counts as 0); position is set
    // to its index. nullptr when there is none.
    TXmlElement* findTag(std::int32_t tagId, std::int32_t& position) const;
    // Replaces the element's computed style by copies of the declarations of every matching rule, sheets and
    // rules in order (later ones win when applied; no specificity). None when nothing matches.
    void computeStyle(TXmlElement& element) const;

    TXmlList* elementList() const { return m_list; }
    TStyleFiles* styleFiles() const { return m_styleFiles; }
    const std::string& baseFileName() const { return m_baseFileName; }
    // The text of the last failed structure check, which the user is shown; empty when it passed.
    const std::string& structureError() const { return m_structureError; }
    void setBaseFileName(std::string name) { m_baseFileName = std::move(name); }
    // The text the list was parsed from, when the caller hands it over: a long table's rows then stay text until
    // each is laid out (empty: every row is built with the tree).
    void keepSourceText(std::string text) { m_sourceText = std::move(text); }
    const std::string& sourceText() const { return m_sourceText; }

private:
    void dropElementList();
    bool parse(std::string_view text, bool rowsAsText);
    // Whether every row kept as text stands in a table that can lay it out so.
    bool rowsStayText() const;
    // Takes the list and computes the nesting, without the structure check.
    void adoptElementList(TXmlList* list, bool owns);
    // Whether the tree skips the text at each of these places of the list (indexes of the element after each).
    bool treeSkipsEveryPlace(const std::vector<std::int32_t>& places) const;
    void dropStyleFiles();
    void computeNesting();
    bool checkStructure();
    // The first element that opens one level more than kMaxNestingDepth, or nullptr.
    const TXmlElement* tooDeep() const;
    TStyleFiles* ensureStyleFiles();

    TStyleFiles* m_styleFiles = nullptr;
    bool m_ownsElementList = false;
    bool m_ownsStyleFiles = false;
    TXmlList* m_list = nullptr;
    std::string m_baseFileName;
    std::string m_structureError;
    std::string m_sourceText;
};
