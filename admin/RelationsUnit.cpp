/*
 * Joins the shown keys with their doors and holders into flat relations and turns these into grid
 * rows grouped by one kind of record. The field boxes and the relations must both be filled before
 * a layout: it takes its columns from the former and its rows from the latter. The relations stay
 * in place afterwards; rows refer to them by index, through m_rowRelation and the object of the
 * first cell. Replacing the relations therefore calls for a new layout. Sorting inside the groups
 * moves only the rows and their indexes.
 */
#include "admin/RelationsUnit.h"

#include "admin/AdminVisibility.h"
#include "foundation/ItemListUnit.h"
#include "foundation/StringCuts.h"
#include "foundation/StringList.h"
#include "foundation/TextChars.h"
#include "tables/FieldCatalogue.h"
#include "store/CoreGlobals.h"
#include "store/HolderLists.h"
#include "store/ItemKinds.h"
#include "store/LinkQueries.h"
#include "store/MiniDBUnit.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace relations
{

namespace
{

// The order of the field boxes for each lead.
constexpr std::array<std::array<TLead, kLeadCount>, kLeadCount> kBoxOrder = {{
    {LeadKeys, LeadPersons, LeadCylinders, LeadDoors},
    {LeadPersons, LeadKeys, LeadCylinders, LeadDoors},
    {LeadCylinders, LeadDoors, LeadKeys, LeadPersons},
    {LeadDoors, LeadCylinders, LeadKeys, LeadPersons},
}};

// Equal rows give equal hashes, but different rows may collide, so a match still needs the texts
// compared. The unsigned arithmetic simply wraps on overflow.
std::size_t hashOfRow(const std::vector<std::string>& texts)
{
    std::size_t h = texts.size();
    for (const std::string& text : texts)
        h = h * 1'000'003u ^ std::hash<std::string>{}(text);
    return h;
}

// Copies the ids out, so the list may go away right after the call; BuildRelations passes lists
// owned by temporaries. A null list counts as an empty one.
std::vector<std::int32_t> idsInList(const TItemList* list)
{
    std::vector<std::int32_t> out;
    if (list)
        for (TItemValue value : *list)
            out.push_back(static_cast<std::int32_t>(value));
    return out;
}

} // namespace

std::uint8_t KindOfLead(TLead lead)
{
    switch (lead) {
    case LeadPersons:
        return kKindPerson;
    case LeadCylinders:
        return kKindCylinder;
    case LeadDoors:
        return kKindDoor;
    case LeadKeys:
    default:
        return kKindKey;
    }
}

std::vector<TRelation> BuildRelations()
{
    std::vector<TRelation> out;
    if (!MainDB)
        return out;
    TItemList keyList;
    MainDB->listActiveIdsOfClass(kKindKey, keyList);
    std::vector<std::int32_t> keys = idsInList(&keyList);
    std::sort(keys.begin(), keys.end());
    for (std::int32_t key : keys) {
        if (!ViewShowsItem(key))
            continue;
        std::vector<std::int32_t> holders = idsInList(HolderIdsOfType(key, kHolderPerson).get());
        // Hidden holders and doors go before the cases are told apart, so a key whose holders are
        // all hidden is treated as one without holders.
        std::erase_if(holders, [](std::int32_t id) { return !ViewShowsItem(id); });
        std::vector<std::int32_t> doors = idsInList(getDoorsOf(*MainDB, key).get());
        std::erase_if(doors, [](std::int32_t id) { return !ViewShowsItem(id); });
        // Only the first linked cylinder of a door enters the relation; further ones get no
        // relation of their own.
        auto cylinderOf = [](std::int32_t door) { return MainDB->firstLink(door, kKindCylinder); };
        if (doors.empty() && holders.empty()) {
            out.push_back({key, 0, 0, 0});
        } else if (doors.empty()) {
            for (std::int32_t holder : holders)
                out.push_back({key, 0, 0, holder});
        } else if (holders.empty()) {
            for (std::int32_t door : doors)
                out.push_back({key, cylinderOf(door), door, 0});
        } else {
            // Two doors and three holders give six relations, ordered by door and then by holder.
            for (std::int32_t door : doors)
                for (std::int32_t holder : holders)
                    out.push_back({key, cylinderOf(door), door, holder});
        }
    }
    return out;
}

TRelationsModel::TRelationsModel() : cells(1, 1, 0, 1) {}

void TRelationsModel::fillFieldBoxes()
{
    for (int lead = 0; lead < kLeadCount; ++lead) {
        TFieldBox& box = boxes[static_cast<std::size_t>(lead)];
        // A filled box is left alone, so the checks made in it survive a second call.
        if (!box.fields.empty())
            continue;
        TStringList list;
        FieldCatalogue.FillFieldList(KindOfLead(static_cast<TLead>(lead)), false, false, false, true, list);
        for (int i = 0; i < list.count(); ++i) {
            box.fields.push_back(static_cast<const TField*>(list.objects(i)));
            box.captions.push_back(list.strings(i));
        }
        box.checked.assign(box.fields.size(), false);
        if (!box.checked.empty())
            box.checked[0] = true;
    }
}

void TRelationsModel::collect()
{
    relations = BuildRelations();
    collected = true;
}

void TRelationsModel::clearRelations()
{
    relations.clear();
    collected = false;
    m_rowRelation.clear();
    cells.setRowCount(0);
    cells.setColCount(1);
    cells.setRowCount(1);
}

// Gives 0 when the relation lacks the lead kind, as with the holder of a key nobody holds. layout
// lists such relations after the named groups.
std::int32_t TRelationsModel::leadOf(const TRelation& r) const
{
    switch (lead) {
    case LeadPersons:
        return r.holder;
    case LeadCylinders:
        return r.cylinder;
    case LeadDoors:
        return r.door;
    case LeadKeys:
    default:
        return r.key;
    }
}

// Grid row 1 is index 0, so the header row yields -1 and null. The pointer leads into relations
// and ends with the next collect or clearRelations.
const TRelation* TRelationsModel::relationOfRow(int row) const
{
    const int index = row - 1;
    if (index < 0 || index >= static_cast<int>(m_rowRelation.size()) || row >= cells.rowCount())
        return nullptr;
    return &relations[static_cast<std::size_t>(m_rowRelation[static_cast<std::size_t>(index)])];
}

void TRelationsModel::layout(TLead newLead)
{
    lead = newLead;
    const TGridUpdate update(cells);
    cells.setRowCount(0);
    cells.setColCount(1);
    cells.setRowCount(1);
    cells.setFixedCols(0);
    cells.setFixedRows(1);
    m_rowRelation.clear();
    nameColumn = -1;
    if (relations.empty())
        return;

    TFieldBox& leadBox = boxes[static_cast<std::size_t>(lead)];
    leadBox.visible = true;
    if (!leadBox.checked.empty() &&
        std::none_of(leadBox.checked.begin(), leadBox.checked.end(), [](bool c) { return c; }))
        leadBox.checked[0] = true;

    std::vector<const TField*> columns;
    for (TLead boxLead : kBoxOrder[static_cast<std::size_t>(lead)]) {
        const TFieldBox& box = boxes[static_cast<std::size_t>(boxLead)];
        if (boxLead != lead && !box.visible)
            continue;
        // Takes the first box after the lead whose first field is checked; the columns gathered so
        // far give its position. With two key fields checked and the first person field next,
        // nameColumn becomes 2. It cannot become 0, the column that sortLeadGroupsByColumn
        // refuses.
        if (boxLead != lead && nameColumn < 0 && !box.checked.empty() && box.checked[0] && !columns.empty())
            nameColumn = static_cast<int>(columns.size());
        for (std::size_t i = 0; i < box.fields.size(); ++i)
            if (box.checked[i])
                columns.push_back(box.fields[i]);
    }
    if (columns.empty())
        return;
    const int colCount = static_cast<int>(columns.size());
    cells.setColCount(colCount);
    for (int col = 0; col < colCount; ++col)
        cells.setCell(col, 0, blankPlusTrimRight(TField::GetCaption(columns[static_cast<std::size_t>(col)], false)));

    // Lead records by display name (case-insensitive); of equal names the higher id first.
    TItemList leadList;
    MainDB->listIdsOfClass(KindOfLead(lead), leadList);
    std::vector<std::pair<std::string, std::int32_t>> leads;
    for (TItemValue value : leadList) {
        const auto id = static_cast<std::int32_t>(value);
        leads.emplace_back(MainDB->getDisplayName(id), id);
    }
    std::sort(leads.begin(), leads.end(), [](const auto& a, const auto& b) {
        const int c = compareIgnoringAsciiCase(a.first, b.first);
        return c != 0 ? c < 0 : a.second > b.second;
    });

    // The relations of each lead record in list order, so that every relation is visited once.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> byLead;
    // Clears the marks of an earlier layout, which would otherwise keep these relations out of the
    // list.
    for (std::size_t i = 0; i < relations.size(); ++i) {
        relations[i].listed = false;
        byLead[leadOf(relations[i])].push_back(i);
    }
    // Room for the longest case, every relation on its own row below the header; the surplus is
    // cut off at the end.
    cells.setRowCount(static_cast<int>(relations.size()) + 1);
    int next = 1;
    // The kept rows of the run of equal first cells that ends above the next row, by the hash of their cells: a
    // new row is repeated when it equals one of them.
    std::unordered_multimap<std::size_t, int> run;
    // The row is already written when it is tested. With rows A|x, A|y, A|x the third is repeated;
    // had a row starting with B come between, the run would have been cleared and the last A|x
    // kept.
    auto isRepeated = [&](int row) {
        const std::vector<std::string> mine = cells.rowTexts(row);
        if (row == 1 || cells.cell(0, row - 1) != mine[0])
            run.clear();
        const std::size_t h = hashOfRow(mine);
        const auto [from, to] = run.equal_range(h);
        for (auto it = from; it != to; ++it)
            if (cells.rowTexts(it->second) == mine)
                return true;
        run.emplace(h, row);
        return false;
    };
    // Writes the relation into row next and moves on only if the row is kept. A repeated row
    // leaves next where it is, so the following relation overwrites its cells, object and index.
    auto fillRow = [&](std::size_t index) {
        TRelation& r = relations[index];
        TIdsByKind set{};
        set[kKindKey] = r.key;
        set[kKindCylinder] = r.cylinder;
        set[kKindDoor] = r.door;
        set[kKindPerson] = r.holder;
        for (int col = 0; col < colCount; ++col)
            cells.setCell(col, next,
                          blankPlusTrimRight(TField::ValueFromRecordSet(columns[static_cast<std::size_t>(col)], &set)));
        cells.setObject(0, next, static_cast<TGridObject>(index) + 1);
        // Marked even when the row turns out repeated, or the closing pass over the unlisted
        // relations would try it again.
        r.listed = true;
        if (static_cast<int>(m_rowRelation.size()) < next)
            m_rowRelation.resize(static_cast<std::size_t>(next));
        m_rowRelation[static_cast<std::size_t>(next - 1)] = static_cast<int>(index);
        if (!isRepeated(next))
            ++next;
    };
    for (const auto& [name, id] : leads)
        if (const auto group = byLead.find(id); group != byLead.end())
            for (std::size_t i : group->second)
                if (!relations[i].listed)
                    fillRow(i);
    // What is left has lead id 0 or an id missing from leads; it follows in the order of
    // relations.
    for (std::size_t i = 0; i < relations.size(); ++i)
        if (!relations[i].listed)
            fillRow(i);
    m_rowRelation.resize(static_cast<std::size_t>(next - 1));
    if (next == 1) {
        cells.setRowCount(1);
        return;
    }
    cells.setRowCount(next);
    if (nameColumn > 0)
        sortLeadGroupsByColumn(nameColumn);
    cells.setRow(1);
}

void TRelationsModel::sortLeadGroupsByColumn(int col)
{
    if (col <= 0 || col >= cells.colCount())
        return;
    const TGridUpdate update(cells);
    int first = 1;
    while (first < cells.rowCount()) {
        const TRelation* r = relationOfRow(first);
        if (!r)
            break;
        // Groups go by the lead's id, not its text, so two persons of the same name keep separate
        // blocks.
        const std::int32_t group = leadOf(*r);
        int last = first;
        while (last + 1 < cells.rowCount() && relationOfRow(last + 1) && leadOf(*relationOfRow(last + 1)) == group)
            ++last;
        struct TRowCopy {
            std::vector<std::string> texts;
            TGridObject object;
            int relation;
        };
        // The rows are copied first because the sorted block is written back over them.
        std::vector<TRowCopy> block;
        for (int row = first; row <= last; ++row)
            block.push_back(
                {cells.rowTexts(row), cells.object(0, row), m_rowRelation[static_cast<std::size_t>(row - 1)]});
        // Stable, so rows with equal text in the column keep the order they had.
        std::stable_sort(block.begin(), block.end(), [col](const TRowCopy& a, const TRowCopy& b) {
            return compareIgnoringAsciiCase(a.texts[static_cast<std::size_t>(col)],
                                            b.texts[static_cast<std::size_t>(col)]) < 0;
        });
        for (int row = first; row <= last; ++row) {
            const TRowCopy& copy = block[static_cast<std::size_t>(row - first)];
            for (int c = 0; c < cells.colCount(); ++c)
                cells.setCell(c, row, copy.texts[static_cast<std::size_t>(c)]);
            // Object and index travel with the texts, so that relationOfRow still finds the right
            // relation.
            cells.setObject(0, row, copy.object);
            m_rowRelation[static_cast<std::size_t>(row - 1)] = copy.relation;
        }
        first = last + 1;
    }
}

} // namespace relations
