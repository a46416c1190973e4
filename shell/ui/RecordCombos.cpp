/*
 * Fills choice boxes and carries the selection over a refill. Lists from the store become entries
 * through comboEntriesOf and go to one of the refill routines, which read the old selection before
 * they clear the box. Record boxes find the selection again by the number stored with the entry,
 * boxes of distinct values by text, and the fixed choices by position.
 */
#include "shell/ui/RecordCombos.h"

#include "foundation/ItemListUnit.h"
#include "foundation/StringList.h"
#include "shell/KeySystemList.h"
#include "shell/ui/ControlLooks.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/MiniDBUnit.h"
#include "store/RecordLookups.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace
{

// An entry without data and an index out of range both give 0, the same number as the "-" entry,
// so callers check the index first where the difference matters.
qint64 objectAt(const QComboBox* combo, int index)
{
    return combo->itemData(index).toLongLong();
}

int indexOf(const QComboBox* combo, qint64 object)
{
    for (int i = 0; i < combo->count(); ++i)
        if (objectAt(combo, i) == object)
            return i;
    return -1;
}

void fill(QComboBox* combo, const TComboEntries& list)
{
    for (const TComboEntry& entry : list)
        addComboEntry(combo, entry.text, entry.object);
}

// Replaces the items with nothing selected and no signal on the way; the caller's choice then is the one change a
// listener sees. A filter box refilled by clear and fill passed through its first entry ("all") and back, and a list
// that follows the box refilled twice for nothing.
void refillQuietly(QComboBox* combo, const TComboEntries& list)
{
    const QSignalBlocker quiet(combo);
    combo->clear();
    fill(combo, list);
    combo->setCurrentIndex(-1);
}

// While this is null, FillTemplateCombo leaves its box empty.
TTemplateListFiller gTemplateFiller = nullptr;

// Replaces the items by the values; the previous text stays selected when it is among them, else the first.
void assignValues(QComboBox* combo, const TStringList& values)
{
    const QString previous = combo->currentText();
    combo->clear();
    fill(combo, comboEntriesOf(values));
    // MatchFixedString compares the whole text without regard to case, so a value whose capitals
    // changed is still found. An empty previous text is not searched for and leads to the first
    // entry.
    const int found = previous.isEmpty() ? -1 : combo->findText(previous, Qt::MatchFixedString);
    combo->setCurrentIndex(found >= 0 ? found : (combo->count() > 0 ? 0 : -1));
}

void fillDistinct(QComboBox* combo, void (*values)(TStringList&), const std::string& allEntry)
{
    if (!combo)
        return;
    TStringList list;
    values(list);
    if (!allEntry.empty()) {
        // Sorting is switched off so that the "all" text can stand at position 0, whatever its
        // place in the alphabet.
        list.setSorted(false);
        (void)list.insert(0, allEntry);
    }
    assignValues(combo, list);
}

} // namespace

qint64 ComboSelectedId(const QComboBox* combo, qint64 defaultId)
{
    if (!combo)
        return 0;
    const int index = combo->currentIndex();
    if (index >= 0) {
        const qint64 object = objectAt(combo, index);
        // With defaultId 5 the "own" entry yields 5. A caller that wants to find the entry itself
        // again passes kOwnKeySystem as the default.
        return object == kOwnKeySystem ? defaultId : object;
    }
    return combo->count() > 0 && objectAt(combo, 0) == kAllEntry ? kAllEntry : 0;
}

void ComboSelectId(QComboBox* combo, qint64 id)
{
    if (!combo || combo->count() == 0)
        return;
    if (id == 0) {
        combo->setCurrentIndex(0);
        return;
    }
    int index = indexOf(combo, id);
    // Index 0 counts as not found here. With the entries 0, 1001 and 3, the id 1207 gives -1 from
    // the first search and then index 1, the "own" entry; the id 7 is below 1001, stays at -1 and
    // ends at index 0.
    if (index <= 0 && id >= kOwnKeySystem) {
        const int own = indexOf(combo, kOwnKeySystem);
        if (own >= 0)
            index = own;
    }
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

void AssignComboItemsKeepSelection(QComboBox* combo, const TComboEntries* list)
{
    // A null or empty list leaves the box as it is, whereas RefillComboKeepObject empties it.
    if (!combo || !list || list->isEmpty())
        return;
    // Must be read before the refill. A box without a selection moves to "all" when the new list
    // begins with it; otherwise the default 1001 makes the "own" entry return its own number, so
    // it can be found again.
    const qint64 keep = combo->currentIndex() < 0 && list->first().object == kAllEntry
                            ? kAllEntry
                            : ComboSelectedId(combo, kOwnKeySystem);
    refillQuietly(combo, *list);
    if (!ComboSelectObjectOrIndex(combo, keep, false))
        combo->setCurrentIndex(0);
}

void RefillComboKeepObject(QComboBox* combo, const TComboEntries* list)
{
    if (!combo)
        return;
    const int index = combo->currentIndex();
    // Without a selection 0 is remembered, which finds a "-" entry if the new list has one.
    const qint64 remembered = index >= 0 ? objectAt(combo, index) : 0;
    if (!list || list->isEmpty()) {
        combo->clear();
        return;
    }
    refillQuietly(combo, *list);
    const int found = indexOf(combo, remembered);
    combo->setCurrentIndex(found >= 0 ? found : 0);
}

TComboEntries comboEntriesOf(const TStringList& list)
{
    TComboEntries entries;
    entries.reserve(list.count());
    // The object pointer of a line carries a number, not an address, so it is converted and never
    // followed.
    for (const TStringList::Item& item : list.items())
        entries.append(
            {QString::fromStdString(item.text), static_cast<qint64>(reinterpret_cast<std::intptr_t>(item.object))});
    return entries;
}

void FillKeySystemCombo(QComboBox* combo, bool withNone)
{
    if (!combo)
        return;
    const TComboEntries entries = comboEntriesOf(*KeySystemChoiceList(withNone));
    AssignComboItemsKeepSelection(combo, &entries);
    // The call above returns early for an empty list; a box that still has old entries but no
    // selection is caught here.
    if (combo->currentIndex() < 0 && combo->count() > 0)
        combo->setCurrentIndex(0);
}

void FillComboWithItems(QComboBox* combo, const TItemList* ids, bool withNone, std::int32_t currentId)
{
    if (!combo || !ids)
        return;
    // currentId goes into the list as well as into the selection, so a record that is no longer
    // active can still be shown as the current one.
    const TComboEntries entries = comboEntriesOf(*RecordChoiceList(ids, withNone, currentId));
    AssignComboItems(combo, &entries, currentId);
    ShrinkFontToFit(combo);
}

void FillComboWithClass(QComboBox* combo, std::uint8_t kind, std::int32_t currentId)
{
    if (!combo || !MainDB)
        return;
    const std::unique_ptr<TItemList> ids = MainDB->newIdListOfClass(kind);
    FillComboWithItems(combo, ids.get(), true, currentId);
}

void FillComboWithBuildings(QComboBox* combo, std::int32_t currentId, std::int32_t keySystem)
{
    if (!combo)
        return;
    TItemList ids;
    BuildingsOfKeySystem(keySystem, ids);
    FillComboWithItems(combo, &ids, true, currentId);
}

void FillAreaCombo(QComboBox* combo)
{
    // An empty "all" text means that no such entry is put in front.
    fillDistinct(combo, &FillAreaList, {});
}

void FillComboWithDistinctValues(QComboBox* combo, bool withAll)
{
    fillDistinct(combo, &FillDepartmentList, withAll ? CoreText(144) : std::string());
}

void FillFirmCombo(QComboBox* combo, bool withAll)
{
    fillDistinct(combo, &FillFirmList, withAll ? ListText(267) : std::string());
}

void FillChoiceCombo(QComboBox* combo, bool withFirst)
{
    if (!combo)
        return;
    // The selection is kept by position, so it holds its meaning only while withFirst stays the
    // same: index 1 is "yes" with the first entry and "no" without it.
    const int index = combo->currentIndex();
    combo->clear();
    if (withFirst)
        addComboEntry(combo, QString::fromStdString(ListText(268)), 0);
    addComboEntry(combo, QString::fromStdString(ListText(269)), 1);
    addComboEntry(combo, QString::fromStdString(ListText(270)), 2);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
}

void setTemplateListFiller(TTemplateListFiller filler)
{
    gTemplateFiller = filler;
}

void FillTemplateCombo(QComboBox* combo, int documentKind, const std::string& filter, qint64 selectId)
{
    if (!combo)
        return;
    // Read before clear() drops the selection. An id given by the caller takes precedence over the
    // selected template.
    if (selectId == 0)
        selectId = combo->currentIndex() >= 0 ? objectAt(combo, combo->currentIndex()) : 0;
    TStringList templates;
    if (gTemplateFiller)
        gTemplateFiller(documentKind, filter, templates);
    combo->clear();
    fill(combo, comboEntriesOf(templates));
    const int found = indexOf(combo, selectId);
    combo->setCurrentIndex(found >= 0 ? found : (combo->count() > 0 ? 0 : -1));
}
