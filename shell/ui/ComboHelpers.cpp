/*
 * Entries are matched by the number kept in their item data, not by text or position, and the
 * first match in display order wins. AssignComboItems compares the wanted entries with the present
 * ones first, so an unchanged combo box is not rebuilt, and then selects through the same lookup.
 * The functions that take a control accept null and then do nothing or give an empty answer.
 */
#include "shell/ui/ComboHelpers.h"

#include "shell/ui/ControlLooks.h"

#include <QComboBox>
#include <QListWidget>

namespace
{

// Callers check combo for null first. An entry added without data reads as 0, so a search for 0
// finds it too.
int indexOfObject(const QComboBox* combo, qint64 object)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toLongLong() == object)
            return i;
    return -1;
}

} // namespace

TComboEntries comboEntries(const QComboBox* combo)
{
    TComboEntries result;
    if (!combo)
        return result;
    for (int i = 0; i < combo->count(); ++i)
        result.append({combo->itemText(i), combo->itemData(i).toLongLong()});
    return result;
}

void addComboEntry(QComboBox* combo, const QString& text, qint64 object)
{
    if (combo)
        combo->addItem(text, QVariant::fromValue(object));
}

qint64 ComboSelectedObject(const QComboBox* combo, qint64 defaultObject)
{
    if (!combo || combo->currentIndex() < 0)
        return defaultObject;
    return combo->itemData(combo->currentIndex()).toLongLong();
}

bool ComboSelectObjectOrIndex(QComboBox* combo, qint64 object, bool shrink)
{
    if (!combo)
        return false;
    const int index = indexOfObject(combo, object);
    if (index < 0)
        return false;
    if (combo->currentIndex() != index)
        combo->setCurrentIndex(index);
    if (shrink)
        ShrinkFontToFit(combo);
    return true;
}

// When neither the object nor the index fits, the selection stays as it is; index -1 means no
// fallback.
void ComboSelectObject(QComboBox* combo, qint64 object, int index)
{
    if (!combo)
        return;
    const int found = indexOfObject(combo, object);
    if (found >= 0)
        combo->setCurrentIndex(found);
    else if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

bool ListBoxSelectObject(QListWidget* list, qint64 object)
{
    if (!list)
        return false;
    const int current = list->currentRow();
    // A row can stay current after clearSelection, so being current is not enough to count as
    // selected.
    if (current >= 0 && list->item(current)->isSelected() &&
        list->item(current)->data(Qt::UserRole).toLongLong() == object)
        return true;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toLongLong() == object) {
            list->setCurrentRow(i);
            return true;
        }
    // An unknown object clears the selection, but 0 leaves it alone.
    if (object != 0)
        list->clearSelection();
    return false;
}

bool StringListsEqual(const TComboEntries& a, const TComboEntries& b)
{
    return &a == &b || a == b;
}

void AssignComboItems(QComboBox* combo, const TComboEntries* list, qint64 object)
{
    if (!combo)
        return;
    if (!list) {
        ComboSelectObject(combo, object, -1);
        return;
    }
    const bool same = StringListsEqual(*list, comboEntries(combo));
    // The current entry's object has to be read before clear() loses it.
    if (object == kKeepSelection) {
        if (same)
            return;
        if (combo->currentIndex() < 0)
            object = kKeepSelection; // nothing was selected: nothing to select again
        else
            object = combo->itemData(combo->currentIndex()).toLongLong();
    }
    if (!same) {
        // addItem selects the first entry of an empty combo box, hence the -1 afterwards; the
        // blocker hides these passing changes and ends before the final selection, which does
        // signal. Example: 10, 20 with 20 selected becomes 20, 30; object 20 is kept and the index
        // goes from -1 to 0.
        const QSignalBlocker block(combo);
        combo->clear();
        for (const TComboEntry& e : *list)
            addComboEntry(combo, e.text, e.object);
        combo->setCurrentIndex(-1);
    }
    const int index = object == kKeepSelection ? -1 : indexOfObject(combo, object);
    if (index >= 0)
        combo->setCurrentIndex(index);
}
