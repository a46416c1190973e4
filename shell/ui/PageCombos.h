#pragma once
// The locking-system combos and the list filters of the record pages. Each page registers its combos when it makes
// them; the builds below fill every registered combo that still exists and skip the others.
class QComboBox;

enum class TPageCombo {
    KeySystem,       // the record's locking system (buildings, doors, keys, cylinders, groups)
    KeySystemFilter, // the list's locking-system filter (keys, cylinders, doors, groups, cabinets)
    BuildingFilter,  // the list's building filter (keys, cylinders, doors, key holders)
};

void RegisterPageCombo(int page, TPageCombo role, QComboBox* combo);
// Null when none is registered or it is gone.
QComboBox* PageCombo(int page, TPageCombo role);

// Rebuilds KeySystemList and gives the locking systems to the registered combos and filters, keeping selections.
void BuildKeySystemList();
// The buildings the user may see, with "alle Gebäude", to the building filters; the doors and key-holder filters
// also get "ohne Gebäude-Zuordnung".
void RefreshBuildingFilters();
