#pragma once
// The relations of keys, key holders, doors and cylinders: one relation per combination of a key with a door it
// opens and a person holding it. The list is laid out led by one kind (its records give the order and the groups),
// with the catalogue fields chosen for each kind as columns; a line equal to one above it in its group is left out.
// Widget-free: the relations window shows the cells.
#include "tables/GridCells.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TField;

namespace relations
{

struct TRelation {
    std::int32_t key = 0;
    std::int32_t cylinder = 0;
    std::int32_t door = 0;
    std::int32_t holder = 0;
    bool listed = false;
};

// Lead kinds in the order of the lead box; the field boxes follow the same order.
enum TLead : int { LeadKeys, LeadPersons, LeadCylinders, LeadDoors, kLeadCount };
// The item kind of a lead (4, 5, 6, 3).
std::uint8_t KindOfLead(TLead lead);

// The relations of every active key in id order: each door with each holder; a key with neither gives one
// relation, holders only or doors only one per holder or door.
std::vector<TRelation> BuildRelations();

// The catalogue fields of one kind, which of them are checked, and whether the box is shown.
struct TFieldBox {
    std::vector<const TField*> fields;
    // The catalogue's own captions: the grid's headings name a name field by its kind's word, the box must tell the
    // full name from the name without its addition.
    std::vector<std::string> captions;
    std::vector<bool> checked;
    bool visible = true;
};

class TRelationsModel
{
public:
    TRelationsModel();

    std::vector<TRelation> relations;
    bool collected = false;
    std::array<TFieldBox, kLeadCount> boxes;
    TGridCells cells;
    // The column that sorts inside each group after a layout, -1 for none.
    int nameColumn = -1;
    TLead lead = LeadKeys;

    // Fills the empty field boxes from the catalogue (first entry checked).
    void fillFieldBoxes();
    // Collects the relations (once per opening).
    void collect();
    // Forgets the relations and the cells (closing).
    void clearRelations();
    // Lays the relations out led by the kind; the lead's box is shown and keeps at least one checked field.
    void layout(TLead newLead);
    // Reorders the rows of each lead group by the column's text; nothing for column 0.
    void sortLeadGroupsByColumn(int col);
    // The relation shown in a data row, null for others.
    const TRelation* relationOfRow(int row) const;

private:
    std::int32_t leadOf(const TRelation& relation) const;
    std::vector<int> m_rowRelation; // m_rowRelation[row - 1]: index into relations
};

} // namespace relations
