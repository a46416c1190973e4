/*
 * Asks for the available quantity of one key found at a count and stores it with a remark.
 * ShowInventoryForm takes the one reusable dialog, fills it through ShowKey and runs it modally.
 * Saving becomes possible with the first edit of the count; SaveBtnClick then leaves the decision
 * to SaveInventoryCount. The dialog ends with 1 after a save and with 2 on cancel, and stays open
 * on other outcomes.
 */
#include "handover/ui/InventoryForm.h"

#include "foundation/ui/FigureField.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/WinColor.h"
#include "handover/InventoryCount.h"
#include "handover/ui/FormWidgets.h"
#include "shell/WinHelpers.h"
#include "shell/ui/ModalHelpers.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// The bytes stand in Windows order, blue, green, red: full red with 0xA0 of green and blue, a
// light red.
constexpr std::uint32_t kInventoryInvalidColour = 0x00A0A0FF;

QPointer<TIventurForm> g_inventoryForm;

} // namespace

TIventurForm::TIventurForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("IventurForm");
    setWindowTitle(QStringLiteral("verfügbarer Bestand laut Inventur"));
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    resize(299, 237);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(namedLabel(this, "Label1", QStringLiteral("Schlüssel:")), 0, 0);
    KeyLabel = namedLabel(this, "KeyLabel", QString());
    grid->addWidget(KeyLabel, 0, 1, 1, 2);
    grid->addWidget(namedLabel(this, "EmbossLabel", QStringLiteral("Verfügbare Menge:")), 1, 0);
    CntEd = new QLineEdit(this);
    CntEd->setObjectName("CntEd");
    // The count is a figure: the field takes one whole, or refuses the keystroke saying what it takes.
    makeFigureField(CntEd, 9);
    grid->addWidget(CntEd, 1, 1);
    grid->addWidget(namedLabel(this, "Label2", QStringLiteral("Stück")), 1, 2);
    grid->addWidget(namedLabel(this, "Label3", QStringLiteral("von insgesamt ...")), 2, 0);
    TotalLabel = namedLabel(this, "TotalLabel", QString());
    grid->addWidget(TotalLabel, 2, 1);
    grid->addWidget(namedLabel(this, "Label4", QStringLiteral("Stück")), 2, 2);
    layout->addLayout(grid);
    layout->addWidget(namedLabel(this, "Label5", QStringLiteral("Bemerkung (für das Protokoll)")));
    RemEd = new QLineEdit(this);
    RemEd->setObjectName("RemEd");
    RemEd->setMaxLength(63);
    layout->addWidget(RemEd);
    auto* buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("Übernehmen"), this);
    SaveBtn->setObjectName("SaveBtn");
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // textEdited fires for the user's typing but not for setText, so filling the field in ShowKey
    // does not enable the save button.
    connect(CntEd, &QLineEdit::textEdited, this, [this] { CntEdChange(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });

    (void)lngRegisterForm(this);
}

// Resets the whole dialog, because the same object is shown for one key after another: remark,
// warning colour and save button would otherwise carry over. Without an open database the labels
// and the count stay empty.
void TIventurForm::ShowKey(std::int32_t key)
{
    m_key = key;
    TMiniDB* db = MainDB && MainDB->isOpen() ? MainDB : nullptr;
    KeyLabel->setText(db ? QString::fromStdString(db->formatItem(key, false, '(')) : QString());
    CntEd->setText(db ? QString::fromStdString(db->getField(key, "cnt")) : QString());
    TotalLabel->setText(db ? QString::fromStdString(db->getField(key, "total")) : QString());
    RemEd->clear();
    setBaseColour(CntEd, QApplication::palette().color(QPalette::Base));
    SaveBtn->setEnabled(false);
    CntEd->setFocus();
}

void TIventurForm::CntEdChange()
{
    // The warning colour of a refused count goes with the next keystroke; the new text is judged
    // on the next save.
    setBaseColour(CntEd, QApplication::palette().color(QPalette::Base));
    SaveBtn->setEnabled(true);
}

void TIventurForm::SaveBtnClick()
{
    std::int32_t count = 0;
    // This parse decides the colour alone. SaveInventoryCount gets the raw text in either case and
    // its result controls the dialog.
    if (!ParseInventoryCount(CntEd->text().toStdString(), count))
        setBaseColour(CntEd, winColorToQColor(kInventoryInvalidColour));
    switch (SaveInventoryCount(m_key, CntEd->text().toStdString(), RemEd->text().toStdString())) {
    case TInventoryResult::Saved:
        done(1);
        break;
    case TInventoryResult::Invalid:
        CntEd->setFocus();
        break;
    case TInventoryResult::Ignored:
    case TInventoryResult::Refused:
    // In these cases the dialog stays open with what the user typed, so the save can be tried
    // again or cancelled.
    case TInventoryResult::NotSaved:
        break;
    }
}

// Built without a parent on first use and then kept, so callers get the same dialog until it is
// deleted.
TIventurForm* inventoryForm()
{
    if (!g_inventoryForm)
        g_inventoryForm = new TIventurForm(nullptr);
    return g_inventoryForm.data();
}

bool ShowInventoryForm(std::int32_t key)
{
    TIventurForm* form = inventoryForm();
    form->ShowKey(key);
    // Closing by the window frame or Escape gives a result other than 1 as well, and so counts as
    // not saved.
    return ShowModalTracked(form) == 1;
}
