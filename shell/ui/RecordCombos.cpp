#include "shell/ui/RecordCombos.h"

#include <QComboBox>

namespace {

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

} // namespace

qint64 ComboSelectedId(const QComboBox* combo, qint64 defaultId)
{
    if (!combo)
        return 0;
    const int index = combo->currentIndex();
    if (index >= 0) {
        const qint64 object = objectAt(combo, index);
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
    if (index <= 0 && id >= kOwnKeySystem) {
        const int own = indexOf(combo, kOwnKeySystem);
        if (own >= 0)
            index = own;
    }
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

void AssignComboItemsKeepSelection(QComboBox* combo, const TComboEntries* list)
{
    if (!combo || !list || list->isEmpty())
        return;
    const qint64 keep = combo->currentIndex() < 0 && list->first().object == kAllEntry
                            ? kAllEntry
                            : ComboSelectedId(combo, kOwnKeySystem);
    combo->clear();
    fill(combo, *list);
    if (!ComboSelectObjectOrIndex(combo, keep, false))
        combo->setCurrentIndex(0);
}

void RefillComboKeepObject(QComboBox* combo, const TComboEntries* list)
{
    if (!combo)
        return;
    const int index = combo->currentIndex();
    const qint64 remembered = index >= 0 ? objectAt(combo, index) : 0;
    combo->clear();
    if (!list || list->isEmpty())
        return;
    fill(combo, *list);
    const int found = indexOf(combo, remembered);
    combo->setCurrentIndex(found >= 0 ? found : 0);
}
