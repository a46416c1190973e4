/*
 * Lets the user say what one cell of the plan sheet holds and writes the answer into the caller's
 * definition list. The constructor fills two lists from the caller's terms, and a click in one
 * clears the other, so the choice stays with one of them. OkBtnClick reads that choice together
 * with the radio buttons and changes the definition list; cancelling leaves it as it was.
 * ShowPlanDefForm runs the dialog modally. The definition list and the grid are held by reference
 * and must outlive the dialog.
 */
#include "import/ui/ImportPlanDefForm.h"

#include "shell/ui/ModalHelpers.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "tables/GridCells.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TImportPlanDefForm::TImportPlanDefForm(TIndiDefList& defs, const TPlanTerms& terms, const TGridCells& grid, int col,
                                       int row, QWidget* parent)
    : QDialog(parent), m_defs(defs), m_grid(grid), m_col(col), m_row(row)
{
    setObjectName("ImportPlanDefForm");
    setWindowTitle("Tabellenbereich definieren");
    auto* layout = new QVBoxLayout(this);
    auto* kindBox = new QGroupBox("Die aktive Zelle enthält", this);
    auto* kindLayout = new QVBoxLayout(kindBox);
    TitleRadio = new QRadioButton("die Überschrift ...", kindBox);
    TitleRadio->setObjectName("TitleRadio");
    DataRadio = new QRadioButton("die erste Daten-Zelle ...", kindBox);
    DataRadio->setObjectName("DataRadio");
    NothingRadio = new QRadioButton("nichts wichtiges", kindBox);
    NothingRadio->setObjectName("NothingRadio");
    for (QRadioButton* radio : {TitleRadio, DataRadio, NothingRadio}) {
        kindLayout->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this] { RadioClick(); });
    }
    TitleRadio->setChecked(true);
    layout->addWidget(kindBox);

    Box1 = new QListWidget(this);
    Box1->setObjectName("Box1");
    for (int i = 0; i < kPlanColumnCount; ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(terms.ColTerm[static_cast<std::size_t>(i)]), Box1);
        // The entry carries its index as data, and OkBtnClick passes on this number, so the result
        // does not depend on the text shown.
        item->setData(Qt::UserRole, i);
    }
    Box2 = new QListWidget(this);
    Box2->setObjectName("Box2");
    for (int i = 0; i < kPlanGroupRowCount; ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(terms.GsTerm[static_cast<std::size_t>(i)]), Box2);
        item->setData(Qt::UserRole, i);
    }
    Box2->setMaximumHeight(Box2->sizeHintForRow(0) * (kPlanGroupRowCount + 1));
    // Both the selection and the current row go, because OkBtnClick looks at Box1 first: an entry
    // left there would win over the one clicked in Box2.
    connect(Box1, &QListWidget::itemClicked, this, [this] { Box2->clearSelection(), Box2->setCurrentRow(-1); });
    connect(Box2, &QListWidget::itemClicked, this, [this] { Box1->clearSelection(), Box1->setCurrentRow(-1); });
    Box1->setCurrentRow(-1);
    Box2->setCurrentRow(-1);
    layout->addWidget(Box1, 1);
    layout->addWidget(Box2);

    auto* buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton("Übernehmen", QDialogButtonBox::AcceptRole);
    OkBtn->setObjectName("OkBtn");
    CancelBtn = buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName("CancelBtn");
    // The accept button must not close the dialog by itself: OkBtnClick calls done only once it
    // has found a choice.
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    layout->addWidget(buttons);
    resize(360, 520);
    lngRegisterForm(this, lngGerman);
}

// With "nichts wichtiges" there is nothing to pick, so both lists lose their entry and are greyed
// and disabled; either of the other radio buttons enables them again, without a choice.
void TImportPlanDefForm::RadioClick()
{
    const bool nothing = NothingRadio->isChecked();
    for (QListWidget* box : {Box1, Box2}) {
        if (nothing) {
            box->clearSelection();
            box->setCurrentRow(-1);
        }
        QPalette p = box->palette();
        p.setColor(QPalette::Base, nothing ? palette().color(QPalette::Window) : QColor(Qt::white));
        box->setPalette(p);
        box->setEnabled(!nothing);
    }
}

void TImportPlanDefForm::OkBtnClick()
{
    if (NothingRadio->isChecked()) {
        m_defs.DefineNothing(m_col, m_row);
        done(mrOk);
        return;
    }
    std::uint8_t kind = 0;
    int index = -1;
    if (const QListWidgetItem* item = Box1->currentItem(); item && item->isSelected()) {
        kind = kDefKindColumn;
        index = item->data(Qt::UserRole).toInt();
    } else if (const QListWidgetItem* item2 = Box2->currentItem(); item2 && item2->isSelected()) {
        kind = kDefKindGroupRow;
        index = item2->data(Qt::UserRole).toInt();
    }
    // Tested before the definitions are touched, so a missing choice leaves the cell's earlier
    // definition in place and the dialog open.
    if (kind == 0) {
        showError(PlanDefText(1));
        return;
    }
    // The cell is first set to nothing, just as for "nichts wichtiges", and only then given its
    // new meaning.
    m_defs.DefineNothing(m_col, m_row);
    if (TitleRadio->isChecked())
        m_defs.DefineTitle(kind, index, m_grid, m_col, m_row);
    else
        m_defs.DefineData(kind, index, m_col, m_row);
    done(mrOk);
}

bool ShowPlanDefForm(TIndiDefList& defs, const TPlanTerms& terms, const TGridCells& grid, int col, int row,
                     QWidget* parent)
{
    TImportPlanDefForm form(defs, terms, grid, col, row, parent);
    return ShowModalTracked(&form) == mrOk;
}
