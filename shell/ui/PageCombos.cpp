/*
 * Holds a table of weak combo pointers by page and role, and fills those combos from freshly built
 * lists. Pages put their combos in first; a rebuild then looks each one up by page and role. A
 * combo registered after a rebuild gets nothing from it and waits for the next.
 */
#include "shell/ui/PageCombos.h"

#include "foundation/StringList.h"
#include "shell/KeySystemList.h"
#include "shell/ShellPages.h"
#include "shell/ui/RecordCombos.h"

#include <QComboBox>
#include <QPointer>

#include <array>
#include <initializer_list>

namespace
{

// Must cover every TPageCombo value, since a role becomes an index unchecked: BuildingFilter is 2,
// the last slot.
constexpr std::size_t kRoles = 3;

std::array<std::array<QPointer<QComboBox>, kRoles>, kPageCount>& registry()
{
    static std::array<std::array<QPointer<QComboBox>, kRoles>, kPageCount> combos;
    return combos;
}

void assignKeepingSelection(std::initializer_list<int> pages, TPageCombo role, const TStringList& list)
{
    const TComboEntries entries = comboEntriesOf(list);
    for (int page : pages)
        AssignComboItemsKeepSelection(PageCombo(page, role), &entries);
}

void refillKeepingObject(std::initializer_list<int> pages, const TStringList& list)
{
    const TComboEntries entries = comboEntriesOf(list);
    for (int page : pages)
        RefillComboKeepObject(PageCombo(page, TPageCombo::BuildingFilter), &entries);
}

} // namespace

void RegisterPageCombo(int page, TPageCombo role, QComboBox* combo)
{
    // A second combo for the same page and role replaces the first; a page outside the table is
    // ignored.
    if (page >= 0 && page < kPageCount)
        registry()[static_cast<std::size_t>(page)][static_cast<std::size_t>(role)] = combo;
}

QComboBox* PageCombo(int page, TPageCombo role)
{
    if (page < 0 || page >= kPageCount)
        return nullptr;
    return registry()[static_cast<std::size_t>(page)][static_cast<std::size_t>(role)].data();
}

void BuildKeySystemList()
{
    const TKeySystemChoices lists = BuildKeySystemLists();
    assignKeepingSelection({pgBuildings}, TPageCombo::KeySystem, *lists.buildingCombo);
    assignKeepingSelection({pgDoors}, TPageCombo::KeySystem, *lists.doorCombo);
    assignKeepingSelection({pgKeys, pgCylinders, pgGroups}, TPageCombo::KeySystem, *lists.recordCombo);
    // Cabinets take part only in this filter, while buildings have a record combo but no filter.
    assignKeepingSelection({pgKeys, pgCylinders, pgDoors, pgGroups, pgCabinets}, TPageCombo::KeySystemFilter,
                           *lists.filter);
}

void RefreshBuildingFilters()
{
    refillKeepingObject({pgKeys, pgCylinders}, *NewBuildingList(true, true));
    refillKeepingObject({pgDoors, pgPersons}, *BuildingFilterWithoutBuilding());
}
