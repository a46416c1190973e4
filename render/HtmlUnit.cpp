#include "render/HtmlUnit.h"

#include "foundation/ErrorUnit.h"
#include "render/CssFilesUnit.h"
#include "render/StreamedRows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Tags that never have an end tag.
bool isVoidTag(std::int32_t tagId)
{
    return tagId == tagDoctype || tagId == tagMeta || tagId == tagLink || tagId == tagBr || tagId == tagImg;
}

std::int32_t nestingClassOf(const TXmlElement& e)
{
    if (!isCellTag(e.tagId) && !isBlockTag(e.tagId))
        return tInline;
    if (e.kind == tEndTag)
        return tSomeBlockEnd;
    return isCellTag(e.tagId) ? tCellStart : tSomeBlockStart;
}

} // namespace

THtml::THtml() = default;

THtml::~THtml()
{
    dropElementList();
    dropStyleFiles();
}

void THtml::dropElementList()
{
    if (m_ownsElementList)
        delete m_list;
    m_list = nullptr;
    m_ownsElementList = false;
}

void THtml::dropStyleFiles()
{
    if (m_ownsStyleFiles)
        delete m_styleFiles;
    m_styleFiles = nullptr;
    m_ownsStyleFiles = false;
}

bool THtml::parseHtml(std::string_view text)
{
    return parse(text, false);
}

bool THtml::parseHtmlKeepingText(std::string text)
{
    m_sourceText = std::move(text);
    return parse(m_sourceText, true);
}

bool THtml::parse(std::string_view text, bool rowsAsText)
{
    if (text.empty()) {
        dropElementList();
        return true;
    }
    // A long list's page is many megabytes of tags: the bar standing over its print moves as they are cut.
    TStandingPanelBar bar;
    const TWorkProgress progress = bar.progress();
    auto list = std::make_unique<TXmlList>();
    std::vector<std::int32_t> heldBack;
    list->parse(text, true, &heldBack, rowsAsText, progress);
    adoptElementList(list.release(), true);
    if (!treeSkipsEveryPlace(heldBack) || !rowsStayText()) {
        // Where tags cross, the tokenizer's guess can put a run where the tree reads it: every run is made then.
        TStandingPanelBar again;
        m_list->parse(text, true, nullptr, false, again.progress());
        computeNesting();
    }
    return checkStructure();
}

bool THtml::setElementList(TXmlList* list, bool owns)
{
    adoptElementList(list, owns);
    return !m_list || checkStructure();
}

void THtml::adoptElementList(TXmlList* list, bool owns)
{
    if (list != m_list)
        dropElementList();
    m_list = list;
    m_ownsElementList = owns && list;
    if (!m_list)
        return;
    m_list->setDocument(this);
    computeNesting();
}

bool THtml::treeSkipsEveryPlace(const std::vector<std::int32_t>& places) const
{
    if (places.empty())
        return true;
    std::int32_t position = 0;
    const TXmlElement* html = findTag(tagHtml, position);
    if (!html || !html->endPartner)
        return true; // the tree reads no element
    // Follows the tree builder's current block (by its source; nullptr for the root) over the elements it reads:
    // from the html tag to just before its end tag.
    const int first = html->index();
    const int last = html->endPartner->index();
    auto place = places.begin();
    const TXmlElement* current = nullptr;
    for (int i = first; i <= last; ++i) {
        const TXmlElement& e = *m_list->item(i);
        // A run before element i stands in the current block; the tree must skip it, and its container must be the
        // one the document gives the element after it, or the tree would find its sources nested otherwise.
        for (; place != places.end() && *place <= i; ++place)
            if (*place > first && (!current || !treeSkipsTextIn(current->tagId) || e.parent != current))
                return false;
        if (place == places.end() || i == last)
            return true;
        if (e.nestingClass == tSomeBlockEnd) {
            const TXmlElement* container = e.startPartner ? e.startPartner->parent : nullptr;
            if (!container || container->index() < first)
                return true; // the tree stops here
            current = container;
        } else if ((e.nestingClass == tCellStart || e.nestingClass == tSomeBlockStart ||
                    e.nestingClass == tSomeBlockSingle) &&
                   e.kind != tStandalone && e.kind != tEmptyTag) {
            current = &e;
        }
    }
    return true;
}

bool THtml::rowsStayText() const
{
    std::vector<const TXmlElement*> tables; // those found able to
    for (const auto& owned : *m_list) {
        const TXmlElement& e = *owned;
        if (e.kind != tRowText)
            continue;
        const TXmlElement* table = e.parent;
        if (!table || table->tagId != tagTable || table->kind != tStartTag)
            return false;
        if (std::find(tables.begin(), tables.end(), table) != tables.end())
            continue;
        // The row's cell stands two levels below the table, and the tree adds a root. A table in another one's
        // cell is laid out with the row that holds it.
        int depth = 0;
        bool nested = false;
        for (const TXmlElement* p = table; p; p = p->parent) {
            ++depth;
            nested = nested || (p != table && (p->tagId == tagTable || p->tagId == tagTr || isCellTag(p->tagId)));
        }
        if (depth + 4 > kMaxNestingDepth || nested || !TStreamedRows::canStream(*m_list, *table))
            return false;
        tables.push_back(table);
    }
    return true;
}

void THtml::computeNesting()
{
    TXmlElement* container = nullptr;
    for (const auto& owned : *m_list) {
        TXmlElement& e = *owned;
        e.parent = container;
        e.nestingClass = nestingClassOf(e);
        if ((e.tagId == tagP || e.tagId == tagHr) && e.nestingClass == tSomeBlockStart && !e.endPartner) {
            e.nestingClass = tSomeBlockSingle;
            e.kind = tStandalone;
        }
        if (e.nestingClass == tCellStart || e.nestingClass == tSomeBlockStart)
            container = &e; // also a self-closed block, whose container is never closed
        else if (e.nestingClass == tSomeBlockEnd && container)
            container = container->parent;
    }
}

bool THtml::checkStructure()
{
    m_structureError.clear();
    const TXmlElement* unclosed = nullptr;
    for (const auto& owned : *m_list) {
        TXmlElement& e = *owned;
        if (e.kind != tStartTag || e.endPartner)
            continue; // unpaired end tags, invalid tags and stray text are accepted
        if (isVoidTag(e.tagId))
            e.kind = tStandalone;
        else if (!unclosed)
            unclosed = &e;
    }
    if (unclosed) {
        // The engine opens no box: the text goes into the error list, and the caller shows it.
        m_structureError =
            "HTML structure error\rTag: " + unclosed->name() + "\rLine: " + std::to_string(unclosed->line);
        (void)addError(m_list->errors(), Status::StructureError, m_structureError);
        return false;
    }
    if (const TXmlElement* deepest = tooDeep()) {
        m_structureError = "HTML nested deeper than " + std::to_string(kMaxNestingDepth) +
                           " elements\rTag: " + deepest->name() + "\rLine: " + std::to_string(deepest->line);
        (void)addError(m_list->errors(), Status::StructureError, m_structureError);
        return false;
    }
    return true;
}

const TXmlElement* THtml::tooDeep() const
{
    // Open elements by their pairs; a self-closed block also counts, since it stays a container.
    int depth = 0;
    for (const auto& owned : *m_list) {
        const TXmlElement& e = *owned;
        if (e.kind == tStartTag && e.endPartner) {
            ++depth;
        } else if (e.kind == tEndTag && e.startPartner) {
            --depth;
        } else if (e.kind == tEmptyTag && (e.nestingClass == tSomeBlockStart || e.nestingClass == tCellStart)) {
            ++depth;
        }
        if (depth > kMaxNestingDepth)
            return &e;
    }
    return nullptr;
}

TXmlElement* THtml::findTag(std::int32_t tagId, std::int32_t& position) const
{
    if (!m_list)
        return nullptr;
    for (int i = position < 0 ? 0 : position; i < m_list->count(); ++i)
        if (m_list->item(i) && m_list->item(i)->tagId == tagId) {
            position = i;
            return m_list->item(i);
        }
    return nullptr;
}
