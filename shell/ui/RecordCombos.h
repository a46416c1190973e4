#pragma once
// The id conventions of choice boxes: an entry's object is a record id or a number; 0 is "-" (none) or the
// "all buildings" entry, 1001 a building's own locking system, 1 to 500 the named locking systems, and
// kAllEntry the "all" entry of a filter.
#include "shell/ui/ComboHelpers.h"

#include <QtGlobal>

class QComboBox;

inline constexpr qint64 kNoneEntry = 0;
inline constexpr qint64 kOwnKeySystem = 1001;
inline constexpr qint64 kAllEntry = 2147483647;

// 0 without combo; the selected object (the default for the "own locking system" entry); without a selection
// kAllEntry when the combo begins with it, else 0.
qint64 ComboSelectedId(const QComboBox* combo, qint64 defaultId);
// Selects the entry of the id; a building's own locking system (1001 and above) falls back to the "own" entry,
// anything else missing to the first entry.
void ComboSelectId(QComboBox* combo, qint64 id);
// Replaces the items and keeps the selected id where the new items still carry it, else selects the first.
void AssignComboItemsKeepSelection(QComboBox* combo, const TComboEntries* list);
// Clears and refills the combo, selecting the previously selected object again, else the first entry.
void RefillComboKeepObject(QComboBox* combo, const TComboEntries* list);
