/*
 * Provides two modal tools that change many records at once: one moves records from one key system
 * to another, the other assigns the keys of a system to a cabinet. The Show functions check the
 * rights, refill the boxes and run the dialog. ChangeBtnClick reads the chosen numbers, runs the
 * matching command and closes with 1 only when something changed. Both dialogs are made once and
 * reused, so the lists are loaded at each opening, not in the constructors.
 */
#include "admin/ui/KsToolForm.h"

#include "admin/BulkChange.h"
#include "admin/KsToolUnit.h"
#include "admin/SpecialDeleteUnit.h"
#include "foundation/MessagePump.h"
#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/KeySystemList.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ModalHelpers.h"
#include "shell/ui/ShellWaitPanels.h"
#include "store/CoreGlobals.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace
{

// Both pointers turn null if their dialog is destroyed, and the accessors below then make a new
// one.
QPointer<TKsToolForm> g_ksTool;
QPointer<TCabinetToolForm> g_cabinetTool;

// Replaces the box's entries, keeping each string's number with its entry so that ChangeBtnClick
// can read a number instead of a text. The first entry is selected; an empty list leaves the box
// without a selection.
void fillToolCombo(QComboBox* combo, const TStringList& list)
{
    combo->clear();
    for (int i = 0; i < list.count(); ++i)
        addComboEntry(combo, QString::fromStdString(list.strings(i)), list.objectInt(i));
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

QComboBox* namedCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumWidth(220);
    return combo;
}

QLabel* toolLabel(QWidget* parent, const char* name, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}

// Two labelled choices, one above the other; the labels are "Label1" and "Label2".
QGridLayout* choicesGrid(QWidget* parent, const char* first, QComboBox* firstCombo, const char* second,
                         QComboBox* secondCombo)
{
    auto* grid = new QGridLayout;
    grid->addWidget(toolLabel(parent, "Label1", first), 0, 0);
    grid->addWidget(firstCombo, 0, 1);
    grid->addWidget(toolLabel(parent, "Label2", second), 1, 0);
    grid->addWidget(secondCombo, 1, 1);
    return grid;
}

// The form's action button and "Abbrechen" (result 2), right-aligned at its foot.
template <class Form> void addButtons(Form* form, QVBoxLayout* layout, const QString& action)
{
    // The two forms share no base class with these members, hence the template. A Form needs
    // public ChangeBtn and EscBtn pointers and a ChangeBtnClick method, and both pointers are set
    // only here.
    form->ChangeBtn = new QPushButton(action, form);
    form->ChangeBtn->setObjectName("ChangeBtn");
    form->EscBtn = new QPushButton(QStringLiteral("Abbrechen"), form);
    form->EscBtn->setObjectName("EscBtn");
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(form->ChangeBtn);
    row->addWidget(form->EscBtn);
    layout->addLayout(row);
    // Passing the form as context drops the connection when the form is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(form->ChangeBtn, &QPushButton::clicked, form, [form] { form->ChangeBtnClick(); });
    QObject::connect(form->EscBtn, &QPushButton::clicked, form, [form] { form->done(2); });
}

} // namespace

TKsToolForm::TKsToolForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("KsToolForm");
    setWindowTitle(QStringLiteral("Schließanlagen-Zuordnungen ändern"));
    auto* layout = new QVBoxLayout(this);
    KsOldCombo = namedCombo(this, "KsOldCombo");
    KsNewCombo = namedCombo(this, "KsNewCombo");
    layout->addLayout(choicesGrid(this, "bisher", KsOldCombo, "Ziel", KsNewCombo));
    addButtons(this, layout, QStringLiteral("Umstellen"));
    (void)lngRegisterForm(this);
}

void TKsToolForm::FillKsToolCombos()
{
    // One list serves both boxes, so old and new system start on the same entry, the first.
    const std::unique_ptr<TStringList> systems = KeySystemChoiceList(true);
    fillToolCombo(KsOldCombo, *systems);
    fillToolCombo(KsNewCombo, *systems);
}

void TKsToolForm::ChangeBtnClick()
{
    // Both numbers are read before messages are processed, so they stay as they were at the click.
    const auto oldNumber = static_cast<std::int32_t>(ComboSelectedObject(KsOldCombo, 0));
    const auto newNumber = static_cast<std::int32_t>(ComboSelectedObject(KsNewCombo, 0));
    // Disabled before the messages are processed; a second click waiting in the queue could
    // otherwise start the command again from inside this one.
    ChangeBtn->setEnabled(false);
    ProcessMessagesCounted();
    // The run's wait panel covers this window (the special-functions window behind it is hidden).
    const TBulkWaitWindow over([this] { return ShowPleaseWaitOn(this); });
    // The wait window object above lives to the end of this method and so spans the whole command.
    const bool changed = ChangeKeySystemCommand(oldNumber, newNumber, this);
    // Enabled again whatever the outcome, because the same form serves later openings. If nothing
    // changed, the dialog stays open for another choice.
    ChangeBtn->setEnabled(true);
    if (changed)
        done(1);
}

TCabinetToolForm::TCabinetToolForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("CabinetToolForm");
    setWindowTitle(QStringLiteral("Schlüssel und Schlüsselschränke"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        toolLabel(this, "Label3", "Alle Schlüssel einer Schließanlage zu einem Schlüsselschrank zuordnen."));
    KsCombo = namedCombo(this, "KsCombo");
    CabCombo = namedCombo(this, "CabCombo");
    layout->addLayout(choicesGrid(this, "Schließanlage", KsCombo, "Schlüsselschrank", CabCombo));
    OnlyOrphansCheck = new QCheckBox(QStringLiteral("nur Schlüssel, die noch keinem Schrank angehören"), this);
    OnlyOrphansCheck->setObjectName("OnlyOrphansCheck");
    // Set only here. The form is reused and the refill does not touch the box, so a later opening
    // shows the user's last setting.
    OnlyOrphansCheck->setChecked(true);
    layout->addWidget(OnlyOrphansCheck);
    addButtons(this, layout, QStringLiteral("Ausführen"));
    (void)lngRegisterForm(this);
}

void TCabinetToolForm::FillCabinetToolCombos()
{
    const std::unique_ptr<TStringList> systems = KeySystemChoiceList(true);
    fillToolCombo(KsCombo, *systems);
    TStringList cabinets;
    // Without an open database the cabinet list stays empty, and the box ends up with no
    // selection.
    if (MainDB && MainDB->isOpen())
        MainDB->fillStrings(cabinets, kKindCabinet);
    fillToolCombo(CabCombo, cabinets);
}

void TCabinetToolForm::ChangeBtnClick()
{
    const auto keySystem = static_cast<std::int32_t>(ComboSelectedObject(KsCombo, 0));
    const auto cabinet = static_cast<std::int32_t>(ComboSelectedObject(CabCombo, 0));
    // Same order as in the key system tool: lock the button, process messages, run, unlock.
    ChangeBtn->setEnabled(false);
    ProcessMessagesCounted();
    const TBulkWaitWindow over([this] { return ShowPleaseWaitOn(this); });
    const bool changed = AssignCabinetCommand(keySystem, cabinet, OnlyOrphansCheck->isChecked(), this);
    ChangeBtn->setEnabled(true);
    if (changed)
        done(1);
}

TKsToolForm* ksToolForm()
{
    // Made without a parent, so no other window takes the form down when it is destroyed.
    if (!g_ksTool)
        g_ksTool = new TKsToolForm(nullptr);
    return g_ksTool.data();
}

TCabinetToolForm* cabinetToolForm()
{
    if (!g_cabinetTool)
        g_cabinetTool = new TCabinetToolForm(nullptr);
    return g_cabinetTool.data();
}

bool ShowKsTool()
{
    if (AnyRightDenied({UserCanEditSystems}))
        return false;
    TKsToolForm* form = ksToolForm();
    form->FillKsToolCombos();
    // Only ChangeBtnClick ends the dialog with 1; cancelling gives another result and thus false.
    return ShowModalTracked(form) == 1;
}

bool ShowCabinetTool()
{
    // This tool needs two rights, since it changes keys; the key system tool asks only for the one
    // to edit systems.
    if (AnyRightDenied({UserCanEditSystems, UserCanEditKeys}))
        return false;
    TCabinetToolForm* form = cabinetToolForm();
    // Loads systems and cabinets anew, so entries added since the last opening appear. It also
    // puts both boxes back on their first entry.
    form->FillCabinetToolCombos();
    return ShowModalTracked(form) == 1;
}
