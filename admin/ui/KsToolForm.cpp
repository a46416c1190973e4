#include "admin/ui/KsToolForm.h"

#include "admin/KsToolUnit.h"
#include "admin/SpecialDeleteUnit.h"
#include "admin/ToolKinds.h"
#include "foundation/MessagePump.h"
#include "foundation/StringList.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/KeySystemList.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ModalHelpers.h"
#include "store/CoreGlobals.h"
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

QPointer<TKsToolForm> g_ksTool;
QPointer<TCabinetToolForm> g_cabinetTool;

void fillCombo(QComboBox* combo, const TStringList& list)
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

QLabel* label(QWidget* parent, const char* name, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}

QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

TKsToolForm::TKsToolForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("KsToolForm");
    setWindowTitle(QStringLiteral("Schließanlagen-Zuordnungen ändern"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(label(this, "Label1", "bisher"), 0, 0);
    KsOldCombo = namedCombo(this, "KsOldCombo");
    grid->addWidget(KsOldCombo, 0, 1);
    grid->addWidget(label(this, "Label2", "Ziel"), 1, 0);
    KsNewCombo = namedCombo(this, "KsNewCombo");
    grid->addWidget(KsNewCombo, 1, 1);
    layout->addLayout(grid);
    ChangeBtn = new QPushButton(QStringLiteral("Umstellen"), this);
    ChangeBtn->setObjectName("ChangeBtn");
    EscBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    EscBtn->setObjectName("EscBtn");
    layout->addLayout(buttonRow(ChangeBtn, EscBtn));
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { ChangeBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(2); });
    (void)lngRegisterForm(this);
}

void TKsToolForm::FillKsToolCombos()
{
    const std::unique_ptr<TStringList> systems = KeySystemChoiceList(true);
    fillCombo(KsOldCombo, *systems);
    fillCombo(KsNewCombo, *systems);
}

void TKsToolForm::ChangeBtnClick()
{
    const auto oldNumber = static_cast<std::int32_t>(ComboSelectedObject(KsOldCombo, 0));
    const auto newNumber = static_cast<std::int32_t>(ComboSelectedObject(KsNewCombo, 0));
    ChangeBtn->setEnabled(false);
    ProcessMessagesCounted();
    const bool changed = ChangeKeySystemCommand(oldNumber, newNumber, this);
    ChangeBtn->setEnabled(true);
    if (changed)
        done(1);
}

TCabinetToolForm::TCabinetToolForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("CabinetToolForm");
    setWindowTitle(QStringLiteral("Schlüssel und Schlüsselschränke"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(this, "Label3", "Alle Schlüssel einer Schließanlage zu einem Schlüsselschrank zuordnen."));
    auto* grid = new QGridLayout;
    grid->addWidget(label(this, "Label1", "Schließanlage"), 0, 0);
    KsCombo = namedCombo(this, "KsCombo");
    grid->addWidget(KsCombo, 0, 1);
    grid->addWidget(label(this, "Label2", "Schlüsselschrank"), 1, 0);
    CabCombo = namedCombo(this, "CabCombo");
    grid->addWidget(CabCombo, 1, 1);
    layout->addLayout(grid);
    OnlyOrphansCheck = new QCheckBox(QStringLiteral("nur Schlüssel, die noch keinem Schrank angehören"), this);
    OnlyOrphansCheck->setObjectName("OnlyOrphansCheck");
    OnlyOrphansCheck->setChecked(true);
    layout->addWidget(OnlyOrphansCheck);
    ChangeBtn = new QPushButton(QStringLiteral("Ausführen"), this);
    ChangeBtn->setObjectName("ChangeBtn");
    EscBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    EscBtn->setObjectName("EscBtn");
    layout->addLayout(buttonRow(ChangeBtn, EscBtn));
    connect(ChangeBtn, &QPushButton::clicked, this, [this] { ChangeBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(2); });
    (void)lngRegisterForm(this);
}

void TCabinetToolForm::FillCabinetToolCombos()
{
    const std::unique_ptr<TStringList> systems = KeySystemChoiceList(true);
    fillCombo(KsCombo, *systems);
    TStringList cabinets;
    if (MainDB && MainDB->isOpen())
        MainDB->fillStrings(cabinets, kKindCabinet);
    fillCombo(CabCombo, cabinets);
}

void TCabinetToolForm::ChangeBtnClick()
{
    const auto keySystem = static_cast<std::int32_t>(ComboSelectedObject(KsCombo, 0));
    const auto cabinet = static_cast<std::int32_t>(ComboSelectedObject(CabCombo, 0));
    ChangeBtn->setEnabled(false);
    ProcessMessagesCounted();
    const bool changed = AssignCabinetCommand(keySystem, cabinet, OnlyOrphansCheck->isChecked(), this);
    ChangeBtn->setEnabled(true);
    if (changed)
        done(1);
}

TKsToolForm* ksToolForm()
{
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
    return ShowModalTracked(form) == 1;
}

bool ShowCabinetTool()
{
    if (AnyRightDenied({UserCanEditSystems, UserCanEditKeys}))
        return false;
    TCabinetToolForm* form = cabinetToolForm();
    form->FillCabinetToolCombos();
    return ShowModalTracked(form) == 1;
}
