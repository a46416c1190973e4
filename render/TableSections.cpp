/*
 * Keeps each table's open section by its address: tag() takes the tags in document order, and
 * nextRow() runs once per row, since asking uses up a group's first place.
 */
#include "render/TableSections.h"

#include "foundation/TextChars.h"
#include "render/XmlAsListUnit.h"

namespace
{

bool keepsWhole(const std::string& style)
{
    // Blanks go so that "page-break-inside : avoid" matches too, by its tail.
    std::string compact;
    for (const char c : style)
        if (static_cast<unsigned char>(c) > 32)
            compact += c;
    return asciiLowerCopy(compact).find("break-inside:avoid") != std::string::npos;
}

} // namespace

void TTableSections::tag(const TBlockElement& table, const TXmlElement& e)
{
    if (e.kind != tStartTag && e.kind != tEndTag)
        return;
    const std::string name = asciiLowerCopy(e.name());
    if (name != "thead" && name != "tbody")
        return;
    Section& section = m_open[&table];
    if (name == "thead") {
        section.head = e.kind == tStartTag;
        return;
    }
    // A tbody tag also ends a head whose end tag never came.
    section.head = false;
    section.group = e.kind == tStartTag && keepsWhole(e.getAttribute("style", true));
    section.groupHasRow = false;
}

TRowRole TTableSections::nextRow(const TBlockElement& table)
{
    const auto found = m_open.find(&table);
    if (found == m_open.end())
        return TRowRole::plain;
    Section& section = found->second;
    if (section.head)
        return TRowRole::head;
    if (!section.group)
        return TRowRole::plain;
    // Three rows in a kept group give groupFirst, groupMember, groupMember.
    const bool first = !section.groupHasRow;
    section.groupHasRow = true;
    return first ? TRowRole::groupFirst : TRowRole::groupMember;
}
