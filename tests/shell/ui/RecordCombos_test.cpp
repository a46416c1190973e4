/*
 * Checks how combo boxes that carry record ids choose, report and keep their selection. The tests
 * fill a real QComboBox from entry lists, set a starting index, call one helper and compare the
 * resulting index, id or text. Special ids for "none", "own" and "all" share the list with
 * ordinary record ids, so much of the checking concerns the fallbacks between them.
 */
#include "shell/ui/RecordCombos.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace
{

// The tests rely on the positions: 0 is none, 1 the own entry, 2 and 3 the systems with ids 3 and
// 12.
TComboEntries keySystemEntries()
{
    return {{"-", kNoneEntry}, {"eigene Anlage", kOwnKeySystem}, {"Hauptanlage", 3}, {"Nebenanlage", 12}};
}

void fillCombo(QComboBox& combo, const TComboEntries& entries)
{
    combo.clear();
    for (const TComboEntry& e : entries)
        addComboEntry(&combo, e.text, e.object);
}

TEST(RecordCombos, SelectIdFollowsTheIdConventions)
{
    QComboBox combo;
    fillCombo(combo, keySystemEntries());
    struct Case {
        qint64 id;
        int index;
    };
    const Case cases[] = {
        {12, 3},            // a named locking system
        {0, 0},             // none
        {1005, 1},          // building 4's own locking system falls back to the "own" entry
        {1001, 1}, {77, 0}, // unknown: the first entry
    };
    for (const Case& c : cases) {
        // No case expects index 2, so a call that leaves the selection alone fails.
        combo.setCurrentIndex(2);
        ComboSelectId(&combo, c.id);
        EXPECT_EQ(combo.currentIndex(), c.index) << c.id;
    }
    fillCombo(combo, {{"-", 0}, {"Haus A", 5}});
    ComboSelectId(&combo, 1005); // no "own" entry either: the first
    EXPECT_EQ(combo.currentIndex(), 0);
    ComboSelectId(nullptr, 3);
}

TEST(RecordCombos, SelectedIdAnswersTheDefaultForTheOwnEntry)
{
    EXPECT_EQ(ComboSelectedId(nullptr, 9), 0);
    QComboBox combo;
    fillCombo(combo, keySystemEntries());
    combo.setCurrentIndex(1);
    // The own entry stands for no particular id, so the caller's default is returned in its place.
    EXPECT_EQ(ComboSelectedId(&combo, 1009), 1009);
    combo.setCurrentIndex(3);
    EXPECT_EQ(ComboSelectedId(&combo, 1009), 12);
    combo.setCurrentIndex(-1);
    EXPECT_EQ(ComboSelectedId(&combo, 1009), 0);
    fillCombo(combo, {{"alle", kAllEntry}, {"Hauptanlage", 3}});
    combo.setCurrentIndex(-1);
    // Without a selection the answer is 0, unless the list has an "all" entry, which then counts
    // as chosen.
    EXPECT_EQ(ComboSelectedId(&combo, 1009), kAllEntry);
}

TEST(RecordCombos, RefillsKeepTheSelectedObject)
{
    QComboBox combo;
    fillCombo(combo, keySystemEntries());
    combo.setCurrentIndex(3); // 12
    const TComboEntries reordered = {{"-", 0}, {"Nebenanlage", 12}, {"Zentral", 40}};
    // The selection follows the object, not the position: 12 moves from index 3 to index 1. An
    // object that is gone falls back to the first entry.
    AssignComboItemsKeepSelection(&combo, &reordered);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Nebenanlage"));
    const TComboEntries without = {{"-", 0}, {"Zentral", 40}};
    AssignComboItemsKeepSelection(&combo, &without);
    EXPECT_EQ(combo.currentIndex(), 0);
    const TComboEntries empty;
    AssignComboItemsKeepSelection(&combo, &empty); // nothing changes
    EXPECT_EQ(combo.count(), 2);

    // A filter without a selection keeps its "all" entry.
    fillCombo(combo, {{"alle", kAllEntry}, {"Hauptanlage", 3}});
    combo.setCurrentIndex(-1);
    const TComboEntries filter = {{"alle", kAllEntry}, {"Zentral", 40}, {"Hauptanlage", 3}};
    AssignComboItemsKeepSelection(&combo, &filter);
    EXPECT_EQ(combo.currentIndex(), 0);

    combo.setCurrentIndex(2); // 3
    const TComboEntries buildings = {{"alle", 0}, {"Haus A", 3}};
    // Only the object counts here: 3 is found again under a different text. Unlike
    // AssignComboItemsKeepSelection, this call lets an empty list clear the combo.
    RefillComboKeepObject(&combo, &buildings);
    EXPECT_EQ(combo.currentIndex(), 1);
    RefillComboKeepObject(&combo, &empty);
    EXPECT_EQ(combo.count(), 0);
}

} // namespace
