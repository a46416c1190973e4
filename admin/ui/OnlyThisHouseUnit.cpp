/*
 * Narrows the list pages to one building: it asks which pages to restrict, then sets their filter
 * combos and refreshes them. ShowOnlyThisHouse drives everything, on a form that is made at first
 * use and kept, so the ticks of one call are the starting state of the next. KeySystemOfBuilding
 * runs before the dialog because its result decides whether the locking-system box can be ticked
 * at all. Each ticked box then goes through filterPage, which makes a page frame that does not
 * exist yet.
 */
#include "admin/ui/OnlyThisHouseUnit.h"

#include "admin/ui/OkCancelRow.h"

#include "foundation/ui/FormTranslator.h"
#include "shell/ShellPages.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/PageCombos.h"
#include "store/CoreGlobals.h"
#include "store/KeySystems.h"
#include "store/MiniDBUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// A QPointer turns null by itself when the form is deleted together with its parent window; the
// next ShowOnlyThisHouse then makes a new form.
QPointer<TOnlyThisHouseForm> g_houseForm;

QCheckBox* houseCheck(QWidget* parent, const char* name, const char* caption, bool checked)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

// Can still return null, when no frame exists and no callback is set or the callback makes none;
// filterPage tests for that.
IPageView* preparedPage(int page)
{
    if (!PageFrame(page) && pageCallbacks().createPageFrame)
        pageCallbacks().createPageFrame(page);
    return PageFrame(page);
}

// Selects the object in the page's filter (the first entry when it is not listed) and refreshes the page.
void filterPage(int page, TPageCombo role, std::int32_t object)
{
    IPageView* view = preparedPage(page);
    if (QComboBox* combo = PageCombo(page, role))
        ComboSelectObject(combo, object, 0);
    if (view)
        view->refresh();
}

} // namespace

TOnlyThisHouseForm::TOnlyThisHouseForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("OnlyThisHouseForm");
    setWindowTitle(QString::fromUtf8("Ansicht auf dieses Gebäude beschränken"));
    auto* layout = new QVBoxLayout(this);
    DoorsCheck = houseCheck(this, "DoorsCheck", "nur Türen von diesem Gebäude anzeigen", true);
    Keys2Check = houseCheck(this, "Keys2Check", "nur Schlüssel zu diesem Gebäude anzeigen", true);
    KeysystemCheck =
        houseCheck(this, "KeysystemCheck", "nur Schlüssel von der zugehörigen Schließanlage anzeigen", false);
    PersonsCheck =
        houseCheck(this, "PersonsCheck", "nur Personen anzeigen, die diesem Gebäude zugewiesen wurden", false);
    DontAskAgainCheck = houseCheck(this, "DontAskAgainCheck", "beim nächsten Mal nicht mehr nachfragen", false);
    for (QCheckBox* box : {DoorsCheck, Keys2Check, KeysystemCheck, PersonsCheck})
        layout->addWidget(box);
    layout->addSpacing(8);
    layout->addWidget(DontAskAgainCheck);
    addOkCancelRow(this, layout, OkBtn, EscBtn);
    // 1 is the result that lets ShowOnlyThisHouse go on; with 2, or the 0 that QDialog gives for
    // the Esc key, the pages stay as they are.
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(2); });
    (void)lngRegisterForm(this);
}

void TOnlyThisHouseForm::Defaults()
{
    DoorsCheck->setChecked(true);
    Keys2Check->setChecked(true);
    KeysystemCheck->setChecked(false);
    PersonsCheck->setChecked(false);
    DontAskAgainCheck->setChecked(false);
    m_keysystemRemembered = false;
    // On an enabled box the next EnableKeysystemCheck(true) restores nothing, so the tick cleared
    // above stays cleared.
    KeysystemCheck->setEnabled(true);
}

void TOnlyThisHouseForm::EnableKeysystemCheck(bool enable)
{
    if (!enable) {
        // Remembered only on the change from enabled to disabled. With two buildings without a
        // system in a row, the second call would otherwise store the false forced by the first,
        // and the user's tick would be lost.
        if (KeysystemCheck->isEnabled())
            m_keysystemRemembered = KeysystemCheck->isChecked();
        KeysystemCheck->setChecked(false);
        KeysystemCheck->setEnabled(false);
    } else if (!KeysystemCheck->isEnabled()) {
        KeysystemCheck->setChecked(m_keysystemRemembered);
        KeysystemCheck->setEnabled(true);
    }
}

TOnlyThisHouseForm* onlyThisHouseForm()
{
    return g_houseForm.data();
}

std::int32_t KeySystemOfBuilding(std::int32_t building)
{
    if (!MainDB || building == 0)
        return 0;
    const std::int32_t system = MainDB->getKeySystem(building);
    // The mark only says that the building has a system of its own; adding the id tells such
    // buildings apart: 7 gives 1008, 8 gives 1009.
    return system == kOwnKeySystemMark ? building + kOwnKeySystemMark : system;
}

void ShowOnlyThisHouse(std::int32_t building, bool alwaysAsk)
{
    if (building == 0)
        return;
    if (!g_houseForm)
        g_houseForm = new TOnlyThisHouseForm(QApplication::activeWindow());
    TOnlyThisHouseForm& form = *g_houseForm;
    const std::int32_t system = KeySystemOfBuilding(building);
    // Needed even when the dialog is skipped: it unticks the box for system 0, so the code below
    // does not filter by a system that does not exist.
    form.EnableKeysystemCheck(system != 0);
    if ((alwaysAsk || !form.DontAskAgainCheck->isChecked()) && ShowModalTracked(&form) != 1)
        return;
    if (form.DoorsCheck->isChecked())
        filterPage(pgDoors, TPageCombo::BuildingFilter, building);
    if (form.KeysystemCheck->isChecked()) {
        filterPage(pgKeys, TPageCombo::KeySystemFilter, system);
        filterPage(pgCylinders, TPageCombo::KeySystemFilter, system);
    }
    if (form.Keys2Check->isChecked()) {
        filterPage(pgKeys, TPageCombo::BuildingFilter, building);
        filterPage(pgCylinders, TPageCombo::BuildingFilter, building);
    }
    if (form.PersonsCheck->isChecked())
        filterPage(pgPersons, TPageCombo::BuildingFilter, building);
}

void OnlyThisHouseDefaults()
{
    // Without a form there is nothing to reset, since the constructor sets the same ticks as
    // Defaults.
    if (g_houseForm)
        g_houseForm->Defaults();
}
