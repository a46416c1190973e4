/*
 * Runs the modal barcode dialog, which either shows a given record's barcode for entry or finds
 * the record that belongs to a typed one. ShowBarcodeForm sets the use first and then fills the
 * one reused form through ShowRecord, which reads that use. From then on each text change goes
 * through LookUpBarcode, and a hit refills the form with the record found. m_record carries the
 * current record between these steps, with 0 for none.
 */
#include "handover/ui/BarcodeForm.h"

#include "foundation/MessagePump.h"
#include "foundation/ui/FormTranslator.h"
#include "handover/BarcodeUnit.h"
#include "handover/ui/FormWidgets.h"
#include "shell/ShellPages.h"
#include "shell/ui/ModalHelpers.h"
#include "store/CoreGlobals.h"
#include "store/MiniDBUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Turns null by itself when the form is destroyed, so barcodeForm() then makes a new one instead
// of using a dangling pointer.
QPointer<TBarcodeForm> g_barcodeForm;

} // namespace

TBarcodeForm::TBarcodeForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("BarcodeForm");
    setWindowTitle(QStringLiteral("Barcode"));
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(13);
    setFont(f);
    resize(541, 200);

    auto* layout = new QVBoxLayout(this);
    StatusLabel = namedLabel(this, "StatusLabel", QString());
    layout->addWidget(StatusLabel);
    auto* grid = new QGridLayout;
    grid->addWidget(namedLabel(this, "Label1", QStringLiteral("Barcode Ziffernfolge")), 0, 0);
    BarcodeEd = new QLineEdit(this);
    BarcodeEd->setObjectName("BarcodeEd");
    grid->addWidget(BarcodeEd, 0, 1);
    grid->addWidget(namedLabel(this, "Label2", QStringLiteral("Verknüpfter Datensatz")), 1, 0);
    ObjEd = new QLineEdit(this);
    ObjEd->setObjectName("ObjEd");
    ObjEd->setReadOnly(true);
    ObjEd->setFocusPolicy(Qt::ClickFocus);
    // Gives the field the window's background, so that it looks like plain text and not like an
    // input.
    QPalette parentColour = ObjEd->palette();
    parentColour.setColor(QPalette::Base, palette().color(QPalette::Window));
    ObjEd->setPalette(parentColour);
    grid->addWidget(ObjEd, 1, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    GotoBtn = plainButton(this, "GotoBtn", QStringLiteral("Gehe zu ..."));
    EditBtn = plainButton(this, "EditBtn", QStringLiteral("Bearbeiten"));
    EscBtn = plainButton(this, "EscBtn", QStringLiteral("Abbrechen"));
    SaveBtn = plainButton(this, "SaveBtn", QStringLiteral("Speichern"));
    buttons->addWidget(GotoBtn);
    buttons->addWidget(EditBtn);
    buttons->addStretch(1);
    buttons->addWidget(EscBtn);
    buttons->addWidget(SaveBtn);
    layout->addLayout(buttons);

    // textChanged also fires when the code sets the text, not just on typing; m_filling tells the
    // two apart.
    connect(BarcodeEd, &QLineEdit::textChanged, this, [this] { BarcodeEdChange(); });
    connect(GotoBtn, &QPushButton::clicked, this, [this] { GotoBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    // Closes with a result that ShowBarcodeForm answers with 0, the same one a successful save
    // uses.
    connect(EscBtn, &QPushButton::clicked, this, [this] { done(2); });

    (void)lngRegisterForm(this);
}

// Record 0 or a closed database leaves the form empty with Goto, Edit and Save disabled. The
// editable flag concerns Save alone; whether the code can be typed over depends on whether the
// record already has one.
void TBarcodeForm::ShowRecord(std::int32_t record, bool editable)
{
    // Keeps the setText on BarcodeEd below from starting a look-up, which could call this method
    // again while the form is half filled.
    m_filling = true;
    TMiniDB* db = MainDB && MainDB->isOpen() ? MainDB : nullptr;
    m_record = db ? record : 0;
    StatusLabel->clear();
    ObjEd->setText(m_record ? QString::fromStdString(db->getDisplayName(m_record)) : QString());
    const QString code = m_record ? QString::fromStdString(db->getField(m_record, "bc")) : QString();
    BarcodeEd->setText(code);
    // An existing code stays locked until EditBtnClick unlocks it, while a record without one
    // takes input at once.
    BarcodeEd->setReadOnly(!code.isEmpty());
    GotoBtn->setEnabled(m_record != 0);
    // In look-up use the code of a found record may be edited only by those who may edit that kind of record.
    EditBtn->setEnabled(m_record != 0 && (!m_lookUp || BarcodeEditKindAllowed(m_record)));
    SaveBtn->setEnabled(m_record != 0 && editable);
    if (!code.isEmpty())
        GotoBtn->setFocus();
    else
        BarcodeEd->setFocus();
    m_filling = false;
    ProcessMessagesCounted();
}

void TBarcodeForm::BarcodeEdChange()
{
    if (m_filling)
        return;
    std::int32_t found = 0;
    switch (LookUpBarcode(BarcodeEd->text().toStdString(), m_record, found)) {
    case TBarcodeLookup::TooShort:
        StatusLabel->setText(QString::fromStdString(BarcodeText(1)));
        break;
    case TBarcodeLookup::Unknown:
        // Without a record there is nothing to save the code to, so during a look-up Save stays
        // disabled here.
        StatusLabel->setText(QString::fromStdString(BarcodeText(2)));
        // A free code may be saved again once the clash is gone.
        if (m_record != 0 && !BarcodeEd->isReadOnly())
            SaveBtn->setEnabled(true);
        break;
    case TBarcodeLookup::OtherRecord:
        StatusLabel->setText(QString::fromStdString(BarcodeText(3)));
        // Save stays off until the text changes to a code that LookUpBarcode reports as unknown.
        SaveBtn->setEnabled(false);
        break;
    case TBarcodeLookup::Found:
        // Shown as not editable, so Save is disabled until Edit is clicked. When the record's code
        // is filled in, the field also becomes read only and further typing can't replace the hit.
        ShowRecord(found, false);
        break;
    case TBarcodeLookup::ShownRecord:
        break;
    }
}

void TBarcodeForm::EditBtnClick()
{
    if (m_record == 0)
        return;
    // The button was enabled by the record's kind alone; in look-up use BarcodeEditAllowed must
    // also agree for this record before the field is unlocked.
    if (m_lookUp && !BarcodeEditAllowed(m_record))
        return;
    BarcodeEd->setReadOnly(false);
    SaveBtn->setEnabled(true);
    BarcodeEd->setFocus();
}

void TBarcodeForm::SaveBtnClick()
{
    if (m_record == 0)
        return;
    // Only a successful save closes the form. A code in use keeps it open for another entry, and a
    // refusal leaves text and buttons as they are.
    switch (SaveBarcode(m_record, BarcodeEd->text().toStdString())) {
    case TBarcodeSaveResult::Saved:
        done(2);
        break;
    case TBarcodeSaveResult::InUse:
        StatusLabel->setText(QString::fromStdString(BarcodeText(3)));
        SaveBtn->setEnabled(false);
        break;
    case TBarcodeSaveResult::Refused:
        break;
    }
}

void TBarcodeForm::GotoBtnClick()
{
    if (m_record != 0)
        done(kBarcodeGoto);
}

TBarcodeForm* barcodeForm()
{
    if (!g_barcodeForm)
        g_barcodeForm = new TBarcodeForm(nullptr);
    return g_barcodeForm.data();
}

std::int32_t ShowBarcodeForm(std::int32_t record)
{
    ReloadDatabase();
    TBarcodeForm* form = barcodeForm();
    // Must precede ShowRecord, which decides by this use whether Edit is enabled.
    form->setLookUpUse(record == 0);
    form->ShowRecord(record, record != 0);
    const int result = ShowModalTracked(form);
    // The record is read from the form, since a look-up starts with 0 and ends with whichever
    // record was found.
    return result == kBarcodeGoto ? form->record() : 0;
}
