#pragma once
// Record lists and check lists of the views, refilled from a search combo's phrase. Entries carry the record id in
// Qt::UserRole. While a refill replaces the search combo's items it sets the combo's "Tag" property to 1 (and
// blocks its signals), so the view's change handler does not start another search.
#include "foundation/WaitPanelUnit.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>

class QComboBox;
class QListWidget;
class TItemList;

// Set to true on a list box whose items have variable heights: groups of keys or cylinders with the same text
// before the tab are then separated by a taller item when the kind sorts by locking number.
inline constexpr char kVariableItemHeights[] = "variableItemHeights";

// Refills the list with the ids that pass the search (FilterItemsBySearch), keeping the selected record and the
// combo's text and caret; the combo's items become the quick-filter words. A cancelled search changes nothing. With
// a progress, the search and, for a shown list, the measuring of the lines report to it; the list's layout then finds
// them measured.
void RefillItemListBox(QListWidget* list, std::uint8_t kind, const TItemList* ids, QComboBox* search, bool wholeText,
                       bool keyMode, std::int32_t keySystem, const std::int32_t* cancelCounter,
                       const TWorkProgress& progress = {});
// Refills a check list of the kind's records: the linked ones checked, with showUnchecked the others unchecked
// (ComposeCheckList); the search combo counts only while it is not hidden.
void RefillItemCheckListBox(QListWidget* list, std::uint8_t kind, const TItemList* linkedIds, QComboBox* search,
                            bool showUnchecked, bool keyMode, std::int32_t excludeId, std::int32_t keySystem,
                            std::int32_t building);
// Brings the id list in line with the check marks: checked records missing from it are appended, unchecked ones
// deleted; items without a record id are left alone. Makes the list when there is none.
void CheckListToList(const QListWidget* list, std::unique_ptr<TItemList>& ids);
