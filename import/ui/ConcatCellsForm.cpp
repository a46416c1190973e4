/*
 * Asks for a column and a joining style and has ConcatImportColumns join the columns in the import
 * model. RunConcatCellsDialog shows the one kept form modally and reads its controls only after
 * OK, so the form itself never touches the model.
 */
#include "import/ui/ConcatCellsForm.h"

#include "foundation/ui/FormTranslator.h"
#include "import/ConcatCellsUnit.h"
#include "import/ImportUnit.h"
#include "tables/ExcelUnit.h"
#include "shell/ui/ModalHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{

// Turns null by itself should the form be destroyed, so concatCellsForm can tell when to make a
// new one.
QPointer<TConcatCellsForm> g_concat;

} // namespace

TConcatCellsForm::TConcatCellsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ConcatCellsForm");
    setWindowTitle(QStringLiteral("Tabellenzellen verbinden"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* before = new QLabel(QStringLiteral("Spalte"), this);
    before->setObjectName("Label1");
    CellCombo = new QComboBox(this);
    CellCombo->setObjectName("CellCombo");
    // ColumnLetters counts from 1 and the combo box from 0: column C is made with c = 3 and stands
    // at index 2. That index is what ConcatImportColumns gets.
    for (int c = 1; c <= kConcatColumnCount; ++c)
        CellCombo->addItem(QString::fromStdString(ColumnLetters(c)));
    CellCombo->setCurrentIndex(0);
    auto* after = new QLabel(QStringLiteral("und folgende"), this);
    after->setObjectName("Label2");
    row->addWidget(before);
    row->addWidget(CellCombo);
    row->addWidget(after);
    row->addStretch(1);
    layout->addLayout(row);
    Radio1 = new QRadioButton(QStringLiteral("Spalte1 Spalte2"), this);
    Radio1->setObjectName("Radio1");
    Radio2 = new QRadioButton(QStringLiteral("Spalte1, Spalte2"), this);
    Radio2->setObjectName("Radio2");
    Radio3 = new QRadioButton(QStringLiteral("Spalte1 [Spalte2]"), this);
    Radio3->setObjectName("Radio3");
    // Radio buttons of one parent exclude each other, so one is set from the start and a mode is
    // always chosen.
    Radio3->setChecked(true);
    layout->addWidget(Radio1);
    layout->addWidget(Radio2);
    layout->addWidget(Radio3);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("Verbinden"), this);
    OkBtn->setObjectName("OkBtn");
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    (void)lngRegisterForm(this);
}

TConcatCellsForm* concatCellsForm()
{
    // The form has no parent and is kept between uses. Nothing resets its controls, so it opens
    // with the column and style set last time, even if that run was cancelled.
    if (!g_concat)
        g_concat = new TConcatCellsForm(nullptr);
    return g_concat.data();
}

// Returns true only after the join was called; on Cancel, or when the window is closed, the model
// stays as it is and the caller need not redraw.
bool RunConcatCellsDialog(TImportModel& model)
{
    TConcatCellsForm* form = concatCellsForm();
    if (ShowModalTracked(form) != QDialog::Accepted)
        return false;
    // With neither of the first two set it must be Radio3, the default.
    const TConcatMode mode = form->Radio1->isChecked()   ? TConcatMode::Blank
                             : form->Radio2->isChecked() ? TConcatMode::Comma
                                                         : TConcatMode::Bracket;
    ConcatImportColumns(model, form->CellCombo->currentIndex(), mode);
    return true;
}
