#pragma once
// The sections of the tables a document's tags open, as the tree is built: a row in a table's head (thead), a row
// of a group kept whole on its page (a tbody with page-break-inside: avoid), or a plain row.
#include "render/DOMUnit.h"

#include <string>
#include <unordered_map>

class TXmlElement;

class TTableSections
{
public:
    // A tag of the table itself: thead and tbody open and close its sections.
    void tag(const TBlockElement& table, const TXmlElement& e);
    // The role of the table's next row.
    TRowRole nextRow(const TBlockElement& table);

private:
    struct Section {
        bool head = false;
        bool group = false;
        bool groupHasRow = false;
    };
    std::unordered_map<const TBlockElement*, Section> m_open;
};
