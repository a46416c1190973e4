// The one-building view over the pages' registered filters: which filters each choice sets, the locking system of
// a building (its own system counted as building id + 1001), the system box of a building without one, Cancel,
// the question left out on a double click, and the defaults after a logout.
#include "tests/admin/AdminFixture.h"

#include "admin/ui/OnlyThisHouseUnit.h"
#include "shell/ShellPages.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/PageCombos.h"
#include "store/KeySystems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <map>
#include <memory>

namespace
{

using namespace admintest;

// The chosen boxes and the "don't ask again" state live outside this fixture and last from one
// showing to the next, so several tests call show twice and rely on what the first call left.
class OnlyThisHouseTest : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        North = named(2, "Nord");
        // The "ks" field holds the building's locking system: 2 names a system directly, 1001 in
        // Own stands for the building's own one, and Bare gets no value at all.
        db.setField(North, "ks", "2");
        Own = named(2, "Eigen");
        db.setField(Own, "ks", "1001");
        Bare = named(2, "Ohne");
        for (const auto& [page, role] : kFilters) {
            auto combo = std::make_unique<QComboBox>();
            addComboEntry(combo.get(), "alle", kAllEntryObject);
            // Every object a test expects to be selected needs an entry here: the three buildings,
            // system 2 of North and the own system of Own.
            for (const std::int32_t object : {North, Own, Bare, 2, Own + kOwnKeySystemMark})
                addComboEntry(combo.get(), QString::number(object), object);
            // Starting on "alle" lets a test recognise an untouched filter by kAllEntryObject.
            combo->setCurrentIndex(0);
            RegisterPageCombo(page, role, combo.get());
            // Moving the unique_ptr leaves the combo at its address, so the pointer just
            // registered stays valid.
            combos[{page, role}] = std::move(combo);
        }
        // Drops the choices an earlier test left behind.
        OnlyThisHouseDefaults();
    }
    void TearDown() override
    {
        // The registrations go before combos.clear() destroys the boxes, so no page keeps a
        // pointer to a deleted combo.
        for (const auto& [page, role] : kFilters)
            RegisterPageCombo(page, role, nullptr);
        combos.clear();
        AdminFixture::TearDown();
    }

    // Shows the view; the question (when asked) is answered with its OK or Esc button after change.
    bool show(std::int32_t building, bool alwaysAsk, bool ok,
              const std::function<void(TOnlyThisHouseForm&)>& change = {})
    {
        bool asked = false;
        // Queued before the view opens, so that it runs in the event loop of the open question. It
        // captures locals by reference and must therefore have run before show returns, asked or
        // not.
        QTimer::singleShot(0, [&] {
            TOnlyThisHouseForm* form = onlyThisHouseForm();
            // The form can outlive its showing, so visibility and not mere existence tells that a
            // question is open.
            if (!form || !form->isVisible())
                return;
            asked = true;
            if (change)
                change(*form);
            (ok ? form->OkBtn : form->EscBtn)->click();
        });
        ShowOnlyThisHouse(building, alwaysAsk);
        // A question not asked leaves the answer pending: it must not answer a later one.
        QCoreApplication::processEvents();
        // Tells whether the question appeared, not how it was answered: Cancel also gives true.
        return asked;
    }
    // Ask only for pairs listed in kFilters; for another one operator[] would insert an empty
    // pointer.
    qint64 selected(int page, TPageCombo role) { return ComboSelectedObject(combos[{page, role}].get(), -1); }

    // Doors and persons have a building filter only, keys and cylinders a system filter as well.
    static constexpr std::pair<int, TPageCombo> kFilters[] = {
        {pgDoors, TPageCombo::BuildingFilter},      {pgKeys, TPageCombo::BuildingFilter},
        {pgKeys, TPageCombo::KeySystemFilter},      {pgCylinders, TPageCombo::BuildingFilter},
        {pgCylinders, TPageCombo::KeySystemFilter}, {pgPersons, TPageCombo::BuildingFilter},
    };
    std::map<std::pair<int, TPageCombo>, std::unique_ptr<QComboBox>> combos;
    std::int32_t North = 0, Own = 0, Bare = 0;
};

TEST_F(OnlyThisHouseTest, TheDefaultsFilterDoorsKeysAndCylindersByTheBuilding)
{
    ASSERT_TRUE(show(North, true, true));
    EXPECT_EQ(selected(pgDoors, TPageCombo::BuildingFilter), North);
    EXPECT_EQ(selected(pgKeys, TPageCombo::BuildingFilter), North);
    EXPECT_EQ(selected(pgCylinders, TPageCombo::BuildingFilter), North);
    EXPECT_EQ(selected(pgKeys, TPageCombo::KeySystemFilter), kAllEntryObject);
    EXPECT_EQ(selected(pgPersons, TPageCombo::BuildingFilter), kAllEntryObject);
}

TEST_F(OnlyThisHouseTest, TheSystemAndPersonsChoicesFilterByTheBuildingsSystemAndItsPersons)
{
    ASSERT_TRUE(show(North, true, true, [](TOnlyThisHouseForm& f) {
        f.KeysystemCheck->setChecked(true);
        f.PersonsCheck->setChecked(true);
    }));
    EXPECT_EQ(selected(pgKeys, TPageCombo::KeySystemFilter), 2);
    EXPECT_EQ(selected(pgCylinders, TPageCombo::KeySystemFilter), 2);
    EXPECT_EQ(selected(pgPersons, TPageCombo::BuildingFilter), North);
    // No box is touched here: the system choice made for North carries over. The stored 1001 of
    // Own must come out as its id plus kOwnKeySystemMark, not as system 1001.
    ASSERT_TRUE(show(Own, true, true));
    EXPECT_EQ(selected(pgKeys, TPageCombo::KeySystemFilter), Own + kOwnKeySystemMark) << "the building's own system";
    EXPECT_EQ(KeySystemOfBuilding(Own), Own + kOwnKeySystemMark);
}

TEST_F(OnlyThisHouseTest, ABuildingWithoutSystemDisablesTheSystemBoxAndTheNextGetsItsStateBack)
{
    ASSERT_TRUE(show(North, true, true, [](TOnlyThisHouseForm& f) { f.KeysystemCheck->setChecked(true); }));
    // Both start as true, the opposite of what Bare must show, so the checks below cannot pass on
    // untouched values.
    bool enabled = true, checked = true;
    ASSERT_TRUE(show(Bare, true, true, [&](TOnlyThisHouseForm& f) {
        enabled = f.KeysystemCheck->isEnabled();
        checked = f.KeysystemCheck->isChecked();
    }));
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(checked);
    // Nothing ticks the box again; its tick from the first showing has to survive the disabled,
    // unticked state shown for Bare.
    ASSERT_TRUE(show(North, true, true, [&](TOnlyThisHouseForm& f) {
        enabled = f.KeysystemCheck->isEnabled();
        checked = f.KeysystemCheck->isChecked();
    }));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(checked);
}

TEST_F(OnlyThisHouseTest, CancelChangesNoFilter)
{
    // With OK the same call would set three filters to North, as the defaults test shows.
    ASSERT_TRUE(show(North, true, false));
    for (const auto& [page, role] : kFilters)
        EXPECT_EQ(selected(page, role), kAllEntryObject);
}

TEST_F(OnlyThisHouseTest, NotAskingAgainAppliesTheLastChoicesOnADoubleClickUntilTheLogout)
{
    // Doors off and persons on both differ from the defaults, so the filters after the double
    // click show which choices were applied.
    ASSERT_TRUE(show(North, true, true, [](TOnlyThisHouseForm& f) {
        f.DoorsCheck->setChecked(false);
        f.PersonsCheck->setChecked(true);
        f.DontAskAgainCheck->setChecked(true);
    }));
    EXPECT_FALSE(show(Bare, false, true)) << "a double click no longer asks";
    EXPECT_EQ(selected(pgPersons, TPageCombo::BuildingFilter), Bare);
    EXPECT_EQ(selected(pgDoors, TPageCombo::BuildingFilter), kAllEntryObject);
    EXPECT_TRUE(show(Bare, true, false)) << "the menu command still asks";
    // Resets the boxes along with the question: doors, unticked above, filter by North again at
    // the end.
    OnlyThisHouseDefaults();
    EXPECT_TRUE(show(North, false, true)) << "after the logout the question comes back";
    EXPECT_EQ(selected(pgDoors, TPageCombo::BuildingFilter), North);
}

TEST_F(OnlyThisHouseTest, BuildingZeroDoesNothing)
{
    // Even with alwaysAsk set, building 0 opens no question.
    EXPECT_FALSE(show(0, true, true));
    for (const auto& [page, role] : kFilters)
        EXPECT_EQ(selected(page, role), kAllEntryObject);
}

} // namespace
