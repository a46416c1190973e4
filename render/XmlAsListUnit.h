#pragma once
// The HTML tokenizer: turns HTML text into a flat list of start tags, end tags, standalone tags and text runs in
// document order. It never rejects input; structure is judged by the document (HtmlUnit.h).
#include "foundation/WaitPanelUnit.h"
#include "render/ElementPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

class TErrorList;
class TNamedValues;
class THtml;
class TXmlList;

enum TXmlKind : std::int32_t {
    tNone = 0,
    tInvalid = 1, // content not beginning with a letter, "!", "/" or "?", or empty
    tText = 2,
    tTag = 3, // transient while a tag is parsed
    tStartTag = 4,
    tStandalone = 5, // declaration, or a start tag that needs no end tag
    tEmptyTag = 6,   // written with "/" before ">"
    tEndTag = 7,
    tRowText = 8, // a table row kept as its source text: start at its "<tr", end at the ">" of its end tag
};

// The tag vocabulary; every other name is tagOther. 8, 15, 16 and 17 are not assigned.
enum TTagId : std::int32_t {
    tagNone = 0,
    tagOther = 1,
    tagDoctype = 2,
    tagXml = 3,
    tagHtml = 4,
    tagHead = 5,
    tagTitle = 6,
    tagMeta = 7,
    tagLink = 9,
    tagStyle = 10,
    tagScript = 11,
    tagBody = 12,
    tagDiv = 13,
    tagP = 14,
    tagTable = 18,
    tagTr = 19,
    tagTd = 20,
    tagTh = 21,
    tagIframe = 22,
    tagForm = 23,
    tagH1 = 24,
    tagH6 = 29,
    tagBr = 30,
    tagHr = 31,
    tagSpan = 32,
    tagB = 33,
    tagI = 34,
    tagU = 35,
    tagFont = 36,
    tagImg = 37,
};

// Nesting classes, set by the document.
enum TNestingClass : std::int32_t {
    tNoNesting = 0,
    tInline = 1,
    tCellStart = 2,
    tSomeBlockStart = 3,
    tSomeBlockSingle = 4,
    tSomeBlockEnd = 5,
};

class TDrawElementBasis; // the layout's draw element, not owned

// A tag's attributes, in order. Most elements of a long document have none (text runs, end tags, most cells): they
// hold a pointer, not an empty list.
class TXmlAttributes
{
public:
    using Attribute = std::pair<std::string, std::string>;

    bool empty() const { return !m_list || m_list->empty(); }
    std::size_t size() const { return m_list ? m_list->size() : 0; }
    const Attribute& operator[](std::size_t i) const { return (*m_list)[i]; }
    Attribute* begin() { return m_list ? m_list->data() : nullptr; }
    Attribute* end() { return m_list ? m_list->data() + m_list->size() : nullptr; }
    const Attribute* begin() const { return m_list ? m_list->data() : nullptr; }
    const Attribute* end() const { return m_list ? m_list->data() + m_list->size() : nullptr; }
    void clear() { m_list.reset(); }
    template <class... Args> Attribute& emplace_back(Args&&... args)
    {
        if (!m_list)
            m_list = std::make_unique<std::vector<Attribute>>();
        return m_list->emplace_back(std::forward<Args>(args)...);
    }

private:
    std::unique_ptr<std::vector<Attribute>> m_list;
};

// Every tag and text run of a document is one: they come from the element pool.
class TXmlElement : public TPooledObject
{
public:
    using Attribute = TXmlAttributes::Attribute;

    explicit TXmlElement(TXmlList* owner);
    ~TXmlElement();
    TXmlElement(const TXmlElement&) = delete;
    TXmlElement& operator=(const TXmlElement&) = delete;

    TXmlList* owner() const { return m_owner; }
    std::int32_t index() const { return m_index; }
    // A tag's name as written, without "/"; a text run has none.
    const std::string& name() const { return kind == tText ? kNoWord : m_word; }
    // A text run's raw text; a tag has none.
    const std::string& text() const { return kind == tText ? m_word : kNoWord; }

    // Small numbers side by side: a long document holds some ten elements per table row.
    std::int8_t kind = tNone;
    std::int8_t tagId = tagNone;
    std::int8_t nestingClass = tNoNesting;
    std::int32_t line = 0;     // the line on which the element ends, from 1
    std::int32_t start = 0;    // 1-based; "<" of a tag, first character of a text run
    std::int32_t end = 0;      // 1-based; ">" of a tag, last character of a text run
    TXmlAttributes attributes; // raw values, in order
    TXmlElement* startPartner = nullptr;
    TXmlElement* endPartner = nullptr;
    TXmlElement* parent = nullptr; // innermost enclosing block container
    TDrawElementBasis* drawElement = nullptr;
    std::unique_ptr<TNamedValues> computedStyle;

    // The name with A..Z lowered; nameIs compares it with a lower-case name without making it (a long document
    // holds millions of elements, so they keep only the name as written).
    std::string lowerName() const;
    bool nameIs(std::string_view lower) const;
    // The attribute's value (name compared without case); empty when absent. decode replaces character entities.
    std::string getAttribute(std::string_view attributeName, bool decode) const;
    // For a start tag, the element right after it when that is a text run.
    TXmlElement* textChild() const;
    // The next element; without immediate, text runs are skipped.
    TXmlElement* nextElement(bool immediate) const;
    TErrorList* errors() const;

    // Parses the text between "<" and ">" into kind, name, tag id and attributes.
    void parseTagContent(std::string_view content);
    void parseAttributes(std::string_view text);

private:
    friend class TXmlList;
    static inline const std::string kNoWord;
    // The name of a tag or the text of a run, never both: one string less per element of a long document.
    std::string m_word;
    TXmlList* m_owner;
    std::int32_t m_index = -1;
};

class TXmlList
{
public:
    TXmlList();
    ~TXmlList();
    TXmlList(const TXmlList&) = delete;
    TXmlList& operator=(const TXmlList&) = delete;

    // Tokenizes the text (after freeing all elements when clear is set) and pairs end tags. Never fails.
    // With heldBack, a run of blanks that stands directly in a table or a row, as far as the tags before it tell,
    // is not made (the tree skips such runs, and a long table has one between every two cells); heldBack gets the
    // index of the element after each, in order. Tags that cross can make that guess wrong: the caller checks it
    // against the paired tags.
    // With rowsAsText (and heldBack) a row that stands directly in a table, as far as the tags before it tell, and
    // holds only cells of text and line breaks whose tags nest and whose style attributes read without error, is
    // one tRowText element once its end tag is read: a long table's rows never stand as elements all at once.
    // progress hears of each tag cut, by its place in the text.
    void parse(std::string_view text, bool clear, std::vector<std::int32_t>* heldBack = nullptr,
               bool rowsAsText = false, const TWorkProgress& progress = {});
    // Pairs end tags with start tags, first by the names as written, then without case; the first end tag left
    // unpaired, or nullptr.
    TXmlElement* matchEndTags();
    void clear();
    // Frees the text runs (and drops the places releaseTextRun and release emptied); the other elements are numbered
    // anew.
    void removeTextRuns();
    // Frees the text run at i and leaves its place empty (item answers nullptr there) until removeTextRuns.
    void releaseTextRun(int i);
    // Frees an element of the list and leaves its place empty the same way; its partner forgets it.
    void release(TXmlElement* element);

    int count() const { return static_cast<int>(m_items.size()); }
    TXmlElement* item(int i) const;
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    char lineEndChar() const { return m_lineEnd; }
    THtml* document() const { return m_document; }
    void setDocument(THtml* document) { m_document = document; }
    TErrorList* errors() const { return m_errors.get(); }

private:
    // apart: from slabs of their own (text runs and end tags, which the draw tree is done with as it is built).
    TXmlElement* append(std::int32_t kind, std::int32_t line, std::int32_t start, std::int32_t end, bool apart);
    void addText(std::int32_t line, std::int32_t start, std::int32_t end);
    bool pairingPass(bool ignoreCase);
    // Follows the tags of a row that may stay text; the row's elements become one at its end tag.
    void followRow(TXmlElement* tag);

    std::string_view m_text; // the text being parsed, only during parse
    // Only during parse: the block and cell tags open so far, and where the runs held back go.
    std::vector<std::int8_t> m_openBlocks;
    std::vector<std::int32_t>* m_heldBack = nullptr;
    // Only during parse with rows as text: the row followed (its start tag's index, or -1) and its open tags.
    bool m_rowsAsText = false;
    std::int32_t m_rowStart = -1;
    std::vector<const TXmlElement*> m_rowOpen;
    std::unordered_set<std::string> m_goodStyles;
    char m_lineEnd = '\r';
    THtml* m_document = nullptr;
    std::unique_ptr<TErrorList> m_errors;
    std::vector<std::unique_ptr<TXmlElement>> m_items;
};

// The tag id of a lower-case tag name.
std::int32_t classifyTag(std::string_view lowerName);
// The tags that open a block or a cell of the tree; every other tag is inline.
bool isBlockTag(std::int32_t tagId);
bool isCellTag(std::int32_t tagId);
// Text directly in a table or a row is only the layout between their cells: the tree makes nothing of it.
inline bool treeSkipsTextIn(std::int32_t containerTagId)
{
    return containerTagId == tagTable || containerTagId == tagTr;
}

// Whether a style attribute reads without an error; good keeps the styles found good, so that each is read once.
bool styleReadsWithoutError(const std::string& style, std::unordered_set<std::string>& good);
