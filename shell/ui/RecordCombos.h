#pragma once
// The id conventions of choice boxes: an entry's object is a record id or a number; 0 is "-" (none) or the
// "all buildings" entry, 1001 a building's own locking system, 1 to 500 the named locking systems, and
// kAllEntry the "all" entry of a filter.
#include "shell/ui/ComboHelpers.h"

#include <QtGlobal>

#include <cstdint>
#include <string>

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

class TItemList;
class TStringList;

// The lines of a string list as combo entries (the line's object as number).
TComboEntries comboEntriesOf(const TStringList& list);

// The locking systems of KeySystemList (built when missing); without withNone no "-" entry. Keeps the selected
// id, else selects the first entry.
void FillKeySystemCombo(QComboBox* combo, bool withNone);
// The listed records that are active or currentId, by display name; withNone puts "-" first. The items are replaced
// only when they differ; currentId's entry is selected and the font shrunk until the text fits.
void FillComboWithItems(QComboBox* combo, const TItemList* ids, bool withNone, std::int32_t currentId);
// Every record of the kind (deleted ones only when current), with "-".
void FillComboWithClass(QComboBox* combo, std::uint8_t kind, std::int32_t currentId);
// The buildings of the locking system (all for 0), with "-".
void FillComboWithBuildings(QComboBox* combo, std::int32_t currentId, std::int32_t keySystem);

// Distinct values: the items become the sorted values; the first is selected unless the previous text is among them.
void FillAreaCombo(QComboBox* combo);
void FillComboWithDistinctValues(QComboBox* combo, bool withAll); // departments; withAll: "alle Abteilungen" first
void FillFirmCombo(QComboBox* combo, bool withAll);
// The fixed choices "any" (only withFirst), "yes", "no".
void FillChoiceCombo(QComboBox* combo, bool withFirst);

// The print templates of a document kind, provided by the document output.
using TTemplateListFiller = void (*)(int documentKind, const std::string& filter, TStringList& list);
void setTemplateListFiller(TTemplateListFiller filler);
// selectId 0 keeps the selected template; the entry with selectId is selected, else the first.
void FillTemplateCombo(QComboBox* combo, int documentKind, const std::string& filter, qint64 selectId);
