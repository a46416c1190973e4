/*
 * Collects one field operation (copy, move, remove or assign) for a kind of record, with an
 * optional condition, and hands it to RunFieldOperation. The click handlers only adjust the look
 * of the inputs and keep the two condition boxes apart; the inputs are read when OK is pressed.
 * One dialog object serves every call, so the entries of the last use are still there while it
 * exists.
 */
#include "admin/ui/DBAdminForm.h"

#include "admin/ui/OkCancelRow.h"

#include "admin/FieldOperations.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/ui/ComboHelpers.h"
#include "shell/ui/ModalHelpers.h"
#include "store/KindWords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{

constexpr int kLastKind = 22;
// An index, not a kind: the entries start with kind 1, so index 4 is kind 5, the number OkBtnClick
// passes to ComboSelectedObject.
constexpr int kPersonsEntry = 4;

// Becomes null by itself when the dialog is deleted, so dbAdminForm then creates a new one instead
// of returning a dangling pointer.
QPointer<TDBAdminForm> g_form;

QComboBox* editableCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    return combo;
}

QRadioButton* radio(QWidget* parent, const char* name, const char* text)
{
    auto* r = new QRadioButton(QString::fromUtf8(text), parent);
    r->setObjectName(name);
    return r;
}

QLabel* adminLabel(QWidget* parent, const char* text)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

// Window colour for a control in use, the parent's colour for one the operation ignores.
void setUsedLook(QWidget* control, bool used)
{
    QPalette palette = control->palette();
    // The colours come from the parent because an earlier call may have overwritten the control's
    // own base colour. The control stays enabled either way.
    const QPalette& parentPalette = control->parentWidget()->palette();
    palette.setColor(QPalette::Base,
                     used ? parentPalette.color(QPalette::Base) : parentPalette.color(QPalette::Window));
    control->setPalette(palette);
}

} // namespace

TDBAdminForm::TDBAdminForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("DBAdminForm");
    setWindowTitle(QStringLiteral("Database Admin"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(adminLabel(this, "Tabelle (Datensatzart)"), 0, 0);
    ClassCombo = new QComboBox(this);
    ClassCombo->setObjectName("ClassCombo");
    for (int kind = 1; kind <= kLastKind; ++kind)
        addComboEntry(ClassCombo, QString::fromStdString(ItemKindName(kind, false).Text), kind);
    ClassCombo->setCurrentIndex(kPersonsEntry);
    grid->addWidget(ClassCombo, 0, 1);
    grid->addWidget(adminLabel(this, "Feldbezeichnung Quelle"), 1, 0);
    SrcCombo = editableCombo(this, "SrcCombo");
    grid->addWidget(SrcCombo, 1, 1);
    grid->addWidget(adminLabel(this, "Feldbezeichnung Ziel"), 2, 0);
    DstCombo = editableCombo(this, "DstCombo");
    grid->addWidget(DstCombo, 2, 1);
    layout->addLayout(grid);

    CopyRadio = radio(this, "CopyRadio", "kopieren");
    MoveRadio = radio(this, "MoveRadio", "verschieben");
    DelRadio = radio(this, "DelRadio", "entfernen (Quelle)");
    SetRadio = radio(this, "SetRadio", "Wert zuweisen");
    MoveRadio->setChecked(true);
    layout->addWidget(CopyRadio);
    layout->addWidget(MoveRadio);
    layout->addWidget(DelRadio);
    auto* setRow = new QHBoxLayout;
    setRow->addWidget(SetRadio);
    SetValueEd = new QLineEdit(this);
    SetValueEd->setObjectName("SetValueEd");
    setRow->addWidget(SetValueEd, 1);
    layout->addLayout(setRow);

    auto* ifGrid = new QGridLayout;
    IfCheck = new QCheckBox(QStringLiteral("Wenn Feld ... ist"), this);
    IfCheck->setObjectName("IfCheck");
    IfNotCheck = new QCheckBox(QStringLiteral("Wenn Feld nicht ... ist"), this);
    IfNotCheck->setObjectName("IfNotCheck");
    IfCombo = editableCombo(this, "IfCombo");
    IfValueEd = new QLineEdit(this);
    IfValueEd->setObjectName("IfValueEd");
    ifGrid->addWidget(IfCheck, 0, 0);
    ifGrid->addWidget(IfNotCheck, 1, 0);
    // Field and value span both rows, as the two boxes share them: one asks for equal, the other
    // for different.
    ifGrid->addWidget(IfCombo, 0, 1, 2, 1);
    ifGrid->addWidget(IfValueEd, 0, 2, 2, 1);
    layout->addLayout(ifGrid);

    // Has to come before the connections below, which use OkBtn and EscBtn.
    addOkCancelRow(this, layout, OkBtn, EscBtn);

    // The clicked signal comes from the user and not from setChecked, so the handlers that untick
    // the other box do not set each other off.
    for (QRadioButton* r : {CopyRadio, MoveRadio, DelRadio, SetRadio})
        connect(r, &QRadioButton::clicked, this, [this] { RadioClick(); });
    connect(IfCheck, &QCheckBox::clicked, this, [this] { IfCheckClick(); });
    connect(IfNotCheck, &QCheckBox::clicked, this, [this] { IfNotCheckClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(2); });
    // The preset of MoveRadio sent no clicked signal, so the first look is set by hand.
    RadioClick();
    (void)lngRegisterForm(this);
}

// Copy and move use source and destination, remove only the source, assign the destination and the
// value. Only the colours change; text in an ignored input stays and still goes into the request.
void TDBAdminForm::RadioClick()
{
    setUsedLook(DstCombo, !DelRadio->isChecked());
    setUsedLook(SetValueEd, SetRadio->isChecked());
    setUsedLook(SrcCombo, !SetRadio->isChecked());
}

// At most one of the two boxes is ticked. Both may be off, and the request then has neither
// condition flag set.
void TDBAdminForm::IfCheckClick()
{
    if (IfCheck->isChecked())
        IfNotCheck->setChecked(false);
}

void TDBAdminForm::IfNotCheckClick()
{
    if (IfNotCheck->isChecked())
        IfCheck->setChecked(false);
}

void TDBAdminForm::OkBtnClick()
{
    TFieldOperationRequest request;
    request.kind = static_cast<std::uint8_t>(ComboSelectedObject(ClassCombo, 5));
    // Move is what remains when none of the other three buttons is checked.
    request.operation = CopyRadio->isChecked()  ? TFieldOperation::Copy
                        : DelRadio->isChecked() ? TFieldOperation::Remove
                        : SetRadio->isChecked() ? TFieldOperation::Assign
                                                : TFieldOperation::Move;
    request.source = SrcCombo->currentText().toStdString();
    request.destination = DstCombo->currentText().toStdString();
    request.value = SetValueEd->text().toStdString();
    request.ifEquals = IfCheck->isChecked();
    request.ifDiffers = IfNotCheck->isChecked();
    request.conditionField = IfCombo->currentText().toStdString();
    request.conditionValue = IfValueEd->text().toStdString();
    // Disabled during the run so that a second click cannot start the operation again. It must be
    // enabled afterwards in both cases, because the same dialog is shown again later.
    OkBtn->setEnabled(false);
    const bool ran = RunFieldOperation(request, this);
    OkBtn->setEnabled(true);
    // If the operation did not run, the dialog stays open with its entries, ready to be corrected
    // or cancelled.
    if (ran)
        done(1);
}

TDBAdminForm* dbAdminForm()
{
    // Created without a parent, so no other window takes the dialog with it when it closes.
    if (!g_form)
        g_form = new TDBAdminForm(nullptr);
    return g_form.data();
}

void ShowDBAdminForm()
{
    (void)ShowModalTracked(dbAdminForm());
}
