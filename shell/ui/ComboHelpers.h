#pragma once
// Combo boxes and list boxes whose entries carry an object, usually a record id (kept in Qt::UserRole).
#include <QList>
#include <QString>

class QComboBox;
class QListWidget;

struct TComboEntry {
    QString text;
    qint64 object = 0;
    bool operator==(const TComboEntry&) const = default;
};
using TComboEntries = QList<TComboEntry>;

// AssignComboItems: keep whatever is selected now.
inline constexpr qint64 kKeepSelection = 2147483646;

TComboEntries comboEntries(const QComboBox* combo);
void addComboEntry(QComboBox* combo, const QString& text, qint64 object);

qint64 ComboSelectedObject(const QComboBox* combo, qint64 defaultObject);
// False when no entry carries the object; with shrink the font is then fitted to the text.
bool ComboSelectObjectOrIndex(QComboBox* combo, qint64 object, bool shrink);
// The entry with the object, else the entry at the index when there is one.
void ComboSelectObject(QComboBox* combo, qint64 object, int index);
bool ListBoxSelectObject(QListWidget* list, qint64 object);
bool StringListsEqual(const TComboEntries& a, const TComboEntries& b);
// Replaces the entries only when they differ; selects the object's entry (kKeepSelection: the current one).
void AssignComboItems(QComboBox* combo, const TComboEntries* list, qint64 object);
