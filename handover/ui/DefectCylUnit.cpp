/*
 * Asks for the number of pieces, the action, the date and a remark for taking a cylinder out of
 * use, and passes them to ApplyRetirement. One dialog is made on first use and kept, so Prepare
 * must set the cylinder and reset the fields before each showing. The command for the cylinders
 * page checks selection, rights and edit state first, then opens the dialog and shows the item
 * again.
 */
#include "handover/ui/DefectCylUnit.h"

#include "foundation/DateUnit.h"
#include "foundation/LngUnit.h"
#include "foundation/MsgDlgUnit.h"
#include "foundation/ui/FigureField.h"
#include "foundation/ui/FormTranslator.h"
#include "foundation/ui/UpDown.h"
#include "handover/RetireCylinder.h"
#include "handover/ui/FormWidgets.h"
#include "shell/ShellPages.h"
#include "shell/UserAuthUnit.h"
#include "shell/ui/ModalHelpers.h"
#include "store/CoreGlobals.h"
#include "store/CoreTexts.h"
#include "store/ItemKinds.h"
#include "store/MiniDBUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace
{

constexpr int kTextFinishInputFirst = 32;
// The actions in the order of their endpoint statuses (defect or destruction, loss).
constexpr const char* kActions[] = {"Defekt/Vernichtung", "Verlust"};

// Turns null by itself if the form is deleted elsewhere, so the next call makes a new one.
QPointer<TDefectCylForm> g_defectCylForm;

QLineEdit* edit(QWidget* parent, const char* name, QRect bounds)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(bounds);
    return e;
}

} // namespace

// Builds the controls at fixed positions with German texts. The values come from Prepare, so a
// form that was only constructed has no cylinder to work on.
TDefectCylForm::TDefectCylForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DefectCylForm"));
    setWindowTitle(QStringLiteral("Zylinder ausmustern"));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);
    setFixedSize(382, 264);

    Label4 = placedLabel(this, "Label4", QStringLiteral("Zylinder"), 16, 20);
    CylNameLabel = placedLabel(this, "CylNameLabel", QStringLiteral("-"), 112, 20);
    CylNameLabel->resize(256, CylNameLabel->height());
    Label5 = placedLabel(this, "Label5", QStringLiteral("Anzahl"), 16, 54);
    CntEd = edit(this, "CntEd", {112, 50, 60, 24});
    // The pieces are a figure of at least one: the field takes one, or refuses the keystroke saying what it takes.
    makeFigureField(CntEd, 5);
    setFigureLimit(CntEd, {1, kLargestFigure, {}});
    Label1 = placedLabel(this, "Label1", QStringLiteral("Aktion"), 16, 88);
    ActionCombo = new QComboBox(this);
    ActionCombo->setObjectName(QStringLiteral("ActionCombo"));
    ActionCombo->setGeometry(112, 84, 256, 24);
    for (const char* action : kActions)
        ActionCombo->addItem(QString::fromUtf8(action));
    Label2 = placedLabel(this, "Label2", QStringLiteral("Datum"), 16, 122);
    DateEd = edit(this, "DateEd", {112, 118, 140, 24});
    DateEd->setMaxLength(17);
    DateUpDown = new TUpDown(this, Qt::Vertical, QSize(17, 12));
    DateUpDown->setObjectName(QStringLiteral("DateUpDown"));
    DateUpDown->setGeometry(254, 118, 17, 24);
    DateUpDown->setBuddy(DateEd);
    DateUp = DateUpDown->UpBtn;
    DateDown = DateUpDown->DownBtn;
    Label3 = placedLabel(this, "Label3", QStringLiteral("Bemerkung"), 16, 156);
    RemEd = edit(this, "RemEd", {112, 152, 256, 24});
    PrintCheck = new QCheckBox(QStringLiteral("Beleg drucken"), this);
    PrintCheck->setObjectName(QStringLiteral("PrintCheck"));
    PrintCheck->move(112, 186);
    PrintCheck->setEnabled(false);
    OkBtn = new QPushButton(QStringLiteral("Übernehmen"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(112, 220, 120, 30);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(248, 220, 120, 30);

    connect(DateUpDown, &TUpDown::stepped, this, [this](bool up) { DateUpDownClick(up); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    // Comes after the controls are made; the German captions set above are the language the form
    // is registered with.
    lngRegisterForm(this, lngGerman);
}

// Resets what the last showing left behind, as the same form serves every cylinder. Without a
// database the name is empty.
void TDefectCylForm::Prepare(std::int32_t cylinder)
{
    m_cylinder = cylinder;
    CylNameLabel->setText(MainDB ? QString::fromStdString(MainDB->getDisplayName(cylinder)) : QString());
    CntEd->setText(QStringLiteral("1"));
    // The form translator leaves a drop-down's items alone: they are shown in the language of this opening.
    for (std::size_t i = 0; i < std::size(kActions); ++i)
        ActionCombo->setItemText(static_cast<int>(i), QString::fromStdString(lngTranslated(kActions[i])));
    // No action is preselected, so the user has to choose one. Until then OkBtnClick passes -1 as
    // the action.
    ActionCombo->setCurrentIndex(-1);
    DateEd->setText(QString::fromStdString(gPackedDateToText(todayPacked())));
    RemEd->clear();
    PrintCheck->setChecked(false);
    CntEd->setFocus();
}

// Works on the text in the field, so a date typed by hand is the one that is stepped.
void TDefectCylForm::DateUpDownClick(bool up)
{
    DateEd->setText(QString::fromStdString(StepRetireDate(DateEd->text().toStdString(), up)));
}

// Closes the dialog only when ApplyRetirement succeeds; otherwise it stays open with the input as
// typed.
void TDefectCylForm::OkBtnClick()
{
    // The combo index is the action itself: 0 for "Defekt/Vernichtung", 1 for "Verlust". The order
    // of kActions must therefore not change on its own.
    const TRetireInput input{ActionCombo->currentIndex(), CntEd->text().toStdString(), DateEd->text().toStdString(),
                             RemEd->text().toStdString()};
    if (ApplyRetirement(m_cylinder, input))
        done(QDialog::Accepted);
}

// True only when the retirement was applied; cancelling gives false. The form has no parent, so no
// other window deletes it, and it remains for the next call.
bool RetireCylinders(std::int32_t cylinder)
{
    if (!g_defectCylForm)
        g_defectCylForm = new TDefectCylForm(nullptr);
    TDefectCylForm* form = g_defectCylForm.data();
    form->Prepare(cylinder);
    return ShowModalTracked(form) == QDialog::Accepted;
}

// Does nothing without a selected item of the cylinder kind, an open session's rights object or
// the right to edit systems. While the page is being edited it only shows a message. After the
// dialog the page shows the cylinder again, whether the retirement was applied or cancelled.
void RetireCurrentCylinder()
{
    IPageView* page = PageFrame(pgCylinders);
    const std::int32_t cylinder = page ? page->currentId() : 0;
    // The page's current id may belong to another kind of item, so the class is checked in the
    // database.
    if (cylinder == 0 || !MainDB || MainDB->getClass(cylinder) != kKindCylinder)
        return;
    if (!gUserAuth || gUserAuth->RightDenied(UserCanEditSystems))
        return;
    if (PageEditing(pgCylinders)) {
        (void)showInfo(CoreText(kTextFinishInputFirst));
        return;
    }
    (void)RetireCylinders(cylinder);
    (void)page->showItem(cylinder);
}

// Null until RetireCylinders has run once; it does not create the form.
TDefectCylForm* defectCylForm()
{
    return g_defectCylForm.data();
}
