#include "shell/ui/ItemListBoxes.h"

#include "foundation/ItemListUnit.h"
#include "foundation/StringList.h"
#include "tables/ListSearch.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/PaintHelpers.h"
#include "shell/ui/RecordCombos.h"
#include "store/ListSorting.h"

#include <QAbstractItemModel>
#include <QAnyStringView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>
#include <QStringView>
#include <QUtf8StringView>
#include <QVariant>

#include <vector>

namespace
{

// The search's share of a fill's progress, in hundredths; measuring the lines takes the rest.
constexpr int kSearchShare = 50;

qint64 selectedObject(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toLongLong() : 0;
}

void windowColour(QListWidget* list)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, list->style()->standardPalette().color(QPalette::Base));
    list->setPalette(palette);
}

QStringView headOf(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return QStringView(text).left(tab < 0 ? text.size() : tab);
}

// Items after which the text before the tab changes get 7/4 of the normal height.
void separateGroups(QListWidget* list)
{
    const int normal = list->fontMetrics().height() + 2;
    const int tall = normal / 4 * 7;
    for (int i = 0; i + 1 < list->count(); ++i)
        if (headOf(list->item(i)->text()) != headOf(list->item(i + 1)->text()))
            list->item(i)->setSizeHint(QSize(list->viewport()->width(), tall));
}

// Replaces the search combo's items by the words, keeping what the user typed.
void refillSearchCombo(QComboBox* search, const TComboEntries& words)
{
    search->setProperty("Tag", 1);
    {
        const QSignalBlocker block(search);
        const QString previous = search->currentText();
        const int previousIndex = search->currentIndex();
        const int caret = search->lineEdit() ? search->lineEdit()->cursorPosition() : 0;
        search->setUpdatesEnabled(false);
        search->clear();
        for (const TComboEntry& word : words)
            addComboEntry(search, word.text, word.object);
        search->setCurrentIndex(-1);
        if (previousIndex > 0)
            search->setCurrentIndex(search->findText(previous, Qt::MatchFixedString));
        if (search->isEditable()) {
            search->setEditText(previous);
            search->lineEdit()->setCursorPosition(caret);
        }
        search->setUpdatesEnabled(true);
    }
    search->setProperty("Tag", 0);
}

bool sameWords(const QComboBox* search, const TComboEntries& words)
{
    if (search->count() != words.size())
        return false;
    for (int i = 0; i < words.size(); ++i)
        if (search->itemText(i) != words[i].text)
            return false;
    return true;
}

QListWidgetItem* newItem(const QString& text, qint64 id)
{
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QVariant::fromValue(id));
    return item;
}

// Writes the lines into the list's items, making or deleting items only for the difference in number: a refill (F5,
// the next letter of a search) lists mostly the lines it listed, and making and deleting an item per line was a
// third of a fill. Only what differs is written, without a signal per item; the caller lays the view out anew.
// What the list had selected is deselected first, as emptying the list did.
void rewriteLines(QListWidget* list, const TStringList& lines, bool mayHaveGaps)
{
    // A record list has no check boxes (the toolkit's items are checkable by default).
    static const Qt::ItemFlags flags = QListWidgetItem().flags() & ~Qt::ItemIsUserCheckable;
    list->selectionModel()->clear();
    list->setSortingEnabled(false);
    const int count = lines.count();
    if (list->count() > count)
        list->model()->removeRows(count, list->count() - count);
    else if (list->count() < count) {
        // New items are made with their texts: setting each text afterwards costs a change notice per item.
        QStringList texts;
        texts.reserve(count - list->count());
        for (int row = list->count(); row < count; ++row)
            texts.push_back(QString::fromUtf8(lines[row].data(), static_cast<qsizetype>(lines[row].size())));
        list->insertItems(list->count(), texts);
    }
    const QSignalBlocker quiet(list->model());
    for (int row = 0; row < count; ++row) {
        QListWidgetItem* item = list->item(row);
        const std::string& text = lines[row];
        const QUtf8StringView utf8(text.data(), static_cast<qsizetype>(text.size()));
        if (!QAnyStringView::equal(item->text(), utf8))
            item->setText(utf8.toString());
        const qint64 id = lines.objectInt(row);
        const QVariant held = item->data(Qt::UserRole);
        if (!held.isValid() || held.toLongLong() != id)
            item->setData(Qt::UserRole, QVariant::fromValue(id));
        if (item->flags() != flags)
            item->setFlags(flags);
        // The group separators are set anew below; an item without a size hint is measured.
        if (mayHaveGaps && item->data(Qt::SizeHintRole).isValid())
            item->setData(Qt::SizeHintRole, QVariant());
    }
}

// Selects the remembered record's line again; looks in the lines rather than in the items' data.
void selectLineOf(QListWidget* list, const TStringList& lines, qint64 remembered)
{
    for (int row = 0; row < lines.count(); ++row)
        if (lines.objectInt(row) == remembered) {
            list->setCurrentRow(row);
            return;
        }
    if (remembered != 0)
        list->clearSelection();
}

} // namespace

void RefillItemListBox(QListWidget* list, std::uint8_t kind, const TItemList* ids, QComboBox* search, bool wholeText,
                       bool keyMode, std::int32_t keySystem, const std::int32_t* cancelCounter,
                       const TWorkProgress& progress)
{
    if (!list)
        return;
    // The search lets messages run: the list or the combo may be gone afterwards.
    const QPointer<QListWidget> guard(list);
    const QPointer<QComboBox> searchGuard(search);
    const bool wasEnabled = list->isEnabled();
    if (wasEnabled)
        list->setEnabled(false);
    const qint64 remembered = selectedObject(list);
    const std::string phrase = search ? search->currentText().toStdString() : std::string();
    const std::unique_ptr<TStringList> words = search ? std::make_unique<TStringList>() : nullptr;

    const std::int32_t fillsBefore = cancelCounter ? *cancelCounter : 0;
    std::unique_ptr<TStringList> result =
        FilterItemsBySearch(kind, ids, phrase, false, wholeText, keyMode, keySystem, cancelCounter, words.get(),
                            partOfProgress(progress, 0, kSearchShare));
    if (!guard)
        return;

    // The view lays a shown list out right after the fill, measuring every line's width, which cannot report: done
    // here, the bar moves while it runs. A hidden list is laid out when it shows.
    const auto* rows = qobject_cast<const TCheckListDelegate*>(list->itemDelegate());
    if (rows && result && progress && list->isVisible()) {
        std::vector<QString> texts;
        texts.reserve(static_cast<std::size_t>(result->count()));
        for (int row = 0; row < result->count(); ++row)
            texts.push_back(QString::fromStdString((*result)[row]));
        rows->measureTexts(texts, partOfProgress(progress, kSearchShare, 100));
        if (!guard)
            return;
        // The bar lets messages run: a newer fill started meanwhile replaces this one, as during the search.
        if (cancelCounter && *cancelCounter != fillsBefore)
            result.reset();
    }

    if (!result) {
        windowColour(list);
        if (wasEnabled)
            list->setEnabled(true);
        return;
    }

    list->setUpdatesEnabled(false);
    windowColour(list);
    const bool variableHeights = list->property(kVariableItemHeights).toBool();
    rewriteLines(list, *result, variableHeights);
    if ((kind == 4 || kind == 6) && KindSortMode[kind] == 2 && variableHeights) {
        const QSignalBlocker quiet(list->model());
        separateGroups(list);
    }
    // The view lays the lines out anew, as after emptying the list.
    list->reset();
    list->setUpdatesEnabled(true);

    if (searchGuard && words)
        refillSearchCombo(searchGuard, comboEntriesOf(*words));
    selectLineOf(list, *result, remembered);
    if (wasEnabled)
        list->setEnabled(true);
}

void RefillItemCheckListBox(QListWidget* list, std::uint8_t kind, const TItemList* linkedIds, QComboBox* search,
                            bool showUnchecked, bool keyMode, std::int32_t excludeId, std::int32_t keySystem,
                            std::int32_t building)
{
    if (!list)
        return;
    const bool wasEnabled = list->isEnabled();
    if (wasEnabled)
        list->setEnabled(false);
    const std::string phrase = search && !search->isHidden() ? search->currentText().toStdString() : std::string();
    const qint64 remembered = selectedObject(list);

    const TCheckListContent content =
        ComposeCheckList(kind, linkedIds, phrase, showUnchecked, keyMode, excludeId, keySystem, building);
    list->setUpdatesEnabled(false);
    list->clear();
    for (const TCheckLine& line : content.lines) {
        QListWidgetItem* item = newItem(QString::fromStdString(line.text), line.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
        list->addItem(item);
    }
    list->setUpdatesEnabled(true);

    if (search) {
        const TComboEntries words = comboEntriesOf(*content.words);
        if (!sameWords(search, words)) {
            const bool searchEnabled = search->isEnabled();
            if (searchEnabled)
                search->setEnabled(false);
            refillSearchCombo(search, words);
            if (searchEnabled)
                search->setEnabled(true);
        }
    }
    ListBoxSelectObject(list, remembered);
    if (wasEnabled)
        list->setEnabled(true);
}

void CheckListToList(const QListWidget* list, std::unique_ptr<TItemList>& ids)
{
    if (!ids)
        ids = std::make_unique<TItemList>();
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const qint64 id = item->data(Qt::UserRole).toLongLong();
        if (id == 0)
            continue;
        const bool present = ids->indexOf(static_cast<TItemValue>(id)) >= 0;
        if (item->checkState() == Qt::Checked && !present)
            (void)ids->add(static_cast<TItemValue>(id));
        else if (item->checkState() != Qt::Checked && present)
            (void)ids->remove(static_cast<TItemValue>(id));
    }
}
