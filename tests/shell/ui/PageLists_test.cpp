// The pages' combos, filters and list boxes filled from the record lists, and the page-control binding.
#include "shell/ui/ItemListBoxes.h"
#include "shell/ui/PageAccess.h"
#include "shell/ui/PageCombos.h"
#include "shell/ui/RecordCombos.h"

#include "store/CoreModelTestSupport.h"

#include "foundation/ItemListUnit.h"
#include "foundation/MessagePump.h"
#include "shell/KeySystemList.h"
#include "shell/ShellPages.h"
#include "store/CoreGlobals.h"
#include "store/CoreWords.h"
#include "store/KeySystems.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// The largest signed 32-bit value, which the filters carry as the data of their "show everything"
// choice. It is 64 bits wide here to compare with toLongLong() and is cast down where a list
// refill takes it.
constexpr qint64 kAll = 2147483647;

QStringList textsOf(const QComboBox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << combo.itemText(i);
    return out;
}

QStringList textsOf(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// What a record list's line carries, to compare a refilled list with one filled once.
struct TShownLine {
    QString text;
    qint64 id = 0;
    Qt::ItemFlags flags;
    // Lines without a gap have an invalid size hint, so comparing hints also reveals a gap left
    // over from an earlier fill.
    QSize hint;
    bool operator==(const TShownLine&) const = default;
};

// Copies the contents and leaves out the item pointers, so lines of two different list boxes can
// compare equal.
std::vector<TShownLine> shownLines(const QListWidget& list)
{
    std::vector<TShownLine> out;
    for (int i = 0; i < list.count(); ++i) {
        const QListWidgetItem* item = list.item(i);
        out.push_back({item->text(), item->data(Qt::UserRole).toLongLong(), item->flags(), item->sizeHint()});
    }
    return out;
}

// Puts the document kind into the first caption, so a test can see which kind was asked for. The
// numbers 4 and 7 are the values by which a template is selected.
void twoTemplates(int documentKind, const std::string&, TStringList& list)
{
    list.addObjectInt("Ausgabe " + std::to_string(documentKind), 4);
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the "c" of "ckgabe" would be read as part of \xBC.
    list.addObjectInt("R\xC3\xBC"
                      "ckgabe",
                      7);
}

class PageListsTest : public CoreModelTest
{
protected:
    void SetUp() override
    {
        CoreModelTest::SetUp();
        resetSession();
        KeySystemList.reset();
        // The header value has to be written before LoadKeySystemNames runs, since these three
        // names are what the combos are expected to show afterwards.
        db.setHeaderValue("KeysystemNames", "Nord,Ost,West");
        LoadKeySystemNames();
    }
    void TearDown() override
    {
        // The registered combos are locals of the tests and no longer exist here. Clearing the
        // three roles used on every page lets the next test start with nothing registered.
        for (int page = 0; page < kPageCount; ++page)
            for (TPageCombo role : {TPageCombo::KeySystem, TPageCombo::KeySystemFilter, TPageCombo::BuildingFilter})
                RegisterPageCombo(page, role, nullptr);
        KeySystemList.reset();
        resetSession();
        // The cancel test installs its own pump and does not remove it, so it is taken out here.
        setMessagePump(nullptr);
        CoreModelTest::TearDown();
    }
    // An empty combo has no current data and therefore gives 0.
    static qint64 selected(const QComboBox& combo) { return combo.currentData().toLongLong(); }
};

TEST_F(PageListsTest, LockingSystemsReachTheRegisteredCombosAndKeepTheirSelection)
{
    QComboBox buildingSystem;
    QComboBox keysFilter;
    QComboBox cylinderSystem;
    auto doorSystem = std::make_unique<QComboBox>();
    RegisterPageCombo(pgBuildings, TPageCombo::KeySystem, &buildingSystem);
    RegisterPageCombo(pgKeys, TPageCombo::KeySystemFilter, &keysFilter);
    RegisterPageCombo(pgCylinders, TPageCombo::KeySystem, &cylinderSystem);
    // Held by pointer so it can be destroyed while its registration still stands, before the lists
    // are built.
    RegisterPageCombo(pgDoors, TPageCombo::KeySystem, doorSystem.get());
    doorSystem.reset(); // a page's combo that is gone is skipped

    BuildKeySystemList();
    // The building page offers "eigene Anlage" in addition to the named systems, while the
    // cylinder page below gets only "-" and the names.
    EXPECT_EQ(textsOf(buildingSystem), (QStringList{"-", "eigene Anlage", "Nord", "Ost", "West"}));
    EXPECT_EQ(textsOf(cylinderSystem), (QStringList{"-", "Nord", "Ost", "West"}));
    EXPECT_EQ(keysFilter.count(), 5);
    EXPECT_EQ(selected(keysFilter), kAll); // a new filter shows everything
    EXPECT_EQ(PageCombo(pgDoors, TPageCombo::KeySystem), nullptr);

    buildingSystem.setCurrentIndex(1);
    // Chosen by text because the next build adds "Haus A" ahead of "Nord", which moves "Ost" down
    // by one. The selection has to follow the entry and not its index.
    keysFilter.setCurrentIndex(keysFilter.findText("Ost"));
    const std::int32_t house = named(2, "Haus A");
    // With this number the building counts as a locking system of its own: the cylinder combo then
    // lists "Haus A", and the building combo stands on 1001.
    db.setField(house, "ks", "1001");
    BuildKeySystemList();
    EXPECT_EQ(selected(buildingSystem), 1001);
    EXPECT_EQ(keysFilter.currentText(), "Ost");
    EXPECT_EQ(textsOf(cylinderSystem), (QStringList{"-", "Haus A", "Nord", "Ost", "West"}));

    QComboBox plain;
    // With false the "-" entry is left out, so index 0 is already a real system.
    FillKeySystemCombo(&plain, false);
    EXPECT_EQ(textsOf(plain), (QStringList{"Haus A", "Nord", "Ost", "West"}));
    EXPECT_EQ(plain.currentIndex(), 0);
}

TEST_F(PageListsTest, BuildingFiltersKeepTheChosenBuilding)
{
    const std::int32_t a = named(2, "Haus A");
    QComboBox keysFilter;
    QComboBox doorsFilter;
    RegisterPageCombo(pgKeys, TPageCombo::BuildingFilter, &keysFilter);
    RegisterPageCombo(pgDoors, TPageCombo::BuildingFilter, &doorsFilter);
    RefreshBuildingFilters();
    EXPECT_EQ(textsOf(keysFilter), (QStringList{"alle Geb\u00e4ude", "Haus A"}));
    EXPECT_EQ(textsOf(doorsFilter), (QStringList{"alle Geb\u00e4ude", "ohne Geb\u00e4ude-Zuordnung", "Haus A"}));

    // Index 1 means different things here: "Haus A" in the keys filter, but "ohne
    // Gebäude-Zuordnung" in the doors filter, which has one more fixed entry.
    keysFilter.setCurrentIndex(1);
    doorsFilter.setCurrentIndex(1);
    (void)named(2, "Haus 0");
    RefreshBuildingFilters();
    // "Haus 0" is new and sorts before "Haus A", so keeping index 1 would now select the wrong
    // building. The choice is found again by record id.
    EXPECT_EQ(selected(keysFilter), a);
    // This filter stood on an entry that is no building, and after the refresh its value is the
    // one for everything.
    EXPECT_EQ(selected(doorsFilter), kAll);
    EXPECT_EQ(keysFilter.count(), 3);
}

TEST_F(PageListsTest, RecordAndValueCombos)
{
    // Created in reverse order of name, so the expected "Haus A", "Haus B" shows sorting and not
    // the order of creation.
    const std::int32_t b = named(2, "Haus B");
    const std::int32_t a = named(2, "Haus A");
    QComboBox combo;
    FillComboWithClass(&combo, 2, b);
    EXPECT_EQ(textsOf(combo), (QStringList{"-", "Haus A", "Haus B"}));
    EXPECT_EQ(selected(combo), b);
    db.setField(a, "ks", "1001");
    FillComboWithBuildings(&combo, a, a + 1001);
    EXPECT_EQ(textsOf(combo), (QStringList{"-", "Haus A"}));
    EXPECT_EQ(selected(combo), a);

    const std::int32_t p1 = named(5, "Meier");
    const std::int32_t p2 = named(5, "Kurz");
    db.setField(p1, "Abt", "Einkauf");
    db.setField(p2, "Abt", "Bau");
    QComboBox departments;
    departments.setEditable(true);
    // Typed while the combo has no entries yet. The fill finds "Einkauf" among the values and
    // keeps it, although the first entry would be "alle Abteilungen".
    departments.setEditText("Einkauf");
    FillComboWithDistinctValues(&departments, true);
    EXPECT_EQ(textsOf(departments), (QStringList{"alle Abteilungen", "Bau", "Einkauf"}));
    EXPECT_EQ(departments.currentText(), "Einkauf");
    departments.setEditText("Verkauf"); // no longer among the values: the first entry
    // With false there is no "alle Abteilungen" entry, so the first entry is "Bau".
    FillComboWithDistinctValues(&departments, false);
    EXPECT_EQ(departments.currentText(), "Bau");

    QComboBox templates;
    // The filler is a global hook. It is set back to null after the template checks so that later
    // tests do not call it.
    setTemplateListFiller(&twoTemplates);
    FillTemplateCombo(&templates, 2, "", 7);
    EXPECT_EQ(templates.currentText(), "R\u00fcckgabe");
    FillTemplateCombo(&templates, 3, "", 0); // 0 keeps the template chosen
    EXPECT_EQ(templates.currentIndex(), 1);
    // The caption now carries kind 3, which shows that the list was really refilled while index 1
    // stayed selected.
    EXPECT_EQ(templates.itemText(0), "Ausgabe 3");
    setTemplateListFiller(nullptr);

    QComboBox choice;
    FillChoiceCombo(&choice, true);
    EXPECT_EQ(choice.count(), 3);
    // Fills the same combo a second time: a count of 2 instead of 5 shows that the old entries are
    // cleared first.
    FillChoiceCombo(&choice, false);
    EXPECT_EQ(choice.count(), 2);
}

TEST_F(PageListsTest, ListBoxRefillKeepsSelectionAndOffersQuickFilterWords)
{
    TItemList ids;
    std::vector<std::int32_t> made;
    for (const char* name : {"Tresor 2", "Schrank Nord", "Tresor 1", "Lager"})
        made.push_back(named(8, name));
    for (std::int32_t id : made)
        (void)ids.add(id);
    QListWidget list;
    QComboBox search;
    search.setEditable(true);
    RefillItemListBox(&list, 8, &ids, &search, false, true, static_cast<std::int32_t>(kAll), nullptr);
    EXPECT_EQ(textsOf(list), (QStringList{"Lager", "Schrank Nord", "Tresor 1", "Tresor 2"}));
    // "Tresor" is offered because two names share it. "Schrank" and "Lager" occur once each and
    // are not.
    EXPECT_EQ(textsOf(search), (QStringList{QString::fromStdString(ShowAllWord), "Tresor"}));
    EXPECT_EQ(search.property("Tag").toInt(), 0);
    EXPECT_TRUE(list.isEnabled());

    list.setCurrentRow(2); // Tresor 1
    // Part of a word in lower case is enough to match: "treso" leaves "Tresor 1" and "Tresor 2".
    search.setEditText("treso");
    search.lineEdit()->setCursorPosition(3);
    RefillItemListBox(&list, 8, &ids, &search, false, true, static_cast<std::int32_t>(kAll), nullptr);
    EXPECT_EQ(textsOf(list), (QStringList{"Tresor 1", "Tresor 2"}));
    // "Tresor 1" moved from row 2 to row 0 when the list was filtered, so the selection must be
    // restored by record id. made[2] is its id, as the third name created.
    EXPECT_EQ(list.currentItem()->data(Qt::UserRole).toLongLong(), made[2]);
    EXPECT_EQ(search.currentText(), "treso"); // what the user typed stays, caret included
    EXPECT_EQ(search.lineEdit()->cursorPosition(), 3);
}

TEST_F(PageListsTest, ListBoxRefillWritesIntoItsItemsWhatAListFilledOnceShows)
{
    std::vector<std::int32_t> made;
    TItemList all;
    for (const char* name : {"Tresor 2", "Schrank Nord", "Tresor 1", "Lager", "Keller"}) {
        made.push_back(named(8, name));
        (void)all.add(made.back());
    }
    TItemList some;
    (void)some.add(made[2]);
    (void)some.add(made[0]);
    // Passes no search combo and no counter, so these refills are neither filtered by text nor
    // cancelled.
    auto refill = [](QListWidget& box, const TItemList& ids) {
        RefillItemListBox(&box, 8, &ids, nullptr, false, true, static_cast<std::int32_t>(kAll), nullptr);
    };
    QListWidget list;
    refill(list, all);
    // Remembers the item addresses, since equal texts alone could not tell reused items from new
    // ones.
    std::vector<const QListWidgetItem*> items;
    for (int i = 0; i < list.count(); ++i)
        items.push_back(list.item(i));
    list.setCurrentRow(3); // Tresor 1

    // F5 on an unchanged list makes and deletes no item.
    refill(list, all);
    ASSERT_EQ(list.count(), 5);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.item(i), items[static_cast<std::size_t>(i)]) << i;
    ASSERT_NE(list.currentItem(), nullptr);
    EXPECT_TRUE(list.currentItem()->isSelected());
    EXPECT_EQ(list.currentItem()->data(Qt::UserRole).toLongLong(), made[2]);

    // Fewer lines, more again, a renamed record: each time what a list filled once shows, the selection kept.
    for (const TItemList* ids : {&some, &all, &all}) {
        // True only on the third pass: the first uses some, and on the second the list still holds
        // two lines. The rename thus meets a full list, where "Lager" becomes "Zentrale" and moves
        // from second to last place.
        if (ids == &all && list.count() == 5)
            db.setField(made[3], "n", "Zentrale");
        refill(list, *ids);
        // A new box in each pass serves as the reference, because it cannot carry anything over
        // from an earlier fill.
        QListWidget fresh;
        refill(fresh, *ids);
        EXPECT_EQ(shownLines(list), shownLines(fresh));
        ASSERT_NE(list.currentItem(), nullptr);
        EXPECT_EQ(list.currentItem()->data(Qt::UserRole).toLongLong(), made[2]);
    }
    EXPECT_EQ(textsOf(list), (QStringList{"Keller", "Schrank Nord", "Tresor 1", "Tresor 2", "Zentrale"}));
}

TEST_F(PageListsTest, KeysSortedByLockingNumberAreGroupedByTheirName)
{
    TItemList ids;
    for (const char* name : {"Haupt", "Neben", "Haupt"})
        (void)ids.add(inSystem(4, name, 1));
    QListWidget list;
    // The gaps are opt-in through this property. The box named plain gets the same ids and sort
    // mode without it and must show none.
    list.setProperty(kVariableItemHeights, true);
    KindSortMode[4] = 2;
    RefillItemListBox(&list, 4, &ids, nullptr, false, true, static_cast<std::int32_t>(kAll), nullptr);
    ASSERT_EQ(list.count(), 3);
    // The gap follows the last "Haupt": only there does the name change.
    EXPECT_GT(list.item(1)->sizeHint().height(), list.fontMetrics().height());
    EXPECT_FALSE(list.item(0)->sizeHint().isValid());
    EXPECT_FALSE(list.item(2)->sizeHint().isValid());

    QListWidget plain;
    RefillItemListBox(&plain, 4, &ids, nullptr, false, true, static_cast<std::int32_t>(kAll), nullptr);
    EXPECT_FALSE(plain.item(1)->sizeHint().isValid());

    // Sorted by name again, the refilled list loses its gap.
    KindSortMode[4] = 0;
    // The property is still set, so the sort mode alone decides here. Setting the mode back to 0
    // also restores the global for other tests.
    RefillItemListBox(&list, 4, &ids, nullptr, false, true, static_cast<std::int32_t>(kAll), nullptr);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_FALSE(list.item(i)->sizeHint().isValid()) << i;
}

// The refill is given the address of this counter. newerSearch, installed as the message pump,
// raises it while the refill is running, just as a newer search would, and that change cancels the
// refill.
std::int32_t gCounter = 0;
void newerSearch()
{
    ++gCounter;
}

TEST_F(PageListsTest, CancelledRefillLeavesTheListAsItWas)
{
    TItemList ids;
    (void)ids.add(named(8, "Lager"));
    QListWidget list;
    list.addItem("vorher");
    setMessagePump(&newerSearch);
    // The old line must survive, so a cancelled refill may leave the box neither empty nor half
    // filled.
    RefillItemListBox(&list, 8, &ids, nullptr, false, true, static_cast<std::int32_t>(kAll), &gCounter);
    EXPECT_EQ(textsOf(list), (QStringList{"vorher"}));
    // The box must also be enabled after a cancelled refill, or the user could no longer use it.
    EXPECT_TRUE(list.isEnabled());
}

TEST_F(PageListsTest, CheckListRefillAndBackToTheIdList)
{
    const std::int32_t a = inSystem(6, "Zylinder A", 2);
    const std::int32_t b = inSystem(6, "Zylinder B", 2);
    const std::int32_t c = inSystem(6, "Zylinder C", 2);
    TItemList linked;
    (void)linked.add(b);
    QListWidget list;
    QComboBox search;
    // All three cylinders are listed whether linked or not; the linked list only decides which of
    // them start checked.
    RefillItemCheckListBox(&list, 6, &linked, &search, true, false, 0, 2, 0);
    ASSERT_EQ(textsOf(list).size(), 3);
    EXPECT_EQ(list.item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(list.item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(textsOf(search), (QStringList{QString::fromStdString(ShowAllWord), "Zylinder"}));

    list.item(0)->setCheckState(Qt::Checked);   // a
    list.item(1)->setCheckState(Qt::Unchecked); // b
    list.addItem("ohne Datensatz");
    // Starts out null: CheckListToList creates the list on the first call and adds to the existing
    // one on the second.
    std::unique_ptr<TItemList> ids;
    CheckListToList(&list, ids);
    ASSERT_TRUE(ids);
    // Only a counts: b was unchecked, c was never checked, and the added line has neither a check
    // mark nor a record id.
    EXPECT_EQ(ids->count(), 1);
    EXPECT_EQ(ids->get(0), a);
    (void)ids->add(c);
    list.item(2)->setCheckState(Qt::Checked);
    // a and c are checked and both already stand in ids, so the count stays at 2.
    CheckListToList(&list, ids); // already listed: not twice
    EXPECT_EQ(ids->count(), 2);
}

TEST(PageAccess, BoundPageControlAnswersThePageCallbacks)
{
    QTabWidget tabs;
    // Tabs are added in page order, so a page constant is also the index of its tab. The checks
    // below rely on that.
    for (int page = 0; page < kPageCount; ++page)
        tabs.addTab(new QWidget, QString::number(page));
    EXPECT_EQ(PageControl(), nullptr);
    BindPageControl(&tabs);
    EXPECT_EQ(PageControl(), &tabs);
    TPageCallbacks& c = pageCallbacks();
    tabs.setCurrentIndex(pgDoors);
    EXPECT_EQ(c.currentPage(), pgDoors);
    EXPECT_EQ(CurrentPageItemClass(), 3);
    c.setTabVisible(pgHistory, false);
    EXPECT_FALSE(c.tabVisible(pgHistory));
    EXPECT_FALSE(c.tabVisible(40));
    c.setTabCaption(pgPersons, "Mitarbeiter");
    EXPECT_EQ(tabs.tabText(pgPersons), "Mitarbeiter");
    BindPageControl(nullptr);
    // c refers to the global callbacks, so this calls them after unbinding: the call must still
    // work and report no page. The next line then empties them for other tests.
    EXPECT_EQ(c.currentPage(), -1);
    pageCallbacks() = {};
}

} // namespace
