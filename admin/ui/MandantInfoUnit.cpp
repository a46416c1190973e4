/*
 * Holds two small modal editors: one for a client's name, branch and next running number, the
 * other for the singular and plural wording of a record kind. ShowMandantForm loads the stored
 * values into a form that is made once and reused, and the form closes with 1 only after a
 * successful save. EditTabWording builds its dialog on the stack for each call and stores the
 * texts after the dialog has closed. Both return false when nothing may be edited or the user
 * cancels.
 */
#include "admin/ui/MandantInfoUnit.h"

#include "admin/MandantInfoUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/ui/FormTranslator.h"
#include "shell/ui/ModalHelpers.h"
#include "store/KindWords.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Turns null when the form is destroyed along with the window it was made on, so mandantForm never
// returns a dangling pointer.
QPointer<TMandantForm> g_mandantForm;

QLineEdit* mandantEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TMandantForm::TMandantForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("MandantForm");
    setWindowTitle(QStringLiteral("Angaben zum Mandanten"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Bezeichnung:"), this), 0, 0);
    NameEd = mandantEdit(this, "NameEd");
    NameEd->setToolTip(QStringLiteral("Name des Mandanten bzw. des Standorts"));
    grid->addWidget(NameEd, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Filiale Nr.:"), this), 1, 0);
    BranchEd = mandantEdit(this, "BranchEd");
    grid->addWidget(BranchEd, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("Nächste Lauf-Nr."), this), 2, 0);
    SeqNoEd = mandantEdit(this, "SeqNoEd");
    // The field takes at most 15 characters; typing a 16th has no effect.
    SeqNoEd->setMaxLength(15);
    SeqNoEd->setToolTip(QStringLiteral("Laufende Nummer für Formular-Ausdrucke (#SeqNumber#)"));
    grid->addWidget(SeqNoEd, 2, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("Speichern"), this);
    SaveBtn->setObjectName("SaveBtn");
    // Enter in one of the fields therefore saves.
    SaveBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    (void)lngRegisterForm(this);
}

void TMandantForm::SaveBtnClick()
{
    // The braces fill the record by position, so the order name, branch, number has to match its
    // fields. When the save is refused, the dialog stays open with the texts as typed.
    if (SaveMandantInfo({NameEd->text().toStdString(), BranchEd->text().toStdString(), SeqNoEd->text().toStdString()}))
        done(1);
}

TMandantForm* mandantForm()
{
    if (!g_mandantForm)
        g_mandantForm = new TMandantForm(QApplication::activeWindow());
    return g_mandantForm.data();
}

bool ShowMandantForm()
{
    TMandantInfo info;
    // If loading fails, the form is neither made nor shown.
    if (!LoadMandantInfo(info))
        return false;
    TMandantForm* form = mandantForm();
    // All three fields are overwritten at each opening, which discards whatever a cancelled
    // showing left in the reused form.
    form->NameEd->setText(QString::fromStdString(info.name));
    form->BranchEd->setText(QString::fromStdString(info.branch));
    form->SeqNoEd->setText(QString::fromStdString(info.nextNumber));
    return ShowModalTracked(form) == 1;
}

bool EditTabWording(std::uint8_t kind)
{
    const std::string code = lngCurrentLanguageCode();
    // The wording is kept per language, so without a current language code there is nothing to
    // load or edit.
    if (!TabWordingEditable(kind) || code.empty())
        return false;
    // Read before the dialog is built, so both fields open with the wording stored for the current
    // language.
    const TKindNames stored = LoadKindNames(kind, code);
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("TabWordingForm");
    dialog.setWindowTitle(QString::fromStdString(lngGermanOrEnglish("Wording", "Wording").Text));
    dialog.setFixedSize(400, 200);
    auto* singularLabel = new QLabel(QStringLiteral("Singular"), &dialog);
    singularLabel->move(30, 20);
    auto* singular = mandantEdit(&dialog, "SingularEd");
    // The layout is fixed: the first field spans 30 to 30 + 150 = 180 and the second starts at
    // 200, each 20 below the top of its label.
    singular->setGeometry(30, 40, 150, singular->sizeHint().height());
    singular->setText(QString::fromStdString(stored.singular));
    auto* pluralLabel = new QLabel(QStringLiteral("Plural"), &dialog);
    pluralLabel->move(200, 20);
    auto* plural = mandantEdit(&dialog, "PluralEd");
    plural->setGeometry(200, 40, 150, plural->sizeHint().height());
    plural->setText(QString::fromStdString(stored.plural));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName("Buttons");
    buttons->setGeometry(30, 140, 340, 40);
    // Ends with 1 or 2 like the other dialogs, so the test below can compare with 1.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.done(1); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.done(2); });
    (void)lngRegisterForm(&dialog, lngEnglish);
    if (ShowModalTracked(&dialog) != 1)
        return false;
    // The fields belong to the dialog, which still exists here although it is closed; their texts
    // must be read before the function returns. The result is that of the store, so true means the
    // wording was accepted.
    return StoreTabWording(kind, singular->text().toStdString(), plural->text().toStdString());
}
